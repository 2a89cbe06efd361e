#pragma once
// The content tiles of one message list, by row key, and one tile as a widget for the lists
// outside the chat (the in-chat search, the shared media).

#include "screens/chat/parts/ContentTile.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QWidget>

#include <memory>

namespace quillmar::chat {

class MediaImage;

// The content tiles of one message list, by row key (as MediaTiles keeps the photo tiles).
class ContentTiles : public QObject {
    Q_OBJECT
public:
    explicit ContentTiles(ContentTileContext context, QObject *parent = nullptr);
    ~ContentTiles() override;

    // The row's tile, made at first need and given the newest records; none for a row that shows
    // none of these tiles.
    ContentTile *tileFor(const QString &rowKey, const MessagePtr &message, const QList<MessagePtr> &album);
    ContentTile *existing(const QString &rowKey) const;
    void keepOnly(const QSet<QString> &rowKeys);
    const ContentTileContext &context() const { return m_context; }
    // The thumbnail of the row's reply quote: the answered photo's or video's preview, kept per
    // row while the answered media stays the same.
    MediaImage *quoteThumb(const QString &rowKey, const MessagePtr &replied);

Q_SIGNALS:
    void changed(const QString &rowKey);
    void resized(const QString &rowKey);

private:
    ContentTileContext m_context;
    QHash<QString, std::shared_ptr<ContentTile>> m_tiles;
    QHash<QString, std::shared_ptr<MediaImage>> m_thumbs;
};

// One tile as a widget, for lists outside the chat (search results, shared media).
class ContentTileView : public QWidget {
    Q_OBJECT
public:
    ContentTileView(ContentTileContext context, MessagePtr message, QColor colour, QWidget *parent = nullptr);
    ContentTile *tile() const { return m_tile.get(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<ContentTile> m_tile;
    QColor m_colour;
};

} // namespace quillmar::chat
