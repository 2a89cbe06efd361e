#include "ui/RowSheet.h"

#include "ui/BottomSheet.h"
#include "ui/Navigator.h"
#include "ui/Text.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace quillmar::ui {

QCoro::Task<std::optional<QVariant>> showRowSheet(Navigator &navigator, QString title, QList<SheetRow> rows,
                                                  bool boldTitle, QString sheetName)
{
    auto *content = new QWidget;
    if (!sheetName.isEmpty())
        content->setObjectName(sheetName);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto *header = new Text(title, Text::Role::titleMedium);
    if (boldTitle)
        header->setWeight(700);
    header->setContentsMargins(16, 8, 16, 8);
    column->addWidget(header);
    // A tap closes the sheet with the row's value; the sheet's route is known once it shows.
    auto route = std::make_shared<QPointer<Route>>();
    for (const SheetRow &entry : std::as_const(rows)) {
        auto *row = new ListRow(entry.content, content);
        row->setObjectName(entry.name);
        QObject::connect(row, &Control::clicked, row, [route, value = entry.value] {
            if (*route && (*route)->isActive())
                (*route)->pop(value);
        });
        column->addWidget(row);
    }
    RouteResult result = showBottomSheet(navigator, content);
    *route = result.route();
    co_return co_await result;
}

} // namespace quillmar::ui
