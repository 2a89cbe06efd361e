#pragma once
// A message's delivery state as a small mark: a clock while pending, one check when sent, two
// when delivered (in the primary colour once read), an outlined error mark in the error colour when
// sending failed. The clock and the checks take `colour` (the outline colour when none is given).

#include "state/MessageLabels.h"

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace quillmar::theme {
struct ColorScheme;
}

namespace quillmar::widgets {

void paintTicks(QPainter &painter, const QRectF &box, Ticks ticks, const theme::ColorScheme &scheme, double size,
                std::optional<QColor> colour = std::nullopt);
// The icon name and colour paintTicks draws for `ticks`.
struct TickMark {
    QString icon;
    QColor colour;
    double size;
};
TickMark tickMark(Ticks ticks, const theme::ColorScheme &scheme, double size, std::optional<QColor> colour = std::nullopt);

} // namespace quillmar::widgets
