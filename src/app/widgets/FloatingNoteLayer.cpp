#include "widgets/FloatingNoteLayer.h"

#include "media/FloatingNote.h"

namespace quillmar {

FloatingNoteLayer::FloatingNoteLayer(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    m_child->setParent(this);
    connect(&FloatingNote::instance(), &FloatingNote::closeAsked, this, &FloatingNoteLayer::closeNote);
}

void FloatingNoteLayer::resizeEvent(QResizeEvent *)
{
    m_child->setGeometry(rect());
}

} // namespace quillmar
