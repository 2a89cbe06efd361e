#pragma once
// The keys of a row of choices (tab bar, segmented choice): Left and Right move the focused
// item, Space, Return and Enter choose it.

#include <QKeyEvent>

#include <algorithm>

namespace quillmar::ui {

// True when the key belonged to the row (then `focus` moved or `choose` ran with it).
template<typename Choose>
bool handleRowKeys(const QKeyEvent *event, int &focus, int count, Choose choose)
{
    switch (event->key()) {
    case Qt::Key_Left:
        focus = std::max(0, focus - 1);
        return true;
    case Qt::Key_Right:
        focus = std::min(count - 1, focus + 1);
        return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(focus);
        return true;
    default:
        return false;
    }
}

} // namespace quillmar::ui
