#include "screens/home/HomeScreen.h"

#include "models/ChatSelection.h"
#include "screens/calls/CallsTab.h"
#include "screens/home/ChatListMenu.h"
#include "screens/home/ChatListView.h"
#include "screens/home/ChatsPalette.h"
#include "screens/home/HomeTabStrip.h"
#include "screens/home/ListAvatar.h"
#include "screens/settings/SettingsScreen.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "state/HomeTab.h"
#include "state/ThemeController.h"
#include "ui/Badge.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "widgets/SeamPage.h"
#include "widgets/SectionCard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

namespace quillmar::home {

namespace {

const QString kAll = QStringLiteral("all");
const QString kNew = QStringLiteral("new");
const QString kFolderPrefix = QStringLiteral("folder-");

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QFont fontOf(double pixels, int weight)
{
    QFont font;
    font.setPixelSize(int(pixels));
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

// ---- the controller rule ----------------------------------------------------------------------

TabRule::Move TabRule::apply(const QStringList &keys, const std::optional<QString> &defaultKey, qint64 nowMs)
{
    std::optional<QString> oldKey;
    if (index && *index >= 0 && *index < tabKeys.size())
        oldKey = tabKeys.at(*index);
    const bool same = index.has_value() && keys == tabKeys;

    std::optional<int> wanted;
    if (!defaultApplied) {
        const int i = defaultKey ? int(keys.indexOf(*defaultKey)) : 0;
        if (i == 0 || nowMs - openedAtMs >= kDefaultWindowMs) {
            defaultApplied = true;
        } else if (i > 0) {
            defaultApplied = true;
            wanted = i;
        }
    }
    if (same && !pendingFolder && !wanted)
        return Move::keep;

    int target = oldKey ? std::max(0, int(keys.indexOf(*oldKey))) : 0;
    if (pendingFolder) {
        const int at = int(keys.indexOf(kFolderPrefix + QString::number(*pendingFolder)));
        if (at >= 0) {
            target = at;
            pendingFolder.reset();
        }
    }
    if (wanted)
        target = *wanted;
    tabKeys = keys;

    if (!index || length != keys.size()) {
        length = int(keys.size());
        index = std::clamp(target, 0, std::max(0, length - 1));
        return Move::made;
    }
    if (*index == target)
        return Move::keep;
    index = target;
    return same ? Move::animate : Move::jump;
}

// ---- the top bar ------------------------------------------------------------------------------

class HomeTopBar : public QWidget {
public:
    HomeTopBar(HomeScreen &home, ChatStore &store, QWidget *parent) : QWidget(parent), m_home(home), m_store(store)
    {
        setFixedHeight(56);
    }

    QString title() const
    {
        const int page = m_home.shownPage();
        if (page == HomeScreen::storiesPage)
            return QStringLiteral("Stories");
        if (page == HomeScreen::callsPage)
            return QStringLiteral("Calls");
        if (m_home.selection().active())
            return QString::number(m_home.selection().ids().size());
        return m_store.showConnecting() ? QStringLiteral("Connecting…") : QStringLiteral("Quillmar");
    }

    // The connecting row, or the selection's close button.
    QRect leadRect() const { return QRect(8, 6, 44, 44); }
    QRect titleRect() const { return QRect(20, 0, width() / 2, height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ChatsPalette &palette = ChatsPalette::of(this);
        const bool chats = m_home.shownPage() == HomeScreen::chatsPage;
        painter.fillRect(rect(), chats ? palette.bar : widgets::settingsBackground(this));
        QRectF text = titleRect();
        if (chats && m_home.selection().active()) {
            ui::drawIcon(painter, leadRect(), QStringLiteral("close"), palette.title, 24);
            text.setLeft(64);
        } else if (chats && m_store.showConnecting()) {
            QPen pen(palette.accent, 2);
            painter.setPen(pen);
            painter.drawArc(QRectF(20, height() / 2.0 - 7, 14, 14), 90 * 16, 270 * 16);
            text.setLeft(44);
        }
        const bool brand = chats && !m_home.selection().active() && !m_store.showConnecting();
        painter.setFont(brand ? fontOf(22, 700) : fontOf(20, 500));
        painter.setPen(palette.title);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title());
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || m_home.shownPage() != HomeScreen::chatsPage)
            return QWidget::mouseReleaseEvent(event);
        const QPoint at = event->position().toPoint();
        if (m_home.selection().active()) {
            if (leadRect().contains(at))
                m_home.selection().clear();
        } else if (m_store.showConnecting() && titleRect().contains(at)) {
            m_store.reconnectNow();
        }
    }

private:
    HomeScreen &m_home;
    ChatStore &m_store;
};

// ---- the bottom bar ---------------------------------------------------------------------------

class HomeNavBar : public QWidget {
public:
    explicit HomeNavBar(HomeScreen &home, QWidget *parent) : QWidget(parent), m_home(home) { setFixedHeight(66); }

