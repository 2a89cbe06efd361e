/*
 * Plays the opening cover above the app and ends it by landing in a tile, fading or cutting.
 * OpeningLayer first asks the platform for its splash geometry, then a 16 ms timer drives
 * OpeningTimeline::tick(), which makes the decisions; frame() computes a picture from that state
 * and paintOpening() draws it. The Opening singleton is the meeting point: it carries readiness,
 * the tile offered by OpeningTarget and the landing signal that OpeningRise waits for.
 * takeSplash() has to run before start(), and the show must exist before the app's widgets are
 * built.
 */
#include "widgets/OpeningCover.h"

#include "platform/HostChannel.h"
#include "theme/Theme.h"
#include "util/Detached.h"
#include "util/TimeLimit.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quillmar::widgets {

namespace {

const QString kChannel = QStringLiteral("quillmar/opening");
constexpr QRgb kBrandBlue = 0xFF1A73E8;
// Where the egg turns, as fractions of the logo's width and height.
constexpr double kPivotX = 0.5412133891213389, kPivotY = 0.7141666666666667;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double standard(double p) { return theme::motion::standard().valueForProgress(clamp01(p)); }

QRectF lerp(const QRectF &a, const QRectF &b, double m)
{
    return {a.x() + (b.x() - a.x()) * m, a.y() + (b.y() - a.y()) * m, a.width() + (b.width() - a.width()) * m,
            a.height() + (b.height() - a.height()) * m};
}

// Scales about the centre, so a growing logo does not wander.
QRectF scaledAbout(const QRectF &rect, double factor)
{
    const QSizeF size = rect.size() * factor;
    return {rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(), size.height()};
}

QImage decoded(const QString &path)
{
    QImageReader reader(path);
    return reader.read(); // the first frame
}

} // namespace

std::optional<OpeningPictures> OpeningPictures::load()
{
    OpeningPictures pictures{decoded(QStringLiteral(":/assets/brand/mark_opening.png")),
                             decoded(QStringLiteral(":/assets/brand/mark_noegg.png")),
                             decoded(QStringLiteral(":/assets/brand/mark_egg.png"))};
    // Only the whole mark is required. Either of the two part images may be null; paintCover()
    // then draws the mark without moving the egg.
    if (pictures.mark.isNull())
        return std::nullopt;
    return pictures;
}

QString endingName(OpeningEnding ending)
{
    switch (ending) {
    case OpeningEnding::intoIcon:
        return QStringLiteral("intoIcon");
    case OpeningEnding::fade:
        return QStringLiteral("fade");
    case OpeningEnding::cut:
        break;
    }
    return QStringLiteral("cut");
}

// These lengths must agree with the divisors in frame(): tick() declares the end done after this
// time, so a shorter value would cut the motion off and a longer one would hold its last picture.
double endingSeconds(OpeningEnding ending)
{
    switch (ending) {
    case OpeningEnding::intoIcon:
        return 0.55;
    case OpeningEnding::fade:
        return 0.25;
    case OpeningEnding::cut:
        break;
    }
    return 0;
}

// ---- Opening ---------------------------------------------------------------------------------

Opening &Opening::instance()
{
    static Opening opening;
    return opening;
}

void Opening::setShowing(bool showing)
{
    if (m_showing == showing)
        return;
    m_showing = showing;
    Q_EMIT showingChanged(showing);
}

void Opening::setTarget(QWidget *target)
{
    if (m_target == target)
        return;
    m_target = target;
    Q_EMIT targetChanged();
}

// One-way until reset(): tick() calls this repeatedly during a landing, yet the signal goes out
// once.
void Opening::setLanding()
{
    if (m_landing)
        return;
    m_landing = true;
    Q_EMIT landingChanged();
}

