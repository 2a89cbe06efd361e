#pragma once
// The tile factory: the kinds of content tiles a bubble can show, each registered from its own
// file, so that nothing else (ContentTile, ContentTiles, the list) knows them. A row's tile is the
// first kind that claims its message, asked in rank order (ties by name).
//
// A new kind is one line in its tile's .cpp, at namespace scope:
//
//     QUILLMAR_CONTENT_TILE(PollTile, "poll");            // messages whose kind is "poll"
//     QUILLMAR_CONTENT_TILE_IF(AlbumGrid, "album", 0, claimsAlbum); // a test of its own, rank 0
//
// The tile class takes a ContentTileContext in its constructor. The message's kind is its media's
// kind, else its local file's, else its own (contentKindOf).

#include "screens/chat/parts/ContentTile.h"

#include <memory>
#include <vector>

namespace quillmar::chat {

class TileFactory {
public:
    using Make = std::unique_ptr<ContentTile> (*)(ContentTileContext);
    // Whether the kind's tile shows `message`, the first of `albumSize` grouped messages.
    using Claims = bool (*)(const ChatMessage &message, qsizetype albumSize);

    struct Kind {
        QString name;
        int rank = 0;
        Claims claims = nullptr;
        Make make = nullptr;
    };

    // The rank of a kind keyed by the message's kind alone: after the tests of their own.
    static constexpr int keyedRank = 20;

    // Adds a kind (true, for a file's static to hold); a second kind of the same name replaces it.
    static bool add(Kind kind);
    // The kind of a row's tile; none for a deleted message or one no kind claims.
    static const Kind *kindFor(const ChatMessage &message, qsizetype albumSize);
    // The tile for the row, or none.
    static std::unique_ptr<ContentTile> make(const ChatMessage &message, qsizetype albumSize, ContentTileContext context);
    static std::unique_ptr<ContentTile> make(const Kind &kind, ContentTileContext context);
    static const std::vector<Kind> &kinds();
};

// The kind a message's content has: its media's, else its local file's, else its own.
QString contentKindOf(const ChatMessage &message);

namespace tiles_detail {
template <typename Tile>
std::unique_ptr<ContentTile> makeTile(ContentTileContext context)
{
    return std::make_unique<Tile>(std::move(context));
}
template <const char *Name>
bool claimsKind(const ChatMessage &message, qsizetype)
{
    return contentKindOf(message) == QLatin1String(Name);
}
} // namespace tiles_detail

} // namespace quillmar::chat

#define QUILLMAR_TILE_CAT2(a, b) a##b
#define QUILLMAR_TILE_CAT(a, b) QUILLMAR_TILE_CAT2(a, b)

// Registers `Tile` for the messages that `claims` (a TileFactory::Claims), asked at `rank`.
#define QUILLMAR_CONTENT_TILE_IF(Tile, name, rank, claims)                                                  \
    [[maybe_unused]] static const bool QUILLMAR_TILE_CAT(registeredTile_, __LINE__) =                      \
        ::quillmar::chat::TileFactory::add({QStringLiteral(name), (rank), (claims),                        \
                                            &::quillmar::chat::tiles_detail::makeTile<Tile>})

// Registers `Tile` for the messages whose kind (contentKindOf) is `name`.
#define QUILLMAR_CONTENT_TILE(Tile, name)                                                                   \
    static constexpr char QUILLMAR_TILE_CAT(tileKindName_, __LINE__)[] = name;                             \
    QUILLMAR_CONTENT_TILE_IF(Tile, name, ::quillmar::chat::TileFactory::keyedRank,                         \
                             &::quillmar::chat::tiles_detail::claimsKind<QUILLMAR_TILE_CAT(tileKindName_, __LINE__)>)
