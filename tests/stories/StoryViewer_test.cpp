// The story viewer over a store filled by the fake service, media and songs downloaded from it,
// videos played by toys and songs by toy players: taps across stories and groups, the end
// closing, the first story restarting; a hold pausing video and song and hiding the top overlay
// and the chip but not the caption; a fling down closing; seen marks only for media that loaded;
// replies, votes, viewers and deletion with their failures; the display times; the story mute
// carried across stories; and five quick switches leaving one video and one song player.
#include "home/HomeFixture.h"

#include "media/SongPlayer.h"
#include "media/MediaTools.h"
#include "screens/media/MediaEditorScreen.h"
#include "screens/media/StoryMusic.h"
#include "screens/media/StoryWidgetView.h"
#include "screens/stories/NewStory.h"
#include "screens/stories/StoriesTab.h"
#include "screens/stories/StoryRing.h"
#include "screens/stories/StoryTimes.h"
#include "screens/chat/ChatScreen.h"
#include "screens/home/ChatListView.h"
#include "startup/ChatOpener.h"
#include "screens/stories/StoryViewerScreen.h"
#include "screens/stories/StoryViewers.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/PullToRefresh.h"
#include "ui/ScrollPage.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "util/Detached.h"
#include "widgets/FrameView.h"
#include "widgets/TopNotice.h"
#include "ui/Text.h"

#include "support/FakeFilePicker.h"
#include "support/Pictures.h"
#include "support/ToySongs.h"
#include "support/ToyVideoPlayer.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The string is fixed when this is called and does not age. The Stories tab test expects "5 min
// ago" from iso(5), which holds as long as less than a minute passes between building the JSON and
// drawing the row, since ages are rounded down.
QString iso(int minutesAgo)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo).toString(Qt::ISODateWithMs);
}

// The media id is built from the story id, so storyJson(4, ...) refers to "m4". SetUp has to
// register a matching /v1/media reply for each id used, and m4 is the one that answers 404.
QJsonObject storyJson(qint64 id, const QString &kind, bool seen, QJsonObject extra = {})
{
    QJsonObject story{{"id", id},
                      {"media", QJsonObject{{"id", QStringLiteral("m%1").arg(id)}, {"kind", kind}, {"width", 300}, {"height", 400}}},
                      {"created_at", iso(5)},
                      {"expires_at", QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODateWithMs)},
                      {"seen", seen}};
    // The extra keys go in last and insert replaces an existing key, so a test can override a
    // default such as "seen" or "expires_at" as well as add "music", "widgets" or "views".
    for (auto it = extra.begin(); it != extra.end(); ++it)
        story.insert(it.key(), it.value());
    return story;
}

// The mine flag is what own() and others() split the groups by, and an empty array is a legal list
// of stories: it makes the group that the viewer and the tab are expected to leave out.
QJsonObject groupJson(qint64 userId, const QString &name, bool mine, QJsonArray stories)
{
    return QJsonObject{{"user", QJsonObject{{"id", userId}, {"name", name}}}, {"mine", mine}, {"stories", stories}};
}

// There are three options but two counts, so Water comes without a number. The default argument is
// a JSON null, and then "my_vote" is left out altogether, which is how a poll not yet voted on
// looks here.
QJsonObject pollJson(QJsonValue myVote = QJsonValue())
{
    QJsonObject poll{{"type", "poll"}, {"question", "Tea or coffee?"}, {"options", QJsonArray{"Tea", "Coffee", "Water"}},
                     {"counts", QJsonArray{3, 1}}, {"x", 0.5}, {"y", 0.5}, {"w", 0.72}, {"angle", 0}};
    if (!myVote.isNull())
        poll.insert("my_vote", myVote);
    return poll;
}

// Video players that play nothing, counted while they live.
struct ToyVideos {
    // Each Counted player raises this on construction and lowers it on destruction. It therefore
    // counts the players that still exist, playing or not, and a test can require 0 after the
    // viewer closes.
    int live = 0;
    // The factory reads this at the moment it makes a player, so a change affects later players
    // and not the ones already alive. The 8000 ms here is the 8 s the tests expect from the
    // progress bar on story 2.
    qint64 durationMs = 8000;
    bool failing = false;
    struct Counted : PlayingToyVideo {
        Counted(int &n, qint64 ms, bool fails) : PlayingToyVideo(ms), count(n), fails(fails)
        {
            ++count;
            on = false;
        }
        ~Counted() override { --count; }
        QCoro::Task<> initialise() override
        {
            // Because the co_return below makes this a coroutine, the exception is kept in the
            // returned task and comes out where the task is awaited. The constructor still
            // succeeds, so a failing player is counted as live until it is destroyed.
            if (fails)
                throw std::runtime_error("not a video");
            co_return;
        }
        // This refers to the live field of the ToyVideos that made the player, and the destructor
        // writes through it. The ToyVideos object must outlive the players it hands out.
        int &count;
        bool fails;
    };
    VideoPlayerFactory factory()
    {
        // The path argument is ignored, so whatever bytes the service sent for a video are good
        // enough. The lambda holds a pointer to this object, so the factory must not be called
        // after the object has gone.
        return [this](const QString &) -> std::unique_ptr<VideoPlayer> { return std::make_unique<Counted>(live, durationMs, failing); };
    }
};