// The first background given is kept, and it is stored before the signal so that listeners can
// read it. Later calls neither replace it nor signal again.
void Opening::markReady(QColor background)
{
    Opening &opening = instance();
    if (!opening.m_readyColour)
        opening.m_readyColour = background;
    if (opening.m_ready)
        return;
    opening.m_ready = true;
    Q_EMIT opening.readyChanged();
}

// Restores the initial state without emitting, so existing listeners are not told.
void Opening::reset()
{
    m_showing = false;
    m_target = nullptr;
    m_landing = false;
    m_ready = false;
    m_readyColour.reset();
}

// ---- the timeline ----------------------------------------------------------------------------

OpeningTimeline::OpeningTimeline(QSizeF size, OpeningInputs inputs) : m_size(size), m_inputs(std::move(inputs)) {}

void OpeningTimeline::takeSplash(const std::optional<QVariantMap> &splash, double devicePixelRatio)
{
    m_splash = splash;
    if (!splash)
        return;
    m_noIcon = splash->value(QStringLiteral("noIcon")).toBool();
    bool wide = false, high = false;
    const double width = splash->value(QStringLiteral("width")).toDouble(&wide);
    const double height = splash->value(QStringLiteral("height")).toDouble(&high);
    // Both sizes must be present and positive, or `m_iconRect` stays empty and startRect()
    // estimates the box. The values are divided by the pixel ratio: a width of 264 at ratio 2
    // becomes 132.
    if (wide && high && width > 0 && height > 0) {
        const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
        m_iconRect = QRectF(splash->value(QStringLiteral("left")).toDouble() / ratio,
                            splash->value(QStringLiteral("top")).toDouble() / ratio, width / ratio, height / ratio);
    }
}

QRectF OpeningTimeline::startRect() const
{
    if (m_iconRect)
        return *m_iconRect;
    // A missing splash or `sdk` counts as 0 and takes the smaller logo, 119.5 by 120. On a 400 by
    // 800 cover that box starts at (140.25, 340).
    const int sdk = m_splash ? m_splash->value(QStringLiteral("sdk")).toInt() : 0;
    const double width = sdk >= 31 ? 132 : 119.5;
    const double height = width * 480 / 478;
    return {(m_size.width() - width) / 2, (m_size.height() - height) / 2, width, height};
}

// Interpolates between six key values, easing each segment on its own; q is in seconds and is held
// to the first and last key outside 0 to 0.55.
double OpeningTimeline::keys(const double (&values)[6], double q)
{
    static const double times[6] = {0, 0.125, 0.25, 0.375, 0.475, 0.55};
    if (q <= 0)
        return values[0];
    if (q >= times[5])
        return values[5];
    static const QEasingCurve curve = theme::motion::cubicBezier(0.3, 0, 0.3, 1);
    int i = 0;
    // Stops at 4 so that `i + 1` stays inside the table. A q of 0.25 sits on a key: i becomes 2, f
    // is 0 and the result is exactly values[2].
    while (i < 4 && q >= times[i + 1])
        ++i;
    const double f = (q - times[i]) / (times[i + 1] - times[i]);
    return values[i] + (values[i + 1] - values[i]) * curve.valueForProgress(f);
}

