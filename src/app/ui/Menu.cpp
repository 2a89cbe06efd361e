/*
 * Lays out, paints and drives a pop-up menu, and opens it as a route on a Navigator, either
 * against an anchor or at the mouse. Row geometry is computed from the metrics in unscrolled
 * content coordinates; itemRect subtracts the scroll offset, and painting, hit testing and
 * accessibility all go through it. Mouse and keyboard share one highlight. A choice travels from
 * choose() through the chosen signal to close(), which pops the route with the item's id as its
 * result. The context menu coroutine awaits that result and returns it as text, while RightClick
 * supplies the window position such a menu opens at.
 */
#include "ui/Menu.h"

#include "theme/Palettes.h"
#include "ui/Look.h"
#include "ui/Paint.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmar::ui {

const MenuMetrics &MenuMetrics::of(MenuStyle style)
{
    // The app's drop-down look: rows of 46 with a 21 px icon, 14 to the label and 6 after it,
    // 6 above the first and below the last row, corners of 16.
    static const MenuMetrics standard{PopupMenu::itemHeight, 6, 9, PopupMenu::minWidth, PopupMenu::maxWidth, 0, 16, 21,
                                      21, 14, 6, 16, 0};
    static const MenuMetrics desktop{34, 5, 9, 200, 300, 5, 10, 18, 18, 12, 10, 10, 6};
    return style == MenuStyle::desktop ? desktop : standard;
}

namespace {

theme::TextStyle labelStyle(const QWidget *menu, MenuStyle style)
{
    return style == MenuStyle::desktop ? theme::DesktopType::menuLabel() : lookOf(menu).popupMenu.text;
}

} // namespace

// Connecting chosen to close() here makes closing the first reaction to a choice, since Qt runs
// slots in the order they were connected. Anything that emits chosen therefore closes the menu
// too, including a header's callback.
PopupMenu::PopupMenu(std::vector<MenuItem> items, MenuStyle style, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_style(style)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, and rows would not
    // highlight under a passing pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("Menu"));
    followTheme(this);
    {
        // An elevation of 10; the standard look's shadow is darker over a dark theme.
        const bool dark = style == MenuStyle::standard && lookOf(this).isDark();
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(20);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, int((dark ? 0.70 : 0.35) * 255)));
        setGraphicsEffect(shadow);
    }
    connect(this, &PopupMenu::chosen, this, [this](const QVariant &id) { close(id); });
}

void PopupMenu::setItems(std::vector<MenuItem> items)
{
    // The highlight follows its item by id, not by index, so it stays on the same entry when rows
    // are added or removed above it. If several new items share that id, the last one gets it; if
    // none has it, the highlight is cleared.
    std::optional<QVariant> kept;
    if (m_highlight && *m_highlight < int(m_items.size()))
        kept = m_items[std::size_t(*m_highlight)].id;
    m_items = std::move(items);
    m_highlight.reset();
    // Forgetting the hovered row makes the next mouse move count as entering a row, whatever now
    // lies under the pointer.
    m_hoverRow = -1;
    for (std::size_t i = 0; kept && i < m_items.size(); ++i) {
        if (m_items[i].id == *kept)
            m_highlight = int(i);
    }
    updateGeometry();
    update();
}

void PopupMenu::setCardOptions(MenuCardOptions options)
{
    m_card = std::move(options);
    // Setting a null effect makes Qt delete the installed shadow.
    if (!m_card.shadow)
        setGraphicsEffect(nullptr);
    updateGeometry();
    update();
}

// The menu takes ownership: the previous header is deleted and the new one becomes a child. Null
// just removes the header. Its geometry is set in scrollTo, because it scrolls together with the
// rows.
void PopupMenu::setHeader(QWidget *header)
{
    delete m_header;
    m_header = header;
    if (m_header) {
        m_header->setParent(this);
        // A widget is hidden by setParent, so it has to be shown explicitly.
        m_header->show();
    }
    updateGeometry();
}

int PopupMenu::headerHeight() const
{
    return m_header ? m_header->sizeHint().height() : 0;
}

bool PopupMenu::hasIcons() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const MenuItem &item) { return !item.icon.isEmpty(); });
}

// One item with an icon is enough to indent the labels of all rows, which keeps them in a single
// column.
double PopupMenu::labelStart() const
{
    const MenuMetrics &m = metrics();
    return m.inset + m.padStart + (hasIcons() ? m.iconBox + m.iconGap : 0);
}

