#pragma once
// Popup menus anchored to a point or a widget. The menu opens below the anchor (above it when
// there is no room, shifted to stay inside the navigator), takes the keyboard: Up and Down move
// between enabled items (wrapping), Home and End jump, Enter or Space chooses, Escape or a click
// outside closes without a choice. The chosen item's id is the route's result.

#include "ui/Navigator.h"
#include "ui/RouteResult.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <vector>

class QVariantAnimation;

namespace quillmar::ui {

struct MenuItem {
    QVariant id;
    QString label;
    QString icon;  // the icon font's name, or empty
    bool destructive = false;
    bool enabled = true;
    bool separatorBefore = false;
};

class PopupMenu : public QWidget {
    Q_OBJECT
public:
    explicit PopupMenu(std::vector<MenuItem> items, QWidget *parent = nullptr);

    const std::vector<MenuItem> &items() const { return m_items; }
    int highlighted() const { return m_highlight; }
    void setHighlighted(int index);
    QSize sizeHint() const override;
    QRect itemRect(int index) const;

    static constexpr int itemHeight = 44;
    static constexpr int minWidth = 180;
    static constexpr int maxWidth = 320;

signals:
    void chosen(const QVariant &id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int itemAt(QPoint pos) const;
    void step(int direction);
    void choose(int index);

    std::vector<MenuItem> m_items;
    int m_highlight = -1;
};

// Opens a menu with its top-left corner at `point` (navigator coordinates), or flipped to fit.
RouteResult showMenu(Navigator &navigator, std::vector<MenuItem> items, QPoint point);
// Opens a menu under `anchor` (a widget anywhere over the navigator), aligned to its start.
RouteResult showMenu(Navigator &navigator, std::vector<MenuItem> items, const QWidget *anchor);

// Where a menu of `size` goes for an anchor rectangle inside `area`, 8 px clear of its edges.
QRect placeMenu(const QRect &area, const QRect &anchor, QSize size);

} // namespace quillmar::ui
