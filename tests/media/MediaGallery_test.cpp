// The media gallery over a store filled through the fake service, which also answers the shared
// media pages and counts: what it opens on, what loads add (and leave out), where a direction
// ends, failed loads tried again, older items arriving under a zoomed or playing page, at most
// three players over a long gallery, keys and arrows at both ends, drag to close, zoom, the
// position label, when the start photo flies back into its tile, and the app's type for its texts.
#include "screens/media/MediaGalleryScreen.h"
#include "screens/media/PhotoFlight.h"

#include "media/PhotoLoader.h"
#include "screens/media/VideoView.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Button.h"

#include "state/ChatStoreFixture.h"
#include "support/RunTask.h"
#include "ui/Tooltip.h"

#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Drives a real MediaGalleryScreen over a store and a fake HTTP service, with toy video players in
// place of real ones. A test in the fixture fills the store with hold(), queues the answers for
// the shared media pages, sets the count and then opens the screen, whose requests use up those
// answers. The queues and the count are read when a request arrives, so what a load should find
// must be in place before that load starts. This counter follows the toy players' lifetimes across
// the whole process, not per test.
int livePlayers = 0;

// Plays nothing: it keeps a flag and a position and reports fixed values for the rest. It counts
// as initialised from construction, so a page can start it without any real media, and the bytes
// the tests serve as video need not be playable.
class ToyPlayer : public VideoPlayer {
public:
    ToyPlayer() { ++livePlayers; }
    ~ToyPlayer() override { --livePlayers; }
    QCoro::Task<> initialise() override { co_return; }
    bool initialised() const override { return true; }
    // The signal comes after the flag is set, so a listener that asks playing() from its slot sees
    // the new state. seek() changes the position without any signal.
    void play() override { on = true; Q_EMIT changed(); }
    void pause() override { on = false; Q_EMIT changed(); }
    void seek(qint64 ms) override { pos = ms; }
    void setSpeed(double) override {}
    void setVolume(double) override {}
    bool playing() const override { return on; }
    qint64 position() const override { return pos; }
    qint64 duration() const override { return 60000; }
    double speed() const override { return 1; }
    double volume() const override { return 1; }
    QSize size() const override { return {64, 48}; }
    const QImage &frame() const override { return picture; }
    bool on = false;
    qint64 pos = 0;
    QImage picture;
};

// A media message as the service sends it; `what` picks the kind of item.
QJsonObject mediaJson(qint64 seq, const QString &what = "photo", const QString &text = {})
{
    // The remainder keeps the last argument within 0 to 59 however large seq is; the filler
    // messages use numbers from 1000 up.
    QJsonObject m = messageJson(1, seq, 9, text, int(seq % 60));
    // An unlisted word, "deleted" included, falls through to a plain photo, and the flags are
    // added further down. So a deleted item differs from a good photo in its flag alone.
    const bool video = what == "video" || what == "animated" || what == "note";
    m.insert("kind", video ? "video" : what == "sticker" ? "sticker" : "photo");
    // The media id is "f" plus the message number, so a test can serve or store the file of
    // message 11 as f11. The 400 by 300 size gives each item the 4:3 shape that the fly-back boxes
    // are worked out from.
    QJsonObject media{{"id", QString("f%1").arg(seq)}, {"kind", video ? "video" : "photo"}, {"size", 100},
                      {"width", 400}, {"height", 300}, {"animated", what == "animated"}, {"note", what == "note"}};
    m.insert("media", media);
    if (what == "deleted")
        m.insert("deleted", true);
    // The sticker still carries the media object built above, so leaving it out of the gallery has
    // to rest on more than media being present.
    if (what == "sticker")
        m.insert("extra", QJsonObject{{"sticker", QJsonObject{{"id", 5}, {"set_id", 1}, {"emoji", "x"}, {"url", "/s/5"}}}});
    return m;
}

