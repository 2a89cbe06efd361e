/*
 * Plays groups of stories full screen one after another, pausing for long presses, dialogs and
 * typing. watchStories() pushes the viewer as a popup, the first showEvent() queues show(), and
 * show() loads media and song, sets the bar's duration and calls resume(). The bar running out, a
 * tap or an arrow key leads to next() or previous(), which move m_g and m_i and run show() again.
 * Coroutines can outlive such a move, so show() compares m_generation after waiting, and the
 * actions check a QPointer to the viewer. pause() and resume() keep bar, video and song in step.
 */
#include "screens/stories/StoryViewerScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "media/SongPlayer.h"
#include "platform/Haptics.h"
#include "screens/media/EditorKit.h"
#include "screens/media/StoryMusic.h"
#include "screens/media/StoryWidgetView.h"
#include "screens/media/VideoOverlay.h"
#include "screens/stories/NewStory.h"
#include "screens/stories/StoryTimes.h"
#include "screens/stories/StoryViewers.h"
#include "screens/text/OpenAnyLink.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/FrameView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace quillmar {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// Height kept free under the story for the reply or views bar: storyArea() takes it off, so a
// viewer 800 high leaves 732 for the story.
constexpr int kBottomHeight = 68;
constexpr double kCorner = 14;

// Shared by every viewer in the process, so a mute chosen on one story still holds for the next
// song and the next time the viewer opens.
bool g_songMuted = false;

VideoPlayerFactory &videoFactory()
{
    // Starts out empty, which show() reads as "use the Qt player"; a function-local static is
    // built on first use, so a setter called early finds it ready.
    static VideoPlayerFactory made;
    return made;
}

// The record of `story` of `userId` in the store's list, if it is still listed.
const Story *listed(const ChatStore &store, qint64 userId, bool mine, qint64 storyId)
{
    // The pointer leads into the store's own list, so use or copy it before the store can change
    // that list. Both the user and `mine` must match for a group to count.
    for (const StoryGroup &group : store.stories())
        if (group.user.id == userId && group.mine == mine)
            for (const Story &story : group.stories)
                if (story.id == storyId)
                    return &story;
    return nullptr;
}

theme::TextStyle white(double size, int weight)
{
    theme::TextStyle style = theme::CurrentTheme::instance().theme().textTheme.bodyMedium;
    style.size = size;
    style.weight = weight;
    style.color = Qt::white;
    return style;
}

QString firstWord(const QString &name)
{
    // Trimming first keeps a leading space from giving an empty word: " Ann Lee" becomes "Ann",
    // and a name without a space comes back whole.
    const QString trimmed = name.trimmed();
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    return space < 0 ? trimmed : trimmed.left(space);
}

QString viewsText(std::optional<qint64> views)
{
    // An unknown count reads the same as zero.
    if (!views || *views <= 0)
        return QStringLiteral("No views yet");
    if (*views == 1)
        return QStringLiteral("1 view");
    return QString::number(*views) + QStringLiteral(" views");
}

} // namespace

bool StoryViewerScreen::songMuted()
{
    return g_songMuted;
}

void StoryViewerScreen::setSongMuted(bool muted)
{
    g_songMuted = muted;
}

void setStoryVideoFactory(VideoPlayerFactory factory)
{
    // Takes effect for videos that show() opens from now on; one already playing keeps its player.
    // A factory given to the viewer's constructor still comes first.
    videoFactory() = std::move(factory);
}

// The layer over the media: a playing video is a widget of its own, so what lies over the
// media is painted one layer above it.
class OverMedia : public QWidget {
public:
    // Covers the whole viewer, so it must let the mouse through: otherwise presses would stop here
    // and the viewer's tap, hold and drag handling would not see them.
    explicit OverMedia(StoryViewerScreen *screen) : QWidget(screen), m_screen(screen)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("story-over-media"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The viewer does the painting because the segments, owner and opacity are its state. Both
        // widgets share one origin and size (see layoutChildren()), so the viewer's coordinates
        // hold here unchanged.
        m_screen->paintOverMedia(painter);
    }

private:
    StoryViewerScreen *m_screen;
};

