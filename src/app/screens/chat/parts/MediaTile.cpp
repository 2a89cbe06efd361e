/*
 * Paints the photo, video or GIF tile of a message and turns clicks on it into a retry, play,
 * pause or opening the gallery. setMessage() hands the message's media to a MediaImage and, for a
 * video, to the overlay, while show() is what first starts the loading. Changes in the image, the
 * overlay, the cache, the GIF player and the message's upload are all passed on as changed(), and
 * paint() then reads the current state again. click() tests the same button rectangles that
 * painting uses, so both must be given the same box.
 */
#include "screens/chat/parts/MediaTile.h"

#include "media/MediaTools.h"

#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "media/GifPlayer.h"
#include "state/ChatStore.h"
#include "ui/Paint.h"
#include "util/Detached.h"
#include "util/Duration.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace quillmar::chat {

namespace {

const QString kPlace = QStringLiteral("media tile");
constexpr double kRadius = 12;

// The circle is 8 wider than the icon on each side: a 36 px icon sits in a 52 px circle.
void paintRoundBadge(QPainter &painter, const QRectF &box, const QString &icon, double iconSize)
{
    const double side = iconSize + 16; // inset 8
    const QRectF circle(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
    painter.drawEllipse(circle);
    ui::drawIcon(painter, circle, icon, Qt::white, iconSize);
    painter.restore();
}

} // namespace

QString videoLabel(qint64 durationMs, qint64 bytes)
{
    return formatDuration(durationMs) + QStringLiteral("  ") + formatBytes(bytes);
}

// The kind comes from the media if there is one, else from the local attachment, else from the
// message itself. A video flagged as a note gets no tile here, and an animated one counts as a
// GIF. A video that has just a local attachment is a plain video, as both flags live in the media.
std::optional<MediaTile::Kind> MediaTile::kindOf(const ChatMessage &message)
{
    const QString kind = message.media ? message.media->kind : message.local ? message.local->kind : message.kind;
    if (kind == QLatin1String("photo"))
        return Kind::photo;
    if (kind == QLatin1String("video") && !(message.media && message.media->note))
        return message.media && message.media->animated ? Kind::gif : Kind::video;
    return std::nullopt;
}

// The context's cache and photos are dereferenced here and must not be null. The store may be
// null; upload progress is then not followed.
MediaTile::MediaTile(Kind kind, MediaTileContext context, QObject *parent)
    : QObject(parent), m_kind(kind), m_context(std::move(context))
{
    m_image = std::make_unique<MediaImage>(*m_context.cache, *m_context.photos);
    connect(m_image.get(), &MediaImage::changed, this, &MediaTile::changed);
    m_overlay = new VideoOverlay(m_context.cache, m_context.photos, this);
    connect(m_overlay, &VideoOverlay::changed, this, &MediaTile::changed);
    // Connected directly as well, since the tile itself asks the cache for the whole file's
    // progress and for lost media, which its preview image does not cover.
    connect(m_context.cache, &MediaCache::changed, this, &MediaTile::changed);
    if (m_context.store)
        connect(m_context.store, &ChatStore::uploadProgressChanged, this, [this](const QString &clientMsgId) {
            // The signal covers uploads of other messages too; the id keeps those from repainting
            // this tile.
            if (m_message && m_message->clientMsgId == clientMsgId)
                Q_EMIT changed();
        });
}

MediaTile::~MediaTile() = default;

// m_message is set first because both calls read it. Before show() neither loads anything: the
// image stores its inputs and fetchOverlay() returns.
void MediaTile::setMessage(MessagePtr message)
{
    m_message = std::move(message);
    updateImage();
    fetchOverlay();
}

// Asks for the preview variant, as a tile is small. The local path is passed for a photo alone,
// because a video's local file is not a picture that could be drawn.
void MediaTile::updateImage()
{
    if (!m_message)
        return;
    MediaImage::Inputs inputs;
    inputs.media = m_message->media;
    inputs.preview = true;
    switch (m_kind) {
    case Kind::photo:
        if (m_message->local)
            inputs.localPath = m_message->local->path;
        inputs.showGone = true;
        break;
    case Kind::video:
        // paintVideo() draws the gone badge itself from lost(); showing it here too would draw it
        // twice.
        inputs.showGone = false;
        break;
    case Kind::gif:
        inputs.showGone = true;
        break;
    }
    m_image->setInputs(std::move(inputs));
}

// Width by height, unclamped: 1600 x 900 gives about 1.78. The media's dimensions win over the
// local attachment's, and once there is media the local ones are not consulted. Missing sizes or
// sizes below 1 give the default, which also rules out a division by zero.
double MediaTile::aspectOf(Kind kind, const ChatMessage &message)
{
    if (const std::optional<MediaInfo> &media = message.media) {
        if (media->width && media->height && *media->width >= 1 && *media->height >= 1)
            return double(*media->width) / double(*media->height);
        return kDefaultAspect;
    }
    switch (kind) {
    case Kind::photo:
        if (message.local && message.local->width && message.local->height && *message.local->height >= 1)
            return double(*message.local->width) / double(*message.local->height);
        return kDefaultAspect;
    case Kind::video:
        return 16.0 / 9.0;
    case Kind::gif:
        return kDefaultAspect;
    }
    return kDefaultAspect;
}

void MediaTile::show()
{
    if (m_shown)
        return;
    m_shown = true;
    // A video or GIF without a preview has nothing for the image to load, and paint() draws a dark
    // box instead. A photo is resolved even without media, since its local file may do.
    const bool picture = m_kind == Kind::photo || (m_message && m_message->media && m_message->media->hasPreview);
    if (picture)
        m_image->show();
    if (m_kind == Kind::gif)
        startDetached(startGif(), kPlace);
    fetchOverlay();
}

// Called from both setMessage() and show(), in whichever order they come: the call that finds the
// tile shown and a message present does the work.
void MediaTile::fetchOverlay()
{
    if (!m_shown || m_kind != Kind::video || !m_message)
        return;
    std::optional<QString> local;
    if (m_message->local)
        local = m_message->local->overlayPath;
    m_overlay->set(m_message->media, local);
}

// Waits for the whole file, then builds and starts a player for it. m_gifStarting turns away a
// second start during the wait, so two players are not made for one tile.
QCoro::Task<> MediaTile::startGif()
{
    if (!m_message || !m_message->media || m_gifStarting)
        co_return;
    m_gifStarting = true;
    QPointer<MediaTile> self(this);
    // Copied because setMessage() may replace m_message while the file is awaited.
    const MediaInfo media = *m_message->media;
    const std::optional<QString> file = co_await m_context.cache->get(media);
    // The tile may have been deleted during the wait, so no member may be touched before this
    // test.
    if (!self)
        co_return;
    m_gifStarting = false;
    const auto fail = [this, &media](const QString &error) {
        QJsonObject event;
        event.insert(QStringLiteral("ev"), QStringLiteral("gif"));
        event.insert(QStringLiteral("id"), media.id);
        event.insert(QStringLiteral("err"), error.left(120));
        m_context.cache->note(event);
        m_gif.reset();
        m_gifFailed = true;
        Q_EMIT changed();
    };
    if (!file) {
        fail(QStringLiteral("no_file"));
        co_return;
    }
    if (!m_context.makeGifPlayer)
        co_return;
    std::unique_ptr<GifPlayer> player = m_context.makeGifPlayer(*file);
    if (!player)
        co_return;
    connect(player.get(), &GifPlayer::frameChanged, this, &MediaTile::changed);
    connect(player.get(), &GifPlayer::failed, this, [this, fail](const QString &error) { fail(error); });
    player->play();
    m_gif = std::move(player);
    m_paused = false;
    Q_EMIT changed();
}

// Anything but sent counts, so a failed upload is "sending" as well. That keeps the play badge
// away from the upload's retry button, which sits in the same place.
bool MediaTile::sending() const
{
    return m_message && m_message->status != SendStatus::sent;
}

// A message with a local attachment is not treated as lost, whatever the cache says about its
// media.
bool MediaTile::lost() const
{
    if (!m_message || !m_message->media || m_message->local)
        return false;
    return m_context.cache->isLost(*m_message->media, m_kind == Kind::photo);
}

// Just for a failed upload, as a 48 px square in the middle of the box. A GIF has none, because a
// click anywhere on it goes to its player.
std::optional<QRectF> MediaTile::uploadRetryButton(const QRectF &box) const
{
    if (!m_message || m_message->status != SendStatus::failed || m_kind == Kind::gif)
        return std::nullopt;
    return QRectF(box.center().x() - 24, box.center().y() - 24, 48, 48);
}

QString MediaTile::toolTipAt(const QRectF &box, const QPointF &at) const
{
    const std::optional<QRectF> retry = uploadRetryButton(box);
    return retry && retry->contains(at) ? QStringLiteral("Retry") : QString();
}

void MediaTile::paint(QPainter &painter, const QRectF &box, qreal pixelRatio)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, kRadius, kRadius);
    // The image and the overlay are drawn inside this rounded clip. What is drawn later lies on
    // top, so the order runs from picture to overlay to controls.
    painter.setClipPath(clip, Qt::IntersectClip);
    switch (m_kind) {
    case Kind::photo:
        m_image->paint(painter, box, pixelRatio);
        paintUpload(painter, box);
        break;
    case Kind::video:
        if (m_message && m_message->media && m_message->media->hasPreview) {
            m_image->paint(painter, box, pixelRatio);
        } else {
            painter.fillRect(box, QColor(0, 0, 0, int(255 * 0.87)));
            ui::drawIcon(painter, box, QStringLiteral("movie"), QColor(255, 255, 255, int(255 * 0.54)), 48);
        }
        m_overlay->paint(painter, box, pixelRatio);
        paintVideo(painter, box);
        paintUpload(painter, box);
        break;
    case Kind::gif:
        paintGif(painter, box);
        break;
    }
    painter.restore();
}

