/*
 * Keeps one tile and one quote thumbnail for each row key, so that their state lasts from one
 * layout of the row to the next. tileFor() asks the factory for the message's kind, reuses or
 * replaces the kept tile and passes new records on; the tile's signals come back out with the row
 * key added. keepOnly() is what drops entries for rows no longer wanted. ContentTileView wraps a
 * single tile in a widget and forwards painting and the mouse to it.
 */
#include "screens/chat/parts/ContentTiles.h"

#include "screens/chat/parts/MediaImage.h"
#include "screens/chat/parts/TileFactory.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace quillmar::chat {

ContentTiles::ContentTiles(ContentTileContext context, QObject *parent) : QObject(parent), m_context(std::move(context)) {}

ContentTiles::~ContentTiles() = default;

ContentTile *ContentTiles::tileFor(const QString &rowKey, const MessagePtr &message, const QList<MessagePtr> &album)
{
    if (!message)
        return nullptr;
    const TileFactory::Kind *kind = TileFactory::kindFor(*message, album.size());
    if (!kind)
        return nullptr;
    auto &kept = m_tiles[rowKey];
    // A row whose message now calls for another kind gets a fresh tile, and the old one's state
    // goes with it.
    if (!kept || kept->kind() != kind->name) {
        kept = TileFactory::make(*kind, m_context);
        if (!kept)
            return nullptr;
        // Queued: a tile may change while its row is laid out.
        connect(kept.get(), &ContentTile::changed, this, [this, rowKey] { Q_EMIT changed(rowKey); }, Qt::QueuedConnection);
        connect(kept.get(), &ContentTile::resized, this, [this, rowKey] { Q_EMIT resized(rowKey); }, Qt::QueuedConnection);
    }
    // An album of one is treated as a single message.
    const QList<MessagePtr> records = album.size() >= 2 ? album : QList<MessagePtr>{message};
    const QList<MessagePtr> &had = kept->messages();
    // setMessages() emits changed(), so handing over the same records at each layout would
    // announce a change every time and could keep the row repainting without end.
    if (had.size() != records.size() || !std::equal(had.begin(), had.end(), records.begin()))
        kept->setMessages(records);
    return kept.get();
}

ContentTile *ContentTiles::existing(const QString &rowKey) const
{
    const auto it = m_tiles.constFind(rowKey);
    return it == m_tiles.constEnd() ? nullptr : it->get();
}

// Erasing gives up this object's share of a tile or thumbnail, so a plain pointer from tileFor(),
// existing() or quoteThumb() must not be kept across this call.
void ContentTiles::keepOnly(const QSet<QString> &rowKeys)
{
    for (auto it = m_tiles.begin(); it != m_tiles.end();)
        it = rowKeys.contains(it.key()) ? std::next(it) : m_tiles.erase(it);
    for (auto it = m_thumbs.begin(); it != m_thumbs.end();)
        it = rowKeys.contains(it.key()) ? std::next(it) : m_thumbs.erase(it);
}

MediaImage *ContentTiles::quoteThumb(const QString &rowKey, const MessagePtr &replied)
{
    if (!replied || (!replied->media && !replied->local) || !m_context.cache || !m_context.photos)
        return nullptr;
    auto &kept = m_thumbs[rowKey];
    if (!kept) {
        kept = std::make_shared<MediaImage>(*m_context.cache, *m_context.photos);
        connect(kept.get(), &MediaImage::changed, this, [this, rowKey] { Q_EMIT changed(rowKey); }, Qt::QueuedConnection);
    }
    MediaImage::Inputs inputs;
    inputs.media = replied->media;
    inputs.preview = true;
    inputs.showGone = false;
    // The guard at the top ensures that at least one of media and local is set, so the local kind
    // can be read when there is no media.
    const QString kind = replied->media ? replied->media->kind : replied->local->kind;
    // The local path is passed on for photos alone; for a video the inputs carry just the media
    // and the wish for its preview.
    if (replied->local && (kind == QLatin1String("photo") || replied->kind == QLatin1String("photo")))
        inputs.localPath = replied->local->path;
    kept->setInputs(std::move(inputs));
    kept->show();
    return kept.get();
}

// ---------------------------------------------------------------------------------------------

ContentTileView::ContentTileView(ContentTileContext context, MessagePtr message, QColor colour, QWidget *parent)
    : QWidget(parent), m_colour(colour)
{
    // The tile stays null for a null message or one for which the factory makes no tile; the
    // handlers below then do nothing and the size hint is invalid.
    if (message)
        if ((m_tile = TileFactory::make(*message, 1, std::move(context)))) {
            m_tile->setMessages({message});
            connect(m_tile.get(), &ContentTile::changed, this, qOverload<>(&QWidget::update));
            m_tile->show();
        }
    // Without tracking, moves arrive while a button is held, so the tile sees them as parts of a
    // drag.
    setMouseTracking(false);
}

QSize ContentTileView::sizeHint() const
{
    return m_tile ? m_tile->size(400).toSize() : QSize();
}

void ContentTileView::paintEvent(QPaintEvent *)
{
    if (!m_tile)
        return;
    QPainter painter(this);
    // The tile's box is the whole widget here and in the mouse handlers, so what is hit matches
    // what is drawn.
    m_tile->paint(painter, QRectF(rect()), m_colour, devicePixelRatioF());
}

void ContentTileView::mousePressEvent(QMouseEvent *event)
{
    if (m_tile && event->button() == Qt::LeftButton)
        m_tile->press(QRectF(rect()), event->position());
}

void ContentTileView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_tile)
        m_tile->move(QRectF(rect()), event->position());
}

void ContentTileView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_tile && event->button() == Qt::LeftButton)
        m_tile->release(QRectF(rect()), event->position());
}

} // namespace quillmar::chat
