/*
 * Plays one reaction animation on a widget laid over the window. A single linear controller runs
 * from 0 to 1 and stores its value, and paintEvent derives the whole picture from that value, with
 * the emoji's size, height and opacity coming from burstCurve. The constructor starts the run at
 * once, and showReactionBurst then sets the callback that deletes the widget at the end.
 */
#include "screens/chat/menu/ReactionBurst.h"

#include "theme/Theme.h"
#include "ui/Paint.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace quillmar::chat {

namespace {

// Weights are relative: a segment lasts its share of the sum of all weights.
struct Segment {
    double weight;
    double from, to;
    std::optional<QEasingCurve::Type> easing; // none: constant at `from`
};

// Scales v to the sum of the weights, then takes off each passed segment until the rest falls
// inside one. For the scale curve at v = 0.35, 35 - 26 = 9 is halfway through the second segment,
// giving 1.14.
double weighted(std::initializer_list<Segment> segments, double v)
{
    double total = 0;
    for (const Segment &s : segments)
        total += s.weight;
    v = std::clamp(v, 0.0, 1.0) * total;
    const Segment *last = nullptr;
    for (const Segment &s : segments) {
        last = &s;
        if (v <= s.weight) {
            if (!s.easing)
                return s.from;
            const double t = QEasingCurve(*s.easing).valueForProgress(v / s.weight);
            return s.from + (s.to - s.from) * t;
        }
        v -= s.weight;
    }
    // Reached when rounding leaves a small rest after the last segment, which then counts as
    // finished; an empty list gives 0.
    return last ? last->to : 0;
}

} // namespace

double burstCurve(BurstCurve curve, double v)
{
    switch (curve) {
    // Of the 900 ms, the pop takes the first 234, the settling lasts until 396 and the slow
    // shrinking fills the rest.
    case BurstCurve::scale:
        return weighted({{26, 0.25, 1.28, QEasingCurve::OutCubic},
                         {18, 1.28, 1.0, QEasingCurve::InOutSine},
                         {56, 1.0, 0.82, QEasingCurve::Linear}},
                        v);
    case BurstCurve::rise:
        // Stays in place for 414 ms; negative values are upwards.
        return weighted({{46, 0, 0, std::nullopt}, {54, 0, -64, QEasingCurve::InCubic}}, v);
    case BurstCurve::fade:
        return weighted({{10, 0, 1, QEasingCurve::Linear}, {52, 1, 1, std::nullopt}, {38, 1, 0, QEasingCurve::Linear}},
                        v);
    }
    return 0;
}

// `top` must not be null. `centre` is kept as given, so a later resize changes the overlay's size
// but not the burst's place.
ReactionBurst::ReactionBurst(QWidget *top, QPointF centre, QString emoji, std::function<void()> done)
    : QWidget(top), m_centre(centre), m_emoji(std::move(emoji)), m_done(std::move(done))
{
    setObjectName(QStringLiteral("reaction-burst"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(top->rect());
    top->installEventFilter(this); // follows the window's size
    m_controller.setDuration(kDurationMs);
    m_controller.setStartValue(0.0);
    m_controller.setEndValue(1.0);
    connect(&m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_value = value.toDouble();
        update();
    });
    connect(&m_controller, &QVariantAnimation::finished, this, [this] {
        if (isVisible() && m_done)
            m_done();
    });
    raise();
    show();
    m_controller.start();
}

bool ReactionBurst::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Lets the window handle its own events as usual, the resize included.
    return false;
}

void ReactionBurst::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double v = m_value;
    // The ring: the first half second, then at rest (invisible).
    const double u = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::min(1.0, v / 0.5));
    const double ringOpacity = 0.55 * (1 - u);
    if (ringOpacity > 0) {
        QColor colour = theme::themeOf(this).scheme.primary;
        colour.setAlphaF(float(ringOpacity));
        painter.setPen(QPen(colour, 3.5 - 2.5 * u));
        painter.setBrush(Qt::NoBrush);
        const double d = 24 + 68 * u;
        painter.drawEllipse(m_centre, d / 2, d / 2);
    }
    // The emoji: 40 px in a 52 × 52 box on the centre, risen, scaled about its centre, faded.
    const double fade = burstCurve(BurstCurve::fade, v);
    if (fade <= 0)
        return;
    const double scale = burstCurve(BurstCurve::scale, v);
    const QPointF at = m_centre + QPointF(0, burstCurve(BurstCurve::rise, v));
    // Opacity and transform are set after the ring is drawn, so they touch the emoji alone.
    // Translating before scaling puts the origin at the emoji's centre; the other way round the
    // scale would also stretch the offset.
    painter.setOpacity(fade);
    painter.translate(at);
    painter.scale(scale, scale);
    theme::TextStyle style;
    style.families = theme::fonts::textFamilies();
    style.size = 40;
    style.lineHeight = 1.0;
    ui::drawText(painter, QRectF(-26, -26, 52, 52), style, m_emoji, Qt::AlignCenter, 1, Qt::black);
}

ReactionBurst *showReactionBurst(QWidget *context, QPoint globalPoint, QString emoji)
{
    QWidget *top = context ? context->window() : nullptr;
    if (!top)
        return nullptr;
    // Created without a callback because the callback needs the burst's own pointer; the animation
    // cannot finish before control returns to the event loop.
    auto *burst = new ReactionBurst(top, top->mapFromGlobal(QPointF(globalPoint)), std::move(emoji), {});
    // Done removes this burst alone; a window torn down earlier takes it with it, without done.
    burst->setDone([burst] { burst->deleteLater(); });
    return burst;
}

} // namespace quillmar::chat
