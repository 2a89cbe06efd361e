/*
 * Shows a person or a bot as a scrolling page, found either through a chat or from a user handed
 * in. The chat, the person, the name and the contact are read afresh from the store and the
 * contacts service at each question, while the profile and bot answers are kept as members. Store
 * signals, contact changes and finished requests all lead to scheduleRebuild, which makes the rows
 * anew in one go. Buttons and menu entries start coroutines, which check after a wait that the
 * page still exists before they touch it.
 */
#include "screens/profile/UserProfileScreen.h"

#include "screens/stories/StoryRing.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "calls/CallService.h"
#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "platform/ShareLayer.h"
#include "screens/chat/ChatBars.h"
#include "screens/chat/menu/ReportDialog.h"
#include "screens/bots/ChooseChatScreen.h"
#include "screens/contacts/ContactSheet.h"
#include "screens/media/SharedMedia.h"
#include "screens/profile/ProfilePhotoViewer.h"
#include "screens/stories/StoryRing.h"
#include "screens/text/LinkedText.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "state/ContactsService.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Layouts.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/Route.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/Toggles.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/Links.h"
#include "widgets/Avatar.h"
#include "widgets/Badges.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/TopNotice.h"
#include "widgets/UsernameRow.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar {

using namespace std::chrono_literals;

namespace {

const QString kPlace = QStringLiteral("user profile");

// A chat marked as notes does not count even when its peer matches, and a private chat may lack a
// peer, so that is tested before the id is read.
bool isPrivateWith(const Chat &chat, qint64 userId)
{
    return chat.type == QLatin1String("private") && !chat.notes && chat.peer && chat.peer->id == userId;
}

// A quick action: the icon above its label, one equal share of the row.
class ActionTile : public ui::Control {
public:
    // The width may grow and the height is fixed, so tiles added with the same stretch divide the
    // row evenly at 64 high.
    ActionTile(QString icon, QString label, QWidget *parent = nullptr)
        : ui::Control(parent), m_icon(std::move(icon)), m_label(std::move(label))
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_label);
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QString label() const { return m_label; }
    QSize sizeHint() const override { return {72, 64}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &look = theme::themeOf(this);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 4 on both sides makes the gap between tiles: the row itself has no spacing,
        // so two neighbours stand 8 apart.
        const QRectF box = QRectF(rect()).adjusted(4, 0, -4, 0);
        const QPainterPath shape = ui::roundedRect(box, 14);
        painter.fillPath(shape, scheme.surfaceContainerHigh);
        // The state overlay and the press ink go over the fill but under the icon and label, which
        // keep their full colour.
        QColor overlay = scheme.onSurface;
        overlay.setAlphaF(overlayOpacity());
        painter.fillPath(shape, overlay);
        ink().paint(painter, shape, scheme.onSurface, 0.12);
        ui::drawIcon(painter, QRectF(box.left(), box.top() + 8, box.width(), 26), m_icon, scheme.primary, 24);
        ui::drawText(painter, QRectF(box.left() + 4, box.top() + 36, box.width() - 8, 20), look.textTheme.labelMedium,
                     m_label, Qt::AlignHCenter | Qt::AlignVCenter, 1, scheme.primary);
        if (hasVisibleFocus())
            ui::drawFocusRing(painter, shape, scheme.primary);
    }

private:
    QString m_icon;
    QString m_label;
};

