#pragma once
// The kit's one menu: a popup of entries in groups, anchored to a widget, a point or the mouse
// pointer, in the standard look or the desktop's look (its context menus). It is as wide as its
// longest label (between a least and a greatest width), scrolls inside the window when it is
// taller, and takes the keyboard: Up and Down (and Tab, Backtab) move between enabled entries,
// wrapping, Home and End jump, Enter or Space chooses, Escape or a click outside closes without a
// choice. The chosen entry's id is the route's result.
//
// `RightClick` turns a right click (and, where asked, a long press) on a view into a call with the
// pointer's position; `showContextMenu` shows grouped entries there in the desktop's look and
// answers the id of the one picked.

#include "ui/Navigator.h"
#include "ui/RouteResult.h"

#include "ui/Accessible.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace quillmar::ui {

struct MenuItem {
    QVariant id;
    QString label;
    QString icon;  // the icon font's name, or empty
    bool destructive = false;
    bool enabled = true;
    bool separatorBefore = false;
    int emptyGroupsBefore = 0; // groups without entries just before this one: a divider each
    QString subtitle; // a second line, for cards whose rows draw one
    QColor tint;      // the entry's own colour, for cards whose rows draw one
};

enum class MenuStyle { standard, desktop };

// The measures of a menu style.
struct MenuMetrics {
    int rowHeight;
    int ends;      // space above the first and below the last row
    int divider;   // the height a divider between groups takes
    int minWidth, maxWidth;
    int inset;     // the rows' inset from the menu's sides
    int padStart;  // from the row's start to the icon (or the label)
    int iconBox, iconSize, iconGap;
    int padEnd;    // from the label's end to the row's end
    double radius, rowRadius;

    static const MenuMetrics &of(MenuStyle style);
};

// The frame every menu card is painted with: a fill in a shape of rounded corners (all four, or
// only the top two for a card that rises from an edge), a hairline round it, and a soft line of
// shadow along its top for a card whose layer casts no shadow of its own. `PopupMenu` paints its
// card with it, and so do the cards that list live rows of their own (the slash suggestions).
struct MenuCardFrame {
    double radius = 0;
    bool topCornersOnly = false;
    bool hairlineInset = false; // the shape half a pixel in, so a hairline falls on whole pixels
    QColor fill;
    QColor outline;   // invalid: no hairline
    QColor topShadow; // invalid: none; one pixel of it shows above the fill
};
// Paints the frame in `rect` and answers the card's shape, to clip the rows to.
QPainterPath paintMenuCard(QPainter &painter, const QRectF &rect, const MenuCardFrame &frame);

// A card on the menu with a look of its own: its measures in place of the style's, its colours
// (fill, a hairline round it, the highlighted row's and the dividers'), whether it casts the
// menu's shadow (not when the layer under it draws one) and how a row is drawn in place of the
// icon and the label. The keyboard, the pointer and the answer stay the menu's.
struct MenuCardOptions {
    std::optional<MenuMetrics> metrics;
    std::function<QColor(const QWidget *menu)> fill;
    std::function<QColor(const QWidget *menu)> outline; // none, or an invalid colour: no hairline
    std::function<QColor(const QWidget *menu, bool focused)> highlight;
    std::function<QColor(const QWidget *menu)> divider;
    bool shadow = true;
    std::function<void(QPainter &painter, const QWidget *menu, const MenuItem &item, const QRectF &row)> paintRow;
    // Whether a choice or Escape closes the route the menu is on; a card inside a view of its own
    // that closes in its own way answers `chosen` and `dismissed` itself.
    bool closesRoute = true;
};

class PopupMenu : public QWidget, public AccessibleItems {
    Q_OBJECT
public:
    explicit PopupMenu(std::vector<MenuItem> items, MenuStyle style = MenuStyle::standard, QWidget *parent = nullptr);

    const std::vector<MenuItem> &items() const { return m_items; }
    // New entries in place of the shown ones (a list that follows its source); the highlight
    // stays on the entry of the same id when there is one.
    void setItems(std::vector<MenuItem> items);
    MenuStyle menuStyle() const { return m_style; }
    const MenuMetrics &metrics() const { return m_card.metrics ? *m_card.metrics : MenuMetrics::of(m_style); }
    void setCardOptions(MenuCardOptions options);
    std::optional<int> highlighted() const { return m_highlight; }
    void setHighlighted(std::optional<int> index);
    // A view shown above the first entry (the menu owns it).
    void setHeader(QWidget *header);
    QSize sizeHint() const override;
    QRect itemRect(int index) const;      // in the menu's coordinates, scrolled
    // The entries on screen as menu items.
    std::vector<AccessibleItem> accessibleItems() const override;
    QRectF labelRect(int index) const;    // where the entry's label is drawn

    static constexpr int itemHeight = 46; // the standard style's row height
    static constexpr int minWidth = 180;
    static constexpr int maxWidth = 320;

signals:
    // An entry (or the header) chose `id`; the menu's route closes with it.
    void chosen(const QVariant &id);
    // Escape closed the menu without a choice.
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
    int headerHeight() const;
    int rowTop(int index) const; // unscrolled
    int dividersBefore(int index) const;
    int contentHeight() const;
    bool hasIcons() const;
    double labelStart() const;
    int itemAt(QPoint pos) const;
    void step(int direction);
    void choose(int index);
    void close(std::optional<QVariant> result);
    void ensureVisible(int index);
    void scrollTo(int offset);

    std::vector<MenuItem> m_items;
    MenuStyle m_style;
    MenuCardOptions m_card;
    QWidget *m_header = nullptr;
    std::optional<int> m_highlight;
    int m_hoverRow = -1;
    int m_scroll = 0;
};

// One row of the standard menu: it answers `value` when chosen; a danger row draws its icon and
// label in the error colour.
MenuItem menuItem(QVariant value, QString icon, QString label, bool danger = false);
// The rows of all groups as one list, a divider before each non-empty group after the first: never
// a divider at the top, at the bottom or two in a row.
std::vector<MenuItem> menuGroups(const QList<std::vector<MenuItem>> &groups);

// Opens a menu with its top-left corner at `point` (navigator coordinates), or flipped to fit.
RouteResult showMenu(Navigator &navigator, std::vector<MenuItem> items, QPoint point);
// Opens a menu under `anchor` (a widget anywhere over the navigator), aligned to its start.
RouteResult showMenu(Navigator &navigator, std::vector<MenuItem> items, const QWidget *anchor);

// Where a menu of `size` goes for an anchor rectangle inside `area`, 8 px clear of its edges.
QRect placeMenu(const QRect &area, const QRect &anchor, QSize size);

// ---- context menus (the desktop's look)

struct ContextItem {
    QString id;    // what the menu answers when this entry is picked
    QString icon;  // the icon font's name
    QString label;
    bool danger = false; // a destructive entry, shown in red
};

using ContextGroups = QList<QList<ContextItem>>;
// Builds a view shown above the first group; calling `pick` closes the menu with that text.
using ContextHeader = std::function<QWidget *(QWidget *menu, std::function<void(const QString &)> pick)>;

// The entries of `groups` in order, a divider before the first entry of each group after the
// first (empty groups are skipped).
std::vector<MenuItem> contextItems(const ContextGroups &groups);

// Where the menu's top-left corner goes for a click at `click` in a window of `window` (top inset
// `topInset`): right of and below the pointer, flipped left or up where it would not fit, and kept
// 6 clear of the edges.
QPoint placeAtMouse(QPoint click, QSize window, QSize menu, int topInset = 0);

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

} // namespace quillmar::ui
