/*
 * Draws a chat message's content as a painted tile when it is a file, a voice message, audio or an
 * album. ContentTile::kindOf chooses the kind, makeContentTile builds the matching subclass, and
 * ContentTiles keeps one tile per row key so that the tile outlives a new layout of its row. A
 * tile reports through changed, which ContentTiles passes on with the row key; ContentTileView
 * instead hosts a single tile as a widget. The tiles share raw pointers from one context, so the
 * services behind it must outlive them.
 */
#include "screens/chat/ContentTile.h"

#include "media/MediaCache.h"
#include "media/PlayQueue.h"
#include "screens/chat/MediaImage.h"
#include "screens/chat/AlbumGrid.h"
#include "screens/chat/AudioTile.h"
#include "screens/chat/FileTile.h"
#include "screens/chat/VoiceTile.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/Paint.h"
#include "util/Detached.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTime>

#include <algorithm>

namespace quillmar::chat {

ContentTileContext contentTilesFor(Services &services, QWidget *view, std::function<void(const MessagePtr &)> openGallery)
{
    ContentTileContext context;
    context.cache = &services.media();
    context.photos = &services.photos();
    context.store = &services.store();
    context.player = &services.voice();
    context.view = view;
    context.openGallery = std::move(openGallery);
    return context;
}

// The order of the checks decides: deleted messages never get a tile, and an albumSize of 3 gives
// album whatever the media is, while a size of 1 goes on to the media checks.
std::optional<ContentTile::Kind> ContentTile::kindOf(const ChatMessage &message, qsizetype albumSize)
{
    if (message.deleted)
        return std::nullopt;
    if (albumSize >= 2)
        return Kind::album;
    if (!message.media && !message.local)
        return std::nullopt;
    if (const std::optional<PlayKind> play = playKindOf(message))
        return *play == PlayKind::voice ? Kind::voice : Kind::audio;
    // The sent media's kind counts first, then the local copy's, then the message's own, with
    // empty kinds passed over. Before any media exists the local kind therefore decides.
    const QString kind = message.media && !message.media->kind.isEmpty() ? message.media->kind
                         : message.local && !message.local->kind.isEmpty() ? message.local->kind
                                                                          : message.kind;
    if (kind == QLatin1String("file"))
        return Kind::file;
    return std::nullopt;
}

ContentTile::ContentTile(ContentTileContext context, QObject *parent) : QObject(parent), m_context(std::move(context))
{
    if (m_context.cache)
        connect(m_context.cache, &MediaCache::changed, this, &ContentTile::changed);
    // The signal names one upload by its client message id, so the tile answers only for messages
    // it holds. Returning at the first match keeps an album to one changed per report.
    if (m_context.store)
        connect(m_context.store, &ChatStore::uploadProgressChanged, this, [this](const QString &clientMsgId) {
            for (const MessagePtr &m : std::as_const(m_messages))
                if (m->clientMsgId == clientMsgId) {
                    Q_EMIT changed();
                    return;
                }
        });
}

ContentTile::~ContentTile() = default;

void ContentTile::setMessages(QList<MessagePtr> messages)
{
    m_messages = std::move(messages);
    Q_EMIT changed();
}

bool ContentTile::press(const QRectF &, const QPointF &)
{
    return false;
}

void ContentTile::move(const QRectF &, const QPointF &) {}

bool ContentTile::lost(const ChatMessage &message, bool preview) const
{
    if (!message.media || message.local || !m_context.cache)
        return false;
    return m_context.cache->isLost(*message.media, preview);
}

QString ContentTile::fileNameOr(const QString &fallback) const
{
    const MessagePtr m = message();
    if (m && m->media && !m->media->name.isEmpty())
        return m->media->name;
    if (m && m->local && !m->local->name.isEmpty())
        return m->local->name;
    return fallback;
}

// A null message or one without media reads as still sending. Since lost is false while there is a
// local copy, "No longer available" appears only for sent media without one.
std::optional<QString> ContentTile::unavailableText() const
{
    const MessagePtr m = message();
    if (!m || !m->media)
        return QStringLiteral("Sending…");
    if (lost(*m))
        return QStringLiteral("No longer available");
    return std::nullopt;
}

// Nullopt means that there is no progress entry, which is not the same as an entry of 0, though
// paintTileRing draws the same turning arc for both.
std::optional<double> ContentTile::uploadOf(const ChatMessage &message) const
{
    if (!m_context.store)
        return std::nullopt;
    const auto &progress = m_context.store->uploadProgress();
    const auto it = progress.constFind(message.clientMsgId);
    if (it == progress.cend())
        return std::nullopt;
    return *it;
}

void ContentTile::retry(const MessagePtr &message)
{
    if (m_context.store && message)
        startDetached(m_context.store->room(message->chatId)->retry(message), QStringLiteral("content tile retry"));
}

void ContentTile::keepSpinning(bool on)
{
    // Starting a running QTimer again would restart its 40 ms, so calls coming faster than that
    // would keep it from firing. The check also means that stop below is reached only once a timer
    // exists.
    if (on == (m_spinner && m_spinner->isActive()))
        return;
    if (!m_spinner) {
        m_spinner = new QTimer(this);
        // This gives about 25 repaints a second. The arc in paintTileRing takes its angle from the
        // clock, so it moves only when painted again.
        m_spinner->setInterval(40);
        connect(m_spinner, &QTimer::timeout, this, &ContentTile::changed);
    }
    if (on)
        m_spinner->start();
    else
        m_spinner->stop();
}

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
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

ContentTiles::ContentTiles(ContentTileContext context, QObject *parent) : QObject(parent), m_context(std::move(context)) {}

ContentTiles::~ContentTiles() = default;

// The map goes on owning the returned tile, so use the pointer only until the row changes kind or
// keepOnly drops it. A message without a kind gets nullptr, but a tile kept earlier under its key
// stays until keepOnly runs.
ContentTile *ContentTiles::tileFor(const QString &rowKey, const MessagePtr &message, const QList<MessagePtr> &album)
{
    if (!message)
        return nullptr;
    const std::optional<ContentTile::Kind> kind = ContentTile::kindOf(*message, album.size());
    if (!kind)
        return nullptr;
    auto &kept = m_tiles[rowKey];
    if (!kept || kept->kind() != *kind) {
        kept = makeContentTile(*kind, m_context);
        // Queued: a tile may change while its row is laid out.
        connect(kept.get(), &ContentTile::changed, this, [this, rowKey] { Q_EMIT changed(rowKey); }, Qt::QueuedConnection);
    }
    const QList<MessagePtr> records = album.size() >= 2 ? album : QList<MessagePtr>{message};
    const QList<MessagePtr> &had = kept->messages();
    // setMessages emits changed on each call, so an equal list is not handed over again; otherwise
    // a layout that answers changed by asking for its tile would never come to rest.
    if (had.size() != records.size() || !std::equal(had.begin(), had.end(), records.begin()))
        kept->setMessages(records);
    return kept.get();
}

ContentTile *ContentTiles::existing(const QString &rowKey) const
{
    const auto it = m_tiles.constFind(rowKey);
    return it == m_tiles.constEnd() ? nullptr : it->get();
}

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
    const QString kind = replied->media ? replied->media->kind : replied->local->kind;
    // The local path is passed on only when either kind says photo; for other kinds the thumbnail
    // has just the media's preview to draw from.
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
    // An album size of 1 rules out the album kind. Without a message or a kind m_tile stays empty,
    // which is why the handlers below test it.
    if (message)
        if (const std::optional<ContentTile::Kind> kind = ContentTile::kindOf(*message, 1)) {
            m_tile = makeContentTile(*kind, std::move(context));
            m_tile->setMessages({message});
            connect(m_tile.get(), &ContentTile::changed, this, qOverload<>(&QWidget::update));
            m_tile->show();
        }
    // With tracking off, moves arrive only while a button is held, so the tile sees drags and not
    // mere hovering.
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

// ---------------------------------------------------------------------------------------------

void paintRoundButton(QPainter &painter, const QPointF &centre, const QString &icon, const QColor &colour, bool enabled)
{
    const QRectF disc(centre.x() - 20, centre.y() - 20, 40, 40);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = colour;
    // Scales the colour's own alpha: an opaque colour drops to 0.38, one at 0.5 to 0.19.
    if (!enabled)
        fill.setAlphaF(0.38f * colour.alphaF());
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    const QColor on = colour.lightnessF() > 0.5 ? QColor(0x1B, 0x1B, 0x1F) : QColor(Qt::white);
    ui::drawIcon(painter, disc, icon, on, 24);
    painter.restore();
}

void paintTileRing(QPainter &painter, const QPointF &centre, double side, std::optional<double> fraction, double stroke,
                   const QColor &colour)
{
    // The pen is centred on its path, so the rectangle is inset by half the stroke: side 48 and
    // stroke 4 give 44, and the ring's outer edge measures 48.
    const QRectF rect(centre.x() - side / 2 + stroke / 2, centre.y() - side / 2 + stroke / 2, side - stroke, side - stroke);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (!fraction || *fraction <= 0) {
        // One turn a second: 250 ms into a second gives 90. Qt counts angles anticlockwise in
        // sixteenths of a degree, hence the factor 16 and the minus sign for turning clockwise.
        const int start = int((QTime::currentTime().msecsSinceStartOfDay() % 1000) * 360 / 1000);
        painter.drawArc(rect, -start * 16, 90 * 16);
    } else {
        // Runs clockwise from twelve o'clock: 0.25 gives a span of -1440, a quarter turn, and
        // fractions above 1 stop at the full circle.
        painter.drawArc(rect, 90 * 16, -int(std::min(*fraction, 1.0) * 360 * 16));
    }
    painter.restore();
}

} // namespace quillmar::chat
