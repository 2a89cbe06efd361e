#pragma once
// Scrolling as the whole app does it: every scrollable can be dragged by touch (and, where asked,
// by the mouse) and bounces at its ends, through QScroller with overshoot, and shows the kit's
// scroll bars.

class QAbstractScrollArea;
class QWidget;

namespace quillmar::ui {

// Makes `area` draggable with overshoot at both ends. `mouseDrag` lets the left mouse button drag
// it too (off by default: on the desktop the mouse selects and clicks).
void enableBounce(QAbstractScrollArea *area, bool mouseDrag = false);
void enableBounce(QWidget *scrollTarget, bool mouseDrag = false);

} // namespace quillmar::ui
