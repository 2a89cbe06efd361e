/*
 * Shows a group of messages as one block of tiles in rows, and handles clicks on them. albumCells
 * works out the tiles from the aspects and the width; size, paint and cellAt each call it anew, so
 * what is drawn and what is hit agree as long as they get the same width. m_images runs parallel
 * to m_messages, one picture per message, and stays empty when the context has no cache or no
 * photos. A click goes through release, which picks between retrying, a notice about lost media
 * and the gallery.
 */
#include "screens/chat/parts/AlbumGrid.h"

#include "media/MediaCache.h"
#include "screens/chat/parts/MediaFrame.h"
#include "screens/chat/parts/TileFactory.h"
#include "ui/Paint.h"
#include "util/Detached.h"
#include "util/Duration.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillmar::chat {

// Gives the number of tiles in each row, adding up to the number of aspects. No aspects give a
// single row of 0, at which albumCells stops.
std::vector<int> rowsFor(const std::vector<double> &aspects)
{
    const int n = int(aspects.size());
    if (n <= 1)
        return {n};
    // Two wide pictures are stacked; side by side they would be very low.
    if (n == 2)
        return aspects[0] > 1.4 && aspects[1] > 1.4 ? std::vector<int>{1, 1} : std::vector<int>{2};
    if (n == 3)
        return {1, 2};
    // Four or more go in rows of three, rounded up, and the rows short of a tile come first as
    // pairs. Five give 2 rows with 1 pair, so 2 and 3; seven give 3 rows with 2 pairs, so 2, 2 and
    // 3.
    const int rows = (n + 2) / 3;
    const int pairs = 3 * rows - n;
    std::vector<int> out;
    for (int r = 0; r < rows; ++r)
        out.push_back(r < pairs ? 2 : 3);
    return out;
}

// Width divided by height, from the media if there is any and otherwise from the local file. Media
// without a usable size counts as 4:3, and a message with neither as square.
double albumAspect(const ChatMessage &message)
{
    double aspect = 1;
    if (const std::optional<MediaInfo> &media = message.media) {
        aspect = media->width && media->height && *media->width >= 1 && *media->height >= 1
                     ? double(*media->width) / double(*media->height)
                     : 4.0 / 3.0;
    } else if (message.local && message.local->width && message.local->height && *message.local->height >= 1) {
        aspect = double(*message.local->width) / double(*message.local->height);
    }
    // Keeps extreme shapes from taking over a row: 3000 by 1000 counts as 1.9, not 3. The lower
    // bound also keeps the aspect above zero, which albumCells needs for its divisions.
    return std::clamp(aspect, 0.6, 1.9);
}

double albumWidth(double screenWidth)
{
    // A screen 400 px wide gives 288; from about 445 px on the width stays at 320.
    return std::min(0.72 * screenWidth, 320.0);
}

// Places the tiles from the origin, in the order of the aspects, with 2 px between them. Tiles in
// a row share its height and split its width by aspect. At width 320, aspects 1.5 and 1.0 leave
// 318 px, so the height is 318 / 2.5 = 127.2 and the widths are 190.8 and 127.2.
std::vector<QRectF> albumCells(const std::vector<double> &aspects, double width)
{
    std::vector<QRectF> cells;
    cells.reserve(aspects.size());
    double y = 0;
    std::size_t at = 0;
    for (const int k : rowsFor(aspects)) {
        if (k == 0)
            break;
        double sum = 0;
        int weights = 0;
        std::vector<int> weight;
        for (int i = 0; i < k; ++i) {
            sum += aspects[at + std::size_t(i)];
            weight.push_back(int(std::lround(aspects[at + std::size_t(i)] * 1000)));
            weights += weight.back();
        }
        const double room = width - 2.0 * (k - 1);
        // A lone tile may be up to 0.75 of the width high, a shared row 0.62. Where the cap or the
        // floor applies, the tiles still fill the row's width but no longer have their pictures'
        // shape.
        const double cap = (k == 1 ? 0.75 : 0.62) * width;
        // Below about 188 px the cap of a shared row falls under the floor: the floor wins, so a
        // tile never gets shorter than 84.
        const double height = std::max(84.0, std::min(room / sum, cap));
        double x = 0;
        for (int i = 0; i < k; ++i) {
            const double w = room * weight[std::size_t(i)] / weights;
            cells.emplace_back(x, y, w, height);
            x += w + 2;
        }
        at += std::size_t(k);
        y += height + 2;
    }
    return cells;
}

