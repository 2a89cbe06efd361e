/*
 * Floats a draggable round video over a child widget and keeps it in step with a FloatingNote. The
 * note's signals drive the display: the layer creates, places or removes the player, while the
 * player fetches frames and asks for repaints of the parts that changed. Input goes the other way,
 * as toggle and close calls on the note and as drag steps to the layer, which alone sets the
 * position. The shadow, close disc and progress track are kept as pixmaps and made again when the
 * pixel ratio changes.
 */
#include "widgets/FloatingNoteLayer.h"

#include "media/FloatingNote.h"
#include "ui/Paint.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

constexpr double kDragSlop = 4;

// A clamp whose upper bound may fall below the lower one: the lower bound wins then.
double clampLow(double value, double low, double high)
{
    // With value 12, low 6 and high -20 this gives 6; std::clamp may not be called with its bounds
    // crossed like that.
    return std::max(low, std::min(value, std::max(low, high)));
}

// The close disc's shade: a little darker under the pointer, more while pressed.
constexpr double kCloseHovered = 0.06;
constexpr double kClosePressed = 0.14;

} // namespace

// ---------------------------------------------------------------------------------------------

FloatingPlayer::FloatingPlayer(FloatingNote &note, FloatingNoteLayer &layer)
    : QWidget(&layer), m_note(note), m_layer(layer)
{
    setObjectName(QStringLiteral("floating-note"));
    setAccessibleName(QStringLiteral("Quick video"));
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(side + 2 * margin, side + 2 * margin);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true); // the close disc's hover shade
    // Noted before any notice arrives, so that noteChanged() can tell a pause or resume from mere
    // progress.
    m_paused = note.paused();
    connect(&note, &FloatingNote::frameChanged, this, &FloatingPlayer::takeFrame);
    connect(&note, &FloatingNote::changed, this, &FloatingPlayer::noteChanged);
    takeFrame();
}

void FloatingPlayer::takeFrame()
{
    VideoPlayer *player = m_note.player();
    if (!player)
        return;
    const QImage frame = player->frame();
    // Copies of one QImage share a cache key, so an equal key means no new picture. A null frame
    // still goes through and replaces the old one.
    if (!frame.isNull() && frame.cacheKey() == m_frame.cacheKey())
        return; // the frame shown already
    m_frame = frame;
    update(circle());
}

void FloatingPlayer::noteChanged()
{
    // While the note plays only the progress line's strip is repainted as it moves.
    if (m_note.paused() != m_paused) {
        m_paused = m_note.paused();
        // The whole circle, because the pause veil and its icon appear or vanish with this change.
        update(circle());
    } else {
        update(track().toAlignedRect());
    }
}

std::vector<ui::AccessibleItem> FloatingPlayer::accessibleItems() const
{
    return {{QStringLiteral("Close"), {}, closeRect(), QAccessible::Button}};
}

// The half chord is taken at the line's middle, 1.5 below its top, and shortened by 10 at each
// end. For the circle of 132 the middle lies 51.5 below the centre, so the half chord is sqrt(66²
// - 51.5²), about 41.3, which leaves 31.3: a line about 62.6 wide.
QRectF FloatingPlayer::track() const
{
    const QRectF box = circle();
    const double r = box.width() / 2;
    const double y = box.bottom() - 16;
    const double dy = y + 1.5 - box.center().y();
    const double half = std::sqrt(std::max(0.0, r * r - dy * dy)) - 10;
    if (half <= 0)
        return {};
    return QRectF(box.center().x() - half, y, half * 2, 3);
}