// Settles where the walk starts and builds every widget once; what belongs to a single story is
// filled in by rebuildOverlays(). Loading waits for the first showEvent(). Each group kept in
// m_groups has at least one story, which story() relies on.
StoryViewerScreen::StoryViewerScreen(Services &services, QList<StoryGroup> groups, int startGroup,
                                     std::optional<qint64> startStory, VideoPlayerFactory videos, QWidget *parent)
    : QWidget(parent), m_services(services), m_videos(std::move(videos)), m_startStory(startStory)
{
    setObjectName(QStringLiteral("story-viewer"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    theme::setThemeOverride(this, &theme::viewerTheme());
    // A group without stories has nothing to show: it is left out. A chosen one that was empty
    // gives way to the next group that has stories (or the last one before it).
    int start = 0;
    for (int i = 0; i < groups.size(); ++i) {
        if (groups[i].stories.isEmpty())
            continue;
        // `start` is an index into the kept groups, not the given ones. With A, an empty B and C
        // and startGroup 1, A sets it to 1, B is skipped and C lands at index 1, so C opens. Had C
        // been missing, the clamp below would bring 1 back to 0, which is A.
        if (i < startGroup)
            start = int(m_groups.size()) + 1;
        else if (i == startGroup)
            start = int(m_groups.size());
        m_groups.append(groups[i]);
    }
    // Covers the -1 that watchStories() passes when the chosen group is not in the list: the walk
    // then starts at the first group.
    if (startGroup < 0 || startGroup >= groups.size())
        start = 0;
    m_g = std::clamp(start, 0, std::max(0, int(m_groups.size()) - 1));
    if (!m_groups.isEmpty()) {
        const StoryGroup &g = m_groups[m_g];
        m_i = int(g.firstUnseen());
        // A startStory that is no longer in the group leaves the first unseen one chosen.
        if (startStory)
            for (int i = 0; i < g.stories.size(); ++i)
                if (g.stories[i].id == *startStory)
                    m_i = i;
    }

    // Runs from 0 to 1 over the story's display time and is both the progress shown and the clock
    // that moves the walk on. show() sets its duration for each story.
    m_bar = new QVariantAnimation(this);
    m_bar->setStartValue(0.0);
    m_bar->setEndValue(1.0);
    // Repaints just the current segment on each step, one pixel wider all round for its smoothed
    // edges; the layer above is redrawn there too.
    connect(m_bar, &QVariantAnimation::valueChanged, this, [this] { update(segmentRect(m_i).toAlignedRect().adjusted(-1, -1, 1, 1)); });
    // Moves on only from a bar standing at its end, and not once the viewer is closing.
    connect(m_bar, &QVariantAnimation::finished, this, [this] {
        if (!m_closing && m_bar->currentTime() >= m_bar->duration())
            next();
    });
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(150);
    // The top overlay is partly painted and partly made of widgets, so one value drives both:
    // paintOverMedia() reads m_overlayOpacity, the widgets get it through their effects. The
    // avatar's effect is looked up each time because rebuildOverlays() replaces the avatar. The
    // 110 repainted is the height of the gradient.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_overlayOpacity = value.toDouble();
        m_topFade->setOpacity(m_overlayOpacity);
        m_chipFade->setOpacity(m_overlayOpacity);
        if (m_avatar)
            if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_avatar->graphicsEffect()))
                fade->setOpacity(m_overlayOpacity);
        update(0, 0, width(), 110);
    });

    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(350);
    // A press that lasts 350 ms without becoming a drag turns into a hold; m_longPress then tells
    // the release to let go rather than step.
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        if (m_pressed && !m_dragged) {
            m_longPress = true;
            hold(true);
        }
    });

    m_frames = new widgets::FrameView(this);
    m_frames->setCover(true);
    m_frames->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frames->hide();
    m_overMedia = new OverMedia(this);
    m_overlay = new VideoOverlay(&m_services.media(), &m_services.photos(), this);
    connect(m_overlay, &VideoOverlay::changed, this, qOverload<>(&QWidget::update));
    // filePhoto() can come back empty while the photo is still being read; this signal brings the
    // repaint that finally draws it. Other files' signals are ignored.
    connect(&m_services.photos(), &PhotoLoader::fileLoaded, this, [this](const QString &path) {
        if (m_file && *m_file == path)
            update();
    });
    m_spinner = new Spinner(32, 3, Qt::white, this);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_delete = new ui::IconButton(QStringLiteral("delete"), QStringLiteral("Delete"), this);
    m_delete->setObjectName(QStringLiteral("story-delete"));
    m_delete->setIconColour(Qt::white);
    ui::Tooltip::attach(m_delete, QStringLiteral("Delete"));
    m_close = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("story-close"));
    m_close->setIconColour(Qt::white);
    ui::Tooltip::attach(m_close, QStringLiteral("Close"));
    connect(m_delete, &ui::IconButton::clicked, this, [this] { run(deleteStory(), "delete"); });
    connect(m_close, &ui::IconButton::clicked, this, &StoryViewerScreen::leave);
    // A widget takes one graphics effect, so delete and close sit in a common parent and fade
    // together. Their geometry in layoutChildren() is therefore relative to that parent, and it is
    // the parent that gets raised.
    m_topFade = new QGraphicsOpacityEffect(this);
    m_topFade->setOpacity(1);
    auto *topButtons = new QWidget(this); // holds the two buttons under one fade
    topButtons->setObjectName(QStringLiteral("story-top"));
    topButtons->setGraphicsEffect(m_topFade);
    m_delete->setParent(topButtons);
    m_close->setParent(topButtons);

    m_chip = new SongChip(QString(), g_songMuted, this);
    m_chipFade = new QGraphicsOpacityEffect(this);
    m_chipFade->setOpacity(1);
    m_chip->setGraphicsEffect(m_chipFade);
    connect(m_chip, &SongChip::muteTapped, this, &StoryViewerScreen::toggleSong);
    m_chip->hide();
    m_caption = new ui::Text(QString(), ui::Text::Role::bodyLarge, this);
    m_caption->setObjectName(QStringLiteral("story-caption"));
    m_caption->setStyle(white(16, 400));
    m_caption->setMaxLines(0);
    m_caption->setAlignment(Qt::AlignHCenter);
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("story-bottom"));
    auto *row = new QHBoxLayout(m_bottom);
    row->setContentsMargins(12, 10, 12, 14);
    row->setSpacing(8);
    m_reply = new QLineEdit(m_bottom);
    m_reply->setObjectName(QStringLiteral("story-reply"));
    m_reply->setFixedHeight(44);
    m_reply->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(255,255,255,31); color: white; border: none;"
                                          " border-radius: 22px; padding: 0 16px; font-size: 15px; }"));
    // Focus in the reply field pauses the story; eventFilter() does that.
    m_reply->installEventFilter(this);
    m_send = new ui::IconButton(QStringLiteral("send"), QStringLiteral("Send"), m_bottom);
    m_send->setObjectName(QStringLiteral("story-send"));
    m_send->setIconColour(Qt::white);
    ui::Tooltip::attach(m_send, QStringLiteral("Send"));
    m_views = new ui::Button(ui::Button::Kind::Text, QString(), m_bottom);
    m_views->setObjectName(QStringLiteral("story-views"));
    m_views->setIcon(QStringLiteral("visibility"));
    m_views->setForegroundRole(&theme::ColorScheme::onSurface);
    m_add = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Add"), m_bottom);
    m_add->setObjectName(QStringLiteral("story-add"));
    m_add->setIcon(QStringLiteral("add"));
    m_add->setForegroundRole(&theme::ColorScheme::onSurface);
    row->addWidget(m_reply, 1);
    row->addWidget(m_send);
    row->addWidget(m_views);
    m_gap = new QWidget(m_bottom); // pushes "Add" to the far side of the own story's bar
    row->addWidget(m_gap, 1);
    row->addWidget(m_add);
    connect(m_reply, &QLineEdit::returnPressed, this, [this] { run(sendReply(), "reply"); });
    connect(m_send, &ui::IconButton::clicked, this, [this] { run(sendReply(), "reply"); });
    connect(m_views, &ui::Button::clicked, this, [this] { run(showViewers(), "viewers"); });
    // The navigator and the services are taken into locals first, so nothing after leave() reads
    // this widget.
    connect(m_add, &ui::Button::clicked, this, [this] {
        // The viewer goes first; the new story starts on the screen beneath it.
        QPointer<QWidget> beneath = ui::Navigator::rootOf(this);
        Services *services = &m_services;
        leave();
        if (beneath)
            startDetached(newStory(beneath, *services), QStringLiteral("StoryViewer.add"));
    });

    m_messages = new ui::SnackBarHost(this);
    connect(&m_services.store(), &ChatStore::storiesChanged, this, &StoryViewerScreen::heardStores);
    // With m_file still empty this dresses the first story in its loading state: spinner on, no
    // cards and no song chip.
    rebuildOverlays();
}