// A row with an icon, a text whose links can be tapped and a subtitle under it; a long press
// copies the text.
class LinkedRow : public QWidget {
public:
    // A press starts the hold timer and the release stops it. If the timer ran out first, the
    // press was a long one and the release opens nothing; otherwise the release opens the link
    // under it. Either callback may be empty.
    LinkedRow(QString icon, QString text, QString subtitle, std::function<void(const QString &)> onLink,
              std::function<void()> onLongPress, QWidget *parent = nullptr)
        : QWidget(parent), m_icon(std::move(icon)), m_textValue(std::move(text)), m_subtitle(std::move(subtitle)),
          m_onLink(std::move(onLink)), m_onLongPress(std::move(onLongPress))
    {
        m_hold.setSingleShot(true);
        m_hold.setInterval(500ms);
        connect(&m_hold, &QTimer::timeout, this, [this] {
            // Set before the callback runs, so that the release which follows does not also open a
            // link.
            m_held = true;
            if (m_onLongPress)
                m_onLongPress();
        });
        setAccessibleName(m_textValue);
        setAccessibleDescription(m_subtitle);
        // Wrapped text makes the height depend on the width, so the layout has to ask
        // heightForWidth instead of taking the size hint.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QString text() const { return m_textValue; }
    QString subtitle() const { return m_subtitle; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const theme::Theme &look = theme::themeOf(this);
        // The text starts at 60 and leaves 16 at the right, so a row 320 wide wraps at 244.
        // paintEvent uses the same numbers; if the two differ, the text is cut off or leaves a
        // gap.
        laid(width - kTextStart - 16);
        return int(std::ceil(12 + m_laid->height() + 2 + look.textTheme.bodySmall.size * 1.4 + 12));
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    static constexpr int kTextStart = 60;
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &look = theme::themeOf(this);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::drawIcon(painter, QRectF(16, 12, 28, 24), m_icon, scheme.onSurfaceVariant, 22);
        // Laid out again at the real width, since the last call may have been a heightForWidth
        // question about another one.
        text::LinkedText &body = laid(width() - kTextStart - 16);
        body.paint(painter, QPointF(kTextStart, 12));
        ui::drawText(painter, QRectF(kTextStart, 12 + body.height() + 2, width() - kTextStart - 16, look.textTheme.bodySmall.size * 1.4),
                     look.textTheme.bodySmall, m_subtitle, Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurfaceVariant);
    }
    void changeEvent(QEvent *event) override
    {
        // The colours are baked into the laid-out text, so it is dropped here and made again at
        // the next measuring or painting.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            m_laid.reset();
        QWidget::changeEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_held = false;
        if (event->button() == Qt::LeftButton)
            m_hold.start();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_hold.stop();
        // There may be no laid-out text, for instance after a palette change that has not been
        // painted yet.
        if (m_held || event->button() != Qt::LeftButton || !m_laid)
            return;
        // The text is painted from (60, 12), so a click at (100, 20) is looked up at (40, 8).
        if (const std::optional<QString> link = m_laid->linkAt(event->position() - QPointF(kTextStart, 12)))
            if (m_onLink)
                m_onLink(*link);
    }

private:
    // Makes the text on first use or when the theme has turned light or dark, and wraps it at the
    // given width on each call. It is const because measuring needs it, hence the mutable members.
    // The returned reference is good until the text is next made anew.
    text::LinkedText &laid(int width) const
    {
        const theme::Theme &look = theme::themeOf(this);
        if (!m_laid || m_dark != look.isDark()) {
            theme::TextStyle style = look.textTheme.bodyLarge;
            style.color = look.scheme.onSurface;
            m_laid = std::make_unique<text::LinkedText>(m_textValue, style, look.scheme.primary);
            m_dark = look.isDark();
        }
        // Keeps a very narrow or still unsized row from asking for a zero or negative width.
        m_laid->layout(std::max(width, 40));
        return *m_laid;
    }

    QString m_icon;
    QString m_textValue;
    QString m_subtitle;
    std::function<void(const QString &)> m_onLink;
    std::function<void()> m_onLongPress;
    QTimer m_hold;
    bool m_held = false;
    mutable std::unique_ptr<text::LinkedText> m_laid;
    mutable bool m_dark = false;
};

// The stretches on both sides take up the spare width, so the child keeps its own size. The
// returned line has no parent until the caller puts it into a layout.
QWidget *centred(QWidget *child)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(child);
    row->addStretch();
    return line;
}

} // namespace

