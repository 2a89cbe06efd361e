#pragma once
// The signed-in root of the desktop: three columns side by side. On the left a narrow rail lists
// the places (all chats, four chat kinds, the user's folders) with their unread counts, the menu
// button, the day/night switch and the settings entry; in the middle the search field and the
// chat list of the chosen place (or, while searching, the search in a navigator of its own); on
// the right the pane with the open chat, or a prompt over the chat backdrop. The edge between the
// column and the pane can be dragged. The shell also owns the window's keys: a printable key or a
// paste while no field has the focus goes into the open chat's composer.

#include "desktop/DesktopPane.h"
#include "models/Chat.h"
#include "models/ChatFolder.h"
#include "ui/ScrollArea.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QVariantAnimation;
class QTimer;
class QVBoxLayout;

namespace quillmar {
class Services;
class Appearance;
class UnreadCounts;
namespace home {
class ChatListView;
}
namespace ui {
class Navigator;
}
namespace updates {
class UpdateStrip;
}
} // namespace quillmar

namespace quillmar::desktop {


// One place of the rail.
struct Place {
    QString label;
    QString icon;
    std::optional<QString> kind; // "channel", "group", "user", "bot"; none for all chats
    std::optional<ChatFolder> folder;

    bool has(const Chat &chat) const;
    // What keys the chat list: kind and folder id.
    QString key() const;
};

// All chats, the four kinds, then each folder in the given order.
QList<Place> placesFor(const QList<ChatFolder> &folders);

// Light when the theme in effect is dark, else dark.
void toggleNightMode(Appearance &theme);

// One entry of the rail: icon over label, the chosen bar at its left edge, the unread badge.
class RailItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;
    // A rail too short for all its entries takes up to 10 from each before its list scrolls.
    static constexpr int kMinHeight = 54;
    static constexpr int kTooltipDelayMs = 600;

    RailItem(QString label, QString icon, QString tooltip = {}, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    const QString &icon() const { return m_icon; }
    QString tooltipText() const { return m_tooltip.isEmpty() ? m_label : m_tooltip; }
    bool chosen() const { return m_chosen; }
    qint64 count() const { return m_count; }
    // "" without a badge, the count, or "99+".
    QString badgeText() const;
    double barWidth() const { return m_bar; }

    void setLook(QString label, QString icon, QString tooltip);
    void setChosen(bool chosen);
    void setCount(qint64 count);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_label;
    QString m_icon;
    QString m_tooltip;
    bool m_chosen = false;
    qint64 m_count = 0;
    double m_bar = 0;
    bool m_hover = false;
    QVariantAnimation *m_barAnimation;
    QTimer *m_tooltipTimer;
};

class DesktopShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRailWidth = 76;
    static constexpr int kStartColumn = 340;
    static constexpr int kMinColumn = 280;
    static constexpr int kMaxColumn = 460;
    static constexpr int kHandleWidth = 7;
    static constexpr int kMaxFolders = 10;
    static inline const QString kPrompt = QStringLiteral("Choose a chat to start messaging");
    static inline const QString kEmptyPlace = QStringLiteral("No chats here yet.\nUse the menu to start one.");
    static inline const QString kEmptyFolder = QStringLiteral("No chats in this folder yet.");
    static inline const QString kDropHint = QStringLiteral("Drop a chat export here");

    DesktopShell(Services &services, ui::Navigator *rootNavigator, QWidget *parent = nullptr);
    ~DesktopShell() override;

    const QList<Place> &places() const { return m_places; }
    // Always the index of a place that exists.
    int chosen() const { return m_chosen; }
    const Place &chosenPlace() const { return m_places.at(m_chosen); }
    void choose(int index);
    bool searching() const { return m_searching; }
    void startSearching();
    void endSearching();
    int columnWidth() const { return m_columnWidth; }
    void setColumnWidth(int width);
    DesktopPane &pane() const { return *m_pane; }

    // What the shell shows (for its hosts and tests).
    QList<RailItem *> placeItems() const { return m_placeItems; }
    RailItem *newFolderItem() const { return m_newFolder; }
    RailItem *nightItem() const { return m_night; }
    RailItem *settingsItem() const { return m_settings; }
    QWidget *menuButton() const { return m_menu; }
    QWidget *searchField() const { return m_searchField; }
    updates::UpdateStrip *updateStrip() const { return m_updateStrip; }
    home::ChatListView *chatList() const { return m_list; } // null while searching
    ui::Navigator *searchNavigator() const { return m_searchNavigator; } // null unless searching
    QWidget *paneView() const { return m_paneView; }
    ui::Navigator *paneNavigator() const; // null while the pane is empty
    QWidget *resizeHandle() const { return m_handle; }

    // The unread count of a place: unread messages of the listed chats it holds, muted ones left
    // out. The rail's places are counted as chats change; another place is counted on asking.
    qint64 unreadOf(const Place &place) const;
    // The chats of the place with unread messages, muted ones included.
    QList<ChatPtr> unreadChatsOf(const Place &place) const;

    // Shows the next (+1) or previous (-1) chat of the chosen place in the pane, wrapping around;
    // with `unread` only chats with unread messages other than the one shown. Ends searching.
    void step(int direction, bool unread);
    // Shows the notes chat in the pane, when there is one.
    void showNotes();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRail();
    // The folders may have changed: the places follow them.
    void rebuild();
    void syncRail();
    // Gives the rail's entries the height that shows them all, 64 when there is room.
    void fitRail();
    void showCounts(const QList<int> &places);
    void syncColumn();
    void syncPane();
    void relayout();
    void openFolderEditor(std::optional<ChatFolder> folder);
    void placeMenu(int index, QPoint windowPos);

    Services &m_services;
    QPointer<ui::Navigator> m_root;
    std::unique_ptr<DesktopPane> m_pane;

    QList<Place> m_places;
    QList<ChatFolder> m_folders; // what m_places were made from
    UnreadCounts *m_counts = nullptr;
    int m_chosen = 0;
    bool m_searching = false;
    int m_columnWidth = kStartColumn;

    QWidget *m_rail = nullptr;
    QWidget *m_menu = nullptr;
    ui::ScrollArea *m_railScroll = nullptr;
    QVBoxLayout *m_railList = nullptr;
    QList<RailItem *> m_placeItems;
    RailItem *m_newFolder = nullptr;
    RailItem *m_night = nullptr;
    RailItem *m_settings = nullptr;

    QWidget *m_column = nullptr;
    QWidget *m_searchField = nullptr;
    updates::UpdateStrip *m_updateStrip = nullptr;
    home::ChatListView *m_list = nullptr;
    QString m_listKey;
    QWidget *m_inColumn = nullptr;
    ui::Navigator *m_searchNavigator = nullptr;
    std::unique_ptr<ChatsToPane> m_searchToPane;

    QWidget *m_paneView = nullptr;
    QWidget *m_handle = nullptr;
};

} // namespace quillmar::desktop
