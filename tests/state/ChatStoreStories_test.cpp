// Stories in the store end to end: loading and finding a user's group, marking seen, voting,
// deleting, and posting with the song, overlay and media uploads before the post.
#include "ChatStoreFixture.h"

#include "api/ApiException.h"
#include "media/MediaTools.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The account the store is started for and also the owner of the group marked mine. The other
// group belongs to user 7, so a lookup by user id can tell an own story from somebody else's.
constexpr qint64 kUser = 42;

// Builds one story in the service's JSON shape. The media id follows from the story id, so story
// 200 carries media "s-200".
QJsonObject storyJson(qint64 id, bool seen, bool withPoll)
{
    QJsonObject media;
    media.insert("id", QStringLiteral("s-%1").arg(id));
    media.insert("kind", "photo");
    QJsonObject story;
    story.insert("id", id);
    story.insert("media", media);
    story.insert("created_at", isoAt(1));
    story.insert("expires_at", isoAt(59));
    story.insert("seen", seen);
    // Without a poll the widgets key is left out altogether, so the store has to cope with a story
    // that lacks it. The poll itself starts with one vote for each option and no my_vote, which
    // means the user has not voted yet.
    if (withPoll) {
        QJsonObject poll;
        poll.insert("type", "poll");
        poll.insert("question", "Tea?");
        poll.insert("options", QJsonArray{"yes", "no"});
        poll.insert("counts", QJsonArray{1, 1});
        story.insert("widgets", QJsonArray{poll});
    }
    return story;
}

// The mine flag is passed in and not worked out from userId, so a caller must keep the two in
// step: true only together with kUser.
QJsonObject groupJson(qint64 userId, bool mine, const QJsonArray &stories)
{
    QJsonObject user;
    user.insert("id", userId);
    user.insert("name", QStringLiteral("User %1").arg(userId));
    QJsonObject group;
    group.insert("user", user);
    group.insert("mine", mine);
    group.insert("stories", stories);
    return group;
}

// Creates the parent folder first, since the outbox folder may not exist yet. The function returns
// void because ASSERT_TRUE needs that, and a failed open leaves only this helper: the calling test
// is marked failed but goes on.
void writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("some bytes of media");
}

} // namespace

// Each test calls startWithStories() first, which registers the list answer, starts the store and
// waits for both groups. Tests then act through the store and read the result back with story(),
// which searches the store's current groups. The notified counter starts after the first load, so
// it shows only what a test itself caused.
class ChatStoreStoriesTest : public ChatStoreTest {
protected:
    // The user's own group (story 100), and user 7's: 200 unseen with a poll, 201 seen without,
    // 202 unseen without.
    void startWithStories()
    {
        const QJsonArray groups{
            groupJson(kUser, true, {storyJson(100, false, false)}),
            groupJson(7, false, {storyJson(200, false, true), storyJson(201, true, false), storyJson(202, false, false)}),
        };
        // Must be registered before startOnline(), because the store asks for the stories while
        // starting. The answer stays in place, so a later reload gets the same two groups unless a
        // test replaces it.
        service.on("GET", "/v1/stories", FakeReply::json(groups));
        seed(kUser, QJsonArray{});
        startOnline(kUser);
        ASSERT_TRUE(waitUntil([&] { return store->stories().size() == 2; }));
        // Connected only once the groups have arrived; otherwise signals from the start would be
        // counted and the checks for exactly 0 or 1 would fail.
        QObject::connect(store.get(), &ChatStore::changed, &listening, [this] { ++notified; });
    }

    // Returns a copy, so a story taken before an action can be compared with the one read
    // afterwards. An unknown id records a failure and yields a default Story, which lets the test
    // run on.
    Story story(qint64 id) const
    {
        for (const StoryGroup &group : store->stories()) {
            for (const Story &s : group.stories) {
                if (s.id == id)
                    return s;
            }
        }
        ADD_FAILURE() << "no story " << id;
        return Story();
    }

    // Tests that act several times set this back to 0 just before the step they measure.
    int notified = 0;
    // Context object of the connection. Being the last member here, it is destroyed before
    // notified and before the inherited store, so a signal sent during teardown can no longer
    // reach the counter.
    QObject listening;
};

