/*
 * Shows content in a sheet at the bottom edge that can be pulled down to close. showBottomSheet()
 * wraps the content and pushes the sheet onto the navigator as a popup; the sheet finds its Route
 * again through route(). A press records the start, moves feed dragTo() and the velocity, and the
 * release settles the outcome with endDrag(). sizeHint(), heightForWidth() and resizeEvent() count
 * the same insets, topInset() above and 16 px below, and must change together.
 */
#include "ui/BottomSheet.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace quillmar::ui {

namespace {
constexpr int kHandleArea = 28;
}

BottomSheet::BottomSheet(QWidget *content, SheetOptions options, QWidget *parent)
    : QWidget(parent), m_content(content), m_options(std::move(options))
{
    content->setParent(this);
    followTheme(this);
    m_clock.start();
}

int BottomSheet::topInset() const
{
    return m_options.showHandle ? kHandleArea : 16;
}

QSize BottomSheet::sizeHint() const
{
    const QSize content = m_content->sizeHint();
    return {std::max(content.width(), 320), content.height() + topInset() + 16};
}

int BottomSheet::heightForWidth(int width) const
{
    int content = m_content->sizeHint().height();
    // Content that wraps can need more height at this width than its size hint says, so the larger
    // value counts.
    if (m_content->hasHeightForWidth())
        content = std::max(content, m_content->heightForWidth(width));
    return content + topInset() + 16;
}

void BottomSheet::resizeEvent(QResizeEvent *)
{
    m_content->setGeometry(0, topInset(), width(), std::max(0, height() - topInset() - 16));
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    const auto scheme = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The sheet's own look: surface container low, top corners rounded (bottom corners square).
    const QColor background = &look == &theme::CurrentTheme::instance().theme() ? scheme.surfaceContainerLow
                                                                               : look.bottomSheet.background;
    painter.fillPath(topRoundedRect(QRectF(rect()), look.bottomSheet.topRadius), background);
    if (m_options.showHandle) {
        const QRectF handle(width() / 2.0 - 16, 11, 32, 4);
        painter.fillPath(roundedRect(handle, 2), withOpacity(scheme.onSurfaceVariant, 0.4));
    }
}

Route *BottomSheet::route() const
{
    auto *navigator = Navigator::of(this);
    return navigator ? navigator->routeOf(this) : nullptr;
}

void BottomSheet::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_options.dismissible) {
        event->ignore();
        return;
    }
    m_dragging = true;
    // Global coordinates, because the sheet itself moves under the pointer during the drag and a
    // local position would shift with it.
    m_pressY = event->globalPosition().y();
    m_lastY = m_pressY;
    m_velocity = 0;
    m_lastTime = m_clock.elapsed();
    event->accept();
}

void BottomSheet::mouseMoveEvent(QMouseEvent *event)
{
    Route *r = route();
    if (!m_dragging || !r || height() <= 0)
        return;
    const double y = event->globalPosition().y();
    const qint64 now = m_clock.elapsed();
    // Two moves within the same millisecond would divide by zero.
    if (now > m_lastTime) {
        const double instant = (y - m_lastY) * 1000.0 / double(now - m_lastTime);
        // Smooths out single jerky moves: 12 px in 10 ms is 1200 px/s, which lifts a velocity of 0
        // to 720.
        m_velocity = 0.6 * instant + 0.4 * m_velocity;
        m_lastTime = now;
    }
    m_lastY = y;
    // Pulling above the starting point counts as 0. A 400 px sheet pulled down by 100 px is at
    // 0.75.
    const double pulled = std::max(0.0, y - m_pressY);
    r->dragTo(1.0 - pulled / height());
    event->accept();
}

void BottomSheet::mouseReleaseEvent(QMouseEvent *event)
{
    Route *r = route();
    if (!m_dragging || !r) {
        event->ignore();
        return;
    }
    m_dragging = false;
    if (!r->fingerDriven()) // a press without a pull
        return;
    // Positive velocity points downwards, so a quick flick closes the sheet even when it was
    // hardly pulled; a slow pull closes it only past half its height.
    const bool close = m_velocity > flingVelocity || r->value() < 0.5;
    r->endDrag(close);
    event->accept();
}

RouteResult showBottomSheet(Navigator &navigator, QWidget *content, SheetOptions options)
{
    auto *sheet = new BottomSheet(content, options);
    PopupOptions popup;
    popup.barrierLabel = options.barrierLabel;
    popup.barrierDismissible = options.dismissible;
    popup.popOnEscape = options.dismissible;
    popup.motion = PopupMotion::SlideUp;
    popup.duration = std::chrono::milliseconds(250);
    popup.reverseDuration = std::chrono::milliseconds(200);
    const int maxWidth = options.maxWidth;
    const double maxHeight = options.maxHeightFraction;
    // Captures plain copies, since the navigator may call this after showBottomSheet() has
    // returned.
    popup.place = [maxWidth, maxHeight](const QRect &area, QWidget *widget) {
        const int width = std::min(area.width(), maxWidth);
        const int height = std::min(widget->heightForWidth(width), int(area.height() * maxHeight));
        // QRect::bottom() is top + height - 1, hence the + 1: in an area from 0 to 799 a 300 px
        // sheet starts at 500 and ends flush with the edge.
        return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
    };
    return navigator.pushPopup(sheet, std::move(popup));
}

} // namespace quillmar::ui
