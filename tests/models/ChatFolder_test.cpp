// Chat folders and activity log entries read from the service's JSON.
#include "models/ChatActivity.h"
#include "models/ChatFolder.h"
#include "util/Json.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillmar;

namespace {

// A text that does not parse marks the test as failed and prints the text, but the test runs on
// with a null value, because EXPECT_TRUE does not stop it. The first failure in the output is then
// the one to read, since later checks work on that null.
QJsonValue parsed(const char *text)
{
    const auto value = json::parse(QByteArray(text));
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(QJsonValue());
}

// toObject() turns anything that is not an object into an empty one, so a sample written as an
// array by mistake would reach the reader as {} and fail there for lack of an id.
QJsonObject object(const char *text)
{
    return parsed(text).toObject();
}

// Valid in every field. The failure cases below change one key of it at a time, so an error can
// only come from that key.
const char *const kActivity = R"({"id": 9, "action": "member_added", "at": "2026-03-01T10:00:00Z",
    "actor": {"id": 1, "name": "Ann"}, "target": {"id": 2, "name": "Bo"},
    "detail": "via link", "data": {"link_id": 4}})";

} // namespace

TEST(ChatFolder, ReadsAndWritesBack)
{
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. If any step went
    // through a double it would come back as 9007199254740992, and 9007199254740995 as
    // 9007199254740996, so these ids prove that reading and writing stay in 64-bit integers.
    const QJsonObject json = object(R"({"id": 9007199254740993, "name": "Work", "chat_ids": [3, -100123, 9007199254740995]})");
    const ChatFolder folder = ChatFolder::fromJson(json);
    EXPECT_EQ(folder.id, 9007199254740993LL);
    EXPECT_EQ(folder.name, QStringLiteral("Work"));
    EXPECT_EQ(folder.chatIds, (QList<qint64>{3, -100123, 9007199254740995LL}));
    EXPECT_EQ(folder.toJson(), json);
    // Compares exact bytes: QJsonObject keeps its keys sorted, so "chat_ids" comes first whatever
    // order the input or toJson() used.
    EXPECT_EQ(json::serialize(folder.toJson()),
              QByteArray(R"({"chat_ids":[3,-100123,9007199254740995],"id":9007199254740993,"name":"Work"})"));
}

TEST(ChatFolder, DefaultsAndFailures)
{
    // A null name or list counts as absent and an unknown key is ignored. Comparing with a folder
    // that has only its id set checks all the other fields at their defaults.
    const ChatFolder bare = ChatFolder::fromJson(object(R"({"id": 1, "name": null, "chat_ids": null, "extra": "x"})"));
    EXPECT_EQ(bare, (ChatFolder{.id = 1}));

    // Only the id is required, but a key that is present and not null must have the right type.
    // One wrong element fails the whole list: [1, "2"] does not read as [1].
    for (const char *bad : {
             R"({"name": "no id"})",
             R"({"id": null})",
             R"({"id": "1"})",
             R"({"id": 1.5})",
             R"({"id": 1, "name": 5})",
             R"({"id": 1, "chat_ids": 3})",
             R"({"id": 1, "chat_ids": [1, "2"]})",
             R"({"id": 1, "chat_ids": [1, null]})",
             R"({"id": 1, "chat_ids": [2.5]})",
         }) {
        EXPECT_THROW(ChatFolder::fromJson(object(bad)), json::TypeError) << bad;
    }
}

TEST(ChatFolder, ListFromAnswerOrEvent)
{
    // The folders are looked for only under an object's "folders" key. A bare array gives an empty
    // list rather than an error, even though its element would read as a folder.
    EXPECT_TRUE(ChatFolder::listFromJson(parsed(R"([{"id": 1}])")).isEmpty());
    EXPECT_TRUE(ChatFolder::listFromJson(parsed(R"("folders")")).isEmpty());
    EXPECT_TRUE(ChatFolder::listFromJson(QJsonValue()).isEmpty());
    EXPECT_TRUE(ChatFolder::listFromJson(parsed(R"({})")).isEmpty());
    EXPECT_TRUE(ChatFolder::listFromJson(parsed(R"({"folders": null})")).isEmpty());

    const QList<ChatFolder> one = ChatFolder::listFromJson(parsed(R"({"type": "folders", "folders": [{"id": 1}]})"));
    EXPECT_EQ(one, (QList<ChatFolder>{ChatFolder{.id = 1}}));

    const QList<ChatFolder> two =
        ChatFolder::listFromJson(parsed(R"({"folders": [{"id": 2, "name": "B"}, {"id": 1, "chat_ids": [7]}]})"));
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].name, QStringLiteral("B"));
    EXPECT_EQ(two[1].chatIds, QList<qint64>{7});

    // Nothing is skipped: the valid folder with id 1 does not save a list whose second element is
    // bad.
    for (const char *bad : {R"({"folders": [5]})", R"({"folders": {"id": 1}})", R"({"folders": [{"id": 1}, {"name": "x"}]})",
                            R"({"folders": [{"id": 1}, null]})"}) {
        EXPECT_THROW(ChatFolder::listFromJson(parsed(bad)), json::TypeError) << bad;
    }
}

