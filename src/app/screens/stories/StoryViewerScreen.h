#pragma once
// The story viewer: stories full screen, one at a time, with a progress bar per story of the
// group, moving on by itself when a story's time is up. It walks the groups it was opened with
// (by user and story ids) and reads each story's current record from the store on
// storiesChanged, so a vote or a seen mark shows at once; a story the store no longer lists
// keeps the viewer's copy. A tap on the left 30 % goes back, elsewhere on; a held button pauses
// (hiding the top overlay and the song chip, not the caption); a downward fling and Escape close.
// Someone else's story takes a reply and votes; the user's own shows its views, who saw it, a
// delete and an "Add" that starts another story.

#include "media/VideoPlayer.h"
#include "models/Story.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QLineEdit;
class QVariantAnimation;

namespace quillmar {

class PlacedStoryWidget;
class Services;
class SongChip;
class SongPlayer;
class Spinner;
class VideoOverlay;
namespace ui {
class Button;
class IconButton;
class Navigator;
class SnackBarHost;
class Text;
} // namespace ui
namespace widgets {
class Avatar;
class FrameView;
} // namespace widgets

class StoryViewerScreen : public QWidget {
    Q_OBJECT
public:
    // `groups` without stories are left out; `startGroup` −1 (or out of range) is clamped.
    StoryViewerScreen(Services &services, QList<StoryGroup> groups, int startGroup, std::optional<qint64> startStory,
                      VideoPlayerFactory videos = {}, QWidget *parent = nullptr);
    ~StoryViewerScreen() override;

    // Where the walk stands and what the current story shows.
    int groupIndex() const { return m_g; }
    int storyIndex() const { return m_i; }
    const QList<StoryGroup> &groups() const { return m_groups; }
    const Story &story() const;
    const StoryGroup &group() const { return m_groups[m_g]; }
    bool held() const { return m_held; }
    bool failed() const { return m_failed; }
    const std::optional<QString> &file() const { return m_file; }
    VideoPlayer *video() const { return m_video.get(); }
    SongPlayer *song() const { return m_song.get(); }
    std::chrono::milliseconds barDuration() const { return m_barDuration; }
    double barValue() const;
    bool barRunning() const;
    double overlayOpacity() const { return m_overlayOpacity; }
    QRect storyArea() const;
    QRectF mediaBox() const;
    QLineEdit *replyField() const { return m_reply; }
    ui::SnackBarHost *messages() const { return m_messages; }
    SongChip *chip() const { return m_chip; }
    // The app-wide story mute (memory only).
    static bool songMuted();
    static void setSongMuted(bool muted);

    void next();
    void previous();
    void hold(bool on);
    void leave();
    QCoro::Task<> sendReply();
    QCoro::Task<> vote(int option);
    QCoro::Task<> openLink(QString url);
    QCoro::Task<> deleteStory();
    QCoro::Task<> showViewers();
    void toggleSong();

Q_SIGNALS:
    // The current story's state moved (a load settled, a switch, a hold).
    void storyChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    // What lies over the media: its drawn overlay, the top shade with the segments, the owner and
    // the time, and the caption's shade. A layer of its own paints it, above a playing video.
    void paintOverMedia(QPainter &painter);
    friend class OverMedia;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> show();
    struct OpenedSong {
        std::unique_ptr<SongPlayer> player;
        std::optional<std::chrono::milliseconds> length;
    };
    QCoro::Task<std::optional<OpenedSong>> openSong(Story story);
    void pause();
    void resume();
    void releasePlayers();
    void refreshStory(); // the current story's record changed
    void rebuildOverlays();
    void layoutChildren();
    void heardStores();
    bool mine() const;
    QRectF segmentRect(int index) const;
    void run(QCoro::Task<> task, const char *where);
    void say(const QString &text);
    // The navigator for a sheet or dialog over the user's own story, the viewer held; null when none.
    ui::Navigator *heldOverOwn();

    Services &m_services;
    VideoPlayerFactory m_videos;
    QList<StoryGroup> m_groups;
    int m_g = 0;
    int m_i = 0;
    std::optional<qint64> m_startStory;
    std::optional<QString> m_file;
    std::unique_ptr<VideoPlayer> m_video;
    std::unique_ptr<SongPlayer> m_song;
    bool m_failed = false;
    bool m_held = false;
    bool m_closing = false;
    bool m_started = false;
    int m_generation = 0;

    QVariantAnimation *m_bar;
    std::chrono::milliseconds m_barDuration{0};
    double m_overlayOpacity = 1;
    QVariantAnimation *m_fade;

    // Gestures.
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_longPress = false;
    bool m_dragged = false;
    QTimer m_holdTimer;
    QElapsedTimer m_dragClock;
    double m_lastY = 0;
    qint64 m_lastT = 0;
    double m_speedY = 0;

    widgets::FrameView *m_frames;
    QWidget *m_overMedia = nullptr; // paints paintOverMedia() above m_frames, taking no input
    VideoOverlay *m_overlay;
    Spinner *m_spinner;
    widgets::Avatar *m_avatar = nullptr;
    ui::IconButton *m_delete;
    ui::IconButton *m_close;
    QGraphicsOpacityEffect *m_topFade;
    QGraphicsOpacityEffect *m_chipFade;
    SongChip *m_chip;
    ui::Text *m_caption;
    QList<PlacedStoryWidget *> m_placed;
    QWidget *m_bottom;
    QLineEdit *m_reply;
    ui::IconButton *m_send;
    ui::Button *m_views;
    ui::Button *m_add;
    QWidget *m_gap;
    ui::SnackBarHost *m_messages;
};

// Opens the viewer over the root navigator on `groups` at `chosen` (found by its user, −1 when
// absent) and `startStory`, fading in as it grows from 0.94 over 220 ms; completes when it closed.
QCoro::Task<> watchStories(QWidget *context, Services &services, QList<StoryGroup> groups, const StoryGroup &chosen,
                           std::optional<qint64> startStory = std::nullopt);
// The video players the viewers that watchStories opens use (the Qt player when empty).
void setStoryVideoFactory(VideoPlayerFactory factory);

} // namespace quillmar