// Advances the state to t, in seconds since the start. The steps run in this order because each
// reads what the one before has set, so readiness, the planned end and the beginning of the ending
// can all fall in one tick. After the end, further calls change nothing.
bool OpeningTimeline::tick(double t, bool appPresent, std::optional<QRectF> tile)
{
    if (m_done)
        return true;
    m_t = t;
    const bool reduced = m_inputs.reducedMotion();
    if (!m_appTime && appPresent)
        m_appTime = t;
    // The wobble starts early only when the user is known to be signed out, or when that is still
    // unknown after 0.8 s. For a signed-in user it waits until planEnd() needs it. The lower bound
    // of 0.22 s lets the logo's fade-in finish first.
    if (!m_beatStart && !reduced) {
        const std::optional<bool> signedIn = m_inputs.startsSignedIn();
        if ((signedIn && !*signedIn) || (!signedIn && t > 0.8))
            m_beatStart = std::max(t, m_noIcon ? 0.22 : 0.05);
    }
    // The two time limits stand in for a ready mark that does not come: with the app present from
    // 1.0 s, the opening counts as ready just after 3.5 s, and past 6.5 s it does so even without
    // an app.
    if (!m_readyTime && (Opening::instance().ready() || (m_appTime && t - *m_appTime > 2.5) || t > 6.5))
        m_readyTime = t;
    // Repeated on each tick until an end time is set, because planEnd() may decide to wait.
    if (m_readyTime && !m_endTime)
        planEnd(tile.has_value());
    if (m_endTime && t >= *m_endTime && !m_ending)
        beginEnd(tile);
    if (m_ending == OpeningEnding::intoIcon && tile)
        m_tileRect = tile; // the landing finishes on the last known box if the tile goes
    if (m_ending == OpeningEnding::intoIcon && t >= *m_endTime)
        Opening::instance().setLanding();
    if (m_ending && t >= *m_endTime + endingSeconds(*m_ending))
        m_done = true;
    return m_done;
}

// Chooses when the ending begins. With a tile to land in, it may return without a time while the
// first wobble is still running; if the tile disappears during that wait, the next call ends at
// once.
void OpeningTimeline::planEnd(bool hasTile)
{
    if (!m_inputs.reducedMotion() && hasTile) {
        // Land once the egg is at rest: at the end of the wobble under way.
        if (!m_beatStart)
            m_beatStart = m_t;
        const double t = m_t;
        if (t < *m_beatStart + kWobble)
            return;
        const double cycles = std::floor((t - *m_beatStart) / kCycle);
        // The end is the close of the current cycle's wobble, or right now if that wobble is
        // already over and the egg is resting.
        m_endTime = std::max(t, *m_beatStart + kCycle * cycles + kWobble);
        return;
    }
    m_endTime = m_t;
}

// Runs once, so the ending chosen here stands. Reduced motion outranks the tile, and the tile must
// exist at this moment: one that was there only at planning time does not count.
void OpeningTimeline::beginEnd(std::optional<QRectF> tile)
{
    if (m_inputs.reducedMotion()) {
        m_ending = OpeningEnding::fade;
    } else if (tile) {
        m_ending = OpeningEnding::intoIcon;
        m_tileRect = tile;
    } else {
        m_ending = Opening::chatsEnding;
    }
}