// SetUp prepares replies and toy players but opens nothing. A test first calls
// openHomeWithStories(), which fills the store, and then watch() with groups taken from that
// store. A test that wants other stories or chats assigns them before opening the home.
class Viewer : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        realMedia = true;
        // The pictures are 300 by 400 like the size given in storyJson. Story 2 is a video, yet m2
        // is served as a PNG too, which works because the toy video factory does not look at the
        // file.
        for (const char *id : {"m1", "m2", "m3", "m5", "m6", "m9"})
            service.on("GET", QStringLiteral("/v1/media/%1").arg(QLatin1String(id)),
                       FakeReply::raw(200, solid(QColor(40, 120, 200), 300, 400), "image/png"));
        // These bytes are no real audio. The length the viewer sees comes from the toy songs,
        // which are set to 40 s in the songs field below.
        service.on("GET", "/v1/media/song1", FakeReply::raw(200, QByteArray(256, 's'), "audio/mpeg"));
        // This makes story 4 the one that fails: the walk test expects its bar to last 3 s and no
        // view request for it, and no view reply is registered for it either.
        service.on("GET", "/v1/media/m4", FakeReply::error(404, "not_found"));
        // The handler reads the stories field on every request instead of copying it now.
        // Replacing the array later therefore changes the next load, which the pull-to-refresh
        // test uses to bring in a new story.
        service.on("GET", "/v1/stories", [this](const FakeRequest &) { return FakeReply::json(stories); });
        service.on("POST", "/v1/stories/1/view", FakeReply::json(QJsonObject{}));
        service.on("POST", "/v1/stories/2/view", FakeReply::json(QJsonObject{}));
        service.on("POST", "/v1/stories/3/view", FakeReply::json(QJsonObject{}));
        service.on("POST", "/v1/stories/5/view", FakeReply::json(QJsonObject{}));
        service.on("POST", "/v1/stories/6/view", FakeReply::json(QJsonObject{}));
        service.on("POST", "/v1/stories/9/view", FakeReply::json(QJsonObject{}));
        // Ann: a photo with a song and a caption, then a video. Bob: a photo with a poll and a
        // link, then one whose media is gone. Own: a photo with a poll.
        QJsonObject song;
        song.insert("media", QJsonObject{{"id", "song1"}, {"kind", "file"}});
        song.insert("title", "Night Drive");
        song.insert("performer", "Some Band");
        // With the toy length of 40 s, starting at 10 s leaves 30 s of song. That is over the
        // limit for a photo with a song, so the bar is expected to run 15 s.
        song.insert("start", 10);
        QJsonObject ownExtra;
        // This number comes back in two places: "2 views" on the button in the owner's viewer and
        // "1 story  ·  2 views" on the row in the Stories tab.
        ownExtra.insert("views", 2);
        ownExtra.insert("widgets", QJsonArray{pollJson()});
        QJsonObject annExtra;
        annExtra.insert("music", song);
        annExtra.insert("caption", "Sunset");
        QJsonObject linkJson;
        linkJson.insert("type", "link");
        linkJson.insert("url", "https://www.example.com/menu");
        linkJson.insert("x", 0.5);
        linkJson.insert("y", 0.2);
        linkJson.insert("w", 0.5);
        QJsonObject bobExtra;
        bobExtra.insert("widgets", QJsonArray{pollJson(), linkJson});
        QJsonArray ownStories{storyJson(9, "photo", true, ownExtra)};
        QJsonArray annStories{storyJson(1, "photo", false, annExtra), storyJson(2, "video", false)};
        QJsonArray bobStories{storyJson(3, "photo", false, bobExtra), storyJson(4, "photo", false)};
        // The store gets four groups: the user's own, two with stories and one without. The last
        // must still arrive in the store, because openHomeWithStories() compares the sizes, and is
        // then expected to be missing from the viewer and the tab.
        stories = QJsonArray{groupJson(7, "Seven", true, ownStories), groupJson(21, "Ann Lee", false, annStories),
                             groupJson(22, "Bob", false, bobStories), groupJson(23, "Nobody", false, QJsonArray())};
        setStoryVideoFactory(videos.factory());
        // The mute is static and so outlives a viewer and a test. Without this reset, a test that
        // stopped while muted would change the volume the next one starts with.
        StoryViewerScreen::setSongMuted(false);
    }
    void TearDown() override
    {
        // The installed factory points at the videos member, which dies with this fixture. Taking
        // it out here keeps a later test from calling into a destroyed object.
        setStoryVideoFactory({});
        HomeTest::TearDown();
    }

    // Opens the viewer on the store's groups `from` … at `at`, and waits for its first story.
    StoryViewerScreen *watch(QList<StoryGroup> groups, int at, std::optional<qint64> story = {})
    {
        // The group is copied out before the list is moved into the call below. The order in which
        // arguments are evaluated is not fixed, so reading it there could find the list already
        // empty. An index out of range gives a default group.
        const StoryGroup chosen = groups.value(at);
        // The coroutine is started without waiting for its end, so the test goes on while the
        // viewer is open and looks for the screen in the window's widget tree.
        startDetached(watchStories(home(), *tree->services, std::move(groups), chosen, story), "test.watch");
        StoryViewerScreen *viewer = nullptr;
        // This is EXPECT because ASSERT returns without a value and cannot be used in a function
        // that returns one. On a timeout the caller gets null, so each test checks the pointer
        // before using it.
        EXPECT_TRUE(waitUntil([&] { return (viewer = window->findChild<StoryViewerScreen *>()) != nullptr; }, 3s));
        // The result is dropped here: after 5 s the viewer is returned even if its story neither
        // loaded nor failed. A test that depends on the file has to check for it itself.
        if (viewer)
            settled(viewer);
        return viewer;
    }
    // True means the load is over, not that it worked, since a failed story counts as settled. It
    // also looks at the present state alone, so a restart of the same story needs another sign,
    // such as the number of songs made.
    bool settled(StoryViewerScreen *viewer)
    {
        return waitUntil([&] { return viewer->file() || viewer->failed(); }, 5s);
    }
    // The group without stories stays in this list, so it has three entries. The index passed to
    // watch() counts in this list: 0 is Ann and 1 is Bob.
    QList<StoryGroup> others()
    {
        QList<StoryGroup> out;
        for (const StoryGroup &g : store().stories())
            if (!g.mine)
                out.append(g);
        return out;
    }
    // The result is a list because watch() takes one. It holds the first group marked as the
    // user's own, or nothing when the store has none.
    QList<StoryGroup> own()
    {
        for (const StoryGroup &g : store().stories())
            if (g.mine)
                return {g};
        return {};
    }
    // A failed ASSERT in here leaves this helper alone and the calling test goes on, so tests
    // still check what they get from watch().
    void openHomeWithStories()
    {
        // The compact home as HomeTest opens it, with a media cache that downloads from the service.
        tree = std::make_unique<TestTree>(folder.path(), Accounts::AuthOf(), realContacts, true);
        window = std::make_unique<QWidget>();
        window->resize(420, 760);
        app = new App(*tree->services, *tree->openers, window.get());
        app->setGeometry(window->rect());
        window->show();
        // Generous: a first start on a busy machine loads its fonts cold.
        ASSERT_TRUE(waitUntil([&] { return home() != nullptr; }, 10s));
        settle();
        // The home can appear before its stories have been fetched. Waiting for as many groups as
        // the service serves, empty ones included, lets others() and own() read a filled store
        // right after this returns.
        ASSERT_TRUE(waitUntil([&] { return store().stories().size() == stories.size(); }, 10s));
    }
    // The position is a fraction of the width: in a viewer 420 wide, 0.1 is x 42 and goes back,
    // and 0.8 is x 336 and goes on. The click is delivered to the viewer itself, so a poll or link
    // lying at that point does not take it.
    void tapAt(StoryViewerScreen *viewer, double fx)
    {
        const QPoint at(int(viewer->width() * fx), viewer->storyArea().center().y());
        QTest::mouseClick(viewer, Qt::LeftButton, {}, at);
    }
    // Where the viewer stands: "group:story id".
    static QString where(StoryViewerScreen *viewer)
    {
        return QStringLiteral("%1:%2").arg(viewer->group().user.id).arg(viewer->story().id);
    }
    ui::Navigator &navigator() { return *ui::Navigator::rootOf(home()); }
    // A request counts here whatever the service answered, so this tells whether the viewer tried
    // to mark the story, not whether the mark was accepted.
    bool seenOnWire(qint64 id) { return !service.requestsTo(QStringLiteral("/v1/stories/%1/view").arg(id)).isEmpty(); }

    QJsonArray stories;
    ToyVideos videos;
    // Each toy song is 40 s long. Together with the start of 10 s in Ann's story this gives the 30
    // s from which her bar length follows.
    ToySongs songs{std::chrono::seconds(40)};
};

