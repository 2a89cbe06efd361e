/*
 * Measures, paints and handles taps for a location message, all from values read afresh out of the
 * message and the live-share state. From the top the tile stacks the map, a status line with its
 * icon, and the stop control. `size`, `stopRect` and `paint` each add up the same heights, so a
 * change to one part's height has to reach all three. Changes in live sharing and arriving map
 * pictures are both passed on as `changed`.
 */
#include "screens/chat/parts/LocationContent.h"

#include "screens/chat/parts/TileFactory.h"

#include "media/PhotoLoader.h"
#include "screens/location/LocationViewScreen.h"
#include "state/ChatStore.h"
#include "state/LiveLocation.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "util/Detached.h"
#include "widgets/LocationLine.h"
#include "widgets/MapBase.h"

#include <QPainter>
#include <QPainterPath>

namespace quillmar::chat {

namespace {
// The gap under the map; it counts only when there is a map.
constexpr double kGap = 7;
constexpr double kStopHeight = 32;
const QString kStopFailed = QStringLiteral("Couldn't stop sharing. Try again.");

theme::TextStyle statusStyle(const QWidget *view, const QColor &colour)
{
    const theme::Theme &theme = theme::themeOf(view);
    return theme.textTheme.bodyMedium.withWeight(500).withLineHeight(1.25).withColor(colour);
}
} // namespace

LocationContent::LocationContent(ContentTileContext context) : ContentTile(std::move(context))
{
    // A share that starts, ends or has its stop refused alters what `stopRect` and `paint` give,
    // though the message itself stays the same.
    if (m_context.live)
        connect(m_context.live, &LiveLocation::changed, this, &ContentTile::changed);
    if (m_context.photos) {
        const QString base = mapTileBase();
        prepareTileRequests(*m_context.photos, base);
        // The loader is shared with other pictures, so only addresses under the map's base count;
        // otherwise every loaded photo would refresh this tile.
        connect(m_context.photos, &PhotoLoader::loaded, this, [this, base](const QString &address) {
            if (address.startsWith(base))
                Q_EMIT changed();
        });
    }
}

std::optional<LocationData> LocationContent::location() const
{
    return readLocation(message());
}

QString LocationContent::line() const
{
    const std::optional<LocationData> place = location();
    return place ? locationLine(*place) : QStringLiteral("Location");
}

std::optional<LiveShare> LocationContent::stoppable() const
{
    // The share is looked up by chat and seq, so a message without a seq yet cannot offer a stop,
    // nor can one whose live time has run out.
    const MessagePtr m = message();
    const std::optional<LocationData> place = location();
    if (!m_context.live || !m || !m->seq || !place || !place->liveNow())
        return std::nullopt;
    return m_context.live->stoppable(m->chatId, *m->seq);
}

double LocationContent::statusHeight(double width) const
{
    // The 21 pixels are the 16-pixel icon and a gap of 5. The minimum of 16 keeps room for the
    // icon, and black is only a placeholder since colour does not affect the measure. The limit of
    // 2 lines must match the one in `paint`.
    return std::max(16.0, ui::textSize(statusStyle(m_context.view, Qt::black), line(), width - 21, 2).height());
}

std::optional<QRectF> LocationContent::stopRect(double width) const
{
    if (!stoppable())
        return std::nullopt;
    const double top = (location() ? kMapHeight + kGap : 0) + statusHeight(width) + 4;
    return QRectF(0, top, std::min(width, 128.0), kStopHeight);
}

bool LocationContent::reservesStop() const
{
    // Decided from the message and the user's id alone, without asking the live-share state, so
    // the reserved height does not depend on whether `stoppable` currently finds a share.
    const MessagePtr m = message();
    const std::optional<LocationData> place = location();
    return m && place && place->liveNow() && m_context.store && m_context.store->myId() &&
           *m_context.store->myId() == m->senderId;
}

QSizeF LocationContent::size(double screenWidth) const
{
    // A screen 300 wide gives 204; from 356 up the width stays at 260, and from 256 down it stays
    // at 160.
    const double width = std::min(kWidth, std::max(160.0, screenWidth - 96));
    double height = (location() ? kMapHeight + kGap : 0) + statusHeight(width);
    // The user's own running live location keeps room for its stop control, so the row's height
    // stays while the control comes and goes with the share.
    if (reservesStop())
        height += 4 + kStopHeight;
    return {width, height};
}

void LocationContent::paint(QPainter &painter, const QRectF &box, const QColor &colour, qreal)
{
    const std::optional<LocationData> place = location();
    double y = box.top();
    if (place && m_context.photos) {
        const QRectF mapBox(box.left(), y, box.width(), kMapHeight);
        const geo::LatLng point{place->latitude, place->longitude};
        MapLayers layers;
        layers.markers.append(MapMarker{point, bool(place->liveUntil), 40});
        painter.save();
        // Intersecting keeps whatever clip the caller has set, so the map cannot paint beyond it;
        // the restore lifts the rounded clip again before the text is drawn.
        painter.setClipPath(ui::roundedRect(mapBox, 12), Qt::IntersectClip);
        paintMap(painter, mapBox, MapCamera{point, 15, 0}, *m_context.photos, mapTileBase(), layers);
        painter.restore();
        y += kMapHeight + kGap;
    }
    const bool live = place && place->liveNow();
    QColor iconColour = colour;
    if (!live)
        iconColour.setAlphaF(0.7f);
    ui::drawIcon(painter, QRectF(box.left(), y, 16, 16), live ? QStringLiteral("sensors") : QStringLiteral("place"),
                 live ? mapcolours::live : iconColour, 16);
    const double height = statusHeight(box.width());
    ui::drawText(painter, QRectF(box.left() + 21, y, box.width() - 21, height), statusStyle(m_context.view, colour),
                 line(), Qt::AlignLeft | Qt::AlignTop, 2);
    if (const std::optional<QRectF> stop = stopRect(box.width())) {
        const QRectF at = stop->translated(box.topLeft());
        ui::drawIcon(painter, QRectF(at.left() + 6, at.center().y() - 9, 18, 18), QStringLiteral("stop"),
                     mapcolours::pin, 18);
        theme::TextStyle label = theme::themeOf(m_context.view).textTheme.labelLarge.withColor(mapcolours::pin);
        ui::drawText(painter, QRectF(at.left() + 30, at.top(), at.width() - 36, at.height()), label,
                     QStringLiteral("Stop sharing"), Qt::AlignLeft | Qt::AlignVCenter);
        const auto share = stoppable();
        if (share && m_context.live->stopRefused(share->chatId, share->seq)) {
            const theme::Theme &theme = theme::themeOf(m_context.view);
            // The notice begins 4 pixels past the control's full width of 128, which leaves it 128
            // pixels in a box of 260.
            const double left = at.left() + 132;
            ui::drawText(painter, QRectF(left, at.top(), box.right() - left, at.height()),
                         theme.textTheme.bodySmall.withColor(theme.scheme.error), kStopFailed,
                         Qt::AlignLeft | Qt::AlignVCenter, 2);
        }
    }
}

void LocationContent::release(const QRectF &box, const QPointF &at)
{
    const MessagePtr m = message();
    if (!m)
        return;
    // The control is tested before the rest of the tile, and a hit returns in any case, so a tap
    // on it never opens the location screen as well.
    if (const std::optional<QRectF> stop = stopRect(box.width()); stop && stop->contains(at)) {
        if (const auto share = stoppable())
            startDetached(m_context.live->stop(*share), QStringLiteral("LocationContent.stop"));
        return;
    }
    if (!m->seq || !m_context.view)
        return;
    ui::Navigator *pages = ui::Navigator::rootOf(m_context.view);
    // The screen takes the store and the photo loader by reference, so both must exist; the
    // live-share state is passed as a pointer and is not required here.
    if (!pages || !m_context.store || !m_context.photos)
        return;
    auto *screen = new LocationViewScreen(*m_context.store, m_context.live, *m_context.photos, m->chatId, *m->seq);
    ui::PageOptions options;
    options.popOnEscape = true;
    pages->push(screen, options);
}

// Matched on the kind alone, so a location message whose data cannot be read still gets this tile,
// showing the word "Location" and no map.
QUILLMAR_CONTENT_TILE_IF(LocationContent, "location", TileFactory::keyedRank,
                         [](const ChatMessage &m, qsizetype) { return m.kind == QLatin1String("location"); });

} // namespace quillmar::chat