void FloatingPlayer::makeBody(qreal ratio)
{
    // A soft shadow (rings fading outwards, a little below the circle) and the dark fill.
    const QRectF c = circle();
    m_body = QPixmap((QSizeF(size()) * ratio).toSize());
    m_body.setDevicePixelRatio(ratio);
    m_body.fill(Qt::transparent);
    {
        // The painter has its own block so that it has finished with m_body before toImage() reads
        // it below.
        QPainter body(&m_body);
        body.setRenderHint(QPainter::Antialiasing);
        body.setPen(Qt::NoPen);
        // The rings lie on top of each other, so the shade builds up inwards: the outermost
        // reaches 7.2 beyond the circle with one layer, the innermost 0.9 with all eight.
        for (int i = 8; i >= 1; --i) {
            body.setBrush(QColor(0, 0, 0, 9));
            body.drawEllipse(c.translated(0, 3).adjusted(-i * 0.9, -i * 0.9, i * 0.9, i * 0.9));
        }
        body.setBrush(QColor(0x16, 0x18, 0x1C));
        body.drawEllipse(c);
    }
    // The video is composed over this part, so nothing is painted beneath it.
    const QSize pixels = (QSizeF(c.size()) * ratio).toSize();
    const QPoint at = (c.topLeft() * ratio).toPoint();
    m_under = m_body.toImage()
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                  .copy(QRect(at, pixels));
    // The copy was cut in device pixels and is used as such, so the ratio it inherited from the
    // pixmap is taken off.
    m_under.setDevicePixelRatio(1);
}

const QPixmap &FloatingPlayer::closeDisc(qreal ratio)
{
    // Drawn once for each shade and pixel ratio and kept: it lies partly over the video, so it is
    // painted again with each frame.
    const double shade = m_closePressed ? kClosePressed : m_closeHovered ? kCloseHovered : 0.0;
    // m_closeShade starts at -1, which no real shade equals. Pressed wins over hovered, so the
    // disc does not lighten while it is held down.
    if (m_close.isNull() || m_close.devicePixelRatio() != ratio || m_closeShade != shade) {
        const QRectF box(QPointF(0, 0), QSizeF(closeRect().size()));
        m_close = QPixmap((box.size() * ratio).toSize());
        m_close.setDevicePixelRatio(ratio);
        m_close.fill(Qt::transparent);
        m_closeShade = shade;
        QPainter painter(&m_close);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = box.adjusted(1, 1, -1, -1);
        painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
        // The shade adds to the opacity: alpha 191 at rest, 206 under the pointer, 226 while
        // pressed.
        painter.setBrush(QColor(0, 0, 0, int(255 * std::min(1.0, 0.75 + shade))));
        painter.drawEllipse(disc);
        ui::drawIcon(painter, disc, QStringLiteral("close"), Qt::white, 16);
    }
    return m_close;
}

const QPixmap &FloatingPlayer::trackLine(qreal ratio)
{
    // The line's dark track, drawn once at its own (fractional) place in the pixels round it.
    const QRectF line = track();
    const QRect aligned = line.toAlignedRect();
    if (m_track.isNull() || m_track.devicePixelRatio() != ratio || m_trackAt != aligned) {
        m_track = QPixmap((QSizeF(aligned.size()) * ratio).toSize());
        m_track.setDevicePixelRatio(ratio);
        m_track.fill(Qt::transparent);
        m_trackAt = aligned;
        QPainter painter(&m_track);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
        // Only the whole pixels are taken off, so the fraction survives: a line starting at 44.72
        // is drawn at 0.72 in a pixmap that paintEvent() puts at 44.
        painter.drawRoundedRect(line.translated(-aligned.topLeft()), 1.5, 1.5);
    }
    return m_track;
}

void FloatingPlayer::setCloseHovered(bool hovered)
{
    if (hovered == m_closeHovered)
        return;
    m_closeHovered = hovered;
    update(closeRect());
}

