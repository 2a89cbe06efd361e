/*
 * Turns one press on the composer's record button into a tap, a held recording or a locked one,
 * and drives the voice or quick-video recorder behind it. A press arms the hold timer; its timeout
 * runs beginHold(), which goes on to start() or startVideo(), and release, slide, pause or time
 * limit end in finish(), which goes on to stop() or stopVideo(). The pointer code changes the
 * state flags, and rebuild() then carries them to the icon, halo, strip and lock pill. The steps
 * are coroutines that can outlive the button, so after a wait they test a QPointer before they
 * touch members.
 */
#include "screens/chat/composer/VoiceRecordButton.h"

#include "api/FailureText.h"
#include "media/MediaTools.h"
#include "media/QuickVideoRecorder.h"
#include "platform/Haptics.h"
#include "platform/VoiceRecorder.h"
#include "screens/chat/composer/ComposerActions.h"
#include "screens/chat/composer/QuickVideoStage.h"
#include "screens/chat/composer/RecordingStrip.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWindow>

#include <cmath>

namespace quillmar::chat {

namespace {

bool dark() { return theme::CurrentTheme::instance().brightness() == Brightness::Dark; }
QColor accent() { return dark() ? QColor(0xFF38BDF8) : QColor(0xFF0284C7); }

// The process-wide mode.
bool g_videoMode = false;

// Holds the replacement time source set by useClock(). While it is empty, now() falls back to
// monotonicMs().
std::function<qint64()> &clock()
{
    static std::function<qint64()> now;
    return now;
}

// Counts from its own first call, so a single value means nothing; callers use the difference of
// two.
qint64 monotonicMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// The disc, its glow and the icon, `scale` times the button's 46 px, centred in `box`.
void paintDisc(QPainter &painter, const QRectF &box, double scale, bool held, const QString &icon,
               const QString &oldIcon, double iconT)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = held ? theme::CurrentTheme::instance().theme().scheme.error : accent();
    const double radius = 23 * scale;
    const QPointF centre = box.center();
    painter.setPen(Qt::NoPen);
    if (held) {
        // A glow of the error colour at 0.35, 14 of blur, 2 of spread: rings fading outwards.
        for (int i = 14; i >= 1; --i) {
            QColor glow = fill;
            // The rings are filled discs on top of each other, so their alphas build up towards
            // the button: the widest (i = 14) adds about 0.006, the narrowest (i = 1) about 0.08.
            glow.setAlphaF(float(0.35 * (1 - double(i) / 15) / 4));
            painter.setBrush(glow);
            painter.drawEllipse(centre, radius + 2 + i, radius + 2 + i);
        }
    }
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);
    // The glyph keeps its 24 px whatever `scale` is; the disc and glow grow around it.
    const QRectF glyph(centre - QPointF(12, 12), QSizeF(24, 24));
    if (iconT < 1 && !oldIcon.isEmpty()) {
        painter.save();
        painter.setOpacity(1 - iconT);
        ui::drawIcon(painter, glyph, oldIcon, Qt::white, 24);
        painter.restore();
    }
    painter.save();
    painter.translate(centre);
    // The new icon turns through the last fifth of a circle as it grows: 288° at iconT 0, 324° at
    // 0.5, and upright at 360° when iconT reaches 1.
    painter.rotate((0.8 + 0.2 * iconT) * 360);
    // The floor of 0.001 keeps the transform invertible at the first frame, where iconT is 0 and
    // the opacity hides the icon anyway.
    painter.scale(std::max(iconT, 0.001), std::max(iconT, 0.001));
    painter.setOpacity(iconT);
    ui::drawIcon(painter, QRectF(-12, -12, 24, 24), icon, Qt::white, 24);
    painter.restore();
}

