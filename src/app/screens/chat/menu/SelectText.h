#pragma once
// The "Select text" sheet: a message's whole text, selectable, with "Copy all", which puts all of
// it on the clipboard and closes the sheet.

#include <QString>
#include <QCoro/QCoroTask>

class QWidget;

namespace quillmar::chat {

// Completes when the sheet has closed.
QCoro::Task<> showSelectText(QWidget *context, QString text);

} // namespace quillmar::chat