// The lookup by user skips the own group although stories() holds it, and finds nothing for user
// 8, who has no group.
TEST_F(ChatStoreStoriesTest, LoadsFindOtherUsersGroupsAndAFailedLoadKeepsThem)
{
    startWithStories();
    ChatStore &s = *store;
    ASSERT_TRUE(ChatStoreTestAccess::storyOf(s, 7));
    EXPECT_EQ(ChatStoreTestAccess::storyOf(s, 7)->stories.size(), 3);
    EXPECT_FALSE(ChatStoreTestAccess::storyOf(s, kUser)) << "the own group is never someone's";
    EXPECT_FALSE(ChatStoreTestAccess::storyOf(s, 8));

    const QList<StoryGroup> before = s.stories();
    // Fails only the next load. As run() passes exceptions on, reaching the checks below also
    // shows that loadStories() keeps the error to itself, leaves the groups as they were and sends
    // no change signal.
    service.once("GET", "/v1/stories", FakeReply::error(500, "server_error"));
    run(s.loadStories());
    EXPECT_EQ(s.stories(), before);
    EXPECT_EQ(notified, 0);
}

TEST_F(ChatStoreStoriesTest, SeeingAStoryMarksItAndReportsTheViewOnce)
{
    startWithStories();
    ChatStore &s = *store;
    service.on("POST", "/v1/stories/200/view", FakeReply::json(QJsonObject()));
    // The report for 202 fails, yet the story must still become seen with one notification and no
    // exception: the local mark does not depend on the service's answer.
    service.on("POST", "/v1/stories/202/view", FakeReply::error(500, "server_error"));
    const struct {
        const char *name;
        qint64 id;
        bool reported;
    } cases[] = {
        {"unseen", 200, true},
        {"already seen: nothing", 201, false},
        {"a failed report is ignored", 202, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString route = QStringLiteral("/v1/stories/%1/view").arg(c.id);
        // Reset for each row, because the counter would otherwise carry over from the row before.
        notified = 0;
        const qsizetype reportsBefore = service.requestsTo(route).size();
        EXPECT_NO_THROW(run(s.sawStory(story(c.id))));
        EXPECT_TRUE(story(c.id).seen);
        EXPECT_EQ(service.requestsTo(route).size(), reportsBefore + (c.reported ? 1 : 0));
        EXPECT_EQ(notified, c.reported ? 1 : 0);
    }
    // Seen a second time: no second report.
    run(s.sawStory(story(200)));
    // One report in total, from the first row. By now the store's own copy of story 200 is marked
    // seen, so passing it again stays silent.
    EXPECT_EQ(service.requestsTo("/v1/stories/200/view").size(), 1);
}

TEST_F(ChatStoreStoriesTest, VotingPutsTheAnswersCountsIntoThePoll)
{
    startWithStories();
    ChatStore &s = *store;

    // A story without a poll asks nothing.
    run(s.voteStory(story(202), 0));
    EXPECT_TRUE(service.requestsTo("/v1/stories/202/vote").isEmpty());

    // Snapshot with counts {1, 1}, no vote and seen false. It serves both as the expected state
    // after the refusal and as the argument of the second attempt.
    const Story before = story(200);
    // Unlike a failed view report, a refused vote has to reach the caller as an exception, and the
    // poll must not show a vote that was not accepted.
    service.once("POST", "/v1/stories/200/vote", FakeReply::error(400, "poll_closed"));
    EXPECT_THROW(run(s.voteStory(before, 1)), ApiException);
    EXPECT_EQ(story(200), before);

    // The service's counts replace the old ones as a whole: {1, 1} becomes {1, 2}, with the new
    // vote on index 1, the option "no".
    QJsonObject answer;
    answer.insert("counts", QJsonArray{1, 2});
    answer.insert("my_vote", 1);
    service.on("POST", "/v1/stories/200/vote", FakeReply::json(answer));
    notified = 0;
    run(s.voteStory(before, 1));
    EXPECT_EQ(service.requestsTo("/v1/stories/200/vote").last().json().toObject().value("option"), 1);
    const Story voted = story(200);
    ASSERT_TRUE(voted.poll());
    EXPECT_EQ(voted.poll()->counts, (QList<qint64>{1, 2}));
    EXPECT_EQ(voted.poll()->myVote, 1);
    // Story 200 began unseen, so voting also marks it seen. Both changes arrive with a single
    // notification.
    EXPECT_TRUE(voted.seen);
    EXPECT_EQ(notified, 1);
}

TEST_F(ChatStoreStoriesTest, DeletingAsksThenReloads)
{
    startWithStories();
    ChatStore &s = *store;
    const QList<StoryGroup> before = s.stories();
    // A refusal must surface as an exception and leave the groups alone, so the story does not
    // vanish from view while the service still has it.
    service.once("DELETE", "/v1/stories/100", FakeReply::error(403, "forbidden"));
    EXPECT_THROW(run(s.deleteStory(story(100))), ApiException);
    EXPECT_EQ(s.stories(), before);

    service.on("DELETE", "/v1/stories/100", FakeReply::json(QJsonObject()));
    // Replaces the list answer before the second attempt. The reload after the accepted delete
    // then brings only user 7's group, and the list shrinks from two groups to one.
    service.on("GET", "/v1/stories", FakeReply::json(QJsonArray{groupJson(7, false, {storyJson(200, false, true)})}));
    run(s.deleteStory(story(100)));
    // Two requests: the refused one and the accepted one.
    EXPECT_EQ(service.requestsTo("/v1/stories/100").size(), 2);
    ASSERT_EQ(s.stories().size(), 1);
    EXPECT_FALSE(s.stories()[0].mine);
}

TEST_F(ChatStoreStoriesTest, PostingUploadsTheSongOverlayAndMediaThenPostsAndCleansTheOutbox)
{
    startWithStories();
    ChatStore &s = *store;
    QTemporaryDir own;
    // The media answers carry the kind they were sent as.
    service.on("POST", "/v1/media", [](const FakeRequest &request) {
        const QString kind = QUrlQuery(QUrl(request.path).query()).queryItemValue("kind");
        QJsonObject media;
        // The id names the kind it was uploaded as, so a later request shows which upload its id
        // came from: "up-overlay" in the video's query, "up-file" for the song.
        media.insert("id", "up-" + kind);
        media.insert("kind", kind);
        return FakeReply::json(media);
    });
    service.on("POST", "/v1/stories", FakeReply::json(storyJson(300, false, false)));

    StoryWidget poll;
    poll.type = "poll";
    poll.question = "Which?";
    poll.options = {"a", "b"};

    const struct Row {
        const char *name;
        QString kind;
        bool song;
        bool overlay;
        bool postFails;
        QStringList uploads; // the upload paths, in order
    } rows[] = {
        {"a photo with a song", "photo", true, false, false,
         {"/v1/media?kind=file", "/v1/media?kind=photo"}},
        {"a video with an overlay, no song", "video", false, true, false,
         {"/v1/media?kind=overlay", "/v1/media?kind=video&overlay=up-overlay"}},
        {"a refused post keeps the outbox files", "video", true, true, true,
         {"/v1/media?kind=file", "/v1/media?kind=overlay", "/v1/media?kind=video&overlay=up-overlay"}},
    };
    // Numbers the files of each row, so the files that the existence checks look at are never left
    // over from another row.
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ++n;
        LocalAttachment media;
        // The media lies in the test's own folder, while overlay and song go into the outbox. That
        // difference decides what may be deleted after a successful post.
        media.path = own.filePath(QStringLiteral("story-%1.bin").arg(n));
        media.kind = row.kind;
        media.name = row.kind == "photo" ? "story.jpg" : "story.mp4";
        media.mime = row.kind == "photo" ? "image/jpeg" : "video/mp4";
        if (row.kind == "video")
            media.durationMs = 4000;
        writeFile(media.path);
        if (row.overlay) {
            media.overlayPath = QDir(outboxDir()).filePath(QStringLiteral("overlay-%1.png").arg(n));
            writeFile(*media.overlayPath);
        }
        std::optional<StorySong> song;
        if (row.song) {
            song = StorySong();
            song->path = QDir(outboxDir()).filePath(QStringLiteral("song-%1.mp3").arg(n));
            song->fileName = "song.mp3";
            song->mime = "audio/mpeg";
            song->title = "Tune";
            song->performer = "Band";
            song->start = std::chrono::milliseconds(1500);
            writeFile(song->path);
        }
        // Applies to the next post only and takes precedence over the lasting answer registered
        // above the table.
        if (row.postFails)
            service.once("POST", "/v1/stories", FakeReply::error(400, "too_many_stories"));
        // Drops the requests of the start and of earlier rows, so the counts below belong to this
        // row alone.
        service.clearRequests();
        double lastProgress = 0;
        const auto progress = [&lastProgress](double f) { lastProgress = f; };
        const QList<QJsonObject> widgets{poll.toJson()};

        if (row.postFails) {
            EXPECT_THROW(run(s.postStory(media, "Hello", song, progress, widgets)), ApiException);
        } else {
            run(s.postStory(media, "Hello", song, progress, widgets));
        }

        // The full paths with their queries are compared in order. The overlay has to come before
        // the video, because the video's upload names the overlay by the id it was given.
        QStringList uploads;
        for (const FakeRequest &request : service.requestsTo("/v1/media"))
            uploads.append(request.path);
        EXPECT_EQ(uploads, row.uploads);
        const FakeRequest mediaUpload = service.requestsTo("/v1/media").last();
        EXPECT_TRUE(mediaUpload.body.contains(("filename=\"" + media.name + "\"").toUtf8()));
        EXPECT_EQ(mediaUpload.body.contains("duration_ms"), row.kind == "video");
        // Holds for the refused row too, since every upload is finished before the post is tried.
        EXPECT_EQ(lastProgress, 1.0) << "the media upload reports to the caller";

        // Posting and loading share one path, so the requests are told apart by method.
        QList<FakeRequest> posts, loads;
        for (const FakeRequest &request : service.requestsTo("/v1/stories"))
            (request.method == "POST" ? posts : loads).append(request);
        ASSERT_EQ(posts.size(), 1);
        const QJsonObject posted = posts[0].json().toObject();
        EXPECT_EQ(posted.value("media_id"), "up-" + row.kind);
        EXPECT_EQ(posted.value("caption"), "Hello");
        EXPECT_EQ(posted.value("widgets"), QJsonArray{poll.toJson()});
        if (row.song) {
            // The song goes up as kind "file", hence the id "up-file" inside the music object.
            EXPECT_EQ(posted.value("music").toObject(), song->toJson("up-file"));
        } else {
            EXPECT_FALSE(posted.contains("music"));
        }

        EXPECT_TRUE(QFile::exists(media.path)) << "the story's own file stays";
        if (row.overlay) {
            // The file is still there exactly when the post failed, so a refused post does not
            // cost the user the prepared overlay. The song below follows the same rule.
            EXPECT_EQ(QFile::exists(*media.overlayPath), row.postFails);
        }
        if (row.song) {
            EXPECT_EQ(QFile::exists(song->path), row.postFails);
        }
        EXPECT_EQ(loads.size(), row.postFails ? 0 : 1) << "the stories are loaded again after a post";
    }
}

