/*
 * Plays a round video note inside a painted chat row, from the tap through download and player
 * start to the seek drag and the end. tap() starts play(), which claims the shared s_active,
 * fetches the file, opens a player and hands it to m_player; from then on the player's signals
 * drive tick(), which repaints or calls stop(). The steps that wait are coroutines, so after a
 * wait they must check that the note still exists before touching it. The destructor passes a
 * playing player to the floating player, and show() takes it back. Painting reads the same
 * members, and `changed` asks for a repaint.
 */
#include "screens/chat/parts/RoundNote.h"

#include "media/FloatingNote.h"
#include "media/MediaCache.h"
#include "media/QuickVideoShape.h"
#include "platform/Haptics.h"
#include "screens/chat/parts/MediaImage.h"
#include "state/ChatStore.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "util/Detached.h"
#include "util/Duration.h"
#include "util/SignalWait.h"

#include <QEasingCurve>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quillmar::chat {

using namespace std::chrono_literals;

namespace {

// The note that holds playback, from the start of its loading on. Being a QPointer it turns null
// when that note is destroyed.
QPointer<RoundNote> s_active;

// A failure whose message is the text shown over the note.
class NoteFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString goneText()
{
    return QStringLiteral("This video is no longer available. Ask for it to be sent again.");
}

QString downloadText()
{
    return QStringLiteral("The video couldn't be downloaded. Check your internet and tap to try again.");
}

QString timeoutText()
{
    return QStringLiteral("The video player didn't answer. Tap to try again.");
}

QString cannotPlay(const QString &why)
{
    return QStringLiteral("This video can't be played here (") + why + QLatin1Char(')');
}

// False for a folder as well, and for a file that has since been deleted.
bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

// ---------------------------------------------------------------------------------------------

void SeekDrag::press(const QPointF &at, bool canStart)
{
    // Clears the path of the former press, so its length can't count towards this drag.
    reset();
    m_tracking = canStart;
    m_last = at;
}

// Answers true once per press, on the move that passes the slop. Going 3 px right, 3 px back and 1
// px right makes a path of 7 px and so a drag, though the pointer is only 1 px from its start.
bool SeekDrag::move(const QPointF &at)
{
    if (!m_tracking)
        return false;
    const QPointF step = at - m_last;
    m_last = at;
    m_travelled += std::hypot(step.x(), step.y());
    if (m_dragging || m_travelled <= slop)
        return false;
    m_dragging = true;
    return true;
}

// ---------------------------------------------------------------------------------------------

double RoundNote::sideFor(double screenWidth)
{
    // A 400 px screen gives 248 px; at 500 px the share would be 310, so the cap of 260 applies.
    return std::min(0.62 * screenWidth, 260.0);
}

// A width of 360 gives 320. With a small side of 260 and a width of 280 the result would be 240,
// so the note stays at 260.
double RoundNote::grownSide(double small, double width)
{
    return std::max(small, std::min(width - 40, 560.0));
}

// For small 200, grown 400, width 500, t 0.5 and an own note, the side is 300 in a box of 350 that
// starts at 150. The alignment of 0.5 puts the face at 150 + 50 * 0.75 = 187.5. At t 1 it sits at
// 50, the exact middle.
QRectF RoundNote::faceIn(double small, double grown, double width, double t, bool mine)
{
    const double s = small + (grown - small) * t;
    if (t <= 0)
        return QRectF(mine ? width - small : 0, 0, small, small);
    // The box widens from the note to the column; the note inside it moves from the sender's
    // side to the middle.
    const double boxWidth = std::min(width, small + (width - small) * t);
    const double boxLeft = mine ? width - boxWidth : 0;
    const double align = (mine ? 1.0 : -1.0) * (1 - t); // -1 left, 0 middle, 1 right
    return QRectF(boxLeft + (boxWidth - s) * (align + 1) / 2, 0, s, s);
}

// The cache and the photo loader are dereferenced here, so both must be set; the store may be
// missing.
RoundNote::RoundNote(RoundNoteContext context, QObject *parent) : QObject(parent), m_context(std::move(context))
{
    if (!m_context.makePlayer)
        m_context.makePlayer = makeQtVideoPlayer;
    m_image = std::make_unique<MediaImage>(*m_context.cache, *m_context.photos);
    connect(m_image.get(), &MediaImage::changed, this, &RoundNote::changed);
    // The cache reports its changes to all notes; only one that is loading shows progress and
    // needs a repaint.
    connect(m_context.cache, &MediaCache::changed, this, [this] {
        if (m_loading)
            Q_EMIT changed();
    });
    if (m_context.store)
        connect(m_context.store, &ChatStore::uploadProgressChanged, this, [this](const QString &clientMsgId) {
            if (m_message && m_message->clientMsgId == clientMsgId)
                Q_EMIT changed();
        });
}

RoundNote::~RoundNote()
{
    if (s_active == this)
        s_active = nullptr;
    if (!m_player)
        return;
    // Cut first, since an adopted player lives on and its signals must not reach a note being
    // destroyed.
    m_player->disconnect(this);
    // Only a player that is really running is worth keeping. After the move m_player is empty, so
    // the reset below ends just the players that were not adopted.
    if (!m_paused && m_player->initialised() && m_player->playing())
        floating().adopt(key(), std::move(m_player));
    m_player.reset();
}

FloatingNote &RoundNote::floating() const
{
    return m_context.floating ? *m_context.floating : FloatingNote::instance();
}

// Without a preview the empty inputs replace the old ones, so the picture of an earlier message
// doesn't remain.
void RoundNote::setMessage(MessagePtr message)
{
    m_message = std::move(message);
    MediaImage::Inputs inputs;
    if (m_message && m_message->media && m_message->media->hasPreview) {
        inputs.media = m_message->media;
        inputs.preview = true;
    }
    m_image->setInputs(inputs);
    Q_EMIT changed();
}

// The destructor files a player under this and show() asks for it by the same key, so both tiles
// of a note must arrive at the same value.
QString RoundNote::key() const
{
    if (!m_message)
        return {};
    if (m_message->media && !m_message->media->id.isEmpty())
        return m_message->media->id;
    return m_message->clientMsgId;
}

RoundNote *RoundNote::active()
{
    return s_active.data();
}

void RoundNote::show()
{
    // Later calls do nothing: the take-back and the prefetch belong to the first showing.
    if (m_shown)
        return;
    m_shown = true;
    m_image->show();
    // A returned player is already running, so play() is skipped: the note claims s_active itself,
    // connects the signals and appears at full size without an animation.
    if (std::unique_ptr<VideoPlayer> back = floating().takeBack(key())) {
        if (s_active && s_active != this)
            s_active->stop();
        s_active = this;
        m_player = std::move(back);
        m_paused = !m_player->playing();
        attach();
        setGrowAtOnce(1);
        tick(); // it may have ended while it floated
    }
    // After the first frame: fetch the file ahead of a tap.
    QPointer<RoundNote> self(this);
    // The path found lands in m_file, so a later play() needs no download while that file is still
    // on disk.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && !self->m_prefetched) {
                self->m_prefetched = true;
                startDetached(self->fetch(true), QStringLiteral("note prefetch"));
            }
        },
        Qt::QueuedConnection);
}