AlbumGrid::AlbumGrid(ContentTileContext context) : ContentTile(std::move(context)) {}

AlbumGrid::~AlbumGrid() = default;

void AlbumGrid::setMessages(QList<MessagePtr> messages)
{
    m_messages = std::move(messages);
    if (m_context.cache && m_context.photos) {
        // Pictures are reused by position, so an update of the same album keeps its MediaImage
        // objects and just gives them new inputs.
        while (m_images.size() < std::size_t(m_messages.size())) {
            m_images.push_back(std::make_unique<MediaImage>(*m_context.cache, *m_context.photos));
            connect(m_images.back().get(), &MediaImage::changed, this, &ContentTile::changed);
        }
        // Drops the pictures left over when the album has shrunk.
        m_images.resize(std::size_t(m_messages.size()));
        for (qsizetype i = 0; i < m_messages.size(); ++i) {
            const ChatMessage &m = *m_messages[i];
            MediaImage::Inputs inputs;
            inputs.media = m.media;
            inputs.preview = true;
            inputs.showGone = false;
            // A video's local path is left out, as it leads to the video and not to a picture.
            if (m.kind != QLatin1String("video") && m.local)
                inputs.localPath = m.local->path;
            m_images[std::size_t(i)]->setInputs(std::move(inputs));
            // show() runs its loop just once, so pictures added after it are shown here.
            if (m_shown)
                m_images[std::size_t(i)]->show();
        }
    }
    Q_EMIT changed();
}

std::vector<double> AlbumGrid::aspects() const
{
    std::vector<double> out;
    for (const MessagePtr &m : m_messages)
        out.push_back(albumAspect(*m));
    return out;
}

// Null for an index out of range, and for any index while there are no pictures; callers check it.
MediaImage *AlbumGrid::image(int index) const
{
    return index >= 0 && std::size_t(index) < m_images.size() ? m_images[std::size_t(index)].get() : nullptr;
}

QSizeF AlbumGrid::size(double screenWidth) const
{
    const double width = albumWidth(screenWidth);
    const std::vector<QRectF> cells = albumCells(aspects(), width);
    // The bottom of the last cell, so the gap that albumCells adds after a row isn't counted at
    // the end.
    return {width, cells.empty() ? 0 : cells.back().bottom()};
}

void AlbumGrid::show()
{
    if (m_shown)
        return;
    m_shown = true;
    for (const auto &image : m_images)
        image->show();
}

void AlbumGrid::paint(QPainter &painter, const QRectF &box, const QColor &, qreal pixelRatio)
{
    const std::vector<QRectF> cells = albumCells(aspects(), box.width());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, 12, 12);
    // Narrows the clip the painter already has instead of replacing it, so the rounded corners
    // can't let the tiles paint outside the caller's area.
    painter.setClipPath(clip, Qt::IntersectClip);
    bool spinning = false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        paintTile(painter, int(i), cells[i].translated(box.topLeft()), pixelRatio);
        spinning = spinning || m_messages[qsizetype(i)]->status == SendStatus::pending;
    }
    painter.restore();
    // Called on each paint, also with false, so the spinning can stop once no message is pending.
    keepSpinning(spinning);
}

