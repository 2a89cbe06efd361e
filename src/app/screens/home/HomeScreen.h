#pragma once
// The signed-in home of the compact layout: four pages (Chats, Stories, Calls, Settings) under a
// bottom bar, the Chats page's lists split into tabs ("all", the strip's kind and folder tabs,
// "new" for the folders). It owns the chat selection of its lists; while something is selected the
// Chats page shows, the bottom bar hides and the top bar counts the selection.
//
// The home follows single values of the services (the folders, the unread total, the connecting
// flag, the strip's settings) and rebuilds its tabs only when the tab keys change; one chat's
// change repaints the badge only when the total changed.

#include "screens/home/TabPager.h"
#include "ui/Menu.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;
class QTimer;

namespace quillmar {
class ChatSelection;
class Services;
struct ChatFolder;
} // namespace quillmar

namespace quillmar::home {

class ChatListView;
class HomeTopBar;
class HomeNavBar;
class HomeTabStrip;
struct HeldTab;

// Which tab the strip shows when its keys change: the selected tab follows its key when tabs are
// reordered, hidden or added, falls back to "all" when its tab is gone, moves to a folder just
// created or edited, and honours the stored default tab once within the first 5 seconds.
struct TabRule {
    enum class Move { keep, made, jump, animate };

    QStringList tabKeys;          // the keys the current strip was made for
    std::optional<int> index;     // the strip's current index; none: no strip yet
    int length = 0;               // how many tabs the current strip has
    std::optional<qint64> pendingFolder;
    bool defaultApplied = false;
    qint64 openedAtMs = 0;

    static constexpr qint64 kDefaultWindowMs = 5000;

    // Takes the new keys and says what happened to the strip.
    Move apply(const QStringList &keys, const std::optional<QString> &defaultKey, qint64 nowMs);
};

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    enum Page { chatsPage = 0, storiesPage = 1, callsPage = 2, settingsPage = 3 };

    // `nowMs` is the clock of the default-tab window (milliseconds; the steady clock by default).
    explicit HomeScreen(Services &services, std::function<qint64()> nowMs = {}, QWidget *parent = nullptr);
    ~HomeScreen() override;

    ChatSelection &selection() const { return *m_selection; }

    int page() const { return m_page; }
    // The page shown: Chats while something is selected.
    int shownPage() const;
    void choosePage(int page);
    // The page's widget, or null while it was never built.
    QWidget *pageWidget(int page) const;
    const QSet<int> &visited() const { return m_visited; }

    // "all", the strip keys, "new".
    const QStringList &tabKeys() const { return m_rule.tabKeys; }
    int currentTab() const;
    QString currentTabKey() const;
    void showTab(const QString &key);
    ChatListView *listOf(const QString &key) const;
    // Selects the tab of this folder as soon as it is in the strip.
    void selectFolderWhenShown(qint64 folderId);

    // The Chats destination's badge: "" (hidden), the digits, or "99+".
    static QString badgeText(qint64 unread);
    QString chatsBadge() const;
    // Whether the top bar shows "Connecting…" in place of the product name.
    bool showsConnecting() const;
    // How far the top bar's title has faded from the name to "Connecting…" (220 ms, linear).
    double connectingFade() const;
    QWidget *topBar() const;
    QWidget *bottomBar() const;
    HomeTabStrip *tabStrip() const { return m_strip; }
    TabPager *tabPager() const { return m_tabPages; }
    // The switch between tabs (a tap on the strip, `showTab`, the rule's glide) and the clock its
    // motion reads (the steady clock by default; tests step their own). `followTabMotion` shows
    // the pages and the strip as they stand now; frames call it while the switch runs.
    const TabSwitch &tabSwitch() const { return m_switch; }
    void setMotionClock(std::function<qint64()> clock);
    qint64 motionNow() const { return m_motionClock(); }
    void followTabMotion();

    // The back action: false when the home would be left (nothing selected, on Chats); otherwise
    // it clears the selection or goes back to Chats and answers true.
    bool back();

    // Reads the tab keys afresh (the clock moved, a setting changed).
    void refreshTabs();

    // The top bar's actions by value: "search" and "more" without a selection, else the
    // selection's buttons ("pin", "mute", "archive", "leave", "delete", "menu").
    QStringList barActions() const;
    QString barTooltip(const QString &value) const;
    // Carries out a bar action (the menus open anchored to `anchor`, in this widget's coordinates).
    void act(const QString &value, QRect anchor = {});
    // The more menu's rows now, and what a row does.
    std::vector<ui::MenuItem> moreItems() const;
    QCoro::Task<> runMore(QString value);
    // The selection's three-dot menu rows now, and what a row does.
    std::vector<ui::MenuItem> selectionItems() const;
    QCoro::Task<> runSelectionMenu(QString value);
    // The floating "New chat or group" button (Chats only, hidden while something is selected)
    // and what a choice of its new menu does.
    QWidget *newButton() const { return m_newButton; }
    // The floating button's scale now: it shrinks away while something is selected and grows
    // back (180 ms, ease-out back, on the motion clock); `followButtons` shows it as it stands.
    double newButtonScale() const;
    void followButtons();
    QWidget *storyButton() const { return m_storyButton; }
    // The Stories destination's dot: someone else's story not yet seen.
    bool storiesDot() const;
    QCoro::Task<> openNewMenu();
    // Opens the accounts card above `area` (this widget's coordinates; the Settings destination).
    void openAccounts(QRect area);
    QCoro::Task<> runNew(QString value);
    // The held tab's menu, and what its rows do.
    QCoro::Task<> tabMenu(HeldTab held);
    // The arrange sheet (the tab menu's "Reorder tabs", the more menu's "Arrange tabs").
    QCoro::Task<> arrangeTabs();
    // The folder editor for `folder`, or for a new folder (at most 10); the tab of the folder it
    // answers is selected once it is in the strip.
    QCoro::Task<> editFolder(std::optional<ChatFolder> folder);
    // Hides the notice showing and shows `text` for 4 seconds (nothing once the home is gone).
    void say(const QString &text) { notice(text); }
    // The last notice the home showed.
    const QString &lastNotice() const { return m_lastNotice; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QStringList wantedKeys() const;
    QWidget *makeTabPage(const QString &key);
    void switchTab(int index, bool animate);
    void selectionChanged();
    void unreadChanged();
    void layoutPages();
    void notice(const QString &text);
    QCoro::Task<> openMenu(std::vector<ui::MenuItem> items, QRect anchor, bool more);
    // Once per home: the e-mail, contact-sync and call set-up offers one after another, and the
    // home layout from the service at the same time.
    QCoro::Task<> startupOffers();
    QCoro::Task<> loadHomeLayout();
    bool onTop() const;
    QCoro::Task<> muteSelected(bool muted);
    QCoro::Task<> leaveSelected();

    Services &m_services;
    std::function<qint64()> m_now;
    ChatSelection *m_selection = nullptr;
    int m_page = chatsPage;
    QSet<int> m_visited;
    TabRule m_rule;
    qint64 m_unread = -1;
    QString m_lastNotice;

    HomeTopBar *m_top = nullptr;
    HomeTabStrip *m_strip = nullptr;
    HomeNavBar *m_nav = nullptr;
    QWidget *m_newButton = nullptr;
    QWidget *m_storyButton = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_chats = nullptr;
    TabPager *m_tabPages = nullptr;
    TabSwitch m_switch;
    std::function<qint64()> m_motionClock;
    QTimer *m_frames = nullptr;
    QHash<QString, QPointer<QWidget>> m_tabWidgets;
    QHash<int, QPointer<QWidget>> m_built;
};

} // namespace quillmar::home
