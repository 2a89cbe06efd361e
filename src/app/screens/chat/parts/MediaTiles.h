#pragma once
// The media tiles of one message list, by row key: made when a row with a single photo, video or
// GIF is laid out, kept while the row is on screen or in the build-ahead, and let go (their
// resolve, timers and GIF player with them) once it leaves.

#include "screens/chat/parts/MediaTile.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

namespace quillmar::chat {

class MediaTiles : public QObject {
    Q_OBJECT
public:
    explicit MediaTiles(MediaTileContext context, QObject *parent = nullptr);
    ~MediaTiles() override;

    // The row's tile, made at first need and given the newest record; none for a message that
    // shows no single media tile.
    MediaTile *tileFor(const QString &rowKey, const MessagePtr &message);
    MediaTile *existing(const QString &rowKey) const;
    // Lets go of every tile whose row is not among `rowKeys`.
    void keepOnly(const QSet<QString> &rowKeys);
    QStringList keys() const { return m_tiles.keys(); }
    int gifPlayers() const;

Q_SIGNALS:
    // A tile's picture, progress or frame changed.
    void changed(const QString &rowKey);

private:
    MediaTileContext m_context;
    QHash<QString, std::shared_ptr<MediaTile>> m_tiles;
};

} // namespace quillmar::chat
