/*
 * Maps a delivery state to icon, colour and size in tickMark, which paintTicks then draws, so both
 * agree.
 */
#include "widgets/TickIcon.h"

#include "theme/Theme.h"
#include "ui/Paint.h"

namespace quillmar::widgets {

TickMark tickMark(Ticks ticks, const theme::ColorScheme &scheme, double size, std::optional<QColor> colour)
{
    const QColor plain = colour.value_or(scheme.outline);
    switch (ticks) {
    // The clock is drawn 2 smaller than the other marks: size 16 gives 14.
    case Ticks::pending: return {QStringLiteral("schedule"), plain, size - 2};
    case Ticks::sent: return {QStringLiteral("done"), plain, size};
    case Ticks::delivered: return {QStringLiteral("done_all"), plain, size};
    // Read and failed ignore `colour` and take theirs from the scheme.
    case Ticks::read: return {QStringLiteral("done_all"), scheme.primary, size};
    case Ticks::failed: return {QStringLiteral("error_outline"), scheme.error, size};
    }
    // A value outside the enum gives an empty icon name and size 0.
    return {};
}

void paintTicks(QPainter &painter, const QRectF &box, Ticks ticks, const theme::ColorScheme &scheme, double size,
                std::optional<QColor> colour)
{
    const TickMark mark = tickMark(ticks, scheme, size, colour);
    ui::drawIcon(painter, box, mark.icon, mark.colour, mark.size);
}

} // namespace quillmar::widgets