StoryViewerScreen::~StoryViewerScreen()
{
    // Child widgets go in the base class's destructor, after this body, so releasePlayers() can
    // still use m_frames.
    ++m_generation;
    releasePlayers();
}

void StoryViewerScreen::run(QCoro::Task<> task, const char *where)
{
    startDetached(std::move(task), QStringLiteral("StoryViewer.") + QLatin1String(where));
}

void StoryViewerScreen::say(const QString &text)
{
    ui::SnackBarRequest request;
    request.text = text;
    m_messages->show(std::move(request));
}

const Story &StoryViewerScreen::story() const
{
    // Needs a non-empty m_groups, which callers check first. The reference points into the walk,
    // where next() can move on and heardStores() can overwrite the record, so a coroutine that
    // needs the story after a wait copies it.
    return m_groups[m_g].stories[m_i];
}

bool StoryViewerScreen::mine() const
{
    return !m_groups.isEmpty() && group().mine;
}

double StoryViewerScreen::barValue() const
{
    return m_bar->currentValue().toDouble();
}

bool StoryViewerScreen::barRunning() const
{
    return m_bar->state() == QAbstractAnimation::Running;
}

void StoryViewerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can get several show events; a second one must not restart the story. The zero
    // timer lets this event return first, since show() may close the viewer at once when there is
    // nothing to play.
    if (m_started)
        return;
    m_started = true;
    setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, this, [this] { run(show(), "show"); });
}

// ---- the walk -----------------------------------------------------------------------------------

void StoryViewerScreen::releasePlayers()
{
    // Safe to repeat, as both players are tested first. The video is disconnected before it is
    // paused and destroyed, because the frameChanged handler holds a bare pointer to it. Clearing
    // the frame keeps the last picture of one video from showing under the next story.
    if (m_video) {
        m_video->disconnect(this);
        m_video->pause();
        m_video.reset();
    }
    if (m_song) {
        m_song->dispose();
        m_song.reset();
    }
    m_frames->setFrame(QImage());
    m_frames->hide();
}

QCoro::Task<std::optional<StoryViewerScreen::OpenedSong>> StoryViewerScreen::openSong(Story story)
{
    // Gives nothing when the story has no music, the file cannot be had or the player cannot open
    // it. None of these fails the story: it plays on without a song, a photo for 5 s. The story is
    // taken by value so that it lasts across the waits.
    if (!story.music)
        co_return std::nullopt;
    QPointer<StoryViewerScreen> self(this);
    MediaCache &cache = m_services.media();
    std::optional<QString> path;
    try {
        path = co_await cache.get(story.music->media);
    } catch (...) {
    }
    // The viewer may have gone during the download; no player is made for it then.
    if (!self || !path)
        co_return std::nullopt;
    OpenedSong opened;
    opened.player = SongPlayer::create();
    try {
        opened.length = co_await opened.player->open(*path, story.music->start);
    } catch (...) {
        opened.player->dispose();
        co_return std::nullopt;
    }
    // From the second wait on, no member is touched, so no further check of `self` is needed.
    // Whether the player is still wanted is for show() to decide, and it disposes of one that came
    // too late.
    opened.player->setVolume(g_songMuted ? 0 : 1);
    co_return std::move(opened);
}