// Builds the parts that stay for the page's life: the bar with its two buttons, the scrolling body
// and the caller's bottom widget. What stands inside the body is left to rebuild().
UserProfileScreen::UserProfileScreen(Services &services, Options options, QWidget *parent)
    : QWidget(parent), m_services(services), m_options(std::move(options))
{
    setObjectName(QStringLiteral("user-profile"));
    ChatStore &store = services.store();
    // m_person settles whose profile is requested and which user changes matter. A user handed in
    // comes before the chat's peer. It is set here and kept, while person() follows the store.
    if (m_options.user) {
        m_person = m_options.user;
    } else if (m_options.chatId) {
        if (const ChatPtr chat = store.chat(*m_options.chatId); chat && chat->peer)
            m_person = PublicUser(*chat->peer);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new ui::AppBar(QString(), this);
    m_bar->setBackLeaving(this);
    QPointer<UserProfileScreen> self(this);
    m_editButton = new ui::IconButton(QStringLiteral("person_add"), QStringLiteral("Add to contacts"));
    m_editButton->setObjectName(QStringLiteral("profile-edit-contact"));
    connect(m_editButton, &ui::Control::clicked, this, [self] {
        if (self)
            startDetached(self->editContact(), kPlace);
    });
    m_bar->addAction(m_editButton);
    m_menuButton = new ui::IconButton(QStringLiteral("more_vert"), QStringLiteral("More"));
    m_menuButton->setObjectName(QStringLiteral("profile-menu"));
    ui::Tooltip::attach(m_menuButton, QStringLiteral("More"));
    connect(m_menuButton, &ui::Control::clicked, this, [self] {
        if (self)
            startDetached(self->openMenu(), kPlace);
    });
    m_bar->addAction(m_menuButton);
    column->addWidget(m_bar);
    m_page = new ui::ScrollPage(this);
    m_body = new QWidget;
    m_bodyColumn = new QVBoxLayout(m_body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 16);
    m_bodyColumn->setSpacing(16);
    m_page->addSection(m_body);
    column->addWidget(m_page, 1);
    // The caller's widget becomes a child of this page and sits below the scrolling part, out of
    // reach of rebuild().
    if (m_options.bottom) {
        m_options.bottom->setParent(this);
        column->addWidget(m_options.bottom);
    }

    connect(&store, &ChatStore::chatChanged, this, [this](qint64 chatId) {
        // Without a chat id any chat may turn out to be the person's one-to-one chat.
        if (!m_options.chatId || *m_options.chatId == chatId)
            scheduleRebuild();
    });
    // Without a chat id any removal rebuilds: chat() searches the store and can't name a chat that
    // has already left it, so the ids alone don't tell whether the person's chat was among them.
    connect(&store, &ChatStore::chatsRemoved, this, [this](const QList<qint64> &ids) {
        const ChatPtr shown = chat();
        if ((m_options.chatId && ids.contains(*m_options.chatId)) || (shown && ids.contains(shown->id)) || !m_options.chatId)
            scheduleRebuild();
    });
    connect(&store, &ChatStore::usersChanged, this, [this](const QList<qint64> &ids) {
        if (m_person && ids.contains(m_person->id))
            scheduleRebuild();
    });
    // Not filtered by person: the edit button, the delete entry and the number switch all depend
    // on the contact, and a rebuild reads it again.
    connect(&services.contacts(), &ContactsService::changed, this, &UserProfileScreen::scheduleRebuild);
    // Before the first rebuild, so that the state is already waiting and the info card can show
    // its progress line.
    startRequest();
    rebuild();
}

UserProfileScreen::~UserProfileScreen() = default;

// With a chat id that chat is the answer, or null if the store lacks it; the person's other chats
// are not tried. Without one, the store's list is searched for the private chat with the person,
// and null means there is none yet.
ChatPtr UserProfileScreen::chat() const
{
    ChatStore &store = m_services.store();
    if (m_options.chatId)
        return store.chat(*m_options.chatId);
    if (!m_person)
        return nullptr;
    for (const ChatPtr &listed : store.chats()) {
        if (isPrivateWith(*listed, m_person->id))
            return listed;
    }
    return nullptr;
}

// The chat's peer comes first because it follows the store; the user handed in fills the gap.
// m_person is left out on purpose of the fallback: a page opened by chat id alone has no person
// once the chat is gone, which isGone() relies on.
std::optional<PublicUser> UserProfileScreen::person() const
{
    const ChatPtr shown = chat();
    if (shown && shown->peer)
        return PublicUser(*shown->peer);
    return m_options.user;
}

// A page opened for a chat needs that chat, even if a user was handed in too. A page opened for a
// person alone is fine without any chat.
bool UserProfileScreen::isGone() const
{
    return !person() || (m_options.chatId && !chat());
}

// The chat's name is preferred, so this can differ from the name in the person's own record.
// buildInfoCard compares the two to decide on its extra name rows.
QString UserProfileScreen::shownName() const
{
    if (const ChatPtr shown = chat())
        return shown->displayName();
    const std::optional<PublicUser> who = person();
    return who ? who->displayName() : QString();
}

// Bots are answered first and so never show a presence. A person without a chat has no known
// presence, and the header then leaves the line out.
std::optional<QString> UserProfileScreen::statusLine() const
{
    const std::optional<PublicUser> who = person();
    if (!who)
        return std::nullopt;
    if (who->isBot)
        return QStringLiteral("bot");
    if (const ChatPtr shown = chat(); shown && shown->peer)
        return chat::presenceText(*shown->peer);
    return std::nullopt;
}

// Empty for a bot, for a missing person and for someone not among the contacts. Callers take a
// value to mean "already a contact".
std::optional<SyncedContact> UserProfileScreen::contact() const
{
    const std::optional<PublicUser> who = person();
    if (!who || who->isBot)
        return std::nullopt;
    return m_services.contacts().contactOf(who->id);
}

QStringList UserProfileScreen::actionLabels() const
{
    return m_actionLabels;
}

// The first string of an entry is the value that choose() compares, so both must change together.
// A page opened from a chat, for a person with a username who is neither blocked nor a contact,
// gets search and share in the first group, block and report in the second.
std::vector<ui::MenuItem> UserProfileScreen::menuItems() const
{
    const std::optional<PublicUser> who = person();
    if (!who)
        return {};
    const ChatPtr shown = chat();
    const bool blocked = shown && shown->iBlocked;
    // An empty username counts as none.
    const bool named = who->username && !who->username->isEmpty();
    std::vector<ui::MenuItem> first, second;
    if (m_options.chatId)
        first.push_back(ui::menuItem(QStringLiteral("search"), QStringLiteral("search"), QStringLiteral("Search in chat")));
    if (!m_options.chatId && named)
        first.push_back(ui::menuItem(QStringLiteral("copyname"), QStringLiteral("alternate_email"), QStringLiteral("Copy username")));
    if (named)
        first.push_back(ui::menuItem(QStringLiteral("share"), QStringLiteral("share"), QStringLiteral("Share profile")));
    // Blocking is offered for a page opened by chat id only, as the handlers for it come from the
    // caller; a private chat found by searching does not bring the entry.
    if (m_options.chatId) {
        if (blocked)
            second.push_back(ui::menuItem(QStringLiteral("unblock"), QStringLiteral("block"), QStringLiteral("Unblock")));
        else
            second.push_back(ui::menuItem(QStringLiteral("block"), QStringLiteral("block"), QStringLiteral("Block"), true));
    }
    if (contact())
        second.push_back(ui::menuItem(QStringLiteral("delcontact"), QStringLiteral("person_remove"), QStringLiteral("Delete contact"), true));
    second.push_back(ui::menuItem(QStringLiteral("report"), QStringLiteral("flag"), QStringLiteral("Report"), true));
    return ui::menuGroups({first, second});
}

QStringList UserProfileScreen::rowKeys() const
{
    return m_rowKeys;
}

// Null for a key that the last rebuild did not add. Rows are replaced at each rebuild, so a caller
// should ask again and not keep the pointer.
QWidget *UserProfileScreen::row(const QString &key) const
{
    return m_rows.value(key).data();
}

// Joins a burst of signals into one rebuild: with three changes in one turn of the event loop, the
// first queues the timer and the other two return at the flag.
void UserProfileScreen::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a change reported while it runs queues another one
        // and is not lost.
        m_rebuildQueued = false;
        rebuild();
    });
}

