#pragma once
// The desktop menu opened by the rail's menu button. Until the menu itself is built, a panel at
// the window's left edge names it; it completes when the panel closes.

#include <QCoro/QCoroTask>

class QWidget;

namespace quillmar::ui {
class Navigator;
}

namespace quillmar::desktop {

QCoro::Task<> showDesktopMenu(QWidget *context, ui::Navigator *root);

} // namespace quillmar::desktop