void MediaTile::paintVideo(QPainter &painter, const QRectF &box)
{
    if (!m_message)
        return;
    const std::optional<MediaInfo> &media = m_message->media;
    // Until the message is sent the centre belongs to paintUpload(). After that exactly one of
    // three things goes there: the gone badge, the download's circle or the play badge.
    if (!sending()) {
        if (lost()) {
            paintGoneBadge(painter, box);
        } else if (const std::optional<double> progress = media ? m_context.cache->progressOf(*media) : std::nullopt) {
            const QRectF circle(box.center().x() - 24, box.center().y() - 24, 48, 48);
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
            painter.drawEllipse(circle);
            painter.restore();
            // A fraction of 0 shows an empty ring.
            if (*progress > 0)
                paintProgressRing(painter, circle.adjusted(8, 8, -8, -8), *progress, 3);
        } else {
            paintRoundBadge(painter, box, QStringLiteral("play_arrow"), 36);
        }
    }
    // Outside the branch above, so the length and size show during an upload too.
    if (media && media->durationMs)
        paintMediaChip(painter, box.topLeft() + QPointF(8, 8), videoLabel(*media->durationMs, media->size), QFont::Normal);
}

void MediaTile::paintUpload(QPainter &painter, const QRectF &box)
{
    if (!m_message)
        return;
    if (m_message->status == SendStatus::failed) {
        // The optional holds a value here: the status was just tested, and paint() calls this for
        // photos and videos but not for GIFs, the kind for which the button is refused.
        const QRectF button = *uploadRetryButton(box);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.54)));
        painter.drawEllipse(button);
        painter.restore();
        ui::drawIcon(painter, button, QStringLiteral("refresh"), Qt::white, 24);
    } else if (m_message->status == SendStatus::pending) {
        const QRectF circle(box.center().x() - 26, box.center().y() - 26, 52, 52);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
        painter.drawEllipse(circle);
        painter.restore();
        // An upload without an entry in the store, or a tile without a store, counts as 0, which
        // paintProgressRing() draws as a turning arc.
        const double fraction = m_context.store ? m_context.store->uploadProgress().value(m_message->clientMsgId, 0.0) : 0.0;
        paintProgressRing(painter, circle.adjusted(10, 10, -10, -10), fraction, 3);
    }
}

