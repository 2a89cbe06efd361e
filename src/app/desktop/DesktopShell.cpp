/*
 * Lays out the main view as a rail of places, a column with the chat list or the search, and a
 * pane with the open chat. Item, count and Ctrl+digit go by the index into m_places, so rebuild
 * renews places, counts and items together. Clicks and keys change m_chosen or m_searching and
 * then call syncColumn, which swaps the column's widget. The right side follows DesktopPane
 * through its changed signal and serial. An application-wide event filter hands typed text to the
 * open chat's composer, while keyPressEvent runs the shortcuts.
 */
#include "desktop/DesktopShell.h"

#include "desktop/CompactPage.h"
#include "screens/home/ChatListMenu.h"
#include "desktop/DesktopColors.h"
#include "desktop/DesktopMenu.h"
#include "desktop/DesktopSetup.h"
#include "desktop/ShortcutsScreen.h"
#include "platform/LinkHandOff.h"
#include "screens/contacts/FindPeopleScreen.h"
#include "screens/chat/ChatScreen.h"
#include "screens/chat/composer/Composer.h"
#include "screens/chat/composer/DropFiles.h"
#include "screens/home/ChatListView.h"
#include "screens/search/SearchScreen.h"
#include "screens/updates/UpdateStrip.h"
#include "screens/settings/SettingsScreen.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "state/Appearance.h"
#include "state/HomeTabs.h"
#include "state/ShareInbox.h"
#include "state/UnreadCounts.h"
#include "theme/Theme.h"
#include "ui/Accessible.h"
#include "ui/Look.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScreenSize.h"
#include "ui/ScrollArea.h"
#include "ui/Surface.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "widgets/ChatBackdrop.h"
#include "widgets/NowPlayingBar.h"
#include "widgets/Opening.h"

#include <QApplication>
#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace quillmar::desktop {

using namespace std::chrono_literals;

// ---- places ---------------------------------------------------------------------------------

bool Place::has(const Chat &chat) const { return UnreadPlace{kind, folder}.has(chat); }

// Names a place by its folder's id, not its label, so a renamed folder keeps its key. syncColumn
// compares keys to decide whether the shown list can stay. Folder 7 gives "folder-7", the channels
// give "kind-channel".
QString Place::key() const
{
    // The folder is asked first: "all" is left for a place with neither folder nor kind.
    if (folder)
        return QStringLiteral("folder-%1").arg(folder->id);
    return kind ? QStringLiteral("kind-") + *kind : QStringLiteral("all");
}

// The order is the index used everywhere else: the five fixed places take 0 to 4, and the first
// folder is 5. Moving an entry also moves its Ctrl+digit.
QList<Place> placesFor(const QList<ChatFolder> &folders)
{
    QList<Place> places{
        {QStringLiteral("All chats"), QStringLiteral("chat_bubble_outline"), std::nullopt, std::nullopt},
        {QStringLiteral("Channels"), QStringLiteral("campaign"), QStringLiteral("channel"), std::nullopt},
        {QStringLiteral("Groups"), QStringLiteral("groups"), QStringLiteral("group"), std::nullopt},
        {QStringLiteral("Users"), QStringLiteral("person"), QStringLiteral("user"), std::nullopt},
        {QStringLiteral("Bots"), QStringLiteral("smart_toy"), QStringLiteral("bot"), std::nullopt},
    };
    for (const ChatFolder &folder : folders)
        places.append({folder.name, QStringLiteral("folder"), std::nullopt, folder});
    return places;
}

// Goes by the brightness on screen rather than by the stored mode, so a click always gives the
// opposite of what is seen and leaves an explicit Light or Dark behind.
void toggleNightMode(Appearance &theme)
{
    const bool dark = theme::CurrentTheme::instance().brightness() == Brightness::Dark;
    theme.set(dark ? ThemeMode::Light : ThemeMode::Dark);
}

namespace {

const QString kPlace = QStringLiteral("desktop shell");

bool isDarkNow()
{
    return theme::CurrentTheme::instance().brightness() == Brightness::Dark;
}

// The rail's background, with the menu button at its top.
class RailView : public QWidget {
public:
    explicit RailView(QWidget *parent) : QWidget(parent) { ui::followTheme(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), DesktopColors::of(this).rail);
    }
};

// Tells the screens inside that the screen is as large as the area they are given.
class AsScreen : public QWidget {
public:
    AsScreen(QWidget *child, QWidget *parent = nullptr) : QWidget(parent), m_child(child)
    {
        // Taking the child as a Qt child also takes its ownership: deleting this widget deletes
        // the navigator inside it.
        child->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Set before the child's geometry, so that a layout started by that resize already finds
        // the new screen size.
        ui::setScreenSizeOverride(this, size());
        m_child->setGeometry(rect());
    }

private:
    QWidget *m_child;
};

// The search in the chat column, on a navigator of its own.
class InColumn : public QWidget {
public:
    InColumn(ui::Navigator *navigator, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("shell-search-column"));
        m_view = new AsScreen(navigator, this);
    }

protected:
    void resizeEvent(QResizeEvent *) override { m_view->setGeometry(rect()); }

private:
    AsScreen *m_view;
};

// The right column: the prompt over the backdrop, or a navigator holding the pane's screen.
class ChatPane : public QWidget {
public:
    // Shows what DesktopPane holds. Each changed signal leads to sync, which either wraps the
    // pane's screen in a new navigator or puts the backdrop back.
    ChatPane(DesktopPane &pane, Appearance *theme, QWidget *parent = nullptr)
        : QWidget(parent), m_pane(pane), m_theme(theme)
    {
        setObjectName(QStringLiteral("shell-pane"));
        ui::followTheme(this);
        connect(&pane, &DesktopPane::changed, this, [this] { sync(); });
        // The signal reports later changes alone; this first call fills the pane with the screen
        // or the backdrop it starts with.
        sync();
    }
    // m_toPane is a member and dies before QWidget deletes the child widgets, so the navigator has
    // to let go of it here.
    ~ChatPane() override { dropNavigator(); }