QCoro::Task<> StoryViewerScreen::show()
{
    // With nothing to play the viewer closes itself.
    if (m_groups.isEmpty()) {
        leave();
        co_return;
    }
    QPointer<StoryViewerScreen> self(this);
    // Each call takes a fresh number. If next() starts call 5 while call 4 is still downloading,
    // call 4 finds 5 in m_generation when it wakes and drops what it loaded.
    const int generation = ++m_generation;
    // Stopping and rewinding leaves the bar stopped at 0, the state from which resume() starts it.
    // Together with the cleared m_file and m_failed, it waits there until this story has loaded or
    // failed.
    m_bar->stop();
    m_bar->setCurrentTime(0);
    releasePlayers();
    m_file.reset();
    m_failed = false;
    rebuildOverlays();
    Q_EMIT storyChanged();
    const Story current = story();
    // The song and the media load together.
    QCoro::Task<std::optional<OpenedSong>> songTask = openSong(current);
    // Stays empty when the download throws, which is read below as a failed load.
    std::optional<QString> file;
    try {
        file = co_await m_services.media().get(current.media);
    } catch (...) {
    }
    // The task has been running since it was created, so this waits only for whatever the song
    // still needs: media in 2 s and a song in 3 s take about 3 s, not 5 s.
    std::optional<OpenedSong> song = co_await std::move(songTask);
    // `self` is tested first: with the viewer deleted, the members after it must not be read.
    auto stale = [&] { return !self || self->m_closing || self->m_generation != generation; };
    if (stale()) {
        // Nothing else owns the song's player yet, so it has to be disposed of here.
        if (song && song->player)
            song->player->dispose();
        co_return;
    }
    StoryLoad load;
    if (song) {
        m_song = std::move(song->player);
        load.song = true;
        load.songLength = song->length;
        load.songStart = current.music ? current.music->start : 0ms;
    }
    if (!file) {
        load.failed = true;
    } else if (current.isVideo()) {
        load.video = true;
        // The constructor's factory comes first, then the one from setStoryVideoFactory(), then
        // the Qt player.
        VideoPlayerFactory make = m_videos ? m_videos : (videoFactory() ? videoFactory() : VideoPlayerFactory(makeQtVideoPlayer));
        std::unique_ptr<VideoPlayer> player = make(*file);
        bool ready = false;
        try {
            // A factory that returns null, an error and a player that does not get ready are all
            // handled alike, as a video that cannot be shown.
            ready = player && co_await initialiseWithin(*player, 10s);
        } catch (...) {
            ready = false;
        }
        // The song already sits in m_song by now, so whatever made this call stale has released
        // it.
        if (stale())
            co_return; // the player goes with this frame
        // m_file stays empty, so the story is not reported as seen and its cards stay hidden.
        // m_failed lets resume() start the bar, and after 3 s the walk moves on by itself.
        if (!ready) {
            player.reset();
            m_failed = true;
            m_barDuration = 3s;
            m_bar->setDuration(int(m_barDuration.count()));
            rebuildOverlays();
            Q_EMIT storyChanged();
            resume();
            co_return;
        }
        m_video = std::move(player);
        // The song replaces the video's own sound.
        if (m_song)
            m_video->setVolume(0);
        // A video's length decides even when a song plays along: a 25 s video shows for 25 s,
        // whatever the song's length.
        load.videoLength = milliseconds(m_video->duration());
        VideoPlayer *video = m_video.get();
        connect(video, &VideoPlayer::frameChanged, this, [this, video] { m_frames->setFrame(video->frame()); });
        m_frames->show();
    }
    // From here the bar has this story's time; it must be set before resume(), which compares the
    // bar's position with its duration.
    m_barDuration = storyDisplayTime(load);
    m_bar->setDuration(int(m_barDuration.count()));
    if (load.failed) {
        m_failed = true;
    } else {
        m_file = file;
        // Only a story whose media loaded counts as seen; the store ignores one seen already.
        startDetached(m_services.store().sawStory(current), QStringLiteral("StoryViewer.saw"));
    }
    // Runs a second time because m_file or m_failed has changed since the first: the spinner goes,
    // and for loaded media the cards and the song chip appear.
    rebuildOverlays();
    layoutChildren();
    update();
    Q_EMIT storyChanged();
    // Does nothing if the user is holding the story or typing; the end of that calls resume()
    // again and starts the bar then.
    resume();
}

void StoryViewerScreen::pause()
{
    // A bar that has not started stays stopped, so resume() can still tell it from a paused one.
    if (m_bar->state() == QAbstractAnimation::Running)
        m_bar->pause();
    if (m_video)
        m_video->pause();
    if (m_song)
        m_song->pause();
}

void StoryViewerScreen::resume()
{
    // Closing, a hold and a focused reply field each keep the story still. Whoever ends one of
    // them just calls resume(), and it takes effect once none is left.
    if (m_closing || m_held || m_reply->hasFocus())
        return;
    if (!m_file && !m_failed)
        return; // still loading: the bar waits
    // A paused bar goes on from where it was and a stopped one starts from 0. One that has run to
    // its end is left alone, or the same story would play twice.
    if (m_bar->state() == QAbstractAnimation::Paused)
        m_bar->resume();
    else if (m_bar->state() == QAbstractAnimation::Stopped && m_bar->currentTime() < m_bar->duration())
        m_bar->start();
    if (m_video)
        m_video->play();
    if (m_song)
        m_song->play();
}

void StoryViewerScreen::hold(bool on)
{
    // m_held is a single flag and not a count, so one hold(false) ends the hold however many
    // hold(true) calls came before. Long presses, link questions, the delete question and the
    // viewers list all use it.
    m_held = on;
    if (on)
        pause();
    else
        resume();
    m_fade->stop();
    // Starts from the opacity on screen, so a hold let go halfway, say at 0.4, fades from 0.4 back
    // to 1 without a jump.
    m_fade->setStartValue(m_overlayOpacity);
    m_fade->setEndValue(on ? 0.0 : 1.0);
    m_fade->start();
    Q_EMIT storyChanged();
}

void StoryViewerScreen::next()
{
    // Steps through the group, then into the next group at its first unseen story, and closes
    // after the last. With groups of 3 and 2 stories, the third story of the first leads into the
    // second group, and the second story there closes the viewer.
    if (m_groups.isEmpty() || m_closing)
        return;
    if (m_i + 1 < group().stories.size()) {
        ++m_i;
    } else if (m_g + 1 < m_groups.size()) {
        ++m_g;
        m_i = int(group().firstUnseen());
    } else {
        leave();
        return;
    }
    run(show(), "show");
}

void StoryViewerScreen::previous()
{
    if (m_groups.isEmpty() || m_closing)
        return;
    if (m_i > 0) {
        --m_i;
    } else if (m_g > 0) {
        --m_g;
        // Going back enters the earlier group at its last story, not at its first unseen one, so
        // back is the reverse of stepping forward. Kept groups are never empty, so the index is at
        // least 0.
        m_i = int(group().stories.size()) - 1;
    }
    run(show(), "show"); // at the very first story it starts again
}