TEST(ChatActivity, ReadsEveryField)
{
    const ChatActivity entry = ChatActivity::fromJson(object(kActivity));
    EXPECT_EQ(entry.action, QStringLiteral("member_added"));
    // The entry holds local time, so it is converted to UTC before comparing; the result is then
    // the same in whatever zone the tests run.
    EXPECT_EQ(entry.at.toUTC(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(entry.at.timeSpec(), Qt::LocalTime);
    // ASSERT rather than EXPECT, because the next lines dereference both optionals.
    ASSERT_TRUE(entry.actor && entry.target);
    EXPECT_EQ(entry.actor->name, QStringLiteral("Ann"));
    EXPECT_EQ(entry.target->id, 2);
    EXPECT_EQ(entry.detail, QStringLiteral("via link"));
    EXPECT_EQ(entry.data, (QJsonObject{{"link_id", 4}}));
}

TEST(ChatActivity, TimeZones)
{
    const auto at = [](const char *text) {
        QJsonObject json{{"id", 1}, {"action", "a"}, {"at", text}};
        return ChatActivity::fromJson(json).at;
    };
    // The offset is subtracted to get UTC: 10:00 at +02:00 is 08:00, and 10:00:00.250 at -05:30 is
    // 15:30:00.250, with the milliseconds kept.
    EXPECT_EQ(at("2026-03-01T10:00:00+02:00").toUTC(), QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(at("2026-03-01T10:00:00.250-05:30").toUTC(), QDateTime(QDate(2026, 3, 1), QTime(15, 30, 0, 250), Qt::UTC));
    // No zone designator: the wall-clock time here.
    EXPECT_EQ(at("2026-03-01T10:00:00"), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime));
    EXPECT_EQ(at("2026-03-01T10:00:00Z").timeSpec(), Qt::LocalTime);
}

TEST(ChatActivity, DefaultsAndFailures)
{
    const ChatActivity bare = ChatActivity::fromJson(
        object(R"({"id": 3, "action": "left", "at": "2026-03-01T10:00:00Z", "actor": null, "target": null,
                   "detail": null, "data": null, "unknown": [1]})"));
    EXPECT_FALSE(bare.actor);
    EXPECT_FALSE(bare.target);
    EXPECT_TRUE(bare.detail.isEmpty());
    EXPECT_TRUE(bare.data.isEmpty());

    // "data" that is not an object is dropped, never a failure.
    for (const char *data : {R"("x")", "5", "[1]", "true"}) {
        QJsonObject json = object(kActivity);
        json.insert("data", parsed(data));
        EXPECT_TRUE(ChatActivity::fromJson(json).data.isEmpty()) << data;
    }

    // Each value is JSON text, so "9.5" stands for a number while R"("9")" stands for a string.
    const struct {
        const char *key;
        const char *value; // nullptr: the key is removed
    } bad[] = {
        {"id", nullptr},      {"id", "null"},          {"id", R"("9")"},         {"id", "9.5"},
        {"action", nullptr},  {"action", "null"},      {"action", "1"},          {"at", nullptr},
        {"at", "null"},       {"at", "1767225600000"}, {"at", R"("yesterday")"}, {"at", R"("")"},
        {"actor", R"("Ann")"}, {"actor", "{}"},        {"target", "[]"},         {"target", R"({"id": "2"})"},
        {"detail", "5"},
    };
    for (const auto &c : bad) {
        QJsonObject json = object(kActivity);
        if (c.value)
            json.insert(c.key, parsed(c.value));
        else
            json.remove(c.key);
        EXPECT_THROW(ChatActivity::fromJson(json), json::TypeError) << c.key << " = " << (c.value ? c.value : "absent");
    }
}

// Mangled input only ever reads or fails with a type error (anything else escapes and fails): every key of each record swapped
// for every JSON type, and the text cut at every length.
TEST(FolderAndActivityReaders, MangledInputFailsCleanly)
{
    const QList<QJsonValue> replacements{QJsonValue(), QJsonValue(0), QJsonValue(-1.5), QJsonValue("x"),
                                         QJsonValue(true), QJsonArray{1, "a", QJsonValue()}, QJsonObject{{"id", "q"}}};
    // Reader i gets sample i, so both arrays must keep the same order, and the loop bound below
    // must grow with them.
    const std::function<void(const QJsonValue &)> readers[] = {
        [](const QJsonValue &v) { ChatFolder::fromJson(v.toObject()); },
        [](const QJsonValue &v) { ChatFolder::listFromJson(v); },
        [](const QJsonValue &v) { ChatActivity::fromJson(v.toObject()); },
    };
    const QByteArray samples[] = {
        R"({"id": 4, "name": "N", "chat_ids": [1, 2]})",
        R"({"folders": [{"id": 4, "name": "N", "chat_ids": [1]}, {"id": 5}]})",
        kActivity,
    };
    const auto tryRead = [](const auto &read, const QJsonValue &value) {
        try {
            read(value);
        } catch (const json::TypeError &) {
        }
    };
    for (int i = 0; i < 3; ++i) {
        const QJsonObject sample = parsed(samples[i].constData()).toObject();
        // Only top-level keys are swapped; a nested object such as "actor" is replaced as a whole.
        // Each swap starts from a fresh copy, so one replacement never hides the effect of
        // another.
        for (const QString &key : sample.keys()) {
            for (const QJsonValue &replacement : replacements) {
                QJsonObject mangled = sample;
                mangled.insert(key, replacement);
                tryRead(readers[i], mangled);
            }
        }
        // Covers the empty text up to one byte short of the full sample. A cut that yields no
        // value is passed over, but json::parse must report it that way: an exception from it
        // would escape here and fail the test.
        for (qsizetype length = 0; length < samples[i].size(); ++length) {
            if (const auto value = json::parse(samples[i].left(length)))
                tryRead(readers[i], *value);
        }
    }
}
