/*
 * Paints a voice message and turns a press, move and release on it into a start, a retry, a seek
 * or a change of speed. Position and play state are read from the player at paint time, and the
 * player's change signal is passed on as the tile's own. The pointer calls come in order: the
 * press notes whether the waveform was hit, Scrub turns movement into a fraction from 0 to 1, and
 * the release hands that fraction to play. During a drag the fraction replaces the player's
 * position in both the bars and the time, so the two agree before the seek happens.
 */
#include "screens/chat/parts/VoiceTile.h"

#include "media/MediaCache.h"
#include "media/PlayQueue.h"
#include "media/VoicePlayer.h"
#include "screens/chat/parts/TileFactory.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "util/Detached.h"
#include "util/Duration.h"
#include "widgets/SpeedButton.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

// Works in coordinates relative to the box and does no painting. An empty waveform or a box under
// 4 px wide gives a shape with neither bars nor knob.
WaveShape waveShape(const QList<qint64> &waveform, const QSizeF &box, double value, bool active)
{
    WaveShape shape;
    const double w = box.width(), h = box.height();
    const qsizetype n = waveform.size();
    if (n == 0)
        return shape;
    // At most one bar per 4 px and never more bars than samples. In a box 194 wide, 100 samples
    // are thinned to 48 bars, while 30 samples keep their 30 bars and get wider slots of about 6.5
    // px.
    const qsizetype bars = std::min<qsizetype>(n, qsizetype(std::floor(w / 4)));
    if (bars <= 0)
        return shape;
    const double slot = w / double(bars);
    shape.stroke = std::max(0.55 * slot, 2.0);
    shape.bars.reserve(std::size_t(bars));
    for (qsizetype i = 0; i < bars; ++i) {
        // Picks one sample per bar by integer division: with 100 samples and 48 bars, bar 47 reads
        // sample 97. As i stays below bars, the index stays below n. Levels outside 0..31 are
        // clamped, so odd data can't make a bar taller than the box.
        const qint64 sample = std::clamp<qint64>(waveform[qsizetype(i * n / bars)], 0, 31);
        // The floor of 3 px keeps silence visible. In a box 30 high, level 6 gives about 5.8 px
        // and level 0 gives 3 px, from 13.5 to 16.5.
        const double height = std::max(double(sample) / 31.0 * h, 3.0);
        WaveBar bar;
        bar.x = double(i) * slot + slot / 2;
        bar.top = (h - height) / 2;
        bar.bottom = (h + height) / 2;
        // A bar counts as played once its middle is reached: at value 0.5 with 30 bars, bar 14
        // (0.483) is played and bar 15 (0.517) isn't.
        bar.played = (double(i) + 0.5) / double(bars) <= value;
        shape.bars.push_back(bar);
    }
    // The knob's centre stays 5 px inside both ends, so in 194 px it runs from 5 to 189. The inner
    // max keeps the upper bound from falling below the lower one in a narrow box, which std::clamp
    // doesn't allow.
    if (active)
        shape.knob = QPointF(std::clamp(value * w, 5.0, std::max(w - 5, 5.0)), h / 2);
    return shape;
}

void paintWave(QPainter &painter, const QRectF &box, const WaveShape &shape, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor faint = colour;
    // Scales the colour's own alpha, so a colour that is already translucent stays fainter in its
    // unplayed part than in its played part.
    faint.setAlphaF(0.35f * colour.alphaF());
    QPen pen(colour, shape.stroke);
    pen.setCapStyle(Qt::RoundCap);
    for (const WaveBar &bar : shape.bars) {
        pen.setColor(bar.played ? colour : faint);
        painter.setPen(pen);
        painter.drawLine(QPointF(box.left() + bar.x, box.top() + bar.top), QPointF(box.left() + bar.x, box.top() + bar.bottom));
    }
    if (shape.knob) {
        // Without this the last bar's pen would outline the knob and widen it beyond its radius.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(box.topLeft() + *shape.knob, 5.5, 5.5);
    }
    painter.restore();
}

QList<qint64> flatWaveform()
{
    return QList<qint64>(30, 6);
}

// ---------------------------------------------------------------------------------------------

