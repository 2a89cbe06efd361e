// The one-line texts of messages: media labels, bodies, previews, service and call texts,
// names, ticks, the labels of reported messages, and media durations.
#include "models/PeopleNames.h"
#include "state/MessageLabels.h"
#include "util/Duration.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>
#include <ostream>

using namespace quillmar;

// GoogleTest finds PrintTo by argument-dependent lookup, so this one has to stand in the global
// namespace, where QString lives. Moved into the unnamed namespace below, it would no longer be
// found and failures would not show readable text.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace quillmar {
// Ticks belongs to quillmar, so its printer has to be declared there for the same lookup to find
// it.
void PrintTo(Ticks ticks, std::ostream *out)
{
    *out << toString(ticks).toStdString();
}
} // namespace quillmar

namespace {

// The payloads further down write these ids as plain numbers, so [2, 1, 9] means Ann, the
// signed-in user and the stranger. Changing a constant means changing those texts too.
constexpr qint64 kMe = 1;
constexpr qint64 kAnn = 2;     // cached as "Ann Lee"
constexpr qint64 kBo = 3;      // cached as "Bo"
constexpr qint64 kStranger = 9; // not cached

constexpr qint64 kGroupId = 100;
constexpr qint64 kChannelId = 200;
constexpr qint64 kPrivateId = 300;
// Not a key of Store::chats, so the chat lookup finds nothing for it.
constexpr qint64 kUnknownChatId = 999;

// The name is read as UTF-8, so names outside ASCII can be used in the tables.
UserRef user(qint64 id, const char *name)
{
    auto user = std::make_shared<PublicUser>();
    user->id = id;
    user->name = QString::fromUtf8(name);
    return user;
}

// Sets just the id and the type; other fields keep the defaults of Chat.
ChatPtr chat(qint64 id, const char *type)
{
    auto chat = std::make_shared<Chat>();
    chat->id = id;
    chat->type = QString::fromLatin1(type);
    return chat;
}

// The store as the labels see it: the signed-in user, three cached users (the signed-in user
// among them, so `you: false` has a name to show) and a group and a channel.
struct Store {
    // Members are initialised in the order they are declared. reads is built from users and chats,
    // so it has to stay below both of them.
    QHash<qint64, UserRef> users{
        {kMe, user(kMe, "Max Mustermann")},
        {kAnn, user(kAnn, "Ann Lee")},
        {kBo, user(kBo, "Bo")},
    };
    QHash<qint64, ChatPtr> chats{
        {kGroupId, chat(kGroupId, "group")},
        {kChannelId, chat(kChannelId, "channel")},
        {kPrivateId, chat(kPrivateId, "private")},
    };
    // The first value is the id that counts as the signed-in user, the one whose name reads "You".
    LabelReads reads{kMe, userLookup(users), chatLookup(chats)};
};

// The one instance is built on first use and is const, so the cases can share it without one of
// them changing what the next one sees. Looking up a missing key in a const QHash gives a default
// value, here a null pointer, so dereference only ids that Store holds.
const Store &store()
{
    static const Store instance;
    return instance;
}

// The default is a message by Ann in the group with seq 10 and no text. Setups change just what
// their case is about; kind, media, attachment and extra stay as ChatMessage leaves them.
ChatMessage message(qint64 senderId = kAnn, const char *text = "")
{
    ChatMessage message;
    message.chatId = kGroupId;
    message.senderId = senderId;
    message.seq = 10;
    message.text = QString::fromUtf8(text);
    return message;
}

// Duration, name and the animated and note flags are left alone, so a case that needs one of them
// sets it itself.
MediaInfo media(const char *kind)
{
    MediaInfo media;
    media.id = QStringLiteral("m1");
    media.kind = QString::fromLatin1(kind);
    return media;
}

// Stands for the file of a message still being sent. Without a name argument the name is empty,
// which the labels treat as having no name.
LocalAttachment attachment(const char *kind, const char *name = "")
{
    LocalAttachment local;
    local.path = QStringLiteral("/tmp/outbox/a");
    local.kind = QString::fromLatin1(kind);
    local.name = QString::fromUtf8(name);
    return local;
}

// The expectation marks the running test as failed but does not stop it: with bad JSON the caller
// goes on with an empty object. A typing slip in a table row thus shows up as such, next to the
// wrong label it causes.
QJsonObject object(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(document.isObject()) << "not a JSON object: " << text;
    return document.object();
}

// ---------------------------------------------------------------------------------------------
// Durations.

struct DurationCase {
    // nullopt stands for an unknown length and reads as "0:00", the same as zero.
    std::optional<qint64> ms;
    const char *expected;
};

class FormatDuration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(FormatDuration, RoundsToWholeSecondsAndSwitchesToHours)
{
    EXPECT_EQ(formatDuration(GetParam().ms), QString::fromLatin1(GetParam().expected));
}

// The pairs sit on either side of each border. 499 ms rounds down to 0 s and 500 ms up to 1 s.
// Rounding comes before the split into hours: 3'599'499 ms is 3599 s, "59:59", while 3'599'500 ms
// becomes 3600 s, "1:00:00". Minutes are padded once there is an hour, as in "1:02:03", and a
// negative length reads as zero.
INSTANTIATE_TEST_SUITE_P(
    Lengths, FormatDuration,
    ::testing::Values(DurationCase{std::nullopt, "0:00"}, DurationCase{0, "0:00"}, DurationCase{499, "0:00"},
                      DurationCase{500, "0:01"}, DurationCase{42'000, "0:42"}, DurationCase{65'000, "1:05"},
                      DurationCase{599'499, "9:59"}, DurationCase{3'599'499, "59:59"},
                      DurationCase{3'599'500, "1:00:00"}, DurationCase{3'723'000, "1:02:03"},
                      DurationCase{36'000'000, "10:00:00"}, DurationCase{-5'000, "0:00"}));

// ---------------------------------------------------------------------------------------------
// Media labels and bodies of ordinary and deleted messages.

struct BodyCase {
    const char *what;
    // Runs on a fresh message() with an empty text, so a row that wants a caption has to set
    // m.text.
    std::function<void(ChatMessage &)> setup;
    // An empty string means that the message has no media label.
    const char *label; // mediaLabel
    // What a chat shows as the content of the message: label and text joined, or one of them
    // alone, depending on the kind.
    const char *body;  // bodyOf
};

// Names the failing row by its description; the default printer would dump the bytes of the
// struct, since std::function has no printed form.
void PrintTo(const BodyCase &c, std::ostream *out)
{
    *out << c.what;
}

class MediaAndBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(MediaAndBody, LabelsAndBody)
{
    // Built anew for each row, so setups cannot affect each other.
    ChatMessage m = message();
    GetParam().setup(m);
    EXPECT_EQ(labels::mediaLabel(m), QString::fromUtf8(GetParam().label));
    EXPECT_EQ(labels::bodyOf(store().reads, m), QString::fromUtf8(GetParam().body));
}

// Photos, videos and files put the label in front of the text, joined by one space. Voice messages
// and quick videos drop the text, and a poll shows its text in place of the word "Poll". Where the
// kind gives no label, the body is the plain text, which may be empty.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MediaAndBody,
    ::testing::Values(
        BodyCase{"plain text", [](ChatMessage &m) { m.text = "hello"; }, "", "hello"},
        BodyCase{"photo", [](ChatMessage &m) { m.media = media("photo"); }, "📷 Photo", "📷 Photo"},
        BodyCase{"photo with caption",
                 [](ChatMessage &m) {
                     m.media = media("photo");
                     m.text = "Sunset";
                 },
                 "📷 Photo", "📷 Photo Sunset"},
        BodyCase{"media kind wins over the attachment's",
                 [](ChatMessage &m) {
                     // Both sources are set with different kinds, so the label tells which was
                     // read first.
                     m.media = media("photo");
                     m.local = attachment("file", "a.txt");
                 },
                 "📷 Photo", "📷 Photo"},
        BodyCase{"photo being sent", [](ChatMessage &m) { m.local = attachment("photo"); }, "📷 Photo", "📷 Photo"},
        BodyCase{"photo kind without media or attachment keeps the text alone",
                 [](ChatMessage &m) {
                     // The label is taken from kind alone, but the body adds a label just when
                     // there is media or an attachment. That is why the two expected texts differ
                     // here.
                     m.kind = "photo";
                     m.text = "hi";
                 },
                 "📷 Photo", "hi"},
        BodyCase{"video with caption",
                 [](ChatMessage &m) {
                     m.media = media("video");
                     m.text = "Look";
                 },
                 "🎬 Video", "🎬 Video Look"},
        BodyCase{"animated video",
                 [](ChatMessage &m) {
                     m.media = media("video");
                     // The flag changes the label of a video from "🎬 Video" to "GIF"; the kind
                     // stays "video".
                     m.media->animated = true;
                     m.text = "lol";
                 },
                 "GIF", "GIF lol"},
        BodyCase{"note kind that is not a quick video", [](ChatMessage &m) { m.media = media("note"); }, "🎬 Video",
                 "🎬 Video"},
        BodyCase{"quick video drops its caption",
                 [](ChatMessage &m) {
                     m.media = media("video");
                     // The note flag makes it a quick video, not the kind: here the kind is
                     // "video", while the row before has the kind "note" without the flag and
                     // reads as a plain video.
                     m.media->note = true;
                     m.media->durationMs = 5'000;
                     m.text = "caption";
                 },
                 "📹 Quick video (0:05)", "📹 Quick video (0:05)"},
        BodyCase{"quick video without any duration",
                 [](ChatMessage &m) {
                     m.media = media("note");
                     m.media->note = true;
                 },
                 "📹 Quick video", "📹 Quick video"},
        BodyCase{"quick video takes the attachment's duration when the media has none",
                 [](ChatMessage &m) {
                     // media() leaves the duration unset, so the 3'000 ms of the attachment are
                     // used and give "0:03".
                     m.media = media("note");
                     m.media->note = true;
                     m.local = attachment("note");
                     m.local->durationMs = 3'000;
                 },
                 "📹 Quick video (0:03)", "📹 Quick video (0:03)"},
        BodyCase{"quick video being sent",
                 [](ChatMessage &m) {
                     m.local = attachment("note");
                     // 12'400 ms rounds to 12 s, hence "0:12". With no media at all, the
                     // attachment's kind "note" is enough for a quick video.
                     m.local->durationMs = 12'400;
                 },
                 "📹 Quick video (0:12)", "📹 Quick video (0:12)"},
        BodyCase{"voice of 42 s drops its caption",
                 [](ChatMessage &m) {
                     m.media = media("voice");
                     m.media->durationMs = 42'000;
                     m.text = "listen";
                 },
                 "🎤 Voice message (0:42)", "🎤 Voice message (0:42)"},
        BodyCase{"voice of over an hour",
                 [](ChatMessage &m) {
                     m.media = media("voice");
                     // 3'723'000 ms is 3723 s: one hour, 2 minutes and 3 seconds. The label uses
                     // the same form with hours as formatDuration.
                     m.media->durationMs = 3'723'000;
                 },
                 "🎤 Voice message (1:02:03)", "🎤 Voice message (1:02:03)"},
        BodyCase{"voice without duration", [](ChatMessage &m) { m.media = media("voice"); }, "🎤 Voice message",
                 "🎤 Voice message"},
        BodyCase{"voice being sent ignores the attachment's duration",
                 [](ChatMessage &m) {
                     m.local = attachment("voice");
                     // Unlike a quick video, a voice message takes its length from the media
                     // alone, so this value must not appear in the label.
                     m.local->durationMs = 9'000;
                     m.text = "caption";
                 },
                 "🎤 Voice message", "🎤 Voice message"},
        BodyCase{"file with caption",
                 [](ChatMessage &m) {
                     m.media = media("file");
                     m.media->name = "report.pdf";
                     m.text = "Q3";
                 },
                 "📎 report.pdf", "📎 report.pdf Q3"},
        BodyCase{"file named only by its attachment",
                 [](ChatMessage &m) {
                     m.media = media("file");
                     // An empty name counts as no name, which lets the attachment's name come
                     // next.
                     m.media->name = "";
                     m.local = attachment("file", "draft.txt");
                 },
                 "📎 draft.txt", "📎 draft.txt"},
        BodyCase{"file without a name",
                 [](ChatMessage &m) {
                     m.media = media("file");
                     // With neither the media nor an attachment giving a name, the label falls
                     // back to the word "File".
                     m.media->name = "";
                 },
                 "📎 File", "📎 File"},
        BodyCase{"file being sent without a name", [](ChatMessage &m) { m.local = attachment("file"); }, "📎 File",
                 "📎 File"},
        BodyCase{"sticker with emoji",
                 [](ChatMessage &m) {
                     m.kind = "sticker";
                     // Stickers are read from extra, not from media; the emoji there goes in front
                     // of the word.
                     m.extra = object(R"({"sticker": {"id": 1, "url": "/s/1.webp", "emoji": "😀"}})");
                 },
                 "😀 Sticker", "😀 Sticker"},
        BodyCase{"sticker without emoji",
                 [](ChatMessage &m) {
                     m.kind = "sticker";
                     m.extra = object(R"({"sticker": {"id": 1, "url": "/s/1.webp"}})");
                 },
                 "Sticker", "Sticker"},
        BodyCase{"sticker without sticker data", [](ChatMessage &m) { m.kind = "sticker"; }, "Sticker", "Sticker"},
        BodyCase{"sticker with malformed data",
                 [](ChatMessage &m) {
                     m.kind = "sticker";
                     // The id is a text where the rows above have a number. That makes the whole
                     // sticker unreadable, so the emoji is not used although it is well formed by
                     // itself.
                     m.extra = object(R"({"sticker": {"id": "one", "emoji": "😀"}})");
                 },
                 "Sticker", "Sticker"},
        BodyCase{"poll with question",
                 [](ChatMessage &m) {
                     m.kind = "poll";
                     // The question replaces the word "Poll" in the body but not in the label.
                     m.text = "Lunch?";
                 },
                 "📊 Poll", "📊 Lunch?"},
        BodyCase{"poll without text", [](ChatMessage &m) { m.kind = "poll"; }, "📊 Poll", "📊 Poll"},
        BodyCase{"media of another kind shows the text",
                 [](ChatMessage &m) {
                     // A kind without a label of its own adds nothing, so the body is the text as
                     // it stands.
                     m.media = media("audio");
                     m.text = "song";
                 },
                 "", "song"},
        BodyCase{"media of another kind without text", [](ChatMessage &m) { m.media = media("audio"); }, "", ""},
        BodyCase{"deleted with a kept text",
                 [](ChatMessage &m) {
                     // A deleted message still has its media label, but its body leaves the label
                     // out: the text if there is one, else "Message deleted".
                     m.deleted = true;
                     m.media = media("photo");
                     m.text = "withheld here";
                 },
                 "📷 Photo", "withheld here"},
        BodyCase{"deleted without text",
                 [](ChatMessage &m) {
                     m.deleted = true;
                     m.media = media("photo");
                 },
                 "📷 Photo", "Message deleted"},
        BodyCase{"deleted service message",
                 [](ChatMessage &m) {
                     // Deletion is looked at before the kind; otherwise the empty service text
                     // would read "Group updated".
                     m.deleted = true;
                     m.kind = "service";
                     m.text = "";
                 },
                 "", "Message deleted"},
        BodyCase{"service message",
                 [](ChatMessage &m) {
                     m.kind = "service";
                     // The text holds JSON, which must not reach the body as it is; the body is
                     // the sentence made from it.
                     m.text = R"({"action": "leave"})";
                 },
                 "", "Ann Lee left the group"}));

// ---------------------------------------------------------------------------------------------
// Service texts, call texts included.

struct ServiceCase {
    const char *what;
    // Goes into the message as its text, malformed payloads included, since the labels do the
    // parsing.
    const char *payload; // the message text
    // Decides between "You" and a name, and for calls between outgoing and incoming wording.
    qint64 sender;
    const char *expected;
    // Comes last and has a default, so that just the rows about other chats need to give it.
    qint64 chatId = kGroupId;
};

void PrintTo(const ServiceCase &c, std::ostream *out)
{
    *out << c.what << ": " << c.payload;
}

class ServiceText : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(ServiceText, ReadsAsTheActionSays)
{
    ChatMessage m = message(GetParam().sender, GetParam().payload);
    m.kind = "service";
    // Matters to live_start: in a channel the text leaves out who started it and whether it is
    // voice only, and a chat that is not found reads like a group.
    m.chatId = GetParam().chatId;
    EXPECT_EQ(labels::serviceText(store().reads, m), QString::fromUtf8(GetParam().expected));
    // The body of a service message is its service text, in every chat without a prefix.
    EXPECT_EQ(labels::previewOf(store().reads, *store().chats[kGroupId], m), QString::fromUtf8(GetParam().expected));
}

// Up to three added users are listed by name; from four on, the first two are named and the rest
// counted, so [1, 2, 3, 4] gives "and 2 others". Live minutes are cut to whole ones and split from
// 60 on: 125 is 2 h 5 min. Call durations are in seconds, cut and not rounded (65.9 gives "1:05"),
// and do not turn into hours: 4500 s reads "75:00". Flags count just as real booleans, so "true"
// in quotes does nothing.
INSTANTIATE_TEST_SUITE_P(
    Actions, ServiceText,
    ::testing::Values(
        ServiceCase{"create", R"({"action": "create", "title": "Hikers"})", kAnn, "Ann Lee created the group «Hikers»"},
        ServiceCase{"create by me", R"({"action": "create", "title": "Hikers"})", kMe, "You created the group «Hikers»"},
        ServiceCase{"create without title", R"({"action": "create"})", kAnn, "Ann Lee created the group «»"},
        ServiceCase{"create by an uncached user", R"({"action": "create", "title": "X"})", kStranger,
                    "Someone created the group «X»"},
        ServiceCase{"create_channel", R"({"action": "create_channel"})", kAnn, "Channel created"},
        ServiceCase{"add one", R"({"action": "add", "users": [2]})", kBo, "Bo added Ann Lee"},
        ServiceCase{"add three", R"({"action": "add", "users": [2, 1, 9]})", kBo, "Bo added Ann Lee, You, Someone"},
        ServiceCase{"add four", R"({"action": "add", "users": [1, 2, 3, 4]})", kBo, "Bo added You, Ann Lee and 2 others"},
        ServiceCase{"add five", R"({"action": "add", "users": [3, 2, 7, 8, 9]})", kMe,
                    "You added Bo, Ann Lee and 3 others"},
        ServiceCase{"add skips entries that are not integers", R"({"action": "add", "users": [2, "3", 1.5, null, 3]})",
                    kMe, "You added Ann Lee, Bo"},
        ServiceCase{"add with an empty list", R"({"action": "add", "users": []})", kBo, "Bo added "},
        ServiceCase{"add without a list", R"({"action": "add"})", kBo, "Bo added "},
        ServiceCase{"add with users not a list", R"({"action": "add", "users": 2})", kBo, "Bo added "},
        ServiceCase{"remove", R"({"action": "remove", "users": [2]})", kMe, "You removed Ann Lee"},
        ServiceCase{"leave", R"({"action": "leave"})", kBo, "Bo left the group"},
        ServiceCase{"join", R"({"action": "join"})", kBo, "Bo joined using an invite link"},
        ServiceCase{"imported", R"({"action": "imported"})", kMe, "You brought in this chat's history from WhatsApp"},
        ServiceCase{"joined", R"({"action": "joined"})", kAnn, "Ann Lee joined Quillmar"},
        ServiceCase{"title", R"({"action": "title", "title": "Peaks"})", kBo, "Bo renamed the group to «Peaks»"},
        ServiceCase{"photo removed", R"({"action": "photo", "removed": true})", kBo, "Bo removed the group photo"},
        ServiceCase{"photo changed", R"({"action": "photo", "removed": false})", kBo, "Bo changed the group photo"},
        ServiceCase{"photo without flag", R"({"action": "photo"})", kBo, "Bo changed the group photo"},
        ServiceCase{"photo with a flag that is not a boolean", R"({"action": "photo", "removed": "true"})", kBo,
                    "Bo changed the group photo"},
        ServiceCase{"live_start without video flag", R"({"action": "live_start"})", kBo, "🔴 Bo started a live"},
        ServiceCase{"live_start voice only", R"({"action": "live_start", "video": false})", kMe,
                    "🔴 You started a voice live"},
        ServiceCase{"live_start with video", R"({"action": "live_start", "video": true})", kBo, "🔴 Bo started a live"},
        ServiceCase{"live_start with title", R"({"action": "live_start", "video": false, "title": "Q&A"})", kBo,
                    "🔴 Bo started a voice live · Q&A"},
        ServiceCase{"live_start with empty title", R"({"action": "live_start", "title": ""})", kBo,
                    "🔴 Bo started a live"},
        ServiceCase{"live_start in a channel", R"({"action": "live_start", "video": false})", kBo, "🔴 A live started",
                    kChannelId},
        ServiceCase{"live_start in a channel with title", R"({"action": "live_start", "title": "News"})", kBo,
                    "🔴 A live started · News", kChannelId},
        ServiceCase{"live_start in a chat the store does not hold", R"({"action": "live_start", "video": false})", kBo,
                    "🔴 Bo started a voice live", kUnknownChatId},
        ServiceCase{"live_end of 0 min", R"({"action": "live_end", "minutes": 0})", kBo,
                    "The live ended · less than a minute"},
        ServiceCase{"live_end without minutes", R"({"action": "live_end"})", kBo, "The live ended · less than a minute"},
        ServiceCase{"live_end of 1 min", R"({"action": "live_end", "minutes": 1})", kBo, "The live ended · 1 min"},
        ServiceCase{"live_end of 59 min", R"({"action": "live_end", "minutes": 59})", kBo, "The live ended · 59 min"},
        ServiceCase{"live_end of 59.9 min", R"({"action": "live_end", "minutes": 59.9})", kBo, "The live ended · 59 min"},
        ServiceCase{"live_end of 60 min", R"({"action": "live_end", "minutes": 60})", kBo, "The live ended · 1 h 0 min"},
        ServiceCase{"live_end of 125 min", R"({"action": "live_end", "minutes": 125})", kBo,
                    "The live ended · 2 h 5 min"},
        ServiceCase{"unknown action", R"({"action": "pin"})", kBo, "Group updated"},
        ServiceCase{"no action", R"({"title": "x"})", kBo, "Group updated"},
        ServiceCase{"action that is not a text", R"({"action": 5})", kBo, "Group updated"},
        ServiceCase{"text that is not JSON", "left", kBo, "Group updated"},
        ServiceCase{"text that is a JSON list", R"(["leave"])", kBo, "Group updated"},
        ServiceCase{"empty text", "", kBo, "Group updated"},
        // Calls: outgoing when the signed-in user sent the message.
        ServiceCase{"completed outgoing video call", R"({"action": "call", "reason": "completed", "video": true, "duration": 65})",
                    kMe, "📞 Outgoing video call · 1:05"},
        ServiceCase{"completed incoming voice call", R"({"action": "call", "reason": "completed", "duration": 7})", kAnn,
                    "📞 Incoming voice call · 0:07"},
        ServiceCase{"completed call keeps minutes past an hour",
                    R"({"action": "call", "reason": "completed", "duration": 4500})", kMe,
                    "📞 Outgoing voice call · 75:00"},
        ServiceCase{"completed call cuts a fraction of a second",
                    R"({"action": "call", "reason": "completed", "duration": 65.9})", kAnn,
                    "📞 Incoming voice call · 1:05"},
        ServiceCase{"completed call without duration", R"({"action": "call", "reason": "completed"})", kAnn,
                    "📞 Incoming voice call · 0:00"},
        ServiceCase{"video flag that is not a boolean",
                    R"({"action": "call", "reason": "completed", "video": "true", "duration": 60})", kMe,
                    "📞 Outgoing voice call · 1:00"},
        ServiceCase{"declined outgoing", R"({"action": "call", "reason": "declined", "video": true})", kMe,
                    "📞 Call declined"},
        ServiceCase{"declined incoming video", R"({"action": "call", "reason": "declined", "video": true})", kAnn,
                    "📞 Declined video call"},
        ServiceCase{"declined incoming voice", R"({"action": "call", "reason": "declined"})", kAnn,
                    "📞 Declined voice call"},
        ServiceCase{"busy outgoing", R"({"action": "call", "reason": "busy"})", kMe, "📞 Busy"},
        ServiceCase{"busy incoming", R"({"action": "call", "reason": "busy"})", kAnn, "📞 Missed voice call"},
        ServiceCase{"busy incoming video", R"({"action": "call", "reason": "busy", "video": true})", kAnn,
                    "📞 Missed video call"},
        ServiceCase{"failed outgoing", R"({"action": "call", "reason": "failed", "video": true})", kMe, "📞 Call failed"},
        ServiceCase{"failed incoming", R"({"action": "call", "reason": "failed"})", kAnn, "📞 Call failed"},
        ServiceCase{"other reason outgoing", R"({"action": "call", "reason": "hangup"})", kMe, "📞 No answer"},
        ServiceCase{"no reason outgoing", R"({"action": "call", "video": true})", kMe, "📞 No answer"},
        ServiceCase{"other reason incoming", R"({"action": "call", "reason": "hangup"})", kAnn, "📞 Missed voice call"},
        ServiceCase{"no reason incoming video", R"({"action": "call", "video": true})", kStranger,
                    "📞 Missed video call"}));

TEST(CallText, IsTheServiceTextOfACall)
{
    // Sent by the signed-in user, so the call is outgoing and reads "Busy"; the same payload from
    // Ann would be a missed call.
    ChatMessage m = message(kMe, R"({"action": "call", "reason": "busy"})");
    m.kind = "service";
    EXPECT_EQ(labels::callText(store().reads, m), QStringLiteral("📞 Busy"));
}

// ---------------------------------------------------------------------------------------------
// Previews: the body, in groups with the sender's first name in front.

struct PreviewCase {
    const char *what;
    // Has to be a key of Store::chats, because the test dereferences what it finds there.
    qint64 chatId;
    // Starts from "hi" sent by Ann, so an empty setup is already the plain case of another
    // member's message.
    std::function<void(ChatMessage &)> setup;
    const char *expected;
};

void PrintTo(const PreviewCase &c, std::ostream *out)
{
    *out << c.what;
}

class Preview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(Preview, PrefixesGroupMessagesWithTheFirstName)
{
    ChatMessage m = message(kAnn, "hi");
    GetParam().setup(m);
    // The chat passed in decides on the prefix. m.chatId stays kGroupId in the private and channel
    // rows too, and they still expect none.
    EXPECT_EQ(labels::previewOf(store().reads, *store().chats[GetParam().chatId], m),
              QString::fromUtf8(GetParam().expected));
}

// Turns m into a message brought in from another app: no sender id, and the author's name kept in
// extra. Whatever extra held before is replaced, and a caller who wants a real sender must set it
// again afterwards.
void importedAs(ChatMessage &m, const char *name)
{
    m.senderId = 0;
    m.extra = QJsonObject{{"imported", QJsonObject{{"name", QString::fromUtf8(name)}, {"app", "whatsapp"}}}};
}

// The prefix is the first word of the name, "Maria" for "Maria Gomez", or "You" for the user's own
// messages. It goes before the whole body, media label included. Deleted messages get no prefix
// even in a group, and private chats and channels have none at all.
INSTANTIATE_TEST_SUITE_P(
    Chats, Preview,
    ::testing::Values(
        PreviewCase{"own message in a group", kGroupId, [](ChatMessage &m) { m.senderId = kMe; }, "You: hi"},
        PreviewCase{"another member's", kGroupId, [](ChatMessage &) {}, "Ann: hi"},
        PreviewCase{"an uncached member's", kGroupId, [](ChatMessage &m) { m.senderId = kStranger; }, "Someone: hi"},
        PreviewCase{"imported under a two-word name", kGroupId, [](ChatMessage &m) { importedAs(m, "Maria Gomez"); },
                    "Maria: hi"},
        PreviewCase{"imported with an empty name", kGroupId, [](ChatMessage &m) { importedAs(m, ""); }, "Someone: hi"},
        PreviewCase{"photo with caption in a group", kGroupId,
                    [](ChatMessage &m) {
                        m.media = media("photo");
                        m.text = "Sunset";
                    },
                    "Ann: 📷 Photo Sunset"},
        PreviewCase{"deleted in a group", kGroupId, [](ChatMessage &m) { m.deleted = true; }, "hi"},
        PreviewCase{"deleted without text in a group", kGroupId,
                    [](ChatMessage &m) {
                        m.deleted = true;
                        // Clears the "hi" the test starts from; with it, the preview would show
                        // that text as in the row above.
                        m.text = "";
                    },
                    "Message deleted"},
        PreviewCase{"private chat", kPrivateId, [](ChatMessage &) {}, "hi"},
        PreviewCase{"own message in a private chat", kPrivateId, [](ChatMessage &m) { m.senderId = kMe; }, "hi"},
        PreviewCase{"channel", kChannelId, [](ChatMessage &) {}, "hi"}));

// ---------------------------------------------------------------------------------------------
// Names.

TEST(Names, YouUnlessAskedOtherwiseAndSomeoneForUncachedUsers)
{
    const LabelReads &reads = store().reads;
    EXPECT_EQ(labels::nameOf(reads, kMe), QStringLiteral("You"));
    // The last argument turns "You" off, so the signed-in user is looked up in the cache like
    // anyone else.
    EXPECT_EQ(labels::nameOf(reads, kMe, false), QStringLiteral("Max Mustermann"));
    EXPECT_EQ(labels::nameOf(reads, kAnn), QStringLiteral("Ann Lee"));
    EXPECT_EQ(labels::nameOf(reads, kAnn, false), QStringLiteral("Ann Lee"));
    EXPECT_EQ(labels::nameOf(reads, kStranger), QStringLiteral("Someone"));

    EXPECT_EQ(labels::firstNameOf(reads, kMe), QStringLiteral("You"));
    EXPECT_EQ(labels::firstNameOf(reads, kAnn), QStringLiteral("Ann"));
    EXPECT_EQ(labels::firstNameOf(reads, kBo), QStringLiteral("Bo"));
    EXPECT_EQ(labels::firstNameOf(reads, kStranger), QStringLiteral("Someone"));

    // Lookups that are not set read as an empty cache and an empty chat list.
    const LabelReads bare{kMe, {}, {}};
    // An unset lookup must not be called, as calling an empty std::function throws; it has to
    // count as finding nobody.
    EXPECT_EQ(labels::nameOf(bare, kAnn), QStringLiteral("Someone"));
    // Bo is the sender so that the same message can be read below with a store that knows him, and
    // then gives his name.
    ChatMessage live = message(kBo, R"({"action": "live_start"})");
    live.kind = "service";
    EXPECT_EQ(labels::serviceText(bare, live), QStringLiteral("🔴 Someone started a live"));

    // A store that keeps users and chats as plain values reads the same.
    const QHash<qint64, PublicUser> users{{kBo, *store().users[kBo]}};
    const QHash<qint64, Chat> chats{{kChannelId, *store().chats[kChannelId]}};
    const LabelReads values{kMe, userLookup(users), chatLookup(chats)};
    // The message is still in kGroupId, which this chat list lacks, so the text names the person
    // as it would in a group.
    EXPECT_EQ(labels::serviceText(values, live), QStringLiteral("🔴 Bo started a live"));
    // Now the chat is found and is a channel, so the same payload loses its name.
    live.chatId = kChannelId;
    EXPECT_EQ(labels::serviceText(values, live), QStringLiteral("🔴 A live started"));
}

TEST(Names, SenderNameHonoursImportedAuthors)
{
    const LabelReads &reads = store().reads;
    ChatMessage own = message(kMe);
    EXPECT_EQ(labels::senderName(reads, own), QStringLiteral("You"));
    EXPECT_EQ(labels::senderName(reads, own, false), QStringLiteral("Max Mustermann"));

    ChatMessage imported = message();
    importedAs(imported, "Maria Gomez");
    EXPECT_EQ(labels::senderName(reads, imported), QStringLiteral("Maria Gomez"));
    // The name given by the import is not "You" to begin with, so turning "You" off changes
    // nothing.
    EXPECT_EQ(labels::senderName(reads, imported, false), QStringLiteral("Maria Gomez"));

    // The imported name counts only for a message without a sender.
    ChatMessage fromMember = message(kBo);
    importedAs(fromMember, "Maria Gomez");
    // importedAs has just set the sender to 0. Putting Bo back leaves a message with both a sender
    // and an imported name, where the sender has to win.
    fromMember.senderId = kBo;
    EXPECT_EQ(labels::senderName(reads, fromMember), QStringLiteral("Bo"));

    // An imported note with a name that is not a text reads as an unknown sender.
    ChatMessage broken = message();
    broken.senderId = 0;
    // The name is a number, which is not turned into "5" but treated as missing.
    broken.extra = QJsonObject{{"imported", QJsonObject{{"name", 5}}}};
    EXPECT_EQ(labels::senderName(reads, broken), QStringLiteral("Someone"));
    // The text is empty, so the prefix stands alone and keeps its colon and space.
    EXPECT_EQ(labels::previewOf(reads, *store().chats[kGroupId], broken), QStringLiteral("Someone: "));
}

TEST(Names, ShowTheContactNameTheUserKeeps)
{
    // Published names are kept outside the store and outrank the cached "Ann Lee". The first name
    // is then cut from the published one, giving "Annie".
    PeopleNames::publish({{kAnn, QStringLiteral("Annie Work")}});
    EXPECT_EQ(labels::nameOf(store().reads, kAnn), QStringLiteral("Annie Work"));
    EXPECT_EQ(labels::firstNameOf(store().reads, kAnn), QStringLiteral("Annie"));
    // The names are shared state: left in place, they would change what later tests read for Ann.
    // The expectations above do not leave the function when they fail, so this line is still
    // reached.
    PeopleNames::clear();
}

// ---------------------------------------------------------------------------------------------
// Ticks.

struct TicksCase {
    const char *what;
    SendStatus status;
    // Missing until the service has numbered the message; without it there is nothing to compare
    // the peer's marks with.
    std::optional<qint64> seq;
    bool notes;
    // The highest seq the peer has read; a message at or below it counts as read.
    qint64 peerRead;
    // Works like peerRead, but is looked at after it, so being read outranks being delivered.
    qint64 peerDelivered;
    Ticks expected;
};

void PrintTo(const TicksCase &c, std::ostream *out)
{
    *out << c.what;
}

class TicksFor : public ::testing::TestWithParam<TicksCase> {};

TEST_P(TicksFor, FollowsStatusAndThePeersMarks)
{
    const TicksCase &c = GetParam();
    // A local chat and not one from the store, because each row needs its own marks.
    Chat chat;
    chat.type = "private";
    chat.notes = c.notes;
    chat.peerLastReadSeq = c.peerRead;
    chat.peerLastDeliveredSeq = c.peerDelivered;
    ChatMessage m = message(kMe, "hi");
    m.status = c.status;
    // Replaces the 10 that message() sets, with nullopt in the rows about messages without a seq.
    m.seq = c.seq;
    EXPECT_EQ(labels::ticksFor(chat, m), c.expected);
}

// The rows fix the order of the checks. Failed comes first, whatever the seq. Pending follows, for
// that status or a missing seq, and this holds in the notes chat too. A numbered message in the
// notes chat then reads as read with both marks at 0. After that the marks decide: with read 5 and
// delivered 6, seq 5 is read, 6 is delivered and 7 is just sent.
INSTANTIATE_TEST_SUITE_P(
    States, TicksFor,
    ::testing::Values(TicksCase{"failed despite a seq", SendStatus::failed, 5, false, 9, 9, Ticks::failed},
                      TicksCase{"failed in the notes chat", SendStatus::failed, std::nullopt, true, 0, 0, Ticks::failed},
                      TicksCase{"pending", SendStatus::pending, std::nullopt, false, 0, 0, Ticks::pending},
                      TicksCase{"pending with a seq", SendStatus::pending, 5, false, 9, 9, Ticks::pending},
                      TicksCase{"sent without a seq", SendStatus::sent, std::nullopt, false, 9, 9, Ticks::pending},
                      TicksCase{"notes chat without a seq", SendStatus::sent, std::nullopt, true, 0, 0, Ticks::pending},
                      TicksCase{"notes chat", SendStatus::sent, 7, true, 0, 0, Ticks::read},
                      TicksCase{"read up to exactly it", SendStatus::sent, 5, false, 5, 5, Ticks::read},
                      TicksCase{"read beyond it", SendStatus::sent, 4, false, 5, 0, Ticks::read},
                      TicksCase{"delivered up to exactly it", SendStatus::sent, 6, false, 5, 6, Ticks::delivered},
                      TicksCase{"delivered beyond it", SendStatus::sent, 6, false, 0, 8, Ticks::delivered},
                      TicksCase{"neither", SendStatus::sent, 7, false, 5, 6, Ticks::sent}));

// ---------------------------------------------------------------------------------------------
// Labels of a message given as JSON.

struct JsonLabelCase {
    // Parsed by object(), so a row that is not a JSON object fails with its own message.
    const char *json;
    const char *expected;
};

class JsonMediaLabel : public ::testing::TestWithParam<JsonLabelCase> {};

TEST_P(JsonMediaLabel, ByMediaKind)
{
    // Works on the raw JSON of a message and not on a ChatMessage, so it needs neither the store
    // nor a signed-in user.
    EXPECT_EQ(ChatStoreLabels::media(object(GetParam().json)), QString::fromUtf8(GetParam().expected));
}

// This labeller knows fewer kinds than mediaLabel: "note", "sticker" and polls give an empty text
// here. It also leaves durations out, so a voice message of 5000 ms has no "(0:05)". A file name
// that is null or absent falls back to "File", and a kind that is not a text counts as unknown.
INSTANTIATE_TEST_SUITE_P(
    Kinds, JsonMediaLabel,
    ::testing::Values(JsonLabelCase{R"({"media_kind": "photo"})", "📷 Photo"},
                      JsonLabelCase{R"({"media_kind": "video", "media_duration_ms": 5000})", "🎬 Video"},
                      JsonLabelCase{R"({"media_kind": "voice", "media_duration_ms": 5000})", "🎤 Voice message"},
                      JsonLabelCase{R"({"media_kind": "file", "media_name": "report.pdf"})", "📎 report.pdf"},
                      JsonLabelCase{R"({"media_kind": "file"})", "📎 File"},
                      JsonLabelCase{R"({"media_kind": "file", "media_name": null})", "📎 File"},
                      JsonLabelCase{R"({"media_kind": "note"})", ""},
                      JsonLabelCase{R"({"media_kind": "sticker"})", ""},
                      JsonLabelCase{R"({"kind": "poll", "text": "Lunch?"})", ""},
                      JsonLabelCase{R"({"media_kind": 3})", ""}));

} // namespace