TEST(StoryClock, DisplayTimesAndAgo)
{
    using std::chrono::milliseconds;
    struct Case {
        StoryLoad load;
        milliseconds shown;
    };
    // A video of 45 s keeps its length, while 1 s, 60 s and an unknown length all give 30 s. A
    // photo gets 5 s, or with a song what is left of it between 5 and 15 s: 13 - 10 = 3 becomes 5,
    // 50 - 10 = 40 becomes 15, and 22 - 10 = 12 stays. A failed load gives 3 s even with a known
    // video length.
    const Case cases[] = {
        {{.video = true, .videoLength = 1s}, 30s},
        {{.video = true, .videoLength = 45s}, 45s},
        {{.video = true, .videoLength = 60s}, 30s},
        {{.video = true}, 30s},
        {{}, 5s},
        {{.song = true, .songLength = 13s, .songStart = 10s}, 5s},
        {{.song = true, .songLength = 50s, .songStart = 10s}, 15s},
        {{.song = true}, 15s},
        {{.song = true, .songLength = 22s, .songStart = 10s}, 12s},
        {{.failed = true, .video = true, .videoLength = 45s}, 3s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(storyDisplayTime(c.load), c.shown) << c.shown.count();
    // The present is taken once and passed to each call. Otherwise time passing between the lines
    // could push the 59 s case over the edge to "1 min ago".
    const Timestamp now = Timestamp::now();
    const auto ago = [&](qint64 seconds) { return Timestamp::fromMsecs(now.msecsSinceEpoch() - seconds * 1000); };
    // A negative age is a time two minutes ahead of this clock, as happens when the service's
    // clock runs fast. It must read as new and not as a negative number.
    EXPECT_EQ(storyAgo(ago(-120), now), "just now");
    EXPECT_EQ(storyAgo(ago(59), now), "just now");
    EXPECT_EQ(storyAgo(ago(59), now, true), "Just now");
    EXPECT_EQ(storyAgo(ago(60), now), "1 min ago");
    EXPECT_EQ(storyAgo(ago(3599), now), "59 min ago");
    // This is 21599 s, one second short of six hours, and shows that hours are rounded down. The
    // 3599 s case above does the same for minutes.
    EXPECT_EQ(storyAgo(ago(3600 * 5 + 3599), now), "5 h ago");
    EXPECT_EQ(seenByText(0), "Nobody has seen it yet");
    EXPECT_EQ(seenByText(1), "Seen by 1 person");
    EXPECT_EQ(seenByText(3), "Seen by 3 people");
}

// The expected path is 21:1, 21:1 again, 21:2, 22:3, back to 21:2, 22:3, 22:4 and then closed. It
// passes the start of the first group, a group border in both directions, a failed story and the
// end of the walk.
TEST_F(Viewer, TapsWalkStoriesAndGroupsAndTheEndCloses)
{
    openHomeWithStories();
    StoryViewerScreen *viewer = watch(others(), 0);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->groups().size(), 2) << "the group without stories is left out";
    EXPECT_EQ(where(viewer), "21:1");
    EXPECT_EQ(viewer->barDuration(), 15s) << "a photo whose song has 30 s left after its start";
    ASSERT_TRUE(viewer->chip() && viewer->chip()->isVisible());
    EXPECT_EQ(viewer->chip()->label(), "Night Drive · Some Band");
    ASSERT_NE(songs.last(), nullptr);
    EXPECT_EQ(songs.last()->start, 10s);
    tapAt(viewer, 0.1); // the first story of the first group starts again
    // The restart keeps the same story, so where() cannot show it. A second song player is the
    // evidence, and the next check makes sure the first one is no longer running beside it.
    ASSERT_TRUE(waitUntil([&] { return songs.made.size() == 2 && viewer->file(); }, 3s));
    EXPECT_EQ(where(viewer), "21:1");
    EXPECT_EQ(songs.running(), 1);
    tapAt(viewer, 0.8);
    ASSERT_TRUE(settled(viewer));
    EXPECT_EQ(where(viewer), "21:2");
    ASSERT_NE(viewer->video(), nullptr);
    // The length is the toy player's 8000 ms. The story's JSON carries no duration, so the bar can
    // know it only from the player.
    EXPECT_EQ(viewer->barDuration(), 8s) << "a video shows its own length";
    {
        // The top bar, the owner and the media's drawn overlay lie on a layer above the playing
        // video (a widget of its own), and that layer takes no presses.
        const QObjectList &children = viewer->children();
        // The search is limited to direct children because the stacking check below compares
        // places in the viewer's own child list. A match deeper down would have no index there.
        QWidget *layer = viewer->findChild<QWidget *>("story-over-media", Qt::FindDirectChildrenOnly);
        auto *video = viewer->findChild<widgets::FrameView *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(layer && video && video->isVisible());
        // Qt draws siblings in the order of the child list, later ones on top. A higher index for
        // the layer therefore means that it covers the video.
        EXPECT_GT(children.indexOf(layer), children.indexOf(video));
        EXPECT_EQ(layer->geometry(), viewer->rect());
        EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    EXPECT_EQ(songs.running(), 0) << "the song went with its story";
    tapAt(viewer, 0.8);
    ASSERT_TRUE(settled(viewer));
    // Story 3 is both Bob's first and his first unseen one. Going back afterwards lands on story 2
    // and not on story 1, so a group entered backwards opens at its end.
    EXPECT_EQ(where(viewer), "22:3") << "the next group opens at its first unseen story";
    tapAt(viewer, 0.1);
    ASSERT_TRUE(settled(viewer));
    EXPECT_EQ(where(viewer), "21:2") << "back goes to the previous group's last story";
    tapAt(viewer, 0.8);
    ASSERT_TRUE(settled(viewer));
    tapAt(viewer, 0.8);
    ASSERT_TRUE(settled(viewer));
    EXPECT_EQ(where(viewer), "22:4");
    EXPECT_TRUE(viewer->failed()) << "its media is gone";
    EXPECT_EQ(viewer->barDuration(), 3s);
    // The viewer deletes itself on closing, which leaves the plain pointer dangling. The QPointer
    // turns null at that moment, so it is the one to wait on.
    QPointer<StoryViewerScreen> closing(viewer);
    tapAt(viewer, 0.8);
    ASSERT_TRUE(waitUntil([&] { return !closing; }, 3s)) << "past the last story the viewer closes";
    // Both counts cover players that exist, not just those that play, so a player kept alive in
    // silence after closing would show up here.
    EXPECT_EQ(videos.live, 0);
    EXPECT_EQ(songs.live, 0);
    // Seen marks went only for the stories whose media loaded.
    EXPECT_TRUE(seenOnWire(1));
    EXPECT_TRUE(seenOnWire(2));
    EXPECT_TRUE(seenOnWire(3));
    EXPECT_FALSE(seenOnWire(4));
}

TEST_F(Viewer, HoldPausesAndHidesTheTopAndTheChipAndAFlingCloses)
{
    openHomeWithStories();
    StoryViewerScreen *viewer = watch(others(), 0);
    ASSERT_NE(viewer, nullptr);
    // The hold is to be seen as a change, so the bar must already be running. Otherwise the check
    // that it stands still could pass merely because it had not started.
    ASSERT_TRUE(waitUntil([&] { return viewer->barRunning(); }, 2s));
    const QPoint at(viewer->width() / 2, viewer->storyArea().center().y());
    // The button is pressed and left down. The viewer has to find out by itself that this is a
    // hold, so the test waits for held() instead of checking it at once.
    QTest::mousePress(viewer, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitUntil([&] { return viewer->held(); }, 2s));
    ASSERT_TRUE(waitUntil([&] { return viewer->overlayOpacity() == 0; }, 2s));
    EXPECT_FALSE(viewer->barRunning());
    EXPECT_FALSE(songs.last()->playing);
    EXPECT_TRUE(viewer->findChild<ui::Text *>("story-caption")->isVisible()) << "the caption stays";
    QTest::mouseRelease(viewer, Qt::LeftButton, {}, at);
    EXPECT_FALSE(viewer->held());
    EXPECT_EQ(where(viewer), "21:1") << "letting go of a hold is no tap";
    EXPECT_TRUE(songs.last()->playing);
    ASSERT_TRUE(waitUntil([&] { return viewer->overlayOpacity() == 1; }, 2s));

    // The video pauses too, and the mute carries to the next story's song.
    viewer->toggleSong();
    EXPECT_TRUE(StoryViewerScreen::songMuted());
    // Muting turns the volume down and leaves the player in place, so the song can keep its
    // position while it is silent.
    EXPECT_EQ(songs.last()->volume, 0);
    viewer->next();
    ASSERT_TRUE(settled(viewer));
    ASSERT_NE(viewer->video(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return viewer->video()->playing(); }, 2s));
    // hold() is called directly here, as the press itself was covered above. What matters is that
    // the video stops with it.
    viewer->hold(true);
    EXPECT_FALSE(viewer->video()->playing());
    viewer->hold(false);
    viewer->previous();
    // Coming back to Ann's photo makes a second song player. It has to start at volume 0, which
    // shows that the mute belongs to the viewer class and not to the player it was set on.
    ASSERT_TRUE(waitUntil([&] { return songs.made.size() == 2 && viewer->file(); }, 3s));
    EXPECT_EQ(songs.last()->volume, 0) << "the story mute holds across stories";
    StoryViewerScreen::setSongMuted(false);

    // A quick downward drag closes.
    QPointer<StoryViewerScreen> closing(viewer);
    // The drag goes down 200 px in five moves of 40 px, with about 10 ms after each. The short
    // waits let the events be handled one by one while keeping the movement fast enough to count
    // as a fling and not as a hold.
    QTest::mousePress(viewer, Qt::LeftButton, {}, at);
    for (int i = 1; i <= 5; ++i) {
        // The move event is built by hand so that it names the left button as held down. A move
        // without a pressed button would be plain hovering and no drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(0, 40 * i)), viewer->mapToGlobal(QPointF(at + QPoint(0, 40 * i))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewer, &move);
        QTest::qWait(10);
    }
    QTest::mouseRelease(viewer, Qt::LeftButton, {}, at + QPoint(0, 200));
    ASSERT_TRUE(waitUntil([&] { return !closing; }, 3s));
    EXPECT_EQ(songs.live, 0);
    EXPECT_EQ(videos.live, 0);
}

TEST_F(Viewer, RepliesAndVotesAndTheirFailures)
{
    openHomeWithStories();
    // A reply first has to open the private chat with the story's owner. This answer stays for the
    // whole test, and the failure registered with once() further down stands in front of it for a
    // single request.
    service.on("POST", "/v1/chats/private", FakeReply::json(QJsonObject{{"id", 70}, {"type", "private"}, {"title", "Bob"},
                                                                        {"peer", QJsonObject{{"id", 22}, {"name", "Bob"}}}}));
    StoryViewerScreen *viewer = watch(others(), 1);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(where(viewer), "22:3");
    EXPECT_EQ(viewer->replyField()->placeholderText(), "Reply to Bob…");
    // A blank reply does nothing.
    const qsizetype opens = service.requestsTo("/v1/chats/private").size();
    viewer->replyField()->setText("   ");
    test::run(viewer->sendReply());
    EXPECT_EQ(service.requestsTo("/v1/chats/private").size(), opens);
    EXPECT_EQ(viewer->messages()->currentText(), "");

    // Votes: the poll shows no results until voted; a refused vote says why and keeps the counts.
    auto *poll = viewer->findChild<PlacedStoryWidget *>("story-poll");
    ASSERT_NE(poll, nullptr);
    EXPECT_FALSE(poll->view()->showResults());
    // This refusal carries a message for people, which is shown as it stands. The next one has
    // nothing but a code, so the viewer puts "oops" into a sentence of its own.
    service.once("POST", "/v1/stories/3/vote", FakeReply::error(409, "closed", "Voting has ended"));
    test::run(viewer->vote(1));
    EXPECT_EQ(viewer->messages()->currentText(), "Voting has ended");
    service.once("POST", "/v1/stories/3/vote", FakeReply::error(500, "oops"));
    test::run(viewer->vote(1));
    EXPECT_EQ(viewer->messages()->currentText(), "Couldn't count your vote (oops).");
    // Two refused votes must leave no trace. If the vote were counted before the answer came and
    // not taken back, this would read 3 and 2.
    EXPECT_EQ(viewer->story().poll()->counts, (QList<qint64>{3, 1}));
    // Index 1 is Coffee, so its count goes from 1 to 2. The same index comes back as "my_vote",
    // which is what switches the poll to showing its results.
    service.once("POST", "/v1/stories/3/vote", FakeReply::json(QJsonObject{{"counts", QJsonArray{3, 2}}, {"my_vote", 1}}));
    test::run(viewer->vote(1));
    ASSERT_TRUE(waitUntil([&] { return viewer->story().poll()->myVote == 1; }, 2s)) << "the store's record reached the walk";
    EXPECT_TRUE(poll->view()->showResults());
    EXPECT_EQ(poll->view()->item().counts, (QList<qint64>{3, 2}));
    // The vote just made is already recorded in the story. Repeating it is answered from that
    // record, so the number of requests must stay the same.
    const qsizetype votes = service.requestsTo("/v1/stories/3/vote").size();
    test::run(viewer->vote(1));
    EXPECT_EQ(service.requestsTo("/v1/stories/3/vote").size(), votes) << "the same answer again sends nothing";

    // A reply: sent, with the story's reference; then one the service cannot take.
    viewer->replyField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return viewer->replyField()->hasFocus(); }, 2s));
    EXPECT_FALSE(viewer->barRunning()) << "the reply field keeps the story paused";
    viewer->replyField()->setText(" Nice! ");
    test::run(viewer->sendReply());
    EXPECT_EQ(viewer->replyField()->text(), "");
    EXPECT_EQ(viewer->messages()->currentText(), "Sent to Bob");
    // Sending gives up the focus, and that is what lets the bar run again after the field had
    // paused it.
    ASSERT_TRUE(waitUntil([&] { return !viewer->replyField()->hasFocus() && viewer->barRunning(); }, 2s));
    // Ann's chat is not open yet, and the service cannot open it.
    service.once("POST", "/v1/chats/private", FakeReply::error(500, "down"));
    viewer->previous();
    // From Bob's first story, going back crosses into Ann's group at its last story, 21:2. The
    // reply that follows is then meant for her, whose chat has to be opened first.
    ASSERT_TRUE(waitUntil([&] { return where(viewer) == "21:2" && viewer->file(); }, 3s));
    viewer->replyField()->setText("again");
    test::run(viewer->sendReply());
    EXPECT_EQ(viewer->messages()->currentText(), "Couldn't send the reply");
    EXPECT_EQ(viewer->replyField()->text(), "") << "the typed text is already cleared";
}

