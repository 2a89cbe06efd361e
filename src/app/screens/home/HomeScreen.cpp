/*
 * Shows the home (top bar, tab strip, tab pages, bottom bar and floating buttons) and runs the
 * flows started from them. When folders or tab settings change, refreshTabs takes the keys from
 * wantedKeys, lets TabRule choose the index, reuses or makes the pages, and switchTab moves the
 * pager and the strip together. The chat lists share one ChatSelection; while it is active the
 * chats page is shown, the top bar turns into its actions and the bottom bar goes away. Taps end
 * in act, whose flows run as detached coroutines, and those that use the screen after a wait hold
 * a QPointer to it, as it can be destroyed meanwhile.
 */
#include "screens/home/HomeScreen.h"

#include "api/FailureText.h"
#include "models/ChatSelection.h"
#include "screens/calls/CallsTab.h"
#include "screens/calls/CallSetup.h"
#include "screens/chat/ChatTidy.h"
#include "screens/contacts/FindPeopleScreen.h"
#include "screens/contacts/InviteFriendsScreen.h"
#include "screens/bots/BotForge.h"
#include "screens/groups/MyBotsScreen.h"
#include "screens/groups/NewChannelScreen.h"
#include "screens/groups/NewGroupScreen.h"
#include "screens/home/ChatListMenu.h"
#include "screens/home/HomeActions.h"
#include "api/ApiClient.h"
#include "state/SessionController.h"
#include "state/ContactsService.h"
#include "ui/Tooltip.h"
#include "widgets/ContactsPrompt.h"
#include "screens/settings/AddEmailSheet.h"
#include <QCoro/QCoroTimer>
#include "screens/text/OpenAnyLink.h"
#include "util/Detached.h"
#include "util/Time.h"
#include "widgets/NowPlayingBar.h"
#include "widgets/Opening.h"
#include "widgets/TopNotice.h"
#include "screens/home/ChatListView.h"
#include "screens/home/ChatsPalette.h"
#include "screens/home/ArrangeTabs.h"
#include "screens/home/FoldersTab.h"
#include "screens/home/HomeTabStrip.h"
#include "screens/home/TabMenu.h"
#include "platform/Haptics.h"
#include "platform/ReduceMotion.h"
#include "screens/home/AccountsCard.h"
#include "screens/home/UpwardSwipe.h"
#include "screens/home/NewMenu.h"
#include "screens/settings/SettingsScreen.h"
#include "screens/updates/UpdatePopup.h"
#include "screens/updates/UpdateStrip.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "state/HomeTab.h"
#include "state/Appearance.h"
#include "state/HomeTabs.h"
#include "theme/Theme.h"
#include "ui/Badge.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Tween.h"
#include "screens/search/SearchScreen.h"
#include "screens/stories/NewStory.h"
#include "screens/stories/StoriesTab.h"
#include "widgets/SeamPage.h"
#include "widgets/SectionCard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace quillmar::home {

namespace {

const QString kAll = QStringLiteral("all");
const QString kNew = QStringLiteral("new");
// A folder's tab key is this prefix and the folder's id, "folder-7" for folder 7. TabRule,
// makeTabPage and runSelectionMenu all depend on that form.
const QString kFolderPrefix = QStringLiteral("folder-");

// A steady clock, so a change of the system time cannot stretch or skip an animation or the
// default tab's window. Its values are good only for differences; anything compared with a mute's
// end uses Timestamp::now() instead.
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
    // The open tab is remembered by key and not by position. If index 1 is "user" and a folder's
    // tab comes in before it, the old index would point at the folder, while the key finds "user"
    // again at 2. This must be read before tabKeys is overwritten below.
    std::optional<QString> oldKey;
    if (index && *index >= 0 && *index < tabKeys.size())
        oldKey = tabKeys.at(*index);
    const bool same = index.has_value() && keys == tabKeys;

    std::optional<int> wanted;
    // The default tab gets one chance. No default, or one that is the first tab, settles the
    // matter at once. A default that is not among the keys (-1) leaves it open, so a later call
    // can still find it, for example once the folders are known.
    if (!defaultApplied) {
        const int i = defaultKey ? int(keys.indexOf(*defaultKey)) : 0;
        // After the window even a default that is now present is given up, so the strip does not
        // move under a user who has been on the screen for a while.
        if (i == 0 || nowMs - openedAtMs >= kDefaultWindowMs) {
            defaultApplied = true;
        } else if (i > 0) {
            defaultApplied = true;
            wanted = i;
        }
    }
    // Nothing to decide: the keys are unchanged, no folder waits to be opened and no default is
    // due.
    if (same && !pendingFolder && !wanted)
        return Move::keep;

    // When the open tab's key is gone, indexOf answers -1 and the max turns it into 0, the first
    // tab.
    int target = oldKey ? std::max(0, int(keys.indexOf(*oldKey))) : 0;
    if (pendingFolder) {
        // The wish is cleared only once the folder's tab exists. Until then it survives each call,
        // so a folder that the store lists later is still opened by the refresh that brings it.
        const int at = int(keys.indexOf(kFolderPrefix + QString::number(*pendingFolder)));
        if (at >= 0) {
            target = at;
            pendingFolder.reset();
        }
    }
    // Set last, so in a call where both apply the default tab wins over the old tab and the
    // waiting folder.
    if (wanted)
        target = *wanted;
    tabKeys = keys;

    // The first call and every change in the number of tabs report `made`. The clamp keeps the
    // index within 0 to length - 1, and at 0 for an empty list, where length - 1 would be -1.
    if (!index || length != keys.size()) {
        length = int(keys.size());
        index = std::clamp(target, 0, std::max(0, length - 1));
        return Move::made;
    }
    if (*index == target)
        return Move::keep;
    index = target;
    // Only a move among unchanged keys glides. With changed keys the old and new positions belong
    // to different strips, so gliding between them would pass the wrong tabs.
    return same ? Move::animate : Move::jump;
}

// ---- the top bar ------------------------------------------------------------------------------

class HomeTopBar : public QWidget {
public:
    static constexpr int kFadeMs = 220;

    HomeTopBar(HomeScreen &home, ChatStore &store, std::function<qint64()> clock, QWidget *parent)
        : QWidget(parent), m_home(home), m_store(store), m_clock(std::move(clock)),
          m_connecting(store.showConnecting() ? 1 : 0)
    {
        setFixedHeight(56);
        // About 60 frames a second. The timer runs only while a fade does: the tick that finds the
        // tween finished stops it and still calls update, so the end state gets painted.
        m_frames.setInterval(16);
        connect(&m_frames, &QTimer::timeout, this, [this] {
            if (!m_connecting.running(m_clock()))
                m_frames.stop();
            update();
        });
    }

