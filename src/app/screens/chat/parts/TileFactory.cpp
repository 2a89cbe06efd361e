#include "screens/chat/parts/TileFactory.h"

#include <algorithm>

namespace quillmar::chat {

namespace {

std::vector<TileFactory::Kind> &registry()
{
    static std::vector<TileFactory::Kind> kinds;
    return kinds;
}

} // namespace

bool TileFactory::add(Kind kind)
{
    std::vector<Kind> &kinds = registry();
    std::erase_if(kinds, [&](const Kind &k) { return k.name == kind.name; });
    const auto before = [](const Kind &a, const Kind &b) { return a.rank != b.rank ? a.rank < b.rank : a.name < b.name; };
    kinds.insert(std::upper_bound(kinds.begin(), kinds.end(), kind, before), std::move(kind));
    return true;
}

const std::vector<TileFactory::Kind> &TileFactory::kinds()
{
    return registry();
}

const TileFactory::Kind *TileFactory::kindFor(const ChatMessage &message, qsizetype albumSize)
{
    if (message.deleted)
        return nullptr;
    for (const Kind &kind : registry())
        if (kind.claims && kind.claims(message, albumSize))
            return &kind;
    return nullptr;
}

std::unique_ptr<ContentTile> TileFactory::make(const Kind &kind, ContentTileContext context)
{
    std::unique_ptr<ContentTile> tile = kind.make(std::move(context));
    if (tile)
        tile->m_kind = kind.name;
    return tile;
}

std::unique_ptr<ContentTile> TileFactory::make(const ChatMessage &message, qsizetype albumSize, ContentTileContext context)
{
    const Kind *kind = kindFor(message, albumSize);
    return kind ? make(*kind, std::move(context)) : nullptr;
}

QString contentKindOf(const ChatMessage &message)
{
    if (message.media && !message.media->kind.isEmpty())
        return message.media->kind;
    if (message.local && !message.local->kind.isEmpty())
        return message.local->kind;
    return message.kind;
}

} // namespace quillmar::chat
