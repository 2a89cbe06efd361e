/*
 * Lays out a message's reactions as pill-shaped chips, paints them from cached pictures and times
 * their grow-in. A layout is built once by lay() and then painted many times, with positions
 * relative to a top left given at paint time. The rows object records when each emoji of a row
 * first appeared, and the paint step turns that start time into a scale and an opacity. While a
 * row has a chip growing, a timer emits changed() for it, so painting should use the same clock
 * that shown() used.
 */
#include "screens/chat/parts/ReactionChips.h"

#include "ui/Paint.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

// ---------------------------------------------------------------------------------------------
// Appear

void ChipAppear::show(const QStringList &emojis, qint64 nowMs)
{
    // The first start time wins, and entries are not removed here: an emoji that leaves the row
    // and comes back shows at full size without growing again.
    for (const QString &emoji : emojis)
        if (!m_started.contains(emoji))
            m_started.insert(emoji, nowMs);
}

double ChipAppear::progress(const QString &emoji, qint64 nowMs) const
{
    const auto it = m_started.constFind(emoji);
    if (it == m_started.constEnd())
        return 1;
    // The cast keeps the division fractional: 190 ms after the start gives 0.5, where whole
    // numbers would give 0 until the end.
    return std::clamp(double(nowMs - *it) / kDurationMs, 0.0, 1.0);
}

bool ChipAppear::running(qint64 nowMs) const
{
    return std::any_of(m_started.cbegin(), m_started.cend(), [nowMs](qint64 start) { return nowMs - start < kDurationMs; });
}

double ChipAppear::scaleAt(double t)
{
    static const QEasingCurve back(QEasingCurve::OutBack);
    // The clamp is on t, not on the result: the curve passes 1 before it settles, so a chip is
    // briefly a little larger than its final size.
    return 0.35 + 0.65 * back.valueForProgress(std::clamp(t, 0.0, 1.0));
}

