#pragma once
// A bottom sheet of choices: a title over one list row per choice, each answering its value.

#include "ui/ListRow.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace quillmar::ui {

class Navigator;

struct SheetRow {
    ListRowContent content;
    QString name; // the row's object name
    QVariant value;
};

// Shows the sheet over `navigator` (the content named `sheetName` when given); the value of the
// row tapped, or none when the sheet is dismissed.
QCoro::Task<std::optional<QVariant>> showRowSheet(Navigator &navigator, QString title, QList<SheetRow> rows,
                                                  bool boldTitle = false, QString sheetName = {});

} // namespace quillmar::ui