// The held button, enlarged over whatever surrounds it; never takes the pointer.
class Halo : public QWidget {
public:
    // Lives in the window rather than in the button, whose 46 px would clip the enlarged disc. The
    // plain button pointer stays valid because the button's destructor deletes the halo.
    explicit Halo(VoiceRecordButton *button, QWidget *parent) : QWidget(parent), m_button(button)
    {
        setObjectName(QStringLiteral("record-halo"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    double scale = 1;
    QString icon, oldIcon;
    double iconT = 1;
    void follow()
    {
        // 132 px leaves room for the disc and its glow: at scale 1.5 the outermost ring has a
        // radius of 34.5 + 2 + 14 = 50.5, so 101 across, and the rest takes up the overshoot of
        // the easing curve.
        const int side = 46 * 2 + 40;
        const QPoint centre = m_button->mapTo(parentWidget(), m_button->rect().center());
        setGeometry(centre.x() - side / 2, centre.y() - side / 2, side, side);
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintDisc(painter, QRectF(rect()), scale, true, icon, oldIcon, iconT);
    }

private:
    VoiceRecordButton *m_button;
};

} // namespace

// ---- mode and clock ----------------------------------------------------------------------------

bool VoiceRecordButton::videoMode() { return g_videoMode; }

// The mode is shared, so every existing button, hidden ones included, is rebuilt to swap its icon
// and label.
void VoiceRecordButton::setVideoMode(bool video)
{
    g_videoMode = video;
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *button = qobject_cast<VoiceRecordButton *>(widget))
            button->rebuild();
}

// An empty function brings the built-in clock back. A recording's length is the difference of two
// now() values, so both must come from the same clock.
void VoiceRecordButton::useClock(std::function<qint64()> now) { clock() = std::move(now); }

qint64 VoiceRecordButton::now() { return clock() ? clock()() : monotonicMs(); }

// ---- the button --------------------------------------------------------------------------------

VoiceRecordButton::VoiceRecordButton(QWidget &composer, const ComposerActions &actions, QWidget *covered)
    : QWidget(&composer), m_composer(composer), m_actions(actions), m_covered(covered), m_recorder(makeVoiceRecorder())
{
    setObjectName(QStringLiteral("composer-record"));
    setFixedSize(46, 46);
    setCursor(Qt::PointingHandCursor);
    // The timer separates a tap from a hold: if up() finds it still active, the press was a tap.
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(kHoldMs);
    connect(&m_holdTimer, &QTimer::timeout, this,
            [this] { startDetached(beginHold(), QStringLiteral("VoiceRecordButton.beginHold")); });
    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &VoiceRecordButton::tick);

    // The strip is a child of the composer, not of this button, so the destructor deletes it
    // explicitly. It has to exist before the first rebuild(), which writes to it unconditionally.
    m_strip = new RecordingStrip(&composer);
    m_strip->hide();
    connect(m_strip, &RecordingStrip::throwAwayAsked, this,
            [this] { startDetached(finish(false), QStringLiteral("VoiceRecordButton.throwAway")); });
    if (covered)
        covered->installEventFilter(this);

    m_iconAnimation = new QVariantAnimation(this);
    m_iconAnimation->setDuration(180);
    m_iconAnimation->setStartValue(0.0);
    m_iconAnimation->setEndValue(1.0);
    connect(m_iconAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_iconT = value.toDouble();
        // The cast holds because rebuild() puts a Halo in m_halo. While there is one it paints the
        // icon in place of the button, so it needs the new value too.
        if (auto *halo = static_cast<Halo *>(m_halo.data())) {
            halo->iconT = m_iconT;
            halo->update();
        }
        update();
    });
    m_scaleAnimation = new QVariantAnimation(this);
    m_scaleAnimation->setDuration(140);
    m_scaleAnimation->setEasingCurve(theme::motion::easeOutBack());
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        if (auto *halo = static_cast<Halo *>(m_halo.data())) {
            halo->scale = m_scale;
            halo->update();
        }
    });
    // Set before rebuild() so that the first call sees no icon change and plays no swap animation.
    m_shownIcon = icon();
    rebuild();
}