// Layers from the bottom: preview or dark box, the player's current frame, then a ring or badge,
// and the chip. The preview stays visible until the player has a first frame.
void MediaTile::paintGif(QPainter &painter, const QRectF &box)
{
    const bool hasPreview = m_message && m_message->media && m_message->media->hasPreview;
    // This method is not handed the pixel ratio, so it is taken from the device being painted on.
    if (hasPreview)
        m_image->paint(painter, box, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    else
        painter.fillRect(box, QColor(0, 0, 0, int(255 * 0.87)));
    if (m_gif && !m_gif->frame().isNull()) {
        const QImage &frame = m_gif->frame();
        const QSizeF size = QSizeF(frame.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                                 size.width(), size.height()),
                          frame);
    }
    // The fraction is 0 on purpose: until there is a player or a failure the ring just turns,
    // without showing how far the download is.
    if (!m_gif && !m_gifFailed)
        paintProgressRing(painter, QRectF(box.center().x() - 14, box.center().y() - 14, 28, 28), 0, 3);
    if (m_gifFailed)
        paintRoundBadge(painter, box, QStringLiteral("refresh"), 32);
    else if (m_paused)
        paintRoundBadge(painter, box, QStringLiteral("play_arrow"), 32);
    paintMediaChip(painter, box.topLeft() + QPointF(8, 8), QStringLiteral("GIF"), QFont::DemiBold);
}