    ui::Navigator *navigator() const { return m_navigator.data(); }
    QWidget *backdrop() const { return m_backdrop; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (m_backdrop)
            m_backdrop->setGeometry(rect());
        if (m_view)
            m_view->setGeometry(rect());
    }
private:
    // Takes the shown navigator down. It is hidden at once but deleted later, because the change
    // may have been asked for from inside the very screen that goes; that call can still return
    // into a live object.
    void dropNavigator()
    {
        if (m_navigator)
            m_navigator->removeObserver(&m_toPane);
        if (m_view) {
            m_view->hide();
            m_view->deleteLater();
        }
        m_view = nullptr;
        m_navigator = nullptr;
    }

    void sync()
    {
        // The serial tells a new screen from a repeated signal. The second half matters while
        // nothing is built yet: then sync goes on even if the serials happen to agree.
        if (m_shownSerial == m_pane.serial() && (m_backdrop || m_view))
            return;
        m_shownSerial = m_pane.serial();
        dropNavigator();
        if (QWidget *screen = m_pane.screen()) {
            // Backdrop and navigator take turns: the one is removed before the other is built, so
            // resizeEvent has a single view to size.
            if (m_backdrop) {
                m_backdrop->hide();
                m_backdrop->deleteLater();
                m_backdrop = nullptr;
            }
            auto *navigator = new ui::Navigator;
            navigator->setObjectName(QStringLiteral("pane-navigator-%1").arg(m_shownSerial));
            m_view = new AsScreen(navigator, this);
            m_navigator = navigator;
            // Pushed before the observer is added, so the pane's own first page isn't reported to
            // m_toPane as a chat opened from inside.
            navigator->push(screen, ui::PageOptions{.name = QStringLiteral("pane")});
            // Watched from now on: a chat opened from inside the shown one takes its place.
            navigator->addObserver(&m_toPane);
            // The pane may have its final size already, in which case no resize event follows; the
            // new view gets its geometry here. A child added to a visible parent also stays hidden
            // until show is called.
            m_view->setGeometry(rect());
            m_view->show();
            return;
        }
        // Closing an already empty pane keeps the backdrop that is there, along with its drop
        // target.
        if (!m_backdrop) {
            m_backdrop = new Backdrop(m_theme, this);
            // Files dropped here are a share of this computer's files, which the signed-in root
            // routes like any other (a chat export opens the import); a chat shown in the pane
            // replaces the backdrop, and its own drop target takes the files there.
            new chat::DropFiles(
                m_backdrop, [] { return true; },
                [](const QStringList &paths) { ShareInbox::instance().publishFiles(LinkHandOff::checkedFiles(paths)); },
                DesktopShell::kDropHint);
            m_backdrop->setGeometry(rect());
            m_backdrop->show();
        }
    }

    // The person backdrop with the prompt centred over it.
    class Backdrop : public ChatBackdrop {
    public:
        Backdrop(Appearance *theme, QWidget *parent) : ChatBackdrop(theme, BackdropKind::Person, std::nullopt, parent)
        {
            setObjectName(QStringLiteral("pane-backdrop"));
            ui::followTheme(this);
        }

    protected:
        void paintEvent(QPaintEvent *event) override
        {
            ChatBackdrop::paintEvent(event);
            QPainter painter(this);
            const theme::TextStyle prompt = theme::DesktopType::prompt().withColor(
                ui::withOpacity(ui::schemeOf(this).onSurface, 0.62));
            ui::drawText(painter, QRectF(rect()).adjusted(24, 0, -24, 0), prompt, DesktopShell::kPrompt,
                         Qt::AlignCenter, 2);
        }
    };

    DesktopPane &m_pane;
    QPointer<Appearance> m_theme;
    ChatsToPane m_toPane;
    QPointer<ui::Navigator> m_navigator;
    QWidget *m_view = nullptr;
    QWidget *m_backdrop = nullptr;
    int m_shownSerial = -1;
};

// The draggable edge between the chat column and the pane.
class ResizeHandle : public QWidget {
public:
    // Knows nothing of the columns: width0 gives the width at the press and setWidth takes the
    // wished one. Both must be set before the first press, since they are called unchecked.
    explicit ResizeHandle(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("shell-resize"));
        setCursor(Qt::SplitHCursor);
    }
    std::function<int()> width0;
    std::function<void(int)> setWidth;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Global coordinates, because the handle itself moves with the column while it is dragged;
        // a position relative to the handle would shift along with it.
        m_startX = event->globalPosition().x();
        m_startWidth = width0();
        m_dragging = true;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The width comes from the whole way since the press, so rounding doesn't add up over many
        // moves. Pressed at x 500 with a column of 320, a move to 540.4 asks for 320 + 40 = 360.
        // The limits are applied by setColumnWidth.
        if (m_dragging)
            setWidth(m_startWidth + int(std::lround(event->globalPosition().x() - m_startX)));
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_dragging = false; }

private:
    bool m_dragging = false;
    double m_startX = 0;
    int m_startWidth = 0;
};

// The surface under the three columns, with the two dividers.
class Surface : public QWidget {
public:
    // Takes a function instead of a number because the column's width changes while the surface
    // lives; each paint asks for the current one.
    explicit Surface(std::function<int()> columnWidth) : m_columnWidth(std::move(columnWidth))
    {
        ui::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const DesktopColors &colours = DesktopColors::of(this);
        painter.fillRect(rect(), colours.surface);
        const int first = DesktopShell::kRailWidth;
        // The same sum as the column's right end in relayout: a column of 320 puts the second
        // divider at kRailWidth + 321. The two places have to change together, or a column covers
        // the line.
        const int second = first + 1 + m_columnWidth();
        painter.fillRect(QRect(first, 0, 1, height()), colours.divider);
        painter.fillRect(QRect(second, 0, 1, height()), colours.divider);
    }

private:
    std::function<int()> m_columnWidth;
};

} // namespace