VoiceRecordButton::~VoiceRecordButton()
{
    m_holdTimer.stop();
    // The recorder is shared with the detached coroutine below and can outlive this object, while
    // the connected lambda writes to m_levels.
    QObject::disconnect(m_levelSub);
    m_ticker.stop();
    removeOverlays();
    delete m_halo.data();
    delete m_strip;
    // A voice recording that started is stopped and its file deleted once the stop completes. A
    // start still under way does the same itself when it completes and finds the composer gone.
    if (m_voiceStartedAt) {
        // The recorder and path are passed as parameters, not captured: parameters are moved into
        // the coroutine's frame, while captures would go with the temporary lambda at the first
        // suspension.
        startDetached(
            [](std::shared_ptr<VoiceRecorder> recorder, std::optional<QString> remembered) -> QCoro::Task<> {
                std::optional<QString> path;
                try {
                    path = co_await recorder->stop();
                } catch (const std::exception &) {
                }
                // The path that stop() reports wins; the one remembered at the start serves when
                // stop() throws or reports none.
                co_await cleanOutbox(path ? path : remembered);
                recorder->dispose();
            }(m_recorder, m_voicePath),
            QStringLiteral("VoiceRecordButton.dispose"));
    } else if (!m_starting) {
        // Left out while m_starting is set, because start() still uses the recorder and disposes
        // it when it resumes and finds the button gone.
        m_recorder->dispose();
    }
    if (m_video) {
        startDetached(
            [](std::shared_ptr<QuickVideoRecorder> video) -> QCoro::Task<> {
                try {
                    co_await video->stop(false);
                } catch (const std::exception &) {
                }
                video->dispose();
            }(std::move(m_video)),
            QStringLiteral("VoiceRecordButton.disposeVideo"));
    }
}

LockPill *VoiceRecordButton::lockPill() const { return m_lock; }

QuickVideoStage *VoiceRecordButton::stage() const { return m_stage; }

// m_voiceStartedAt stays set after the release until stop() has the recorder's answer, so a new
// hold is refused while a voice file is still being closed.
bool VoiceRecordButton::busy() const { return m_holding || m_locked || m_voiceStartedAt || m_video; }

QString VoiceRecordButton::icon() const
{
    if (m_locked)
        return QStringLiteral("send");
    return g_videoMode ? QStringLiteral("videocam") : QStringLiteral("mic");
}

QString VoiceRecordButton::label() const
{
    if (m_locked)
        return QStringLiteral("Send");
    return g_videoMode ? QStringLiteral("Hold to record a quick video · tap for voice")
                       : QStringLiteral("Hold to record a voice message · tap for video");
}

void VoiceRecordButton::snack(const QString &text)
{
    if (m_actions.snack)
        m_actions.snack(text);
}