// Gives the row's top in content coordinates, before scrolling. The dividers of the row itself lie
// above its top, so the loop includes index. With ends of 6, rows of 46, dividers of 9, no header
// and one separator before row 2, row 2 starts at 6 + 9 + 2 * 46 = 107.
int PopupMenu::rowTop(int index) const
{
    const MenuMetrics &m = metrics();
    int y = m.ends + headerHeight() + (m_header ? m.divider : 0);
    for (int i = 0; i <= index && i < int(m_items.size()); ++i)
        y += dividersBefore(i) * m.divider;
    return y + index * m.rowHeight;
}

// The first row never has dividers of its own; the line under a header is handled separately in
// rowTop and paintEvent. A separator plus two empty groups gives three dividers, and a negative
// group count is treated as zero.
int PopupMenu::dividersBefore(int index) const
{
    if (index <= 0 || index >= int(m_items.size()))
        return 0;
    const MenuItem &item = m_items[std::size_t(index)];
    return (item.separatorBefore ? 1 : 0) + std::max(0, item.emptyGroupsBefore);
}

int PopupMenu::contentHeight() const
{
    const MenuMetrics &m = metrics();
    // With no rows there is no divider under the header either, and rowTop has no last row to
    // measure from.
    if (m_items.empty())
        return 2 * m.ends + headerHeight();
    return rowTop(int(m_items.size()) - 1) + m.rowHeight + m.ends;
}

QSize PopupMenu::sizeHint() const
{
    const MenuMetrics &m = metrics();
    const theme::TextStyle style = labelStyle(this, m_style);
    double widest = m_header ? m_header->sizeHint().width() : 0;
    // Must add up the same paddings that labelRect subtracts, or a label that set the width would
    // not fit its own rectangle.
    const double around = labelStart() + m.padEnd + m.inset;
    for (const MenuItem &item : m_items)
        widest = std::max(widest, around + textSize(style, item.label).width());
    // Rounded up before clamping, so a label of 120.3 px is not given 120 px.
    const int width = std::clamp(int(std::ceil(widest)), m.minWidth, m.maxWidth);
    return {width, contentHeight()};
}

std::vector<AccessibleItem> PopupMenu::accessibleItems() const
{
    std::vector<AccessibleItem> items;
    // Rows scrolled out of view are left out, and a row that is partly visible is reported with
    // its visible part.
    for (int i = 0; i < int(m_items.size()); ++i)
        if (const QRect row = itemRect(i).intersected(rect()); !row.isEmpty())
            items.push_back({m_items[std::size_t(i)].label, {}, row, QAccessible::MenuItem, m_highlight == i,
                             hasFocus() && m_highlight == i});
    return items;
}

QRect PopupMenu::itemRect(int index) const
{
    if (index < 0 || index >= int(m_items.size()))
        return {};
    const MenuMetrics &m = metrics();
    return {m.inset, rowTop(index) - m_scroll, width() - 2 * m.inset, m.rowHeight};
}

QRectF PopupMenu::labelRect(int index) const
{
    const QRect row = itemRect(index);
    if (row.isNull())
        return {};
    const double left = labelStart();
    return {left, double(row.top()), width() - left - metrics().padEnd - metrics().inset, double(row.height())};
}

// Returns -1 for dividers, the header and the padding, which belong to no row. choose() accepts
// that value and ignores it.
int PopupMenu::itemAt(QPoint pos) const
{
    for (int i = 0; i < int(m_items.size()); ++i)
        if (itemRect(i).contains(pos))
            return i;
    return -1;
}

// An index out of range clears the highlight. Setting a new one also scrolls its row into view,
// whether it came from the keyboard or from the mouse.
void PopupMenu::setHighlighted(std::optional<int> index)
{
    if (index && (*index < 0 || *index >= int(m_items.size())))
        index.reset();
    if (index == m_highlight)
        return;
    m_highlight = index;
    if (index)
        ensureVisible(*index);
    update();
}

// Scrolls no further than needed and leaves the end padding beyond the row. In a menu 100 high at
// scroll 0, a row from 90 to 124 with ends of 5 gives 124 + 5 - 100 = 29. A row that is fully
// visible leaves the offset as it is.
void PopupMenu::ensureVisible(int index)
{
    const MenuMetrics &m = metrics();
    const int top = rowTop(index), bottom = top + m.rowHeight;
    int scroll = m_scroll;
    if (top - scroll < 0)
        scroll = top - m.ends;
    else if (bottom - scroll > height())
        scroll = bottom + m.ends - height();
    scrollTo(scroll);
}

