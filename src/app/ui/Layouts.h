#pragma once
// Emptying a layout before it is filled again: every item taken out and deleted, the items of
// nested layouts too, and the widgets they held gone in the way the caller asks.

class QLayout;

namespace quillmar::ui {

// What becomes of the widgets that clearLayout takes out.
enum class Dropped {
    now,         // deleted at once
    later,       // deleted at the next turn (deleteLater): safe while one of them is in its own signal
    hiddenLater, // hidden at once (gone from view and from the keyboard), deleted at the next turn
};

// Takes every item out of `layout` and deletes it; a nested layout is emptied the same way first.
void clearLayout(QLayout *layout, Dropped dropped);

} // namespace quillmar::ui