// Brings all visible parts in line with the state flags, so it must follow each change to them.
// Repeated calls are fine: animations start on a change of icon or of hold, and busyChanged goes
// out when busy() flips. tick() relies on this and calls it continuously while recording.
void VoiceRecordButton::rebuild()
{
    const QString now = icon();
    if (now != m_shownIcon) {
        m_oldIcon = m_shownIcon;
        m_shownIcon = now;
        // Restarted from zero, so a second change during the 180 ms swap begins anew with the icon
        // last shown as the old one.
        m_iconAnimation->stop();
        m_iconT = 0;
        m_iconAnimation->start();
    }
    setAccessibleName(label());
    ui::Tooltip::attach(this, label());

    // The enlarged, red button while held.
    if (m_holding && !m_halo && window()) {
        auto *halo = new Halo(this, window());
        m_halo = halo;
        halo->show();
        m_scaleAnimation->stop();
        m_scaleAnimation->setStartValue(1.0);
        m_scaleAnimation->setEndValue(1.5);
        m_scale = 1;
        m_scaleAnimation->start();
    } else if (!m_holding && m_halo) {
        // Deleting through the QPointer also empties it, so the check below and paintEvent() see
        // no halo and the button draws itself again.
        delete m_halo.data();
        m_scaleAnimation->stop();
        m_scale = 1;
    }
    if (auto *halo = static_cast<Halo *>(m_halo.data())) {
        halo->scale = m_scale;
        halo->icon = m_shownIcon;
        halo->oldIcon = m_oldIcon;
        halo->iconT = m_iconT;
        halo->follow();
    }

    StripState state;
    state.locked = m_locked;
    // In video mode the strip shows the video form as soon as the hold begins, before startVideo()
    // has set m_video. A running voice recording overrides this below, whatever the shared mode
    // has become.
    state.video = bool(m_video) || (g_videoMode && m_holding && !m_voiceStartedAt);
    if (m_voiceStartedAt) {
        state.started = true;
        // Qualified because the local `now` above, the icon name, hides the method. The lower
        // bound keeps the strip from showing a negative time.
        state.elapsedMs = std::max<qint64>(0, VoiceRecordButton::now() - *m_voiceStartedAt);
        state.levels = m_levels;
        state.video = false;
    } else if (m_video && m_videoStarted) {
        state.started = true;
        // The video's time comes from its recorder, not from now(). Until m_videoStarted is set
        // the strip shows the not-started state.
        state.elapsedMs = m_video->elapsed().count();
    }
    state.dragX = m_drag.x();
    m_strip->setState(std::move(state));
    const bool recording = busy();
    m_strip->setVisible(recording);
    if (recording) {
        placeStrip();
        m_strip->raise();
    }
    if (m_lock)
        m_lock->follow(QRect(mapTo(m_lock->parentWidget(), QPoint(0, 0)), size()), m_drag.y());
    update();
    if (recording != m_wasBusy) {
        // Stored before the signal, so a slot that leads back into rebuild() does not emit it a
        // second time. The signal comes last, when the strip and overlays already match the new
        // state.
        m_wasBusy = recording;
        Q_EMIT busyChanged();
    }
}

void VoiceRecordButton::placeStrip()
{
    if (!m_covered)
        return;
    // geometry() is relative to the covered widget's parent, and the values are used as the
    // composer's coordinates, since the strip is the composer's child.
    const QRect covered = m_covered->geometry();
    // From the row's left inset (the bot pills' place) to the field's right end.
    m_strip->setGeometry(QRect(QPoint(8, covered.top()), QPoint(covered.right(), covered.bottom())));
}

bool VoiceRecordButton::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden strip needs no update here, as rebuild() places it whenever it shows it. The event
    // is passed on, so the covered widget still handles its own resize and move.
    if (watched == m_covered && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        m_strip->isVisible())
        placeStrip();
    return QWidget::eventFilter(watched, event);
}

void VoiceRecordButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The app counts as paused while its window is minimised or hidden (not when it loses focus).
    if (!m_lifecycleWatched && window()->windowHandle()) {
        m_lifecycleWatched = true;
        connect(window()->windowHandle(), &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
            if (visibility == QWindow::Minimized || visibility == QWindow::Hidden)
                paused();
        });
    }
}

bool VoiceRecordButton::event(QEvent *event)
{
    // The system took the touch away: a held recording is thrown away.
    if (event->type() == QEvent::TouchCancel) {
        pointerCancel();
        return true;
    }
    return QWidget::event(event);
}

void VoiceRecordButton::paused()
{
    // Only a video is thrown away; a voice recording goes on while the window is minimised or
    // hidden.
    if (m_video)
        startDetached(finish(false), QStringLiteral("VoiceRecordButton.paused"));
}

void VoiceRecordButton::paintEvent(QPaintEvent *)
{
    if (m_halo)
        return; // drawn enlarged by the halo
    QPainter painter(this);
    paintDisc(painter, QRectF(rect()), 1, false, m_shownIcon, m_oldIcon, m_iconT);
}