void PopupMenu::scrollTo(int offset)
{
    // The inner max keeps the upper bound at 0 when the content fits, so a short menu cannot
    // scroll and clamp gets a valid range.
    m_scroll = std::clamp(offset, 0, std::max(0, contentHeight() - height()));
    if (m_header)
        m_header->setGeometry(0, metrics().ends - m_scroll, width(), headerHeight());
    update();
}

// Moves to the next enabled row in the given direction, wrapping at the ends. Without a highlight
// it starts at the first or last row. It tries each row at most once, so a menu with nothing
// enabled ends the loop without a change.
void PopupMenu::step(int direction)
{
    const int count = int(m_items.size());
    int index = m_highlight.value_or(-1);
    for (int tried = 0; tried < count; ++tried) {
        // Adding count keeps the remainder from going negative: from row 0 of 5 going up, (0 - 1 +
        // 5) % 5 = 4.
        index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
        if (m_items[std::size_t(index)].enabled) {
            setHighlighted(index);
            return;
        }
    }
}

void PopupMenu::choose(int index)
{
    // Guards mouse and keyboard alike: a click beside the rows arrives as -1, and disabled rows do
    // not emit.
    if (index < 0 || index >= int(m_items.size()) || !m_items[std::size_t(index)].enabled)
        return;
    emit chosen(m_items[std::size_t(index)].id);
}

void PopupMenu::close(std::optional<QVariant> result)
{
    // A menu that does not close its route still emits chosen and dismissed, and leaves it to its
    // listeners to react.
    if (!m_card.closesRoute)
        return;
    if (auto *navigator = Navigator::of(this))
        if (Route *route = navigator->routeOf(this)) {
            // Popping without a value tells the opener that nothing was chosen. An item's id
            // counts as a result even when it is an empty QVariant.
            if (result)
                route->pop(*result);
            else
                route->pop();
        }
}

void PopupMenu::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Tab:
        step(1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        step(-1);
        break;
    case Qt::Key_Home:
        // With the highlight gone, step() starts from the very first row and skips disabled ones.
        // End does the same from the last row.
        m_highlight.reset();
        step(1);
        break;
    case Qt::Key_End:
        m_highlight.reset();
        step(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_highlight)
            choose(*m_highlight);
        break;
    case Qt::Key_Escape:
        emit dismissed();
        close(std::nullopt);
        break;
    default:
        // Ignored keys go on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
}

void PopupMenu::mouseMoveEvent(QMouseEvent *event)
{
    int row = itemAt(event->position().toPoint());
    if (row >= 0 && !m_items[std::size_t(row)].enabled)
        row = -1;
    // Moving within the same row changes nothing, so a small mouse movement does not take the
    // highlight back after the arrow keys have moved it elsewhere.
    if (row == m_hoverRow)
        return;
    // Leaving a row clears the highlight only while that row still holds it (not the keyboard's).
    if (m_hoverRow >= 0 && m_highlight == m_hoverRow)
        setHighlighted(std::nullopt);
    m_hoverRow = row;
    if (m_style == MenuStyle::desktop)
        setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (row >= 0)
        setHighlighted(row);
}

void PopupMenu::leaveEvent(QEvent *)
{
    if (m_hoverRow >= 0 && m_highlight == m_hoverRow)
        setHighlighted(std::nullopt);
    // Coming back to the same row then counts as a new entry and highlights it again.
    m_hoverRow = -1;
}

void PopupMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // The row under the pointer at release is the one chosen, regardless of where the button went
    // down.
    if (event->button() == Qt::LeftButton)
        choose(itemAt(event->position().toPoint()));
}

void PopupMenu::wheelEvent(QWheelEvent *event)
{
    // A wheel notch of 120 scrolls 40 px. The event is accepted even at the ends, so it does not
    // pass on to a parent.
    scrollTo(m_scroll - event->angleDelta().y() / 3);
    event->accept();
}

void PopupMenu::resizeEvent(QResizeEvent *)
{
    // A new height changes how far the menu may scroll, and the header needs the new width;
    // scrollTo takes care of both.
    scrollTo(m_scroll);
}

