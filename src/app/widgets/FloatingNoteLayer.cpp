#include "media/FloatingNoteLayer.h"

namespace quillmar {

FloatingNoteLayer::FloatingNoteLayer(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    m_child->setParent(this);
}

void FloatingNoteLayer::resizeEvent(QResizeEvent *)
{
    m_child->setGeometry(rect());
}

} // namespace quillmar