// ---- rail item ------------------------------------------------------------------------------

RailItem::RailItem(QString label, QString icon, QString tooltip, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_icon(std::move(icon)), m_tooltip(std::move(tooltip)),
      m_barAnimation(new QVariantAnimation(this)), m_tooltipTimer(new QTimer(this))
{
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    ui::setAccessibleRole(this, QAccessible::Button);
    setAccessibleName(m_label);
    ui::followTheme(this);
    m_barAnimation->setDuration(160);
    // Each animation step stores the bar's width in m_bar, which paintEvent reads; the animation
    // itself draws nothing.
    connect(m_barAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_bar = value.toDouble();
        update();
    });
    m_tooltipTimer->setSingleShot(true);
    m_tooltipTimer->setInterval(kTooltipDelayMs);
    // The pointer may have left or the item may have been hidden during the delay, so both are
    // asked again when the timer fires.
    connect(m_tooltipTimer, &QTimer::timeout, this, [this] {
        if (m_hover && isVisible())
            ui::Tooltip::show(this, tooltipText(), std::chrono::milliseconds(1500), ui::Tooltip::Place::Beside);
    });
}

// Zero and negative counts give an empty text, for which paintEvent draws no badge. 99 is written
// out, 100 becomes "99+", which keeps the pill narrow.
QString RailItem::badgeText() const
{
    if (m_count <= 0)
        return {};
    return m_count > 99 ? QStringLiteral("99+") : QString::number(m_count);
}

// syncRail calls this for every item on each pass, so an unchanged look returns early and causes
// no repaint.
void RailItem::setLook(QString label, QString icon, QString tooltip)
{
    if (label == m_label && icon == m_icon && tooltip == m_tooltip)
        return;
    m_label = std::move(label);
    m_icon = std::move(icon);
    m_tooltip = std::move(tooltip);
    setAccessibleName(m_label);
    update();
}

// The bar starts from its present width, not from 0 or 3, so a change of mind halfway runs back
// without a jump: left at 1.2, it shrinks from 1.2 to 0.
void RailItem::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    m_barAnimation->stop();
    m_barAnimation->setStartValue(m_bar);
    m_barAnimation->setEndValue(chosen ? 3.0 : 0.0);
    if (isVisible()) {
        m_barAnimation->start();
    } else {
        // A hidden item takes the final width directly, so it doesn't play a stale animation when
        // it is shown.
        m_bar = chosen ? 3.0 : 0.0;
    }
    update();
}

void RailItem::setCount(qint64 count)
{
    if (count == m_count)
        return;
    m_count = count;
    update();
}

void RailItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const DesktopColors &colours = DesktopColors::of(this);
    const QColor primary = ui::schemeOf(this).primary;
    const QColor ink = m_chosen ? primary : colours.muted;
    if (m_hover)
        painter.fillRect(rect(), ui::withOpacity(colours.muted, 0.08));
    if (m_bar > 0) {
        QPainterPath bar;
        // The bar keeps 15 pixels free above and below: an item 56 high has it from 15 to 41.
        const QRectF r(0, 15, m_bar, height() - 30);
        bar.addRoundedRect(r.adjusted(-3, 0, 0, 0), 3, 3); // square on the left edge
        painter.save();
        // The rounded shape begins 3 pixels left of the item, and the clip cuts that part off. At
        // the full width of 3 the path runs from -3 to 3 and its right half remains.
        painter.setClipRect(r);
        painter.fillPath(bar, primary);
        painter.restore();
    }
    // Icon and label keep their place at the full height and move up together in a shorter entry.
    const QRectF icon((width() - 24) / 2.0, 11 - (kHeight - height()) / 2.0, 24, 24);
    // An item 10 pixels lower than kHeight has its icon at y 6 instead of 11. The label is placed
    // from the icon's bottom and so moves with it.
    ui::drawIcon(painter, icon, m_icon, ink, 24);
    const theme::TextStyle words = theme::DesktopType::railLabel().withColor(ink);
    ui::drawText(painter, QRectF(4, icon.bottom() + 3, width() - 8, 16), words, m_label, Qt::AlignCenter, 1);
    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        const theme::TextStyle figures = theme::DesktopType::railBadge().withColor(Qt::white);
        // At least as wide as it is high, which makes a short number a circle: text 6 wide gives
        // 16, raised to 18, while text 20 wide gives 30.
        const double w = std::max(18.0, ui::textSize(figures, badge).width() + 10);
        // The right end stays 12 pixels past the icon whatever the width, so a longer number grows
        // to the left, over the icon, and not towards the rail's edge.
        const QRectF pill(icon.right() + 12 - w, icon.top() - 6, w, 18);
        // A slightly larger pill in the rail's colour goes underneath and leaves a ring of 1.5
        // pixels between badge and icon. Its radius is 9 + 1.5, so both curves run parallel.
        painter.fillPath(ui::roundedRect(pill.adjusted(-1.5, -1.5, 1.5, 1.5), 10.5), colours.rail);
        painter.fillPath(ui::roundedRect(pill, 9), primary);
        ui::drawText(painter, pill, figures, badge, Qt::AlignCenter, 1);
    }
}

// The click counts on release and inside the item, so pressing and then dragging off cancels it.
// The right button is left to the ui::RightClick that syncRail attaches.
void RailItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void RailItem::enterEvent(QEnterEvent *)
{
    m_hover = true;
    m_tooltipTimer->start();
    update();
}

