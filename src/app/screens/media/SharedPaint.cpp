/*
 * Paints the entries of the shared lists straight onto a painter: square picture cells, link rows,
 * quick-video rows and file, voice or audio rows. SharedArt keeps the costly parts between paints,
 * pictures and chat tiles, each stored under its message's gallery key, made on first request and
 * dropped by keepOnly. The paint functions hold no state; they take a rectangle and a message, and
 * all but the link row fetch their picture or tile from SharedArt. Pictures and tiles both report
 * through SharedArt::changed, so one connection is enough to learn that something drawn has
 * changed.
 */
#include "screens/media/SharedPaint.h"

#include "media/MediaTools.h"
#include "media/PlayQueue.h"
#include "screens/chat/list/MessageRows.h"
#include "screens/chat/parts/ContentTile.h"
#include "screens/chat/parts/MediaImage.h"
#include "screens/chat/parts/TileFactory.h"
#include "screens/media/MediaGalleryScreen.h"
#include "screens/media/SharedRows.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "util/Duration.h"

#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QWidget>

namespace quillmar {

namespace {

// The date line under a row: `context`, "  ·  " and the day, or the day alone.
QString dateLine(const ChatMessage &message, const QString &context)
{
    const QString day = chat::dayLabel(message.createdAt.dateTime());
    return context.isEmpty() ? day : context + QStringLiteral("  ·  ") + day;
}

// The device pixel ratio handed to pictures and tiles; a null view counts as 1.
qreal ratioOf(const QWidget *view)
{
    return view ? view->devicePixelRatioF() : 1.0;
}

} // namespace

// The view is the QObject parent, so this object goes with it; it is also the source of the theme
// and the pixel ratio.
SharedArt::SharedArt(MediaCache &cache, PhotoLoader &photos, ChatStore &store, VoicePlayer *player, QWidget *view)
    : QObject(view), m_cache(cache), m_photos(photos), m_store(store), m_player(player), m_view(view)
{
}

// Destroying the map of unique_ptr tiles needs the full ContentTile type, which is included here.
// Tiles go with that map; pictures are QObject children and go afterwards, in the base destructor.
SharedArt::~SharedArt() = default;

// Returns the kept picture, making it on the first call for the key. Inputs are set only then;
// later calls with the same key return the picture as it is. The reference is good until keepOnly
// drops that key.
chat::MediaImage &SharedArt::pictureOf(const ChatMessage &message)
{
    const QString key = MediaGalleryScreen::galleryKey(message);
    // The subscript inserts a null pointer for a new key, and the reference lets the block below
    // fill that slot without a second lookup.
    chat::MediaImage *&picture = m_pictures[key];
    if (!picture) {
        picture = new chat::MediaImage(m_cache, m_photos, this);
        chat::MediaImage::Inputs inputs;
        inputs.media = message.media;
        if (message.local)
            inputs.localPath = message.local->path;
        inputs.preview = true;
        inputs.showGone = true;
        picture->setInputs(inputs);
        // Connected before show(), so a change signalled while showing is passed on too.
        connect(picture, &chat::MediaImage::changed, this, &SharedArt::changed);
        picture->show();
    }
    return *picture;
}

// Looks the key up first, so the message is copied into a shared pointer only when nothing is
// stored yet. A stored null counts as found: a plainly drawn row costs no copy on later paints.
chat::ContentTile *SharedArt::tileOf(const ChatMessage &message)
{
    const auto found = m_tiles.find(MediaGalleryScreen::galleryKey(message));
    if (found != m_tiles.end())
        return found->second.get();
    return tileOf(std::make_shared<const ChatMessage>(message));
}

chat::ContentTile *SharedArt::tileOf(const MessagePtr &message)
{
    const QString key = MediaGalleryScreen::galleryKey(*message);
    auto found = m_tiles.find(key);
    // The choice is made once per key, and a null is stored when no tile fits. For example, a
    // voice message without a player is playable but fails the test below, so its key maps to null
    // and the row is drawn plainly from then on.
    if (found == m_tiles.end()) {
        std::unique_ptr<chat::ContentTile> tile;
        const chat::TileFactory::Kind *kind = chat::TileFactory::kindFor(*message, 1);
        const bool playable = kind && (kind->name == QLatin1String("voice") || kind->name == QLatin1String("audio"));
        // A playing row needs the app's player; without one it is drawn plainly.
        if (kind && (kind->name == QLatin1String("file") || (playable && m_player))) {
            chat::ContentTileContext context;
            context.cache = &m_cache;
            context.photos = &m_photos;
            context.store = &m_store;
            context.player = m_player;
            context.view = m_view;
            tile = chat::TileFactory::make(*kind, std::move(context));
            tile->setMessages({message});
            // Connected after setMessages, so what the tile signals while taking its message is
            // not passed on.
            connect(tile.get(), &chat::ContentTile::changed, this, &SharedArt::changed);
        }
        found = m_tiles.emplace(key, std::move(tile)).first;
    }
    return found->second.get();
}

// Drops the pictures and tiles whose messages are not in the list; an empty list drops everything.
// The pointers must not be null and are read only during the call. Tiles and picture references
// fetched earlier for dropped keys are dead afterwards.
void SharedArt::keepOnly(const QList<const ChatMessage *> &messages)
{
    QSet<QString> kept;
    for (const ChatMessage *message : messages)
        kept.insert(MediaGalleryScreen::galleryKey(*message));
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        if (kept.contains(it.key())) {
            ++it;
            continue;
        }
        // The map holds plain pointers, so the picture is deleted before its entry goes. erase()
        // returns the next entry, which is why only the kept branch advances.
        delete it.value();
        it = m_pictures.erase(it);
    }
    std::erase_if(m_tiles, [&kept](const auto &entry) { return !kept.contains(entry.first); });
}