// A GIF is settled entirely in the switch: a click pauses or resumes a player, or starts over
// after a failure, and does nothing while the file is still loading. Photos and videos go on to
// the checks below, where the first match ends the click.
void MediaTile::click(const QRectF &box, const QPointF &at)
{
    if (!m_message)
        return;
    switch (m_kind) {
    case Kind::gif:
        if (m_gif) {
            m_paused = !m_paused;
            if (m_paused)
                m_gif->pause();
            else
                m_gif->play();
            Q_EMIT changed();
        } else if (m_gifFailed) {
            // Cleared before the new start, so the turning ring replaces the refresh badge during
            // the wait.
            m_gifFailed = false;
            Q_EMIT changed();
            startDetached(startGif(), kPlace);
        }
        return;
    case Kind::photo:
    case Kind::video:
        break;
    }
    // Tested before the image's own retry button, whose 44 px square lies inside this 48 px one.
    // In the other order, a click on a failed upload could reload the preview and not send the
    // message again.
    if (const std::optional<QRectF> retry = uploadRetryButton(box); retry && retry->contains(at)) {
        if (m_context.store)
            startDetached(m_context.store->room(m_message->chatId)->retry(m_message), kPlace);
        return;
    }
    if (const std::optional<QRectF> retry = m_image->retryButton(box); retry && retry->contains(at)) {
        m_image->retry();
        return;
    }
    // A video that is not sent yet ignores clicks outside its buttons, while a photo in the same
    // state goes on and can open the gallery.
    if (m_kind == Kind::video && sending())
        return;
    // Lost media leads to the gone dialog, so the gallery is not opened on a file that cannot be
    // fetched.
    if (lost()) {
        if (m_context.showGone)
            m_context.showGone(m_message);
        return;
    }
    if (m_context.openGallery)
        m_context.openGallery(m_message);
}

} // namespace quillmar::chat
