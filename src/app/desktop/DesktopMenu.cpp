#include "desktop/DesktopMenu.h"

#include "widgets/SeamPage.h"
#include "ui/Navigator.h"

#include <QPointer>

namespace quillmar::desktop {

using namespace std::chrono_literals;

QCoro::Task<> showDesktopMenu(QWidget *context, ui::Navigator *root)
{
    QPointer<ui::Navigator> navigator = root ? root : (context ? ui::Navigator::rootOf(context) : nullptr);
    if (!navigator)
        co_return;
    ui::PopupOptions options;
    options.name = QStringLiteral("desktop-menu");
    options.barrierOpacity = 0.32;
    options.barrierLabel = QStringLiteral("Close menu");
    options.motion = ui::PopupMotion::Fade;
    options.duration = 220ms;
    options.reverseDuration = 220ms;
    options.place = [](const QRect &area, QWidget *) { return QRect(area.left(), area.top(), 300, area.height()); };
    ui::RouteResult closed = navigator->pushPopup(new SeamPage(QStringLiteral("Menu"), {}), options);
    co_await closed;
}

} // namespace quillmar::desktop
