#include "screens/staff/StaffParts.h"

#include "api/ApiException.h"

#include <QLayout>
#include <QWidget>

namespace quillmar::staff {

QString failureOf(const ApiException &error)
{
    return error.detail && !error.detail->isEmpty() ? *error.detail : error.code;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

} // namespace quillmar::staff
