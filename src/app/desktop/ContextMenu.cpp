/*
 * Shows a menu of grouped rows at a point of the window and hands back the id of the picked row,
 * or nothing. showContextMenu pushes the menu as a popup and waits; a pick or a dismissal pops
 * that route, which resumes the wait. Inside the menu the groups are flattened into one list of
 * rows, and painting, hit testing, sizing and scrolling take their positions from the same row
 * arithmetic. Keyboard and mouse share one highlight. A separate event filter turns a right click
 * or a long press on a view into the window position for such a menu.
 */
#include "desktop/ContextMenu.h"

#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace quillmar::desktop {

namespace {
// Height of the gap between groups; the one-pixel line is painted in its middle, with 4 pixels
// free on either side.
constexpr int kDivider = 9;
constexpr int kEnds = 5; // space above the first and below the last row

theme::TextStyle labelStyle()
{
    theme::TextStyle s;
    s.families = theme::fonts::textFamilies();
    s.size = 13.5;
    s.weight = 400;
    s.lineHeight = 1.25;
    return s;
}
} // namespace

// Puts the menu 2 pixels right of and below the click, flips it to the other side where it would
// pass the 6-pixel margin, then clamps it. In an 800 by 600 window with no inset, a 200 by 300
// menu clicked at (700, 500) would end at 902 and 802, so it flips to (498, 198). The max in each
// clamp keeps the bounds ordered when the menu nearly fills the window.
QPoint placeAtMouse(QPoint click, QSize window, QSize menu, int topInset)
{
    const int W = window.width(), H = window.height();
    const int w = std::min(menu.width(), W), h = std::min(menu.height(), H);
    int x = click.x() + 2;
    if (x + w > W - 6)
        x = click.x() - w - 2;
    x = std::clamp(x, 6, std::max(6, W - w - 6));
    int y = click.y() + 2;
    if (y + h > H - 6)
        y = click.y() - h - 2;
    y = std::clamp(y, topInset + 6, std::max(topInset + 6, H - h - 6));
    return {x, y};
}

ContextMenu::ContextMenu(ContextGroups groups, ContextHeader header, QWidget *parent)
    : QWidget(parent)
{
    // Empty groups are dropped first, as each remaining group after the first gets a divider.
    for (const QList<ContextItem> &group : groups)
        if (!group.isEmpty())
            m_groups.append(group);
    for (int g = 0; g < m_groups.size(); ++g)
        for (const ContextItem &item : m_groups[g]) {
            // m_all and m_groupOf grow together, so one index finds both a row and its group.
            m_all.append(item);
            m_groupOf.append(g);
        }
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    if (header) {
        // Text picked in the header leaves through the same signal as a row's id, so the caller
        // gets either as the answer. The factory may return null, which leaves the menu without a
        // header.
        m_header = header(this, [this](const QString &text) { Q_EMIT picked(text); });
        if (m_header) {
            m_header->setParent(this);
            m_header->show();
        }
    }
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(20); // an elevation of 10
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, int(0.35 * 255)));
    setGraphicsEffect(shadow);
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, qOverload<>(&QWidget::update));
}

// Gives the top in content coordinates, before scrolling. Without a header and with groups of two
// and three rows, index 2 is in group 1 and starts at 5 + 9 plus two row heights.
int ContextMenu::rowTop(int index) const
{
    int y = kEnds + (m_header ? m_header->sizeHint().height() : 0);
    const int group = m_groupOf.value(index);
    // A divider before every group but the first, and before the first too under a header.
    y += (group + (m_header ? 1 : 0)) * kDivider;
    return y + index * kRowHeight;
}

int ContextMenu::contentHeight() const
{
    // With no rows there is no last row to measure from, so only the header and the end spaces
    // count.
    if (m_all.isEmpty())
        return kEnds * 2 + (m_header ? m_header->sizeHint().height() : 0);
    return rowTop(int(m_all.size()) - 1) + kRowHeight + kEnds;
}

QSize ContextMenu::sizeHint() const
{
    const theme::TextStyle style = labelStyle();
    double widest = m_header ? m_header->sizeHint().width() : 0;
    // The sum follows the painted row: outer margin 5, padding 10, icon 18, gap 12, the label,
    // then 10 and 5 again. A label 100.2 wide needs 160.2, rounded up to 161 before the width
    // limits apply.
    for (const ContextItem &item : m_all)
        widest = std::max(widest, 5 + 10 + 18 + 12 + ui::textSize(style, item.label).width() + 10 + 5);
    const int width = std::clamp(int(std::ceil(widest)), kMinWidth, kMaxWidth);
    return {width, contentHeight()};
}