// Tests control paging through two queues, one for each direction. A queued page is answered once,
// a queued nullopt becomes a 500 error, and an empty queue answers an empty list, which reads as
// the end of that direction.
class GalleryTest : public ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        // The value is saved before it is overwritten, so TearDown can put it back and later tests
        // in the same process do not see this test's temporary folder.
        previousHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        // Without a value in counted this route fails, and that is the default, so a test that
        // wants a position label has to set one.
        service.on("GET", "/v1/chats/1/shared/counts", [this](const FakeRequest &) {
            return counted ? FakeReply::json(QJsonObject{{"media", *counted}})
                           : FakeReply::error(500, "down");
        });
        service.on("GET", "/v1/chats/1/shared", [this](const FakeRequest &request) {
            const QUrlQuery query(QUrl(request.path).query());
            // A request with before_seq is for older items; one without it takes its answer from
            // the newer queue.
            const bool older = query.hasQueryItem("before_seq");
            // This must stay a reference: the pop below has to shorten the fixture's own queue, or
            // the same page would be served to each request.
            std::deque<std::optional<QJsonArray>> &queue = older ? olderPages : newerPages;
            if (queue.empty())
                return FakeReply::json(QJsonArray());
            std::optional<QJsonArray> page = queue.front();
            queue.pop_front();
            return page ? FakeReply::json(*page) : FakeReply::error(500, "down");
        });
    }
    void TearDown() override
    {
        ChatStoreTest::TearDown();
        qputenv("QUILLMAR_HOME", previousHome);
    }
    // The store holds these messages of chat 1.
    void hold(const QList<QJsonObject> &messages)
    {
        // The messages must be given oldest first, because the chat's newest number is taken from
        // the last of them. An empty list gives 0.
        QJsonArray page;
        for (const QJsonObject &m : messages)
            page.append(m);
        serviceChats = QJsonArray{chatJson(1, "group", messages.isEmpty() ? 0 : messages.last()["seq"].toInteger())};
        service.on("GET", "/v1/chats/1/messages", FakeReply::json(page));
        // The chat list and the message route are set up before going online, so the store finds
        // them when it asks. The load is then run to its end, which lets held() be used as soon as
        // hold() returns.
        startOnline(42);
        run(store->room(1)->loadMessages());
    }
    // Returns null when the number is not held. An unsent message has no seq, and an empty
    // optional never equals a number, so it cannot match.
    MessagePtr held(qint64 seq)
    {
        for (const MessagePtr &m : store->room(1)->messages())
            if (m->seq == seq)
                return m;
        return nullptr;
    }
    std::unique_ptr<MediaGalleryScreen> open(MessagePtr start)
    {
        // The factory ignores its argument and makes a new ToyPlayer each time, which is how
        // livePlayers comes to count the gallery's players.
        MediaGalleryScreen::Deps deps{*store, api, cache, photos, [](const QString &) {
                                          return std::unique_ptr<VideoPlayer>(new ToyPlayer);
                                      }};
        auto screen = std::make_unique<MediaGalleryScreen>(std::move(deps), std::move(start));
        // The tests' coordinates and expected boxes rest on this size: (300, 200) is the centre,
        // and one page step is 600 px.
        screen->resize(600, 400);
        screen->show();
        return screen;
    }
    static QList<qint64> seqs(const MediaGalleryScreen &screen)
    {
        // An item without a number shows up as -1 rather than being dropped, so the list keeps the
        // same length and order as the gallery's items.
        QList<qint64> out;
        for (const MessagePtr &m : screen.items())
            out.append(m->seq.value_or(-1));
        return out;
    }
    // The filler is made of deleted photos, which the gallery leaves out but which still count
    // towards the length of the page. Two real messages and 38 fillers make a full page of 40.
    static QJsonArray pageOf(std::initializer_list<QJsonObject> messages, int fill = 0, qint64 fillFrom = 0)
    {
        QJsonArray page;
        for (const QJsonObject &m : messages)
            page.append(m);
        for (int i = 0; i < fill; ++i)
            page.append(mediaJson(fillFrom + i, "deleted"));
        return page;
    }
    // Objects handed to deleteLater() can outlive a nested event loop, since Qt deletes them on
    // return to an outer one. Sending these events by hand removes them now, so a count taken next
    // does not include players already given up.
    static void settleDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QStringList sharedAsked() const
    {
        QStringList out;
        for (const FakeRequest &r : service.requestsTo("/v1/chats/1/shared"))
            out.append(r.path);
        return out;
    }

    // Declared before photos, whose folder is built from it: members are initialised in order of
    // declaration.
    QTemporaryDir home;
    QByteArray previousHome;
    MediaCache cache{api};
    PhotoLoader photos{api, home.filePath("photos")};
    std::optional<qint64> counted;
    std::deque<std::optional<QJsonArray>> olderPages, newerPages;
};

} // namespace

TEST_F(GalleryTest, OpensAmongTheHeldItemsAndLoadsFilterDuplicatesAndOthers)
{
    // The sticker and the animated photo are held but not shown, so message 12 is second of 10, 12
    // and 13 and the index starts at 1.
    hold({mediaJson(10), mediaJson(11, "sticker"), mediaJson(12, "video"), mediaJson(13), mediaJson(14, "animated")});
    counted = 50;
    // Newer: a duplicate, a deleted one, a sticker, an animated photo, a quick video, one photo:
    // six messages, a short page, so the newer end is reached.
    newerPages.push_back(pageOf({mediaJson(13), mediaJson(15, "deleted"), mediaJson(16, "sticker"),
                                 mediaJson(17, "animated"), mediaJson(18, "note"), mediaJson(19)}));
    // Older: forty counted before filtering, so more may come; only seq 9 is kept.
    olderPages.push_back(pageOf({mediaJson(9), mediaJson(10)}, 38, 1000));
    auto screen = open(held(12));
    EXPECT_EQ(seqs(*screen), (QList<qint64>{10, 12, 13}));
    EXPECT_EQ(screen->index(), 1);
    // The two loads and the count may finish in any order, so the test waits for the effects of
    // all three before it checks exact values.
    ASSERT_TRUE(waitUntil([&] { return screen->newerDone() && screen->mediaCount() && seqs(*screen).size() == 5; }));
    EXPECT_EQ(seqs(*screen), (QList<qint64>{9, 10, 12, 13, 19}));
    EXPECT_EQ(screen->index(), 2) << "the same item stays current";
    EXPECT_FALSE(screen->olderDone()) << "a full page, counted before filtering";
    // The label counts back from the newest item. With 50 in total, 19 is number 50 and 13 is 49,
    // so 12 is 48; items not yet loaded at the older end do not matter.
    EXPECT_EQ(screen->positionLabel(), "48 of 50");
    EXPECT_EQ(screen->findChild<QLabel *>("gallery-title")->text(), "48 of 50");
    EXPECT_TRUE(screen->findChild<QLabel *>("gallery-title")->textFormat() == Qt::PlainText);
}

