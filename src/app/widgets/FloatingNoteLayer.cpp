#include "widgets/FloatingNoteLayer.h"

#include "media/FloatingNote.h"
#include "ui/Control.h"
#include "ui/Paint.h"
#include "widgets/FrameView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

constexpr double kDragSlop = 4;

// A clamp whose upper bound may fall below the lower one: the lower bound wins then.
double clampLow(double value, double low, double high)
{
    return std::max(low, std::min(value, std::max(low, high)));
}

// The small dark disc with a white close icon at the circle's corner, drawn once for each look
// (its hover shade, the pixel ratio) and kept: it lies partly over the video, so it is repainted
// with each frame.
class CloseDisc : public ui::Control {
public:
    explicit CloseDisc(QWidget *parent) : ui::Control(parent)
    {
        setFixedSize(26, 26);
        setAccessibleName(QStringLiteral("Close"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal ratio = devicePixelRatioF();
        const double shade = overlayOpacity();
        if (m_drawn.isNull() || m_drawn.devicePixelRatio() != ratio || m_shade != shade) {
            m_drawn = QPixmap((QSizeF(size()) * ratio).toSize());
            m_drawn.setDevicePixelRatio(ratio);
            m_drawn.fill(Qt::transparent);
            m_shade = shade;
            QPainter painter(&m_drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
            painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
            painter.setBrush(QColor(0, 0, 0, int(255 * std::min(1.0, 0.75 + shade))));
            painter.drawEllipse(disc);
            ui::drawIcon(painter, disc, QStringLiteral("close"), Qt::white, 16);
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_drawn);
    }

private:
    QPixmap m_drawn;
    double m_shade = -1;
};

// What lies over the video: the dim veil with a play icon while paused, the progress line. While
// the note plays only the progress line's strip is repainted as it moves.
class Veil : public QWidget {
public:
    Veil(FloatingNote &note, QWidget *parent) : QWidget(parent), m_note(note)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void noteChanged()
    {
        if (m_note.paused() != m_paused) {
            m_paused = m_note.paused();
            update();
        } else {
            update(track().toAlignedRect());
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        VideoPlayer *player = m_note.player();
        if (!player)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF box = rect();
        if (m_note.paused()) {
            painter.setBrush(QColor(0, 0, 0, int(255 * 0.38)));
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
            ui::drawIcon(painter, QRectF(box.center() - QPointF(22, 22), QSizeF(44, 44)), QStringLiteral("play_arrow"),
                         Qt::white, 44);
        }
        const QRectF line = track();
        if (line.isEmpty())
            return;
        const qint64 duration = player->duration();
        const double fraction =
            duration < 1 ? 0.0 : std::clamp(double(player->position()) / double(duration), 0.0, 1.0);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
        painter.drawRoundedRect(line, 1.5, 1.5);
        if (fraction > 0) {
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(QRectF(line.left(), line.top(), line.width() * fraction, 3), 1.5, 1.5);
        }
    }

private:
    // The progress line near the bottom, across the circle's chord there (empty when it has no
    // room).
    QRectF track() const
    {
        const QRectF box = rect();
        const double r = box.width() / 2;
        const double y = box.bottom() - 16;
        const double dy = y + 1.5 - box.center().y();
        const double half = std::sqrt(std::max(0.0, r * r - dy * dy)) - 10;
        if (half <= 0)
            return {};
        return QRectF(box.center().x() - half, y, half * 2, 3);
    }

    FloatingNote &m_note;
    bool m_paused = false;
};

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
    m_video = new widgets::FrameView(this);
    m_video->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_video->setCover(true);
    m_video->setCornerRadius(side / 2.0);
    m_video->setPremasked(true); // cut to the circle once a frame, its edge smooth
    m_video->setGeometry(circle());
    auto *veil = new Veil(note, this);
    veil->setGeometry(circle());
    m_veil = veil;
    auto *close = new CloseDisc(this);
    close->move(margin + side - close->width() + 4, margin - 6);
    connect(close, &ui::Control::clicked, &note, &FloatingNote::close);
    m_close = close;
    connect(&note, &FloatingNote::frameChanged, this, &FloatingPlayer::takeFrame);
    connect(&note, &FloatingNote::changed, veil, &Veil::noteChanged);
    takeFrame();
}

void FloatingPlayer::takeFrame()
{
    VideoPlayer *player = m_note.player();
    if (player)
        m_video->setFrame(player->frame());
}

void FloatingPlayer::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF c = circle();
    // A soft shadow (rings fading outwards, a little below the circle) and the dark fill, drawn
    // once for the window's pixel ratio.
    const qreal ratio = devicePixelRatioF();
    if (m_body.isNull() || m_body.devicePixelRatio() != ratio) {
        m_body = QPixmap((QSizeF(size()) * ratio).toSize());
        m_body.setDevicePixelRatio(ratio);
        m_body.fill(Qt::transparent);
        QPainter body(&m_body);
        body.setRenderHint(QPainter::Antialiasing);
        body.setPen(Qt::NoPen);
        for (int i = 8; i >= 1; --i) {
            body.setBrush(QColor(0, 0, 0, 9));
            body.drawEllipse(c.translated(0, 3).adjusted(-i * 0.9, -i * 0.9, i * 0.9, i * 0.9));
        }
        body.setBrush(QColor(0x16, 0x18, 0x1C));
        body.drawEllipse(c);
    }
    // The square inside the circle is the video's own, every pixel opaque: the body is painted
    // round it, so a frame repaints little of it.
    const double inner = side / std::sqrt(2.0) - 2;
    const QRect hidden = QRectF(c.center() - QPointF(inner / 2, inner / 2), QSizeF(inner, inner)).toAlignedRect().adjusted(1, 1, -1, -1);
    for (const QRect &part : QRegion(event->rect()) - QRegion(hidden))
        painter.drawPixmap(QRectF(part), m_body, QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c.adjusted(-3, -3, 3, 3));
    }
}

void FloatingPlayer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressAt = m_last = event->globalPosition();
}