// A bot has no profile request: its profile state stays as it was and its text comes through
// loadBotInfo. Also called after a contact was edited, when an earlier request may still be
// running.
void UserProfileScreen::startRequest()
{
    if (!m_person)
        return;
    if (m_person->isBot) {
        startDetached(loadBotInfo(m_person->id), kPlace);
        return;
    }
    m_profileState = Loading::waiting;
    // The new number makes older requests stale. If request 1 is still out when an edit starts
    // request 2, the answer to 1 is dropped even if it comes last.
    startDetached(loadProfile(m_person->id, ++m_profileGeneration), kPlace);
}

// Failures end here and do not reach the caller: they become the failed state, and an earlier
// profile is kept, so its phone row stays on the page.
QCoro::Task<> UserProfileScreen::loadProfile(qint64 userId, int generation)
{
    QPointer<UserProfileScreen> self(this);
    std::optional<Profile> answer;
    bool failed = false;
    try {
        answer = co_await m_services.api().profile(userId);
    } catch (const ApiException &) {
        failed = true;
    } catch (const std::exception &) {
        // A malformed answer counts as a failed request: the rest of the page stays.
        failed = true;
    }
    // The page may have been closed during the wait, so the guard has to come before the member is
    // read.
    if (!self || generation != m_profileGeneration)
        co_return;
    if (failed) {
        m_profileState = Loading::failed;
    } else {
        m_profile = answer;
        m_profileState = Loading::done;
    }
    // The rebuild is only queued here, so whoever listens to loaded still finds the old rows until
    // the event loop has turned.
    scheduleRebuild();
    Q_EMIT loaded();
}

// When the request fails m_botInfo keeps its earlier value, and if that is empty buildInfoCard
// falls back to the store's cached answer.
QCoro::Task<> UserProfileScreen::loadBotInfo(qint64 botId)
{
    QPointer<UserProfileScreen> self(this);
    std::optional<BotInfo> answer;
    try {
        answer = co_await m_services.store().botInfo(botId);
    } catch (const std::exception &) {
        // What the store has cached stays.
    }
    if (!self)
        co_return;
    if (answer)
        m_botInfo = answer;
    scheduleRebuild();
    Q_EMIT loaded();
}

// The key has three uses: the widget's object name, its place in rowKeys() and the lookup in
// row(). The widget gets its parent later, from the card that takes `rows`.
void UserProfileScreen::addRow(QList<QWidget *> &rows, QWidget *widget, const QString &key)
{
    widget->setObjectName(key);
    rows << widget;
    m_rowKeys << key;
    m_rows.insert(key, widget);
}

void UserProfileScreen::rebuild()
{
    // The shared media keeps its lists across rebuilds.
    SharedMedia *shared = m_body->findChild<SharedMedia *>(QString(), Qt::FindDirectChildrenOnly);
    // Taken out of the layout first, or the clearing below would drop it with the rest.
    if (shared)
        m_bodyColumn->removeWidget(shared);
    ui::clearLayout(m_bodyColumn, ui::Dropped::hiddenLater);
    m_rowKeys.clear();
    m_rows.clear();
    m_actionLabels.clear();

    const std::optional<PublicUser> who = person();
    const ChatPtr shown = chat();
    // Leaves with the message alone. The shared media is deleted too, as it belongs to a chat that
    // is no longer shown.
    if (isGone()) {
        m_editButton->hide();
        m_menuButton->hide();
        if (shared)
            shared->deleteLater();
        auto *gone = new ui::Text(QStringLiteral("This chat is gone"), ui::Text::Role::bodyLarge);
        gone->setObjectName(QStringLiteral("profile-gone"));
        gone->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        gone->setAlignment(Qt::AlignCenter);
        m_bodyColumn->addStretch();
        m_bodyColumn->addWidget(gone);
        m_bodyColumn->addStretch();
        m_page->setCentred(true);
        return;
    }
    m_page->setCentred(false);

    const bool known = contact().has_value();
    // `who` has a value from here on, since isGone() covers a missing person. A bot can't be a
    // contact, so it gets no edit button.
    m_editButton->setVisible(!who->isBot);
    m_editButton->setIconName(known ? QStringLiteral("edit") : QStringLiteral("person_add"));
    m_editButton->setAccessibleName(known ? QStringLiteral("Edit contact") : QStringLiteral("Add to contacts"));
    ui::Tooltip::attach(m_editButton, known ? QStringLiteral("Edit contact") : QStringLiteral("Add to contacts"));
    m_menuButton->show();

    m_bodyColumn->addWidget(buildHeader(*who, shown));
    m_bodyColumn->addWidget(buildInfoCard(*who));
    if (who->isBot)
        m_bodyColumn->addWidget(buildBotCard(*who));
    if (shown) {
        // Without a chat id the person's chat can be another one than at the last rebuild; the
        // kept lists then belong to the wrong chat and are made anew.
        if (shared && shared->chatId() != shown->id) {
            shared->deleteLater();
            shared = nullptr;
        }
        if (!shared) {
            shared = new SharedMedia({.store = m_services.store(),
                                      .api = m_services.api(),
                                      .cache = m_services.media(),
                                      .photos = m_services.photos(),
                                      .chats = &m_services.chats(),
                                      .services = &m_services},
                                     shown->id);
        }
        // Recorded by hand and not through addRow, because this widget goes into the page's column
        // and not into a card.
        const QString key = QStringLiteral("shared-") + QString::number(shown->id);
        shared->setObjectName(key);
        m_rowKeys << key;
        m_rows.insert(key, shared);
        // Adding it to the column makes it a direct child of m_body, which is where the next
        // rebuild looks for it.
        m_bodyColumn->addWidget(shared);
        shared->show();
    } else if (shared) {
        shared->deleteLater();
    }
    // Takes the spare height, so short content stays at the top.
    m_bodyColumn->addStretch();
}

