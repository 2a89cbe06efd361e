/*
 * Draws a running recording: a strip laid over the input row and a pill that answers an upward
 * drag. The strip holds one StripState, replaced whole by setState, and its painting, time text
 * and hint opacity are all derived from that copy. The live bars are split in two, with liveLines
 * working out positions and paintLiveLevels drawing them. The pill keeps a single number from its
 * last follow call, which sets its size, its place and its icons.
 */
#include "screens/chat/composer/RecordingStrip.h"

#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"
#include "util/Duration.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

QList<qint64> recordingWaveform(const QList<double> &levels)
{
    constexpr int bars = 40;
    QList<qint64> out;
    out.reserve(bars);
    const qsizetype n = levels.size();
    if (n == 0) {
        out.fill(4, bars);
        return out;
    }
    for (int i = 0; i < bars; ++i) {
        // The shares are cut with whole numbers. 100 levels give bar 0 the levels 0 and 1 and bar
        // 1 the levels 2 to 4. With 10 levels the second bound is lifted to from + 1, so each
        // level fills four bars in a row and no bar is left without one.
        const qsizetype from = qsizetype(i) * n / bars;
        const qsizetype to = std::min(n, std::max(qsizetype(i + 1) * n / bars, from + 1));
        double peak = -160;
        for (qsizetype k = from; k < to; ++k)
            peak = std::max(peak, levels[k]);
        // A peak of -25 is halfway up the range: 0.5 * 31 = 15.5, which rounds to 16.
        out.append(std::lround(std::clamp((peak + 50) / 50, 0.0, 1.0) * 31));
    }
    return out;
}

QList<LiveLine> liveLines(const QList<double> &levels, QSizeF box)
{
    // A box narrower than 5 gives 0 here, and so no lines at all.
    const qsizetype fit = qsizetype(std::floor(box.width() / 5));
    const qsizetype count = std::min(fit, levels.size());
    QList<LiveLine> lines;
    lines.reserve(count);
    const qsizetype first = levels.size() - count;
    for (qsizetype i = 0; i < count; ++i) {
        const double fraction = std::clamp((levels[first + i] + 50) / 50, 0.05, 1.0);
        const double h = box.height();
        // Counted back from the right edge, so a new level pushes the older ones left. Three
        // levels in a box 100 wide stand at x 87, 92 and 97; the 2 leaves room for half of the 3
        // wide pen.
        lines.append({box.width() - double(count - i) * 5 + 2, (h - fraction * h) / 2, (h + fraction * h) / 2});
    }
    return lines;
}

void paintLiveLevels(QPainter &painter, const QRectF &box, const QList<double> &levels, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    for (const LiveLine &line : liveLines(levels, box.size()))
        painter.drawLine(QPointF(box.left() + line.x, box.top() + line.top),
                         QPointF(box.left() + line.x, box.top() + line.bottom));
    painter.restore();
}

// ---- the strip ---------------------------------------------------------------------------------

RecordingStrip::RecordingStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recording-strip"));
    m_throwAway = new ui::IconButton(QStringLiteral("delete_outline"), QStringLiteral("Throw away"), this);
    m_throwAway->setObjectName(QStringLiteral("recording-throw-away"));
    ui::Tooltip::attach(m_throwAway, QStringLiteral("Throw away"));
    m_throwAway->hide();
    connect(m_throwAway, &ui::Control::clicked, this, &RecordingStrip::throwAwayAsked);
}

void RecordingStrip::setState(StripState state)
{
    m_state = std::move(state);
    m_throwAway->setVisible(m_state.locked);
    // Read from the theme on each call, so after a theme change the button has its new colour from
    // the next state on.
    m_throwAway->setIconColour(theme::CurrentTheme::instance().theme().scheme.error);
    update();
}

QString RecordingStrip::timeText() const
{
    // Before the recorder runs, elapsedMs is not looked at.
    if (m_state.started)
        return formatDuration(m_state.elapsedMs);
    return m_state.video ? QStringLiteral("Camera…") : QStringLiteral("0:00");
}

double RecordingStrip::hintOpacity() const
{
    if (m_state.locked)
        return 0;
    // Full strength at rest or when dragged right, 0.6 at dragX -55, and 0.2 from -110 on, so the
    // hint never fades out entirely while unlocked.
    const double b = std::clamp(-m_state.dragX / 110, 0.0, 1.0);
    return 1 - 0.8 * b;
}

void RecordingStrip::resizeEvent(QResizeEvent *)
{
    m_throwAway->move(0, (height() - m_throwAway->height()) / 2);
}