double Scrub::at(double x, double width)
{
    // Written as a negated comparison so that a NaN width also ends here, not just zero and
    // negative ones.
    if (!(width > 0))
        return 0;
    return std::clamp(x / width, 0.0, 1.0);
}

void Scrub::press(const QPointF &point)
{
    m_pressed = point;
    m_dragging = false;
    m_drag.reset();
}

bool Scrub::move(const QPointF &point, double width, bool active)
{
    if (!m_pressed)
        return false;
    // The threshold and `active` matter only until the drag is taken; after that each move updates
    // the fraction, even back near the pressed point. Only horizontal distance counts, so a
    // vertical movement doesn't start a seek.
    if (!m_dragging) {
        const int threshold = QGuiApplication::styleHints()->startDragDistance();
        if (!active || std::abs(point.x() - m_pressed->x()) < threshold)
            return false;
        m_dragging = true;
    }
    // The fraction is the pointer's place in the area, not its distance from the press: at x = 97
    // of 194 it is 0.5 wherever the press was. Past either end it stays at 0 or 1.
    m_drag = at(point.x(), width);
    return true;
}

// Takes the state out and resets it in one go, so a second release without a press gives nothing.
// A drag answers with the fraction of its last move, not with the release point; a press that
// never became a drag answers with the release point.
std::optional<double> Scrub::release(const QPointF &point, double width)
{
    const bool wasPressed = m_pressed.has_value();
    const bool dragged = std::exchange(m_dragging, false);
    const std::optional<double> fraction = std::exchange(m_drag, std::nullopt);
    m_pressed.reset();
    if (dragged)
        return fraction;
    if (!wasPressed)
        return std::nullopt;
    return at(point.x(), width);
}

void Scrub::cancel()
{
    m_pressed.reset();
    m_dragging = false;
    m_drag.reset();
}

// ---------------------------------------------------------------------------------------------

PlayableContent::PlayableContent(ContentTileContext context, QString label)
    : ContentTile(std::move(context)), m_label(std::move(label))
{
    // The context may come without a player; current() is then false, and the other methods rely
    // on that before they use the player.
    if (m_context.player)
        connect(m_context.player, &VoicePlayer::changed, this, &ContentTile::changed);
}

QString PlayableContent::key() const
{
    const MessagePtr m = message();
    return m ? playKeyOf(*m) : QString();
}

bool PlayableContent::current() const
{
    return m_context.player && message() && m_context.player->isCurrent(key());
}

std::optional<qint64> PlayableContent::storedDuration() const
{
    const MessagePtr m = message();
    // The media's duration wins over the local one, which serves when the media is absent or
    // carries no duration.
    if (m && m->media && m->media->durationMs)
        return *m->media->durationMs;
    if (m && m->local && m->local->durationMs)
        return *m->local->durationMs;
    return std::nullopt;
}

std::optional<qint64> PlayableContent::knownTotal() const
{
    if (current() && m_context.player->duration())
        return m_context.player->duration()->count();
    return storedDuration();
}

// Position over total, clamped: 3000 ms of 12000 gives 0.25, and a position past the total gives
// 1. An unknown or zero total gives 0 and so never divides by zero.
double PlayableContent::fraction() const
{
    const std::optional<qint64> all = knownTotal();
    if (!current() || !all || *all <= 0)
        return 0;
    return std::clamp(double(m_context.player->position().count()) / double(*all), 0.0, 1.0);
}

QString PlayableContent::buttonIcon() const
{
    const MessagePtr m = message();
    // Checked before the play state, so a lost message shows this icon even while it is the
    // player's current one.
    if (m && lost(*m))
        return QStringLiteral("cloud_off");
    if (current() && m_context.player->playing())
        return QStringLiteral("pause");
    return QStringLiteral("play_arrow");
}

QRectF PlayableContent::buttonRect(const QRectF &box)
{
    return {box.left(), box.center().y() - 20, 40, 40};
}

void PlayableContent::pressScrub(const QRectF &area, const QPointF &at)
{
    m_scrub.press(at - area.topLeft());
}

void PlayableContent::moveScrub(const QRectF &area, const QPointF &at, bool active)
{
    if (m_scrub.move(at - area.topLeft(), area.width(), active))
        Q_EMIT changed();
}