void PopupMenu::showEvent(QShowEvent *)
{
    // Focus is needed for the keys to arrive, and paintEvent also uses it to pick the highlight's
    // strength.
    setFocus(Qt::PopupFocusReason);
}

// Returns the outline of the card's body so that the caller can clip its content to it. An invalid
// colour for the top shadow or the outline leaves that part out.
QPainterPath paintMenuCard(QPainter &painter, const QRectF &rect, const MenuCardFrame &frame)
{
    const auto shapeIn = [&frame](const QRectF &box) {
        return frame.topCornersOnly ? topRoundedRect(box, frame.radius) : roundedRect(box, frame.radius);
    };
    // Half a pixel inward puts the centre of a 1 px pen on pixel centres, so the outline stays
    // crisp and inside the rectangle.
    QRectF box = frame.hairlineInset ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect;
    if (frame.topShadow.isValid()) {
        painter.fillPath(shapeIn(box), frame.topShadow);
        // The body starts one pixel lower than the shape just filled, which leaves a strip of the
        // shadow colour along the top edge.
        box.adjust(0, 1, 0, 0);
    }
    const QPainterPath shape = shapeIn(box);
    painter.fillPath(shape, frame.fill);
    if (frame.outline.isValid()) {
        painter.save();
        painter.setPen(QPen(frame.outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        painter.restore();
    }
    return shape;
}

void PopupMenu::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    const auto scheme = schemeOf(this);
    const MenuMetrics &m = metrics();
    const bool desktop = m_style == MenuStyle::desktop;
    const bool dark = look.isDark();
    const theme::DesktopColors &colours = theme::DesktopColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    MenuCardFrame frame;
    frame.radius = m.radius;
    frame.hairlineInset = !desktop;
    // A fill from the card options wins over both styles. The faint outline below is a default for
    // the standard look on a dark theme, and is dropped as soon as a custom fill is given.
    frame.fill = m_card.fill ? m_card.fill(this)
                 : desktop   ? colours.menu
                 : dark      ? QColor(0x1C2630)
                             : QColor(Qt::white);
    frame.outline = m_card.outline                       ? m_card.outline(this)
                    : !desktop && dark && !m_card.fill ? withOpacity(QColor(Qt::white), 0.06)
                                                       : QColor();
    const QPainterPath shape = paintMenuCard(painter, QRectF(rect()), frame);
    // Keeps highlights and divider lines from painting over the rounded corners.
    painter.setClipPath(shape);
    const QColor line = m_card.divider ? m_card.divider(this)
                        : desktop      ? withOpacity(scheme.outlineVariant, dark ? 0.35 : 0.6)
                                       : look.divider.color;
    const QColor danger = desktop ? colours.danger : scheme.error;
    const theme::TextStyle style = labelStyle(this, m_style);
    const bool icons = hasIcons();
    for (int i = 0; i < int(m_items.size()); ++i) {
        const MenuItem &item = m_items[std::size_t(i)];
        const QRect row = itemRect(i);
        const int dividers = i == 0 && m_header ? 1 : dividersBefore(i);
        // Lines are stacked upward from the row, each centred in its own gap. With a divider of 9
        // and a row top of 100, the first covers 95 to 96 and the next 86 to 87. This comes before
        // the visibility test because the lines of a row just below the edge may still be in view.
        for (int k = 0; k < dividers; ++k)
            painter.fillRect(QRectF(0, row.top() - k * m.divider - m.divider / 2.0 - 0.5, width(), 1), line);
        if (!row.intersects(rect()))
            continue;
        if (m_highlight == i) {
            if (m_card.highlight)
                painter.fillPath(roundedRect(QRectF(row), m.rowRadius), m_card.highlight(this, hasFocus()));
            else if (desktop)
                painter.fillPath(roundedRect(QRectF(row), m.rowRadius), colours.menuHighlight);
            else
                painter.fillRect(row, withOpacity(scheme.onSurface, hasFocus() ? 0.1 : 0.08));
        }
        // A custom painter replaces icon and label, but draws on top of the highlight painted
        // above.
        if (m_card.paintRow) {
            m_card.paintRow(painter, this, item, QRectF(row));
            continue;
        }
        QColor fg = item.destructive ? danger : scheme.onSurface;
        // Disabled wins over destructive, so a disabled destructive item is shown faded and not in
        // the danger colour.
        if (!item.enabled)
            fg = withOpacity(scheme.onSurface, 0.38);
        if (icons && !item.icon.isEmpty()) {
            const QRectF box(row.left() + m.padStart, row.top() + (m.rowHeight - m.iconBox) / 2.0, m.iconBox, m.iconBox);
            drawIcon(painter, box, item.icon, item.destructive || !item.enabled ? fg : scheme.onSurfaceVariant,
                     m.iconSize);
        }
        drawText(painter, labelRect(i), style, item.label, Qt::AlignLeft | Qt::AlignVCenter, 1, fg);
    }
}

// Opens below the anchor, or above it if there is no room below and the whole menu fits above;
// otherwise the clamp shifts it into the area. In an area 400 high, an anchor from y 350 with
// height 20 and a menu of 100: 370 + 100 exceeds 392, so y becomes 250.
QRect placeMenu(const QRect &area, const QRect &anchor, QSize size)
{
    constexpr int kMargin = 8;
    const QRect inner = area.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // Limiting the size first keeps the clamp ranges below valid. A menu that is cut down here
    // scrolls.
    size = size.boundedTo(inner.size());
    int x = anchor.left();
    int y = anchor.bottom() + 1;
    if (y + size.height() > inner.bottom() + 1 && anchor.top() - size.height() >= inner.top())
        y = anchor.top() - size.height(); // no room below: open above
    x = std::clamp(x, inner.left(), inner.right() + 1 - size.width());
    y = std::clamp(y, inner.top(), inner.bottom() + 1 - size.height());
    return {QPoint(x, y), size};
}

namespace {
RouteResult openMenu(Navigator &navigator, std::vector<MenuItem> items, QRect anchor)
{
    auto *menu = new PopupMenu(std::move(items));
    PopupOptions options;
    options.barrierOpacity = 0; // a menu does not dim the page
    options.barrierLabel = QStringLiteral("Close menu");
    options.motion = PopupMotion::Fade;
    options.duration = std::chrono::milliseconds(120);
    options.reverseDuration = std::chrono::milliseconds(90);
    options.place = [anchor](const QRect &area, QWidget *widget) { return placeMenu(area, anchor, widget->sizeHint()); };
    return navigator.pushPopup(menu, std::move(options));
}
} // namespace

RouteResult showMenu(Navigator &navigator, std::vector<MenuItem> items, QPoint point)
{
    // An empty rectangle has its bottom() at y - 1, so the + 1 in placeMenu opens the menu exactly
    // at the point.
    return openMenu(navigator, std::move(items), QRect(point, QSize(0, 0)));
}

RouteResult showMenu(Navigator &navigator, std::vector<MenuItem> items, const QWidget *anchor)
{
    // The anchor need not be inside the navigator, so its position goes through the window, an
    // ancestor of both. This requires that they share the same window.
    const QRect rect(anchor->mapTo(anchor->window(), QPoint(0, 0)), anchor->size());
    const QPoint origin = navigator.mapFrom(navigator.window(), rect.topLeft());
    return openMenu(navigator, std::move(items), QRect(origin, rect.size()));
}

// ---- context menus

MenuItem menuItem(QVariant value, QString icon, QString label, bool danger)
{
    MenuItem item;
    item.id = std::move(value);
    item.icon = std::move(icon);
    item.label = std::move(label);
    item.destructive = danger;
    return item;
}

std::vector<MenuItem> menuGroups(const QList<std::vector<MenuItem>> &groups)
{
    std::vector<MenuItem> items;
    for (const std::vector<MenuItem> &group : groups) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            MenuItem item = group[i];
            // Overwrites what the item carried. Empty groups add nothing, so they cause neither a
            // doubled line nor one at the top.
            item.separatorBefore = i == 0 && !items.empty();
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::vector<MenuItem> contextItems(const ContextGroups &groups)
{
    std::vector<MenuItem> items;
    for (const QList<ContextItem> &group : groups) {
        bool first = true;
        for (const ContextItem &entry : group) {
            MenuItem item;
            item.id = entry.id;
            item.label = entry.label;
            item.icon = entry.icon;
            item.destructive = entry.danger;
            item.separatorBefore = first && !items.empty();
            items.push_back(std::move(item));
            first = false;
        }
    }
    return items;
}

// Puts the menu 2 px right of and below the click, or on the other side if it would come within 6
// px of the edge. With a window 800 wide and a menu of 200, a click at x 700 gives 902 > 794, so x
// becomes 700 - 200 - 2 = 498.
QPoint placeAtMouse(QPoint click, QSize window, QSize menu, int topInset)
{
    const int W = window.width(), H = window.height();
    const int w = std::min(menu.width(), W), h = std::min(menu.height(), H);
    int x = click.x() + 2;
    if (x + w > W - 6)
        x = click.x() - w - 2;
    // The max keeps the bounds in order when the menu nearly fills the window; std::clamp is
    // undefined if the lower bound exceeds the upper.
    x = std::clamp(x, 6, std::max(6, W - w - 6));
    int y = click.y() + 2;
    if (y + h > H - 6)
        y = click.y() - h - 2;
    y = std::clamp(y, topInset + 6, std::max(topInset + 6, H - h - 6));
    return {x, y};
}

// Returns the chosen id as text. No value means that the menu was dismissed, that there was
// nothing to show, that no navigator was found, or that the id cannot be converted to a string.
QCoro::Task<std::optional<QString>> showContextMenu(QWidget *context, ContextGroups groups, QPoint windowPos,
                                                    ContextHeader header)
{
    // Once empty groups are gone, an empty list means that there are no items at all. A header
    // alone is still enough to open the menu.
    groups.removeIf([](const QList<ContextItem> &group) { return group.isEmpty(); });
    if (groups.isEmpty() && !header)
        co_return std::nullopt;
    Navigator *navigator = context ? Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *menu = new PopupMenu(contextItems(groups), MenuStyle::desktop);
    if (header) {
        // The header may keep this callback longer than the menu lives; the guard turns a late
        // call into nothing.
        QPointer<PopupMenu> guard(menu);
        menu->setHeader(header(menu, [guard](const QString &text) {
            if (guard)
                emit guard->chosen(QVariant(text));
        }));
    }
    const QPoint click = navigator->mapFrom(navigator->window(), windowPos);
    PopupOptions options;
    options.name = QStringLiteral("context-menu");
    options.barrierOpacity = 0;
    options.barrierLabel = QStringLiteral("Close menu");
    options.motion = PopupMotion::FadeScale;
    options.duration = std::chrono::milliseconds(120);
    options.reverseDuration = std::chrono::milliseconds(80);
    options.place = [click](const QRect &area, QWidget *content) {
        QSize size = content->sizeHint();
        size.setWidth(std::min(size.width(), area.width()));
        // A menu taller than the area is cut to fit, with some room at the edges, and scrolls its
        // rows.
        size.setHeight(std::min(size.height(), area.height() - 16));
        return QRect(area.topLeft() + placeAtMouse(click, area.size(), size), size);
    };
    RouteResult result = navigator->pushPopup(menu, std::move(options));
    const std::optional<QVariant> answer = co_await result;
    if (!answer || !answer->canConvert<QString>())
        co_return std::nullopt;
    co_return answer->toString();
}

// The helper is a child of the view and is destroyed with it. The callback gets window
// coordinates, the kind showContextMenu expects. The press position is kept in view coordinates
// and mapped when the timer fires.
RightClick::RightClick(QWidget *view, std::function<void(QPoint)> onMenu, bool longPress)
    : QObject(view), m_view(view), m_onMenu(std::move(onMenu)), m_longPress(longPress)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kLongPressMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_onMenu && m_view)
            m_onMenu(m_view->mapTo(m_view->window(), m_pressAt));
    });
    view->installEventFilter(this);
}

bool RightClick::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view || !m_onMenu)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_longPress && mouse->button() == Qt::LeftButton) {
            m_pressAt = mouse->position().toPoint();
            m_timer.start();
        }
        break;
    }
    case QEvent::MouseMove:
        // Small jitter does not cancel a long press: a move by (4, 4) has length 8 and keeps the
        // timer, (5, 4) stops it.
        if (m_timer.isActive()
            && (static_cast<QMouseEvent *>(event)->position().toPoint() - m_pressAt).manhattanLength() > 8)
            m_timer.stop();
        break;
    case QEvent::MouseButtonRelease: {
        // Releasing any button before the timeout ends the long press, so a normal click opens no
        // menu. The right button opens it on release, not on press.
        m_timer.stop();
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton)
            m_onMenu(m_view->mapTo(m_view->window(), mouse->position().toPoint()));
        break;
    }
    default: break;
    }
    return false; // the view still gets every event
}

} // namespace quillmar::ui