void FloatingPlayer::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF at = event->globalPosition();
    if (!m_dragging && std::hypot(at.x() - m_pressAt.x(), at.y() - m_pressAt.y()) <= kDragSlop)
        return;
    const QPointF delta = at - m_last;
    m_last = at;
    m_dragging = true;
    m_layer.dragBy(delta);
}

void FloatingPlayer::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && !m_dragging && event->button() == Qt::LeftButton;
    m_pressed = m_dragging = false;
    if (!tap)
        return;
    const QPointF centre = QRectF(circle()).center();
    const QPointF v = event->position() - centre;
    if (std::hypot(v.x(), v.y()) <= side / 2.0)
        m_note.toggle();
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
    refresh();
}

void FloatingNoteLayer::closeNote()
{
    if (m_note.isOpen())
        return; // the close came before a new note was adopted
    if (m_player) {
        m_player->hide();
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

QPointF FloatingNoteLayer::clamped() const
{
    const double s = FloatingPlayer::side;
    const double r = clampLow(m_offset.x(), edge, width() - s - edge);
    const double t = clampLow(m_offset.y(), m_padding.top() + edge, height() - m_padding.bottom() - s - edge);
    return {r, t};
}

QRect FloatingNoteLayer::circleRect() const
{
    const QPointF c = clamped();
    const int s = FloatingPlayer::side;
    return QRect(int(std::lround(width() - c.x() - s)), int(std::lround(c.y())), s, s);
}

void FloatingNoteLayer::dragBy(QPointF delta)
{
    const QPointF c = clamped();
    m_offset = QPointF(c.x() - delta.x(), c.y() + delta.y());
    place();
}

void FloatingNoteLayer::place()
{
    if (!m_player)
        return;
    const QRect c = circleRect();
    m_player->move(c.topLeft() - QPoint(FloatingPlayer::margin, FloatingPlayer::margin));
}

void FloatingNoteLayer::resizeEvent(QResizeEvent *)
{
    m_child->setGeometry(rect());
    place();
}

} // namespace quillmar