// Computes the whole picture from the stored state and changes nothing, so repainting at any
// moment gives the same frame until the next tick or resize.
OpeningFrame OpeningTimeline::frame() const
{
    const bool reduced = m_inputs.reducedMotion();
    const double s = m_started ? m_t : 0;
    OpeningFrame frame;
    frame.background = QRectF(QPointF(0, 0), m_size);
    frame.logo = startRect();
    // The logo fades in while growing from 92% to full size over 0.22 s. Before the start s is 0,
    // so it is fully transparent until then.
    if (m_noIcon && !reduced) {
        static const QEasingCurve easeOut = theme::motion::cubicBezier(0, 0, 0.58, 1);
        const double p = clamp01(s / 0.22);
        frame.logoOpacity = easeOut.valueForProgress(p);
        frame.logo = scaledAbout(frame.logo, 0.92 + 0.08 * standard(p));
    }
    if (m_started && !reduced && m_beatStart && s >= *m_beatStart) {
        // Until an end is planned the wobble repeats without limit. Afterwards `last` freezes its
        // clock at the end time; n is the number of whole cycles passed and q the time into the
        // current one.
        const double end = m_endTime.value_or(std::numeric_limits<double>::infinity());
        const double last = std::min(s, end);
        const double n = std::floor((last - *m_beatStart) / kCycle);
        const double q = last - *m_beatStart - kCycle * n;
        // Any tilt left at the end dies away over 0.08 s instead of snapping upright: 0.02 s after
        // the end, k is 0.75.
        const double k = s <= end ? 1.0 : clamp01(1 - (s - end) / 0.08);
        if (q < kWobble && k > 0) {
            static const double angles[6] = {0, -7, 6, -4, 2, 0};
            static const double hops[6] = {0, -1.5, -1, -0.5, 0, 0};
            // The angle is stored in radians, and paintCover() turns it back into degrees. The hop
            // is a fraction of the logo's height, so it scales with the logo: -1.5 becomes about
            // -0.013.
            frame.eggAngle = keys(angles, q) * k * std::numbers::pi / 180;
            frame.eggHop = keys(hops, q) / 114 * k;
        }
    }
    if (m_ending && m_endTime && s >= *m_endTime) {
        const double e = s - *m_endTime;
        switch (*m_ending) {
        case OpeningEnding::intoIcon: {
            const double m = standard(clamp01(e / 0.55));
            const QRectF tile = m_tileRect.value_or(frame.background);
            frame.background = lerp(frame.background, tile, m);
            // The corners start square and round off with the motion, in proportion to the tile:
            // 24 for a tile 104 wide, 12 for one of 52.
            frame.radius = 24 * (tile.width() / 104) * m;
            // The logo lands smaller than the tile and centred in it, about 76.6 by 76.8 inside a
            // 104 px square.
            const QSizeF inside(tile.width() * 0.736328125, tile.height() * 0.73828125);
            const QRectF landed(tile.center().x() - inside.width() / 2, tile.center().y() - inside.height() / 2,
                                inside.width(), inside.height());
            frame.logo = lerp(frame.logo, landed, m);
            break;
        }
        case OpeningEnding::fade:
            frame.coverOpacity = 1 - clamp01(e / 0.25);
            break;
        case OpeningEnding::cut:
            frame.coverOpacity = 0;
            break;
        }
    }
    return frame;
}

// Times are written in whole milliseconds, 1.25 s as 1250, and a moment that was not reached is
// written as null. Without a splash answer its fields are null as well.
QJsonObject OpeningTimeline::note(double devicePixelRatio, qint64 totalMs) const
{
    const QVariantMap splash = m_splash.value_or(QVariantMap());
    auto ms = [](const std::optional<double> &seconds) {
        return seconds ? QJsonValue(qint64(std::lround(*seconds * 1000))) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject{
        {"ev", "opening"},
        {"measured", QJsonValue::fromVariant(splash.value(QStringLiteral("measured")))},
        {"sdk", QJsonValue::fromVariant(splash.value(QStringLiteral("sdk")))},
        {"icon_w", QJsonValue::fromVariant(splash.value(QStringLiteral("iconW")))},
        {"no_icon", m_noIcon},
        {"logo_w", m_iconRect ? QJsonValue(std::round(m_iconRect->width() * 10) / 10) : QJsonValue(QJsonValue::Null)},
        {"dpr", devicePixelRatio},
        {"ready_ms", ms(m_readyTime)},
        {"end_ms", ms(m_endTime)},
        {"total_ms", totalMs},
        {"end", m_ending ? endingName(*m_ending) : QJsonValue(QJsonValue::Null)},
    };
}

// ---- painting --------------------------------------------------------------------------------

namespace {

void paintCover(QPainter &painter, const std::optional<OpeningPictures> &pictures, const OpeningFrame &frame)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath background;
    background.addRoundedRect(frame.background, frame.radius, frame.radius);
    painter.fillPath(background, QColor::fromRgba(kBrandBlue));
    // Without pictures the plain background is the whole cover.
    if (!pictures || frame.logoOpacity <= 0)
        return;
    painter.setOpacity(frame.logoOpacity);
    const QRectF logo = frame.logo;
    const bool still = frame.eggAngle == 0 && frame.eggHop == 0;
    // At rest the single mark is drawn; the two parts are used only while the egg moves.
    if (still || pictures->noEgg.isNull() || pictures->egg.isNull()) {
        painter.drawImage(logo, pictures->mark);
    } else {
        painter.drawImage(logo, pictures->noEgg);
        painter.save();
        const QPointF pivot(logo.x() + kPivotX * logo.width(), logo.y() + kPivotY * logo.height());
        // The transforms apply to the image from the last to the first: the pivot goes to the
        // origin, the egg turns there, goes back, and is then lifted by the hop. Only the egg is
        // affected, thanks to the save and restore.
        painter.translate(0, frame.eggHop * logo.height());
        painter.translate(pivot);
        painter.rotate(frame.eggAngle * 180 / std::numbers::pi);
        painter.translate(-pivot);
        painter.drawImage(logo, pictures->egg);
        painter.restore();
    }
    painter.setOpacity(1);
}

} // namespace