TEST_F(Viewer, OwnStoryViewersAndDeletion)
{
    openHomeWithStories();
    StoryViewerScreen *viewer = watch(own(), 0);
    ASSERT_NE(viewer, nullptr);
    auto *views = viewer->findChild<ui::Button *>("story-views");
    ASSERT_TRUE(views && views->isVisible());
    EXPECT_EQ(views->label(), "2 views");
    EXPECT_FALSE(viewer->replyField()->isVisible());
    auto *poll = viewer->findChild<PlacedStoryWidget *>("story-poll");
    ASSERT_NE(poll, nullptr);
    EXPECT_TRUE(poll->view()->showResults()) << "the owner sees the results and cannot vote";
    // The refusal happens in the viewer: no request goes out, and no vote reply is registered for
    // story 9.
    test::run(viewer->vote(0));
    EXPECT_TRUE(service.requestsTo("/v1/stories/9/vote").isEmpty());

    // The failing list comes first and uses once(), so the lasting reply registered further down
    // can take over when the sheet is opened again.
    service.once("GET", "/v1/stories/9/viewers", FakeReply::error(500, "down"));
    startDetached(viewer->showViewers(), "test.viewers");
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget *>("viewers-failed") != nullptr; }, 3s));
    // An open sheet holds the story, and closing it must let go even when its list failed to load.
    // Otherwise the story would stay paused for good.
    EXPECT_TRUE(viewer->held());
    navigator().topRoute()->pop();
    ASSERT_TRUE(waitUntil([&] { return !viewer->held(); }, 3s));

    // The votes are indexes into Tea, Coffee, Water: Cleo's 2 is Water, while Dan's 7 points past
    // the three options. He still counts in "Seen by 2 people" but gets no tag.
    service.on("GET", "/v1/stories/9/viewers",
               FakeReply::json(QJsonArray{QJsonObject{{"user", QJsonObject{{"id", 30}, {"name", "Cleo"}}}, {"viewed_at", iso(3)}, {"vote", 2}},
                                          QJsonObject{{"user", QJsonObject{{"id", 31}, {"name", "Dan"}}}, {"viewed_at", iso(90)}, {"vote", 7}}}));
    startDetached(viewer->showViewers(), "test.viewers");
    ASSERT_TRUE(waitUntil([&] { return window->findChild<ui::Text *>("viewers-heading") != nullptr; }, 3s));
    EXPECT_EQ(window->findChild<ui::Text *>("viewers-heading")->text(), "Seen by 2 people");
    const QList<QWidget *> tags = window->findChildren<QWidget *>("viewer-vote");
    ASSERT_EQ(tags.size(), 1) << "a vote past the poll's answers shows no tag";
    EXPECT_EQ(tags.first()->accessibleName(), "Water");
    navigator().topRoute()->pop();
    ASSERT_TRUE(waitUntil([&] { return !viewer->held(); }, 3s));

    // Deleting: a cancelled question keeps the story; a failed deletion still closes.
    startDetached(viewer->deleteStory(), "test.delete");
    // The question is known to be open when the top route is no longer the viewer's page and the
    // story is held. Popping before that would take away the viewer instead of the question.
    ASSERT_TRUE(waitUntil([&] { return navigator().topRoute() && navigator().topRoute()->page() != viewer->parentWidget() && viewer->held(); }, 3s));
    navigator().topRoute()->pop();
    ASSERT_TRUE(waitUntil([&] { return !viewer->held(); }, 3s));
    service.once("DELETE", "/v1/stories/9", FakeReply::error(500, "down"));
    QPointer<StoryViewerScreen> closing(viewer);
    startDetached(viewer->deleteStory(), "test.delete");
    // Home and viewer make a depth of two, so more than two means that the question lies on top of
    // them.
    ASSERT_TRUE(waitUntil([&] { return viewer->held() && navigator().depth() > 2; }, 3s));
    QWidget *confirm = nullptr;
    // The button is searched for in the whole window, since the question is a route of its own and
    // not a child of the viewer. Hidden buttons with the same label are passed over.
    for (ui::Button *button : window->findChildren<ui::Button *>())
        if (button->label() == "Delete" && button->isVisible())
            confirm = button;
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
    ASSERT_TRUE(waitUntil([&] { return !closing; }, 3s));
    // Exactly one request shows two things: the cancelled question sent nothing, and the failed
    // deletion was not tried again before the viewer closed.
    EXPECT_EQ(service.requestsTo("/v1/stories/9").size(), 1);
}

