#pragma once
// A picture of a widget and its children at the screen's pixel density, used to draw a widget
// while it moves instead of repainting its content every frame.

#include <QPixmap>

class QWidget;

namespace quillmar::ui {

// `opaque` fills the picture with the widget's background first; otherwise what the widget does
// not paint stays transparent (rounded cards, popups).
QPixmap pictureOfWidget(QWidget *widget, bool opaque);

} // namespace quillmar::ui