    QRect destination(int index) const
    {
        const int w = width() / 4;
        return QRect(index * w, 1, index == 3 ? width() - 3 * w : w, height() - 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        static const char *labels[] = {"Chats", "Stories", "Calls", "Settings"};
        static const char *icons[] = {"chat_bubble", "auto_awesome", "call", "settings"};
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ChatsPalette &palette = ChatsPalette::of(this);
        painter.fillRect(rect(), palette.navBar);
        painter.fillRect(QRect(0, 0, width(), 1), palette.line);
        for (int i = 0; i < 4; ++i) {
            const QRect r = destination(i);
            const bool selected = m_home.page() == i;
            const QColor colour = selected ? palette.navSelected : palette.subtitle;
            const QRect pill(r.center().x() - 32, r.top() + 8, 64, 30);
            if (selected) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(palette.navIndicator);
                painter.drawRoundedRect(pill, 15, 15);
            }
            ui::drawIcon(painter, pill, QString::fromLatin1(icons[i]), colour, 24);
            painter.setFont(fontOf(12, selected ? 700 : 500));
            painter.setPen(colour);
            painter.drawText(QRect(r.left(), pill.bottom() + 2, r.width(), 20), Qt::AlignCenter,
                             QString::fromLatin1(labels[i]));
            if (i == 0) {
                const QString badge = m_home.chatsBadge();
                if (!badge.isEmpty()) {
                    const QFont font = fontOf(11, 700);
                    const int w = std::max(18, QFontMetrics(font).horizontalAdvance(badge) + 10);
                    const QRectF box(pill.center().x() + 4, pill.top() - 4, w, 18);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(palette.accent);
                    painter.drawRoundedRect(box, 9, 9);
                    painter.setFont(font);
                    painter.setPen(palette.onAccent);
                    painter.drawText(box, Qt::AlignCenter, badge);
                }
            }
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mouseReleaseEvent(event);
        for (int i = 0; i < 4; ++i)
            if (destination(i).contains(event->position().toPoint()))
                m_home.choosePage(i);
    }

private:
    HomeScreen &m_home;
};

// ---- the home ---------------------------------------------------------------------------------

HomeScreen::HomeScreen(Services &services, std::function<qint64()> nowMs, QWidget *parent)
    : QWidget(parent), m_services(services), m_now(nowMs ? std::move(nowMs) : std::function<qint64()>(steadyMs))
{
    setObjectName(QStringLiteral("home"));
    setFocusPolicy(Qt::StrongFocus);
    ui::followTheme(this);
    m_rule.openedAtMs = m_now();
    m_selection = new ChatSelection(this);
    m_visited.insert(chatsPage);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_top = new HomeTopBar(*this, services.store(), this);
    column->addWidget(m_top);
    m_strip = new HomeTabStrip(services.store(), &services.theme(), this);
    m_strip->onChoose = [this](int index) {
        if (index >= 0 && index < m_rule.tabKeys.size())
            showTab(m_rule.tabKeys.at(index));
    };
    column->addWidget(m_strip);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);
    m_nav = new HomeNavBar(*this, this);
    column->addWidget(m_nav);