TEST_F(Viewer, TheOwnBarsButtonsAndEscape)
{
    openHomeWithStories();
    service.on("GET", "/v1/stories/9/viewers", FakeReply::json(QJsonArray{}));
    StoryViewerScreen *viewer = watch(own(), 0);
    ASSERT_NE(viewer, nullptr);
    // A failed ASSERT inside this lambda ends the lambda and not the test. The button's name is
    // printed because the call is used for several buttons.
    const auto click = [&](const char *name) {
        auto *button = viewer->findChild<ui::Button *>(QLatin1String(name));
        ASSERT_TRUE(button && button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    click("story-views");
    ASSERT_TRUE(waitUntil([&] { return window->findChild<ui::Text *>("viewers-heading") != nullptr; }, 3s));
    EXPECT_EQ(window->findChild<ui::Text *>("viewers-heading")->text(), "Nobody has seen it yet");
    EXPECT_TRUE(viewer->held());
    navigator().topRoute()->pop();
    // Waiting for the transition as well keeps the next click from landing while the sheet is
    // still sliding away.
    ASSERT_TRUE(waitUntil([&] { return !viewer->held() && !navigator().isTransitioning(); }, 3s));

    // "Add" closes the viewer first, then asks for the new story's source on the screen beneath.
    QPointer<StoryViewerScreen> closing(viewer);
    click("story-add");
    ASSERT_TRUE(waitUntil([&] { return !closing && window->findChild<QWidget *>("new-story-sheet") != nullptr; }, 3s));
    navigator().topRoute()->pop();
    // A depth of one means that the home alone is left, so the viewer opened next starts from the
    // same ground as the first.
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget *>("new-story-sheet") == nullptr && navigator().depth() == 1; }, 3s));

    // Escape closes someone else's story as well.
    viewer = watch(others(), 0);
    ASSERT_NE(viewer, nullptr);
    closing = viewer;
    viewer->setFocus();
    QTest::keyClick(viewer, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !closing; }, 3s));
    EXPECT_EQ(songs.live, 0);
}

TEST_F(Viewer, QuickSwitchesLeaveOneVideoAndOneSong)
{
    // Every load waits until the test lets it go, so five switches overlap inside one load.
    openHomeWithStories();
    StoryViewerScreen *viewer = watch(others(), 0);
    ASSERT_NE(viewer, nullptr);
    // Even steps go on and odd ones go back, so the stories asked for are 21:2, 21:1, 21:2, 21:1
    // and 21:2. The loop does not wait in between, so new switches come in before earlier loads
    // have ended.
    for (int i = 0; i < 5; ++i)
        i % 2 == 0 ? viewer->next() : viewer->previous();
    ASSERT_TRUE(waitUntil([&] { return viewer->file() && viewer->video(); }, 5s));
    // The right story is already showing at this point. The extra time lets loads of overtaken
    // switches finish, so a player they wrongly start would be there to be counted.
    QTest::qWait(200);
    EXPECT_EQ(where(viewer), "21:2");
    EXPECT_EQ(videos.live, 1);
    EXPECT_EQ(songs.running(), 0);
    EXPECT_EQ(viewer->barDuration(), 8s) << "the bar is the newest story's";
    // The same is checked in the other direction: leaving the video must destroy its player, and
    // the photo must end up with one running song despite the switches before.
    viewer->previous();
    ASSERT_TRUE(waitUntil([&] { return viewer->file() && !viewer->video(); }, 5s));
    QTest::qWait(200);
    EXPECT_EQ(videos.live, 0);
    EXPECT_EQ(songs.running(), 1);
}

} // namespace

namespace {

TEST_F(Viewer, NewStoryStartsTheEditorOrSaysWhyNot)
{
    openHomeWithStories();
    test::FakeFilePicker picker;
    const auto sheet = [&] { return window->findChild<QWidget *>("new-story-sheet"); };
    // The sheet must be open and at rest before a row is pressed, since the click goes to the
    // row's place. The picker's answer has to be set before calling this, because choosing a row
    // asks for it.
    const auto choose = [&](const char *row) {
        EXPECT_TRUE(waitUntil([&] { return sheet() && !navigator().isTransitioning(); }, 3s));
        QWidget *target = sheet() ? sheet()->findChild<QWidget *>(QLatin1String(row)) : nullptr;
        ASSERT_NE(target, nullptr) << row;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    };
    const auto gone = [&] { return waitUntil([&] { return !sheet() && navigator().depth() == 1; }, 3s); };

    // Dismissed: nothing further.
    startDetached(newStory(home(), *tree->services), "test.new");
    EXPECT_TRUE(waitUntil([&] { return sheet() != nullptr; }, 3s));
    navigator().topRoute()->pop();
    EXPECT_TRUE(gone());
    EXPECT_TRUE(picker.asked.isEmpty());

    // No camera: the failure notice, the caller as it was.
    picker.answer(test::FakeFilePicker::Fail{});
    startDetached(newStory(home(), *tree->services), "test.new");
    choose("story-source-camera");
    EXPECT_TRUE(gone());
    // This is the whole list of questions so far, so it also proves that the dismissed sheet above
    // never reached the picker.
    EXPECT_EQ(picker.asked, QStringList{"photo"});
    EXPECT_TRUE(waitUntil([&] { return app->notices().currentText() == "Couldn't open that. Try another one."; }, 3s))
        << app->notices().currentText().toStdString();

    // A cancelled video pick ends quietly.
    picker.answer(QStringList{});
    startDetached(newStory(home(), *tree->services), "test.new");
    choose("story-source-video");
    EXPECT_TRUE(gone());

    // Several photos: the editor opens in story mode on the first only.
    QTemporaryDir files;
    QStringList paths;
    for (const char *name : {"a.png", "b.png"}) {
        paths << files.filePath(name);
        QFile out(paths.last());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(solid(QColor(200, 60, 60), 60, 80));
    }
    picker.answer(paths);
    startDetached(newStory(home(), *tree->services), "test.new");
    choose("story-source-photo");
    MediaEditorScreen *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = window->findChild<MediaEditorScreen *>()) != nullptr; }, 5s));
    EXPECT_TRUE(editor->state().story());
    EXPECT_NE(editor->findChild<QWidget *>("editor-share"), nullptr);
    // The check looks at the outbox directory itself: two photos were picked and one file may
    // remain. It waits, as the surplus copy can be removed after the editor has appeared.
    EXPECT_TRUE(waitUntil([&] { return QDir(outboxDir()).entryList(QDir::Files).size() == 1; }, 3s))
        << "the second photo's copy went";
}