// The animation itself runs evenly and the curve is applied here: halfway, 0.5 becomes 1 - 0.5³ =
// 0.875.
double RoundNote::grown() const
{
    const double value = m_grow ? m_grow->currentValue().toDouble() : 0;
    if (value <= 0)
        return 0;
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::min(value, 1.0));
}

// Knows only the two ends: 1 or more is grown, anything less is small. `resized` is sent by hand,
// so the row is told even if the animation's value didn't change.
void RoundNote::setGrowAtOnce(double value)
{
    // Called here just to create the animation; the run it starts is stopped at once.
    if (!m_grow)
        runGrow(true);
    m_grow->stop();
    m_grow->setDirection(QAbstractAnimation::Forward);
    m_grow->setCurrentTime(value >= 1 ? m_grow->duration() : 0);
    Q_EMIT resized();
}

// Turns round from wherever the animation is, so a note stopped while growing shrinks from its
// present size without a jump.
void RoundNote::runGrow(bool forward)
{
    if (!m_grow) {
        m_grow = new QVariantAnimation(this);
        m_grow->setStartValue(0.0);
        m_grow->setEndValue(1.0);
        m_grow->setDuration(260);
        m_grow->setCurrentTime(0);
        connect(m_grow, &QVariantAnimation::valueChanged, this, &RoundNote::resized);
    }
    const int at = m_grow->currentTime();
    // Read before the duration changes, because the same time would mean another value afterwards.
    const double value = m_grow->currentValue().toDouble();
    m_grow->stop();
    // 260 ms forward, 200 ms back: the same curve run at another pace.
    m_grow->setDuration(forward ? 260 : 200);
    m_grow->setDirection(forward ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    Q_UNUSED(at);
    // Already at the wanted end: the animation stays stopped, which growAndShow() takes as a sign
    // not to wait.
    if ((forward && value >= 1) || (!forward && value <= 0))
        return;
    m_grow->start();
    // Must follow start(), which puts the time back to the beginning of the run. Turning back at
    // 0.5 continues at 100 of 200 ms.
    m_grow->setCurrentTime(int(std::lround(value * m_grow->duration())));
}

qint64 RoundNote::durationMs() const
{
    return m_player ? std::max<qint64>(m_player->duration(), 0) : 0;
}

// Until the player knows its duration, the length stored with the message stands in. During a drag
// the time follows the finger: 20 s scrubbed to 0.25 shows 15 s left.
QString RoundNote::timeText() const
{
    const qint64 d = durationMs();
    if (!m_player || d <= 0) {
        std::optional<qint64> length;
        if (m_message && m_message->media && m_message->media->durationMs)
            length = m_message->media->durationMs;
        else if (m_message && m_message->local)
            length = m_message->local->durationMs;
        return formatDuration(length);
    }
    const qint64 p = m_scrub ? qint64(std::llround(double(d) * *m_scrub)) : m_player->position();
    return formatDuration(std::max<qint64>(d - p, 0));
}

// ---------------------------------------------------------------------------------------------
// Playing

void RoundNote::tap()
{
    if (!m_player) {
        startDetached(play(), QStringLiteral("note play"));
        return;
    }
    if (m_paused) {
        // The flag is set and announced before the player is called, so whoever repaints on its
        // signals already sees the new state.
        m_paused = false;
        Q_EMIT changed();
        m_player->play();
    } else {
        m_paused = true;
        Q_EMIT changed();
        m_player->pause();
    }
}

// Tries the path already known, then the sender's local file, then the cache. Paths are checked on
// disk each time, as a file may have been removed since.
QCoro::Task<std::optional<QString>> RoundNote::fetch(bool background)
{
    if (m_file && fileExists(*m_file))
        co_return m_file;
    if (m_message && m_message->local && fileExists(m_message->local->path)) {
        m_file = m_message->local->path;
        co_return m_file;
    }
    if (!m_message || !m_message->media)
        co_return std::nullopt;
    // The note can be destroyed during the download, so the media is copied into the coroutine and
    // the pointer is checked after it.
    QPointer<RoundNote> self(this);
    const MediaInfo media = *m_message->media;
    std::optional<QString> file = co_await m_context.cache->get(media, false, background);
    if (!self)
        co_return std::nullopt;
    // Only a success is remembered; after a failure the next tap asks the cache again.
    if (file)
        m_file = file;
    co_return file;
}

// Loads and starts the note. The player stays in `opened` until it is ready, so meanwhile the note
// still counts as having none: the loading ring is shown and another tap lands here and returns at
// once.
QCoro::Task<> RoundNote::play()
{
    if (m_loading)
        co_return;
    // The former note is stopped before this one claims playback, and a floating note is closed,
    // so two never sound together.
    if (s_active && s_active != this)
        s_active->stop();
    s_active = this;
    floating().close();
    if (m_context.pauseVoice) {
        // A failing voice player must not keep the video from starting.
        try {
            m_context.pauseVoice();
        } catch (...) {
        }
    }
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();

    QPointer<RoundNote> self(this);
    std::unique_ptr<VideoPlayer> opened;
    std::optional<QString> failure;
    try {
        const std::optional<QString> file = co_await fetch(false);
        // Another note may have taken over during the wait, or stop() was called. stop() has then
        // already reset the loading state, so nothing is left to do.
        if (!self || s_active != this)
            co_return;
        if (!file) {
            // A file that is gone asks for a new sending, a failed download for another try.
            const bool gone = m_message && m_message->media && m_context.cache->isGone(*m_message->media);
            throw NoteFileError((gone ? goneText() : downloadText()).toStdString());
        }
        opened = m_context.makePlayer(*file);
        if (!opened)
            throw std::runtime_error("no video player");
        VideoPlayer *player = opened.get();
        const bool ready = co_await initialiseWithin(*player, m_context.initialiseLimit);
        if (!self || s_active != this)
            co_return; // `opened` goes with the frame
        if (!ready) {
            failure = timeoutText();
        } else {
            m_player = std::move(opened);
            // Connected before play(), so that the first signals are not missed. The growing runs
            // on its own and the video doesn't wait for it.
            attach();
            m_loading = false;
            m_paused = false;
            Q_EMIT changed();
            startDetached(growAndShow(), QStringLiteral("note grow"));
            m_player->play();
            co_return;
        }
    } catch (const NoteFileError &e) {
        failure = QString::fromStdString(e.what());
    } catch (const std::exception &e) {
        failure = cannotPlay(QString::fromStdString(e.what()));
    }
    opened.reset();
    if (!self)
        co_return;
    // Playback is given up only if it is still this note's; another may hold it by now.
    if (s_active == this)
        s_active = nullptr;
    // An exception from play() would come after the player was moved in, so it is dropped here
    // too.
    m_player.reset();
    m_loading = false;
    m_error = failure;
    Q_EMIT changed();
}

// A new frame only needs a repaint, while a change of state goes through tick() to catch errors
// and the end.
void RoundNote::attach()
{
    connect(m_player.get(), &VideoPlayer::changed, this, &RoundNote::tick);
    connect(m_player.get(), &VideoPlayer::frameChanged, this, &RoundNote::changed);
}

void RoundNote::tick()
{
    if (!m_player)
        return;
    const QString error = m_player->errorText();
    if (!error.isEmpty()) {
        stop();
        m_error = cannotPlay(error);
        Q_EMIT changed();
        return;
    }
    // The end is a known duration, a position that has reached it and a player at rest. While the
    // duration is unknown, nothing counts as the end.
    const qint64 d = m_player->duration();
    if (d < 1 || m_player->position() < d || m_player->playing())
        Q_EMIT changed();
    else
        stop(); // it stopped at the end
}

// Gives up the player and shrinks the note. m_error and m_file are left alone, so tick() can set
// its message afterwards and a replay finds the file.
void RoundNote::stop()
{
    // Taken out first, so that whatever reacts to the signals below sees a note without a player.
    std::unique_ptr<VideoPlayer> player = std::move(m_player);
    if (s_active == this)
        s_active = nullptr;
    if (player) {
        // Disconnected before pausing, or the pause could call tick() and come back in here.
        player->disconnect(this);
        if (player->playing())
            player->pause();
        // The end or a failure reaches us inside the player's own signal, which goes on after its
        // slots: the player goes once that signal is over.
        player.release()->deleteLater();
    }
    m_loading = false;
    m_paused = false;
    m_scrub.reset();
    Q_EMIT changed();
    if (m_grow)
        runGrow(false);
}

QCoro::Task<> RoundNote::growAndShow()
{
    QPointer<RoundNote> self(this);
    runGrow(true);
    if (m_grow->state() == QAbstractAnimation::Running) {
        QVariantAnimation *grow = m_grow;
        // The animation takes 260 ms; the limit of 400 ms keeps a stalled one from holding this up
        // for good.
        co_await signalWithin(grow, &QAbstractAnimation::finished, 400ms);
    }
    // A note stopped while it grew has no player any more and must not be scrolled into view.
    if (self && self->m_player)
        Q_EMIT self->growDone();
}

// ---------------------------------------------------------------------------------------------
// Seeking

void RoundNote::press(const QPointF &at, double)
{
    // Without a player there is nothing to seek, so no drag can begin and the press can only
    // become a tap.
    m_drag.press(at, m_player != nullptr);
}

// The move that makes the drag opens the scrub, the following ones carry it on.
void RoundNote::move(const QPointF &at, double side)
{
    const bool started = m_drag.move(at);
    if (started)
        scrubStart(at, side);
    else if (m_drag.dragging())
        scrubMove(at, side);
}

void RoundNote::release(const QPointF &at, double side)
{
    // Read before the reset, which clears it.
    const bool dragged = m_drag.dragging();
    m_drag.reset();
    if (dragged)
        startDetached(scrubEnd(), QStringLiteral("note seek"));
    else if (quickVideoShape().contains(at, side))
        tap(); // a press let go off the note is no tap
}

// A drag that is taken away still ends in its seek, otherwise the note would stay paused with the
// scrub position on show. A mere press is dropped without a tap.
void RoundNote::cancel()
{
    const bool dragged = m_drag.dragging();
    m_drag.reset();
    if (dragged)
        startDetached(scrubEnd(), QStringLiteral("note seek"));
}

// Pauses the player for the drag and notes whether it was running, so scrubEnd() can restore that.
// From here m_scrub replaces the player's position in the ring and the time.
void RoundNote::scrubStart(const QPointF &at, double side)
{
    if (!m_player)
        return;
    m_wasPlaying = m_paused ? false : m_player->playing();
    if (m_wasPlaying)
        m_player->pause();
    haptics().selectionClick();
    m_scrub = quickVideoRound(at, side);
    Q_EMIT changed();
}

void RoundNote::scrubMove(const QPointF &at, double side)
{
    if (!m_player)
        return;
    const double f = quickVideoRound(at, side);
    m_scrub = f;
    Q_EMIT changed();
    // The ring follows each move, but the player gets a seek only when more than 120 ms have
    // passed since the last. Skipped positions are no loss, as scrubEnd() sends the final one.
    if (m_lastSeek && m_lastSeek->elapsed() <= 120)
        return;
    m_lastSeek.emplace();
    m_lastSeek->start();
    // Capped at 0.99, so 20 s allows at most 19.8 s. The player is paused during a drag, and a
    // resting player at its full duration would be taken by tick() for the end.
    m_player->seek(std::llround(double(durationMs()) * std::min(f, seekCap)));
}

QCoro::Task<> RoundNote::scrubEnd()
{
    // The note may have been stopped in the middle of the drag; then only the scrub is cleared.
    if (!m_player || !m_scrub) {
        m_scrub.reset();
        Q_EMIT changed();
        co_return;
    }
    m_player->seek(std::llround(double(durationMs()) * std::min(*m_scrub, seekCap)));
    // The seek is sent; the position follows with the player's next change.
    QPointer<RoundNote> self(this);
    // Gives the event loop a turn while m_scrub still holds the knob in place, so it doesn't jump
    // back to the old position.
    co_await QCoro::sleepFor(0ms);
    if (!self)
        co_return;
    m_scrub.reset();
    m_paused = !m_wasPlaying;
    Q_EMIT changed();
    // The player is checked again because the note could have been stopped during the wait.
    if (m_wasPlaying && m_player)
        m_player->play();
}

// ---------------------------------------------------------------------------------------------
// Painting

void RoundNote::paint(QPainter &painter, const QRectF &face, const QColor &ring, qreal pixelRatio)
{
    const double s = face.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A second save for the round clip alone: the message, time pill and ring below are drawn
    // after it is lifted and may reach past the circle.
    painter.save();
    painter.setClipPath(quickVideoShape().path(face), Qt::IntersectClip);
    painter.fillRect(face, QColor::fromRgba(0xFF16181C));
    // Scaled up a little so that the picture's edges stay outside the circle.
    const QPointF c = face.center();
    const QRectF big(c.x() - s * 0.52, c.y() - s * 0.52, s * 1.04, s * 1.04);
    // The preview lies beneath the video and shows until the first frame covers it.
    if (m_message && m_message->media && m_message->media->hasPreview)
        m_image->paint(painter, big, pixelRatio);
    if (m_player && !m_player->frame().isNull()) {
        const QImage &frame = m_player->frame();
        // Fills the square without distortion: for a face of 200 px, a 640 x 480 frame becomes
        // about 277 x 208, and the clip cuts off the sides.
        const QSizeF size = QSizeF(frame.size()).scaled(big.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height()),
                          frame);
    }
    // Also shown while loading, when there is no player yet. A pending note gets the upload ring
    // instead.
    if (m_message && m_message->status == SendStatus::sent && (!m_player || m_paused))
        paintCentreButton(painter, face);
    paintUpload(painter, face);
    painter.restore();

    const theme::TextStyle base = theme::ChatType::meta(Qt::white);
    if (m_error) {
        const theme::TextStyle style = theme::ChatRoles::tileTime(Qt::white).withLineHeight(1.25);
        // The 16 px are the box's side padding of 8 each; the 10 added to the height below are 5
        // above and 5 under the text.
        const double width = s * 0.8 - 16;
        const QSizeF text = ui::textSize(style, *m_error, width, 4);
        const QRectF box(face.left() + 0.1 * s, face.top() + 0.1 * s, s * 0.8, text.height() + 10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.87)));
        painter.drawRoundedRect(box, 10, 10);
        ui::drawText(painter, box.adjusted(8, 5, -8, -5), style, *m_error, Qt::AlignHCenter | Qt::AlignTop, 4);
    }
    // The time pill.
    theme::TextStyle timeStyle = theme::ChatRoles::tileClock(Qt::white);
    // Digits of equal width keep the pill from twitching as the time counts down.
    timeStyle.tabularFigures = true;
    const QString time = timeText();
    const double textWidth = ui::textSize(timeStyle, time).width();
    const double pillHeight = std::max(timeStyle.lineHeightPx(), 13.0) + 6;
    // 7 px of padding, the text, a gap of 4, the 13 px icon and 7 px again.
    const QRectF pill(face.left() + 0.12 * s, face.bottom() - 0.07 * s - pillHeight, textWidth + 4 + 13 + 14, pillHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.54)));
    painter.drawRoundedRect(pill, 10, 10);
    ui::drawText(painter, QRectF(pill.left() + 7, pill.top(), textWidth + 1, pill.height()), timeStyle, time);
    // A drag pauses the player but not m_paused, so the icon doesn't flip during a seek.
    const bool sounding = m_player && !m_paused;
    ui::drawIcon(painter, QRectF(pill.right() - 7 - 13, pill.center().y() - 6.5, 13, 13),
                 sounding ? QStringLiteral("volume_up") : QStringLiteral("videocam"), Qt::white, 13);
    // paintProgress() divides by the duration, so it must be above 0.
    if (m_player && m_player->duration() > 0)
        paintProgress(painter, face, ring);
    painter.restore();
}

