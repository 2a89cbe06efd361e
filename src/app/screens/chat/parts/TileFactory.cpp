/*
 * Builds the tile class that matches a content kind, moves the context into it and hands ownership
 * to the caller.
 */
#include "screens/chat/parts/TileFactory.h"

#include "screens/chat/parts/AlbumGrid.h"
#include "screens/chat/parts/AudioTile.h"
#include "screens/chat/parts/FileTile.h"
#include "screens/chat/parts/LocationContent.h"
#include "screens/chat/parts/VoiceTile.h"

namespace quillmar::chat {

std::unique_ptr<ContentTile> makeContentTile(ContentTile::Kind kind, ContentTileContext context)
{
    switch (kind) {
    case ContentTile::Kind::file:
        return std::make_unique<FileContent>(std::move(context));
    case ContentTile::Kind::voice:
        return std::make_unique<VoiceContent>(std::move(context));
    case ContentTile::Kind::audio:
        return std::make_unique<AudioContent>(std::move(context));
    case ContentTile::Kind::album:
        return std::make_unique<AlbumGrid>(std::move(context));
    case ContentTile::Kind::location:
        return std::make_unique<LocationContent>(std::move(context));
    }
    // Reached only by a value outside the cases above, so callers must be ready for null. Without
    // a default label, compilers can warn about an enumerator left out.
    return nullptr;
}

} // namespace quillmar::chat
