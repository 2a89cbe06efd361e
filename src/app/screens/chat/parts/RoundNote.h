#pragma once
// A round video note (a quick video) in the chat, as a painted part of a row: no widget. Idle it
// shows the note's preview in a circle with a play button and its length; a tap fetches the
// file, opens a video player, grows the circle towards the middle of the column and plays with
// sound, a ring round the edge showing the position. Dragging along the ring seeks. Only one
// note plays at a time in the whole app. When the tile goes while its note plays, the player is
// handed to the floating note player, which keeps it playing; a tile of that note shown again
// takes it back, grown at once.

#include "media/VideoPlayer.h"
#include "models/ChatMessage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace quillmar {

class ChatStore;
class FloatingNote;
class MediaCache;
class PhotoLoader;

namespace chat {

class MediaImage;

// What a note needs from its screen.
struct RoundNoteContext {
    MediaCache *cache = nullptr;
    PhotoLoader *photos = nullptr;
    ChatStore *store = nullptr;        // upload progress of a note being sent; may be none
    FloatingNote *floating = nullptr;  // none: the process-wide one
    std::function<void()> pauseVoice;  // starting a note pauses the voice player
    VideoPlayerFactory makePlayer;     // none: the Qt Multimedia player
    std::chrono::milliseconds initialiseLimit{12000};
};

// The seek drag's acceptance: a press is taken only when a seek may begin, and the drag wins
// over the tap once the pointer's path (not its straight distance) passes 6 px.
class SeekDrag {
public:
    static constexpr double slop = 6;
    void press(const QPointF &at, bool canStart);
    // A move; true when this move made it a drag.
    bool move(const QPointF &at);
    void reset() { *this = SeekDrag(); }
    bool tracking() const { return m_tracking; }
    bool dragging() const { return m_dragging; }
    double travelled() const { return m_travelled; }

private:
    bool m_tracking = false;
    bool m_dragging = false;
    double m_travelled = 0;
    QPointF m_last;
};

class RoundNote : public QObject {
    Q_OBJECT
public:
    static constexpr double seekCap = 0.99;

    // The small side: 0.62 of the screen width, at most 260.
    static double sideFor(double screenWidth);
    // The grown side for the width offered to the tile: that width less 40, at most 560, never
    // below the small side.
    static double grownSide(double small, double width);
    // The face's box in a column of `width` (the tile's own top-left at the origin), the note on
    // the sender's side while small, moving to the column's middle as it grows.
    static QRectF faceIn(double small, double grown, double width, double t, bool mine);

    explicit RoundNote(RoundNoteContext context, QObject *parent = nullptr);
    // The tile goes away: a playing note goes on in the floating player.
    ~RoundNote() override;

    void setMessage(MessagePtr message);
    const MessagePtr &message() const { return m_message; }
    // The floating player keeps a note under this: the media id, else the client message id.
    QString key() const;

    // The row came into view: takes the note back from the floating player, and once painted
    // prefetches the file in the background.
    void show();
    // The grow animation through its ease-out curve: 0 small, 1 grown.
    double grown() const;
    double sideNow(double small, double grown) const { return small + (grown - small) * this->grown(); }

    // Draws the face into `face` (a square), `ring` the ring's colour.
    void paint(QPainter &painter, const QRectF &face, const QColor &ring, qreal pixelRatio);
    // The pointer on the face, positions inside it, `side` its side. press answers whether the
    // note takes the pointer (always: a press that cannot seek may still tap).
    void press(const QPointF &at, double side);
    void move(const QPointF &at, double side);
    void release(const QPointF &at, double side);
    void cancel();
    // The seek drag has the pointer.
    bool seeking() const { return m_drag.dragging(); }

    // Taps, plays, seeks; public for the tests and the list.
    void tap();
    QCoro::Task<> play();
    void stop();

    VideoPlayer *player() const { return m_player.get(); }
    bool loading() const { return m_loading; }
    bool paused() const { return m_paused; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<double> &scrub() const { return m_scrub; }
    // The time pill's text: the note's length idle, the time left while it has a player.
    QString timeText() const;
    // The one note that owns note playback, or none.
    static RoundNote *active();

Q_SIGNALS:
    void changed();
    // The grow animation moved: the row's height changes.
    void resized();
    // The note grew and plays: the list brings it wholly into view.
    void growDone();

private:
    void scrubStart(const QPointF &at, double side);
    void scrubMove(const QPointF &at, double side);
    QCoro::Task<> scrubEnd();
    QCoro::Task<> growAndShow();
    QCoro::Task<std::optional<QString>> fetch(bool background);
    void tick();
    void attach();
    void runGrow(bool forward);
    void setGrowAtOnce(double value);
    FloatingNote &floating() const;
    qint64 durationMs() const;
    void paintCentreButton(QPainter &painter, const QRectF &face);
    void paintUpload(QPainter &painter, const QRectF &face);
    void paintProgress(QPainter &painter, const QRectF &face, const QColor &colour);

    RoundNoteContext m_context;
    MessagePtr m_message;
    std::unique_ptr<MediaImage> m_image;
    std::unique_ptr<VideoPlayer> m_player;
    bool m_loading = false;
    bool m_paused = false;
    std::optional<QString> m_error;
    std::optional<QString> m_file;
    std::optional<double> m_scrub;
    bool m_wasPlaying = false;
    std::optional<QElapsedTimer> m_lastSeek;
    QVariantAnimation *m_grow = nullptr;
    SeekDrag m_drag;
    bool m_shown = false;
    bool m_prefetched = false;
};

} // namespace chat
} // namespace quillmar
