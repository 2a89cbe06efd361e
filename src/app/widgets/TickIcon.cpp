#include "widgets/TickIcon.h"

#include "theme/Theme.h"
#include "ui/Paint.h"

namespace quillmar::widgets {

void paintTicks(QPainter &painter, const QRectF &box, Ticks ticks, const theme::ColorScheme &scheme, double size)
{
    switch (ticks) {
    case Ticks::pending: ui::drawIcon(painter, box, QStringLiteral("schedule"), scheme.outline, size - 2); break;
    case Ticks::sent: ui::drawIcon(painter, box, QStringLiteral("done"), scheme.outline, size); break;
    case Ticks::delivered: ui::drawIcon(painter, box, QStringLiteral("done_all"), scheme.outline, size); break;
    case Ticks::read: ui::drawIcon(painter, box, QStringLiteral("done_all"), scheme.primary, size); break;
    case Ticks::failed: ui::drawIcon(painter, box, QStringLiteral("error"), scheme.error, size); break;
    }
}

} // namespace quillmar::widgets