TEST_F(GalleryTest, UnsentAndNonGalleryStartsOpenAloneAndAnUnheldOneLoadsBothWays)
{
    hold({mediaJson(10), mediaJson(11)});
    counted = 9;
    ChatMessage unsent = *held(10);
    // Without a number the message has no place among the chat's pages, so there is nothing to
    // load around it.
    unsent.seq.reset();
    unsent.clientMsgId = "c-new";
    ChatMessage animated = ChatMessage::fromServiceJson(mediaJson(11, "animated"));
    for (const ChatMessage &start : {unsent, animated}) {
        auto screen = open(std::make_shared<const ChatMessage>(start));
        // Leaves time for a stray request to reach the service; otherwise the checks below that
        // nothing was asked could pass too early.
        settle();
        EXPECT_EQ(screen->items().size(), 1);
        EXPECT_TRUE(screen->olderDone() && screen->newerDone());
        EXPECT_TRUE(screen->positionLabel().isEmpty());
    }
    EXPECT_TRUE(sharedAsked().isEmpty()) << "alone: no paging";
    EXPECT_TRUE(service.requestsTo("/v1/chats/1/shared/counts").isEmpty()) << "alone: no count";

    newerPages.push_back(pageOf({mediaJson(31)}));
    olderPages.push_back(pageOf({mediaJson(20), mediaJson(25)}));
    // Message 30 is not among the held 10 and 11, so the gallery starts with it alone and does not
    // borrow the held ones. Two short pages then finish both directions, and 20 and 25 in front
    // move it to index 2.
    auto screen = open(std::make_shared<const ChatMessage>(ChatMessage::fromServiceJson(mediaJson(30))));
    EXPECT_EQ(screen->items().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return screen->olderDone() && screen->newerDone(); }));
    EXPECT_EQ(seqs(*screen), (QList<qint64>{20, 25, 30, 31}));
    EXPECT_EQ(screen->index(), 2);
}

TEST_F(GalleryTest, AFailedLoadLeavesTheGalleryAndIsTriedAgainNearThatEnd)
{
    hold({mediaJson(10), mediaJson(11), mediaJson(12)});
    counted.reset(); // the count fails: no label
    olderPages.push_back(std::nullopt);
    newerPages.push_back(pageOf({}));
    auto screen = open(held(11));
    // Two requests mean that each direction was asked once. The failed one leaves no other trace
    // to wait for.
    ASSERT_TRUE(waitUntil([&] { return sharedAsked().size() == 2 && screen->newerDone(); }));
    settle();
    EXPECT_EQ(seqs(*screen), (QList<qint64>{10, 11, 12}));
    EXPECT_FALSE(screen->olderDone());
    EXPECT_TRUE(screen->positionLabel().isEmpty()) << "no count, no label";
    // Queued before the key press, because an empty queue would answer with an empty page and the
    // older end would be reached without message 8.
    olderPages.push_back(pageOf({mediaJson(8)}));
    // The step from index 1 to 0 brings the gallery to its older end, and that sets off the second
    // try.
    QTest::keyClick(screen.get(), Qt::Key_Left);
    ASSERT_TRUE(waitUntil([&] { return screen->olderDone(); }));
    EXPECT_EQ(seqs(*screen), (QList<qint64>{8, 10, 11, 12}));
}