// Builds the avatar, the name with its badges, the status line and the action tiles, and fills
// m_actionLabels on the way. `shown` may be null: the person then counts as not blocked and there
// is no mute tile.
QWidget *UserProfileScreen::buildHeader(const PublicUser &who, const ChatPtr &shown)
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("profile-header"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    const QString name = shownName();

    // The avatar carries the ring of the person's stories (a tap on the ring opens them). Without
    // a ring it fills the 128 box and, with a photo, opens the photo viewer; inside a ring it is the
    // ring's own, at the radius the ring leaves it.
    QPointer<UserProfileScreen> self(this);
    PhotoLoader *photos = &m_services.photos();
    const qint64 id = who.id;
    const std::optional<QString> photo = who.photoUrl;
    // Captures copies, because `who` is a reference that need not outlive this call while the
    // callback belongs to the avatar widget.
    const auto build = [self, name, photo, photos, id](double radius, QWidget *parent) -> QWidget * {
        // 64 is the full radius given to StoryAvatar below, so a smaller one means a ring has
        // taken some of the space. Without a ring the avatar has radius 60 in a box of 128, which
        // leaves 4 all round. The two 64s must change together.
        const bool ringed = radius < 64;
        auto *avatar = new widgets::Avatar(name, photo, ringed ? radius : 60);
        avatar->setObjectName(QStringLiteral("avatar-") + QString::number(id));
        avatar->setPhotos(photos);
        // Inside a ring, or without a photo, the plain avatar is returned: there is no photo
        // button to put around it.
        if (ringed || !photo || photo->isEmpty()) {
            avatar->setParent(parent);
            return avatar;
        }
        avatar->setFixedSize(128, 128);
        auto *tap = new ui::Control(parent);
        tap->setObjectName(QStringLiteral("profile-photo-button"));
        tap->setAccessibleName(QStringLiteral("Photo"));
        tap->setCursor(Qt::PointingHandCursor);
        tap->setFixedSize(128, 128);
        avatar->setParent(tap);
        // The avatar covers the whole button, so it has to let clicks through to it.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        QObject::connect(tap, &ui::Control::clicked, tap, [self] {
            if (self)
                self->openPhoto();
        });
        return tap;
    };
    // A bot is passed without an id, so no stories are looked up for it.
    auto *ringed = new StoryAvatar(m_services, who.isBot ? std::nullopt : std::optional<qint64>(who.id), 64, build, true);
    ringed->setObjectName(QStringLiteral("profile-story-avatar"));
    column->addWidget(centred(ringed));

    auto *nameLine = new QWidget;
    auto *nameRow = new QHBoxLayout(nameLine);
    nameRow->setContentsMargins(16, 0, 16, 0);
    nameRow->setSpacing(4);
    auto *title = new ui::Text(name, ui::Text::Role::headlineSmall);
    title->setObjectName(QStringLiteral("profile-name"));
    title->setMaxLines(2);
    title->setAlignment(Qt::AlignHCenter);
    nameRow->addStretch();
    nameRow->addWidget(title, 0, Qt::AlignVCenter);
    if (who.isVerified) {
        auto *badge = new widgets::VerifiedBadge(22);
        badge->setObjectName(QStringLiteral("profile-verified"));
        nameRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
    // A chat's peer carries no invite level: the profile's answer does.
    const qint64 level = m_profile ? m_profile->inviteLevel : who.inviteLevel;
    if (!who.isBot && level > 0) {
        auto *star = new widgets::InviteStar(int(level));
        star->setObjectName(QStringLiteral("profile-star"));
        nameRow->addWidget(star, 0, Qt::AlignVCenter);
    }
    nameRow->addStretch();
    column->addWidget(nameLine);

    if (const std::optional<QString> status = statusLine()) {
        auto *line = new ui::Text(*status, ui::Text::Role::bodyMedium);
        line->setObjectName(QStringLiteral("profile-status"));
        line->setAlignment(Qt::AlignHCenter);
        // The colour depends on the exact text that presenceText gives; with another wording for
        // "online" the line would turn to the outline colour.
        line->setColorRole(*status == QLatin1String("online") ? &theme::ColorScheme::primary : &theme::ColorScheme::outline);
        column->addWidget(line);
    }

    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("profile-actions"));
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(12, 8, 12, 0);
    row->setSpacing(0);
    // Adds one tile with an equal share of the row and notes its label, in the order shown, for
    // actionLabels(). It captures by reference and is used within this method only, while the
    // click handler holds its own copy of `run`.
    const auto add = [&](const QString &key, const QString &icon, const QString &label, std::function<void()> run) {
        auto *tile = new ActionTile(icon, label);
        tile->setObjectName(QStringLiteral("profile-") + key);
        connect(tile, &ui::Control::clicked, this, [run] { run(); });
        row->addWidget(tile, 1);
        m_actionLabels << label;
    };
    add(QStringLiteral("message"), QStringLiteral("chat_bubble"), QStringLiteral("Message"), [self] {
        if (self)
            startDetached(self->message(), kPlace);
    });
    const bool blocked = shown && shown->iBlocked;
    // A bot or a blocked person can't be called from here. For a blocked person with a mute
    // handler, Message and the mute tile remain and take half the row each.
    if (!who.isBot && !blocked) {
        add(QStringLiteral("call"), QStringLiteral("call"), QStringLiteral("Call"), [self] {
            if (self)
                startDetached(self->call(false), kPlace);
        });
        add(QStringLiteral("video"), QStringLiteral("videocam"), QStringLiteral("Video"), [self] {
            if (self)
                startDetached(self->call(true), kPlace);
        });
    }
    // Needs both a chat to read the state from and a handler from the caller. The tile shows the
    // present state by its icon and what a tap does by its label: a muted chat has the crossed
    // bell and "Unmute".
    if (shown && m_options.actions.mute) {
        const bool muted = shown->muted();
        add(QStringLiteral("mute"), muted ? QStringLiteral("notifications_off") : QStringLiteral("notifications"),
            muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"), [self] {
                if (self && self->m_options.actions.mute)
                    self->m_options.actions.mute();
            });
    }
    column->addWidget(actions);
    return header;
}