// ---- the pointer -------------------------------------------------------------------------------

void VoiceRecordButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (auto *tip = ui::Tooltip::current(window())) // a tap dismisses the tooltip
        tip->dismiss();
    down(event->position().toPoint());
}

void VoiceRecordButton::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->position().toPoint());
}

void VoiceRecordButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        up();
}

// Nothing records yet: the press is noted as the origin for move(), and the timer decides what it
// becomes. While a recording is locked the press is ignored and its release sends.
void VoiceRecordButton::down(QPoint at)
{
    if (m_locked || busy())
        return;
    m_downAt = at;
    m_holdTimer.start();
}

// The order of the tests matters. Locked comes first, since a release then means send; an active
// timer means a tap; what remains is the end of a held recording, even one whose recorder is still
// starting.
void VoiceRecordButton::up()
{
    if (m_locked) {
        if (m_justLocked)
            m_justLocked = false; // the finger that locked lifts; the recording goes on
        else
            startDetached(finish(true), QStringLiteral("VoiceRecordButton.send"));
        return;
    }
    if (m_holdTimer.isActive()) {
        // A tap: the mode flips for every composer, and the tooltip names the other one.
        m_holdTimer.stop();
        m_downAt.reset();
        haptics().selectionClick();
        setVideoMode(!g_videoMode);
        QPointer<VoiceRecordButton> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            // The label is read when the call runs, after the flip, so it describes the new mode.
            self->m_tipShown = self->label();
            ui::Tooltip::show(self.data(), self->m_tipShown, std::chrono::milliseconds(1800));
        });
        return;
    }
    if (m_holding)
        startDetached(finish(true), QStringLiteral("VoiceRecordButton.send"));
}

void VoiceRecordButton::move(QPoint at)
{
    if (!m_downAt || !m_holding || m_locked)
        return;
    const QPoint d = at - *m_downAt;
    // Only leftward and upward movement counts, up to 400 px: a pointer 30 px right of and 20 px
    // above the press gives (0, -20).
    m_drag = QPointF(std::clamp(double(d.x()), -400.0, 0.0), std::clamp(double(d.y()), -400.0, 0.0));
    // Tested before the lock, so a diagonal slide past both limits throws the recording away.
    if (m_drag.x() <= kCancelX) {
        haptics().lightImpact();
        startDetached(finish(false), QStringLiteral("VoiceRecordButton.slideCancel"));
        return;
    }
    // Upward is negative, so a value above kLockY has not reached the lock yet; the strip and the
    // pill just follow the finger.
    if (m_drag.y() > kLockY) {
        rebuild();
        return;
    }
    haptics().selectionClick();
    m_locked = true;
    // The finger is still down here, and its release must not send. up() uses up this flag on that
    // first release, and the next one sends.
    m_justLocked = true;
    // From here m_locked alone keeps busy() true. With m_holding off, rebuild() removes the halo
    // and syncOverlays() the lock pill.
    m_holding = false;
    m_drag = QPointF();
    rebuild();
    syncOverlays();
}

void VoiceRecordButton::pointerCancel()
{
    m_holdTimer.stop();
    // A cancelled touch brings no release, so the flag is cleared here; otherwise the next tap on
    // a locked button would be taken for the locking finger and not send.
    m_justLocked = false;
    if (m_holding && !m_locked)
        startDetached(finish(false), QStringLiteral("VoiceRecordButton.pointerCancel"));
}

// ---- the steps ---------------------------------------------------------------------------------