void StoryViewerScreen::leave()
{
    if (m_closing)
        return;
    ui::Navigator *navigator = ui::Navigator::of(this);
    ui::Route *route = navigator ? navigator->routeOf(this) : nullptr;
    // Nothing has been changed yet at this point: if the route cannot be popped now, m_closing
    // stays false and the viewer remains usable.
    if (!route || !route->isActive())
        return;
    // Set before the pop because the widget lives on through the closing motion. Meanwhile the
    // flag stops next(), previous() and resume(), and the new generation turns away a load still
    // under way.
    m_closing = true;
    ++m_generation;
    m_bar->stop();
    releasePlayers();
    route->pop();
}

void StoryViewerScreen::toggleSong()
{
    haptics().selectionClick();
    g_songMuted = !g_songMuted;
    m_chip->setMuted(g_songMuted);
    // The song keeps playing at volume 0, so it stays in time with the story when the sound comes
    // back. Later songs read the same flag in openSong().
    if (m_song)
        m_song->setVolume(g_songMuted ? 0 : 1);
}

void StoryViewerScreen::heardStores()
{
    // The walk keeps its groups; each story takes the store's current record while it is listed.
    const ChatStore &store = m_services.store();
    // Records are replaced in place, so m_g and m_i still point at the same story. One the store
    // no longer lists keeps its last record and can still be watched. Equal records are skipped,
    // which saves a refresh when the change concerned other stories.
    bool changed = false;
    for (StoryGroup &g : m_groups)
        for (Story &s : g.stories)
            if (const Story *now = listed(store, g.user.id, g.mine, s.id); now && !(*now == s)) {
                s = *now;
                changed = true;
            }
    if (changed)
        refreshStory();
}

void StoryViewerScreen::refreshStory()
{
    const Story &current = story();
    // Updates the cards in place instead of rebuilding them, so a vote's new counts reach the card
    // already on screen. A card is paired with its fresh record by type and position; one without
    // a match keeps what it shows.
    for (PlacedStoryWidget *placed : std::as_const(m_placed)) {
        StoryWidgetView *view = placed->view();
        for (const StoryWidget &item : current.widgets)
            if (item.type == view->item().type && item.x == view->item().x && item.y == view->item().y) {
                view->setShowResults(mine() || item.myVote.has_value());
                view->setItem(item);
            }
    }
    m_views->setLabel(viewsText(current.views));
    update();
}

// ---- what shows -----------------------------------------------------------------------------------

void StoryViewerScreen::rebuildOverlays()
{
    // Cards and avatar belong to one story and are made anew; the other widgets are reused and
    // only get new contents. show() calls this at the start of a load and again at its end.
    qDeleteAll(m_placed);
    m_placed.clear();
    delete m_avatar;
    m_avatar = nullptr;
    if (m_groups.isEmpty())
        return;
    const Story &current = story();
    const StoryGroup &g = group();
    m_avatar = new widgets::Avatar(g.user.displayName(), g.user.photoUrl, 18, this);
    m_avatar->setPhotos(&m_services.photos());
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Starts at the present opacity, so an avatar made while the overlay is hidden does not pop
    // into view.
    auto *fade = new QGraphicsOpacityEffect(m_avatar); // the avatar fades with the top overlay
    fade->setOpacity(m_overlayOpacity);
    m_avatar->setGraphicsEffect(fade);
    m_avatar->show();
    const bool shown = m_file.has_value();
    // Cards and the song chip wait for the media, so they never lie over an empty screen.
    if (shown) {
        for (const StoryWidget &item : current.widgets) {
            const bool results = mine() || item.myVote.has_value();
            // On the user's own poll onVote stays empty and the results show at once; on another's
            // they show once the user has voted.
            std::function<void(int)> onVote;
            if (!mine() && item.isPoll())
                onVote = [this](int option) { run(vote(option), "vote"); };
            std::function<void()> onLink;
            // The address is copied into the handler, since the record it comes from can be
            // replaced before the tap.
            if (!item.isPoll())
                onLink = [this, url = item.url] { run(openLink(url), "link"); };
            auto *view = new StoryWidgetView(item, results, std::move(onVote), std::move(onLink));
            auto *placed = new PlacedStoryWidget(view, this);
            placed->setObjectName(item.isPoll() ? QStringLiteral("story-poll") : QStringLiteral("story-link"));
            placed->show();
            m_placed.append(placed);
        }
    }
    // Passing nothing clears the layers left from the story before.
    m_overlay->set(current.isVideo() || current.media.overlay ? std::optional<MediaInfo>(current.media) : std::nullopt,
                   std::nullopt);
    m_chip->setVisible(current.music.has_value() && shown);
    if (current.music)
        m_chip->setLabel(current.music->label().isEmpty() ? QStringLiteral("Music") : current.music->label());
    m_chip->setMuted(g_songMuted);
    m_caption->setText(current.caption);
    m_caption->setVisible(!current.caption.isEmpty());
    m_delete->setVisible(mine());
    m_reply->setVisible(!mine());
    m_send->setVisible(!mine());
    m_views->setVisible(mine());
    m_add->setVisible(mine());
    m_gap->setVisible(mine());
    m_views->setLabel(viewsText(current.views));
    m_reply->setPlaceholderText(QStringLiteral("Reply to ") + firstWord(g.user.displayName()) + QStringLiteral("…"));
    // Loading means neither a file nor a failure yet, the same test by which resume() keeps the
    // bar waiting.
    m_spinner->setVisible(!m_file && !m_failed);
    // Over the media: its painted layer, then the placed cards, then the controls.
    m_overMedia->raise();
    // Raising happens on every rebuild because new cards and a new avatar start on top of all
    // their siblings and would cover the controls.
    for (PlacedStoryWidget *placed : std::as_const(m_placed))
        placed->raise();
    if (m_avatar)
        m_avatar->raise();
    m_spinner->raise();
    m_chip->raise();
    m_caption->raise();
    m_close->parentWidget()->raise();
    m_bottom->raise();
    m_messages->raise();
    // Comes after the visibility changes, since the chip's place depends on whether the caption
    // shows.
    layoutChildren();
    update();
}

