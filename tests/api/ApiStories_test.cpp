// Story operations against the fake service, over real sockets.
#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "util/Json.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using test::FakeReply;
using test::FakeService;

namespace {

QJsonValue parsed(const char *text)
{
    return json::parse(QByteArray(text)).value_or(QJsonValue());
}

const char *kStoryJson = R"({"id": 7, "media": {"id": "m7", "kind": "video"}, "caption": "hi",
    "created_at": "2024-07-01T09:00:00.123456Z", "expires_at": "2024-07-02T09:00:00Z", "seen": true})";

class Stories : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ClientInfo::reset();
    }

    FakeService service;
    ApiClient api{true, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); }};
};

} // namespace

TEST_F(Stories, ListReadsGroupsInOrder)
{
    const QByteArray groups = QByteArray(R"([{"user": {"id": 1, "name": "Ann"}, "mine": true, "stories": [)") + kStoryJson
                              + R"(]}, {"user": {"id": 2}, "stories": []}])";
    service.on("GET", "/v1/stories", FakeReply::json(parsed(groups.constData())));

    const QList<StoryGroup> result = test::run(api.stories());
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0].user.name, "Ann");
    EXPECT_TRUE(result[0].mine);
    ASSERT_EQ(result[0].stories.size(), 1);
    EXPECT_EQ(result[0].stories[0].createdAt.toIso(), "2024-07-01T09:00:00.123456Z");
    EXPECT_TRUE(result[0].stories[0].isVideo());
    EXPECT_EQ(result[1].user.id, 2);
    EXPECT_EQ(service.requests().last().header("Authorization"), "Bearer tok");
}

TEST_F(Stories, OneBadEntryFailsTheWholeList)
{
    service.on("GET", "/v1/stories",
               FakeReply::json(parsed(R"([{"user": {"id": 1}, "stories": []}, {"user": {"id": 2}}])")));
    EXPECT_THROW(test::run(api.stories()), json::TypeError);
    service.on("GET", "/v1/stories", FakeReply::json(parsed(R"({"groups": []})")));
    EXPECT_THROW(test::run(api.stories()), json::TypeError);
    service.on("GET", "/v1/stories", FakeReply::error(500, "boom"));
    EXPECT_THROW(test::run(api.stories()), ApiException);
}

TEST_F(Stories, PostSendsOnlyWhatIsGiven)
{
    service.on("POST", "/v1/stories", FakeReply::json(parsed(kStoryJson)));

    const Story plain = test::run(api.postStory("m7", "", std::nullopt, {}));
    EXPECT_EQ(plain.id, 7);
    EXPECT_EQ(service.requests().last().json(), parsed(R"({"media_id": "m7", "caption": ""})"));

    const StoryWidget poll{.type = "poll", .question = "Q", .options = {"a", "b"}};
    const StorySong song{.title = " T ", .performer = "P", .start = std::chrono::milliseconds(1500)};
    test::run(api.postStory("m7", "cap", song.toJson("s1"), {poll.toJson()}));
    EXPECT_EQ(service.requests().last().json(), parsed(R"({"media_id": "m7", "caption": "cap",
        "widgets": [{"type": "poll", "x": 0.5, "y": 0.5, "w": 0.6, "angle": 0, "question": "Q", "options": ["a", "b"]}],
        "music": {"media_id": "s1", "title": "T", "performer": "P", "start": 1.5}})"));
}

TEST_F(Stories, ActionsOnOneStory)
{
    service.on("DELETE", "/v1/stories/9007199254740993", FakeReply::json(QJsonObject{}));
    service.on("POST", "/v1/stories/5/view", FakeReply::raw(204, {}));
    service.on("POST", "/v1/stories/5/vote", FakeReply::json(parsed(R"({"counts": [1, 4], "my_vote": 1})")));
    service.on("GET", "/v1/stories/5/viewers",
               FakeReply::json(parsed(R"([{"user": {"id": 3}, "viewed_at": "2024-07-01T10:00:00Z", "vote": 0},
                                          {"user": {"id": 4}, "viewed_at": "2024-07-01T11:00:00Z"}])")));

    test::run(api.deleteStory(9007199254740993));
    EXPECT_EQ(service.requests().last().method, "DELETE");
    test::run(api.viewStory(5));
    EXPECT_EQ(service.requests().last().path, "/v1/stories/5/view");

    const QJsonObject vote = test::run(api.voteStory(5, 1));
    EXPECT_EQ(service.requests().last().json(), parsed(R"({"option": 1})"));
    EXPECT_EQ(vote.value("counts"), parsed("[1, 4]"));

    const QList<StoryViewer> viewers = test::run(api.storyViewers(5));
    ASSERT_EQ(viewers.size(), 2);
    EXPECT_EQ(viewers[0].vote, 0);
    EXPECT_EQ(viewers[1].vote, std::nullopt);
    EXPECT_EQ(viewers[1].user.id, 4);

    service.on("GET", "/v1/stories/6/viewers", FakeReply::json(parsed(R"([{"user": {"id": 3}}])")));
    EXPECT_THROW(test::run(api.storyViewers(6)), json::TypeError);
    EXPECT_THROW(test::run(api.viewStory(404)), ApiException); // unscripted: 404
}