TEST_F(ChatStoreStoriesTest, AStopDuringTheUploadsPostsNothing)
{
    startWithStories();
    QTemporaryDir own;
    FakeReply slow = FakeReply::json(QJsonObject{{"id", "up-1"}, {"kind", "photo"}});
    // Holds the upload's answer back for 300 ms, so that the stop falls while the upload is still
    // under way.
    slow.headDelay = 300ms;
    service.on("POST", "/v1/media", slow);
    LocalAttachment media;
    media.path = own.filePath("story.jpg");
    media.kind = "photo";
    media.name = "story.jpg";
    media.mime = "image/jpeg";
    writeFile(media.path);

    auto posting = store->postStory(media, "Hello", std::nullopt, nullptr, {});
    ASSERT_TRUE(service.waitForRequests(service.requests().size() + 1));
    // The stop comes first and the posting is awaited after it. run() passes exceptions on, so the
    // interrupted posting has to end without one.
    run(store->stop(&owner));
    run(std::move(posting));
    // Longer than the 300 ms delay: an answer arriving late would have had time to set off a post.
    settle(400ms);
    QList<FakeRequest> posts;
    for (const FakeRequest &request : service.requestsTo("/v1/stories")) {
        if (request.method == "POST")
            posts.append(request);
    }
    EXPECT_TRUE(posts.isEmpty());
}