std::optional<double> PlayableContent::releaseScrub(const QRectF &area, const QPointF &at)
{
    // Read before the release, which clears it. After a drag the tile must repaint to drop the
    // dragged fraction; a tap changed nothing on show.
    const bool dragged = m_scrub.dragging();
    const std::optional<double> fraction = m_scrub.release(at - area.topLeft(), area.width());
    if (dragged)
        Q_EMIT changed();
    return fraction;
}

bool PlayableContent::releaseButton(const MessagePtr &message, const QRectF &box, const QPointF &at, bool enabled)
{
    // A hit on the button returns true even when neither branch acts, so the caller doesn't go on
    // to treat it as a tap elsewhere. A failed message is retried whether or not `enabled` is set.
    if (!buttonRect(box).contains(at))
        return false;
    if (message->status == SendStatus::failed)
        retry(message);
    else if (enabled)
        play();
    return true;
}

void PlayableContent::setLoading(bool loading)
{
    m_loading = loading;
    Q_EMIT changed();
}

void PlayableContent::play(std::optional<double> startAt)
{
    const MessagePtr m = message();
    if (!m)
        return;
    // The start can outlast the tile, so the loading callback holds a guarded pointer and does
    // nothing once the tile is gone.
    QPointer<PlayableContent> self(this);
    startDetached(playMessage(m_context.view, m_context.play(), *m,
                              [self](bool loading) {
                                  if (self)
                                      self->setLoading(loading);
                              },
                              startAt),
                  m_label);
}

// ---------------------------------------------------------------------------------------------

namespace {

theme::TextStyle timeStyle(QColor colour)
{
    colour.setAlphaF(0.7f * colour.alphaF());
    theme::TextStyle style = theme::ChatRoles::tileTime(colour).withLineHeight(1.0);
    // Digits of equal width keep the text from shifting as the time counts.
    style.tabularFigures = true;
    return style;
}

} // namespace

VoiceContent::VoiceContent(ContentTileContext context)
    : PlayableContent(std::move(context), QStringLiteral("voice tile"))
{
}

// Defined here because the header only declares SpeedButton, and deleting it through the
// unique_ptr needs the complete type.
VoiceContent::~VoiceContent() = default;

qint64 VoiceContent::durationMs() const
{
    return storedDuration().value_or(0);
}

qint64 VoiceContent::total() const
{
    return knownTotal().value_or(0);
}

QList<qint64> VoiceContent::waveform() const
{
    const MessagePtr m = message();
    if (m && m->media && m->media->waveform)
        return *m->media->waveform;
    if (m && m->local && m->local->waveform)
        return *m->local->waveform;
    return flatWaveform();
}

QString VoiceContent::timeText() const
{
    // A drag shows the time it would seek to: 0.25 of 60000 ms reads as 15000 ms. Otherwise the
    // current message shows its position and the others their full length.
    if (const std::optional<double> d = m_scrub.drag())
        return formatDuration(std::llround(double(total()) * *d));
    if (current())
        return formatDuration(m_context.player->position().count());
    return formatDuration(durationMs());
}

QSizeF VoiceContent::size(double) const
{
    return {240, 54};
}

QRectF VoiceContent::waveRect(const QRectF &box)
{
    // Leaves 46 px on the left for the 40 px button and a gap. In the 54 px high tile the wave
    // takes the top 30, and 2 px of space and the 22 px time line fill the rest.
    return {box.left() + 46, box.center().y() - 27, box.width() - 46, 30};
}

QRectF VoiceContent::speedRect(const QRectF &box)
{
    const QRectF wave = waveRect(box);
    return {wave.right() - 40, wave.bottom() + 2, 40, 22};
}