void RailItem::leaveEvent(QEvent *)
{
    m_hover = false;
    m_tooltipTimer->stop();
    // Dismisses the tooltip if it carries this item's text; one with other words is left alone.
    if (ui::Tooltip *tip = ui::Tooltip::current(this); tip && tip->text() == tooltipText())
        tip->dismiss();
    update();
}

// ---- shell ----------------------------------------------------------------------------------

DesktopShell::DesktopShell(Services &services, ui::Navigator *rootNavigator, QWidget *parent)
    : QWidget(parent), m_services(services), m_root(rootNavigator), m_pane(std::make_unique<DesktopPane>())
{
    setObjectName(QStringLiteral("desktop-shell"));
    // keyPressEvent needs the focus on the shell or on something inside it, so the shell must be
    // able to take it.
    setFocusPolicy(Qt::StrongFocus);
    setCurrentPane(m_pane.get());
    // The root navigator may not be known yet; showEvent then looks it up once the shell sits in
    // its window.
    if (m_root)
        setShellNavigator(m_root);
    // Typing with no field focused goes into the open chat's composer.
    qApp->installEventFilter(this);

    auto *surface = new Surface([this] { return m_columnWidth; });
    auto *follows = new WindowFollowsTheme(surface, this);
    // relayout finds this widget again by the name, so the name must be the same there.
    follows->setObjectName(QStringLiteral("shell-follows-theme"));

    m_rail = new RailView(surface);
    m_rail->setObjectName(QStringLiteral("shell-rail"));
    buildRail();

    m_column = new QWidget(surface);
    m_column->setObjectName(QStringLiteral("shell-column"));
    auto *columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(new NowPlayingBar(&m_services.voice(), m_column));
    auto *field = new ui::SearchField;
    field->setObjectName(QStringLiteral("shell-search"));
    connect(field, &ui::SearchField::clicked, this, [this] { startSearching(); });
    m_searchField = new QWidget;
    auto *fieldBox = new QVBoxLayout(m_searchField);
    fieldBox->setContentsMargins(12, 10, 12, 8);
    fieldBox->addWidget(field);
    columnLayout->addWidget(m_searchField);
    m_updateStrip = new updates::UpdateStrip(m_services.updates(), m_column);
    columnLayout->addWidget(m_updateStrip);

    m_paneView = new ChatPane(*m_pane, &m_services.appearance(), surface);
    m_handle = new ResizeHandle(surface);
    // The header holds the handle and the pane as plain widgets because their classes live in this
    // file. The casts rely on these members being set here and nowhere else.
    static_cast<ResizeHandle *>(m_handle)->width0 = [this] { return m_columnWidth; };
    static_cast<ResizeHandle *>(m_handle)->setWidth = [this](int width) { setColumnWidth(width); };
    // The handle lies over the edges of the column and the pane and gets the mouse only while it
    // is on top.
    m_handle->raise();

    ChatStore &store = m_services.store();
    // The counts follow the chats one at a time; the places follow the folders.
    m_counts = new UnreadCounts(store, UnreadRule{}, this);
    connect(m_counts, &UnreadCounts::countsChanged, this, &DesktopShell::showCounts);
    connect(&store, &ChatStore::foldersChanged, this, &DesktopShell::rebuild);
    // The night entry names the opposite of the present look, so a theme change has to pass
    // through syncRail as well.
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, &DesktopShell::syncRail);
    connect(m_pane.get(), &DesktopPane::changed, this, [this] {
        // There is no list while the search is shown; syncColumn passes the pane's chat on when it
        // makes the next one.
        if (m_list)
            m_list->setPaneChat(m_pane->chatId());
    });
    // A chat that went from the store (left, deleted, removed from it) leaves the pane empty,
    // not open with a composer whose messages can no longer be sent.
    connect(&store, &ChatStore::chatChanged, this, [this](qint64 chatId) {
        if (m_pane->chatId() == chatId && !m_services.store().chat(chatId))
            m_pane->close();
    });
    // Builds rail and column for the first time and gives m_counts its places; the reset after it
    // relies on them.
    rebuild();
    m_counts->reset();
}

// The filter goes first, so no key event reaches a half-destroyed shell. The pane is withdrawn
// while m_pane still exists, and the search's observer is removed because it dies with the
// members, before the navigator, which is a child widget.
DesktopShell::~DesktopShell()
{
    qApp->removeEventFilter(this);
    clearCurrentPane(m_pane.get());
    if (m_searchNavigator && m_searchToPane)
        m_searchNavigator->removeObserver(m_searchToPane.get());
}

// Menu above, places with "New folder" in the scrolling middle, "Night" and "Settings" below. The
// places themselves are added by syncRail, so "New folder" is the list's first entry at this
// point.
void DesktopShell::buildRail()
{
    auto *column = new QVBoxLayout(m_rail);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    auto *menu = new ui::MenuButton;
    menu->setObjectName(QStringLiteral("rail-menu"));
    connect(menu, &ui::MenuButton::clicked, this, [this] {
        // A null root is looked up at the click, not here, since the rail is built before the
        // shell need be in a window.
        QPointer<ui::Navigator> root = m_root ? m_root.data() : ui::Navigator::rootOf(this);
        startDetached(showDesktopMenu(this, root, m_services), kPlace);
    });
    m_menu = menu;
    column->addWidget(menu);

    m_railScroll = new ui::ScrollArea;
    m_railScroll->setFrameShape(QFrame::NoFrame);
    m_railScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_railScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_railScroll->setWidgetResizable(true);
    m_railScroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    m_railList = new QVBoxLayout(list);
    m_railList->setContentsMargins(0, 0, 0, 0);
    m_railList->setSpacing(0);
    m_newFolder = new RailItem(QStringLiteral("New folder"), QStringLiteral("create_new_folder"));
    m_newFolder->setObjectName(QStringLiteral("rail-new-folder"));
    connect(m_newFolder, &RailItem::clicked, this, [this] { openFolderEditor(std::nullopt); });
    m_railList->addWidget(m_newFolder);
    // The stretch takes up spare height below "New folder", so the entries stay together at the
    // top.
    m_railList->addStretch(1);
    m_railScroll->setWidget(list);
    list->setAutoFillBackground(false); // setWidget turns it on: the rail's colour shows through
    column->addWidget(m_railScroll, 1);

    m_night = new RailItem(QStringLiteral("Night"), QStringLiteral("dark_mode"));
    m_night->setObjectName(QStringLiteral("rail-night"));
    connect(m_night, &RailItem::clicked, this, [this] { toggleNightMode(m_services.appearance()); });
    column->addWidget(m_night);
    m_settings = new RailItem(QStringLiteral("Settings"), QStringLiteral("settings"));
    m_settings->setObjectName(QStringLiteral("rail-settings"));
    connect(m_settings, &RailItem::clicked, this, [this] { openCompact(this, new SettingsScreen(m_services)); });
    column->addWidget(m_settings);
}