// This test saves pictures for a person to look at and does not compare them with anything. Its
// assertions are there to make sure that the right screens were reached.
TEST_F(Viewer, Pictures)
{
    openHomeWithStories();
    const QString shots = QStringLiteral(QUILLMAR_SHOTS_DIR);
    QDir().mkpath(shots);
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        const QString suffix = mode == ThemeMode::Dark ? "-dark.png" : "-light.png";
        theme().set(mode);
        settle(400ms);
        // The story is named because the first pass marks story 3 as seen. By the rule of opening
        // at the first unseen story, the dark pass could otherwise start at story 4, which has
        // neither poll nor link.
        StoryViewerScreen *viewer = watch(others(), 1, 3);
        ASSERT_NE(viewer, nullptr);
        viewer->hold(true); // still, for the picture
        viewer->hold(false);
        settle(500ms);
        // The held picture is taken 200 ms into the hold, so that the top overlay has had time to
        // fade, and the plain one after letting go and waiting for it to come back.
        viewer->hold(true);
        settle(200ms);
        window->grab().save(QDir(shots).filePath("viewer-poll-link-held" + suffix));
        viewer->hold(false);
        settle(500ms);
        window->grab().save(QDir(shots).filePath("viewer-poll-link" + suffix));
        startDetached(viewer->openLink("https://www.example.com/menu"), "test.link");
        settle(500ms);
        window->grab().save(QDir(shots).filePath("viewer-open-link" + suffix));
        navigator().topRoute()->pop();
        settle(400ms);
        viewer->leave();
        settle(400ms);

        viewer = watch(own(), 0);
        ASSERT_NE(viewer, nullptr);
        settle(500ms);
        window->grab().save(QDir(shots).filePath("viewer-own" + suffix));
        // One viewer voted and the other did not, so the sheet's picture shows a row with a vote
        // tag, here Tea for index 0, beside a row without one.
        service.on("GET", "/v1/stories/9/viewers",
                   FakeReply::json(QJsonArray{QJsonObject{{"user", QJsonObject{{"id", 30}, {"name", "Cleo"}}}, {"viewed_at", iso(3)}, {"vote", 0}},
                                              QJsonObject{{"user", QJsonObject{{"id", 31}, {"name", "Dan Brown"}}}, {"viewed_at", iso(90)}}}));
        startDetached(viewer->showViewers(), "test.viewers");
        settle(600ms);
        window->grab().save(QDir(shots).filePath("viewers-sheet" + suffix));
        navigator().topRoute()->pop();
        settle(400ms);
        viewer->leave();
        settle(400ms);

        startDetached(newStory(home(), *tree->services), "test.new");
        settle(500ms);
        window->grab().save(QDir(shots).filePath("new-story-sheet" + suffix));
        navigator().topRoute()->pop();
        settle(400ms);
    }
}

} // namespace

namespace {

TEST(StoryRings, SizesAndTheSharedClock)
{
    struct Case {
        double radius, ring, gap, inner;
    };
    // The inner radius is what ring and gap leave over: 26 - 2.21 - 1.95 = 21.84. Radii 10 and 20
    // get the same 2.0 and 1.8, so small avatars do not get an ever thinner ring.
    for (const Case &c : {Case{20, 2.0, 1.8, 16.2}, Case{26, 2.21, 1.95, 21.84}, Case{64, 4.0, 3.5, 56.5}, Case{10, 2.0, 1.8, 6.2}}) {
        const RingSizes sizes = ringSizes(c.radius);
        EXPECT_NEAR(sizes.ring, c.ring, 1e-9) << c.radius;
        EXPECT_NEAR(sizes.gap, c.gap, 1e-9) << c.radius;
        EXPECT_NEAR(sizes.inner, c.inner, 1e-9) << c.radius;
    }
    RingClock &clock = RingClock::instance();
    // The clock is shared by the whole process and other rings may already hold it. All counts are
    // therefore compared with this starting number and not with zero.
    const int before = clock.holders();
    {
        StoryRing ring(RingState::fresh, new QWidget, 2, 2);
        EXPECT_TRUE(ring.turning());
        EXPECT_TRUE(clock.running());
        EXPECT_EQ(clock.holders(), before + 1);
        // The ring lets go of the clock when its state changes, not just when it is destroyed, and
        // takes hold again when it turns fresh. Each change must move the count by exactly one.
        ring.setState(RingState::seen);
        EXPECT_FALSE(ring.turning()) << "a seen ring lets the clock go";
        EXPECT_EQ(clock.holders(), before);
        ring.setState(RingState::fresh);
        EXPECT_EQ(clock.holders(), before + 1);
        StoryRing still(RingState::none, new QWidget, 2, 2);
        EXPECT_FALSE(still.turning());
        // The ring and the gap are 2 each on every side, so the widget is 2 * (2 + 2) = 8 larger
        // than its child. The space stays with no ring, so the layout does not jump when one
        // appears.
        EXPECT_EQ(still.sizeHint() - still.child()->sizeHint(), QSize(8, 8)) << "no ring keeps the ring's space";
    }
    EXPECT_EQ(clock.holders(), before) << "a ring that goes lets the clock go";
    // When other rings held the clock before this test it rightly goes on running, so its stopping
    // can be checked only if nobody did.
    if (before == 0) {
        EXPECT_FALSE(clock.running());
    }
}

TEST_F(Viewer, AvatarsRingAndOpenTheirStories)
{
    openHomeWithStories();
    QList<double> asked;
    // The builder notes the radius it was asked for. With a ring the picture must shrink to fit
    // inside, and without one it gets the full radius.
    const auto builder = [&](double radius, QWidget *parent) -> QWidget * {
        asked << radius;
        auto *plain = new QWidget(parent);
        plain->setObjectName("plain");
        return plain;
    };
    auto *host = new QWidget(home()); // on the home, under the window's navigator
    host->setGeometry(0, 120, 300, 140);
    auto *ann = new StoryAvatar(*tree->services, 21, 26, builder, true, host);
    auto *stranger = new StoryAvatar(*tree->services, 99, 64, builder, true, host);
    auto *me = new StoryAvatar(*tree->services, 7, 20, builder, true, host);
    stranger->move(100, 0);
    me->move(240, 0);
    host->show();
    host->raise();
    ASSERT_NE(ann->ring(), nullptr);
    // Ann's stories 1 and 2 both start unseen, so her ring is fresh and turns. User 99 has no
    // group at all, and user 7 has one that is marked as the user's own.
    EXPECT_EQ(ann->ring()->state(), RingState::fresh);
    EXPECT_TRUE(ann->ring()->turning());
    EXPECT_EQ(ann->size(), QSize(52, 52)) << "the ring stays within the avatar's size";
    EXPECT_EQ(stranger->ring(), nullptr);
    EXPECT_EQ(me->ring(), nullptr) << "the user's own stories never ring";
    ASSERT_EQ(asked.size(), 3);
    // The builder ran once per avatar in the order they were made: Ann, the stranger, the user.
    // Ann's 26 becomes 21.84 inside her ring, so ring and picture together still fill 52 px.
    EXPECT_NEAR(asked[0], 21.84, 1e-9);
    EXPECT_EQ(asked[1], 64);
    EXPECT_EQ(asked[2], 20);

    // A tap on the stranger does nothing; on Ann it opens her stories.
    QTest::mouseClick(stranger, Qt::LeftButton, {}, QPoint(2, 2));
    // The absence of a viewer cannot be waited for, so the test gives it a moment to appear before
    // checking that it did not.
    QTest::qWait(50);
    EXPECT_EQ(window->findChild<StoryViewerScreen *>(), nullptr);
    QObject::connect(ann, &StoryAvatar::opened, [] {});
    QTest::mouseClick(ann, Qt::LeftButton, {}, QPoint(1, 1)); // a corner opens too
    StoryViewerScreen *viewer = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (viewer = window->findChild<StoryViewerScreen *>()) != nullptr; }, 3s));
    EXPECT_EQ(viewer->groups().size(), 1);
    EXPECT_EQ(viewer->group().user.id, 21);
    // Watching both of Ann's stories turns her ring still, while the viewer is open.
    ASSERT_TRUE(settled(viewer));
    viewer->next();
    // The ring's pointer is tested again on each turn, as the avatar may replace its ring while
    // the seen marks come in.
    ASSERT_TRUE(waitUntil([&] { return ann->ring() && ann->ring()->state() == RingState::seen; }, 5s));
    EXPECT_FALSE(ann->ring()->turning());
    viewer->leave();
}

