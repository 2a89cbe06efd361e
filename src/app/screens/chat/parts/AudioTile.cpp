/*
 * Draws the tile of an audio file and turns presses on it into playback and seeking, building on
 * the play, loading and scrub handling of PlayableContent. The tile has two faces, chosen by
 * current(): the file in the player gets a track with a time, another file a line of duration and
 * size. Painting and hit testing share lineRect and trackRect, so the track drawn is the track
 * that answers. A seek runs press, move, release: m_inTrack records that it began on the track,
 * and m_scrub supplies the dragged fraction that knob and time follow.
 */
#include "screens/chat/parts/AudioTile.h"

#include "media/MediaCache.h"
#include "media/MediaTools.h"
#include "media/PlayQueue.h"
#include "media/VoicePlayer.h"
#include "screens/chat/parts/TileFactory.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "util/Detached.h"
#include "util/Duration.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

// The line stops 5.5 short of both ends, the knob's radius, so the knob stays inside the box at 0
// and at 1. In a box 111 wide a value of 0.25 puts the knob at 5.5 + 100 * 0.25 = 30.5.
TrackShape trackShape(const QSizeF &box, double value)
{
    const double w = box.width(), y = box.height() / 2;
    const double v = std::clamp(value, 0.0, 1.0);
    const double end = 5.5 + (w - 11) * v;
    return {QLineF(5.5, y, w - 5.5, y), QLineF(5.5, y, end, y), QPointF(end, y)};
}

void paintTrack(QPainter &painter, const QRectF &box, const TrackShape &shape, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    QColor faint = colour;
    faint.setAlphaF(0.25f * colour.alphaF());
    QPen pen(faint, 3);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(shape.whole);
    pen.setColor(colour);
    painter.setPen(pen);
    painter.drawLine(shape.played);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(shape.knob, 5.5, 5.5);
    painter.restore();
}

namespace {

theme::TextStyle nameStyle(const QColor &colour)
{
    return theme::ChatType::message(colour).withWeight(600).withLineHeight(1.2);
}

theme::TextStyle faintStyle(QColor colour, double size)
{
    colour.setAlphaF(0.7f * colour.alphaF());
    theme::TextStyle style = theme::TextRoles::fitted(theme::ChatType::meta(colour), size).withLineHeight(1.0);
    // Digits of equal width keep the time text steady while it counts, and with it the track that
    // trackRect fits beside it.
    style.tabularFigures = true;
    return style;
}

} // namespace

AudioContent::AudioContent(ContentTileContext context)
    : PlayableContent(std::move(context), QStringLiteral("audio tile"))
{
}

QString AudioContent::name() const
{
    return fileNameOr(QStringLiteral("Audio"));
}

std::optional<qint64> AudioContent::total() const
{
    return knownTotal();
}

bool AudioContent::notSent() const
{
    const MessagePtr m = message();
    return !m || m->status != SendStatus::sent;
}

QString AudioContent::subtitle() const
{
    if (const std::optional<QString> state = unavailableText())
        return *state;
    const MessagePtr m = message();
    QStringList parts;
    if (const std::optional<qint64> all = total(); all && *all > 0)
        parts << formatDuration(*all);
    parts << formatBytes(m->media->size);
    return parts.join(QStringLiteral("  ·  "));
}

QString AudioContent::timeText() const
{
    // A drag takes precedence over the player's position, so the text shows where letting go would
    // land: a quarter of the total at 0.25. An unknown total counts as 0.
    if (const std::optional<double> d = m_scrub.drag())
        return formatDuration(std::llround(double(total().value_or(0)) * *d));
    return formatDuration(current() ? m_context.player->position().count() : 0);
}

bool AudioContent::buttonEnabled() const
{
    return !m_loading && !notSent();
}

QSizeF AudioContent::size(double) const
{
    return {240, std::max(40.0, 14 * 1.2 + 4 + 22)};
}

QRectF AudioContent::lineRect(const QRectF &box)
{
    const double column = 14 * 1.2 + 4 + 22;
    const double top = box.center().y() - column / 2;
    return {box.left() + 48, top + 14 * 1.2 + 4, box.width() - 48, 22};
}

// The track takes what the time text and a gap of 8 leave of the line, so it narrows when the time
// gains a digit. The width stops at 0 in a very narrow box.
QRectF AudioContent::trackRect(const QRectF &box) const
{
    const QRectF line = lineRect(box);
    const double time = ui::textSize(faintStyle(Qt::black, 11.5), timeText()).width();
    return {line.left(), line.top(), std::max(0.0, line.width() - 8 - time), line.height()};
}

void AudioContent::paint(QPainter &painter, const QRectF &box, const QColor &colour, qreal)
{
    const MessagePtr m = message();
    if (!m)
        return;
    const QRectF button = buttonRect(box);
    paintRoundButton(painter, button.center(), buttonIcon(), colour, buttonEnabled());
    bool spinning = false;
    if (m_loading || m->status == SendStatus::pending) {
        std::optional<double> value;
        // A ring without a value spins. A progress of exactly 0, for a download or an upload,
        // counts as no value, so the ring turns until the first real figure comes in.
        if (m_loading) {
            const std::optional<double> download = m->media && m_context.cache ? m_context.cache->progressOf(*m->media) : std::nullopt;
            if (download && *download > 0)
                value = download;
        } else if (const std::optional<double> upload = uploadOf(*m); upload && *upload != 0) {
            value = upload;
        }
        spinning = !value;
        paintTileRing(painter, button.center(), 40, value, 2.5, colour);
    }
    keepSpinning(spinning);
    if (m->status == SendStatus::failed)
        paintRoundButton(painter, button.center(), QStringLiteral("refresh"), colour);
    const QRectF line = lineRect(box);
    const QRectF nameRect(line.left(), line.top() - 4 - 14 * 1.2, line.width(), 14 * 1.2);
    ui::drawText(painter, nameRect, nameStyle(colour), name(), Qt::AlignLeft | Qt::AlignVCenter);
    if (current()) {
        const QRectF track = trackRect(box);
        paintTrack(painter, track, trackShape(track.size(), m_scrub.drag().value_or(fraction())), colour);
        ui::drawText(painter, QRectF(track.right() + 8, line.top(), line.right() - track.right() - 8, line.height()),
                     faintStyle(colour, 11.5), timeText(), Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        ui::drawText(painter, line, faintStyle(colour, 12), subtitle(), Qt::AlignLeft | Qt::AlignVCenter);
    }
}

bool AudioContent::press(const QRectF &box, const QPointF &at)
{
    m_inTrack = current() && trackRect(box).contains(at);
    if (!m_inTrack)
        return false;
    pressScrub(trackRect(box), at);
    return true;
}

void AudioContent::move(const QRectF &box, const QPointF &at)
{
    if (m_inTrack)
        moveScrub(trackRect(box), at, true);
}

void AudioContent::release(const QRectF &box, const QPointF &at)
{
    const MessagePtr m = message();
    // Cleared before the early returns, so a release that ends here can't leave the next gesture
    // marked as a seek.
    const bool inTrack = std::exchange(m_inTrack, false);
    if (!m)
        return;
    if (releaseButton(m, box, at, buttonEnabled()))
        return;
    if (!inTrack)
        return;
    const std::optional<double> fraction = releaseScrub(trackRect(box), at);
    if (fraction)
        play(*fraction);
}

QUILLMAR_CONTENT_TILE_IF(AudioContent, "audio", 10, [](const ChatMessage &m, qsizetype) {
    return (m.media || m.local) && playKindOf(m) == PlayKind::audio;
});

} // namespace quillmar::chat