void RoundNote::paintCentreButton(QPainter &painter, const QRectF &face)
{
    const QRectF disc(face.center().x() - 26, face.center().y() - 26, 52, 52);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
    painter.drawEllipse(disc);
    if (m_loading) {
        const std::optional<double> progress =
            m_message && m_message->media ? m_context.cache->progressOf(*m_message->media) : std::nullopt;
        // Unknown, unstarted and finished progress all become 0; only a value truly in between is
        // passed on to the ring.
        const double fraction = progress && *progress > 0 && *progress < 1 ? *progress : 0;
        paintProgressRing(painter, disc.adjusted(13, 13, -13, -13), fraction, 3);
        return;
    }
    ui::drawIcon(painter, disc, m_error ? QStringLiteral("refresh") : QStringLiteral("play_arrow"), Qt::white, 34);
}

void RoundNote::paintUpload(QPainter &painter, const QRectF &face)
{
    if (!m_message || m_message->status != SendStatus::pending)
        return;
    const QRectF disc(face.center().x() - 26, face.center().y() - 26, 52, 52);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
    painter.drawEllipse(disc);
    // An upload that has not reported yet, or a note without a store, counts as 0.
    const double fraction = m_context.store ? m_context.store->uploadProgress().value(m_message->clientMsgId, 0.0) : 0.0;
    paintProgressRing(painter, disc.adjusted(10, 10, -10, -10), fraction, 3);
}

void RoundNote::paintProgress(QPainter &painter, const QRectF &face, const QColor &colour)
{
    const double d = double(durationMs());
    // The drag position wins over the player's, which is clamped because it may run slightly past
    // the duration.
    const double value = m_scrub ? *m_scrub : std::clamp(double(m_player->position()) / d, 0.0, 1.0);
    QPolygonF ring = quickVideoRing(face.width());
    ring.translate(face.topLeft());
    painter.save();
    QPen pen(colour, 3);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(quickVideoArc(ring, value));
    const QPointF knob = quickVideoAt(ring, value);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The coloured dot of 5.5 px drawn over this one leaves a white rim of 2 px.
    painter.drawEllipse(knob, 7.5, 7.5);
    painter.setBrush(colour);
    painter.drawEllipse(knob, 5.5, 5.5);
    painter.restore();
}

} // namespace quillmar::chat