void FloatingPlayer::paintEvent(QPaintEvent *event)
{
    const qreal ratio = devicePixelRatioF();
    // The ratio changes when the window moves to a screen with another scale. This has to come
    // before the video is composed, which reads m_under.
    if (m_body.isNull() || m_body.devicePixelRatio() != ratio)
        makeBody(ratio);
    const QRect c = circle();
    const QRect dirty = event->rect();
    // The video with the body beneath it composed in, every pixel of the circle's square.
    const QImage *picture = nullptr;
    if (dirty.intersects(c)) {
        const QImage &made = m_round.picture(m_frame, {QSizeF(c.size()), ratio, side / 2.0, true, false}, &m_under);
        if (!made.isNull())
            picture = &made;
    }
    QPainter painter(this);
    // The square's corners hold part of the translucent shadow, already present in the composed
    // picture; painting the body there as well would darken it twice. Without a picture the body
    // fills the whole dirty area.
    const QRegion body = picture ? QRegion(dirty) - QRegion(c) : QRegion(dirty);
    // The source rectangle is in the pixmap's device pixels, the target in widget units: at ratio
    // 2 a part at (10, 0) is read from (20, 0).
    for (const QRect &part : body)
        painter.drawPixmap(QRectF(part), m_body, QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    if (picture) {
        painter.drawImage(QPointF(c.topLeft()), *picture);
        ++m_paints;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(c).adjusted(-3, -3, 3, 3));
    }
    // What lies over the video: the dim veil with a play icon while paused, the progress line.
    if (VideoPlayer *player = m_note.player(); player && dirty.intersects(c)) {
        painter.setPen(Qt::NoPen);
        const QRectF box = c;
        if (m_note.paused()) {
            painter.setBrush(QColor(0, 0, 0, int(255 * 0.38)));
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
            ui::drawIcon(painter, QRectF(box.center() - QPointF(22, 22), QSizeF(44, 44)), QStringLiteral("play_arrow"),
                         Qt::white, 44);
        }
        const QRectF line = track();
        if (!line.isEmpty() && dirty.intersects(line.toAlignedRect())) {
            const qint64 duration = player->duration();
            // An unknown or zero duration counts as no progress, which also avoids dividing by
            // zero. At 15 s of 60 s a quarter of the line is filled.
            const double fraction =
                duration < 1 ? 0.0 : std::clamp(double(player->position()) / double(duration), 0.0, 1.0);
            painter.drawPixmap(line.toAlignedRect().topLeft(), trackLine(ratio));
            if (fraction > 0) {
                painter.setBrush(Qt::white);
                painter.drawRoundedRect(QRectF(line.left(), line.top(), line.width() * fraction, 3), 1.5, 1.5);
            }
        }
    }
    // Painted last because the disc overlaps the circle's square and has to stay above the video
    // and the veil.
    if (dirty.intersects(closeRect()))
        painter.drawPixmap(closeRect().topLeft(), closeDisc(ratio));
}

void FloatingPlayer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (closeRect().contains(event->position().toPoint())) {
        // m_pressed stays false here, so a press that began on the disc can neither drag the
        // player nor toggle the note.
        m_closePressed = true;
        update(closeRect());
        return;
    }
    m_pressed = true;
    m_dragging = false;
    // Global positions, because the widget itself moves during a drag and local ones would shift
    // with it.
    m_pressAt = m_last = event->globalPosition();
}

void FloatingPlayer::mouseMoveEvent(QMouseEvent *event)
{
    setCloseHovered(closeRect().contains(event->position().toPoint()));
    if (!m_pressed)
        return;
    const QPointF at = event->globalPosition();
    // A move of (3, 2) is about 3.6 long and still counts as a tap; (4, 3) is 5 and starts the
    // drag. m_last stays at the press until then, so the first step covers the whole distance and
    // the circle catches up with the pointer. Once dragging, coming back to the start does not
    // make it a tap again.
    if (!m_dragging && std::hypot(at.x() - m_pressAt.x(), at.y() - m_pressAt.y()) <= kDragSlop)
        return;
    const QPointF delta = at - m_last;
    m_last = at;
    m_dragging = true;
    m_layer.dragBy(delta);
}

void FloatingPlayer::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_closePressed) {
        m_closePressed = false;
        update(closeRect());
        // Released off the disc: no close, as with any button.
        if (event->button() == Qt::LeftButton && closeRect().contains(event->position().toPoint()))
            m_note.close();
        return;
    }
    // Worked out before the next line clears the flags it depends on.
    const bool tap = m_pressed && !m_dragging && event->button() == Qt::LeftButton;
    m_pressed = m_dragging = false;
    if (!tap)
        return;
    const QPointF centre = QRectF(circle()).center();
    // The widget is square but only the circle answers: a tap at (12, 12) is about 90 from the
    // centre, beyond the radius of 66, and does nothing.
    const QPointF v = event->position() - centre;
    if (std::hypot(v.x(), v.y()) <= side / 2.0)
        m_note.toggle();
}

