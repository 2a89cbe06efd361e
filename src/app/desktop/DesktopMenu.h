#pragma once
// The desktop menu opened by the rail's menu button: a panel that slides in from the window's
// left edge with the signed-in account, the other saved accounts (folded away until asked for),
// the entries the phone keeps in its tabs and settings, the night-mode switch and the version.
// It completes when the menu closes.

#include <QCoro/QCoroTask>

class QWidget;

namespace quillmar {
class Services;
}

namespace quillmar::ui {
class Navigator;
}

namespace quillmar::desktop {

QCoro::Task<> showDesktopMenu(QWidget *context, ui::Navigator *root, Services &services);

// Whether the menu's accounts list is unfolded: false at first, kept from one opening of the
// menu to the next for the life of the process.
bool &menuAccountsShown();

} // namespace quillmar::desktop