// Collects the rows that have something to show, in a fixed order: phone, saved name, username,
// bio, own name, number switch for a person; username, bio, about for a bot. A missing value
// leaves its row out.
QWidget *UserProfileScreen::buildInfoCard(const PublicUser &who)
{
    QList<QWidget *> rows;
    QPointer<UserProfileScreen> self(this);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    const QString name = shownName();
    if (!who.isBot) {
        // Tells whether the profile's answer has given a row yet; the progress line depends on it.
        bool any = false;
        if (m_profile && m_profile->phone && !m_profile->phone->isEmpty()) {
            const QString number = *m_profile->phone;
            auto *copyButton = new ui::IconButton(QStringLiteral("content_copy"), QStringLiteral("Copy"));
            copyButton->setObjectName(QStringLiteral("profile-copy-phone"));
            ui::Tooltip::attach(copyButton, QStringLiteral("Copy"));
            connect(copyButton, &ui::Control::clicked, this, [self, number] {
                if (self)
                    self->copy(number, QStringLiteral("Number"));
            });
            addRow(rows, new widgets::SettingsRow({.icon = QStringLiteral("phone"), .color = scheme.primary, .title = number,
                                                   .subtitle = QStringLiteral("Mobile"), .trailing = copyButton}),
                   QStringLiteral("profile-phone"));
            any = true;
        }
        // Shown when it adds something: with the title "Ana" a saved "Ana P." gets a row, a saved
        // "Ana" does not.
        if (m_profile && m_profile->nameInContacts && !m_profile->nameInContacts->isEmpty()
            && *m_profile->nameInContacts != name) {
            addRow(rows, new widgets::SettingsRow({.icon = QStringLiteral("contact_page"), .color = scheme.tertiary,
                                                   .title = *m_profile->nameInContacts,
                                                   .subtitle = QStringLiteral("Saved in your phone as")}),
                   QStringLiteral("profile-saved-as"));
            any = true;
        }
        // Stands in for the phone row during the first request. On a later request the rows
        // already known stay and no progress line appears; after a failure there is neither.
        if (!any && m_profileState == Loading::waiting) {
            auto *waiting = new QWidget;
            auto *line = new QHBoxLayout(waiting);
            line->setContentsMargins(16, 18, 16, 18);
            line->setSpacing(20);
            auto *icon = new ui::Icon(QStringLiteral("phone"), 22);
            line->addWidget(icon);
            auto *bar = new ui::Progress(ui::Progress::Shape::Linear);
            bar->setFixedHeight(2);
            line->addWidget(bar, 1);
            addRow(rows, waiting, QStringLiteral("profile-loading"));
        }
    }
    if (who.username && !who.username->isEmpty()) {
        const QString username = *who.username;
        // The shared message carries the person's record name, not the page's title, which may
        // come from the chat.
        const QString ownName = who.displayName();
        const bool bot = who.isBot;
        addRow(rows,
               new widgets::UsernameRow({.username = username,
                                         .label = QStringLiteral("Username"),
                                         .onCopyLink = [self, username] {
                                             if (self)
                                                 self->copy(Links::profile(username), QStringLiteral("Link"));
                                         },
                                         .onShare = [self, ownName, username, bot] {
                                             // The notice is for the case where the text was
                                             // copied instead of shared; other outcomes say
                                             // nothing here.
                                             if (self && shareLayer().share(Links::profileMessage(ownName, username, bot))
                                                             == ShareLayer::Outcome::copied)
                                                 self->notice(QStringLiteral("Link copied"));
                                         }}),
               QStringLiteral("profile-username"));
    }
    const auto onLink = [self](const QString &link) {
        if (self)
            startDetached(self->m_services.chats().openLink(self, link), kPlace);
    };
    // Trimmed for the test alone: a bio of spaces gets no row, any other is shown and copied
    // unchanged.
    if (!who.bio.trimmed().isEmpty()) {
        const QString bio = who.bio;
        addRow(rows,
               new LinkedRow(QStringLiteral("info"), bio, who.isBot ? QStringLiteral("About") : QStringLiteral("Bio"), onLink,
                             [self, bio] {
                                 if (self)
                                     self->copy(bio, QStringLiteral("Bio"));
                             }),
               QStringLiteral("profile-bio"));
    }
    // Tells the person's own name when the title above is a different one.
    if (!who.isBot && who.ownName() != name) {
        addRow(rows, new widgets::SettingsRow({.icon = QStringLiteral("badge"), .color = scheme.secondary,
                                               .title = who.ownName(), .subtitle = QStringLiteral("Name on Quillmar")}),
               QStringLiteral("profile-own-name"));
    }
    if (!who.isBot) {
        const std::optional<SyncedContact> known = contact();
        // Someone who is not a contact counts as not sharing, so the switch starts off.
        const bool on = known && known->sharePhone;
        auto *toggle = new ui::Switch;
        toggle->setObjectName(QStringLiteral("profile-share-switch"));
        // Set before the signal is connected, or building the row would itself send a sharing
        // request.
        toggle->setChecked(on);
        toggle->setAccessibleName(QStringLiteral("Share my phone number"));
        connect(toggle, &ui::Checkable::toggled, this, [self](bool checked) {
            if (self)
                startDetached(self->setSharing(checked), kPlace);
        });
        // A tap on the row clicks the switch, so both ways go through its toggled signal and
        // setSharing runs once. The guard covers a switch that is gone before the row's handler.
        QPointer<ui::Switch> guarded(toggle);
        addRow(rows, new widgets::SettingsRow({.icon = QStringLiteral("phone_forwarded"), .color = scheme.primary,
                                               .title = QStringLiteral("Share my phone number"),
                                               .subtitle = on ? QStringLiteral("They can see your number")
                                                              : QStringLiteral("Your privacy settings decide who sees it"),
                                               .trailing = toggle,
                                               .onTap = [guarded] {
                                                   if (guarded)
                                                       guarded->click();
                                               },
                                               .key = QStringLiteral("profile-share-number")}),
               QStringLiteral("profile-share-number"));
    } else {
        // The store's cached answer lets the text appear in the first build, before the request
        // has finished.
        const std::optional<BotInfo> info = m_botInfo ? m_botInfo : m_services.store().cachedBotInfo(who.id);
        // Left out when it repeats the bio, which for a bot already stands under the same "About"
        // subtitle. This row has no long-press action.
        if (info && !info->about.trimmed().isEmpty() && info->about != who.bio)
            addRow(rows, new LinkedRow(QStringLiteral("info"), info->about, QStringLiteral("About"), onLink, {}),
                   QStringLiteral("profile-about"));
    }
    auto *card = new widgets::SectionCard({.children = rows});
    card->setObjectName(QStringLiteral("profile-info"));
    return card;
}