TEST_F(Viewer, ChatListRowsAndTheHeaderRing)
{
    QJsonObject team = shellChat(3, "group", "Team", 0, /*muted*/ true);
    team.insert("verified", true);
    chats = QJsonArray{shellChat(1, "private", "Ann Lee"), shellChat(2, "private", "Helper", 0, false, true), team};
    QJsonArray annStories{storyJson(1, "photo", false)};
    QJsonArray botStories{storyJson(2, "photo", false)};
    // These groups belong to users 101 and 102. The click on the row of chat 1 is expected to open
    // the stories of user 101, so these ids must match the peers of the chats made above.
    stories = QJsonArray{groupJson(101, "Ann Lee", false, annStories), groupJson(102, "Helper", false, botStories)};
    openHomeWithStories();
    ASSERT_TRUE(waitUntil([&] { return store().chats().size() == 3 && store().stories().size() == 2; }, 5s));
    settle(300ms);
    const QString shots = QStringLiteral(QUILLMAR_SHOTS_DIR);
    QDir().mkpath(shots);
    // The rings in the list, light and dark.
    const auto bothThemes = [&](const QString &name) {
        QTest::mouseMove(window.get(), QPoint(window->width() / 2, window->height() / 2)); // no tooltip in the picture
        for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            theme().set(mode);
            settle(400ms);
            window->grab().save(QDir(shots).filePath(name + (mode == ThemeMode::Dark ? "-dark.png" : "-light.png")));
        }
        theme().set(ThemeMode::Light);
        settle(300ms);
    };
    bothThemes("list-rings");
    auto *list = home()->findChild<home::ChatListView *>("list-all");
    ASSERT_NE(list, nullptr);
    const int row = list->rowOfChat(1);
    ASSERT_GE(row, 0);
    QWidget *viewport = list->listView()->viewport();
    const QRect rect = list->listView()->visualRect(row);
    // The click lands 40 px from the row's left edge, at half its height. The bot's row further
    // down is clicked at the same offset, so the different result comes from the ring and not from
    // the place.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(rect.left() + 14 + 26, rect.center().y()));
    StoryViewerScreen *viewer = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (viewer = window->findChild<StoryViewerScreen *>()) != nullptr; }, 3s))
        << "a click on the ring opens the peer's stories";
    EXPECT_EQ(viewer->group().user.id, 101);
    QPointer<StoryViewerScreen> closing(viewer);
    viewer->leave();
    ASSERT_TRUE(waitUntil([&] { return !closing; }, 3s));
    settle(300ms);
    // The bot's row has no ring: its avatar opens the chat.
    const QRect botRect = list->listView()->visualRect(list->rowOfChat(2));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(botRect.left() + 14 + 26, botRect.center().y()));
    ASSERT_TRUE(waitUntil([&] { return window->findChild<ChatScreen *>() != nullptr; }, 3s));
    // Helper has a story in the store, but opening the chat must not open the viewer as well.
    EXPECT_EQ(window->findChild<StoryViewerScreen *>(), nullptr);
    navigator().pop();
    settle(500ms);

    // The chat's header: the avatar with Ann's ring opens her stories; a muted, verified chat shows both marks.
    tree->services->chats().openChat(home(), 1);
    ChatScreen *screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = window->findChild<ChatScreen *>()) != nullptr; }, 3s));
    settle(500ms);
    auto *avatar = screen->findChild<StoryAvatar *>("header-avatar");
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(avatar->ring(), nullptr);
    EXPECT_EQ(avatar->radius(), 20);
    // Ann's chat is neither verified nor muted. The two marks exist in the header and are merely
    // hidden, so the test asks for their visibility and not for their absence.
    EXPECT_FALSE(screen->findChild<QWidget *>("header-verified")->isVisible());
    EXPECT_FALSE(screen->findChild<QWidget *>("header-muted")->isVisible());
    bothThemes("header-ring");
    QTest::mouseClick(avatar, Qt::LeftButton, {}, avatar->rect().center());
    ASSERT_TRUE(waitUntil([&] { return window->findChild<StoryViewerScreen *>() != nullptr; }, 3s));
    QPointer<StoryViewerScreen> open(window->findChild<StoryViewerScreen *>());
    open->leave();
    ASSERT_TRUE(waitUntil([&] { return !open; }, 3s));
    navigator().pop();
    settle(500ms);
    tree->services->chats().openChat(home(), 3);
    // The title is checked too, because a screen from the chat opened before may still be found in
    // the window. Without it the wait could end on Ann's header.
    ASSERT_TRUE(waitUntil([&] { return (screen = window->findChild<ChatScreen *>()) != nullptr && screen->title() == "Team"; }, 3s));
    settle(500ms);
    QWidget *seal = screen->findChild<QWidget *>("header-verified");
    QWidget *speaker = screen->findChild<QWidget *>("header-muted");
    ASSERT_TRUE(seal && speaker);
    EXPECT_TRUE(seal->isVisible());
    EXPECT_TRUE(speaker->isVisible());
    EXPECT_LT(seal->geometry().right(), speaker->geometry().left()) << "the seal, then the speaker, after the title";
    EXPECT_EQ(screen->findChild<StoryAvatar *>("header-avatar")->ring(), nullptr) << "a group carries no ring";
    bothThemes("header-muted-verified");
}

} // namespace

