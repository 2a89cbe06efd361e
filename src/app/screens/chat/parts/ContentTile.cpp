/*
 * Holds what the painted tiles have in common: the context they draw on, the current records, the
 * loss and upload lookups and the shared button and ring drawing. Cache and upload signals arrive
 * here and leave as changed(), which asks the owner for a repaint. A turning ring works the same
 * way: a timer emits changed(), and the ring takes its angle from the clock at each paint.
 */
#include "screens/chat/parts/ContentTile.h"

#include "media/MediaCache.h"
#include "media/PlayQueue.h"
#include "screens/chat/parts/MediaImage.h"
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
    // The context borrows plain pointers from the services, so these must outlive the tiles made
    // with it. The view is held as a QPointer and becomes null when the widget is destroyed.
    ContentTileContext context;
    context.cache = &services.media();
    context.photos = &services.photos();
    context.store = &services.store();
    context.player = &services.voice();
    context.api = &services.api();
    context.view = view;
    context.live = &services.live();
    context.openGallery = std::move(openGallery);
    return context;
}

ContentTile::ContentTile(ContentTileContext context, QObject *parent) : QObject(parent), m_context(std::move(context))
{
    if (m_context.cache)
        connect(m_context.cache, &MediaCache::changed, this, &ContentTile::changed);
    if (m_context.store)
        connect(m_context.store, &ChatStore::uploadProgressChanged, this, [this](const QString &clientMsgId) {
            // Progress is announced for uploads of the whole store, so a tile reacts just to its
            // own records. One match is enough, since a repaint covers the whole album.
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
    // A message that still has its local file never counts as lost, whatever the cache says about
    // its media.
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

std::optional<QString> ContentTile::unavailableText() const
{
    // An empty result guarantees that there is a message with media; FileContent::subtitle()
    // dereferences both on the strength of this.
    const MessagePtr m = message();
    if (!m || !m->media)
        return QStringLiteral("Sending…");
    if (lost(*m))
        return QStringLiteral("No longer available");
    return std::nullopt;
}

// None means that the store has no upload entry for the message, which differs from an upload
// standing at 0.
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
    // Tiles call this from paint, so an unchanged state must return early: starting a running
    // timer again restarts its 40 ms, and frequent repaints would keep putting off the tick.
    if (on == (m_spinner && m_spinner->isActive()))
        return;
    if (!m_spinner) {
        m_spinner = new QTimer(this);
        m_spinner->setInterval(40);
        connect(m_spinner, &QTimer::timeout, this, &ContentTile::changed);
    }
    if (on)
        m_spinner->start();
    else
        m_spinner->stop();
}

// ---------------------------------------------------------------------------------------------

void paintRoundButton(QPainter &painter, const QPointF &centre, const QString &icon, const QColor &colour, bool enabled)
{
    const QRectF disc(centre.x() - 20, centre.y() - 20, 40, 40);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = colour;
    // Dimming scales the colour's own alpha: 0.5 becomes 0.19. The icon colour below follows the
    // lightness alone, so it stays the same when disabled.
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
    // The pen straddles the arc's line, so the box is inset by half a stroke on each side: side 40
    // with stroke 3 gives a 37 px box whose ring reaches exactly 40.
    const QRectF rect(centre.x() - side / 2 + stroke / 2, centre.y() - side / 2 + stroke / 2, side - stroke, side - stroke);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (!fraction || *fraction <= 0) {
        // One turn a second, taken from the time of day: 250 ms gives 90 degrees. Qt counts arcs
        // in sixteenths of a degree, anticlockwise, so the minus sign makes it turn clockwise.
        const int start = int((QTime::currentTime().msecsSinceStartOfDay() % 1000) * 360 / 1000);
        painter.drawArc(rect, -start * 16, 90 * 16);
    } else {
        // Starts at twelve o'clock and runs clockwise: 0.25 gives a span of -1440, a quarter turn.
        // Fractions above 1 are drawn as a full ring.
        painter.drawArc(rect, 90 * 16, -int(std::min(*fraction, 1.0) * 360 * 16));
    }
    painter.restore();
}

} // namespace quillmar::chat