QRect StoryViewerScreen::storyArea() const
{
    // A window lower than the bar gives an area of height 0 rather than a negative one.
    return QRect(0, 0, width(), std::max(0, height() - kBottomHeight));
}

QRectF StoryViewerScreen::mediaBox() const
{
    const QRectF area(storyArea());
    if (m_groups.isEmpty())
        return area;
    // The proportions come from the opened player, else from the story's record, else 4:3. The
    // video frame, the photo, the overlay and the cards all use this box and so stay aligned.
    double aspect = 4.0 / 3.0;
    if (m_video && m_video->size().width() > 0 && m_video->size().height() > 0) {
        aspect = double(m_video->size().width()) / m_video->size().height();
    } else {
        const MediaInfo &media = story().media;
        if (media.width && media.height && *media.width >= 1 && *media.height >= 1)
            aspect = double(*media.width) / double(*media.height);
    }
    // Fits the full width first and falls back to the full height. In an area 400 by 732, an
    // aspect of 0.5 would need a height of 800, so the box becomes 366 by 732, centred.
    QSizeF size(area.width(), area.width() / aspect);
    if (size.height() > area.height())
        size = QSizeF(area.height() * aspect, area.height());
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QRectF StoryViewerScreen::segmentRect(int index) const
{
    const int count = m_groups.isEmpty() ? 1 : int(group().stories.size());
    const double gap = 4, left = 10, right = 10;
    // The width left after margins and gaps is shared equally. At 400 wide with 3 stories: (400 -
    // 20 - 8) / 3 = 124, and the second segment starts at 10 + 128 = 138. With very many stories
    // it stops at 0 instead of going negative.
    const double w = (width() - left - right - gap * (count - 1)) / count;
    return QRectF(left + index * (w + gap), 10, std::max(0.0, w), 2.6);
}

void StoryViewerScreen::layoutChildren()
{
    const QRect area = storyArea();
    const QRectF box = mediaBox();
    m_frames->setGeometry(box.toAlignedRect());
    m_overMedia->setGeometry(rect());
    for (PlacedStoryWidget *placed : std::as_const(m_placed))
        placed->setGeometry(box.toAlignedRect());
    m_spinner->move(area.center() - QPoint(m_spinner->width() / 2, m_spinner->height() / 2));
    QWidget *top = m_close->parentWidget();
    top->setGeometry(width() - 96, 20, 96, 48);
    // The close button keeps its place at the right when delete is hidden on others' stories.
    m_close->setGeometry(52, 4, 40, 40);
    m_delete->setGeometry(8, 4, 40, 40);
    if (m_avatar)
        m_avatar->setGeometry(12, 24, 36, 36);
    // From the bottom of the story area: the caption, and the chip above it.
    double y = area.bottom() - 16;
    // isVisibleTo() asks whether the caption would show along with the viewer; isVisible() would
    // be false while the viewer itself is not on screen yet, and the caption would be left
    // unplaced.
    if (m_caption->isVisibleTo(this)) {
        const int h = m_caption->heightForWidth(std::max(0, width() - 32));
        // A height of 0 or less from heightForWidth() falls back to the size hint. With an area
        // 732 high, y starts at 715; a caption of 40 takes 675 to 715 and the chip then ends at
        // 667.
        const int ch = h > 0 ? h : m_caption->sizeHint().height();
        m_caption->setGeometry(16, int(y) - ch, width() - 32, ch);
        y -= ch + 8;
    }
    // A long song title is held to 80 % of the width.
    const QSize chip = m_chip->sizeHint().boundedTo(QSize(int(width() * 0.8), 36));
    m_chip->setGeometry(16, int(y) - chip.height(), chip.width(), chip.height());
    m_bottom->setGeometry(0, height() - kBottomHeight, width(), kBottomHeight);
    m_messages->setGeometry(rect());
}

void StoryViewerScreen::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

void StoryViewerScreen::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // WA_OpaquePaintEvent promises Qt that every pixel gets painted, so the black fill has to come
    // before the early return.
    painter.fillRect(event->rect(), Qt::black);
    if (m_groups.isEmpty())
        return;
    const QRect area = storyArea();
    const QRectF box = mediaBox();
    painter.save();
    painter.setClipPath(ui::roundedRect(QRectF(area), kCorner));
    if (m_failed) {
        theme::TextStyle style = white(15, 500);
        style.color = QColor(255, 255, 255, 178);
        ui::drawText(painter, QRectF(area), style, QStringLiteral("Couldn't load this story"), Qt::AlignCenter);
    } else if (m_file && !story().isVideo()) {
        // Asks for the photo in device pixels: a box of 400 by 300 on a screen of ratio 2 requests
        // 800 by 600 and stays sharp. Until it is there the box remains black. Videos are not
        // drawn here but by m_frames.
        const qreal ratio = devicePixelRatioF();
        const QPixmap photo = m_services.photos().filePhoto(*m_file, (box.size() * ratio).toSize());
        if (!photo.isNull())
            painter.drawPixmap(box, photo, QRectF(photo.rect()));
    }
    painter.restore();
}

