#pragma once
// One video message full screen, as a page of the media gallery. It finds the file (the local
// file of a message this client sends, else the media cache, which may download it), starts
// loading the first time its page is current, pauses when the page stops being current (and does
// not resume by itself), and offers its own controls: play/pause, a seek slider with the times,
// speed, sound, and 10-second skips on a double click near either side. Whether the controls show
// is the gallery's choice (`controls`); a single click calls `onTap`.

#include "media/VideoPlayer.h"
#include "models/MediaInfo.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace quillmar {
class MediaCache;
class PhotoLoader;
namespace chat {
class MediaImage;
}
namespace ui {
class Button;
class IconButton;
class Slider;
} // namespace ui
namespace widgets {
class FrameView;
}
class VideoOverlay;
} // namespace quillmar

namespace quillmar {

class VideoView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::optional<MediaInfo> media;
        std::optional<QString> path; // the message's local attachment
        std::optional<QString> overlayPath; // its drawing, laid over the video
        bool active = false;         // the gallery's current page
        bool controls = true;        // the gallery's chrome shows
        double bottomInset = 0;      // room for the gallery's caption
    };
    static inline std::chrono::milliseconds skipBadgeTime{650};
    static constexpr double kSpeeds[3] = {1.0, 1.5, 2.0};

    VideoView(MediaCache &cache, PhotoLoader &photos, VideoPlayerFactory players, QWidget *parent = nullptr);
    ~VideoView() override;

    // A rebuild with new inputs: starts loading when first active, pauses when no longer active.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

    // The skip by 10 s (−1 back, +1 forward), the next speed, the sound and play/pause toggles.
    void skip(int direction);
    void nextSpeed();
    void toggleSound();
    void togglePlay();

    static QString speedLabel(double speed);
    static double speedAfter(double speed);

    VideoPlayer *controller() const { return m_controller.get(); }
    const std::optional<QString> &error() const { return m_error; }
    bool started() const { return m_started; }
    int skipShown() const { return m_skipShown; }
    bool skipTimerActive() const { return m_skipTimer.isActive(); }
    // "37%  of 2.1 MB" while the cache reports a download, else empty.
    QString progressText() const;
    widgets::FrameView *frameView() const { return m_frames; }
    const VideoOverlay &overlay() const { return *m_overlay; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> load();
    void refresh();
    void layoutParts();
    QRectF videoBox() const;
    void fadeControls();

    MediaCache &m_cache;
    PhotoLoader &m_photos;
    VideoPlayerFactory m_players;
    Inputs m_inputs;
    std::function<void()> m_onTap;
    std::unique_ptr<VideoPlayer> m_controller;
    std::optional<QString> m_error;
    bool m_started = false;
    int m_skipShown = 0;
    QTimer m_skipTimer;
    QTimer m_tapTimer; // a single click is one no second click follows in time
    double m_tapX = 0.5;
    bool m_seeking = false;
    std::unique_ptr<chat::MediaImage> m_preview;
    widgets::FrameView *m_frames = nullptr;
    VideoOverlay *m_overlay = nullptr;
    QWidget *m_overlayLayer = nullptr;
    QWidget *m_controlsLayer = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QVariantAnimation *m_fading = nullptr;
    ui::IconButton *m_play = nullptr;
    ui::Slider *m_slider = nullptr;
    QLabel *m_position = nullptr;
    QLabel *m_duration = nullptr;
    ui::Button *m_speed = nullptr;
    ui::IconButton *m_sound = nullptr;
    QWidget *m_bar = nullptr;
};

} // namespace quillmar