QCoro::Task<> VoiceRecordButton::beginHold()
{
    QPointer<VoiceRecordButton> self(this);
    if (busy())
        co_return;
    std::optional<QString> camera;
    if (g_videoMode) {
        // The choice of camera may take a while, so the button can be gone afterwards.
        camera = co_await quickVideoKit().chosen();
        if (!self)
            co_return;
        if (!camera) {
            // With no camera chosen this hold records nothing: the user is asked, and a new hold
            // starts the recording.
            m_downAt.reset();
            const std::optional<QString> picked = co_await quickVideoKit().ask(window());
            if (picked && self)
                snack(QStringLiteral("Now hold the button to record. The ") + *picked +
                      QStringLiteral(" camera starts."));
            co_return;
        }
        if (!m_downAt)
            co_return;
    }
    haptics().mediumImpact();
    // Reset before the recorder is started, because finish() sets it while start() is waiting. The
    // flags are set before the first wait of the start for the same reason: a release in between
    // must find m_holding true.
    m_cancelled = false;
    m_justLocked = false;
    m_holding = true;
    m_locked = false;
    m_drag = QPointF();
    rebuild();
    m_ticker.start();
    if (camera)
        co_await startVideo(*camera);
    else
        co_await start();
}

QCoro::Task<> VoiceRecordButton::start()
{
    QPointer<VoiceRecordButton> self(this);
    // An own reference keeps the recorder alive across the waits, even when the button is deleted.
    const std::shared_ptr<VoiceRecorder> recorder = m_recorder;
    std::optional<QString> failure;
    // Tells the destructor to leave the recorder to this coroutine. In return, each path below
    // that finds the button gone disposes it.
    m_starting = true;
    try {
        const bool found = co_await recorder->hasMicrophone();
        if (!self) {
            recorder->dispose();
            co_return;
        }
        if (!found) {
            m_starting = false;
            snack(QStringLiteral("No microphone found"));
            abortHold();
            co_return;
        }
        const bool granted = co_await recorder->hasPermission();
        if (!self) {
            recorder->dispose();
            co_return;
        }
        if (!granted) {
            m_starting = false;
            snack(QStringLiteral("Allow the microphone to record voice messages"));
            abortHold();
            co_return;
        }
        const QString path = newVoicePath();
        co_await recorder->start(path, VoiceRecordSettings{});
        // finish() found no m_voiceStartedAt and could only set m_cancelled, so the recorder that
        // has now started is stopped here.
        if (!self || m_cancelled) {
            // Released (or gone) while the recorder started: the file goes.
            if (self)
                m_starting = false;
            try {
                co_await recorder->stop();
            } catch (const std::exception &) {
            }
            co_await cleanOutbox(path);
            if (!self)
                recorder->dispose();
            co_return;
        }
        m_starting = false;
        m_levels.clear();
        m_levelSub = connect(recorder.get(), &VoiceRecorder::amplitude, this,
                             [this](double dbfs) { m_levels.append(dbfs); });
        m_voicePath = path;
        // Taken after the recorder has started, so its start-up time does not count towards the
        // message. From this point finish() goes through stop().
        m_voiceStartedAt = now();
        rebuild();
        syncOverlays();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure)
        co_return;
    if (!self) {
        recorder->dispose();
        co_return;
    }
    m_starting = false;
    snack(codedFailureText(QStringLiteral("start recording"), *failure));
    abortHold();
}

QCoro::Task<> VoiceRecordButton::startVideo(QString camera)
{
    QPointer<VoiceRecordButton> self(this);
    std::shared_ptr<QuickVideoRecorder> video = quickVideoKit().recorder(camera);
    // Set before the wait, so that busy() holds, the stage can be built, and a release during the
    // start finds a recorder to stop.
    m_video = video;
    m_videoStarted = false;
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    syncOverlays();
    std::optional<QString> failure;
    try {
        co_await video->start();
    } catch (const QuickVideoError &error) {
        failure = error.text();
    }
    // Nothing is left to dispose here: either the destructor took m_video over, or finish() had
    // already handed it to stopVideo().
    if (!self)
        co_return;
    if (failure) {
        // If m_video is no longer this recorder, finish() has taken it and stopVideo() disposes
        // it, so the failure is dropped without a message.
        if (m_video == video) {
            m_video.reset();
            video->dispose();
            m_ticker.stop();
            removeOverlays();
            m_holding = false;
            m_locked = false;
            rebuild();
            snack(*failure);
        }
        co_return;
    }
    if (m_video == video)
        m_videoStarted = true;
    rebuild();
}