void RecordingStrip::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    const auto &scheme = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bar's own colour, so the pills and the field under the strip do not show.
    const bool dark = theme::CurrentTheme::instance().brightness() == Brightness::Dark;
    painter.fillRect(rect(), dark ? scheme.surfaceContainerHigh : QColor(Qt::white));
    const double mid = height() / 2.0;
    // When locked, the button stands at the left edge and the dot starts right after it.
    double x = m_state.locked ? m_throwAway->width() : 12;
    ui::drawIcon(painter, QRectF(x, mid - 7, 14, 14), QStringLiteral("fiber_manual_record"),
                 m_state.started ? scheme.error : scheme.outline, 14);
    x += 14 + 6;
    theme::TextStyle timeStyle = theme.textTheme.bodyLarge.withWeight(600).withColor(scheme.onSurface);
    // Digits of equal width, together with the minimum of 36 below, keep the bars from shifting as
    // the time counts up.
    timeStyle.tabularFigures = true;
    const QString time = timeText();
    const double timeWidth = std::max(36.0, QFontMetricsF(timeStyle.font()).horizontalAdvance(time) + 2);
    ui::drawText(painter, QRectF(x, 0, timeWidth, height()), timeStyle, time, Qt::AlignLeft | Qt::AlignVCenter, 1);
    x += timeWidth + 12;

    // The hint at the right end, when not locked: a chevron, "Slide to cancel" and 8 of space.
    double right = width();
    if (!m_state.locked) {
        const theme::TextStyle hintStyle = theme.textTheme.bodyMedium.withColor(scheme.onSurfaceVariant);
        const QString hint = QStringLiteral("Slide to cancel");
        const double textWidth = QFontMetricsF(hintStyle.font()).horizontalAdvance(hint) + 2;
        const double hintWidth = 20 + textWidth + 8;
        right = width() - hintWidth;
        painter.save();
        painter.setOpacity(hintOpacity());
        // Only the painter moves, by half the drag: dragX -100 shifts the hint 50 to the left,
        // while `right`, and with it the bars' space, stays put.
        painter.translate(m_state.dragX / 2, 0);
        ui::drawIcon(painter, QRectF(right, mid - 10, 20, 20), QStringLiteral("chevron_left"),
                     scheme.onSurfaceVariant, 20);
        ui::drawText(painter, QRectF(right + 20, 0, textWidth, height()), hintStyle, hint,
                     Qt::AlignLeft | Qt::AlignVCenter, 1);
        painter.restore();
    }
    const QRectF rest(x, mid - 14, std::max(0.0, right - x - 4), 28);
    // A quick video that is not locked shows neither bars nor a line here, just the hint.
    if (!m_state.video)
        paintLiveLevels(painter, rest, m_state.levels, scheme.primary);
    else if (m_state.locked)
        ui::drawText(painter, QRectF(x, 0, rest.width(), height()),
                     theme.textTheme.bodyMedium.withColor(scheme.onSurfaceVariant),
                     QStringLiteral("Recording a quick video"), Qt::AlignLeft | Qt::AlignVCenter, 1);
}

// ---- the lock pill -----------------------------------------------------------------------------

LockPill::LockPill(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lock-pill"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void LockPill::follow(const QRect &button, double dragY)
{
    // Up is negative. A dragY of -40 gives 0.5, so the widget is 84 - 12 + 6 = 78 high and
    // `bottom` lies 18 + 13 = 31 above the button. The lock icon closes once the drag passes 56.
    m_v = std::clamp(-dragY / 80, 0.0, 1.0);
    const int w = 44 + 6; // the pill and room for its shadow
    const int h = int(std::lround(84 - 24 * m_v)) + 6;
    const int bottom = button.top() - int(std::lround(18 + 26 * m_v));
    setGeometry(button.center().x() - w / 2 + 1, bottom - h + 3, w, h);
    update();
}

void LockPill::paintEvent(QPaintEvent *)
{
    const auto &scheme = theme::CurrentTheme::instance().theme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 3 at each side and the 6 below match the room added in follow; the shadow needs it, so
    // change both together.
    const QRectF pill(3, 0, 44, height() - 6);
    // Raised by 3: a soft shadow under the pill.
    painter.setPen(Qt::NoPen);
    // Three faint layers, the widest and lowest first (3 down, 1.5 wider at each side). Where they
    // overlap near the pill the shadow is darkest.
    for (int i = 3; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawRoundedRect(pill.adjusted(-i / 2.0, i, i / 2.0, i), 22, 22);
    }
    QColor fill = scheme.surfaceContainerHigh.isValid() ? scheme.surfaceContainerHigh : scheme.surface;
    painter.setBrush(fill);
    painter.drawRoundedRect(pill, 22, 22);
    // The arrow outlasts the lock's closing: between 0.7 and 0.85 a closed lock and a faint arrow
    // show together. After that the lock is centred alone, the gap being (height - 20) / 2.
    const bool arrow = m_v < 0.85;
    const int items = arrow ? 2 : 1;
    const double gap = (pill.height() - items * 20) / (items + 1);
    double y = pill.top() + gap;
    ui::drawIcon(painter, QRectF(pill.center().x() - 10, y, 20, 20),
                 closed() ? QStringLiteral("lock") : QStringLiteral("lock_open"), scheme.primary, 20);
    if (arrow) {
        y += 20 + gap;
        QColor colour = scheme.onSurfaceVariant;
        colour.setAlphaF(float(1 - m_v));
        ui::drawIcon(painter, QRectF(pill.center().x() - 10, y, 20, 20), QStringLiteral("arrow_upward"), colour, 20);
    }
}

} // namespace quillmar::chat
