#pragma once
// The home's tab strip: "All", the kind and folder tabs with their unread counts, and the
// folder-managing tab. A kind or folder tab counts the listed chats with an unread count above 0
// (muted ones count, chats only marked unread do not, the notes chat never does), a bot's chat
// only under "bot". The counts follow the chats one at a time, as the desktop rail's do; the strip
// repaints only when one of them changed.
//
// While the tabs switch, the indicator glides from the label it leaves to the chosen one, taking
// on its width, and the tab standing nearest the switch's value is drawn as the current one; a
// count badge's fill turns to the accent (or from it) over 200 ms as its tab becomes (or stops
// being) that tab.

#include "models/ChatFolder.h"
#include "ui/Tween.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quillmar {
class ChatStore;
class HomeTabs;
class UnreadCounts;
} // namespace quillmar

namespace quillmar::home {

struct HeldTab;

class HomeTabStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 42;

    HomeTabStrip(ChatStore &store, HomeTabs *settings, QWidget *parent = nullptr);

    static constexpr int kBadgeFillMs = 200;

    void setTabs(const QStringList &keys, int current);
    // The switch from tab `from` to tab `to`, at eased progress `t` (1: standing on `to`).
    void setMotion(int from, int to, double t);
    // The steady clock (milliseconds) of the badges' fill; tests step their own.
    void setClock(std::function<qint64()> clock);
    // The tab drawn as the current one: the switch's value rounded.
    int shownTab() const { return m_shown; }
    // The indicator under the labels now, in the strip's coordinates as scrolled.
    QRectF indicatorRect() const;
    // How far a tab's badge fill has turned to the accent (0: `tabBadge`, 1: `accent`).
    double badgeAccent(int index) const;
    const QStringList &keys() const { return m_keys; }
    int current() const { return m_current; }
    QString labelOf(const QString &key) const;
    // The count shown after a tab's label (0: none).
    int countOf(const QString &key) const;
    // A tab's rectangle in the strip's coordinates, as scrolled now.
    QRect tabRect(int index) const;
    // How far the row of tabs is scrolled (the current tab is kept in view).
    int scrollOffset() const { return m_offset; }
    // How often the counts changed since the strip was made.
    int recounts() const { return m_recounts; }

    // The held tab, measured in the root navigator's coordinates: "All" or a key's tab held for
    // half a second (the folder-managing tab has no hold). A held press chooses nothing.
    HeldTab heldTab(int index) const;
    std::function<void(int index)> onChoose;
    std::function<void(const HeldTab &held)> onHold;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void placeFolders();
    void recounted();
    int indexAt(QPoint pos) const;
    void hold();
    void relayout();
    void scrollTo(int offset);
    void keepCurrentInView();
    QRectF labelRect(int index) const; // unscrolled
    void followBadges();

    ChatStore &m_store;
    QPointer<HomeTabs> m_settings;
    QStringList m_keys;
    int m_current = 0;
    int m_from = 0;
    double m_t = 1;
    int m_shown = 0;
    int m_badgeLeft = -1; // the tab whose badge fill turns away from the accent
    ui::Tween m_badgeTurn{1};
    std::function<qint64()> m_clock;
    QTimer m_badgeFrames;
    UnreadCounts *m_counts;
    QStringList m_countKeys; // the key of each counted place, by index
    QList<ChatFolder> m_countedFolders;
    bool m_counted = false;
    QList<QRect> m_rects; // unscrolled
    int m_offset = 0;
    int m_recounts = 0;
    QTimer m_holdTimer;
    int m_pressedIndex = -1;
    QPoint m_pressAt;
    bool m_held = false;
};

} // namespace quillmar::home