namespace {

TEST(StoriesTabSections, OwnNewAndSeenWithoutEmptyGroups)
{
    // Story ids are the group's id times ten plus the position, so group 3 gets 30 and 31.
    // Positions past the end of the views list get no value at all, which is not the same as zero
    // views.
    const auto group = [](qint64 id, bool mine, QList<bool> seen, QList<std::optional<qint64>> views = {}) {
        StoryGroup g;
        g.user.id = id;
        g.mine = mine;
        for (int i = 0; i < seen.size(); ++i)
            g.stories.append(Story{.id = id * 10 + i, .seen = seen[i], .views = views.value(i)});
        return g;
    };
    // Group 1 has one unseen story left and counts as new, group 3 has none and counts as seen,
    // and group 2 is empty and goes nowhere. Groups 7 and 8 are both own: the first is taken, and
    // the unseen one in 8 does not make it new.
    const StoriesTab::Sections sections =
        StoriesTab::sectionsOf({group(1, false, {true, false}), group(2, false, {}), group(7, true, {true}),
                                group(3, false, {true, true}), group(8, true, {false})});
    ASSERT_TRUE(sections.own);
    EXPECT_EQ(sections.own->user.id, 7) << "the first own group";
    ASSERT_EQ(sections.unwatched.size(), 1);
    EXPECT_EQ(sections.unwatched[0].user.id, 1);
    ASSERT_EQ(sections.watched.size(), 1) << "a group without stories is neither new nor seen";
    EXPECT_EQ(sections.watched[0].user.id, 3);
    EXPECT_EQ(myStoryLine(group(7, true, {true})), QStringLiteral("1 story  ·  0 views"));
    EXPECT_EQ(myStoryLine(group(7, true, {true, true, false}, {1, std::nullopt, 0})), QStringLiteral("3 stories  ·  1 view"));
    EXPECT_EQ(myStoryLine(group(7, true, {true, true}, {2, 3})), QStringLiteral("2 stories  ·  5 views"));
}

TEST_F(Viewer, TheStoriesTabFollowsWhatTheViewerMarksSeen)
{
    openHomeWithStories();
    EXPECT_TRUE(home()->storiesDot());
    clickPage(1);
    settle(300ms);
    auto *tab = home()->findChild<StoriesTab *>();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(home()->storyButton() && home()->storyButton()->isVisible());
    EXPECT_EQ(home()->storyButton()->accessibleName(), "New story");
    EXPECT_FALSE(home()->newButton()->isVisible());
    const auto lineOf = [&](const char *row) {
        QWidget *w = tab->findChild<QWidget *>(QLatin1String(row));
        auto *line = w ? w->findChild<ui::Text *>("story-row-line") : nullptr;
        return line ? line->text() : QStringLiteral("<none>");
    };
    EXPECT_EQ(lineOf("my-story"), QStringLiteral("1 story  ·  2 views"));
    // The plus belongs to the state without own stories, as the test of the empty tab shows, so it
    // must be absent here.
    EXPECT_EQ(tab->findChild<QWidget *>("my-story-plus"), nullptr);
    EXPECT_EQ(lineOf("story-row-21"), QStringLiteral("5 min ago  ·  2 stories"));
    EXPECT_EQ(tab->findChild<QWidget *>("story-row-23"), nullptr) << "the group without stories has no row";
    EXPECT_EQ(tab->findChild<QWidget *>("stories-seen"), nullptr);
    EXPECT_EQ(tab->findChild<QWidget *>("stories-empty"), nullptr);

    // Ann's row opens the viewer on "New" only; watching both her stories moves her to "Seen".
    QWidget *ann = tab->findChild<QWidget *>("story-row-21");
    QTest::mouseClick(ann, Qt::LeftButton, {}, ann->rect().center());
    StoryViewerScreen *viewer = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (viewer = window->findChild<StoryViewerScreen *>()) != nullptr; }, 3s));
    EXPECT_EQ(viewer->groups().size(), 2) << "the New section's people";
    ASSERT_TRUE(settled(viewer));
    viewer->next();
    // The section and the row are looked up afresh on each turn, as the "Seen" section did not
    // exist before. Finding the row inside that section, and not just in the tab, is what proves
    // the move.
    ASSERT_TRUE(waitUntil([&] {
        QWidget *seen = tab->findChild<QWidget *>("stories-seen");
        return seen && seen->findChild<QWidget *>("story-row-21");
    }, 5s)) << "moved while the viewer is still open";
    EXPECT_TRUE(home()->storiesDot()) << "Bob's stories are still new";
    viewer->leave();
    const QString shots = QStringLiteral(QUILLMAR_SHOTS_DIR);
    QDir().mkpath(shots);
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        settle(500ms);
        window->grab().save(QDir(shots).filePath(mode == ThemeMode::Dark ? "tab-dark.png" : "tab-light.png"));
    }
    // The camera button starts a new story.
    QWidget *camera = home()->storyButton();
    QTest::mouseClick(camera, Qt::LeftButton, {}, camera->rect().center());
    EXPECT_TRUE(waitUntil([&] { return window->findChild<QWidget *>("new-story-sheet") != nullptr; }, 3s));
}

TEST_F(Viewer, TheStoriesTabWithoutStories)
{
    // The array is replaced before the home opens, so the first load already brings this. One
    // empty group remains in it, to tell a group without stories from no group at all.
    stories = QJsonArray{groupJson(23, "Nobody", false, QJsonArray())};
    openHomeWithStories();
    EXPECT_FALSE(home()->storiesDot()) << "a group without stories is not new";
    clickPage(1);
    settle(300ms);
    auto *tab = home()->findChild<StoriesTab *>();
    ASSERT_NE(tab, nullptr);
    QWidget *mine = tab->findChild<QWidget *>("my-story");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->findChild<ui::Text *>("story-row-line")->text(), "Share a photo or video for 24 hours");
    EXPECT_NE(tab->findChild<QWidget *>("my-story-plus"), nullptr);
    EXPECT_NE(tab->findChild<QWidget *>("stories-empty"), nullptr);
    EXPECT_EQ(tab->findChild<QWidget *>("stories-new"), nullptr);
    // A tap on "My story" without stories starts a new one.
    QTest::mouseClick(mine, Qt::LeftButton, {}, QPoint(100, mine->height() / 2));
    EXPECT_TRUE(waitUntil([&] { return window->findChild<QWidget *>("new-story-sheet") != nullptr; }, 3s));
    const QString shots = QStringLiteral(QUILLMAR_SHOTS_DIR);
    settle(400ms);
    navigator().topRoute()->pop();
    settle(400ms);
    window->grab().save(QDir(shots).filePath("tab-empty-light.png"));

    // Pulling the page down reloads the stories: a failed reload leaves the page as it was, a
    // good one brings Ann's new story in.
    auto *page = tab->findChild<ui::ScrollPage *>();
    ASSERT_NE(page, nullptr);
    QAbstractScrollArea *area = page->scrollArea();
    // The press starts 40 px below the top of the viewport, six moves of 40 px take it down by 240
    // px, and the release follows there. The release reports no held buttons, as Qt does once the
    // last one is up.
    const auto pull = [&] {
        QWidget *viewport = area->viewport();
        const QPointF from(viewport->width() / 2.0, 40);
        const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int i = 1; i <= 6; ++i)
            send(QEvent::MouseMove, from + QPointF(0, 40 * i), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPointF(0, 240), Qt::NoButton);
    };
    // The home has already loaded the stories while opening, so the reload is recognised as one
    // request more than this.
    const qsizetype loads = service.requestsTo("/v1/stories").size();
    service.once("GET", "/v1/stories", FakeReply::error(500, "down"));
    pull();
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/stories").size() == loads + 1; }, 3s));
    // The request being sent does not mean its answer has been dealt with. The pause gives the
    // failure time to act on the page before the page is checked.
    settle(300ms);
    EXPECT_NE(tab->findChild<QWidget *>("stories-empty"), nullptr) << "a failed refresh leaves the list as it was";
    // The new list is set only after the failing request has gone out, so it can reach the page
    // through the second pull alone.
    stories = QJsonArray{groupJson(21, "Ann Lee", false, QJsonArray{storyJson(1, "photo", false)})};
    // The second pull must wait for the first refresh to end, or it could fall into the one still
    // running and start no load of its own.
    ASSERT_TRUE(waitUntil([&] { return !tab->findChild<ui::PullToRefresh *>() || !tab->findChild<ui::PullToRefresh *>()->refreshing(); }, 3s));
    pull();
    ASSERT_TRUE(waitUntil([&] {
        QWidget *fresh = tab->findChild<QWidget *>("stories-new");
        return fresh && fresh->findChild<QWidget *>("story-row-21");
    }, 5s));
    EXPECT_EQ(tab->findChild<QWidget *>("stories-empty"), nullptr);
    EXPECT_TRUE(home()->storiesDot());
}

} // namespace
