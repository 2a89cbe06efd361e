#pragma once
// Menus at the mouse pointer for right clicks on chats, messages, people, media and places.
// `RightClick` turns a right click (and, where asked, a long press) on a view into a call with the
// pointer's position; `showContextMenu` shows grouped entries there and answers the id of the one
// picked. The menu takes the keyboard: Up and Down move the highlight (wrapping), Enter or Space
// picks it, Escape or a click outside closes without an answer.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillmar::desktop {

struct ContextItem {
    QString id;    // what the menu answers when this entry is picked
    QString icon;  // the icon font's name
    QString label;
    bool danger = false; // a destructive entry, shown in red
};

using ContextGroups = QList<QList<ContextItem>>;
// Builds a view shown above the first group; calling `pick` closes the menu with that text.
using ContextHeader = std::function<QWidget *(QWidget *menu, std::function<void(const QString &)> pick)>;

// Where the menu's top-left corner goes for a click at `click` in a window of `window` (top inset
// `topInset`): right of and below the pointer, flipped left or up where it would not fit, and kept
// 6 clear of the edges.
QPoint placeAtMouse(QPoint click, QSize window, QSize menu, int topInset = 0);

class ContextMenu : public QWidget {
    Q_OBJECT
public:
    ContextMenu(ContextGroups groups, ContextHeader header = {}, QWidget *parent = nullptr);

    const QList<ContextItem> &entries() const { return m_all; }
    std::optional<int> highlighted() const { return m_highlight; }
    QRect rowRect(int index) const; // in the menu's coordinates, scrolled
    QSize sizeHint() const override;

    static constexpr int kRowHeight = 34;
    static constexpr int kMinWidth = 200;
    static constexpr int kMaxWidth = 300;

signals:
    void picked(const QString &id);
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int contentHeight() const;
    int rowTop(int index) const; // unscrolled
    int rowAt(QPoint pos) const;
    void setHighlight(std::optional<int> index);
    void ensureVisible(int index);

    ContextGroups m_groups;
    QList<ContextItem> m_all;
    QList<int> m_groupOf; // the group of each entry
    QWidget *m_header = nullptr;
    std::optional<int> m_highlight;
    int m_hoverRow = -1;
    int m_scroll = 0;
};

// Shows the menu over the window of `context` (a position in window coordinates) and answers the
// id picked, the text the header picked, or none when it was dismissed or nothing was shown.
QCoro::Task<std::optional<QString>> showContextMenu(QWidget *context, ContextGroups groups, QPoint windowPos,
                                                    ContextHeader header = {});

// Watches a view: a release of the right button calls `onMenu` with the pointer's window
// position, and with `longPress` a press held still for half a second calls it with where the
// press began. The events still reach the view.
class RightClick : public QObject {
    Q_OBJECT
public:
    RightClick(QWidget *view, std::function<void(QPoint windowPos)> onMenu, bool longPress = false);
    static constexpr int kLongPressMs = 500;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_view;
    std::function<void(QPoint)> m_onMenu;
    bool m_longPress;
    QTimer m_timer;
    QPoint m_pressAt;
};

} // namespace quillmar::desktop
