#include "desktop/ShortcutsScreen.h"

#include "desktop/CompactPage.h"
#include "ui/Route.h"
#include "widgets/Opening.h"

namespace quillmar::desktop {

ui::RouteResult showShortcuts(QWidget *context)
{
    return openCompact(context, new ShortcutsScreen, 560);
}

} // namespace quillmar::desktop
