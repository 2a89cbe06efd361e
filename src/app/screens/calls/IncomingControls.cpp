#include "screens/calls/IncomingControls.h"

#include "calls/CallDetached.h"
#include "calls/CallService.h"
#include "platform/Platform.h"
#include "theme/Theme.h"
#include "ui/Accessible.h"
#include "ui/Paint.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmar::calls {

namespace {

constexpr double kDisc = 76;
constexpr double kBox = 120;
// The column from the bottom: the row of choices (their boxes end 28 above the bottom), the hint's
// words above it, and the three arrows above the words, each overlapping the next by half.
constexpr int kRowTop = int(kBox) + 28;
constexpr int kWordsHeight = 18;
constexpr int kWordsTop = kRowTop + 4 + kWordsHeight;
constexpr int kArrowsTop = kWordsTop + 4 + 26 + 2 * 13;

theme::TextStyle labelStyle(double size, int weight, QColor colour)
{
    theme::TextStyle s;
    s.families = theme::fonts::nameFamilies();
    s.size = size;
    s.weight = weight;
    s.lineHeight = 1.25;
    s.color = colour;
    return s;
}

} // namespace

SwipeUp::SwipeUp(QString key, QString icon, QColor colour, QString label, QVariantAnimation *pulse,
                 std::function<void()> action, QWidget *parent)
    : QWidget(parent), m_icon(std::move(icon)), m_colour(colour), m_label(std::move(label)), m_pulse(pulse),
      m_action(std::move(action))
{
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    ui::setAccessibleRole(this, QAccessible::Button);
    setAccessibleName(m_label);
    m_back.setDuration(220);
    m_back.setEasingCurve(QEasingCurve::OutBack);
    connect(&m_back, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_offset = v.toDouble();
        update();
    });
    if (m_pulse)
        connect(m_pulse, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void SwipeUp::setIcon(const QString &icon)
{
    if (icon != m_icon) {
        m_icon = icon;
        update();
    }
}

void SwipeUp::fire()
{
    if (m_fired)
        return;
    m_fired = true;
    if (m_action)
        m_action();
}

void SwipeUp::springBack()
{
    m_back.stop();
    m_back.setStartValue(m_offset);
    m_back.setEndValue(0.0);
    m_back.start();
}

void SwipeUp::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_back.stop();
    m_down = true;
    m_dragged = false;
    m_travel = 0;
    m_lastY = event->position().y();
}

void SwipeUp::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_down)
        return;
    const double y = event->position().y();
    const double delta = y - m_lastY;
    m_lastY = y;
    m_travel += std::abs(delta);
    if (m_travel > 4)
        m_dragged = true;
    m_offset = std::clamp(m_offset + delta, -kMost, 0.0);
    update();
}

void SwipeUp::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_down || event->button() != Qt::LeftButton)
        return;
    m_down = false;
    if (!m_dragged) {
        fire();
        return;
    }
    if (m_offset <= -kFireAt) {
        fire(); // the choice stays where it was let go
        return;
    }
    if (m_offset != 0)
        springBack();
}

QRectF SwipeUp::discRect() const
{
    // The choice's box sits at the bottom; the space above is where it travels.
    const double top = height() - kRowTop + m_offset;
    return {width() / 2.0 - kDisc / 2, top + (kBox - kDisc) / 2, kDisc, kDisc};
}

void SwipeUp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double top = height() - kRowTop + m_offset;
    const QPointF centre = discRect().center();
    if (m_pulse) {
        const double t = m_pulse->currentValue().isValid() ? m_pulse->currentValue().toDouble() : 0.0;
        const double e = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t);
        QColor halo = m_colour;
        halo.setAlphaF(0.28 * (1 - e));
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        const double r = (kDisc + 36 * e) / 2;
        painter.drawEllipse(centre, r, r);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawEllipse(centre, kDisc / 2, kDisc / 2);
    ui::drawIcon(painter, QRectF(centre.x() - kDisc / 2, centre.y() - kDisc / 2, kDisc, kDisc), m_icon, Qt::white, 34);
    ui::drawText(painter, QRectF(0, top + kBox - 10, width(), 24), labelStyle(15, 600, Qt::white), m_label,
                 Qt::AlignCenter, 1, Qt::white);
}

QRect IncomingControls::hintRect() const
{
    const int words = QFontMetrics(labelStyle(12, 400, Qt::white).font()).horizontalAdvance(hint());
    return {(width() - words) / 2, height() - kWordsTop, words, kWordsHeight};
}

QString IncomingControls::hint()
{
    return isDesktop() ? QStringLiteral("Click Accept or press Enter") : QStringLiteral("Swipe up or tap");
}

IncomingControls::IncomingControls(CallService &calls, QWidget *parent) : QWidget(parent), m_calls(calls)
{
    setObjectName(QStringLiteral("call-incoming"));
    m_hint.setDuration(1600);
    m_hint.setStartValue(0.0);
    m_hint.setEndValue(1.0);
    m_hint.setLoopCount(-1);
    connect(&m_hint, &QVariantAnimation::valueChanged, this,
            [this] { update(QRect(0, height() - kArrowsTop, width(), kArrowsTop - kRowTop)); });
    m_decline = new SwipeUp(QStringLiteral("call-decline"), QStringLiteral("call_end"), QColor(0xEF, 0x44, 0x44),
                            QStringLiteral("Decline"), nullptr,
                            [this] {
                                if (m_calls.call())
                                    calls::detach(m_calls.decline(m_calls.call()->id));
                            },
                            this);
    m_accept = new SwipeUp(QStringLiteral("call-accept"), QStringLiteral("call"), QColor(0x22, 0xC5, 0x5E),
                           QStringLiteral("Accept"), &m_hint,
                           [this] {
                               if (m_calls.call())
                                   calls::detach(m_calls.accept(m_calls.call()->id, true));
                           },
                           this);
    auto follow = [this] { m_accept->setIcon(m_calls.video() ? QStringLiteral("videocam") : QStringLiteral("call")); };
    connect(&m_calls, &CallService::changed, this, follow);
    follow();
}

void IncomingControls::showEvent(QShowEvent *)
{
    if (m_hint.state() != QAbstractAnimation::Running)
        m_hint.start();
}

void IncomingControls::resizeEvent(QResizeEvent *)
{
    // Each choice's column reaches up over the hint, so a swipe has room to travel.
    m_decline->setGeometry(16, 0, 120, height());
    m_accept->setGeometry(width() - 16 - 120, 0, 120, height());
}

void IncomingControls::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = m_hint.currentValue().isValid() ? m_hint.currentValue().toDouble() : 0.0;
    for (int k = 0; k < 3; ++k) {
        const double opacity = 0.18 + 0.62 * std::max(0.0, std::sin(std::numbers::pi * (3 * t - k) / 3));
        QColor white(Qt::white);
        white.setAlphaF(opacity);
        ui::drawIcon(painter, QRectF(width() / 2.0 - 13, height() - kArrowsTop + k * 13, 26, 26),
                     QStringLiteral("keyboard_arrow_up"), white, 26);
    }
    QColor dim(Qt::white);
    dim.setAlphaF(0.6);
    ui::drawText(painter, QRectF(0, height() - kWordsTop, width(), kWordsHeight), labelStyle(12, 400, dim), hint(),
                 Qt::AlignCenter, 1, dim);
}

} // namespace quillmar::calls