void VoiceContent::paint(QPainter &painter, const QRectF &box, const QColor &colour, qreal pixelRatio)
{
    const MessagePtr m = message();
    if (!m)
        return;
    const QRectF button = buttonRect(box);
    paintRoundButton(painter, button.center(), buttonIcon(), colour, !m_loading);
    const bool spinning = m_loading || m->status == SendStatus::pending;
    if (spinning)
        paintTileRing(painter, button.center(), 40, std::nullopt, 2.5, colour);
    keepSpinning(spinning);
    // Drawn at the same centre, on top of the button painted above.
    if (m->status == SendStatus::failed)
        paintRoundButton(painter, button.center(), QStringLiteral("refresh"), colour);
    const QRectF wave = waveRect(box);
    const bool isCurrent = current();
    const double value = m_scrub.drag().value_or(fraction());
    const QList<qint64> levels = waveform();
    // The knob reaches 5.5 px beyond its centre, which may stand 5 px inside the box.
    const QRectF area = wave.adjusted(-1, 0, 1, 0);
    // The pixmap is reused until something that shapes it differs. The pixel ratio is among the
    // inputs because a pixmap made for one screen density would be blurred at another. The
    // waveform comes last, so the sample-by-sample comparison runs only if the cheaper ones all
    // match.
    if (m_wave.pixmap.isNull() || m_wave.value != value || m_wave.colour != colour || m_wave.active != isCurrent
        || m_wave.size != wave.size() || m_wave.ratio != pixelRatio || m_wave.waveform != levels) {
        // The values follow the member order of WaveCache. The pixmap is sized in device pixels:
        // an area of 196 by 30 at ratio 2 needs 392 by 60.
        m_wave = {QPixmap((area.size() * pixelRatio).toSize()), levels, wave.size(), value, colour, isCurrent, pixelRatio};
        m_wave.pixmap.setDevicePixelRatio(pixelRatio);
        // A new pixmap's contents are undefined, so it must be cleared before the bars are drawn.
        m_wave.pixmap.fill(Qt::transparent);
        // This painter ends with the block, before the pixmap is drawn below. The offset of 1
        // matches the margin by which `area` is wider than the wave on the left.
        QPainter bars(&m_wave.pixmap);
        paintWave(bars, QRectF(QPointF(1, 0), wave.size()), waveShape(levels, wave.size(), value, isCurrent), colour);
    }
    painter.drawPixmap(area.topLeft(), m_wave.pixmap);
    const QRectF line(wave.left(), wave.bottom() + 2, wave.width(), 22);
    ui::drawText(painter, line, timeStyle(colour), timeText(), Qt::AlignLeft | Qt::AlignVCenter);
    if (isCurrent) {
        // Made at the first paint as the current message, then kept. It is only rendered into the
        // tile, so clicks don't reach it; release() tests speedRect and changes the speed itself.
        if (!m_speed)
            m_speed = std::make_unique<SpeedButton>(m_context.player, colour, true);
        m_speed->render(&painter, speedRect(box).topLeft().toPoint(), QRegion(), QWidget::DrawChildren);
    }
}

// Notes a hit on the waveform for any message, since a tap there can start one that isn't current,
// but returns true only for the current one, where the movement may become a drag.
bool VoiceContent::press(const QRectF &box, const QPointF &at)
{
    m_inWave = waveRect(box).contains(at) && !(current() && speedRect(box).contains(at));
    if (!m_inWave)
        return false;
    pressScrub(waveRect(box), at);
    return current();
}

void VoiceContent::move(const QRectF &box, const QPointF &at)
{
    if (m_inWave)
        moveScrub(waveRect(box), at, current());
}

void VoiceContent::release(const QRectF &box, const QPointF &at)
{
    const MessagePtr m = message();
    // Cleared ahead of the early returns, so no later release can reuse this press.
    const bool inWave = std::exchange(m_inWave, false);
    if (!m)
        return;
    if (releaseButton(m, box, at, !m_loading))
        return;
    if (current() && speedRect(box).contains(at)) {
        startDetached(m_context.player->cycleSpeed(), QStringLiteral("voice tile speed"));
        return;
    }
    if (!inWave)
        return;
    // The scrub is released before the conditions are tested, so the drag is over even if the
    // message isn't sent yet or is still loading and no seek follows.
    const std::optional<double> fraction = releaseScrub(waveRect(box), at);
    if (fraction && m->status == SendStatus::sent && !m_loading)
        play(*fraction);
}

QUILLMAR_CONTENT_TILE_IF(VoiceContent, "voice", 10, [](const ChatMessage &m, qsizetype) {
    // The first test keeps playKindOf from being asked about a message that has neither media nor
    // a local recording.
    return (m.media || m.local) && playKindOf(m) == PlayKind::voice;
});

} // namespace quillmar::chat