void paintOpening(QPainter &painter, const std::optional<OpeningPictures> &pictures, const OpeningFrame &frame)
{
    if (frame.coverOpacity <= 0)
        return;
    if (frame.coverOpacity >= 1) {
        paintCover(painter, pictures, frame);
        return;
    }
    // Below full opacity the whole cover blends as one layer.
    const QRect box = painter.viewport();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // Sized in device pixels, with the ratio set on the image so that drawing stays in logical
    // coordinates: a 400 by 800 cover at ratio 2 gets an 800 by 1600 layer.
    QImage layer((box.size() * ratio), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // paintCover() sets the opacity outright and would overwrite the fade on the caller's
        // painter, so it gets its own. The block ends that painter before the layer is drawn.
        QPainter inner(&layer);
        paintCover(inner, pictures, frame);
    }
    painter.save();
    painter.setOpacity(frame.coverOpacity);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

// ---- the layer -------------------------------------------------------------------------------

OpeningLayer::OpeningLayer(std::optional<OpeningPictures> pictures, OpeningInputs inputs, QWidget *parent)
    : QWidget(parent), m_pictures(std::move(pictures)), m_timeline(QSizeF(), inputs), m_inputs(std::move(inputs)),
      m_clock(new QTimer(this))
{
    setObjectName(QStringLiteral("opening-cover"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The cover takes every press and is not announced.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString());
    // Runs from construction, so the total in the note includes the wait for the platform. The
    // timeline has its own zero: if it started at 300 ms, a reading of 1300 ms is t = 1.0.
    m_stopwatch.start();
    m_clock->setInterval(16);
    connect(m_clock, &QTimer::timeout, this, [this] {
        if (m_startedMs >= 0)
            tickTo(double(m_stopwatch.elapsed() - m_startedMs) / 1000.0);
    });
    startDetached(takeOver(), QStringLiteral("OpeningLayer"));
}

QCoro::Task<> OpeningLayer::takeOver()
{
    // The layer may be destroyed during the wait below; this pointer is checked before any member
    // is touched.
    QPointer<OpeningLayer> self(this);
    std::optional<QVariantMap> splash;
    // An error or an answer that is not a map leaves `splash` empty. The opening still goes ahead,
    // with the estimated logo box.
    try {
        QCoro::Task<QVariant> asked = HostChannel::invoke(kChannel, QStringLiteral("splash"));
        const QVariant answer = co_await withTimeLimit(std::move(asked), std::chrono::milliseconds(3200));
        if (answer.canConvert<QVariantMap>())
            splash = answer.toMap();
    } catch (...) {
    }
    if (!self)
        co_return;
    m_timeline.takeSplash(splash, devicePixelRatioF());
    update();
    // The platform's own launch screen goes once this picture is on screen.
    QTimer::singleShot(0, this, [this] {
        // Not awaited, and its errors are swallowed: the timeline starts at once however the
        // release turns out.
        startDetached(
            []() -> QCoro::Task<> {
                try {
                    co_await HostChannel::invoke(kChannel, QStringLiteral("release"));
                } catch (...) {
                }
            }(),
            QStringLiteral("OpeningLayer.release"));
        m_timeline.start();
        m_startedMs = m_stopwatch.elapsed();
        if (!m_clock->property("stopped").toBool())
            m_clock->start();
    });
}

void OpeningLayer::stopClock()
{
    // The clock may not have started yet. The property remembers the stop, so the deferred start
    // in takeOver() leaves the timer off.
    m_clock->setProperty("stopped", true);
    m_clock->stop();
}

// The tile's box in this layer's coordinates, or none while there is no tile, it is hidden, empty
// or in another window. Both origins are mapped to the window and subtracted: a tile at (20, 100)
// under a layer at (0, 30) gives (20, 70).
std::optional<QRectF> OpeningLayer::tileNow() const
{
    QWidget *tile = Opening::instance().target();
    if (!tile || !tile->isVisibleTo(window()) || tile->window() != window() || tile->size().isEmpty())
        return std::nullopt;
    return QRectF(QRectF(tile->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0)), QSizeF(tile->size())));
}

