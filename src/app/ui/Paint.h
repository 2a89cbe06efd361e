#pragma once
// Painter helpers shared by the kit: text in a theme text style (always plain text, even leading,
// elided to a line limit, tabular digits where the style asks), icons from the Material Design
// icon font by the toolkit's icon names, and rounded shapes.

#include "theme/Theme.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace quillmar::ui {

// The size `text` takes in `style` when wrapped to `maxWidth` (no limit when <= 0) in at most
// `maxLines` lines (0: no limit).
QSizeF textSize(const theme::TextStyle &style, const QString &text, double maxWidth = 0, int maxLines = 1);

// Draws `text` inside `rect` in `style` (its colour unless `colour` is valid). Horizontal alignment
// comes from `align`; the block of lines is centred vertically unless Qt::AlignTop is given. The last
// line that fits ends in an ellipsis when the text is cut.
void drawText(QPainter &painter, const QRectF &rect, const theme::TextStyle &style, const QString &text,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, int maxLines = 1, QColor colour = {});

// One line with every digit centred in a cell as wide as the widest digit, so figures that change
// keep their width (Qt 6.4 cannot switch the font's tabular figures on).
void drawTabularLine(QPainter &painter, QPointF baselineStart, const QFont &font, const QString &text);
double tabularWidth(const QFont &font, const QString &text);

// The icon font and an icon drawn by name ("check_circle", "arrow_back", ...), centred in `rect`.
QFont iconFont(double pixelSize);
void drawIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &colour, double size = 24);

QPainterPath roundedRect(const QRectF &rect, double radius);
// A rectangle with only its top corners rounded (bottom sheets).
QPainterPath topRoundedRect(const QRectF &rect, double radius);

// The focus ring the kit draws around a control that has keyboard focus from the keyboard.
void drawFocusRing(QPainter &painter, const QPainterPath &shape, const QColor &colour);

} // namespace quillmar::ui