    // The product name and the connecting row cross-fade (220 ms, linear) as the store asks.
    void followConnecting()
    {
        // Also called when the status changes to something with the same answer. The fade's value
        // is read from the clock at paint time, so a late frame shows the right stage and does not
        // lengthen the fade.
        m_connecting.moveTo(m_store.showConnecting() ? 1 : 0, m_clock(), motionReduced() ? 0 : kFadeMs,
                            QEasingCurve::Linear);
        if (m_connecting.running(m_clock()))
            m_frames.start();
        update();
    }
    // How far the connecting row has come in (0: the name, 1: "Connecting…").
    double connectingFade() const { return m_connecting.at(m_clock()); }

    // The page checks come first, but they cannot hide the selection's count, because shownPage
    // answers the chats page while a selection is active.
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

    // The action buttons from the right: 44 across, 8 apart, 12 from the end.
    QRect actionRect(int index, int count) const
    {
        // Counted from the right end, each step being 44 + 8 = 52. At a width of 400 with two
        // actions, the last starts at 400 - 12 - 44 = 344 and the first at 292.
        const int fromEnd = count - 1 - index;
        return QRect(width() - 12 - 44 - fromEnd * 52, (height() - 44) / 2, 44, 44);
    }

    // Takes the values of HomeScreen::barActions, where the selection's "more" is called "menu".
    // Other values are looked up in freshly built selection buttons, and one that is not found
    // gives an empty name.
    QString iconOf(const QString &value) const
    {
        if (value == QLatin1String("search"))
            return QStringLiteral("search");
        if (value == QLatin1String("more") || value == QLatin1String("menu"))
            return QStringLiteral("more_vert");
        for (const SelectionButton &button : selectionButtons(selectedChats(m_store, m_home.selection()), Timestamp::now().msecsSinceEpoch()))
            if (button.value == value)
                return button.icon;
        return {};
    }

    // The connecting row, or the selection's close button.
    QRect leadRect() const { return QRect(8, 6, 44, 44); }
    // Also the tap area for reconnecting, so that area is half the bar wide and not just as wide
    // as the text.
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
            // Clears the close button, which ends at 8 + 44 = 52, by another 12.
            text.setLeft(64);
        }
        if (chats) {
            const QStringList actions = m_home.barActions();
            for (int i = 0; i < actions.size(); ++i) {
                const QRect r = actionRect(i, int(actions.size()));
                if (!m_home.selection().active()) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(palette.buttonFill);
                    painter.drawEllipse(r);
                }
                ui::drawIcon(painter, r, iconOf(actions.at(i)), m_home.selection().active() ? palette.title : palette.buttonIcon,
                             23);
            }
        }
        painter.setPen(palette.title);
        // Pages other than the chats, and the selection, have one plain title. Returning here
        // keeps them out of the cross-fade, which would draw the product name over them.
        if (!chats || m_home.selection().active()) {
            painter.setFont(fontOf(20, 500));
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title());
            return;
        }
        // The name and the connecting row, one fading into the other.
        const double fade = connectingFade();
        // The two opacities add up to 1: at a fade of 0.25 the name is drawn at 0.75 and the
        // connecting row at 0.25. At either end only one of them is drawn.
        if (fade < 1) {
            painter.setOpacity(1 - fade);
            painter.setFont(fontOf(22, 700));
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillmar"));
        }
        if (fade > 0) {
            painter.setOpacity(fade);
            painter.setPen(QPen(palette.accent, 2));
            // Qt counts arc angles in sixteenths of a degree and counterclockwise. Starting at the
            // top and running for 270 degrees leaves the upper right quarter of the ring open.
            painter.drawArc(QRectF(20, height() / 2.0 - 7, 14, 14), 90 * 16, 270 * 16);
            painter.setPen(palette.title);
            painter.setFont(fontOf(20, 500));
            painter.drawText(text.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Connecting…"));
        }
        painter.setOpacity(1);
    }

    // Acts on the release and by its position, with the same rectangles that paintEvent draws. The
    // bar is live on the chats page only.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || m_home.shownPage() != HomeScreen::chatsPage)
            return QWidget::mouseReleaseEvent(event);
        const QPoint at = event->position().toPoint();
        const QStringList actions = m_home.barActions();
        for (int i = 0; i < actions.size(); ++i)
            if (actionRect(i, int(actions.size())).contains(at)) {
                const QRect r = actionRect(i, int(actions.size()));
                // Handed over in the home's coordinates, as act places a menu below this
                // rectangle.
                m_home.act(actions.at(i), QRect(mapTo(&m_home, r.topLeft()), r.size()));
                return;
            }
        // While a selection is active the place of the title belongs to the close button, so
        // reconnecting by a tap is possible only without one.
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
    std::function<qint64()> m_clock;
    ui::Tween m_connecting;
    QTimer m_frames;
};

// ---- the bottom bar ---------------------------------------------------------------------------

class HomeNavBar : public QWidget {
public:
    // Two gestures on the Settings quarter open the accounts, a hold of 500 ms and an upward
    // swipe. The flags below make sure that one press ends in just one result: the hold, the swipe
    // or a tap.
    explicit HomeNavBar(HomeScreen &home, QWidget *parent) : QWidget(parent), m_home(home)
    {
        setFixedHeight(66);
        m_hold.setSingleShot(true);
        m_hold.setInterval(500);
        connect(&m_hold, &QTimer::timeout, this, [this] {
            // Set before the card opens, so the release that follows neither opens it again nor
            // chooses the Settings page.
            m_held = true;
            m_home.openAccounts(QRect(mapTo(&m_home, holdArea().topLeft()), holdArea().size()));
        });
    }

    // The trailing quarter (the Settings destination): a long press there opens the accounts.
    QRect holdArea() const { return QRect(width() - width() / 4, 0, width() / 4, height()); }

