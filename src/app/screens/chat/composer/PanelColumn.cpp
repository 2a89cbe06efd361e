/*
 * Builds the transparent scrolling column and hands back pointers to its parts, which belong to
 * the owner's widget tree.
 */
#include "screens/chat/composer/PanelColumn.h"

#include "ui/ScrollArea.h"
#include <QVBoxLayout>

namespace quillmar::chat {

PanelColumn makePanelColumn(QWidget *owner, const QMargins &margins)
{
    PanelColumn panel;
    panel.scroll = new ui::ScrollArea(owner);
    panel.scroll->setFrameShape(QFrame::NoFrame);
    panel.scroll->setWidgetResizable(true);
    panel.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panel.scroll->viewport()->setAutoFillBackground(false);
    panel.inner = new QWidget;
    panel.column = new QVBoxLayout(panel.inner);
    panel.column->setContentsMargins(margins);
    panel.column->setSpacing(0);
    panel.scroll->setWidget(panel.inner);
    // This has to follow setWidget(), which turns background filling on for the widget it is
    // given.
    panel.inner->setAutoFillBackground(false);
    return panel;
}

} // namespace quillmar::chat