// Returns to idle after a voice start that came to nothing. It does not touch the recorder.
void VoiceRecordButton::abortHold()
{
    m_ticker.stop();
    removeOverlays();
    m_holding = false;
    m_locked = false;
    m_drag = QPointF();
    rebuild();
}

// The common end of a recording; `send` false throws it away. The state is cleared before any
// wait, so the button reacts at once and pointer events that arrive meanwhile no longer see a
// hold.
QCoro::Task<> VoiceRecordButton::finish(bool send)
{
    m_holdTimer.stop();
    m_downAt.reset();
    // Moved out, so neither a later call nor the destructor can stop the same video again.
    std::shared_ptr<QuickVideoRecorder> video = std::move(m_video);
    m_video.reset();
    m_holding = false;
    m_locked = false;
    m_drag = QPointF();
    rebuild();
    removeOverlays();
    if (video) {
        co_await stopVideo(send, std::move(video));
    } else if (!m_voiceStartedAt) {
        // No video and no running voice recording: start() may still be waiting for the recorder,
        // and this flag makes it delete the file when it resumes.
        m_cancelled = true;
        m_ticker.stop();
        if (send)
            snack(QStringLiteral("Hold the button while you record, and let go to send"));
    } else {
        co_await stop(send);
    }
}

// Copies what it needs before the wait, because the button and its members may be gone when the
// recorder answers.
QCoro::Task<> VoiceRecordButton::stop(bool send)
{
    QPointer<VoiceRecordButton> self(this);
    const std::optional<qint64> startedAt = m_voiceStartedAt;
    // Read before the wait, so the time the recorder takes to close the file is not counted:
    // started at 1000 and released at 4500 gives 3500 ms however long stop() takes.
    const qint64 stoppedAt = now();
    const QList<double> levels = m_levels;
    const std::optional<QString> remembered = m_voicePath;
    const std::shared_ptr<VoiceRecorder> recorder = m_recorder;
    const auto voice = m_actions.voice;
    const auto notice = m_actions.snack;
    QObject::disconnect(m_levelSub);
    m_ticker.stop();
    std::optional<QString> path;
    bool unfinished = false;
    try {
        path = co_await recorder->stop();
    } catch (const std::exception &) {
        // A recording that did not finish has no index: it would go out as a voice message that
        // never plays. It is thrown away and the user is told.
        unfinished = true;
    }
    if (!path)
        path = remembered;
    if (self) {
        // Cleared only now, which ends busy() and lets rebuild() hide the strip.
        m_voiceStartedAt.reset();
        m_voicePath.reset();
        rebuild();
    }
    if (unfinished) {
        // Done here and not in the handler, where co_await is not allowed.
        co_await cleanOutbox(path);
        if (send && notice && self)
            notice(QStringLiteral("Couldn't finish the recording. Try again."));
        co_return;
    }
    if (!path || !startedAt)
        co_return;
    if (!self) {
        co_await cleanOutbox(path); // the composer went meanwhile: nothing is sent
        co_return;
    }
    const qint64 duration = stoppedAt - *startedAt;
    if (send && duration >= kShortestVoiceMs && voice) {
        LocalAttachment attachment;
        attachment.path = *path;
        attachment.kind = QStringLiteral("voice");
        attachment.name = QStringLiteral("voice.m4a");
        attachment.mime = QStringLiteral("audio/mp4");
        attachment.durationMs = duration;
        attachment.waveform = recordingWaveform(levels);
        // The file passes to the callback with the attachment, so it is not cleaned up on this
        // path.
        co_await voice(std::move(attachment));
        co_return;
    }
    // Reached when the recording was thrown away, was shorter than kShortestVoiceMs, or had no
    // callback to take it. The hint below appears just for an attempt to send.
    co_await cleanOutbox(path);
    if (send && notice && self)
        notice(QStringLiteral("Hold the button while you talk, and let go to send"));
}

