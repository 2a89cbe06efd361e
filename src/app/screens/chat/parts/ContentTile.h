#pragma once
// The painted content tiles of a bubble besides the single photo, video and GIF (MediaTile): the
// file tile, the voice message and audio track tiles and the album grid. Like MediaTile they are
// no widgets: a tile sizes itself, paints into a box the owner gives with the owner's text
// colour, and takes the pointer (a press, a drag, a release) in the box's coordinates. The row's
// tile lives while its row is on screen or in the build-ahead (ContentTiles), so its state (a
// scrub in progress, a file being fetched) outlasts the row's layouts. The tiles of each kind are
// registered from their own files with the tile factory (TileFactory); this base knows none of them.

#include "models/ChatMessage.h"
#include "screens/chat/parts/PlayMessage.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QPainter;

namespace quillmar {

class ApiClient;
class ChatStore;
class LiveLocation;
class MediaCache;
class PhotoLoader;
class Services;
class VoicePlayer;

namespace chat {


// What the tiles need from their screen.
struct ContentTileContext {
    MediaCache *cache = nullptr;
    PhotoLoader *photos = nullptr;
    ChatStore *store = nullptr;   // upload progress and retries
    VoicePlayer *player = nullptr; // the app-wide player
    ApiClient *api = nullptr;      // a poll's voters
    QPointer<QWidget> view;       // where notices and dialogs show
    LiveLocation *live = nullptr; // the running live locations (a location tile's stop)
    std::function<void(const MessagePtr &)> openGallery;

    PlayServices play() const { return {player, cache, store}; }
};

ContentTileContext contentTilesFor(Services &services, QWidget *view,
                                   std::function<void(const MessagePtr &)> openGallery);

class ContentTile : public QObject {
    Q_OBJECT
public:
    explicit ContentTile(ContentTileContext context, QObject *parent = nullptr);
    ~ContentTile() override;

    // The name its kind was registered under (TileFactory).
    const QString &kind() const { return m_kind; }
    // The newest records (an album's in display order, else one).
    virtual void setMessages(QList<MessagePtr> messages);
    const QList<MessagePtr> &messages() const { return m_messages; }
    MessagePtr message() const { return m_messages.value(0); }
    // The box the tile takes in a chat `screenWidth` wide.
    virtual QSizeF size(double screenWidth) const = 0;
    // The row came into the build-ahead.
    virtual void show() {}
    virtual void paint(QPainter &painter, const QRectF &box, const QColor &colour, qreal pixelRatio) = 0;
    // The pointer went down at `at` (box coordinates); true when the tile takes the drag that may
    // follow (the list then neither scrolls nor presses the bubble for it).
    virtual bool press(const QRectF &box, const QPointF &at);
    virtual void move(const QRectF &box, const QPointF &at);
    // The pointer came up: a tap where no drag was taken, else the drag's end.
    virtual void release(const QRectF &box, const QPointF &at) = 0;
    virtual QString toolTipAt(const QRectF &, const QPointF &) const { return {}; }

Q_SIGNALS:
    void changed();
    // The tile's size() moved (a part growing in): its row is measured again.
    void resized();

protected:
    bool lost(const ChatMessage &message, bool preview = false) const;
    // The message's file name: the sent file's, else the local one's, else `fallback`.
    QString fileNameOr(const QString &fallback) const;
    // What a file's line says in place of its details: "Sending…" before the file is the
    // service's, "No longer available" once it is lost; none while it can be had.
    std::optional<QString> unavailableText() const;
    std::optional<double> uploadOf(const ChatMessage &message) const;
    void retry(const MessagePtr &message);
    // While a turning ring shows, the tile asks for a repaint every 40 ms.
    void keepSpinning(bool on);

    ContentTileContext m_context;
    QTimer *m_spinner = nullptr;
    QList<MessagePtr> m_messages;

private:
    friend class TileFactory;
    QString m_kind;
};

// Shared drawing of the tiles.
// A filled round icon button of 40 px centred on `centre`, dimmed when disabled.
void paintRoundButton(QPainter &painter, const QPointF &centre, const QString &icon, const QColor &colour, bool enabled = true);
// A progress ring of `side` px: the fraction, or a turning arc when none (or 0).
void paintTileRing(QPainter &painter, const QPointF &centre, double side, std::optional<double> fraction,
                   double stroke, const QColor &colour);

} // namespace chat
} // namespace quillmar