// Two rows that differ in their last flag, false for a group and true for a channel, which is
// passed on to whoever adds the bot.
QWidget *UserProfileScreen::buildBotCard(const PublicUser &who)
{
    QList<QWidget *> rows;
    QPointer<UserProfileScreen> self(this);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    // The tap handlers run long after this call, so they hold a copy and not the reference.
    const PublicUser bot = who;
    const auto entry = [&](const QString &key, const QString &icon, const QString &title, bool channels) {
        auto *row = new widgets::SettingsRow({.icon = icon, .color = scheme.primary, .title = title,
                                              .subtitle = QStringLiteral("As an admin, with the permissions you choose"),
                                              .onTap = [self, bot, channels] {
                                                  if (!self)
                                                      return;
                                                  // When set, m_addBot takes the place of the usual
                                                  // flow and gets the same page, bot and flag.
                                                  if (self->m_addBot) {
                                                      self->m_addBot(self, bot, channels);
                                                      return;
                                                  }
                                                  startDetached(botadmin::addBotAsAdmin(self, self->m_services, bot, channels),
                                                                QStringLiteral("profile.addBotAsAdmin"));
                                              }});
        row->titleText()->setColorRole(&theme::ColorScheme::primary);
        addRow(rows, row, key);
    };
    entry(QStringLiteral("profile-add-group"), QStringLiteral("group_add"), QStringLiteral("Add to group"), false);
    entry(QStringLiteral("profile-add-channel"), QStringLiteral("campaign"), QStringLiteral("Add to channel"), true);
    auto *card = new widgets::SectionCard({.children = rows});
    card->setObjectName(QStringLiteral("profile-bot-card"));
    return card;
}

// Pops the route this page lies on, looked up at the time of the call. Does nothing when the page
// is in no navigator.
void UserProfileScreen::leave()
{
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this))
            route->pop();
}

// Without a messenger around the page the text is dropped silently, so nothing may depend on the
// notice being seen.
void UserProfileScreen::notice(const QString &text)
{
    if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(this))
        host->showNotice({.text = text, .duration = 4s, .from = this});
}

// `word` opens the notice: "Number" gives "Number copied".
void UserProfileScreen::copy(const QString &text, const QString &word)
{
    QGuiApplication::clipboard()->setText(text);
    notice(word + QStringLiteral(" copied"));
}

// The entries are computed when the menu opens. The wait lasts until the user chooses or dismisses
// it, and by then the page or the person may have changed, so choose() asks for the person again.
QCoro::Task<> UserProfileScreen::openMenu()
{
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    QWidget *anchor = m_menuButton;
    if (!navigator || !anchor)
        co_return;
    QPointer<UserProfileScreen> self(this);
    ui::RouteResult shown = ui::showMenu(*navigator, menuItems(), anchor);
    const std::optional<QVariant> answer = co_await shown;
    // No answer means the menu was closed without a choice.
    if (!self || !answer)
        co_return;
    co_await choose(answer->toString());
}