QRect ContextMenu::rowRect(int index) const
{
    return {5, rowTop(index) - m_scroll, width() - 10, kRowHeight};
}

// Gives -1 over dividers, the end spaces, the side margins and the header.
int ContextMenu::rowAt(QPoint pos) const
{
    for (int i = 0; i < int(m_all.size()); ++i)
        if (rowRect(i).contains(pos))
            return i;
    return -1;
}

void ContextMenu::setHighlight(std::optional<int> index)
{
    if (m_highlight == index)
        return;
    m_highlight = index;
    if (index)
        ensureVisible(*index);
    update();
}

void ContextMenu::ensureVisible(int index)
{
    // Scrolls just far enough to show the row, plus the 5-pixel end space. With a height of 200
    // and a row ending at 260, the scroll becomes 65. The clamp then keeps it within the content;
    // for the first row without a header it ends at 0.
    const int top = rowTop(index), bottom = top + kRowHeight;
    if (top - m_scroll < 0)
        m_scroll = top - kEnds;
    else if (bottom - m_scroll > height())
        m_scroll = bottom + kEnds - height();
    m_scroll = std::clamp(m_scroll, 0, std::max(0, contentHeight() - height()));
}

void ContextMenu::resizeEvent(QResizeEvent *)
{
    if (m_header)
        m_header->setGeometry(0, kEnds - m_scroll, width(), m_header->sizeHint().height());
    m_scroll = std::clamp(m_scroll, 0, std::max(0, contentHeight() - height()));
}

void ContextMenu::showEvent(QShowEvent *)
{
    setFocus(Qt::PopupFocusReason);
}

void ContextMenu::paintEvent(QPaintEvent *)
{
    const bool dark = theme::themeOf(this).isDark();
    const theme::ColorScheme scheme = ui::schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = ui::roundedRect(QRectF(rect()), 10);
    painter.fillPath(shape, dark ? QColor::fromRgba(0xFF232E3C) : QColor(Qt::white));
    // Rows scrolled partly out of view must not paint over the rounded corners.
    painter.setClipPath(shape);
    const QColor line = ui::withOpacity(scheme.outlineVariant, dark ? 0.35 : 0.6);
    const QColor danger = QColor::fromRgba(dark ? 0xFFFF7A7A : 0xFFD92D20);
    const theme::TextStyle style = labelStyle();
    for (int i = 0; i < int(m_all.size()); ++i) {
        const QRect row = rowRect(i);
        const bool firstOfGroup = i == 0 || m_groupOf[i] != m_groupOf[i - 1];
        // This condition must agree with the dividers counted in rowTop, or the line would land on
        // a row. It comes before the visibility check because the gap can be in view while its row
        // is not.
        if (firstOfGroup && (m_groupOf[i] > 0 || m_header))
            painter.fillRect(QRectF(0, row.top() - kDivider / 2.0 - 0.5, width(), 1), line);
        if (!row.intersects(rect()))
            continue;
        const ContextItem &item = m_all[i];
        if (m_highlight == i)
            painter.fillPath(ui::roundedRect(QRectF(row), 6),
                             dark ? QColor(255, 255, 255, int(0.07 * 255)) : QColor::fromRgba(0xFFF1F3F5));
        const QColor fg = item.danger ? danger : scheme.onSurface;
        const QColor icon = item.danger ? danger : scheme.onSurfaceVariant;
        ui::drawIcon(painter, QRectF(row.left() + 10, row.top() + (kRowHeight - 18) / 2.0, 18, 18), item.icon, icon, 18);
        const double x = row.left() + 10 + 18 + 12;
        ui::drawText(painter, QRectF(x, row.top(), row.right() - 10 - x, kRowHeight), style, item.label,
                     Qt::AlignLeft | Qt::AlignVCenter, 1, fg);
    }
}

void ContextMenu::keyPressEvent(QKeyEvent *event)
{
    const int count = int(m_all.size());
    switch (event->key()) {
    case Qt::Key_Down:
        // Both arrows wrap around: with five rows, Up from row 0 gives (0 + 5 - 1) % 5 = 4. With
        // no highlight yet, Down starts at the first row and Up at the last.
        if (count > 0)
            setHighlight(m_highlight ? (*m_highlight + 1) % count : 0);
        event->accept();
        return;
    case Qt::Key_Up:
        if (count > 0)
            setHighlight(m_highlight ? (*m_highlight + count - 1) % count : count - 1);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_highlight) {
            event->accept();
            Q_EMIT picked(m_all[*m_highlight].id);
            return;
        }
        break;
    case Qt::Key_Escape:
        event->accept();
        Q_EMIT dismissed();
        return;
    default: break;
    }
    event->ignore();
}

void ContextMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    // Movement within one row changes nothing, so a highlight moved by the arrow keys survives
    // small mouse movements.
    if (row == m_hoverRow)
        return;
    // Leaving a row clears the highlight only while that row still holds it.
    if (m_hoverRow >= 0 && m_highlight == m_hoverRow)
        setHighlight(std::nullopt);
    m_hoverRow = row;
    setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (row >= 0)
        setHighlight(row);
}

void ContextMenu::leaveEvent(QEvent *)
{
    if (m_hoverRow >= 0 && m_highlight == m_hoverRow)
        setHighlight(std::nullopt);
    m_hoverRow = -1;
}

void ContextMenu::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    // Only the place of the release counts; on a divider or margin the row is -1 and the menu
    // stays open.
    if (event->button() == Qt::LeftButton && row >= 0)
        Q_EMIT picked(m_all[row].id);
}

void ContextMenu::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch of 120 units moves the rows by 40 pixels. When everything fits, the
    // upper bound is 0 and nothing scrolls.
    m_scroll = std::clamp(m_scroll - event->angleDelta().y() / 3, 0, std::max(0, contentHeight() - height()));
    if (m_header)
        m_header->move(0, kEnds - m_scroll);
    update();
    event->accept();
}

QCoro::Task<std::optional<QString>> showContextMenu(QWidget *context, ContextGroups groups, QPoint windowPos,
                                                    ContextHeader header)
{
    groups.removeIf([](const QList<ContextItem> &group) { return group.isEmpty(); });
    if (groups.isEmpty() && !header)
        co_return std::nullopt;
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *menu = new ContextMenu(std::move(groups), std::move(header));
    const QPoint click = navigator->mapFrom(navigator->window(), windowPos);
    ui::PopupOptions options;
    options.name = QStringLiteral("context-menu");
    options.barrierOpacity = 0;
    options.barrierLabel = QStringLiteral("Close menu");
    options.motion = ui::PopupMotion::FadeScale;
    options.duration = std::chrono::milliseconds(120);
    options.reverseDuration = std::chrono::milliseconds(80);
    // The height leaves 16 pixels of the area free, so a menu too long for it still keeps its
    // 6-pixel margins and scrolls inside. In an area 600 high, a menu of 700 is cut to 584.
    options.place = [click](const QRect &area, QWidget *content) {
        QSize size = content->sizeHint();
        size.setWidth(std::min(size.width(), area.width()));
        size.setHeight(std::min(size.height(), area.height() - 16));
        return QRect(area.topLeft() + placeAtMouse(click, area.size(), size), size);
    };
    ui::RouteResult result = navigator->pushPopup(menu, std::move(options));
    QPointer<ContextMenu> guard(menu);
    // The route is looked up at the moment of the pick, and the guard covers a menu that has
    // already been deleted.
    QObject::connect(menu, &ContextMenu::picked, menu, [guard](const QString &id) {
        if (ui::Navigator *nav = guard ? ui::Navigator::of(guard) : nullptr)
            if (ui::Route *route = nav->routeOf(guard))
                route->pop(QVariant(id));
    });
    QObject::connect(menu, &ContextMenu::dismissed, menu, [guard] {
        if (ui::Navigator *nav = guard ? ui::Navigator::of(guard) : nullptr)
            if (ui::Route *route = nav->routeOf(guard))
                route->pop();
    });
    const std::optional<QVariant> answer = co_await result;
    // A route popped without a value, as Escape does, ends as no choice. After the wait only the
    // answer is used, since the menu may be gone.
    if (!answer || !answer->canConvert<QString>())
        co_return std::nullopt;
    co_return answer->toString();
}

// The view is the parent, so the filter lives no longer than the view it watches.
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
        // A held press survives a drift of up to 8 pixels, counted as horizontal plus vertical:
        // (4, 4) keeps the timer running, (5, 4) stops it.
        if (m_timer.isActive() &&
            (static_cast<QMouseEvent *>(event)->position().toPoint() - m_pressAt).manhattanLength() > 8)
            m_timer.stop();
        break;
    case QEvent::MouseButtonRelease: {
        // Any release ends a pending long press; the right button opens the menu here, on release,
        // not on press.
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

} // namespace quillmar::desktop
