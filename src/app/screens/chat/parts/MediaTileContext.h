#pragma once
// The media tiles of a chat screen: the shared cache, photo loader and store, the gone dialog
// over the screen's page, and the screen's gallery.

#include "screens/chat/parts/MediaTile.h"

class QWidget;

namespace quillmar {

class Services;

namespace chat {

MediaTileContext mediaTilesFor(Services &services, QWidget *page, std::function<void(const MessagePtr &)> openGallery);

} // namespace chat
} // namespace quillmar