// Runs once from the constructor and again whenever the folders change. Rail and counts are
// renewed if the folders differ; the column checks by itself whether its list still fits.
void DesktopShell::rebuild()
{
    const QList<ChatFolder> &folders = m_services.store().folders();
    // Without folders the first call finds two equal empty lists; the test for missing items is
    // what builds the rail then.
    if (folders != m_folders || m_placeItems.isEmpty()) {
        m_folders = folders;
        m_places = placesFor(m_folders);
        QList<UnreadPlace> counted;
        for (const Place &place : m_places)
            counted.append({place.kind, place.folder});
        // Handed over in the order of m_places, because the counts are asked for by index. This
        // must come before syncRail, which reads them.
        m_counts->setPlaces(counted);
        // The chosen place may be gone (a folder deleted): never an index past the end.
        if (m_chosen < 0 || m_chosen >= m_places.size())
            m_chosen = 0;
        syncRail();
    }
    syncColumn();
}

// Indexes without an item are passed over: during rebuild the counts learn of new places before
// syncRail has made their items. syncRail sets each count itself afterwards.
void DesktopShell::showCounts(const QList<int> &places)
{
    for (int place : places)
        if (place < m_placeItems.size())
            m_placeItems.at(place)->setCount(m_counts->count(place));
}

// Brings the rail in line with m_places, m_chosen, the counts and the theme. It can be called at
// any time after the rail, the counts and the places exist, as unchanged items return early from
// their setters.
void DesktopShell::syncRail()
{
    // One item per place, reused where it exists.
    while (m_placeItems.size() > m_places.size())
        delete m_placeItems.takeLast();
    while (m_placeItems.size() < m_places.size()) {
        // Captured by value below. It stays right because items are added and removed at the end
        // alone, so item 3 stands for place 3 as long as it lives; only its look changes.
        const int index = int(m_placeItems.size());
        auto *item = new RailItem({}, {});
        item->setObjectName(QStringLiteral("rail-place-%1").arg(index));
        connect(item, &RailItem::clicked, this, [this, index] { choose(index); });
        new ui::RightClick(item, [this, index](QPoint windowPos) { placeMenu(index, windowPos); });
        // Inserting at the index puts the item after the earlier places and before "New folder"
        // and the stretch.
        m_railList->insertWidget(index, item);
        m_placeItems.append(item);
    }
    for (int i = 0; i < m_places.size(); ++i) {
        const Place &place = m_places.at(i);
        RailItem *item = m_placeItems.at(i);
        item->setLook(place.label, place.icon, {});
        item->setChosen(i == m_chosen);
        item->setCount(m_counts->count(i));
    }
    // fitRail counts "New folder" by the same condition; if the two differ, the heights are shared
    // out wrongly.
    m_newFolder->setVisible(m_services.store().folders().size() < kMaxFolders);
    const bool dark = isDarkNow();
    // The entry names what a click leads to: "Day" while it is dark, "Night" while it is light.
    m_night->setLook(dark ? QStringLiteral("Day") : QStringLiteral("Night"),
                     dark ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"),
                     dark ? QStringLiteral("Day mode (Ctrl+Shift+L)") : QStringLiteral("Night mode (Ctrl+Shift+L)"));
    fitRail();
}

void DesktopShell::fitRail()
{
    // At the default window size the places of a few folders, "New folder", "Night" and
    // "Settings" are a little taller than the rail: every entry gives up some height so that all
    // show whole. A rail still too short scrolls its list.
    int entries = int(m_placeItems.size()) + 2;
    // "Night" and "Settings" are the 2 above, "New folder" is added while it is visible. Without
    // folders that makes 5 + 2 + 1 = 8 entries.
    if (m_services.store().folders().size() < kMaxFolders)
        ++entries;
    const QMargins margins = m_rail->layout()->contentsMargins();
    const int space = m_rail->height() - margins.top() - margins.bottom() - m_menu->sizeHint().height();
    // The division rounds down, so the entries don't outgrow the space: 500 pixels for 8 entries
    // give 62 each, 496 in all, before the limits apply. A rail that has no height yet gives a
    // small or negative value, which becomes kMinHeight until relayout runs again.
    const int height = std::clamp(space / entries, RailItem::kMinHeight, RailItem::kHeight);
    for (RailItem *item : std::as_const(m_placeItems))
        item->setFixedHeight(height);
    for (RailItem *item : {m_newFolder, m_night, m_settings})
        item->setFixedHeight(height);
}