// Carries out a value from menuItems(). An unknown value, or one whose handler the caller did not
// give, does nothing.
QCoro::Task<> UserProfileScreen::choose(QString value)
{
    const std::optional<PublicUser> who = person();
    if (!who)
        co_return;
    // A copy, because search leaves the page first and its handler must still be callable after
    // the pop.
    const Actions actions = m_options.actions;
    if (value == QLatin1String("search")) {
        // The page goes first, so that it doesn't cover the chat that is to be searched.
        leave();
        if (actions.search)
            actions.search();
    } else if (value == QLatin1String("block")) {
        if (actions.block)
            actions.block();
    } else if (value == QLatin1String("unblock")) {
        if (actions.unblock)
            actions.unblock();
    } else if (value == QLatin1String("report")) {
        // The caller's own handler wins; the dialog below serves pages opened without one.
        if (actions.report) {
            actions.report();
            co_return;
        }
        QPointer<UserProfileScreen> self(this);
        // The dialog may report its result after this page has closed, hence the guard in the
        // callback.
        std::function<void(const QString &)> bar = [self](const QString &text) {
            if (self)
                self->notice(text);
        };
        const QString kind = QStringLiteral("user");
        const QString label = who->displayName();
        // Of the three optional ids the last alone is filled, as the report is about the person.
        const std::optional<qint64> none, userId = who->id;
        co_await chat::showReportDialog(this, m_services.api(), kind, label, bar, none, none, userId);
    } else if (value == QLatin1String("copyname")) {
        if (who->username)
            widgets::copyUsername(this, *who->username);
    } else if (value == QLatin1String("delcontact")) {
        const PublicUser target = *who;
        co_await removeContact(this, m_services.contacts(), target);
    } else if (value == QLatin1String("share")) {
        // Tested again because the person is read afresh and may have lost the username since the
        // menu was opened.
        if (who->username && !who->username->isEmpty()
            && shareLayer().share(Links::profileMessage(who->displayName(), *who->username, who->isBot))
                == ShareLayer::Outcome::copied)
            notice(QStringLiteral("Link copied"));
    }
}

// A page opened for a chat just closes to return to it. Otherwise the store is asked for the
// private chat with the person, and the page is replaced by that chat once it is there; on failure
// the page stays and shows why.
QCoro::Task<> UserProfileScreen::message()
{
    if (m_options.chatId) {
        leave();
        co_return;
    }
    const std::optional<PublicUser> who = person();
    if (!who)
        co_return;
    QPointer<UserProfileScreen> self(this);
    ChatPtr opened;
    std::optional<QString> failure;
    try {
        opened = co_await m_services.store().openPrivateChat(*who);
    } catch (const ApiException &error) {
        // Kept for later and not shown here, because the page may have closed during the wait and
        // is checked first.
        failure = error.detail.value_or(QStringLiteral("Couldn't open the chat"));
    }
    if (!self)
        co_return;
    if (failure) {
        notice(*failure);
        co_return;
    }
    if (!opened)
        co_return;
    // Fetched before leaving, since a popped page may no longer find its navigator.
    QWidget *root = ui::Navigator::rootOf(this);
    leave();
    m_services.chats().openChat(root, opened->id);
}

// Goes by the person and not by a chat, so it also works when no chat with them exists yet.
QCoro::Task<> UserProfileScreen::call(bool video)
{
    const std::optional<PublicUser> who = person();
    if (!who)
        co_return;
    const PublicUser callee = *who;
    co_await m_services.calls().placeCall(callee, video);
}

// `existing` is empty for someone who is not a contact yet, which tells the sheet whether there is
// an entry to edit.
QCoro::Task<> UserProfileScreen::editContact()
{
    const std::optional<PublicUser> who = person();
    if (!who)
        co_return;
    const PublicUser target = *who;
    const std::optional<SyncedContact> existing = contact();
    QPointer<UserProfileScreen> self(this);
    const bool changed = co_await showContactSheet(this, m_services.contacts(), target, existing);
    if (!self || !changed)
        co_return;
    // The saved name and the phone come from the profile's answer, so it is requested again; the
    // rebuild shows the contact's new state without waiting for it.
    startRequest();
    scheduleRebuild();
}

// Doesn't touch the switch or its subtitle: these are read from the contact again when the
// contacts service reports a change and the page is rebuilt.
QCoro::Task<> UserProfileScreen::setSharing(bool on)
{
    const std::optional<PublicUser> who = person();
    if (!who)
        co_return;
    const PublicUser target = *who;
    co_await setNumberShared(this, m_services.contacts(), target, on);
}

// Reads the address at the tap, so it is the person's present photo and not the one the header was
// built with. With no photo or no navigator nothing opens.
void UserProfileScreen::openPhoto()
{
    const std::optional<PublicUser> who = person();
    const std::optional<QString> address = who ? absoluteUrl(who->photoUrl) : std::nullopt;
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    if (!address || !navigator)
        return;
    navigator->push(new ProfilePhotoViewer(m_services.photos(), *address), {.name = QStringLiteral("profile-photo"),
                                                                            .popOnEscape = true});
}

} // namespace quillmar