void StoryViewerScreen::paintOverMedia(QPainter &painter)
{
    if (m_groups.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = storyArea();
    const QRectF box = mediaBox();
    painter.save();
    painter.setClipPath(ui::roundedRect(QRectF(area), kCorner));
    // While loading or after a failure there is no media to lay anything over.
    if (m_file)
        m_overlay->paint(painter, box, devicePixelRatioF());
    // The top overlay: the gradient, the segments, the owner and the time.
    if (m_overlayOpacity > 0) {
        painter.setOpacity(m_overlayOpacity);
        QLinearGradient shade(0, 0, 0, 110);
        shade.setColorAt(0, QColor(0, 0, 0, 153));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(QRectF(0, 0, width(), 110), shade);
        const int count = int(group().stories.size());
        for (int i = 0; i < count; ++i) {
            const QRectF seg = segmentRect(i);
            painter.setPen(Qt::NoPen);
            // Stories already passed are solid white, the current and later ones faint. The
            // current one then gets a solid part as long as the bar's value: at 0.25 a segment of
            // 124 is filled for 31.
            painter.setBrush(QColor(255, 255, 255, i < m_i ? 255 : 77));
            painter.drawPath(ui::roundedRect(seg, 1.3));
            if (i == m_i) {
                painter.setBrush(Qt::white);
                painter.drawPath(ui::roundedRect(QRectF(seg.topLeft(), QSizeF(seg.width() * barValue(), seg.height())), 1.3));
            }
        }
        const QString name = mine() ? QStringLiteral("Your story") : group().user.displayName();
        // Begins 8 past the avatar's right edge and stops short of the 96 that the buttons take.
        ui::drawText(painter, QRectF(56, 24, width() - 56 - 100, 20), white(15, 600), name);
        ui::drawText(painter, QRectF(56, 44, width() - 56 - 100, 16), white(12.5, 400), storyAgo(story().createdAt));
        // The caption's shade below must not fade with the top overlay, as the caption itself
        // stays visible during a hold.
        painter.setOpacity(1);
    }
    if (!story().caption.isEmpty()) {
        QLinearGradient shade(0, area.bottom() - 160, 0, area.bottom());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 178));
        painter.fillRect(QRectF(0, area.bottom() - 160, width(), 160), shade);
    }
    painter.restore();
}

// ---- gestures -------------------------------------------------------------------------------------

void StoryViewerScreen::keyPressEvent(QKeyEvent *event)
{
    // Keys arrive here when no focused child takes them, so typing in the reply field does not
    // step through stories. Escape goes through leave() because the popup's own Escape handling is
    // switched off in watchStories().
    switch (event->key()) {
    case Qt::Key_Escape: leave(); return;
    case Qt::Key_Right: next(); return;
    case Qt::Key_Left: previous(); return;
    default: QWidget::keyPressEvent(event);
    }
}

void StoryViewerScreen::mousePressEvent(QMouseEvent *event)
{
    // Presses on the bottom bar's area are not gestures on the story.
    if (event->button() != Qt::LeftButton || !storyArea().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (m_reply->hasFocus())
        m_reply->clearFocus(); // a tap on the story leaves the reply field
    m_pressed = true;
    m_longPress = false;
    m_dragged = false;
    m_pressAt = event->position();
    m_dragClock.start();
    m_lastY = event->position().y();
    // The speed starts from zero at each press, so an earlier swipe cannot lend its speed to this
    // one.
    m_lastT = 0;
    m_speedY = 0;
    m_holdTimer.start();
}

void StoryViewerScreen::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    // The limit is on the horizontal and vertical distance added up: 7 across and 6 down make 13
    // and count as a drag. Moving back does not undo it, so such a press becomes neither a tap nor
    // a hold.
    if ((event->position() - m_pressAt).manhattanLength() > 12)
        m_dragged = true;
    const qint64 t = m_dragClock.elapsed();
    // Skipping events within the same millisecond avoids dividing by zero; their distance counts
    // in the next one, as m_lastY is not moved either.
    if (t > m_lastT) {
        const double instant = (event->position().y() - m_lastY) * 1000.0 / double(t - m_lastT);
        // Smooths the jitter between single events, in pixels per second, downwards positive.
        // Moving 10 down in 20 ms is 500: the first such step gives 300, the second 0.6 * 500 +
        // 0.4 * 300 = 420.
        m_speedY = 0.6 * instant + 0.4 * m_speedY;
        m_lastT = t;
        m_lastY = event->position().y();
    }
}

void StoryViewerScreen::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    m_holdTimer.stop();
    // Tested before the drag, so a finger that wandered during the hold still ends it, and letting
    // go neither steps nor closes.
    if (m_longPress) {
        m_longPress = false;
        hold(false);
        return;
    }
    if (m_dragged) {
        const double dy = event->position().y() - m_pressAt.y();
        const double dx = event->position().x() - m_pressAt.x();
        // Only a mostly vertical swipe that is still moving down faster than 300 at the end closes
        // the viewer; all other drags do nothing.
        if (std::abs(dy) > std::abs(dx) && m_speedY > 300)
            leave();
        return;
    }
    // In a viewer 400 wide, taps left of 120 go back and the rest go forward.
    if (event->position().x() < 0.3 * width())
        previous();
    else
        next();
}

bool StoryViewerScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_reply) {
        if (event->type() == QEvent::FocusIn)
            pause();
        else if (event->type() == QEvent::FocusOut)
            QTimer::singleShot(0, this, [this] { resume(); });
    }
    return QWidget::eventFilter(watched, event);
}

// ---- actions --------------------------------------------------------------------------------------

QCoro::Task<> StoryViewerScreen::sendReply()
{
    const QString text = m_reply->text().trimmed();
    if (text.isEmpty() || m_groups.isEmpty())
        co_return;
    QPointer<StoryViewerScreen> self(this);
    // The field is emptied and left before the first wait, so the story plays on while the reply
    // is on its way and a second Return finds nothing to send.
    m_reply->clear();
    m_reply->clearFocus();
    setFocus(Qt::OtherFocusReason);
    // Owner and story are fixed now: the walk may have reached someone else's story by the time
    // the chat opens, and the reply must still go to this one.
    const PublicUser owner = group().user;
    const StoryRef ref = StoryRef::of(story(), owner.id);
    ChatStore &store = m_services.store();
    // Stays false when there is no chat or no room, when nothing was queued or when something
    // throws, so each of these ends in the same message.
    bool sent = false;
    try {
        const ChatPtr chat = co_await store.openPrivateChat(owner);
        if (chat) {
            SendOptions options;
            options.story = ref;
            std::shared_ptr<ChatRoom> room = store.room(chat->id);
            // A send the store skipped (false: nothing queued) is no reply sent.
            sent = room && co_await room->send(text, options);
        }
    } catch (...) {
        sent = false;
    }
    if (!self)
        co_return;
    say(sent ? QStringLiteral("Sent to ") + owner.displayName() : QStringLiteral("Couldn't send the reply"));
}