TEST_F(GalleryTest, OlderItemsKeepTheZoomedPhotoAndThePlayingVideoInPlace)
{
    hold({mediaJson(10), mediaJson(11, "video"), mediaJson(12)});
    counted = 3;
    QJsonArray older;
    for (qint64 seq = 1; seq <= 4; ++seq)
        older.append(mediaJson(seq));
    // The first older load fails, so the photo can be zoomed before the older items arrive.
    olderPages.push_back(std::nullopt);
    newerPages.push_back(pageOf({}));
    service.on("GET", "/v1/media/f11", FakeReply::raw(200, "video bytes", "video/mp4"));
    auto screen = open(held(12));
    ASSERT_TRUE(waitUntil([&] { return sharedAsked().size() == 2 && screen->newerDone(); }));
    settle();
    const QPoint at(300, 200);
    QTest::mouseDClick(screen.get(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(screen->zoomed());
    // The key is "s" plus the message number. It stays the same when older items shift the index.
    const QTransform zoom = screen->zoomOf("s12");
    EXPECT_DOUBLE_EQ(zoom.m11(), 2.5);
    // The zoom works in the page's own coordinates, so the point is mapped from the screen first.
    // Scaling by 2.5 about a point p adds a shift of -1.5p, and 2.5p - 1.5p gives p again.
    const QPointF tapped = screen->pageAt(screen->index())->mapFrom(screen.get(), at);
    EXPECT_NEAR(zoom.map(tapped).x(), tapped.x(), 1e-9) << "the tapped point stays put";
    EXPECT_NEAR(zoom.map(tapped).y(), tapped.y(), 1e-9);
    // The pointer and the offset are taken before the load, so the checks can tell a page that was
    // kept from one built anew in the same place.
    QWidget *page = screen->pageAt(screen->index());
    const double offset = screen->pageOffset();
    olderPages.push_back(older);
    screen->startLoading();
    ASSERT_TRUE(waitUntil([&] { return screen->olderDone(); }));
    // Four items in front move message 12 from index 2 to 6. The offset has to grow by four page
    // widths of 600 in the same step, or the view would jump to another item.
    EXPECT_EQ(screen->index(), 6);
    EXPECT_EQ(screen->pageAt(6), page) << "the same page, kept by key";
    EXPECT_EQ(screen->zoomOf("s12"), zoom);
    EXPECT_DOUBLE_EQ(screen->pageOffset(), offset + 4 * 600);

    // Left steps to the video, which plays, and the step resets every zoom.
    QTest::keyClick(screen.get(), Qt::Key_Left);
    ASSERT_TRUE(waitUntil([&] { return screen->index() == 5; }));
    EXPECT_TRUE(screen->zoomOf("s12").isIdentity()) << "a page change resets every zoom";
    auto *video = qobject_cast<VideoView *>(screen->pageAt(5));
    ASSERT_NE(video, nullptr);
    // The controller does not exist until the video is ready, hence the null check on each poll.
    // On a timeout the view's own error is printed.
    ASSERT_TRUE(waitUntil([&] { return video->controller() && video->controller()->playing(); }, 3s))
        << video->error().value_or("no error").toStdString();
    EXPECT_EQ(video->objectName(), "gv-s11");
}

TEST_F(GalleryTest, PagingThroughThirtyVideosKeepsAtMostThreePlayers)
{
    QList<QJsonObject> videos;
    for (qint64 seq = 1; seq <= 30; ++seq)
        videos.append(mediaJson(seq, "video"));
    hold(videos);
    auto screen = open(held(1));
    // The highest count seen is kept as well as the last, so a short-lived fourth player at any
    // step is caught.
    int most = 0;
    for (int i = 1; i < 30; ++i) {
        QTest::keyClick(screen.get(), Qt::Key_Right);
        ASSERT_TRUE(waitUntil([&] { return screen->index() == i; })) << i;
        // Pages left behind are deleted before counting; players merely waiting for deletion would
        // otherwise push the number over three.
        settleDeletes();
        most = std::max(most, livePlayers);
        EXPECT_LE(screen->livePages().size(), 3);
    }
    EXPECT_LE(most, 3);
    EXPECT_EQ(screen->index(), 29);
    QTest::keyClick(screen.get(), Qt::Key_Right);
    // A step takes time to show, so the index is read after a pause; read at once, it would still
    // be 29 even if a step had begun.
    settle(350ms);
    EXPECT_EQ(screen->index(), 29) << "no step past the last item";
}

TEST_F(GalleryTest, ArrowsAndKeysStopAtBothEnds)
{
    hold({mediaJson(10), mediaJson(11)});
    auto screen = open(held(10));
    // Finds a button by its tooltip text. The cast on the last return gives both returns one type,
    // which the lambda needs to deduce its own.
    auto arrow = [&](const QString &tip) {
        for (auto *b : screen->findChildren<ui::IconButton *>())
            if (ui::Tooltip::textOf(b) == tip)
                return b;
        return static_cast<ui::IconButton *>(nullptr);
    };
    EXPECT_FALSE(arrow("Previous")->isVisible());
    EXPECT_TRUE(arrow("Next")->isVisible());
    QTest::keyClick(screen.get(), Qt::Key_Left);
    settle(350ms);
    EXPECT_EQ(screen->index(), 0);
    QTest::mouseClick(arrow("Next"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->index() == 1; }));
    settle(350ms);
    EXPECT_TRUE(arrow("Previous")->isVisible());
    EXPECT_FALSE(arrow("Next")->isVisible());
    QTest::keyClick(screen.get(), Qt::Key_Escape);
    EXPECT_TRUE(screen->closing());
}

TEST_F(GalleryTest, DragToCloseSnapsBackOrClosesByDistanceOrSpeed)
{
    hold({mediaJson(10)});
    // The speed comes from step and delayMs: 10 px every 20 ms is 500 px/s, and 10 px every 40 ms
    // is 250 px/s. The flick covers 60 px, half of the distance that closes by itself, so it has
    // to close by speed.
    struct Case {
        const char *name;
        int distance, step, delayMs;
        bool closes;
    };
    // 100 px at 500 px/s snaps back; 120 px slowly closes; a 900+ px/s flick closes early.
    const Case cases[] = {{"100 px at 500 px/s", 100, 10, 20, false},
                          {"120 px", 120, 10, 40, true},
                          {"a fast flick", 60, 30, 15, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = open(held(10));
        QPoint at(300, 100);
        QTest::mousePress(screen.get(), Qt::LeftButton, {}, at);
        // Moves in steps until the distance is covered: ten moves for 100 px, two for the flick. A
        // single jump would give no steady speed to measure.
        for (int moved = 0; moved < c.distance; moved += c.step) {
            at += QPoint(0, c.step);
            QTest::mouseMove(screen.get(), at, c.delayMs);
        }
        EXPECT_NE(screen->dragOffset(), 0);
        EXPECT_TRUE(waitUntil([&] { return !screen->findChild<QLabel *>("gallery-title")->isVisible(); }, 1s))
            << "the chrome fades out while dragged";
        // The release has the same delay as the moves, so the gesture ends at the pace the case
        // names.
        QTest::mouseRelease(screen.get(), Qt::LeftButton, {}, at, c.delayMs);
        EXPECT_EQ(screen->closing(), c.closes);
        if (!c.closes) {
            EXPECT_EQ(screen->dragOffset(), 0);
        }
    }
}

TEST_F(GalleryTest, NoPagingOrClosingWhileZoomedAndAClickTogglesTheChrome)
{
    hold({mediaJson(10), mediaJson(11)});
    auto screen = open(held(10));
    QTest::mouseDClick(screen.get(), Qt::LeftButton, {}, QPoint(300, 200));
    ASSERT_TRUE(screen->zoomed());
    QPoint at(300, 200);
    QTest::mousePress(screen.get(), Qt::LeftButton, {}, at);
    // Ten moves add up to 300 px left and 200 px down. Unzoomed, the downward part alone is past
    // the 120 px that closes the gallery, so staying open shows that the zoom takes over the drag.
    for (int i = 0; i < 10; ++i) {
        at += QPoint(-30, 20);
        QTest::mouseMove(screen.get(), at, 5);
    }
    QTest::mouseRelease(screen.get(), Qt::LeftButton, {}, at, 5);
    settle(350ms);
    EXPECT_EQ(screen->index(), 0);
    EXPECT_FALSE(screen->closing());
    EXPECT_TRUE(screen->zoomed()) << "the drag panned";
    QTest::mouseDClick(screen.get(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_FALSE(screen->zoomed());

    ASSERT_TRUE(screen->chrome());
    QTest::mouseClick(screen.get(), Qt::LeftButton, {}, QPoint(300, 200));
    // The state is polled because the toggle need not follow the click at once. The title is
    // polled on its own, since it fades out after the state has changed.
    ASSERT_TRUE(waitUntil([&] { return !screen->chrome(); }));
    EXPECT_TRUE(waitUntil([&] { return !screen->findChild<QLabel *>("gallery-title")->isVisible(); }, 1s));
    QTest::mouseClick(screen.get(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(waitUntil([&] { return screen->chrome() && screen->findChild<QLabel *>("gallery-title")->isVisible(); }));
}

TEST_F(GalleryTest, TwoFingersDownStopASwipeFromPagingOrClosing)
{
    hold({mediaJson(10), mediaJson(11)});
    auto screen = open(held(10));
    QPointingDevice *touchscreen = QTest::createTouchDevice();
    // Swipes with the mouse while the fingers are held by separate touch events, so the finger
    // count alone decides whether the swipe works. The pause at the end lets a page step finish
    // before the index is read.
    auto swipe = [&](QPoint step) {
        QPoint at(300, 200);
        QTest::mousePress(screen.get(), Qt::LeftButton, {}, at);
        for (int i = 0; i < 10; ++i) {
            at += step;
            QTest::mouseMove(screen.get(), at, 5);
        }
        QTest::mouseRelease(screen.get(), Qt::LeftButton, {}, at, 5);
        settle(350ms);
    };
    // Two fingers down: neither a sideways nor a downward swipe does anything.
    QTest::touchEvent(screen.get(), touchscreen).press(0, QPoint(250, 200)).press(1, QPoint(350, 200));
    EXPECT_EQ(screen->pointers(), 2);
    // The swipe goes left because the gallery is on its first item: a swipe to the right would
    // have nowhere to go and would prove nothing.
    swipe(QPoint(-40, 0));
    EXPECT_EQ(screen->index(), 0);
    swipe(QPoint(0, 20));
    EXPECT_FALSE(screen->closing());
    // One lifted, then the other: the next swipe pages.
    QTest::touchEvent(screen.get(), touchscreen).stationary(0).release(1, QPoint(350, 200));
    EXPECT_EQ(screen->pointers(), 1);
    QTest::touchEvent(screen.get(), touchscreen).release(0, QPoint(250, 200));
    EXPECT_EQ(screen->pointers(), 0);
    swipe(QPoint(-40, 0));
    EXPECT_EQ(screen->index(), 1);

    // A finger swipes back; a second finger landing mid-swipe stops it where it was.
    QPoint at(300, 200);
    // Each touchEvent() statement sends its event when its temporary object is destroyed, so
    // press, moves and release arrive as separate events.
    QTest::touchEvent(screen.get(), touchscreen).press(0, at);
    for (int i = 0; i < 10; ++i) {
        at += QPoint(40, 0);
        QTest::touchEvent(screen.get(), touchscreen).move(0, at);
        QTest::qWait(5);
    }
    QTest::touchEvent(screen.get(), touchscreen).release(0, at);
    settle(350ms);
    EXPECT_EQ(screen->index(), 0) << "one finger pages";
    at = QPoint(300, 200);
    QTest::touchEvent(screen.get(), touchscreen).press(0, at);
    for (int i = 0; i < 3; ++i) {
        at += QPoint(-40, 0);
        QTest::touchEvent(screen.get(), touchscreen).move(0, at);
        QTest::qWait(5);
    }
    // The stationary point keeps the first finger in the event, so the gallery sees two fingers
    // down and not one replaced by another.
    QTest::touchEvent(screen.get(), touchscreen).stationary(0).press(1, QPoint(200, 300));
    QTest::touchEvent(screen.get(), touchscreen).release(0, at).release(1, QPoint(200, 300));
    settle(350ms);
    EXPECT_EQ(screen->index(), 0) << "a second finger stopped the swipe";

    // Two quick taps of one finger zoom, as a double click does.
    for (int tap = 0; tap < 2; ++tap) {
        QTest::touchEvent(screen.get(), touchscreen).press(0, QPoint(300, 200));
        QTest::touchEvent(screen.get(), touchscreen).release(0, QPoint(300, 200));
    }
    EXPECT_TRUE(screen->zoomed());
}

TEST_F(GalleryTest, ThePositionLabelNeedsTheNewerEndAndACountOfTwo)
{
    struct Case {
        std::optional<qint64> count;
        bool newerEnds;
        QString label;
    };
    // Message 10 is followed by 11, so with five in total it is number 4. With the newer end still
    // open its distance from the end is unknown, and a total of 1 or none gives no label either.
    const Case cases[] = {{5, true, "4 of 5"}, {5, false, ""}, {1, true, ""}, {std::nullopt, true, ""}};
    hold({mediaJson(10), mediaJson(11)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count.value_or(-1));
        counted = c.count;
        // Forty messages make a full page, so the newer end stays open, and since all are deleted
        // the items remain 10 and 11.
        QJsonArray full;
        for (int i = 0; i < 40; ++i)
            full.append(mediaJson(100 + i, "deleted"));
        // Cleared for each case, so an answer the last screen did not use cannot reach the next
        // one.
        newerPages.clear();
        newerPages.push_back(c.newerEnds ? pageOf({}) : full);
        olderPages.clear();
        olderPages.push_back(pageOf({}));
        auto screen = open(held(10));
        ASSERT_TRUE(waitUntil([&] { return screen->olderDone(); }));
        settle();
        EXPECT_EQ(screen->positionLabel(), c.label);
        const QString title = screen->findChild<QLabel *>("gallery-title")->text();
        // Where there is no position to show, the title falls back to the sender's name and is
        // never left blank.
        EXPECT_EQ(title, c.label.isEmpty() ? labels::senderName(store->labelReads(), *held(10)) : c.label);
    }
}

// Pictures for a person to look at (build/test/tests/gallery-shots): a photo page with its chrome
// and caption, the same photo zoomed, and a video page with its controls and the skip badge.
TEST_F(GalleryTest, PicturesOfAPhotoAZoomAndAVideoPage)
{
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR "/gallery-shots");
    QDir().mkpath(folder);
    QDir().mkpath(MediaCache::folderPath());
    // The white disc covers the middle of the picture, so a white pixel at the centre of the page
    // later tells that the photo has been drawn.
    QImage picture(400, 300, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 400, 300);
    sky.setColorAt(0, QColor(0x3a, 0x7b, 0xd5));
    sky.setColorAt(1, QColor(0xf0, 0xa0, 0x40));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(200, 150), 60, 60);
    painter.end();
    // Saved under the media id of message 10 before the gallery opens, as no route serves that
    // file. The name has no extension to tell the format by, so PNG is named outright.
    ASSERT_TRUE(picture.save(QDir(MediaCache::folderPath()).filePath("f10"), "PNG"));
    hold({mediaJson(10, "photo", "Sunset over the bay, from the ferry"), mediaJson(11, "video")});
    service.on("GET", "/v1/media/f11", FakeReply::raw(200, "video bytes", "video/mp4"));
    counted = 2;
    newerPages.push_back(pageOf({}));
    olderPages.push_back(pageOf({}));
    auto screen = open(held(10));
    ASSERT_TRUE(waitUntil([&] { return screen->newerDone() && screen->mediaCount(); }));
    auto *photo = screen->pageAt(0);
    ASSERT_TRUE(waitUntil([&] {
        const QImage shot = photo->grab().toImage();
        // The centre is worked out from the grabbed image and not from the widget, so it holds on
        // screens with a scale factor too.
        return shot.pixelColor(shot.width() / 2, shot.height() / 2) == QColor(Qt::white);
    })) << "the photo is drawn";
    EXPECT_EQ(screen->findChild<QLabel *>("gallery-caption")->text(), "Sunset over the bay, from the ferry");
    EXPECT_TRUE(screen->grab().save(folder + "/photo.png"));
    QTest::mouseDClick(screen.get(), Qt::LeftButton, {}, QPoint(260, 170));
    ASSERT_TRUE(screen->zoomed());
    EXPECT_TRUE(screen->grab().save(folder + "/photo-zoomed.png"));
    // The photo is still zoomed here: zoom holds back drags, but the arrow keys still page.
    QTest::keyClick(screen.get(), Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return screen->index() == 1; }));
    auto *video = qobject_cast<VideoView *>(screen->pageAt(1));
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(waitUntil([&] { return video->controller() != nullptr; }));
    // Lets the page slide end first. The skip comes right before the grab, so its badge is in the
    // picture.
    settle(350ms);
    video->skip(+1);
    EXPECT_TRUE(screen->grab().save(folder + "/video.png"));
}

TEST_F(GalleryTest, EveryTextOfTheGalleryIsSetInTheAppsType)
{
    hold({mediaJson(10, "photo", "Sunset over the bay"), mediaJson(11, "video")});
    service.on("GET", "/v1/media/f11", FakeReply::raw(200, "video bytes", "video/mp4"));
    counted = 2;
    newerPages.push_back(pageOf({}));
    olderPages.push_back(pageOf({}));
    auto screen = open(held(10));
    ASSERT_TRUE(waitUntil([&] { return screen->newerDone() && screen->mediaCount(); }));
    QTest::keyClick(screen.get(), Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return screen->index() == 1; }));
    auto *video = qobject_cast<VideoView *>(screen->pageAt(1));
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(waitUntil([&] { return video->controller() != nullptr; }));

    // The title, the place and time, the caption, the video's times, and what the video view
    // paints itself (its own font).
    const QString family = theme::CurrentTheme::instance().theme().textTheme.bodyMedium.family();
    // The video view is listed by itself because it paints some text directly and is not a label.
    QList<QWidget *> texts{video};
    for (QLabel *label : screen->findChildren<QLabel *>())
        texts.append(label);
    // The loop checks whatever labels it finds, so a missing caption would go unnoticed without
    // this.
    ASSERT_TRUE(screen->findChild<QLabel *>("gallery-caption"));
    for (QWidget *text : texts) {
        const auto *label = qobject_cast<QLabel *>(text);
        SCOPED_TRACE((text->objectName() + " " + (label ? label->text() : QString())).toStdString());
        EXPECT_EQ(text->font().family().toStdString(), family.toStdString());
    }
}