void OpeningLayer::tickTo(double t)
{
    // Past the end nothing more happens, so the note is written and `finished` emitted once.
    if (m_timeline.done())
        return;
    const bool finishedNow = m_timeline.tick(t, m_appPresent, tileNow());
    update();
    if (!finishedNow)
        return;
    m_clock->stop();
    if (m_inputs.note)
        m_inputs.note(m_timeline.note(devicePixelRatioF(), m_stopwatch.elapsed()));
    Q_EMIT finished();
}

void OpeningLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The timeline was built with an empty size; the real one arrives here and moves the estimated
    // logo box with it.
    m_timeline.setSize(size());
}

void OpeningLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintOpening(painter, m_pictures, m_timeline.frame());
}

// ---- the show --------------------------------------------------------------------------------

OpeningShow::OpeningShow(std::optional<OpeningPictures> pictures, OpeningInputs inputs, QWidget *parent)
    : QWidget(parent), m_layer(new OpeningLayer(std::move(pictures), std::move(inputs), this))
{
    setObjectName(QStringLiteral("opening-show"));
    setLayoutDirection(Qt::LeftToRight);
    // Set before the app is handed over, because OpeningRise and OpeningTarget read it in their
    // constructors; a rise built earlier would show its content at once.
    Opening::instance().setShowing(true);
    connect(m_layer, &OpeningLayer::finished, this, &OpeningShow::finish);
}

// Takes the app as a child; only the first non-null one counts. A new child lands on top of its
// siblings, so the cover has to be raised over it again.
void OpeningShow::setApp(QWidget *app)
{
    if (m_app || !app)
        return;
    m_app = app;
    m_app->setParent(this);
    m_app->setGeometry(rect());
    m_app->show();
    if (m_layer) {
        m_layer->setAppPresent(true);
        m_layer->raise();
    }
}

void OpeningShow::finish()
{
    // This signal makes OpeningTarget show its real tile while the cover is still above it, so no
    // gap appears when the cover goes.
    Opening::instance().setShowing(false);
    Opening::instance().setTarget(nullptr);
    // The cover goes after one more frame.
    QPointer<OpeningLayer> layer(m_layer);
    // Cleared first, so that resizeEvent() and setApp() leave the outgoing layer alone. It is
    // deleted later because this slot runs inside the layer's own signal.
    m_layer = nullptr;
    QTimer::singleShot(0, this, [layer] {
        if (layer)
            layer->deleteLater();
    });
}

void OpeningShow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_app)
        m_app->setGeometry(rect());
    if (m_layer)
        m_layer->setGeometry(rect());
}

// ---- rise and target -------------------------------------------------------------------------

