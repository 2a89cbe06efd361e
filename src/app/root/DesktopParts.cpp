/*
 * Fills in the hooks through which the services reach the desktop's notices and ring; on other
 * platforms `parts` stays as it came. The hooks run later, when a store is made, when services end
 * and when the call parts are put together.
 */
#include "root/DesktopParts.h"

#include "calls/CallParts.h"
#include "desktop/DesktopNotices.h"
#include "desktop/DesktopRing.h"
#include "platform/Platform.h"
#include "state/ChatStore.h"

namespace quillmar {

void addDesktopParts(Services::Parts &parts)
{
    if (!isDesktop())
        return;
    parts.storeMade = [](Services &services, ChatStore &store) {
        // New messages of other chats are announced by the desktop's notifications.
        DesktopNotices::store = &store;
        DesktopNotices::services = &services;
        DesktopNotices::api = &services.api();
        QObject::connect(&store, &ChatStore::desktopNotice, &store, &DesktopNotices::show);
    };
    parts.ending = [](Services &services) {
        // Newer services may have registered themselves since, and their pointers must survive the
        // end of older ones.
        if (DesktopNotices::services == &services) {
            DesktopNotices::services = nullptr;
            DesktopNotices::api = nullptr;
        }
    };
    parts.callParts = [](CallParts &calls) {
        calls.ring = DesktopRing::callRing();
        calls.notices = DesktopNotices::callNotices();
    };
}

} // namespace quillmar
