/*
 * Draws the recording stage over a dimmed background: viewfinder, progress ring, time pill, switch
 * button and hint. The recorder holds the state; its change signal and a 100 ms ticker both call
 * refresh(), which brings the child widgets in line and asks for repaints. finderCircle() is the
 * one source of geometry, from which place() puts the children and paintEvent() draws around them,
 * so the two must use the same offsets. The recorder is held by reference and has to outlive the
 * stage.
 */
#include "screens/chat/composer/QuickVideoStage.h"

#include "media/QuickVideoShape.h"
#include "platform/CameraCapture.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "util/Duration.h"
#include "widgets/FrameView.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>

namespace quillmar {

namespace {

constexpr double kPillHeight = 36;
constexpr double kRingRoom = 12; // the ring's box is the viewfinder and 6 on each side

} // namespace

QuickVideoStage::QuickVideoStage(QuickVideoRecorder &recorder, std::function<void(const QString &)> notice,
                                 QWidget *parent)
    : QWidget(parent), m_recorder(recorder), m_notice(std::move(notice))
{
    setObjectName(QStringLiteral("quick-video-stage"));
    m_finder = new widgets::FrameView(this);
    m_finder->setCover(true);
    // Mouse events over the viewfinder pass through to the stage.
    m_finder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner = new ui::Progress(ui::Progress::Shape::Circular, this);
    m_spinner->setFixedSize(36, 36);
    m_flip = new ui::IconButton(QStringLiteral("switch_camera"), QStringLiteral("Switch camera"), this);
    m_flip->setFixedSize(44, 44);
    m_flip->setIconColour(Qt::white);
    connect(m_flip, &ui::Control::clicked, this, &QuickVideoStage::flip);
    // The notifier is known only as a QObject, hence the connection by name. It is checked at run
    // time, so renaming the signal or the slot would still compile.
    if (QObject *notifier = m_recorder.notifier())
        connect(notifier, SIGNAL(changed()), this, SLOT(refresh()));
    m_ticker.setInterval(100);
    connect(&m_ticker, &QTimer::timeout, this, &QuickVideoStage::refresh);
    m_appear = new QVariantAnimation(this);
    m_appear->setStartValue(0.0);
    m_appear->setEndValue(1.0);
    m_appear->setDuration(220);
    // This curve runs past 1 before it settles, to about 1.1, so the circle briefly grows to about
    // 1.02 of its final size.
    m_appear->setEasingCurve(QEasingCurve::OutBack);
    connect(m_appear, &QVariantAnimation::valueChanged, this, [this] {
        place();
        update();
    });
    m_appear->start();
    refresh();
}

QuickVideoStage::~QuickVideoStage()
{
    m_ticker.stop();
    if (QObject *notifier = m_recorder.notifier())
        notifier->disconnect(this);
}

void QuickVideoStage::setLocked(bool locked)
{
    m_locked = locked;
    update();
}

QString QuickVideoStage::line() const
{
    return m_locked ? QStringLiteral("Recording hands-free · tap send when you are done")
                    : QStringLiteral("Let go to send · slide left to cancel · slide up to keep recording");
}

QString QuickVideoStage::timeText() const
{
    const qint64 ms = m_recorder.elapsed().count();
    return ms > 0 ? formatDuration(ms) : QStringLiteral("Starting the camera…");
}

// The ring is full at one minute: 15000 ms give 0.25, and longer times stay at 1.
double QuickVideoStage::progress() const
{
    return std::clamp(double(m_recorder.elapsed().count()) / 60000.0, 0.0, 1.0);
}

void QuickVideoStage::refresh()
{
    CameraCapture *camera = m_recorder.camera();
    // The preview belongs to the camera, so the sink is set anew on each refresh and cleared when
    // there is no camera.
    m_finder->setSink(camera ? &camera->preview() : nullptr);
    m_finder->setVisible(camera != nullptr);
    m_spinner->setVisible(camera == nullptr);
    const bool front = m_recorder.direction() == QLatin1String("front");
    m_finder->setMirrored(front);
    m_flip->setEnabled(m_recorder.canFlip());
    ui::Tooltip::attach(m_flip, front ? QStringLiteral("Switch to the back camera") : QStringLiteral("Switch to the front camera"));
    // The camera may already be recording while the elapsed time is still 0; counting that too
    // starts the ticker in time to show the first moments.
    const bool recording = m_recorder.elapsed().count() > 0 || (camera && camera->recording());
    if (recording && !m_ticker.isActive())
        m_ticker.start();
    else if (!recording && m_ticker.isActive())
        m_ticker.stop();
    // The ring and the time repaint only when what they show changed.
    const double ring = progress();
    if (ring != m_ringShown) {
        m_ringShown = ring;
        update();
    }
    // Time and hint lie below the circle, so only that part is repainted here; the excess height
    // is clipped.
    update(QRect(0, int(finderCircle().bottom()), width(), height()));
}

void QuickVideoStage::flip()
{
    QPointer<QuickVideoStage> self(this);
    // The lambda captures nothing and takes parameters instead: a coroutine keeps copies of its
    // parameters, while captures would end with the lambda object, before the flip is done. The
    // stage may be gone by then, so it is tested before the notice is given.
    auto run = [](QPointer<QuickVideoStage> stage, QuickVideoRecorder *recorder) -> QCoro::Task<> {
        try {
            co_await recorder->flip();
        } catch (const QuickVideoError &error) {
            if (stage && stage->m_notice)
                stage->m_notice(error.text());
        }
    };
    startDetached(run(self, &m_recorder), QStringLiteral("quick video flip"));
}

// For a stage of 400 by 700 the diameter is 296 and the whole needs 416, so it fits unscaled and
// the circle starts at 52, 148. At a height of 208 the fit is 0.5 and the diameter 148. While
// appearing, the circle grows around a fixed centre, as half of what it lacks is added to its top.
QRectF QuickVideoStage::finderCircle() const
{
    const double d = std::clamp(0.74 * width(), 180.0, 320.0);
    // The whole (ring box, pill row, hint) scaled down when the stage is too small.
    const double needed = d + kRingRoom + 16 + kPillHeight + 16 + 40;
    const double fit = std::min(1.0, std::min(double(height()) / needed, double(width()) / (d + kRingRoom)));
    const double grow = 0.8 + 0.2 * (m_appear ? m_appear->currentValue().toDouble() : 1.0);
    const double side = d * fit * grow;
    const double top = (height() - needed * fit) / 2 + kRingRoom / 2 * fit;
    return QRectF((width() - side) / 2, top + (d * fit - side) / 2, side, side);
}

void QuickVideoStage::place()
{
    const QRectF circle = finderCircle();
    m_finder->setGeometry(circle.toRect());
    m_finder->setCornerRadius(circle.width() / 2);
    m_spinner->move(int(circle.center().x() - 18), int(circle.center().y() - 18));
    // Has to match the row in paintEvent(): half the ring's room and a gap of 16 below the circle.
    // The button is 44 high in a row of 36, so it starts 4 above it.
    const double rowTop = circle.bottom() + kRingRoom / 2 + 16;
    m_flip->move(int(width() / 2.0 + 70), int(rowTop + (kPillHeight - 44) / 2));
}

void QuickVideoStage::resizeEvent(QResizeEvent *)
{
    place();
}

void QuickVideoStage::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = ui::lookOf(this);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    // The appearing value overshoots 1, and an opacity must stay within 0 to 1.
    const double shown = std::clamp(m_appear->currentValue().toDouble(), 0.0, 1.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shown);
    painter.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.7)));
    const QRectF circle = finderCircle();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_recorder.camera() ? QColor(Qt::black) : QColor(0x1C, 0x1C, 0x1E));
    painter.drawEllipse(circle);

    // The ring: a faint full circle, and the time recorded of a minute on top.
    const QRectF box = circle.adjusted(-kRingRoom / 2, -kRingRoom / 2, kRingRoom / 2, kRingRoom / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 3));
    // Half of the 3 wide pen is taken off each side, so the stroke stays inside the box.
    painter.drawEllipse(box.adjusted(1.5, 1.5, -1.5, -1.5));
    const double p = progress();
    if (p > 0) {
        // The ring is made for a square at the origin and then moved to the box; the arc is the
        // part of it that the progress covers.
        QPolygonF ring = quickVideoRing(std::min(box.width(), box.height()));
        ring.translate(box.topLeft());
        QPen pen(scheme.primary, 3);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPath(quickVideoArc(ring, p));
    }

    // The pill: the recording dot and the time.
    const theme::TextStyle timeStyle = [&] {
        theme::TextStyle style = theme.textTheme.titleSmall.withColor(Qt::white);
        // Figures of equal width keep the pill from changing its size with each new digit.
        style.tabularFigures = true;
        return style;
    }();
    const QString time = timeText();
    const double textWidth = ui::textSize(timeStyle, time).width();
    const double rowTop = box.bottom() + 16;
    const double pillWidth = 12 + 10 + 8 + textWidth + 14;
    // The right edge is fixed at 56 past the middle, 14 before the switch button at 70, and the
    // pill grows to the left. A text 40 wide makes it 84 wide, from 172 to 256 on a stage of 400.
    const QRectF pill(width() / 2.0 + 56 - pillWidth, rowTop, pillWidth, kPillHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.6)));
    painter.drawRoundedRect(pill, kPillHeight / 2, kPillHeight / 2);
    // Only elapsed time counts here, so the dot stays grey as long as the text says the camera is
    // starting.
    const bool recording = m_recorder.elapsed().count() > 0;
    painter.setBrush(recording ? QColor(0xE5, 0x39, 0x35) : QColor(0x9E, 0x9E, 0x9E));
    painter.drawEllipse(QPointF(pill.left() + 12 + 5, pill.center().y()), 5, 5);
    ui::drawText(painter, QRectF(pill.left() + 12 + 10 + 8, pill.top(), textWidth + 2, pill.height()), timeStyle, time);
    if (!m_flip->isEnabled()) {
        // The switch button's disc, dimmed while it cannot switch.
        painter.setBrush(QColor(255, 255, 255, 30));
    } else {
        painter.setBrush(QColor(255, 255, 255, 56));
    }
    // Children are painted after their parent, so the button's icon lands on this disc, 40 wide
    // behind the 44 of the button.
    painter.drawEllipse(QRectF(m_flip->geometry()).adjusted(2, 2, -2, -2));

    ui::drawText(painter, QRectF(16, pill.bottom() + 14, width() - 32, 40),
                 theme.textTheme.bodyMedium.withColor(QColor(255, 255, 255, 200)), line(), Qt::AlignHCenter | Qt::AlignTop, 2);
}

} // namespace quillmar