void AlbumGrid::paintTile(QPainter &painter, int index, const QRectF &cell, qreal pixelRatio)
{
    const ChatMessage &m = *m_messages[index];
    const bool video = m.kind == QLatin1String("video");
    // True for a failed message too, so the play badge stays away from both the retry button and
    // the progress ring, which use the same spot.
    const bool sending = m.status != SendStatus::sent;
    painter.save();
    painter.setClipRect(cell, Qt::IntersectClip);
    // A video with neither a preview nor a local file has no picture to draw and gets a plain
    // icon.
    if (video && !(m.media && m.media->hasPreview) && !m.local) {
        painter.fillRect(cell, QColor(0, 0, 0, int(255 * 0.87)));
        ui::drawIcon(painter, cell, QStringLiteral("movie"), QColor(255, 255, 255, int(255 * 0.54)), 32);
    } else if (MediaImage *picture = image(index)) {
        picture->paint(painter, cell, pixelRatio);
    }
    if (video && !sending) {
        const QRectF badge(cell.center().x() - 19, cell.center().y() - 19, 38, 38);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
        painter.drawEllipse(badge);
        ui::drawIcon(painter, badge, QStringLiteral("play_arrow"), Qt::white, 26);
    }
    if (video && m.media && m.media->durationMs)
        paintMediaChip(painter, cell.topLeft() + QPointF(6, 6), formatDuration(*m.media->durationMs),
                       painter.font().weight());
    if (m.status == SendStatus::failed) {
        // release tests a click against this same 40 px square, so the two have to change
        // together.
        const QRectF button(cell.center().x() - 20, cell.center().y() - 20, 40, 40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.54)));
        painter.drawEllipse(button);
        ui::drawIcon(painter, button, QStringLiteral("refresh"), Qt::white, 22);
    } else if (m.status == SendStatus::pending) {
        const QRectF circle(cell.center().x() - 22, cell.center().y() - 22, 44, 44);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
        painter.drawEllipse(circle);
        // The ring is 28 px wide inside the 44 px circle, and empty until an upload progress is
        // known.
        paintProgressRing(painter, circle.adjusted(8, 8, -8, -8), uploadOf(m).value_or(0), 3);
    }
    painter.restore();
}

// Gives -1 for a point outside the tiles, including the gaps between them.
int AlbumGrid::cellAt(const QRectF &box, const QPointF &at) const
{
    const std::vector<QRectF> cells = albumCells(aspects(), box.width());
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].translated(box.topLeft()).contains(at))
            return int(i);
    return -1;
}

QString AlbumGrid::toolTipAt(const QRectF &box, const QPointF &at) const
{
    const int index = cellAt(box, at);
    return index >= 0 && m_messages[index]->status == SendStatus::failed ? QStringLiteral("Retry") : QString();
}

void AlbumGrid::release(const QRectF &box, const QPointF &at)
{
    const int index = cellAt(box, at);
    if (index < 0)
        return;
    // A copy of the pointer, so the message stays alive even if a call below leads to a new
    // m_messages.
    const MessagePtr m = m_messages[index];
    const QRectF cell = albumCells(aspects(), box.width())[std::size_t(index)].translated(box.topLeft());
    // A failed message comes first: a click on its button sends it again, and one elsewhere on the
    // tile does nothing.
    if (m->status == SendStatus::failed) {
        if (QRectF(cell.center().x() - 20, cell.center().y() - 20, 40, 40).contains(at))
            retry(m);
        return;
    }
    if (MediaImage *picture = image(index)) {
        // The picture's own retry button goes before opening the tile it lies on.
        if (const std::optional<QRectF> again = picture->retryButton(cell); again && again->contains(at)) {
            picture->retry();
            return;
        }
    }
    // A video opens once it is sent; a pending photo goes on to the checks below.
    if (m->kind == QLatin1String("video") && m->status != SendStatus::sent)
        return;
    if (m->media && !m->local && m_context.cache && m_context.cache->isLost(*m->media, true)) {
        if (m_context.view)
            startDetached(showMediaGone(m_context.view, m_context.store, *m), QStringLiteral("album tile"));
        return;
    }
    if (m_context.openGallery)
        m_context.openGallery(m);
}

// Two or more grouped messages show as one album, whatever their kinds.
QUILLMAR_CONTENT_TILE_IF(AlbumGrid, "album", 0, [](const ChatMessage &, qsizetype albumSize) { return albumSize >= 2; });

} // namespace quillmar::chat