QCoro::Task<> VoiceRecordButton::stopVideo(bool send, std::shared_ptr<QuickVideoRecorder> video)
{
    QPointer<VoiceRecordButton> self(this);
    m_ticker.stop();
    m_videoStarted = false;
    if (!video)
        co_return;
    const auto voice = m_actions.voice;
    const auto notice = m_actions.snack;
    // Read before stop() and dispose(), while the recorder still holds the running time; it
    // decides on the hint below.
    const qint64 elapsed = video->elapsed().count();
    std::optional<LocalAttachment> result;
    std::optional<QString> failure;
    try {
        result = co_await video->stop(send);
    } catch (const QuickVideoError &error) {
        failure = error.text();
    } catch (const std::exception &error) {
        failure = QStringLiteral("The video couldn't be saved: ") + QString::fromUtf8(error.what());
    }
    // Runs after success and failure alike, as both handlers fall through to here.
    video->dispose();
    if (failure) {
        result.reset();
        if (self && notice)
            notice(*failure);
    }
    if (self)
        rebuild();
    if (result) {
        // The finished video goes to the callback, or its files are cleaned up when the button is
        // gone or no callback is set.
        if (voice && self)
            co_await voice(std::move(*result));
        else
            co_await cleanAttachment(*result);
    } else if (send && elapsed < 1000 && !failure && self && notice) {
        notice(QStringLiteral("Hold the button while you record, and let go to send"));
    }
}

// Runs while a hold or locked recording lasts and keeps the strip's time and levels current. At
// kLongestVideoMs the video is sent as if released, and stopVideo() stops the ticker.
void VoiceRecordButton::tick()
{
    if (m_video && m_video->elapsed().count() >= kLongestVideoMs) {
        startDetached(finish(true), QStringLiteral("VoiceRecordButton.videoLimit"));
        return;
    }
    rebuild();
    if (m_stage)
        m_stage->refresh();
}

// ---- overlays ----------------------------------------------------------------------------------

void VoiceRecordButton::syncOverlays()
{
    // The overlays are children of the window, so they can cover more than the composer. Positions
    // are therefore mapped to `host`.
    QWidget *host = window();
    if (m_video && !m_stage) {
        auto *stage = new QuickVideoStage(
            *m_video, [this](const QString &text) { snack(text); }, host);
        // From the top of the window down to the composer's top edge.
        // (the whole window while the composer has no layout yet).
        const bool laidOut = m_composer.isVisible() && m_composer.height() > 0;
        // With the composer's top edge at y = 700 in the window, the stage covers 0 to 700 and
        // leaves the button and strip uncovered.
        const int bottom = laidOut ? m_composer.mapTo(host, QPoint(0, 0)).y() : host->height();
        stage->setGeometry(0, 0, host->width(), bottom);
        stage->setLocked(m_locked);
        stage->show();
        stage->raise();
        m_stage = stage;
    } else if (m_stage) {
        m_stage->setLocked(m_locked);
        m_stage->refresh();
    }
    if (m_holding && !m_locked) {
        if (!m_lock) {
            m_lock = new LockPill(host);
            m_lock->show();
        }
        m_lock->follow(QRect(mapTo(host, QPoint(0, 0)), size()), m_drag.y());
        m_lock->raise();
        // Raised after the pill, so the held button stays on top of both the stage and the pill.
        if (m_halo)
            m_halo->raise();
    } else if (m_lock) {
        delete m_lock.data();
    }
}

// Can be called repeatedly: the pointers empty themselves on deletion, and deleting null does
// nothing. The halo is not included, as rebuild() removes it once m_holding is false.
void VoiceRecordButton::removeOverlays()
{
    delete m_stage.data();
    delete m_lock.data();
}

} // namespace quillmar::chat