// Makes the column match m_searching and the chosen place: either the search or one chat list
// exists, not both. Callers change the state first and then call this; calling it again without a
// change rebuilds nothing.
void DesktopShell::syncColumn()
{
    auto *layout = static_cast<QVBoxLayout *>(m_column->layout());
    if (m_searching) {
        if (m_list) {
            m_list->hide();
            m_list->deleteLater();
            m_list = nullptr;
            // An empty key matches no place, so the list is made anew after the search.
            m_listKey.clear();
        }
        m_searchField->hide();
        m_updateStrip->setSuppressed(true);
        // A search that is already open is kept, with its pages and its text.
        if (!m_inColumn) {
            m_searchNavigator = new ui::Navigator;
            m_searchNavigator->setObjectName(QStringLiteral("search-navigator"));
            m_searchToPane = std::make_unique<ChatsToPane>();
            m_searchNavigator->addObserver(m_searchToPane.get());
            m_searchNavigator->push(new SearchScreen(m_services, QString(), 0), ui::PageOptions{.name = QStringLiteral("search")});
            // The search's back action on its first page ends searching; the page itself stays.
            QPointer<DesktopShell> self(this);
            // endSearching takes down the navigator that is calling here, so it waits for the
            // event loop, when the pop has finished. The shell may be gone by then, hence the
            // guarded pointer.
            m_searchNavigator->setOnFirstPop([self] {
                if (self)
                    QTimer::singleShot(0, self, [self] {
                        if (self)
                            self->endSearching();
                    });
            });
            m_inColumn = new InColumn(m_searchNavigator);
            layout->addWidget(m_inColumn, 1);
        }
        return;
    }
    if (m_inColumn) {
        // The observer goes while the navigator pointer is still set. Deleting m_inColumn then
        // deletes the navigator with it.
        m_searchNavigator->removeObserver(m_searchToPane.get());
        m_inColumn->hide();
        m_inColumn->deleteLater();
        m_inColumn = nullptr;
        m_searchNavigator = nullptr;
    }
    m_searchField->show();
    m_updateStrip->setSuppressed(false);
    const Place &place = chosenPlace();
    // Same place, same list: the widget stays as it is, for instance when the folders changed but
    // the chosen one kept its id.
    if (m_list && m_listKey == place.key())
        return;
    if (m_list) {
        // The old list stays in the layout until it is deleted; hidden, it takes no room beside
        // the new one.
        m_list->hide();
        m_list->deleteLater();
    }
    home::ChatListView::Options options;
    options.bare = true;
    options.type = place.kind;
    if (place.folder)
        options.folderId = place.folder->id;
    options.emptyText = place.folder ? kEmptyFolder : kEmptyPlace;
    m_list = new home::ChatListView(m_services.store(), &m_services.homeTabs(), nullptr, options);
    m_list->setObjectName(QStringLiteral("shell-list-") + place.key());
    m_listKey = place.key();
    home::connectChatList(*m_list, m_services);
    ChatStore *store = &m_services.store();
    m_list->typingTextOf = [store](qint64 chatId) { return store->typingText(chatId); };
    m_list->draftOf = [store](qint64 chatId) { return store->draftOf(chatId); };
    // The new list doesn't know which chat is open; later changes reach it through the pane's
    // signal.
    m_list->setPaneChat(m_pane->chatId());
    layout->addWidget(m_list, 1);
}

// Clicks on the rail and Ctrl+digit end here. Choosing a place also leaves the search, and
// m_searching is cleared directly so that syncColumn runs once, with the new place, instead of
// first building the list of the old one.
void DesktopShell::choose(int index)
{
    if (index < 0 || index >= m_places.size())
        return;
    m_chosen = index;
    m_searching = false;
    syncRail();
    syncColumn();
}

void DesktopShell::startSearching()
{
    if (m_searching)
        return;
    m_searching = true;
    syncColumn();
}

void DesktopShell::endSearching()
{
    if (!m_searching)
        return;
    m_searching = false;
    syncColumn();
    // The focus may have been in the search field that is going away; the shell takes it back so
    // that shortcuts and typing go on working.
    setFocus(Qt::OtherFocusReason);
}

void DesktopShell::setColumnWidth(int width)
{
    // Clamped before the comparison, so dragging on beyond a limit causes no further layout.
    width = std::clamp(width, kMinColumn, kMaxColumn);
    if (width == m_columnWidth)
        return;
    m_columnWidth = width;
    relayout();
}

// Null while the backdrop is shown, so callers have to check.
ui::Navigator *DesktopShell::paneNavigator() const
{
    return static_cast<ChatPane *>(m_paneView)->navigator();
}

// Takes the ready count if the place is on the rail, and otherwise adds up the chats, leaving
// muted ones out: unread counts of 3, 2 and a muted 5 give 5.
qint64 DesktopShell::unreadOf(const Place &place) const
{
    const QString key = place.key();
    // The key holds just the folder's id, so a folder edited but not yet stored has the key of the
    // old one. Comparing the whole folder sends such a place to the sum below.
    for (int i = 0; i < m_places.size(); ++i)
        if (m_places.at(i).key() == key && (!place.folder || m_places.at(i).folder == place.folder))
            return m_counts->count(i);
    qint64 sum = 0;
    for (const ChatPtr &chat : m_services.store().chats())
        if (!chat->muted() && place.has(*chat))
            sum += chat->unreadCount;
    return sum;
}

// Muted chats are included, unlike in the sum of unreadOf, so "Mark all as read" reaches them too.
QList<ChatPtr> DesktopShell::unreadChatsOf(const Place &place) const
{
    QList<ChatPtr> unread;
    for (const ChatPtr &chat : m_services.store().chats())
        if (chat->unreadCount > 0 && place.has(*chat))
            unread.append(chat);
    return unread;
}