void SharedTile::paint(QPainter &painter, const QRect &cell, const ChatMessage &message, SharedArt &art)
{
    const theme::Theme &look = theme::themeOf(art.view());
    const bool video = message.media && message.media->kind == QLatin1String("video");
    // Only a video needs a preview to be drawn as a picture; other media go to MediaImage even
    // without one.
    if (!message.media || (video && !message.media->hasPreview)) {
        painter.fillRect(cell, look.scheme.surfaceContainerHighest);
    } else {
        painter.save();
        // Keeps the picture from painting over neighbouring cells; restore() lifts the clip again.
        painter.setClipRect(cell);
        art.pictureOf(message).paint(painter, QRectF(cell), ratioOf(art.view()));
        painter.restore();
    }
    if (!video)
        return;
    // GIF wins over a duration; with neither, the badge shows the play icon alone.
    QString label;
    if (message.media->animated)
        label = QStringLiteral("GIF");
    else if (message.media->durationMs)
        label = formatDuration(message.media->durationMs);
    const theme::TextStyle style = look.textTheme.labelSmall.withColor(Qt::white);
    const double textWidth = label.isEmpty() ? 0 : QFontMetricsF(style.font()).horizontalAdvance(label) + 4;
    // With a label 30 wide, textWidth is 34 and the badge 58 wide; without a label it is 24, which
    // just holds the icon.
    const QRectF pill(cell.left() + 4, cell.bottom() - 4 - 20, 20 + textWidth + 4, 20);
    QPainterPath path;
    path.addRoundedRect(pill, 6, 6);
    painter.fillPath(path, QColor(0, 0, 0, 138));
    ui::drawIcon(painter, QRectF(pill.left() + 2, pill.top() + 2, 16, 16), QStringLiteral("play_arrow"), Qt::white, 16);
    if (!label.isEmpty())
        ui::drawText(painter, QRectF(pill.left() + 20, pill.top(), textWidth, pill.height()), style, label);
}

void SharedLinkRow::paint(QPainter &painter, const QRect &row, const ChatMessage &message, const QWidget *view,
                          const QString &context)
{
    const theme::Theme &look = theme::themeOf(view);
    const SharedLinkLine line = sharedLinkLine(message);
    const QRectF square(row.left() + 16, row.top() + 12, 40, 40);
    QColor tint = look.scheme.primary;
    tint.setAlphaF(0.12);
    QPainterPath path;
    path.addRoundedRect(square, 10, 10);
    painter.fillPath(path, tint);
    ui::drawText(painter, square, look.textTheme.titleMedium.withWeight(700).withColor(look.scheme.primary),
                 line.initial, Qt::AlignCenter);
    // For a row starting at 0 and 360 wide, the square ends at 56, the text starts at 68 and is
    // 275 wide, as QRect::right() is 359.
    const double left = square.right() + 12, width = row.right() - 16 - left;
    double y = row.top() + 8;
    ui::drawText(painter, QRectF(left, y, width, 20), look.textTheme.bodyLarge.withColor(look.scheme.primary),
                 line.shown);
    y += 20;
    // The date moves up when there is no second line: in a row at 0 it sits at 46 with one and at
    // 28 without.
    if (!line.rest.isEmpty()) {
        ui::drawText(painter, QRectF(left, y, width, 18), look.textTheme.bodyMedium.withColor(look.scheme.onSurface),
                     line.rest);
        y += 18;
    }
    ui::drawText(painter, QRectF(left, y, width, 16),
                 look.textTheme.bodySmall.withColor(look.scheme.onSurfaceVariant), dateLine(message, context));
}

