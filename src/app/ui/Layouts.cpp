/*
 * Drains a layout from the front until takeAt returns null, going into nested layouts before
 * deleting them.
 */
#include "ui/Layouts.h"

#include <QLayout>
#include <QWidget>

namespace quillmar::ui {

void clearLayout(QLayout *layout, Dropped dropped)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            switch (dropped) {
            case Dropped::now: delete widget; break;
            case Dropped::hiddenLater: widget->hide(); [[fallthrough]];
            case Dropped::later: widget->deleteLater(); break;
            }
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner, dropped);
        }
        // Deleting a widget's item leaves the widget alone, hence the switch above.
        delete item;
    }
}

} // namespace quillmar::ui