QCoro::Task<> StoryViewerScreen::vote(int option)
{
    if (m_groups.isEmpty() || mine())
        co_return;
    const Story current = story();
    const StoryWidget *poll = current.poll();
    // Tapping the option already chosen sends nothing; a different option is sent as a new vote.
    if (!poll || (poll->myVote && *poll->myVote == option))
        co_return;
    QPointer<StoryViewerScreen> self(this);
    haptics().selectionClick();
    QString failure;
    try {
        // `current` is a copy because heardStores() may replace the record during this wait;
        // through that same path new counts reach the card.
        co_await m_services.store().voteStory(current, option);
    } catch (const ApiException &error) {
        failure = failureText(error, QStringLiteral("count your vote"), QStringLiteral("."));
    } catch (...) {
        failure = unreachedFailureText(QStringLiteral("count your vote"));
    }
    // The request may finish after the viewer has closed, and then there is nobody left to tell.
    if (!self)
        co_return;
    if (!failure.isEmpty())
        say(failure);
    update();
}

QCoro::Task<> StoryViewerScreen::openLink(QString url)
{
    QPointer<StoryViewerScreen> self(this);
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    if (!navigator)
        co_return;
    // The story stays still through both the question and the opening. Each way out from here with
    // the viewer alive has to reach hold(false), or the story would remain frozen.
    hold(true);
    const bool open = co_await askOpenStoryLink(*navigator, url);
    if (!self)
        co_return;
    if (open)
        co_await text::openAnyLink(text::linkPlacesOf(m_services), this, url);
    if (self)
        hold(false);
}

ui::Navigator *StoryViewerScreen::heldOverOwn()
{
    if (m_groups.isEmpty() || !mine())
        return nullptr;
    // Holds the story only when there is a navigator to return. A caller that gets null can simply
    // stop; one that gets a navigator owes a hold(false) or a leave().
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    if (navigator)
        hold(true);
    return navigator;
}

QCoro::Task<> StoryViewerScreen::deleteStory()
{
    QPointer<StoryViewerScreen> self(this);
    ui::Navigator *navigator = heldOverOwn();
    if (!navigator)
        co_return;
    // Taken while the story is held and before the question, so what is deleted is the story the
    // user was asked about.
    const Story current = story();
    ui::QuestionOptions question;
    question.title = QStringLiteral("Delete this story?");
    question.message = QStringLiteral("It is taken down for everyone at once.");
    question.confirm = QStringLiteral("Delete");
    question.keep = QStringLiteral("Cancel");
    question.destructive = true;
    ui::RouteResult asked = ui::showQuestion(*navigator, question);
    const bool yes = co_await ui::confirmed(std::move(asked));
    if (!self)
        co_return;
    // Cancelling lets the story play on from where it stood. After a yes it stays held until the
    // viewer closes.
    if (!yes) {
        hold(false);
        co_return;
    }
    try {
        co_await m_services.store().deleteStory(current);
    } catch (...) {
        // Failures are ignored: the viewer closes either way.
    }
    if (self)
        leave();
}

QCoro::Task<> StoryViewerScreen::showViewers()
{
    QPointer<StoryViewerScreen> self(this);
    ui::Navigator *navigator = heldOverOwn();
    if (!navigator)
        co_return;
    co_await showStoryViewers(*navigator, m_services, story());
    // Whatever ended the list, the story goes on once it is closed.
    if (self)
        hold(false);
}

// ---- opening ----------------------------------------------------------------------------------------

QCoro::Task<> watchStories(QWidget *context, Services &services, QList<StoryGroup> groups, const StoryGroup &chosen,
                           std::optional<qint64> startStory)
{
    ui::Navigator *root = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!root)
        co_return;
    // Stays -1 if the chosen group is not in the list, and the viewer then begins with the first
    // one. User and `mine` are compared together, as in listed().
    int start = -1;
    for (int i = 0; i < groups.size(); ++i)
        if (groups[i].user.id == chosen.user.id && groups[i].mine == chosen.mine) {
            start = i;
            break;
        }
    bool any = false;
    for (const StoryGroup &group : std::as_const(groups))
        any = any || !group.stories.isEmpty();
    // Checked here so that no empty viewer flashes up only to close itself in show().
    if (!any)
        co_return; // nothing to walk
    auto *screen = new StoryViewerScreen(services, std::move(groups), start, startStory);
    ui::PopupOptions options;
    options.name = QStringLiteral("story-viewer");
    // The viewer paints its own black background, so the popup needs no dimming behind it.
    options.barrierOpacity = 0;
    options.barrierDismissible = false;
    options.popOnEscape = false; // the viewer's own Escape closes it (and lets its players go)
    options.motion = ui::PopupMotion::FadeScale;
    options.scaleFrom = 0.94;
    options.duration = 220ms;
    options.reverseDuration = 220ms;
    options.place = [](const QRect &area, QWidget *) { return area; };
    ui::RouteResult shown = root->pushPopup(screen, options);
    // The arrow keys and Escape work only if the viewer has the focus.
    screen->setFocus();
    // Returns once the viewer's route has closed, so a caller can wait for the end of the
    // watching.
    co_await shown;
}

} // namespace quillmar
