/*
 * Turns a finger's leftward drag on a message row into a shift, a growing reply mark and, on
 * release past the threshold, a reply. For each row key, start opens an entry in m_pulls, update
 * moves it and end releases it; the last two ignore a row that is not being dragged. During the
 * drag the shift is the stored offset; afterwards it is read from a precomputed spring path at the
 * time given by the shared clock's swipe channel. paintMark only reads this state.
 */
#include "screens/chat/list/SwipeToReply.h"

#include "platform/Haptics.h"
#include "screens/chat/list/RowTransitions.h"
#include "theme/Theme.h"
#include "ui/Paint.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmar::chat {

namespace {

using Channel = RowTransitions::Channel;
using std::chrono::milliseconds;

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QColor mix(const QColor &from, const QColor &to, double t)
{
    const auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

// The ring behind the mark: the whole circle in `track`, and from the top clockwise through
// `progress` of a turn in `fill`.
void paintRing(QPainter &painter, const QRectF &square, double progress, const QColor &track, const QColor &fill)
{
    const QRectF ring = square.adjusted(1.2, 1.2, -1.2, -1.2);
    QPen pen(track, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
    painter.drawEllipse(ring);
    // At half progress the span is -2880 sixteenths, half a turn clockwise; progress above 1 is
    // capped at one full turn.
    if (progress > 0) {
        pen.setColor(fill);
        painter.setPen(pen);
        // Qt's angles run counter-clockwise in sixteenths of a degree.
        painter.drawArc(ring, 90 * 16, -int(std::lround(std::min(progress, 1.0) * 360 * 16)));
    }
}

// The reply mark at `progress` of the threshold: a disc in the ring with the reply arrow; `fill`
// runs 0 to 1 as it turns solid, `pop` is its pop's time while armed.
void paintReplyMark(QPainter &painter, const QRectF &box, double progress, bool armed, double pop, double fill,
                    bool dark, const theme::ColorScheme &scheme)
{
    const QColor track = dark ? withAlpha(Qt::white, 0.16) : withAlpha(Qt::black, 0.10);
    const QColor idle = dark ? QColor(Qt::white) : scheme.primary;
    // The disc's resting face: the raised surface of the scheme (white in light themes).
    const QColor face = withAlpha(dark ? scheme.surfaceContainerHigh : scheme.surfaceContainerLowest, 0.95);
    // The mark grows from 0.45 to full size at the threshold. While armed the pop multiplies it by
    // up to 1.22, at pop 0.5; the sine is 0 at both ends, so the size settles back.
    const double grow = 0.45 + 0.55 * theme::motion::easeOut().valueForProgress(std::clamp(progress, 0.0, 1.0));
    const double scale = armed ? grow * (1 + 0.22 * std::sin(std::numbers::pi * pop)) : grow;

    painter.save();
    // The mark reaches the painter's full opacity at progress 0.56, about 39 px of shift.
    painter.setOpacity(painter.opacity() * std::clamp(1.8 * progress, 0.0, 1.0));
    const QPointF centre = box.center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    const QRectF square(centre - QPointF(19, 19), QSizeF(38, 38));
    paintRing(painter, square, progress, track, mix(withAlpha(idle, 0.85), scheme.primary, fill));
    const QRectF disc = square.adjusted(3.5, 3.5, -3.5, -3.5);
    ui::paintSoftShadow(painter, disc, disc.width() / 2, 8, dark ? 0.35 : 0.14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(face, scheme.primary, fill));
    painter.drawEllipse(disc);
    ui::drawIcon(painter, disc, QStringLiteral("reply"), mix(idle, scheme.onPrimary, fill), 18);
    painter.restore();
}

} // namespace

SwipeSpring::SwipeSpring(double from, double velocity) : m_velocity(velocity)
{
    // Semi-implicit Euler in tenths of a millisecond, one sample kept per millisecond, until the
    // spring is within a hundredth of a pixel of rest and all but still.
    constexpr double step = 1e-4;
    // Caps the path at five seconds of samples.
    constexpr int limit = 5000;
    double x = from, v = velocity;
    m_path.push_back(x);
    while (int(m_path.size()) < limit && (std::abs(x) > 0.01 || std::abs(v) > 1)) {
        for (int i = 0; i < 10; ++i) {
            v += (-kStiffness * x - kDamping * v) * step;
            x += v * step;
        }
        m_path.push_back(x);
    }
}

double SwipeSpring::at(double ms) const
{
    if (m_path.empty() || ms >= double(m_path.size()))
        return 0;
    if (ms <= 0)
        return m_path.front();
    const auto i = std::size_t(ms);
    // The last sample runs on to 0, matching the value returned past the end. For 2.25 ms the
    // result lies a quarter of the way from sample 2 to sample 3.
    const double next = i + 1 < m_path.size() ? m_path[i + 1] : 0;
    return m_path[i] + (next - m_path[i]) * (ms - double(i));
}

SwipeToReply::SwipeToReply(RowTransitions &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    // A row whose spring has come to rest lets go of its pull.
    connect(&m_clock, &RowTransitions::frame, this, [this](const QSet<QString> &keys, const QSet<QString> &) {
        // A dragged row stays even with no channel running, since its shift is held in the pull.
        // Keys without a pull are passed over, as the clock also serves other row transitions.
        for (const QString &key : keys) {
            const auto it = m_pulls.find(key);
            if (it != m_pulls.end() && !it->dragging && !m_clock.running(key, Channel::swipe)
                && !m_clock.running(key, Channel::mark) && !m_clock.running(key, Channel::markFill))
                m_pulls.erase(it);
        }
    });
}

double SwipeToReply::offsetFor(double distance)
{
    if (distance <= kThreshold)
        return distance;
    // The extra shift nears 34 without reaching it: a distance of 124.4 shows about 91.5, and the
    // largest, 400, about 103.9.
    return kThreshold + 34 * (1 - std::exp(-(distance - kThreshold) / 54.4));
}

void SwipeToReply::start(const QString &key, MessagePtr message)
{
    // A new pull during the spring-back goes on from where the row is, but from the threshold at
    // most.
    const double now = offsetOf(key);
    // Must come after offsetOf, which reads this channel for a released row and would give 0 once
    // it is stopped.
    m_clock.stop(key, Channel::swipe);
    Pull &pull = m_pulls[key];
    pull.offset = now;
    pull.distance = std::clamp(now, 0.0, kThreshold);
    // Disarmed even when caught at the threshold, so an update that leaves it at 70 or more arms
    // it again, with its tick.
    pull.armed = false;
    pull.dragging = true;
    pull.spring = {};
    pull.message = std::move(message);
}

void SwipeToReply::update(const QString &key, double dx)
{
    const auto it = m_pulls.find(key);
    if (it == m_pulls.end() || !it->dragging)
        return;
    Pull &pull = *it;
    // Leftward movement is negative, so subtracting it lengthens the pull: from 60, a dx of -15
    // gives 75, which arms the row and shows about 73.
    pull.distance = std::clamp(pull.distance - dx, 0.0, kMaxPull);
    const bool now = pull.distance >= kThreshold;
    // Entered only on crossing the threshold, in either direction. A crossing back in
    // mid-animation goes on from the value shown, since animate uses the given start only when
    // none runs.
    if (now != pull.armed) {
        if (now)
            haptics().mediumImpact();
        m_clock.animate(key, Channel::mark, now ? 0 : 1, now ? 1 : 0, milliseconds(300), theme::motion::easeOut());
        m_clock.animate(key, Channel::markFill, now ? 0 : 1, now ? 1 : 0, milliseconds(150), QEasingCurve::Linear);
    }
    pull.armed = now;
    pull.offset = offsetFor(pull.distance);
    emit moved(key);
}

void SwipeToReply::end(const QString &key, double vx)
{
    const auto it = m_pulls.find(key);
    if (it == m_pulls.end() || !it->dragging)
        return;
    Pull &pull = *it;
    const bool reply = pull.armed && pull.message;
    // Copied out of the pull, so that a slot of moved, emitted before replied, can't change which
    // message is answered.
    const MessagePtr message = pull.message;
    if (pull.armed) {
        m_clock.animate(key, Channel::mark, 1, 0, milliseconds(300), theme::motion::easeOut());
        m_clock.animate(key, Channel::markFill, 1, 0, milliseconds(150), QEasingCurve::Linear);
    }
    pull.armed = false;
    pull.distance = 0;
    pull.dragging = false;
    // The spring counts leftward as positive and vx as negative, hence the sign: a flick at -3000
    // starts it at the limit of 2500.
    pull.spring = SwipeSpring(pull.offset, std::clamp(-vx, -kMaxVelocity, kMaxVelocity));
    // animate would go on from a running value; stopping first makes the time start at 0.
    m_clock.stop(key, Channel::swipe);
    if (pull.spring.duration() > 0)
        m_clock.animate(key, Channel::swipe, 0, 1, milliseconds(pull.spring.duration()), QEasingCurve::Linear);
    emit moved(key);
    if (reply)
        emit replied(message);
}

double SwipeToReply::offsetOf(const QString &key) const
{
    const auto it = m_pulls.constFind(key);
    if (it == m_pulls.cend())
        return 0;
    if (it->dragging)
        return it->offset;
    // The channel is linear, so t times the duration is the elapsed time: 0.5 of a 300 ms path
    // reads it at 150.
    const std::optional<double> t = m_clock.value(key, Channel::swipe);
    return t ? it->spring.at(*t * it->spring.duration()) : 0;
}

bool SwipeToReply::armed(const QString &key) const
{
    const auto it = m_pulls.constFind(key);
    return it != m_pulls.cend() && it->armed;
}

double SwipeToReply::distanceOf(const QString &key) const
{
    const auto it = m_pulls.constFind(key);
    return it == m_pulls.cend() ? 0 : it->distance;
}

// The pointer leads into m_pulls, so it must not be kept past a call that can add or remove a
// pull.
const SwipeSpring *SwipeToReply::springOf(const QString &key) const
{
    const auto it = m_pulls.constFind(key);
    return it != m_pulls.cend() && !it->dragging && m_clock.running(key, Channel::swipe) ? &it->spring : nullptr;
}

bool SwipeToReply::moving(const QString &key) const
{
    const auto it = m_pulls.constFind(key);
    return it != m_pulls.cend() && (it->dragging || m_clock.running(key, Channel::swipe));
}

void SwipeToReply::paintMark(QPainter &painter, const QString &key, double width, double height, bool dark,
                             const theme::ColorScheme &scheme) const
{
    // The underdamped spring can swing past 0, and a fast leftward release can carry it beyond the
    // drag's 104; the clamp keeps both out of the mark's layout.
    const double v = std::clamp(offsetOf(key), 0.0, 128.0);
    if (v <= 0.5)
        return;
    const bool on = armed(key);
    // Below 44 px of shift the box stays 44 wide, so the 38 px mark holds its place at the edge;
    // beyond that it is centred in the uncovered room.
    const double room = std::max(v, 44.0);
    const QRectF box(width - room, 0, room, height);
    paintReplyMark(painter, box, std::clamp(v / kThreshold, 0.0, 1.0), on, m_clock.valueOr(key, Channel::mark, on ? 1 : 0),
                   m_clock.valueOr(key, Channel::markFill, on ? 1 : 0), dark, scheme);
}

} // namespace quillmar::chat
