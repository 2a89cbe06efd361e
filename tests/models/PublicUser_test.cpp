// User records: strict reading, defaults, names and exact round trips.
#include "models/PeopleNames.h"
#include "models/PublicUser.h"
#include "util/Json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace quillmar;

namespace {
// Reads small JSON literals into PublicUser and Me, then checks defaults, type strictness, name
// choice and the JSON written back. Each test goes through parse, which turns an unreadable
// literal into an empty object without reporting it, so a typo first shows up as a missing id. The
// two tests that publish names work on state shared through PeopleNames and clear it again, so
// neither leaves names behind for the other.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

TEST(PublicUserRecord, OnlyAnIdGivesEveryDefault)
{
    const PublicUser user = PublicUser::fromJson(parse(R"({"id": 5})"));
    EXPECT_EQ(user.id, 5);
    EXPECT_EQ(user.username, std::nullopt);
    EXPECT_EQ(user.name, "");
    EXPECT_EQ(user.bio, "");
    EXPECT_EQ(user.photoUrl, std::nullopt);
    EXPECT_FALSE(user.isBot);
    EXPECT_FALSE(user.isVerified);
    EXPECT_EQ(user.inviteLevel, 0);
    EXPECT_EQ(user.ownName(), "User");
}

TEST(PublicUserRecord, NullCountsAsAbsentAndWrongTypesFail)
{
    const PublicUser nulls = PublicUser::fromJson(parse(
        R"({"id": 1, "username": null, "name": null, "bio": null, "photo_url": null, "is_bot": null, "is_verified": null, "invite_level": null})"));
    EXPECT_EQ(nulls, PublicUser::fromJson(parse(R"({"id": 1})")));

    // The id is the one required key: without it, or with null, reading throws. The other keys may
    // be null but not of a wrong type, so 1 is no boolean and "2" is no number.
    const char *failing[] = {
        R"({})",
        R"({"id": null})",
        R"({"id": "5"})",
        R"({"id": 5.5})",
        R"({"id": 1, "username": 3})",
        R"({"id": 1, "name": false})",
        R"({"id": 1, "bio": []})",
        R"({"id": 1, "photo_url": {}})",
        R"({"id": 1, "is_bot": "true"})",
        R"({"id": 1, "is_verified": 1})",
        R"({"id": 1, "invite_level": "2"})",
    };
    for (const char *text : failing) {
        SCOPED_TRACE(text);
        EXPECT_THROW(PublicUser::fromJson(parse(text)), json::TypeError);
    }
    EXPECT_THROW(Me::fromJson(parse(R"({"id": 1, "profile_complete": "yes"})")), json::TypeError);
    EXPECT_THROW(Me::fromJson(parse(R"({"id": 1, "invite_code": 12})")), json::TypeError);
}

TEST(PublicUserRecord, NumbersAreExact)
{
    // This id is 2^53 + 1, which a double cannot hold; a reader going through double would return
    // 9007199254740992.
    EXPECT_EQ(PublicUser::fromJson(parse(R"({"id": 9007199254740993})")).id, 9007199254740993LL);
    // A fractional level is cut toward zero, so -2.9 gives -2 where rounding down would give -3. A
    // fractional id such as 5.5 throws instead.
    EXPECT_EQ(PublicUser::fromJson(parse(R"({"id": 1, "invite_level": 2.9})")).inviteLevel, 2);
    EXPECT_EQ(PublicUser::fromJson(parse(R"({"id": 1, "invite_level": -2.9})")).inviteLevel, -2);
}

TEST(PublicUserRecord, Names)
{
    PublicUser user = PublicUser::fromJson(parse(R"({"id": 41, "username": "ada", "name": ""})"));
    EXPECT_EQ(user.ownName(), "@ada");
    user.name = "Ada L.";
    EXPECT_EQ(user.ownName(), "Ada L.");

    PeopleNames::publish({{41, "Aunt Ada"}, {42, "Helper bot"}});
    EXPECT_EQ(user.displayName(), "Aunt Ada");
    // Id 42 has a published name too, but a bot keeps its own.
    PublicUser bot = PublicUser::fromJson(parse(R"({"id": 42, "name": "Weather", "is_bot": true})"));
    EXPECT_EQ(bot.displayName(), "Weather");
    PeopleNames::clear();
    EXPECT_EQ(user.displayName(), "Ada L.");
}

TEST(PublicUserRecord, PublishingNamesNotifiesOnlyOnChange)
{
    // Expected count: the first publish changes the names (1), the identical second one is silent,
    // and clear changes them again (2). This needs the names to differ from {1, "A"} at the start.
    int notices = 0;
    auto connection = QObject::connect(&PeopleNames::changes(), &PeopleNames::changed, [&] { ++notices; });
    PeopleNames::publish({{1, "A"}});
    PeopleNames::publish({{1, "A"}});
    PeopleNames::clear();
    // The lambda holds a reference to the local counter, so the connection must end before the
    // test returns.
    QObject::disconnect(connection);
    EXPECT_EQ(notices, 2);
}

TEST(MeRecord, RoundTripsExactly)
{
    const char *texts[] = {
        R"({"id": 3, "name": "Me", "email": "me@example.org", "phone": "+100", "profile_complete": true,
            "needs_phone": true, "is_staff": true, "invite_code": "QX7", "username": "me", "photo_url": "/p/3.jpg",
            "bio": "hi", "is_bot": false, "is_verified": true, "invite_level": 4})",
        R"({"id": 4})",
    };
    for (const char *text : texts) {
        const Me me = Me::fromJson(parse(text));
        const QJsonObject written = me.toJson();
        EXPECT_EQ(Me::fromJson(written), me);
        // All 14 keys are written even when only an id was read.
        EXPECT_EQ(written.size(), 14);
    }
    const QJsonObject bare = Me::fromJson(parse(R"({"id": 4})")).toJson();
    EXPECT_EQ(bare.value("invite_code"), QJsonValue(""));
    EXPECT_TRUE(bare.value("email").isNull());
    EXPECT_TRUE(bare.value("phone").isNull());
}

TEST(PublicUserRecord, WriterFollowsTheDynamicType)
{
    const UserRef asUser = std::make_shared<Me>(Me::fromJson(parse(R"({"id": 8, "invite_code": "Z"})")));
    EXPECT_EQ(asUser->toJson().value("invite_code"), QJsonValue("Z"));
    const PublicUser plain = PublicUser::fromJson(parse(R"({"id": 8})"));
    EXPECT_EQ(plain.toJson().keys(),
              (QStringList{"bio", "id", "invite_level", "is_bot", "is_verified", "name", "photo_url", "username"}));
    EXPECT_EQ(PublicUser::fromJson(plain.toJson()), plain);
}
