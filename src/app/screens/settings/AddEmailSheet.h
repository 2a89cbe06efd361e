#pragma once
// The add-e-mail sheet offered once to an account without an e-mail address. Until the sheet
// itself is built it names itself in a bottom sheet.

#include <QCoro/QCoroTask>

class QWidget;

namespace quillmar {

// Opens the sheet over the root navigator of `context`; completes when it closes.
QCoro::Task<> showAddEmailSheet(QWidget *context);

} // namespace quillmar
