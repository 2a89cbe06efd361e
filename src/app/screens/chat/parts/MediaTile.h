#pragma once
// The single photo, video and GIF tiles of a bubble, as painted parts of a row: no widget. A tile
// sizes itself with bubbleMediaSize, draws its picture through MediaImage, and on a click opens
// the gallery, shows the "no longer available" dialog, retries, or (a GIF) pauses and resumes.
// Its state (the image's resolve and timers, a GIF's player) lives as long as the row's layout
// is kept, that is while the row is on screen or in the build-ahead.

#include "models/ChatMessage.h"
#include "screens/chat/parts/MediaFrame.h"
#include "screens/chat/parts/MediaImage.h"
#include "screens/media/VideoOverlay.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace quillmar {

class ChatStore;
class MediaCache;
class PhotoLoader;
class GifPlayer;

namespace chat {

// What a tile needs from its screen.
struct MediaTileContext {
    MediaCache *cache = nullptr;
    PhotoLoader *photos = nullptr;
    ChatStore *store = nullptr; // upload progress and retries; may be none
    std::function<void(const MessagePtr &)> openGallery;
    std::function<void(const MessagePtr &)> showGone;
    // A GIF's file was found: the player to make (tests make none to keep a tile still).
    std::function<std::unique_ptr<GifPlayer>(const QString &path)> makeGifPlayer;
};

// "1:15  2.4 MB": the length and size label of a video.
QString videoLabel(qint64 durationMs, qint64 bytes);

class MediaTile : public QObject {
    Q_OBJECT
public:
    enum class Kind { photo, video, gif };
    // The tile of a message that is not part of an album, by its media kind.
    static std::optional<Kind> kindOf(const ChatMessage &message);

    MediaTile(Kind kind, MediaTileContext context, QObject *parent = nullptr);
    ~MediaTile() override;

    Kind kind() const { return m_kind; }
    // A changed record of the same message; the GIF does not restart for it.
    void setMessage(MessagePtr message);
    const MessagePtr &message() const { return m_message; }
    // Width / height of the box.
    double aspect() const { return m_message ? aspectOf(m_kind, *m_message) : kDefaultAspect; }
    static double aspectOf(Kind kind, const ChatMessage &message);
    QSizeF size(double screenWidth) const { return chat::bubbleMediaSize(screenWidth, aspect()); }
    // The row came into the build-ahead: the picture resolves, a GIF starts.
    void show();
    void paint(QPainter &painter, const QRectF &box, qreal pixelRatio);
    // A click at `at` inside `box`.
    void click(const QRectF &box, const QPointF &at);

    MediaImage &image() const { return *m_image; }
    GifPlayer *gifPlayer() const { return m_gif.get(); }
    const std::optional<QString> &overlayFile() const { return m_overlay->fetched(); }
    bool paused() const { return m_paused; }
    bool gifFailed() const { return m_gifFailed; }
    // The tooltip of the point: "Retry" over a failed upload's button.
    QString toolTipAt(const QRectF &box, const QPointF &at) const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> startGif();
    // The picture drawn over a video in the editor.
    void fetchOverlay();
    void updateImage();
    bool sending() const;
    bool lost() const;
    std::optional<QRectF> uploadRetryButton(const QRectF &box) const;
    void paintUpload(QPainter &painter, const QRectF &box);
    void paintVideo(QPainter &painter, const QRectF &box);
    void paintGif(QPainter &painter, const QRectF &box);

    const Kind m_kind;
    MediaTileContext m_context;
    MessagePtr m_message;
    std::unique_ptr<MediaImage> m_image;
    std::unique_ptr<GifPlayer> m_gif;
    bool m_shown = false;
    bool m_paused = false;
    bool m_gifFailed = false;
    bool m_gifStarting = false;
    VideoOverlay *m_overlay;
};

} // namespace chat
} // namespace quillmar
