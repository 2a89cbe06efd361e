#pragma once
// The home's tab strip: "All", the kind and folder tabs with their unread counts, and the
// folder-managing tab. The counts are worked out on every store change but the strip repaints
// only when one of them changed.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quillmar {
class ChatStore;
class ThemeController;
struct ChatFolder;
} // namespace quillmar

namespace quillmar::home {

struct HeldTab;

// The unread count of every kind key ("user", "channel", "group", "bot") and folder key
// ("folder-" + id): the listed chats with an unread count above 0 (muted ones count, chats only
// marked unread do not, the notes chat never does), a bot's chat only under "bot".
QHash<QString, int> tabCounts(const ChatStore &store, const QList<ChatFolder> &folders);

class HomeTabStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 42;

    HomeTabStrip(ChatStore &store, ThemeController *settings, QWidget *parent = nullptr);

    void setTabs(const QStringList &keys, int current);
    const QStringList &keys() const { return m_keys; }
    int current() const { return m_current; }
    QString labelOf(const QString &key) const;
    // The count shown after a tab's label (0: none).
    int countOf(const QString &key) const { return m_counts.value(key); }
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
    void recount();
    int indexAt(QPoint pos) const;
    void hold();
    void relayout();
    void scrollTo(int offset);
    void keepCurrentInView();

    ChatStore &m_store;
    QPointer<ThemeController> m_settings;
    QStringList m_keys;
    int m_current = 0;
    QHash<QString, int> m_counts;
    QList<QRect> m_rects; // unscrolled
    int m_offset = 0;
    int m_recounts = 0;
    QTimer m_holdTimer;
    int m_pressedIndex = -1;
    QPoint m_pressAt;
    bool m_held = false;
};

} // namespace quillmar::home
