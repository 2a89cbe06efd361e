#include "ui/ScrollArea.h"

namespace quillmar::ui {

ScrollArea::ScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
}

} // namespace quillmar::ui
