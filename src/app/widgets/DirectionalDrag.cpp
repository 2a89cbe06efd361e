/*
 * Puts a ui::HorizontalDrag on the child widget and passes its four signals on as its own; the
 * child is this object's parent, so it goes with that widget.
 */
#include "widgets/DirectionalDrag.h"

namespace quillmar::widgets {

DirectionalDrag::DirectionalDrag(QWidget *child, std::function<bool(double)> accepts) : QObject(child)
{
    m_drag = new ui::HorizontalDrag(child, std::move(accepts));
    connect(m_drag, &ui::HorizontalDrag::started, this, &DirectionalDrag::started);
    connect(m_drag, &ui::HorizontalDrag::updated, this, &DirectionalDrag::updated);
    connect(m_drag, &ui::HorizontalDrag::finished, this, &DirectionalDrag::finished);
    connect(m_drag, &ui::HorizontalDrag::cancelled, this, &DirectionalDrag::cancelled);
}

} // namespace quillmar::widgets
