#pragma once
// The accounts card: the signed-in account with its check mark, the other saved accounts with
// the messages waiting in each, and "Add account" while fewer than 3 are saved. It redraws
// whenever the saved accounts notify (the waiting counts arrive late).

#include <QCoro/QCoroTask>
#include <QRect>

class QWidget;

namespace quillmar {
class Services;
}

namespace quillmar::home {

// Opens the card above `anchor` (in the coordinates of the navigator nearest `context`) and
// completes when it closes.
QCoro::Task<> showAccountsCard(QWidget *context, Services &services, QRect anchor);

} // namespace quillmar::home
