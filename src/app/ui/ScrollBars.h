#pragma once
// Scroll bars painted by the kit: no groove and no arrows, a thin rounded handle in the theme's
// muted colour that strengthens under the pointer and while dragged, the same in light and dark.

class QAbstractScrollArea;
class QScrollBar;

namespace quillmar::ui {

void useKitScrollBars(QAbstractScrollArea *area);
void useKitScrollBar(QScrollBar *bar);
// The thickness of a kit scroll bar.
inline constexpr int kScrollBarWidth = 10;

} // namespace quillmar::ui