void FloatingPlayer::leaveEvent(QEvent *)
{
    setCloseHovered(false);
}

void FloatingPlayer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        m_note.toggle();
    else if (event->key() == Qt::Key_Escape)
        m_note.close();
    else
        QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

FloatingNoteLayer::FloatingNoteLayer(QWidget *child, QWidget *parent, FloatingNote *note)
    : QWidget(parent), m_child(child), m_note(note ? *note : FloatingNote::instance())
{
    m_child->setParent(this);
    connect(&m_note, &FloatingNote::closeAsked, this, &FloatingNoteLayer::closeNote);
    connect(&m_note, &FloatingNote::changed, this, &FloatingNoteLayer::refresh);
    // Picks up a note that was already open before the signals were connected.
    refresh();
}

void FloatingNoteLayer::closeNote()
{
    if (m_note.isOpen())
        return; // the close came before a new note was adopted
    if (m_player) {
        m_player->hide();
        // The player calls close() on the note from its own mouse and key handlers, so it must not
        // be destroyed while one of them may still be running. The pointer is cleared at once, and
        // a new note gets a new player.
        m_player->deleteLater();
        m_player = nullptr;
    }
}

void FloatingNoteLayer::refresh()
{
    if (!m_note.isOpen()) {
        closeNote();
        return;
    }
    if (!m_player) {
        // The layer may be visible already, and a child added to a visible parent stays hidden
        // until it is shown.
        m_player = new FloatingPlayer(m_note, *this);
        m_player->show();
    }
    m_player->takeFrame();
    // Raised only when something covers it: a raise repaints the whole player and what lies
    // beneath it, and notices come with every move of the position.
    if (children().constLast() != m_player.data())
        m_player->raise();
    place();
}

void FloatingNoteLayer::setSystemPadding(QMargins padding)
{
    m_padding = padding;
    place();
}

// m_offset itself is left alone, so a player pushed inwards by a small window returns to its place
// when the window grows again.
QPointF FloatingNoteLayer::clamped() const
{
    const double s = FloatingPlayer::side;
    // In a layer 400 wide the distance from the right is kept between 6 and 262 (400 - 132 - 6).
    const double r = clampLow(m_offset.x(), edge, width() - s - edge);
    const double t = clampLow(m_offset.y(), m_padding.top() + edge, height() - m_padding.bottom() - s - edge);
    return {r, t};
}

QRect FloatingNoteLayer::circleRect() const
{
    const QPointF c = clamped();
    const int s = FloatingPlayer::side;
    // The x offset counts from the right: width 400 and offset 12 put the circle's left edge at
    // 256, and a widening window carries the player along with its right edge.
    return QRect(int(std::lround(width() - c.x() - s)), int(std::lround(c.y())), s, s);
}

void FloatingNoteLayer::dragBy(QPointF delta)
{
    // Starting from the clamped place means that after an overshoot the circle follows a reversed
    // drag at once. A move of 20 to the right takes 20 off the x offset, while y simply adds.
    const QPointF c = clamped();
    m_offset = QPointF(c.x() - delta.x(), c.y() + delta.y());
    place();
}

void FloatingNoteLayer::place()
{
    if (!m_player)
        return;
    const QRect c = circleRect();
    // The widget is larger than the circle by the margin on each side, so it sits that much
    // further up and left.
    m_player->move(c.topLeft() - QPoint(FloatingPlayer::margin, FloatingPlayer::margin));
}

void FloatingNoteLayer::resizeEvent(QResizeEvent *)
{
    // The child is sized by hand, since no layout manages it, and the player is placed again
    // because its band depends on the layer's size.
    m_child->setGeometry(rect());
    place();
}

} // namespace quillmar
