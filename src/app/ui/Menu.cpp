#include "ui/Menu.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmar::ui {

namespace {
constexpr int kVerticalPadding = 8;
constexpr int kSeparator = 9;
constexpr int kMargin = 8;
} // namespace

PopupMenu::PopupMenu(std::vector<MenuItem> items, QWidget *parent) : QWidget(parent), m_items(std::move(items))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    followTheme(this);
    setAccessibleName(QStringLiteral("Menu"));
}

QSize PopupMenu::sizeHint() const
{
    const auto &look = lookOf(this);
    double width = minWidth;
    int height = 2 * kVerticalPadding;
    for (const MenuItem &item : m_items) {
        const double text = textSize(look.popupMenu.text, item.label).width();
        width = std::max(width, 16 + (item.icon.isEmpty() ? 0 : 24 + 12) + text + 24);
        height += itemHeight + (item.separatorBefore ? kSeparator : 0);
    }
    return {int(std::ceil(std::min<double>(width, maxWidth))), height};
}

QRect PopupMenu::itemRect(int index) const
{
    int y = kVerticalPadding;
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (m_items[std::size_t(i)].separatorBefore)
            y += kSeparator;
        if (i == index)
            return QRect(0, y, width(), itemHeight);
        y += itemHeight;
    }
    return {};
}

int PopupMenu::itemAt(QPoint pos) const
{
    for (int i = 0; i < int(m_items.size()); ++i)
        if (itemRect(i).contains(pos))
            return i;
    return -1;
}

void PopupMenu::setHighlighted(int index)
{
    if (index < -1 || index >= int(m_items.size()))
        index = -1;
    if (index == m_highlight)
        return;
    m_highlight = index;
    update();
}

void PopupMenu::step(int direction)
{
    const int count = int(m_items.size());
    if (count == 0)
        return;
    int index = m_highlight;
    for (int tried = 0; tried < count; ++tried) {
        if (index < 0)
            index = direction > 0 ? 0 : count - 1;
        else
            index = (index + direction + count) % count;
        if (m_items[std::size_t(index)].enabled) {
            setHighlighted(index);
            return;
        }
    }
}

void PopupMenu::choose(int index)
{
    if (index < 0 || index >= int(m_items.size()) || !m_items[std::size_t(index)].enabled)
        return;
    const QVariant id = m_items[std::size_t(index)].id;
    emit chosen(id);
    if (auto *navigator = Navigator::of(this))
        if (Route *route = navigator->routeOf(this))
            route->pop(id);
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
        setHighlighted(-1);
        step(1);
        break;
    case Qt::Key_End:
        setHighlighted(-1);
        step(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        choose(m_highlight);
        break;
    default:
        event->ignore(); // Escape travels on to the navigator, which closes the menu
        return;
    }
    event->accept();
}

void PopupMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int index = itemAt(event->position().toPoint());
    if (index >= 0 && m_items[std::size_t(index)].enabled)
        setHighlighted(index);
}

void PopupMenu::leaveEvent(QEvent *)
{
    setHighlighted(-1);
}

void PopupMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        choose(itemAt(event->position().toPoint()));
}

void PopupMenu::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    const auto scheme = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    painter.fillPath(shape, scheme.surfaceContainer);
    painter.setPen(QPen(withOpacity(scheme.outlineVariant, 0.8), 1));
    painter.drawPath(shape);
    for (int i = 0; i < int(m_items.size()); ++i) {
        const MenuItem &item = m_items[std::size_t(i)];
        const QRect row = itemRect(i);
        if (item.separatorBefore)
            painter.fillRect(QRectF(0, row.top() - kSeparator / 2.0 - 0.5, width(), 1), look.divider.color);
        QColor fg = item.destructive ? scheme.error : scheme.onSurface;
        if (!item.enabled)
            fg = withOpacity(scheme.onSurface, 0.38);
        if (i == m_highlight)
            painter.fillRect(row, withOpacity(scheme.onSurface, hasFocus() ? 0.1 : 0.08));
        double x = 16;
        if (!item.icon.isEmpty()) {
            drawIcon(painter, QRectF(x, row.center().y() - 12, 24, 24), item.icon,
                     item.destructive || !item.enabled ? fg : scheme.onSurfaceVariant, 22);
            x += 24 + 12;
        }
        drawText(painter, QRectF(x, row.top(), row.width() - x - 16, row.height()), look.popupMenu.text, item.label,
                 Qt::AlignLeft | Qt::AlignVCenter, 1, fg);
    }
}

QRect placeMenu(const QRect &area, const QRect &anchor, QSize size)
{
    const QRect inner = area.adjusted(kMargin, kMargin, -kMargin, -kMargin);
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
    return openMenu(navigator, std::move(items), QRect(point, QSize(0, 0)));
}

RouteResult showMenu(Navigator &navigator, std::vector<MenuItem> items, const QWidget *anchor)
{
    const QRect rect(anchor->mapTo(anchor->window(), QPoint(0, 0)), anchor->size());
    const QPoint origin = navigator.mapFrom(navigator.window(), rect.topLeft());
    return openMenu(navigator, std::move(items), QRect(origin, rect.size()));
}

} // namespace quillmar::ui
