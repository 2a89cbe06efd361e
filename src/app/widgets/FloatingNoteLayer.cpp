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

// The small dark disc with a white close icon at the circle's corner.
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
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
        painter.setBrush(QColor(0, 0, 0, int(255 * (0.75 + overlayOpacity()))));
        painter.drawEllipse(disc);
        ui::drawIcon(painter, disc, QStringLiteral("close"), Qt::white, 16);
    }
};

// What lies over the video: the dim veil with a play icon while paused, the progress line.
class Veil : public QWidget {
public:
    Veil(FloatingNote &note, QWidget *parent) : QWidget(parent), m_note(note)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        VideoPlayer *player = m_note.player();
        if (!player)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        // The circle's smooth edge over the video's hard one.
        painter.setPen(QPen(QColor(0x16, 0x18, 0x1C), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(Qt::NoPen);
        if (m_note.paused()) {
            painter.setBrush(QColor(0, 0, 0, int(255 * 0.38)));
            painter.drawEllipse(box);
            ui::drawIcon(painter, QRectF(box.center() - QPointF(22, 22), QSizeF(44, 44)), QStringLiteral("play_arrow"),
                         Qt::white, 44);
        }
        // The progress line near the bottom, across the circle's chord there.
        const qint64 duration = player->duration();
        const double fraction =
            duration < 1 ? 0.0 : std::clamp(double(player->position()) / double(duration), 0.0, 1.0);
        const double r = box.width() / 2;
        const double y = box.bottom() - 16;
        const double dy = y + 1.5 - box.center().y();
        const double half = std::sqrt(std::max(0.0, r * r - dy * dy)) - 10;
        if (half <= 0)
            return;
        const QRectF track(box.center().x() - half, y, half * 2, 3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
        painter.drawRoundedRect(track, 1.5, 1.5);
        if (fraction > 0) {
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, 3), 1.5, 1.5);
        }
    }

private:
    FloatingNote &m_note;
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
    m_video->setHardEdge(true); // the veil draws the smooth edge
    m_video->setGeometry(circle());
    m_veil = new Veil(note, this);
    m_veil->setGeometry(circle());
    auto *close = new CloseDisc(this);
    close->move(margin + side - close->width() + 4, margin - 6);
    connect(close, &ui::Control::clicked, &note, &FloatingNote::close);
    m_close = close;
    connect(&note, &FloatingNote::frameChanged, this, &FloatingPlayer::takeFrame);
    connect(&note, &FloatingNote::changed, m_veil, qOverload<>(&QWidget::update));
    takeFrame();
}

void FloatingPlayer::takeFrame()
{
    VideoPlayer *player = m_note.player();
    if (player)
        m_video->setFrame(player->frame());
}

void FloatingPlayer::paintEvent(QPaintEvent *)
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
    painter.drawPixmap(0, 0, m_body);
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