TEST(PhotoFlight, TheTilesPictureFliesToTheFittedPhotoBoxAndGoes)
{
    // A wide photo fills the width, a tall one the height, centred either way.
    EXPECT_EQ(fittedPhotoBox(QRectF(0, 0, 800, 600), 2.0), QRectF(0, 100, 800, 400));
    EXPECT_EQ(fittedPhotoBox(QRectF(0, 0, 800, 600), 0.5), QRectF(250, 0, 300, 600));

    QWidget window;
    window.resize(800, 600);
    window.show();
    QPixmap picture(40, 30);
    picture.fill(Qt::red);
    const QRectF from(100, 400, 40, 30), to(0, 100, 800, 400);
    // The flight is a child of the window and deletes itself when it is done. The QPointer then
    // turns null, which is how the test sees the end without touching a dead object.
    QPointer<PhotoFlight> flight = new PhotoFlight(picture, from, to, &window);
    EXPECT_EQ(flight->geometry(), window.rect());
    EXPECT_TRUE(flight->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(flight->rectAt(0), from);
    EXPECT_EQ(flight->rectAt(1), to);
    // Position and size are each blended in a straight line: left (100 + 0) / 2 = 50, top (400 +
    // 100) / 2 = 250, width (40 + 800) / 2 = 420 and height (30 + 400) / 2 = 215.
    EXPECT_EQ(flight->rectAt(0.5), QRectF(50, 250, 420, 215));
    EXPECT_TRUE(waitUntil([&] { return flight.isNull(); }, 2s)) << "it goes once it has landed";
}

TEST_F(GalleryTest, TheStartPhotoFliesBackIntoItsTileFromWhereItIsShownOnce)
{
    hold({mediaJson(10), mediaJson(11)});
    const QRect tile(40, 250, 120, 90);
    struct Case {
        const char *name;
        int dragBy;
        QRectF from; // the photo's box as shown when the gallery closes
    };
    // At rest the 4:3 photo fills the page's height (600 × 400 less 6 px each side); dragged down
    // 150 px to close, the page is half-way shrunk (0.94) and lowered by the drag.
    const Case cases[] = {{"at rest", 0, QRectF(6 + (588 - 1600.0 / 3) / 2, 0, 1600.0 / 3, 400)},
                          {"dragged down to close", 150, QRectF(24 + (553 - 376 * 4.0 / 3) / 2, 162, 376 * 4.0 / 3, 376)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = open(held(10));
        // The gallery asks for the tile's place through this function instead of storing it, so
        // the answer is the one that holds when the flight starts.
        screen->setTileNow([&] { return tile; });
        if (c.dragBy) {
            QPoint at(300, 100);
            QTest::mousePress(screen.get(), Qt::LeftButton, {}, at);
            for (int moved = 0; moved < c.dragBy; moved += 10) {
                at += QPoint(0, 10);
                QTest::mouseMove(screen.get(), at, 40);
            }
            QTest::mouseRelease(screen.get(), Qt::LeftButton, {}, at, 40);
            // The release marks the gallery as closing but starts no flight; that is left to
            // flyBack() below.
            ASSERT_TRUE(screen->closing());
        }
        QWidget *page = screen->pageAt(0);
        QPointer<PhotoFlight> flight = screen->flyBack();
        ASSERT_FALSE(flight.isNull());
        EXPECT_EQ(flight->parentWidget(), screen->window());
        // At rest the photo is 533.3 wide, so its left edge is 6 + (588 - 533.3) / 2 = 33.3.
        // Dragged, it is 376 high and 501.3 wide, its left edge is 24 + (553 - 501.3) / 2 = 49.8
        // and its top is 12 + 150 = 162. The half pixel allows for rounding to whole pixels.
        EXPECT_NEAR(flight->rectAt(0).left(), c.from.left(), 0.5);
        EXPECT_NEAR(flight->rectAt(0).top(), c.from.top(), 0.5);
        EXPECT_NEAR(flight->rectAt(0).width(), c.from.width(), 0.5);
        EXPECT_NEAR(flight->rectAt(0).height(), c.from.height(), 0.5);
        EXPECT_EQ(flight->rectAt(1), QRectF(tile));
        EXPECT_TRUE(page->isHidden()) << "the flight carries the photo, the fading gallery does not";
        EXPECT_EQ(screen->flyBack(), nullptr) << "it flies once";
        EXPECT_TRUE(waitUntil([&] { return flight.isNull(); }, 2s)) << "it goes once it has landed";
    }
}

TEST_F(GalleryTest, NoFlightBackFromAnotherItemAVideoOrATileOutOfView)
{
    hold({mediaJson(10), mediaJson(11), mediaJson(12, "video")});
    // The paged-on and video cases keep the tile in view, so there the item shown is the reason
    // not to fly. The other two stay on the start photo and take the tile away.
    struct Case {
        const char *name;
        qint64 start;
        bool pageOn;
        bool tileInView;
        bool flyingIn; // the photo is still on its way in
    };
    const Case cases[] = {{"paged on to another photo", 10, true, true, false},
                          {"its tile out of view", 10, false, false, false},
                          {"its tile out of view before the photo landed", 10, false, false, true},
                          {"a video", 12, false, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = open(held(c.start));
        // An empty rectangle means that the tile is not in view.
        screen->setTileNow([&] { return c.tileInView ? QRect(40, 250, 120, 90) : QRect(); });
        if (c.flyingIn) {
            QPixmap picture(40, 30);
            picture.fill(Qt::red);
            // The flight is made a child of the screen, so the findChild() check at the end would
            // find it if leaving did not remove it.
            screen->setFlightIn(new PhotoFlight(picture, QRectF(40, 250, 120, 90), QRectF(6, 0, 588, 400), screen.get()),
                                nullptr);
            ASSERT_TRUE(screen->pageAt(0)->isHidden()) << "the flight carries the photo in";
        }
        if (c.pageOn) {
            QTest::keyClick(screen.get(), Qt::Key_Right);
            ASSERT_TRUE(waitUntil([&] { return screen->index() == 1; }));
        }
        screen->leave();
        // A flight given up by leave() may still be waiting for deletion and would be found as a
        // child, so it is deleted first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(screen->findChild<PhotoFlight *>(), nullptr) << "nothing flies";
        // The flight in had hidden the page, so leaving has to show it again, or the gallery would
        // fade out empty.
        EXPECT_TRUE(screen->pageAt(screen->index())->isVisible()) << "the gallery fades out with its page";
    }
}
