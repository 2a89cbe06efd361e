#pragma once
// A message's delivery state as a small mark: a clock while pending, one check when sent, two
// when delivered (in the primary colour once read), an error mark when sending failed.

#include "state/MessageLabels.h"

#include <QRectF>

class QPainter;

namespace quillmar::theme {
struct ColorScheme;
}

namespace quillmar::widgets {

void paintTicks(QPainter &painter, const QRectF &box, Ticks ticks, const theme::ColorScheme &scheme, double size);

} // namespace quillmar::widgets