    QRect destination(int index) const
    {
        // The last destination takes what the division leaves over: at a width of 402 the first
        // three are 100 wide and the last is 102, with no dead strip at the edge. The top pixel is
        // left to the dividing line.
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
            // The page chosen, not the one shown; they differ only during a selection, when this
            // bar is hidden.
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
            if (i == 1 && m_home.storiesDot()) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(palette.accent);
                painter.drawEllipse(QRectF(pill.center().x() + 8, pill.top() + 2, 8, 8));
            }
            if (i == 0) {
                const QString badge = m_home.chatsBadge();
                if (!badge.isEmpty()) {
                    const QFont font = fontOf(11, 700);
                    // Never narrower than its height of 18, so with a corner radius of 9 a single
                    // digit sits in a circle. A text 20 wide gives a box of 30.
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

    void mousePressEvent(QMouseEvent *event) override
    {
        // Cleared on each press, so a hold or drag that ended earlier cannot swallow the next tap.
        m_held = false;
        m_swiping = false;
        if (event->button() == Qt::LeftButton && holdArea().contains(event->position().toPoint())) {
            // The hold and the swipe start from the same press and compete: once the pointer
            // counts as dragging, mouseMoveEvent stops the timer.
            m_hold.start();
            m_swiping = true;
            m_swipe.press(qint64(event->timestamp()), event->position());
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A drag is no hold, and no tap on the destination either.
        if (m_swiping && m_swipe.move(qint64(event->timestamp()), event->position()))
            m_hold.stop();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_hold.stop();
        if (m_swiping && event->button() == Qt::LeftButton) {
            m_swiping = false;
            // Read before release() is called, so it tells how the gesture stood until then.
            const bool dragged = m_swipe.dragging();
            // The hold may already have opened the accounts during this press; m_held keeps the
            // swipe from opening them a second time.
            if (m_swipe.release(qint64(event->timestamp()), event->position()) && !m_held)
                m_home.openAccounts(QRect(mapTo(&m_home, holdArea().topLeft()), holdArea().size()));
            // A drag that was not a valid swipe ends here too, so it does not count as a tap on
            // Settings.
            if (dragged)
                return;
        }
        if (event->button() != Qt::LeftButton || m_held)
            return QWidget::mouseReleaseEvent(event);
        // The page follows from where the button is released; for the first three destinations the
        // place of the press is not kept.
        for (int i = 0; i < 4; ++i)
            if (destination(i).contains(event->position().toPoint()))
                m_home.choosePage(i);
    }

private:
    HomeScreen &m_home;
    QTimer m_hold;
    bool m_held = false;
    UpwardSwipe m_swipe;
    bool m_swiping = false;
};

// ---- the floating button ----------------------------------------------------------------------

class NewChatButton : public QWidget {
public:
    static constexpr int kScaleMs = 180;

    // Serves both floating buttons, the pencil of the chats page and the camera of the stories
    // page, which differ in icon, tooltip and action.
    NewChatButton(std::function<void()> onTap, std::function<qint64()> clock, QWidget *parent,
                  QString icon = QStringLiteral("edit"), QString tooltip = QStringLiteral("New chat or group"))
        : QWidget(parent), m_onTap(std::move(onTap)), m_clock(std::move(clock)), m_icon(std::move(icon))
    {
        setFixedSize(56, 56);
        ui::Tooltip::attach(this, tooltip);
        setAccessibleName(tooltip);
        setCursor(Qt::PointingHandCursor);
        m_frames.setInterval(16);
        connect(&m_frames, &QTimer::timeout, this, &NewChatButton::follow);
    }

    // Scales the button in (to 1) or away (to 0) over 180 ms on the ease-out-back curve; away, it
    // takes no press and goes from view once it has shrunk. Off its page it goes at once.
    void scaleTo(bool in, bool onPage)
    {
        // Takes effect at once and not at the end of the animation, so a button that is still
        // shrinking cannot be tapped.
        setAttribute(Qt::WA_TransparentForMouseEvents, !in);
        if (!onPage || motionReduced()) {
            // Jumps without frames. The timer is stopped as well, since an animation from an
            // earlier call may still be running.
            m_scale.jump(in ? 1 : 0);
            setVisible(onPage && in);
            m_frames.stop();
            return;
        }
        // The button hid itself after shrinking, so it has to be visible again before its first
        // growing frame can be painted.
        if (in)
            show();
        m_scale.moveTo(in ? 1 : 0, m_clock(), kScaleMs, theme::motion::easeOutBack());
        follow();
    }
    // The scale drawn now (the curve's overshoot past 0 is held at 0).
    double scaleNow() const { return std::max(0.0, m_scale.at(m_clock())); }
    // One frame step, called by the timer, by scaleTo and through HomeScreen::followButtons. It
    // starts or stops the timer from the tween's state, so calling it again does no harm.
    void follow()
    {
        const bool moving = m_scale.running(m_clock());
        if (moving)
            m_frames.start();
        else
            m_frames.stop();
        // Hiding waits for the tween to finish and checks the target, because a finished growing
        // animation comes through here as well.
        if (!moving && m_scale.target() == 0)
            hide();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double scale = scaleNow();
        if (scale <= 0)
            return;
        // Scaling works from the origin, so the centre is moved there and back; without that the
        // disc would shrink towards its upper left corner.
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        paintFloatingDisc(painter, *this, m_icon);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    std::function<qint64()> m_clock;
    QString m_icon;
    // Starts at full size, as the button is first shown without growing in.
    ui::Tween m_scale{1};
    QTimer m_frames;
};

// ---- the home ---------------------------------------------------------------------------------

HomeScreen::HomeScreen(Services &services, std::function<qint64()> nowMs, QWidget *parent)
    : QWidget(parent), m_services(services), m_now(nowMs ? std::move(nowMs) : std::function<qint64()>(steadyMs)),
      m_motionClock(steadyMs)
{
    // The order below matters: the rule's opening time, the bars, the pager and both buttons must
    // exist before refreshTabs and layoutPages run at the end, since those use them all.
    setObjectName(QStringLiteral("home"));
    setFocusPolicy(Qt::StrongFocus);
    ui::followTheme(this);
    // Start of the window in which a default tab may still be opened. It is taken from m_now, the
    // clock that refreshTabs passes to the rule; the animations use m_motionClock, and the two
    // must not be mixed.
    m_rule.openedAtMs = m_now();
    m_selection = new ChatSelection(this);
    m_visited.insert(chatsPage);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The lambda reads m_motionClock at each call, so a clock set later with setMotionClock
    // reaches the bar too. Passing the function itself would fix the bar to today's clock.
    m_top = new HomeTopBar(*this, services.store(), [this] { return m_motionClock(); }, this);
    column->addWidget(m_top);
    m_strip = new HomeTabStrip(services.store(), &services.homeTabs(), this);
    // The strip answers with a position, which is turned into a key through the rule's own list.
    // The range check covers a position that list does not have.
    m_strip->onChoose = [this](int index) {
        if (index >= 0 && index < m_rule.tabKeys.size())
            showTab(m_rule.tabKeys.at(index));
    };
    m_strip->onHold = [this](const HeldTab &held) { startDetached(tabMenu(held), QStringLiteral("home tab menu")); };
    column->addWidget(m_strip);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);
    m_nav = new HomeNavBar(*this, this);
    column->addWidget(m_nav);

    const auto motionNow = [this] { return m_motionClock(); };
    m_newButton = new NewChatButton([this] { startDetached(openNewMenu(), QStringLiteral("home new menu")); }, motionNow,
                                    this);

    m_chats = new QWidget;
    auto *chatsColumn = new QVBoxLayout(m_chats);
    chatsColumn->setContentsMargins(0, 0, 0, 0);
    chatsColumn->setSpacing(0);
    chatsColumn->addWidget(new NowPlayingBar(&services.voice(), m_chats));
    // Above the tab pages: the update strip and the host of the phone's update popup.
    chatsColumn->addWidget(new updates::UpdateStrip(m_services.updates(), m_chats));
    chatsColumn->addWidget(new updates::UpdatePopupHost(m_services.updates(), m_chats));
    m_tabPages = new TabPager(m_chats);
    chatsColumn->addWidget(m_tabPages, 1);
    m_frames = new QTimer(this);
    m_frames->setInterval(16);
    connect(m_frames, &QTimer::timeout, this, &HomeScreen::followTabMotion);
    // The order in which pages are added to the stack must match the page numbers, because
    // layoutPages passes the number straight to setCurrentIndex: chats, stories, calls, settings.
    m_pages->addWidget(m_chats);
    auto *stories = new StoriesTab(services);
    m_pages->addWidget(stories);
    // The stories page's floating button: the camera, "New story".
    m_storyButton = new NewChatButton([this] { startDetached(newStory(this, m_services), QStringLiteral("home new story")); },
                                      motionNow, this, QStringLiteral("photo_camera"), QStringLiteral("New story"));
    m_storyButton->setObjectName(QStringLiteral("home-new-story"));
    m_storyButton->hide();
    // The dot on the Stories destination is worked out while painting, so a repaint is all that is
    // needed.
    connect(&services.store(), &ChatStore::storiesChanged, m_nav, qOverload<>(&QWidget::update));
    m_built.insert(chatsPage, m_chats);
    m_built.insert(storiesPage, stories);
    // Empty widgets hold the two places, so that the indices are right from the start. They are
    // not put into m_built, which is how layoutPages knows that the real page is still to be made.
    m_pages->addWidget(new QWidget); // the Calls page, built on first visit
    m_pages->addWidget(new QWidget); // the Settings page, built on first visit

    ChatStore &store = services.store();
    // Three sources can change the strip, the store's folders, the tab settings and the default
    // tab, and all lead to the same refresh, which works out everything anew.
    connect(&store, &ChatStore::foldersChanged, this, &HomeScreen::refreshTabs);
    connect(&services.homeTabs(), &HomeTabs::tabsChanged, this, &HomeScreen::refreshTabs);
    connect(&services.homeTabs(), &HomeTabs::defaultTabChanged, this, &HomeScreen::refreshTabs);
    connect(&store, &ChatStore::connectionStatusChanged, m_top, &HomeTopBar::followConnecting);
    connect(&store, &ChatStore::chatChanged, this, &HomeScreen::unreadChanged);
    connect(&store, &ChatStore::chatsReset, this, &HomeScreen::unreadChanged);
    connect(m_selection, &ChatSelection::changed, this, &HomeScreen::selectionChanged);
    unreadChanged();
    refreshTabs();
    layoutPages();
    // Both wait on timers or the network, so they are detached and the home is usable before they
    // end.
    startDetached(startupOffers(), QStringLiteral("home offers"));
    startDetached(loadHomeLayout(), QStringLiteral("home layout"));
}

// False as well when the home is in no navigator. The start-up offers ask this after their waits,
// so a sheet does not appear over a screen opened in the meantime.
bool HomeScreen::onTop() const
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
    return route && route->isCurrent();
}

// Makes up to three offers one after the other, each after a pause of its own. Since each is
// awaited, the next pause begins only when the sheet before it is closed. Without an email offer
// the contacts are considered 1800 ms after the start.
QCoro::Task<> HomeScreen::startupOffers()
{
    QPointer<HomeScreen> self(this);
    SessionController &session = m_services.session();
    if (session.offerEmail()) {
        // Cleared before the wait, so the offer is used up even if the sheet is then not shown
        // because an address exists or another screen is on top.
        session.setOfferEmail(false);
        co_await QCoro::sleepFor(std::chrono::milliseconds(900));
        if (!self)
            co_return;
        const std::optional<QString> email = session.email();
        if ((!email || email->isEmpty()) && onTop())
            co_await showAddEmailSheet(this, session);
    }
    if (!self)
        co_return;
    co_await QCoro::sleepFor(std::chrono::milliseconds(1800));
    if (!self)
        co_return;
    bool offer = false;
    try {
        // A failed check counts as no offer; the user has asked for nothing here, so nothing is
        // reported.
        offer = co_await m_services.contacts().shouldOffer();
    } catch (...) {
        offer = false;
    }
    if (offer && self && onTop())
        co_await askToSyncContacts(this, ContactsAccess::of(m_services.contacts()));
    if (!self)
        co_return;
    co_await QCoro::sleepFor(std::chrono::milliseconds(2500));
    // The call set-up checklist: phones only (the desktop reads nothing and shows nothing).
    if (self && onTop())
        co_await CallSetup::offer(this, m_services.appLifecycle());
}

QCoro::Task<> HomeScreen::loadHomeLayout()
{
    QPointer<HomeScreen> self(this);
    ApiClient &api = m_services.api();
    try {
        // The screen may be gone when the answer comes, and m_services is reached through it,
        // hence the check before the layout is applied.
        const QJsonObject layout = co_await api.appHome();
        if (self)
            m_services.homeTabs().applyHome(layout);
    } catch (...) {
        // The stored layout stays.
    }
}

HomeScreen::~HomeScreen() = default;

// An active selection overrides the page without changing m_page, so clearing it brings the
// earlier page back by itself.
int HomeScreen::shownPage() const { return m_selection->active() ? int(chatsPage) : m_page; }

// Ignores numbers outside the four pages, so the stack is never given an index it lacks.
void HomeScreen::choosePage(int page)
{
    if (page < chatsPage || page > settingsPage)
        return;
    m_page = page;
    m_visited.insert(page);
    layoutPages();
}

// Null for the Calls and Settings pages until layoutPages has built them.
QWidget *HomeScreen::pageWidget(int page) const { return m_built.value(page); }

// Answers 0 before the rule has run for the first time; currentTabKey is then an empty string, as
// value() tolerates an index out of range.
int HomeScreen::currentTab() const { return m_rule.index.value_or(0); }

QString HomeScreen::currentTabKey() const { return m_rule.tabKeys.value(currentTab()); }

// Does nothing for an unknown key or the tab already open, so callers may use it without checking.
void HomeScreen::showTab(const QString &key)
{
    const int at = int(m_rule.tabKeys.indexOf(key));
    if (at < 0 || at == currentTab())
        return;
    // Written into the rule itself, because the next TabRule::apply reads the open tab from there.
    // Moving only the pages would let the next refresh jump back.
    m_rule.index = at;
    switchTab(at, true);
}

double HomeScreen::connectingFade() const { return m_top->connectingFade(); }

double HomeScreen::newButtonScale() const { return static_cast<NewChatButton *>(m_newButton)->scaleNow(); }

void HomeScreen::followButtons() { static_cast<NewChatButton *>(m_newButton)->follow(); }

// An empty function brings the steady clock back. The top bar and the buttons read m_motionClock
// through lambdas, but the strip keeps what it is given and has to be told.
void HomeScreen::setMotionClock(std::function<qint64()> clock)
{
    m_motionClock = clock ? std::move(clock) : std::function<qint64()>(steadyMs);
    m_strip->setClock(m_motionClock);
}

void HomeScreen::switchTab(int index, bool animate)
{
    m_switch.start(index, m_motionClock(), animate);
    // Called directly and not left to the timer, so a switch without animation is in place before
    // this returns.
    followTabMotion();
}

// Gives the pager and the strip the same start, end and progress, so the page and the strip's
// marker cannot drift apart. The timer goes on only while the switch runs, and the last step is
// placed before it stops.
void HomeScreen::followTabMotion()
{
    const qint64 now = m_motionClock();
    const double t = m_switch.progress(now);
    m_tabPages->place(m_switch.from(), m_switch.to(), t);
    m_strip->setMotion(m_switch.from(), m_switch.to(), t);
    if (m_switch.running(now))
        m_frames->start();
    else
        m_frames->stop();
}

// Looks through the bots tab to the list inside it. The folders tab, an unknown key and a page
// already deleted all give null, so callers have to check.
ChatListView *HomeScreen::listOf(const QString &key) const
{
    QWidget *page = m_tabWidgets.value(key).data();
    if (auto *bots = qobject_cast<BotsTab *>(page))
        return bots->list();
    return qobject_cast<ChatListView *>(page);
}

// Works whether or not the store lists the folder yet: if its tab can be made now, refreshTabs
// goes there; if not, the wish stays in the rule for a later refresh.
void HomeScreen::selectFolderWhenShown(qint64 folderId)
{
    m_rule.pendingFolder = folderId;
    refreshTabs();
}

// The empty text for 0 or less makes the bottom bar draw no badge. 99 is shown as it is, while 100
// and above become "99+", which bounds the badge's width.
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

// Undoes one layer per call, first the selection, then a page other than the chats. False means
// there was nothing to undo, and the key and mouse handlers then pass the event on.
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
    const HomeTabs &theme = m_services.homeTabs();
    QStringList keys{kAll};
    // "all" always comes first and "new" always last; the settings decide only what stands between
    // them. The strip therefore has at least two tabs.
    keys += theme.stripOrder(theme.visibleTabs(), folderIds);
    keys.append(kNew);
    return keys;
}

void HomeScreen::refreshTabs()
{
    // The keys go through the rule before any page is touched, since the rule needs the old list
    // to find the open tab again.
    const QStringList keys = wantedKeys();
    const TabRule::Move move = m_rule.apply(keys, m_services.homeTabs().defaultTab(), m_now());
    if (move == TabRule::Move::keep && keys.size() == m_tabWidgets.size() && m_tabPages->count() == keys.size()) {
        m_strip->setTabs(keys, currentTab());
        return;
    }
    // The same tabs glide to the rule's choice; new or reordered tabs stand on it at once.
    // Pages of keys that went are dropped; the others are kept with their scroll and state.
    for (auto it = m_tabWidgets.begin(); it != m_tabWidgets.end();) {
        if (!keys.contains(it.key())) {
            if (QWidget *page = it.value())
                page->deleteLater();
            // erase answers the next entry, so the loop must not step on as well; the other branch
            // does that itself.
            it = m_tabWidgets.erase(it);
        } else {
            ++it;
        }
    }
    QList<QWidget *> pages;
    for (const QString &key : keys) {
        // operator[] puts in an empty entry for a new key, which the next line fills. An existing
        // page is used again, so its scroll position survives a change of the other tabs.
        QPointer<QWidget> &page = m_tabWidgets[key];
        if (!page)
            page = makeTabPage(key);
        pages.append(page);
    }
    m_tabPages->setPages(pages);
    m_strip->setTabs(m_rule.tabKeys, currentTab());
    // The pages have just been set anew, so they must be placed even if the index is the same.
    // Only `animate` glides; `made` and `jump` stand still at once.
    switchTab(currentTab(), move == TabRule::Move::animate);
}

// The key decides the kind of page: "new" is the folders tab, "all" a list without a filter,
// "folder-…" a list of one folder, and any other key is taken as a chat type.
QWidget *HomeScreen::makeTabPage(const QString &key)
{
    if (key == kNew) {
        auto *page = new FoldersTab(m_services.store());
        page->onEdit = [this](std::optional<ChatFolder> folder) {
            startDetached(editFolder(std::move(folder)), QStringLiteral("home folders"));
        };
        return page;
    }
    ChatListView::Options options;
    options.bare = true;
    if (key == kAll) {
        options.emptyText = QStringLiteral("No chats yet.\nTap the pencil to find people.");
    } else if (key.startsWith(kFolderPrefix)) {
        // "folder-12" gives 12. The name is looked up in the store only for the text shown when
        // the list is empty.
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
            options.emptyText = QStringLiteral("No bot chats yet.\nFind a bot or make your own.");
    }
    // Every list gets the same m_selection, so chats picked on one tab stay picked on the others,
    // and the top bar has a single selection to follow.
    auto *list = new ChatListView(m_services.store(), &m_services.homeTabs(), m_selection, options);
    list->setObjectName(key == kAll ? QStringLiteral("list-all") : QStringLiteral("list-") + key);
    connectChatList(*list, m_services);
    // The callbacks below capture the store and not the screen, as the store is all they need.
    ChatStore *store = &m_services.store();
    list->typingTextOf = [store](qint64 chatId) { return store->typingText(chatId); };
    list->draftOf = [store](qint64 chatId) { return store->draftOf(chatId); };
    // The bots list is wrapped in a page with two buttons above it; listOf has to know about this
    // wrapping.
    if (key == QLatin1String("bot")) {
        auto *page = new BotsTab(list);
        page->onMyBots = [this] {
            openCompact(this, new MyBotsScreen(m_services));
        };
        page->onFindBots = [this] {
            openCompact(this, new SearchScreen(m_services, QStringLiteral("bot"), GlobalSearch::Bots));
        };
        return page;
    }
    return list;
}


void HomeScreen::selectionChanged()
{
    layoutPages();
}

// Runs on each change of a chat, so the bottom bar is repainted only when the total is a different
// one.
void HomeScreen::unreadChanged()
{
    const qint64 unread = m_services.store().totalUnread();
    if (unread == m_unread)
        return;
    m_unread = unread;
    m_nav->update();
}

// Brings the widgets in line with shownPage and the selection. It can be called at any time and as
// often as needed; choosePage and each change of the selection do so.
void HomeScreen::layoutPages()
{
    const int page = shownPage();
    // Calls and Settings are built when first shown, which keeps their cost out of the start of
    // the home.
    if ((page == callsPage || page == settingsPage) && !m_built.value(page)) {
        QWidget *built = page == callsPage
                             ? static_cast<QWidget *>(new calls::CallsTab(m_services.api(), m_services.store(),
                                                                   m_services.calls(), &m_services.photos()))
                             : new SettingsScreen(m_services);
        QWidget *empty = m_pages->widget(page);
        // Inserting first pushes the placeholder one place on; removing it then pulls the later
        // pages back. With the Calls page at 2, Settings goes from 3 to 4 and returns to 3.
        // removeWidget does not delete, hence the deleteLater.
        m_pages->insertWidget(page, built);
        m_pages->removeWidget(empty);
        empty->deleteLater();
        m_built.insert(page, built);
    }
    m_pages->setCurrentIndex(page);
    m_top->setVisible(page != settingsPage);
    m_strip->setVisible(page == chatsPage);
    // Has to come before the resizeEvent call below, because the floating buttons stand above this
    // bar only while it is visible.
    m_nav->setVisible(!m_selection->active());
    static_cast<NewChatButton *>(m_newButton)->scaleTo(!m_selection->active(), page == chatsPage);
    m_newButton->raise();
    m_storyButton->setVisible(page == storiesPage && !m_selection->active());
    m_storyButton->raise();
    // Only places the floating buttons anew. No real resize took place, so there is no event to
    // hand on, and resizeEvent allows for the null.
    resizeEvent(nullptr);
    m_top->update();
    m_nav->update();
}

QStringList HomeScreen::barActions() const
{
    if (!m_selection->active())
        return {QStringLiteral("search"), QStringLiteral("more")};
    QStringList values;
    // Renames the selection's "more" to "menu". Both bars have a three-dot button, and act could
    // not tell from the same value which menu to open.
    for (const SelectionButton &button : selectionButtons(selectedChats(m_services.store(), *m_selection),
                                                          Timestamp::now().msecsSinceEpoch()))
        values.append(button.value == QLatin1String("more") ? QStringLiteral("menu") : button.value);
    return values;
}

QString HomeScreen::barTooltip(const QString &value) const
{
    if (value == QLatin1String("search"))
        return QStringLiteral("Search");
    if (value == QLatin1String("more"))
        return QStringLiteral("More options");
    // Turns "menu" back into "more" for the lookup, the reverse of what barActions does. An
    // unknown value gives an empty tooltip.
    for (const SelectionButton &button : selectionButtons(selectedChats(m_services.store(), *m_selection),
                                                          Timestamp::now().msecsSinceEpoch()))
        if (button.value == value || (value == QLatin1String("menu") && button.value == QLatin1String("more")))
            return button.tooltip;
    return {};
}

// The single way in for the top bar's buttons, with the values of barActions. The anchor is the
// button's rectangle in the home's coordinates and matters only for the two menus.
void HomeScreen::act(const QString &value, QRect anchor)
{
    static const QString kPlace = QStringLiteral("home bar");
    ChatStore &store = m_services.store();
    const QList<ChatPtr> chats = selectedChats(store, *m_selection);
    // Worked out again at the tap, with the test that chose the label. With 3 chats of which 2 are
    // pinned, allPinned is false, so the button reads "Pin to the top" and pins; only when all 3
    // are pinned does it unpin.
    const SelectionFacts facts = selectionFacts(chats, Timestamp::now().msecsSinceEpoch());
    if (value == QLatin1String("search")) {
        openCompact(this, new SearchScreen(m_services));
    } else if (value == QLatin1String("more")) {
        // The menu opens 6 below the button, as wide as it.
        startDetached(openMenu(moreItems(), anchor.translated(0, anchor.height() + 6), true), kPlace);
    } else if (value == QLatin1String("menu")) {
        startDetached(openMenu(selectionItems(), anchor.translated(0, anchor.height() + 6), false), kPlace);
    } else if (value == QLatin1String("pin")) {
        startDetached(pinChats(this, store, chats, !facts.allPinned, m_selection), kPlace);
    } else if (value == QLatin1String("mute")) {
        startDetached(muteSelected(!facts.allMuted), kPlace);
    } else if (value == QLatin1String("archive")) {
        startDetached(archiveChats(this, store, chats, true, m_selection), kPlace);
    } else if (value == QLatin1String("leave")) {
        startDetached(leaveSelected(), kPlace);
    } else if (value == QLatin1String("delete")) {
        startDetached(deleteChatsFlow(this, store, chats, m_selection), kPlace);
    }
}

std::vector<ui::MenuItem> HomeScreen::moreItems() const
{
    return moreMenu(m_services.store(), ui::schemeOf(this).brightness == Brightness::Dark);
}

std::vector<ui::MenuItem> HomeScreen::selectionItems() const
{
    return selectionMenu(selectedChats(m_services.store(), *m_selection), m_services.store().folders(),
                         Timestamp::now().msecsSinceEpoch());
}

QCoro::Task<> HomeScreen::openMenu(std::vector<ui::MenuItem> items, QRect anchor, bool more)
{
    // The menu can stay open for any length of time, and the home may be destroyed before the
    // answer comes.
    QPointer<HomeScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    // The menu is placed in the navigator's coordinates, which need not be the home's, so the
    // point goes through global ones.
    const QPoint at = navigator->mapFromGlobal(mapToGlobal(anchor.topLeft()));
    ui::RouteResult result = ui::showMenu(*navigator, std::move(items), at);
    const std::optional<QVariant> answer = co_await result;
    // No answer means that the menu was closed without a choice.
    if (!self || !answer)
        co_return;
    // The two menus must be kept apart here, because both have a row with the value "read": one
    // means all unread chats, the other the selected ones.
    if (more)
        co_await runMore(answer->toString());
    else
        co_await runSelectionMenu(answer->toString());
}

QCoro::Task<> HomeScreen::runMore(QString value)
{
    ChatStore &store = m_services.store();
    if (value == QLatin1String("group")) {
        co_await startNewGroup(this, m_services);
    } else if (value == QLatin1String("channel")) {
        openCompact(this, new NewChannelScreen(m_services));
    } else if (value == QLatin1String("link")) {
        co_await text::joinWithLinkDialog(text::linkPlacesOf(m_services), this);
    } else if (value == QLatin1String("contacts")) {
        openCompact(this, new FindPeopleScreen(m_services));
    } else if (value == QLatin1String("invite")) {
        openCompact(this, new InviteFriendsScreen(m_services));
    } else if (value == QLatin1String("arrange")) {
        co_await arrangeTabs();
    } else if (value == QLatin1String("read")) {
        // The ids are collected before any chat is marked, so the store's list is not being walked
        // while its chats change.
        QList<qint64> ids;
        for (const ChatPtr &chat : store.chats())
            if (unreadForMenu(*chat))
                ids.append(chat->id);
        for (qint64 id : ids)
            store.room(id)->markRead();
        notice(ids.size() == 1 ? QStringLiteral("1 chat marked as read")
                               : QString::number(ids.size()) + QStringLiteral(" chats marked as read"));
    } else if (value == QLatin1String("night")) {
        // Goes by the brightness on screen and sets the opposite mode outright, so one tap always
        // changes what the user sees.
        const bool dark = ui::schemeOf(this).brightness == Brightness::Dark;
        m_services.appearance().set(dark ? ThemeMode::Light : ThemeMode::Dark);
    }
}

QCoro::Task<> HomeScreen::runSelectionMenu(QString value)
{
    QPointer<HomeScreen> self(this);
    ChatStore &store = m_services.store();
    // Read after the menu has closed, so the action applies to the selection as it is now. The
    // direction of the favourites toggle is taken from the same chats.
    const QList<ChatPtr> chats = selectedChats(store, *m_selection);
    const SelectionFacts facts = selectionFacts(chats, Timestamp::now().msecsSinceEpoch());
    if (value == QLatin1String("all")) {
        QList<qint64> ids;
        for (const ChatPtr &chat : store.chats())
            ids.append(chat->id);
        m_selection->setAll(ids);
    } else if (value == QLatin1String("star")) {
        co_await starChats(this, store, chats, !facts.allStarred, m_selection);
    } else if (value == QLatin1String("read")) {
        for (const ChatPtr &chat : chats)
            store.room(chat->id)->markRead();
        m_selection->clear();
    } else if (value == QLatin1String("unread")) {
        for (const ChatPtr &chat : chats) {
            // The notes chat cannot be marked unread, and the menu offers this row as soon as one
            // other chat is selected, so it has to be passed over here.
            if (chat->notes)
                continue;
            co_await store.room(chat->id)->setMarkedUnread(true);
            if (!self)
                co_return;
        }
        m_selection->clear();
    } else if (value.startsWith(QLatin1String("folder-"))) {
        // 7 is the length of "folder-", the prefix that selectionMenu puts before the id.
        const qint64 folderId = value.mid(7).toLongLong();
        // A copy, because the name is needed for the notice after the wait, when the store's
        // folders may have changed.
        std::optional<ChatFolder> folder;
        for (const ChatFolder &f : store.folders())
            if (f.id == folderId)
                folder = f;
        // The folder may have gone while the menu was open; the selection is then left as it was.
        if (!folder)
            co_return;
        // Taken before the clear, which empties the selection.
        const QList<qint64> ids = m_selection->ids();
        m_selection->clear();
        bool ok = true;
        try {
            co_await store.addToFolder(folderId, ids);
        } catch (...) {
            ok = false;
        }
        if (!self)
            co_return;
        notice(ok ? QStringLiteral("Added to «") + folder->name + QStringLiteral("»")
                  : unreachedFailureText(QStringLiteral("add to the folder")));
    }
}

QCoro::Task<> HomeScreen::muteSelected(bool muted)
{
    QPointer<HomeScreen> self(this);
    // The chats are taken first and the selection is cleared before the wait, so the bar returns
    // to normal at once while the chats are muted one by one.
    const QList<ChatPtr> chats = selectedChats(m_services.store(), *m_selection);
    m_selection->clear();
    const QString text = co_await muteMany(m_services.store(), chats, muted, Timestamp::now().msecsSinceEpoch());
    if (self)
        notice(text);
}

QCoro::Task<> HomeScreen::leaveSelected()
{
    QPointer<HomeScreen> self(this);
    const QList<ChatPtr> chats = selectedChats(m_services.store(), *m_selection);
    if (chats.isEmpty())
        co_return;
    // The selection is still untouched here, so a user who declines finds the same chats selected.
    // It is cleared only after a yes.
    const bool yes = co_await askSure(this, leaveTitle(int(chats.size())),
                                      leaveNames(chats) + QStringLiteral("\n\nYou won't get their messages any more."),
                                      QStringLiteral("Leave"));
    if (!self || !yes)
        co_return;
    m_selection->clear();
    const QString text = co_await leaveMany(m_services.store(), chats);
    if (self)
        notice(text);
}

QCoro::Task<> HomeScreen::tabMenu(HeldTab held)
{
    QPointer<HomeScreen> self(this);
    haptics().mediumImpact();
    ChatStore &store = m_services.store();
    HomeTabs &theme = m_services.homeTabs();
    // Taken once, when the menu opens, and used again after the choice. The action thus applies to
    // the chats the rows were built from, not to ones that came in while the menu was open.
    TabFacts facts = tabFacts(chatsOnTab(store, held.key, store.folders()), Timestamp::now().msecsSinceEpoch());
    facts.folderTab = held.folder.has_value();
    facts.onlyUnread = theme.unreadOnly(held.key);
    facts.unreadFirst = theme.unreadFirst(held.key);
    // Without a stored default the home opens on "all", so that tab counts as the default and is
    // not offered the row for it.
    facts.isDefault = theme.defaultTab().value_or(kAll) == held.key;
    const std::optional<QString> picked = co_await showTabMenu(this, tabMenuGroups(facts), held);
    if (!self || !picked)
        co_return;
    // A reference into `picked`, which lives in the coroutine's frame and so stays valid across
    // the waits below.
    const QString &id = *picked;
    if (id == QLatin1String("reorder")) {
        co_await arrangeTabs();
    } else if (id == QLatin1String("edit") && held.folder) {
        co_await editFolder(held.folder);
    } else if (id == QLatin1String("unmute") || id == QLatin1String("mute")) {
        const bool mute = id == QLatin1String("mute");
        // Stays empty both for unmuting and for "Always": the sheet answers 0 for that, and only a
        // number above 0 is passed on. Dismissing the sheet gives no answer at all and ends the
        // flow.
        std::optional<qint64> hours;
        if (mute) {
            const std::optional<int> answer = co_await askMuteHours(this, held.label);
            if (!self || !answer)
                co_return;
            if (*answer > 0)
                hours = *answer;
        }
        const QList<qint64> ids = mute ? facts.unmuted : facts.muted;
        bool failed = false;
        try {
            co_await store.muteMany(ids, mute, hours);
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return;
        if (failed)
            say(unreachedFailureText(mute ? QStringLiteral("mute them") : QStringLiteral("unmute them")));
        else
            say((mute ? QStringLiteral("Muted ") : QStringLiteral("Unmuted ")) + manyChats(ids.size()));
    } else if (id == QLatin1String("read")) {
        for (qint64 chatId : facts.unread)
            store.room(chatId)->markRead();
        say(manyChats(facts.unread.size()) + QStringLiteral(" marked as read"));
    } else if (id == QLatin1String("unread")) {
        theme.setUnreadOnly(held.key, !facts.onlyUnread);
        // Opens the held tab, so the user sees the effect of the change even after holding a tab
        // that was not the open one.
        showTab(held.key);
    } else if (id == QLatin1String("sort")) {
        theme.setUnreadFirst(held.key, !facts.unreadFirst);
        showTab(held.key);
    } else if (id == QLatin1String("default")) {
        theme.setDefaultTab(held.key);
        say(QStringLiteral("Quillmar will open on «") + held.label + QStringLiteral("»"));
    } else if (id == QLatin1String("delete") && held.folder) {
        const bool sure = co_await askDeleteFolder(this, held.folder->name);
        if (!self || !sure)
            co_return;
        // saveFolders is given the whole list, so deleting means saving all the others. The list
        // is built after the question, from the folders as they are then.
        QList<ChatFolder> rest;
        for (const ChatFolder &folder : store.folders())
            if (folder.id != held.folder->id)
                rest.append(folder);
        bool failed = false;
        try {
            co_await store.saveFolders(rest);
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return;
        if (failed) {
            say(unreachedFailureText(QStringLiteral("delete the folder")));
            co_return;
        }
        say(QStringLiteral("Folder deleted"));
        // Reached only when the save went through; after a failure the folder still exists and its
        // tab is left alone.
        theme.forgetTab(held.key);
    }
}

QCoro::Task<> HomeScreen::arrangeTabs()
{
    haptics().mediumImpact();
    co_await showArrangeTabsSheet(this, m_services.homeTabs(), &m_services.store());
}

QCoro::Task<> HomeScreen::editFolder(std::optional<ChatFolder> folder)
{
    QPointer<HomeScreen> self(this);
    // More than 9 means that 10 exist already. The limit applies to new folders only, so an
    // existing one can be edited at any count.
    if (!folder && m_services.store().folders().size() > 9) {
        say(QStringLiteral("You can have up to 10 folders. Delete one to add another."));
        co_return;
    }
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    ui::RouteResult result = navigator->push(new FolderEditScreen(m_services, folder));
    const std::optional<QVariant> answer = co_await result;
    if (!self || !answer)
        co_return;
    // The edit screen answers with the folder's id. An answer that is no number converts to 0 and
    // is ignored, like any id that is not positive.
    if (const qint64 id = answer->toLongLong(); id > 0)
        selectFolderWhenShown(id);
}

void HomeScreen::notice(const QString &text)
{
    // Keeps the text of the last notice besides showing it; messages sent through say directly are
    // not recorded here.
    m_lastNotice = text;
    widgets::say(this, text);
}

void HomeScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape is used up only if back() had something to undo. Otherwise it goes to the base class,
    // so that whatever holds the home can act on it.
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

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    // layoutPages calls this with null just to place the buttons, and the base class must not get
    // a null event.
    if (event)
        QWidget::resizeEvent(event);
    // 16 from the right edge and 16 above the bottom bar.
    const int bottom = height() - (m_nav->isVisibleTo(this) ? m_nav->height() : 0) - 16;
    // At a height of 800 with the bar of 66 visible, `bottom` is 800 - 66 - 16 = 718, and the 56
    // high button starts at 662. isVisibleTo is used above because isVisible would be false until
    // the window itself is shown.
    m_newButton->move(width() - 16 - m_newButton->width(), bottom - m_newButton->height());
    if (m_storyButton)
        m_storyButton->move(width() - 16 - m_storyButton->width(), bottom - m_storyButton->height());
}

bool HomeScreen::storiesDot() const
{
    // Some group that is not the user's own has a story not yet seen.
    for (const StoryGroup &group : m_services.store().stories())
        if (!group.mine && !group.stories.isEmpty() && !group.allSeen())
            return true;
    return false;
}

void HomeScreen::openAccounts(QRect area)
{
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    if (!navigator)
        return;
    // The bottom bar gives the area in the home's coordinates; only its corner is mapped, as the
    // size stays the same. The outermost navigator is used here, unlike for the other menus.
    const QRect anchor(navigator->mapFromGlobal(mapToGlobal(area.topLeft())), area.size());
    startDetached(showAccountsCard(this, m_services, anchor), QStringLiteral("home accounts"));
}

QCoro::Task<> HomeScreen::openNewMenu()
{
    QPointer<HomeScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::of(this);
    std::optional<QRect> anchor;
    // The menu is anchored to the button only while that is in view; in other cases it is opened
    // without an anchor.
    if (navigator && m_newButton->isVisible())
        anchor = QRect(navigator->mapFromGlobal(m_newButton->mapToGlobal(QPoint(0, 0))), m_newButton->size());
    const std::optional<QString> answer = co_await showNewMenu(this, anchor);
    if (!self || !answer)
        co_return;
    co_await runNew(*answer);
}

// Handles the rows of the new menu; a value that matches none of them does nothing.
QCoro::Task<> HomeScreen::runNew(QString value)
{
    if (value == QLatin1String("chat"))
        openCompact(this, new FindPeopleScreen(m_services));
    else if (value == QLatin1String("group"))
        co_await startNewGroup(this, m_services);
    else if (value == QLatin1String("channel"))
        openCompact(this, new NewChannelScreen(m_services));
    else if (value == QLatin1String("bot"))
        co_await openForge(this, m_services);
}

} // namespace quillmar::home