// Opens the next (+1) or previous (-1) chat of the chosen place, in the store's order and round
// the ends. With unread set it passes over read chats and the one that is open, and does nothing
// if none is left.
void DesktopShell::step(int direction, bool unread)
{
    const Place &place = chosenPlace();
    QList<ChatPtr> list;
    for (const ChatPtr &chat : m_services.store().chats())
        if (place.has(*chat))
            list.append(chat);
    if (list.isEmpty())
        return;
    const std::optional<qint64> shownId = m_pane->chatId();
    std::optional<int> at;
    // An open chat that isn't in this place leaves the position empty, as does an empty pane.
    if (shownId)
        for (int i = 0; i < list.size(); ++i)
            if (list[i]->id == *shownId) {
                at = i;
                break;
            }
    const int count = int(list.size());
    std::optional<int> stop;
    // One try per chat is a full round. From position 1 of 3 the tries are 2, 0 and 1, so the open
    // chat comes last.
    for (int tries = 0; tries < count; ++tries) {
        // Without a position, forward starts at the first chat and backward at the last. Otherwise
        // the added count keeps the remainder from being negative: from 0 back among 5 chats, -1 %
        // 5 is -1, and (-1 + 5) % 5 is 4.
        if (!at)
            at = direction > 0 ? 0 : count - 1;
        else
            at = ((*at + direction) % count + count) % count;
        if (!unread) {
            stop = at;
            break;
        }
        const ChatPtr &chat = list[*at];
        if (chat->unreadCount > 0 && (!shownId || chat->id != *shownId)) {
            stop = at;
            break;
        }
    }
    if (!stop)
        return;
    // The search gives way to the place's list, in which the newly opened chat can be seen as
    // chosen.
    endSearching();
    m_pane->show(new ChatScreen(m_services, list[*stop]->id));
}

void DesktopShell::showNotes()
{
    // Searches allChats, not the chats() that the places are filled from. The first chat marked as
    // notes is opened; without one nothing happens.
    for (const ChatPtr &chat : m_services.store().allChats())
        if (chat->notes) {
            m_pane->show(new ChatScreen(m_services, chat->id));
            return;
        }
}

void DesktopShell::openFolderEditor(std::optional<ChatFolder> folder)
{
    openCompact(this, new FolderEditScreen(m_services, std::move(folder)));
}

void DesktopShell::placeMenu(int index, QPoint windowPos)
{
    if (index < 0 || index >= m_places.size())
        return;
    // A copy, because the menu stays open across event loop turns and a folder change in between
    // replaces m_places. The unread chats are likewise those of the moment the menu opened.
    const Place place = m_places.at(index);
    const QList<ChatPtr> unread = unreadChatsOf(place);
    QList<ui::ContextItem> first;
    if (!unread.isEmpty())
        first.append({QStringLiteral("read"), QStringLiteral("mark_chat_read"), QStringLiteral("Mark all as read")});
    QList<ui::ContextItem> second;
    if (place.folder)
        second.append({QStringLiteral("edit"), QStringLiteral("edit"), QStringLiteral("Edit folder")});
    second.append({QStringLiteral("new"), QStringLiteral("create_new_folder"), QStringLiteral("New folder")});
    ui::ContextGroups groups;
    // An empty group is left out, so a place with nothing unread has a menu of one group.
    if (!first.isEmpty())
        groups.append(first);
    groups.append(second);

    // Captures nothing and takes everything by value: a coroutine keeps its parameters in its own
    // frame, whereas captures live in the lambda object, which is gone when placeMenu returns at
    // the first wait.
    auto run = [](QPointer<DesktopShell> self, ui::ContextGroups groups, QPoint at, Place place,
                  QList<ChatPtr> unread) -> QCoro::Task<> {
        const std::optional<QString> picked = co_await ui::showContextMenu(self, groups, at);
        // Nothing was picked, or the shell was destroyed while the menu was open; self must not be
        // used before this test.
        if (!picked || !self)
            co_return;
        if (*picked == QLatin1String("read")) {
            for (const ChatPtr &chat : unread)
                self->m_services.store().room(chat->id)->markRead();
        } else if (*picked == QLatin1String("edit")) {
            ui::RouteResult closed = openCompact(self, new FolderEditScreen(self->m_services, place.folder));
            co_await closed;
        } else if (*picked == QLatin1String("new")) {
            ui::RouteResult closed = openCompact(self, new FolderEditScreen(self->m_services, std::nullopt));
            co_await closed;
        }
    };
    startDetached(run(QPointer<DesktopShell>(this), groups, windowPos, place, unread), kPlace);
}

// Places all parts by hand. From left to right: rail, one pixel of divider, column, one pixel of
// divider, pane. The surface fills the shell from its corner, so the shell's own measures serve
// for the surface's children.
void DesktopShell::relayout()
{
    auto *follows = findChild<QWidget *>(QStringLiteral("shell-follows-theme"), Qt::FindDirectChildrenOnly);
    if (follows)
        follows->setGeometry(rect());
    const int h = height();
    m_rail->setGeometry(0, 0, kRailWidth, h);
    fitRail();
    const int columnLeft = kRailWidth + 1;
    m_column->setGeometry(columnLeft, 0, m_columnWidth, h);
    const int paneLeft = columnLeft + m_columnWidth + 1;
    // In a window too narrow for all three the pane shrinks to 0 instead of getting a negative
    // width.
    m_paneView->setGeometry(paneLeft, 0, std::max(0, width() - paneLeft), h);
    m_handle->setGeometry(m_columnWidth + 74, 0, kHandleWidth, h);
    m_handle->raise();
    // The dividers are painted by the surface, which keeps its size when just the column's width
    // changes, so it must be told to repaint.
    if (QWidget *surface = m_rail->parentWidget())
        surface->update();
}

void DesktopShell::resizeEvent(QResizeEvent *)
{
    relayout();
}