OpeningRise::OpeningRise(QWidget *content, int delayMs, QWidget *parent)
    : QWidget(parent), m_content(content), m_delayMs(delayMs)
{
    m_content->setParent(this);
    setSizePolicy(m_content->sizePolicy());
    Opening &opening = Opening::instance();
    // Outside an opening there is no landing to wait for, so the content appears in place without
    // moving.
    if (!opening.showing()) {
        showNow();
        return;
    }
    apply();
    // Made after the landing began (a screen rebuilt under the cover): the delay runs from now.
    if (opening.landing())
        startDelay();
    connect(&opening, &Opening::landingChanged, this, &OpeningRise::startDelay);
    connect(&opening, &Opening::showingChanged, this, [this](bool showing) {
        // The opening ended without landing: no rise to wait for.
        if (!showing && !Opening::instance().landing())
            showNow();
    });
}

void OpeningRise::startDelay()
{
    // The timer pointer stays set after it fires, so a second landing signal cannot restart the
    // delay or the rise.
    if (m_timer || m_rise)
        return;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &OpeningRise::rise);
    m_timer->start(m_delayMs);
}

void OpeningRise::rise()
{
    m_rise = new QVariantAnimation(this);
    m_rise->setDuration(500);
    m_rise->setStartValue(0.0);
    m_rise->setEndValue(1.0);
    connect(m_rise, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_value = value.toDouble();
        apply();
    });
    m_rise->start();
}

void OpeningRise::showNow()
{
    // A delay still pending is stopped, or it would later replay the rise on content already
    // shown.
    if (m_timer)
        m_timer->stop();
    m_value = 1;
    apply();
}

// Turns `m_value` into opacity and offset: at an eased 0.75 the content is 75% opaque and 4 px
// below its place. At 1 the effect is removed, so the content paints directly again.
void OpeningRise::apply()
{
    const double w = standard(m_value);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_content->graphicsEffect());
    if (w >= 1) {
        m_content->setGraphicsEffect(nullptr);
    } else {
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_content);
            m_content->setGraphicsEffect(effect);
        }
        effect->setOpacity(w);
    }
    m_content->setGeometry(0, int(std::lround((1 - w) * 16)), width(), height());
}

QSize OpeningRise::sizeHint() const
{
    return m_content->sizeHint();
}

QSize OpeningRise::minimumSizeHint() const
{
    // A layout sees only this wrapper, so a minimum size set explicitly on the content has to be
    // passed on along with its hint.
    return m_content->minimumSizeHint().expandedTo(m_content->minimumSize());
}

bool OpeningRise::event(QEvent *event)
{
    // The content's own size asks went to this wrapper: pass them on to the layout around it.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void OpeningRise::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Goes through apply() so that a resize during the rise keeps the current offset.
    apply();
}

OpeningTarget::OpeningTarget(QWidget *tile, QWidget *parent) : QWidget(parent), m_tile(tile)
{
    m_tile->setParent(this);
    // Laid out as the tile would be on its own (a fixed-size tile stays fixed).
    setSizePolicy(m_tile->sizePolicy());
    setMinimumSize(m_tile->minimumSize());
    setMaximumSize(m_tile->maximumSize());
    Opening &opening = Opening::instance();
    if (opening.showing())
        opening.setTarget(this);
    // The signal reports changes only, so follow() is also called once for the present state.
    connect(&opening, &Opening::showingChanged, this, &OpeningTarget::follow);
    follow();
}

OpeningTarget::~OpeningTarget()
{
    // Another target may have registered since; only its own entry is withdrawn.
    if (Opening::instance().target() == this)
        Opening::instance().setTarget(nullptr);
}

void OpeningTarget::follow()
{
    // Hidden under the cover, so the real tile shows in the very place the landing ends.
    m_tile->setVisible(!Opening::instance().showing());
}

QSize OpeningTarget::sizeHint() const
{
    return m_tile->sizeHint();
}

void OpeningTarget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_tile->setGeometry(rect());
}

} // namespace quillmar::widgets