// Draws the disc and the title only; the date line is left to SharedFileRow::paint, which calls
// this.
void SharedNoteRow::paint(QPainter &painter, const QRect &row, const ChatMessage &message, SharedArt &art)
{
    const theme::Theme &look = theme::themeOf(art.view());
    const std::optional<MediaInfo> &media = message.media;
    const QRectF disc(row.left() + 16, row.top() + 8, 44, 44);
    // The picture is requested only when there is a preview, and is clipped to the circle;
    // otherwise an icon disc stands in.
    if (media && media->hasPreview) {
        QPainterPath round;
        round.addEllipse(disc);
        painter.save();
        painter.setClipPath(round);
        art.pictureOf(message).paint(painter, disc, ratioOf(art.view()));
        painter.restore();
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.scheme.surfaceContainerHighest);
        painter.drawEllipse(disc);
        ui::drawIcon(painter, disc.adjusted(10, 10, -10, -10), QStringLiteral("videocam"), look.scheme.onSurfaceVariant, 24);
    }
    QString title = QStringLiteral("Video message");
    if (media && media->durationMs)
        title += QStringLiteral("  ·  ") + formatDuration(media->durationMs);
    const double left = disc.right() + 12, width = row.right() - 16 - left;
    ui::drawText(painter, QRectF(left, row.top() + 10, width, 20),
                 look.textTheme.bodyLarge.withColor(look.scheme.onSurface), title);
}

// The height is capped so that 8 stay free above the tile and 20 below, for a gap of 4 and the 16
// of the date line. A row narrower than 32 gives a width of 0, not a negative one.
QRectF SharedFileRow::tileBox(const QRect &row, chat::ContentTile &tile)
{
    const double height = std::min(tile.size(row.width()).height(), double(kHeight - 8 - 20));
    return {row.left() + 16.0, row.top() + 8.0, std::max(0.0, row.width() - 32.0), height};
}

// Draws one of three forms: the chat's tile, the quick-video row, or a plain disc with title and
// subtitle when there is no tile. `voice` matters only for the plain form.
void SharedFileRow::paint(QPainter &painter, const QRect &row, const ChatMessage &message, bool voice, SharedArt &art,
                          const QString &context)
{
    const theme::Theme &look = theme::themeOf(art.view());
    const theme::TextStyle small = look.textTheme.bodySmall.withColor(look.scheme.onSurfaceVariant);
    const std::optional<MediaInfo> &media = message.media;
    // Quick-video messages skip tileOf altogether, so no tile or null entry is stored for them
    // here.
    if (chat::ContentTile *tile = media && media->note ? nullptr : art.tileOf(message)) {
        const QRectF box = tileBox(row, *tile);
        tile->paint(painter, box, look.scheme.onSurface, ratioOf(art.view()));
        // The date follows the tile's real height: a tile 40 high in a row at 0 ends at 48, so its
        // date starts at 52.
        ui::drawText(painter, QRectF(row.left() + 16, box.bottom() + 4, row.width() - 32, 16), small,
                     dateLine(message, context));
        return;
    }
    if (media && media->note) {
        SharedNoteRow::paint(painter, row, message, art);
    } else {
        QString icon = QStringLiteral("description"), title, subtitle;
        if (voice) {
            icon = QStringLiteral("mic");
            title = QStringLiteral("Voice message");
            subtitle = media ? formatDuration(media->durationMs) : QString();
        } else {
            if (playKindOf(message) == PlayKind::audio)
                icon = QStringLiteral("music_note");
            // Without media the title falls back to a fixed word and the subtitle stays empty, so
            // it is not drawn below.
            title = media ? media->name : QStringLiteral("File");
            subtitle = media ? formatBytes(media->size) : QString();
        }
        const QRectF disc(row.left() + 16, row.top() + 8, 44, 44);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.scheme.primary);
        painter.drawEllipse(disc);
        ui::drawIcon(painter, disc.adjusted(10, 10, -10, -10), icon, look.scheme.onPrimary, 24);
        const double left = disc.right() + 12, width = row.right() - 16 - left;
        ui::drawText(painter, QRectF(left, row.top() + 10, width, 20),
                     look.textTheme.bodyLarge.withColor(look.scheme.onSurface), title);
        if (!subtitle.isEmpty())
            ui::drawText(painter, QRectF(left, row.top() + 31, width, 18), small, subtitle);
    }
    // Shared by the quick-video and plain forms, whose disc has a fixed size: 8 above it, 44 for
    // the disc and a gap of 4 make 56.
    ui::drawText(painter, QRectF(row.left() + 16, row.top() + 56, row.width() - 32, 16), small, dateLine(message, context));
}

} // namespace quillmar