double ChipAppear::opacityAt(double t)
{
    static const QEasingCurve back(QEasingCurve::OutBack);
    // Here the result is clamped too, as the overshoot would push opacity past 1. An eased value
    // of 0.2 gives 0.5, and from 0.4 on the chip is opaque.
    return std::clamp(2.5 * back.valueForProgress(std::clamp(t, 0.0, 1.0)), 0.0, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Layout and paint

// A chip drawn once for its label, colours, size and pixel ratio, then kept (the shape's
// antialiased fill and the emoji glyph are what a list of chips would otherwise redraw each frame).
QPixmap ReactionChips::chipPicture(const ReactionChip &chip, const QSizeF &size, const ChipColours &c, double ratio) const
{
    // The cache is shared by the whole application, so whatever varies in the drawing must be in
    // the key. Font families and weight are left out because lay() sets them alike for each chip.
    const QString key = QStringLiteral("chip|%1|%2|%3|%4|%5x%6|%7|%8")
                            .arg(chip.label, c.fill.name(QColor::HexArgb),
                                 c.outline.isValid() ? c.outline.name(QColor::HexArgb) : QString(),
                                 c.label.name(QColor::HexArgb))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(m_style.size);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    // The pixmap is sized in device pixels but painted in logical ones: a 42 × 22 chip at ratio 2
    // gets 84 × 44 pixels.
    picture = QPixmap((size * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(QPointF(0, 0), size);
    const double radius = rect.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.fill);
    painter.drawRoundedRect(rect, radius, radius);
    if (c.outline.isValid()) {
        // 1 px inside the shape.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(c.outline, 1));
        const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    }
    ui::drawText(painter, rect, m_style, chip.label, Qt::AlignCenter, 1, c.label);
    // Painting ends before the pixmap is copied into the cache, since a pixmap should not be
    // shared while a painter is active on it.
    painter.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

ReactionChips ReactionChips::lay(const ChatMessage &message, double maxWidth, bool onSticker)
{
    ReactionChips out;
    out.m_onSticker = onSticker;
    theme::TextStyle style;
    style.families = theme::fonts::textFamilies();
    style.size = onSticker ? 14.5 : 13;
    style.weight = 600;
    out.m_style = style;
    const double gap = onSticker ? 6 : 4;
    const double padX = onSticker ? 10 : 8, padY = onSticker ? 4 : 3;
    double x = 0, y = 0, lineHeight = 0, widest = 0;
    bool first = true;
    for (const ReactionCount &reaction : message.reactions) {
        ReactionChip chip;
        chip.emoji = reaction.emoji;
        chip.label = reaction.emoji + QLatin1Char(' ') + QString::number(reaction.count);
        chip.mine = message.myReaction && *message.myReaction == reaction.emoji;
        const QSizeF text = ui::textSize(style, chip.label);
        // Text of 25.3 × 15.2 on a bubble becomes 26 + 16 = 42 wide and 16 + 6 = 22 high.
        const QSizeF size(std::ceil(text.width()) + 2 * padX, std::ceil(text.height()) + 2 * padY);
        // A chip wider than the limit still gets a line of its own, and a limit of 0 or less turns
        // wrapping off. The half pixel absorbs rounding: with x = 60, gap 4 and width 36, a limit
        // of 99.6 still fits.
        if (!first && maxWidth > 0 && x + gap + size.width() > maxWidth + 0.5) {
            x = 0;
            y += lineHeight + gap; // no limit: the chips wrap onto further lines
            lineHeight = 0;
        } else if (!first) {
            x += gap;
        }
        // Counts the gap even where the chip wrapped, so the sum is independent of maxWidth.
        out.m_oneLine += (first ? 0 : gap) + size.width();
        chip.rect = QRectF(QPointF(x, y), size);
        x += size.width();
        widest = std::max(widest, x);
        lineHeight = std::max(lineHeight, size.height());
        first = false;
        out.m_chips.push_back(std::move(chip));
    }
    out.m_lastEnd = x;
    // Slots run parallel to the chips and start with null pixmaps, which paint() fills on first
    // use.
    out.m_pictures.resize(out.m_chips.size());
    out.m_size = out.m_chips.empty() ? QSizeF() : QSizeF(widest, y + lineHeight);
    return out;
}

QStringList ReactionChips::emojis() const
{
    QStringList out;
    for (const ReactionChip &chip : m_chips)
        out << chip.emoji;
    return out;
}

std::optional<QString> ReactionChips::emojiAt(const QPointF &point) const
{
    // The point must be relative to the chips' top left, like the rects; a point in a gap finds
    // nothing.
    for (const ReactionChip &chip : m_chips)
        if (chip.rect.contains(point))
            return chip.emoji;
    return std::nullopt;
}

ChipColours ReactionChips::colours(bool mine, bool onSticker, bool dark, const QColor &foreground,
                                   const theme::ColorScheme &scheme)
{
    if (mine)
        return {scheme.primary, onSticker ? QColor() : scheme.primary, scheme.onPrimary};
    if (onSticker)
        return {QColor(0, 0, 0, int(std::lround((dark ? 0.38 : 0.22) * 255))), QColor(), Qt::white};
    // Translucent tints of the foreground let the chip suit whatever surface lies below.
    QColor fill = foreground, outline = foreground;
    fill.setAlphaF(0.10f);
    outline.setAlphaF(0.18f);
    return {fill, outline, foreground};
}

void ReactionChips::paint(QPainter &painter, const QPointF &topLeft, bool dark, const QColor &foreground,
                          const theme::ColorScheme &scheme, const ChipAppear *appear, qint64 nowMs) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // setOpacity() replaces the current value, so the caller's opacity is kept to be multiplied
    // into each chip's fade.
    const double opacity = painter.opacity();
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const ReactionChip &chip : m_chips) {
        const QRectF rect = chip.rect.translated(topLeft);
        const double t = appear ? appear->progress(chip.emoji, nowMs) : 1;
        if (t < 1) {
            painter.save();
            const double scale = ChipAppear::scaleAt(t);
            // Moving the centre to the origin and back makes the chip grow from its middle rather
            // than from the painter's origin.
            painter.translate(rect.center());
            painter.scale(scale, scale);
            painter.translate(-rect.center());
            painter.setOpacity(opacity * ChipAppear::opacityAt(t));
        }
        const ChipColours c = colours(chip.mine, m_onSticker, dark, foreground, scheme);
        // Kept with the layout: the same chip in the same colours is drawn once.
        Picture &kept = m_pictures[std::size_t(&chip - m_chips.data())];
        // Label and size are fixed by the layout, so a change of colours or pixel ratio is what
        // makes a kept picture stale.
        if (kept.picture.isNull() || kept.ratio != ratio || !(kept.colours == c)) {
            kept = {c, ratio, chipPicture(chip, rect.size(), c, ratio)};
        }
        painter.drawPixmap(rect.topLeft(), kept.picture);
        if (t < 1)
            painter.restore();
    }
    painter.restore();
}

// ---------------------------------------------------------------------------------------------
// Rows

ReactionRows::ReactionRows(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &ReactionRows::tick);
}

const ChipAppear &ReactionRows::shown(const QString &rowKey, const QStringList &emojis)
{
    // A new row gets an empty state here. The returned reference points into m_rows, so use it
    // before another call adds or drops rows.
    ChipAppear &appear = m_rows[rowKey];
    const qint64 now = m_clock.elapsed();
    appear.show(emojis, now);
    if (appear.running(now)) {
        m_growing.insert(rowKey);
        if (!m_frames.isActive())
            m_frames.start();
    }
    return appear;
}

void ReactionRows::keepOnly(const QSet<QString> &rowKeys)
{
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (rowKeys.contains(it.key())) {
            ++it;
        } else {
            // A dropped row loses its start times and grows in afresh if shown again. The timer is
            // left running; the next tick stops it if nothing else grows.
            m_growing.remove(it.key());
            it = m_rows.erase(it);
        }
    }
}

void ReactionRows::tick()
{
    const qint64 now = m_clock.elapsed();
    // Iterates over a copy, because the loop removes keys and a slot on changed() may call
    // shown(), which inserts them.
    const QSet<QString> growing = m_growing;
    for (const QString &key : growing) {
        const auto it = m_rows.constFind(key);
        if (it == m_rows.constEnd() || !it->running(now))
            m_growing.remove(key);
        emit changed(key); // one last frame at full size
    }
    // Checked after the signals, so a row that began growing in a slot keeps the timer going.
    if (m_growing.isEmpty())
        m_frames.stop();
}

} // namespace quillmar::chat