    m_chats = new QWidget;
    auto *chatsColumn = new QVBoxLayout(m_chats);
    chatsColumn->setContentsMargins(0, 0, 0, 0);
    m_tabPages = new QStackedWidget(m_chats);
    chatsColumn->addWidget(m_tabPages);
    m_pages->addWidget(m_chats);
    auto *stories = new SeamPage(QStringLiteral("Stories"), QStringLiteral("Stories come with their own screen."));
    m_pages->addWidget(stories);
    m_built.insert(chatsPage, m_chats);
    m_built.insert(storiesPage, stories);
    m_pages->addWidget(new QWidget); // the Calls page, built on first visit
    m_pages->addWidget(new QWidget); // the Settings page, built on first visit

    ChatStore &store = services.store();
    connect(&store, &ChatStore::foldersChanged, this, &HomeScreen::refreshTabs);
    connect(&services.theme(), &ThemeController::changed, this, &HomeScreen::refreshTabs);
    connect(&store, &ChatStore::connectionStatusChanged, m_top, qOverload<>(&QWidget::update));
    connect(&store, &ChatStore::chatChanged, this, &HomeScreen::unreadChanged);
    connect(&store, &ChatStore::chatsReset, this, &HomeScreen::unreadChanged);
    connect(m_selection, &ChatSelection::changed, this, &HomeScreen::selectionChanged);
    unreadChanged();
    refreshTabs();
    layoutPages();
}

HomeScreen::~HomeScreen() = default;

int HomeScreen::shownPage() const { return m_selection->active() ? int(chatsPage) : m_page; }

void HomeScreen::choosePage(int page)
{
    if (page < chatsPage || page > settingsPage)
        return;
    m_page = page;
    m_visited.insert(page);
    layoutPages();
}

QWidget *HomeScreen::pageWidget(int page) const { return m_built.value(page); }

int HomeScreen::currentTab() const { return m_rule.index.value_or(0); }

QString HomeScreen::currentTabKey() const { return m_rule.tabKeys.value(currentTab()); }

void HomeScreen::showTab(const QString &key)
{
    const int at = int(m_rule.tabKeys.indexOf(key));
    if (at < 0 || at == currentTab())
        return;
    m_rule.index = at;
    placeTabPages();
}

ChatListView *HomeScreen::listOf(const QString &key) const
{
    return qobject_cast<ChatListView *>(m_tabWidgets.value(key).data());
}

void HomeScreen::selectFolderWhenShown(qint64 folderId)
{
    m_rule.pendingFolder = folderId;
    refreshTabs();
}

QString HomeScreen::badgeText(qint64 unread)
{
    if (unread <= 0)
        return {};
    return unread >= 100 ? QStringLiteral("99+") : QString::number(unread);
}

QString HomeScreen::chatsBadge() const { return badgeText(m_unread); }

bool HomeScreen::showsConnecting() const { return m_services.store().showConnecting(); }

QWidget *HomeScreen::topBar() const { return m_top; }
QWidget *HomeScreen::bottomBar() const { return m_nav; }

bool HomeScreen::back()
{
    if (m_selection->active()) {
        m_selection->clear();
        return true;
    }
    if (m_page != chatsPage) {
        choosePage(chatsPage);
        return true;
    }
    return false;
}

QStringList HomeScreen::wantedKeys() const
{
    const ChatStore &store = m_services.store();
    QList<qint64> folderIds;
    for (const ChatFolder &folder : store.folders())
        folderIds.append(folder.id);
    const ThemeController &theme = m_services.theme();
    QStringList keys{kAll};
    keys += theme.stripOrder(theme.visibleTabs(), folderIds);
    keys.append(kNew);
    return keys;
}

void HomeScreen::refreshTabs()
{
    const QStringList keys = wantedKeys();
    const TabRule::Move move = m_rule.apply(keys, m_services.theme().defaultTab(), m_now());
    if (move == TabRule::Move::keep && keys.size() == m_tabWidgets.size() && m_tabPages->count() == keys.size()) {
        m_strip->setTabs(keys, currentTab());
        return;
    }
    // Pages of keys that went are dropped; the others are kept with their scroll and state.
    for (auto it = m_tabWidgets.begin(); it != m_tabWidgets.end();) {
        if (!keys.contains(it.key())) {
            if (QWidget *page = it.value())
                page->deleteLater();
            it = m_tabWidgets.erase(it);
        } else {
            ++it;
        }
    }
    while (m_tabPages->count() > 0)
        m_tabPages->removeWidget(m_tabPages->widget(0));
    for (const QString &key : keys) {
        QPointer<QWidget> &page = m_tabWidgets[key];
        if (!page)
            page = makeTabPage(key);
        m_tabPages->addWidget(page);
    }
    placeTabPages();
}

QWidget *HomeScreen::makeTabPage(const QString &key)
{
    if (key == kNew)
        return new SeamPage(QStringLiteral("Folders"), QStringLiteral("Your folders and the ones to add."));
    ChatListView::Options options;
    options.bare = true;
    if (key == kAll) {
        options.emptyText = QStringLiteral("No chats yet.\nTap the pencil to find people.");
    } else if (key.startsWith(kFolderPrefix)) {
        options.folderId = key.mid(kFolderPrefix.size()).toLongLong();
        QString name;
        for (const ChatFolder &folder : m_services.store().folders())
            if (folder.id == *options.folderId)
                name = folder.name;
        options.emptyText = QStringLiteral("Nothing in «") + name + QStringLiteral("» yet.\nHold the folder's tab above, "
                                                                                  "then Edit folder to add chats.");
    } else {
        options.type = key;
        if (key == QLatin1String("user"))
            options.emptyText = QStringLiteral("No chats with people yet.\nTap the pencil → New chat.");
        else if (key == QLatin1String("channel"))
            options.emptyText = QStringLiteral("No channels yet.\nSearch for one, or tap the pencil → New channel.");
        else if (key == QLatin1String("group"))
            options.emptyText = QStringLiteral("No groups yet.\nTap the pencil → New group.");
        else
            options.emptyText = QStringLiteral("No bots yet.");
    }
    auto *list = new ChatListView(m_services.store(), &m_services.theme(), m_selection, options);
    list->setObjectName(key == kAll ? QStringLiteral("list-all") : QStringLiteral("list-") + key);
    connectChatList(*list, m_services);
    ChatStore *store = &m_services.store();
    list->typingTextOf = [store](qint64 chatId) { return store->typingText(chatId); };
    list->draftOf = [store](qint64 chatId) { return store->draftOf(chatId); };
    showListPhotos(*list, m_services.photos());
    return list;
}

void HomeScreen::placeTabPages()
{
    const int index = currentTab();
    if (index < m_tabPages->count())
        m_tabPages->setCurrentIndex(index);
    m_strip->setTabs(m_rule.tabKeys, index);
}

void HomeScreen::selectionChanged()
{
    layoutPages();
}

void HomeScreen::unreadChanged()
{
    const qint64 unread = m_services.store().totalUnread();
    if (unread == m_unread)
        return;
    m_unread = unread;
    m_nav->update();
}

void HomeScreen::layoutPages()
{
    const int page = shownPage();
    if ((page == callsPage || page == settingsPage) && !m_built.value(page)) {
        QWidget *built = page == callsPage
                             ? static_cast<QWidget *>(new calls::CallsTab(m_services.api(), m_services.store(),
                                                                   m_services.calls(), &m_services.photos()))
                             : new SettingsScreen(&m_services.theme());
        QWidget *empty = m_pages->widget(page);
        m_pages->insertWidget(page, built);
        m_pages->removeWidget(empty);
        empty->deleteLater();
        m_built.insert(page, built);
    }
    m_pages->setCurrentIndex(page);
    m_top->setVisible(page != settingsPage);
    m_strip->setVisible(page == chatsPage);
    m_nav->setVisible(!m_selection->active());
    m_top->update();
    m_nav->update();
}

void HomeScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && back())
        return;
    QWidget::keyPressEvent(event);
}

void HomeScreen::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton && back())
        return;
    QWidget::mouseReleaseEvent(event);
}

void HomeScreen::resizeEvent(QResizeEvent *event) { QWidget::resizeEvent(event); }

} // namespace quillmar::home
