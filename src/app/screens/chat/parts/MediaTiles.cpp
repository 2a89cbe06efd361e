#include "screens/chat/parts/MediaTiles.h"

namespace quillmar::chat {

MediaTiles::MediaTiles(MediaTileContext context, QObject *parent) : QObject(parent), m_context(std::move(context)) {}

MediaTiles::~MediaTiles() = default;

MediaTile *MediaTiles::tileFor(const QString &rowKey, const MessagePtr &message)
{
    if (!message || message->deleted)
        return nullptr;
    const std::optional<MediaTile::Kind> kind = MediaTile::kindOf(*message);
    if (!kind)
        return nullptr;
    auto &kept = m_tiles[rowKey];
    if (!kept || kept->kind() != *kind) {
        kept = std::make_shared<MediaTile>(*kind, m_context);
        // Queued: a tile may change while its row is being laid out (a picture found in memory at
        // once), and the list must not measure rows from inside a layout.
        connect(kept.get(), &MediaTile::changed, this, [this, rowKey] { Q_EMIT changed(rowKey); }, Qt::QueuedConnection);
    }
    if (kept->message() != message)
        kept->setMessage(message);
    return kept.get();
}

MediaTile *MediaTiles::existing(const QString &rowKey) const
{
    const auto it = m_tiles.constFind(rowKey);
    return it == m_tiles.constEnd() ? nullptr : it->get();
}

void MediaTiles::keepOnly(const QSet<QString> &rowKeys)
{
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (rowKeys.contains(it.key()))
            ++it;
        else
            it = m_tiles.erase(it);
    }
}

int MediaTiles::gifPlayers() const
{
    int count = 0;
    for (const auto &tile : m_tiles)
        if (tile->gifPlayer())
            ++count;
    return count;
}

} // namespace quillmar::chat