void DesktopShell::showEvent(QShowEvent *)
{
    if (!m_root) {
        // A shell made without a root navigator can find it from here on, as it now has its place
        // among the widgets.
        m_root = ui::Navigator::rootOf(this);
        if (m_root)
            setShellNavigator(m_root);
    }
    // Takes the focus unless something inside the shell has it, so showing the shell again doesn't
    // pull the cursor out of a field.
    if (!hasFocus() && !isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

namespace {

// Null gives false, which eventFilter relies on while nothing has focus. QTextEdit and
// QPlainTextEdit are separate classes, so both are asked for.
bool isTextField(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
           || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

} // namespace

// Sees each event of the application, so the cheap tests come first. False lets the event go its
// normal way; true, at the end, means the composer got the key instead.
bool DesktopShell::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // The first delivery only: to the focused widget, or to the window while nothing has focus.
    QWidget *focus = QApplication::focusWidget();
    // A key that a widget ignores is delivered again to its parents, and each delivery passes
    // through here. Without this test one key press could be handled several times.
    if (focus ? watched != focus || !(focus == this || isAncestorOf(focus)) : watched != window())
        return false;
    if (isTextField(focus) || QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    // Nothing lies over the shell.
    ui::Route *top = m_root ? m_root->topRoute() : nullptr;
    // The route on top must be the shell's own page; with a settings page above it, for example,
    // typing must not land in the chat underneath.
    if (m_root && (!top || !top->page() || !(top->page() == this || top->page()->isAncestorOf(this))))
        return false;
    ui::Navigator *pane = paneNavigator();
    // The top page of the pane counts: a page opened over the chat there keeps its keys.
    auto *chat = pane && pane->topRoute() ? qobject_cast<ChatScreen *>(pane->topRoute()->page()) : nullptr;
    if (!chat || !chat->isVisible())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Shift and the keypad are ignored, since capitals and keypad digits are text too. Ctrl or Alt
    // remain and make the key not printable here, which leaves the shortcuts to keyPressEvent.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = key->text();
    // Enter and Escape carry control characters, which aren't printable, and a space is excluded
    // as well, so it still works a focused button.
    const bool printable = mods == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
    if (!printable && !key->matches(QKeySequence::Paste))
        return false;
    QPlainTextEdit &field = chat->composer().field();
    if (!field.isVisible() || !field.isEnabled())
        return false;
    // The focus moves before the key is sent on. The copy passes through this filter again, where
    // the focused text field makes it return false, so there is no endless loop.
    field.setFocus(Qt::OtherFocusReason);
    QKeyEvent again(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                    key->nativeModifiers(), text, key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(&field, &again);
    return true;
}

// Gets the keys that the focused widget inside the shell left unhandled. The keypad flag is
// dropped for most shortcuts, so that the keypad's arrows and Enter side count like the main ones.
void DesktopShell::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Escape undoes one thing at a time: the first press ends the search, the next closes the
    // chat.
    if (mods == Qt::NoModifier && key == Qt::Key_Escape) {
        if (m_searching)
            endSearching();
        else
            m_pane->close();
        event->accept();
        return;
    }
    if (mods == Qt::ControlModifier && (key == Qt::Key_F || key == Qt::Key_K)) {
        startSearching();
        event->accept();
        return;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_L) {
        toggleNightMode(m_services.appearance());
        event->accept();
        return;
    }
    const auto is = [&](Qt::KeyboardModifiers wanted, int wantedKey) { return mods == wanted && key == wantedKey; };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers altShift = Qt::AltModifier | Qt::ShiftModifier;
    // The first match wins and is run below, once. Ctrl+Shift+Tab is listed under two keys because
    // Qt usually reports Tab with Shift as Key_Backtab.
    std::function<void()> action;
    if (is(ctrl, Qt::Key_Tab) || is(ctrl, Qt::Key_PageDown) || is(alt, Qt::Key_Down))
        action = [this] { step(+1, false); };
    else if (is(ctrlShift, Qt::Key_Backtab) || is(ctrlShift, Qt::Key_Tab) || is(ctrl, Qt::Key_PageUp) || is(alt, Qt::Key_Up))
        action = [this] { step(-1, false); };
    else if (is(altShift, Qt::Key_Down))
        action = [this] { step(+1, true); };
    else if (is(altShift, Qt::Key_Up))
        action = [this] { step(-1, true); };
    else if (event->modifiers() == ctrl && key == Qt::Key_0)
        action = [this] { showNotes(); };
    else if (is(ctrl, Qt::Key_N))
        action = [this] { openCompact(this, new FindPeopleScreen(m_services)); };
    else if (is(ctrl, Qt::Key_Comma))
        action = [this] { openCompact(this, new SettingsScreen(m_services)); };
    else if (is(ctrl, Qt::Key_Slash) || is(Qt::NoModifier, Qt::Key_F1))
        action = [this] { showShortcuts(this); };
    else if (is(ctrl, Qt::Key_M))
        action = [this] { window()->showMinimized(); };
    else if (is(ctrl, Qt::Key_Q))
        action = [this] { window()->close(); };
    if (action) {
        action();
        event->accept();
        return;
    }
    // Compares the unmasked modifiers, so digits from the keypad don't match, as with Ctrl+0
    // above.
    if (event->modifiers() == Qt::ControlModifier && key >= Qt::Key_1 && key <= Qt::Key_9) {
        // Ctrl+1 gives 0, "All chats"; Ctrl+6 gives 5, the first folder. A digit without a place
        // does nothing but is still accepted, so it goes no further.
        const int index = key - Qt::Key_1;
        if (index < m_places.size())
            choose(index);
        event->accept();
        return;
    }
    // The base class ignores keys it has no use for, which passes them on to the parent widget.
    QWidget::keyPressEvent(event);
}

} // namespace quillmar::desktop
