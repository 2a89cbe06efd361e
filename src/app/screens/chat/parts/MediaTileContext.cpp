/*
 * Fills the MediaTileContext that the media tiles of one screen work with: plain pointers to the
 * shared services, and callbacks bound to the screen's page.
 */
#include "screens/chat/parts/MediaTileContext.h"

#include "media/GifPlayer.h"
#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "platform/MediaStack.h"
#include "screens/chat/parts/MediaFrame.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "util/Detached.h"

#include <QPointer>

namespace quillmar::chat {

MediaTileContext mediaTilesFor(Services &services, QWidget *screen, std::function<void(const MessagePtr &)> openGallery)
{
    MediaTileContext context;
    context.cache = &services.media();
    context.photos = &services.photos();
    context.store = &services.store();
    // The callbacks are kept by the tiles and may run after the page is gone, so they hold it
    // weakly and then do nothing.
    const QPointer<QWidget> page(screen);
    context.openGallery = [page, openGallery = std::move(openGallery)](const MessagePtr &message) {
        if (page && openGallery)
            openGallery(message);
    };
    // Captured as a plain pointer, so the store has to outlive the tiles.
    ChatStore *store = context.store;
    context.showGone = [page, store](const MessagePtr &message) {
        if (page)
            startDetached(showMediaGone(page, store, *message), QStringLiteral("media gone"));
    };
    context.makeGifPlayer = [](const QString &path) { return mediaStack().gifPlayer(path); };
    return context;
}

} // namespace quillmar::chat
