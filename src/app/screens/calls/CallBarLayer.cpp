#include "screens/calls/CallBarLayer.h"

#include "calls/CallService.h"

namespace quillmar {

CallBarLayer::CallBarLayer(QWidget *child, CallService *calls, QWidget *parent)
    : QWidget(parent), m_child(child), m_calls(calls)
{
    m_child->setParent(this);
}

void CallBarLayer::resizeEvent(QResizeEvent *)
{
    m_child->setGeometry(rect());
}

} // namespace quillmar
