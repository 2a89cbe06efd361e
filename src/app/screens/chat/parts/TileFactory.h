#pragma once
// The one place that knows the kinds of content tiles: each kind of tile is made here, by the kind
// a row's message calls for (ContentTile::kindOf).

#include "screens/chat/parts/ContentTile.h"

#include <memory>

namespace quillmar::chat {

std::unique_ptr<ContentTile> makeContentTile(ContentTile::Kind kind, ContentTileContext context);

} // namespace quillmar::chat
