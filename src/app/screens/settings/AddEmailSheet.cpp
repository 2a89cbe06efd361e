#include "screens/settings/AddEmailSheet.h"

#include "ui/BottomSheet.h"
#include "widgets/SeamPage.h"

namespace quillmar {

QCoro::Task<> showAddEmailSheet(QWidget *context)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return;
    auto *page = new SeamPage(QStringLiteral("Add e-mail"), QStringLiteral("The add e-mail sheet comes with its own screen."));
    page->setObjectName(QStringLiteral("add-email-sheet"));
    page->setMinimumHeight(240);
    ui::RouteResult result = ui::showBottomSheet(*navigator, page);
    co_await result;
}

} // namespace quillmar
