#pragma once
// The record button in the composer's send slot, and the recording it runs. Held for 170 ms it
// records a voice message (or a quick video, after a tap switched the mode for every composer of
// the process); let go, it sends. Sliding 110 px left throws the recording away, sliding 80 px up
// locks it so that the finger may lift, and a tap on the locked button sends. While a recording
// runs the strip covers the composer's field, the lock pill floats above the button, and for a
// quick video the stage covers the chat above the composer.
//
// Voice goes to a fresh outbox file (newVoicePath); what is not sent is deleted with cleanOutbox;
// a finished voice message or quick video goes to the composer's `voice` action. A voice message
// of less than 700 ms is not sent. A quick video is sent on the first tick after 60 seconds and
// thrown away when the app is paused (its window minimised or hidden); a voice recording goes on.
// When the composer goes mid-recording, the recording is stopped and deleted, nothing is sent.

#include "models/MediaInfo.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace quillmar {
class VoiceRecorder;
class QuickVideoRecorder;
class QuickVideoStage;
}

namespace quillmar::chat {

struct ComposerActions;
class LockPill;
class RecordingStrip;

class VoiceRecordButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHoldMs = 170;
    static constexpr int kTickMs = 250;
    static constexpr int kShortestVoiceMs = 700;
    static constexpr qint64 kLongestVideoMs = 60000;
    static constexpr double kCancelX = -110;
    static constexpr double kLockY = -80;

    // `composer` is the bar the button stands in and `actions` what the bar runs (the bar's own,
    // read as they are when used); `covered` is the part of the input row the strip covers.
    VoiceRecordButton(QWidget &composer, const ComposerActions &actions, QWidget *covered);
    ~VoiceRecordButton() override;

    QSize sizeHint() const override { return {46, 46}; }

    // The mode of every composer in the process: quick videos when true.
    static bool videoMode();
    static void setVideoMode(bool video);
    // The clock recordings are timed by, in milliseconds (a monotonic one unless replaced; an
    // empty function puts it back).
    static void useClock(std::function<qint64()> now);

    // A recording is being held, starting, running or locked.
    bool busy() const;
    bool holding() const { return m_holding; }
    bool locked() const { return m_locked; }
    bool recordingStarted() const { return m_voiceStartedAt.has_value() || m_videoStarted; }
    QString icon() const;
    QString label() const;
    // The tooltip last shown after a tap (the hover tooltip aside).
    QString tipShown() const { return m_tipShown; }
    RecordingStrip &strip() const { return *m_strip; }
    LockPill *lockPill() const;
    QuickVideoStage *stage() const;

Q_SIGNALS:
    void busyChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void down(QPoint at);
    void move(QPoint at);
    void up();
    void pointerCancel();
    QCoro::Task<> beginHold();
    QCoro::Task<> start();
    QCoro::Task<> startVideo(QString camera);
    void abortHold();
    QCoro::Task<> finish(bool send);
    QCoro::Task<> stop(bool send);
    QCoro::Task<> stopVideo(bool send, std::shared_ptr<QuickVideoRecorder> video);
    void tick();
    void syncOverlays();
    void removeOverlays();
    void rebuild();
    void placeStrip();
    void paused();
    void snack(const QString &text);
    static qint64 now();

    QWidget &m_composer;
    const ComposerActions &m_actions;
    QPointer<QWidget> m_covered;
    RecordingStrip *m_strip = nullptr;
    std::shared_ptr<VoiceRecorder> m_recorder;
    QMetaObject::Connection m_levelSub;
    QTimer m_ticker;
    QTimer m_holdTimer;
    std::optional<qint64> m_voiceStartedAt;
    std::optional<QString> m_voicePath;
    QList<double> m_levels;
    std::optional<QPoint> m_downAt;
    bool m_holding = false;
    bool m_locked = false;
    bool m_cancelled = false;
    bool m_justLocked = false;
    bool m_starting = false; // the voice recorder's start is under way
    bool m_videoStarted = false;
    QPointF m_drag;
    std::shared_ptr<QuickVideoRecorder> m_video;
    QPointer<QuickVideoStage> m_stage;
    QPointer<LockPill> m_lock;
    QPointer<QWidget> m_halo; // the enlarged button drawn over the bar while held
    bool m_wasBusy = false;
    bool m_lifecycleWatched = false;
    QString m_tipShown;
    // The icon's cross-fade: the one going out, and the new one's progress 0..1.
    QString m_shownIcon;
    QString m_oldIcon;
    double m_iconT = 1;
    double m_scale = 1;
    QVariantAnimation *m_iconAnimation = nullptr;
    QVariantAnimation *m_scaleAnimation = nullptr;
};

} // namespace quillmar::chat
