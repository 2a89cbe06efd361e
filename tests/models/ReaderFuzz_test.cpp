// Every record reader against mutated and truncated JSON: a reader either yields a record or
// throws json::TypeError (FormatError included); nothing else, and never a crash. A record that
// reads also survives writing and reading back.
#include "media/MediaThumb.h"
#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "models/LibraryGif.h"
#include "models/Story.h"
#include "models/TextEntity.h"

#include "ModelCases.h"

#include <random>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Feeds valid, mutated and damaged JSON to the record readers and checks that what reads can be
// written and read back unchanged. One test changes decoded values with mutate, which draws
// replacements from randomValue; the other cuts or garbles the text before parsing. Both hand the
// result to readEverything, which tries the readers on every node that nodesOf finds, whatever
// record that node was meant for. The generators share the caller's random engine, so the order of
// draws decides the inputs, and the fixed seeds let a run be repeated with the same build.
const char *kSeeds[] = {
    R"({"chat_id": 9007199254740993, "seq": 41, "client_msg_id": "c", "sender_id": 0, "kind": "poll", "text": "Q",
        "reply_to_seq": 40, "created_at": "2024-07-01T09:00:00.123456Z", "edited_at": "2024-07-01T09:05:00+02:00",
        "deleted": false, "restricted": true, "status": "pending", "views": 3,
        "media": {"id": "m1", "kind": "voice", "waveform": [1, 2], "thumb": "AAEC", "overlay": "a/b"},
        "local": {"path": "/o/a", "kind": "note", "name": "a", "mime": "video/mp4", "waveform": [3]},
        "forward": {"chat_id": 3, "seq": 2, "sender_id": 1, "name": "Ann"},
        "markup": {"inline_keyboard": [[{"text": "A", "callback_data": "a", "web_app": {"url": "u"}}], "x", [5]]},
        "extra": {"imported": {"name": "Bo", "at": "2019-05-06T07:08:09Z", "app": "x"},
                  "sticker": {"id": 3, "url": "/s", "format": "tgs", "set_name": "n"},
                  "poll": {"id": 1, "question": "Q", "options": [{"text": "a", "voters": 2}], "correct_option": 0},
                  "location": {"latitude": 1.5, "longitude": 2, "accuracy": 3, "live_until": "2030-01-01T00:00:00Z"},
                  "story": {"id": 4, "owner_id": 5, "media_id": 42, "kind": "video", "w": 3, "expires_at": "2030-01-01"},
                  "entities": [{"type": "bold", "offset": 0, "length": 1, "custom_emoji_id": 5}]},
        "reactions": [{"emoji": "X", "count": 2}], "my_reaction": "X", "my_votes": [0], "quiz_answer": {"a": 1}})",
    R"({"id": 1, "type": "private", "title": "T", "peer": {"id": 8, "name": "Ann", "online": true,
        "last_seen_at": "2024-07-01T08:00:00.000250Z", "invite_level": 2.5}, "first_seq": 3.7, "pinned_seq": 7,
        "last_message": {"chat_id": 1, "client_msg_id": "c", "sender_id": 8, "created_at": "2024-07-01T09:00:00Z",
                         "status": "failed", "local": {"path": "p", "kind": "file", "name": "n", "mime": "m"}},
        "my_rights": ["pin"], "member_denied": ["media", 5], "reactions": ["A"], "muted_until": "2030-01-01T00:00:00Z",
        "skipped_user_ids": [4], "starred": true, "cleared_seq": 1.5, "add_room": 3})",
    R"([{"user": {"id": 1, "name": "Ann"}, "mine": true, "stories": [{"id": 7,
        "media": {"id": "m7", "kind": "video", "has_preview": true}, "caption": "c",
        "created_at": "2024-07-01T09:00:00Z", "expires_at": "2024-07-02T09:00:00Z", "seen": true, "views": 3,
        "widgets": [{"type": "poll", "x": 0.1, "options": ["a", 2], "counts": [1, 2.5], "my_vote": 1},
                    {"type": "link", "url": "https://www.a.example", "label": ""}, "x"],
        "music": {"media": {"id": "s", "kind": "audio"}, "title": "T", "start": 12.3456}}]}])",
    R"([{"user": {"id": 3}, "viewed_at": "2024-07-01T10:00:00Z", "vote": 0}])",
    R"([{"id": 12, "preview_url": "https://p", "url": "https://u", "width": 1, "height": 2}])",
    R"([{"emoji": "A", "count": 3}, {"emoji": "B"}])",
};

// Random values of every JSON type, with the texts that readers treat specially.
QJsonValue randomValue(std::mt19937 &rng, int depth = 0)
{
    static const QJsonValue texts[] = {"", ".", "..", "a/b", "tgs", "video", "poll", "link", "sent", "pending",
                                       "2024-07-01T09:00:00Z", "2024-07-01T09:00:00.999999-23:59", "+275760-09-13",
                                       "-271821-04-20T00:00:00Z", "9999-12-31T23:59:59.9999999Z", "\u0000",
                                       QStringLiteral("\U0001F44D"), "{\"a\": 1}", "[1]", "AAEC", "@@@"};
    // The extremes probe conversions to integers: 9.3e18 is a fine double but lies just above the
    // qint64 maximum of about 9.22e18, and 1e308 is far beyond it.
    static const QJsonValue numbers[] = {0, -1, 1, 2.5, -0.5, 1e308, -1e308, 9.3e18,
                                         QJsonValue(std::numeric_limits<qint64>::max()),
                                         QJsonValue(std::numeric_limits<qint64>::min()), 3.7};
    // Below depth 2 the range shrinks to 0 to 4, which leaves only scalars and so ends the
    // recursion. Texts own two of the cases and come up twice as often as any other kind.
    switch (std::uniform_int_distribution<int>(0, depth > 2 ? 4 : 6)(rng)) {
    case 0: return QJsonValue::Null;
    case 1: return bool(rng() & 1);
    case 2: return numbers[rng() % std::size(numbers)];
    case 3:
    case 4: return texts[rng() % std::size(texts)];
    case 5: {
        QJsonArray list;
        for (int i = int(rng() % 3); i > 0; --i)
            list.append(randomValue(rng, depth + 1));
        return list;
    }
    default: {
        QJsonObject object;
        static const char *keys[] = {"id", "kind", "type", "url", "text", "at", "imported", "inline_keyboard"};
        // Up to two keys are drawn, and a key drawn twice overwrites its first value, so the
        // object may end up smaller than the count.
        for (int i = int(rng() % 3); i > 0; --i)
            object.insert(QLatin1String(keys[rng() % std::size(keys)]), randomValue(rng, depth + 1));
        return object;
    }
    }
}

// Changes one node somewhere inside the value: replaces it, removes a key or empties a list.
QJsonValue mutate(const QJsonValue &value, std::mt19937 &rng, int depth = 0)
{
    // A container is replaced on the spot one time in four; otherwise the walk goes one level
    // down. Scalars have nothing below them and are always replaced, and the depth limit bounds
    // the recursion.
    const bool here = (rng() % 4 == 0) || !(value.isObject() || value.isArray()) || depth > 6;
    if (here)
        return randomValue(rng);
    if (value.isArray()) {
        QJsonArray list = value.toArray();
        // An empty list has no entry to pick, and the modulo below would divide by zero.
        if (list.isEmpty())
            return randomValue(rng);
        const qsizetype i = qsizetype(rng() % list.size());
        if (rng() % 5 == 0)
            list.removeAt(i);
        else
            list[i] = mutate(list[i], rng, depth + 1);
        return list;
    }
    QJsonObject object = value.toObject();
    if (object.isEmpty())
        return randomValue(rng);
    const QString key = object.keys()[qsizetype(rng() % object.size())];
    if (rng() % 5 == 0)
        object.remove(key);
    else
        object.insert(key, mutate(object.value(key), rng, depth + 1));
    return object;
}

// The value and every list and object nested in it, so nested records meet their readers too.
QList<QJsonValue> nodesOf(const QJsonValue &value)
{
    QList<QJsonValue> nodes{value};
    // The list grows while it is walked, so the size is read anew on each pass and an index is
    // used, since appending can invalidate iterators. For {"a": [1]} the result is the object,
    // then [1], then 1: scalars are included, so readers meet them as well.
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        // A copy, because the appends below may move the list's storage while the node is still in
        // use.
        const QJsonValue node = nodes[i];
        if (node.isArray()) {
            for (const QJsonValue &entry : node.toArray())
                nodes.append(entry);
        } else if (node.isObject()) {
            for (const QJsonValue &entry : node.toObject())
                nodes.append(entry);
        }
    }
    return nodes;
}

// Every reader of one decoded value and of everything nested in it.
void readEverything(const QJsonValue &value)
{
    // Each reader gets its own guard, so one refusal does not keep the next reader from running.
    // Only TypeError and its subclass are swallowed; any other exception leaves the function and
    // fails the test.
    const auto guard = [](auto read) {
        try {
            read();
        } catch (const json::TypeError &) {
        }
    };
    for (const QJsonValue &entry : nodesOf(value)) {
        guard([&] { ReactionCount::list(entry); });
        guard([&] { keyboardFrom(entry); });
        guard([&] { ImportedNote::from(entry); });
        guard([&] { LocationData::from(entry); });
        guard([&] { TextEntity::listFrom(entry); });
        guard([&] {
            if (auto ref = StoryRef::from(entry)) {
                EXPECT_EQ(StoryRef::from(ref->toJson()), ref);
            }
        });
        // The comparison runs only when the entry reads as media. The decode and url calls have no
        // expected result; they only have to cope with odd field values.
        guard([&] {
            const MediaInfo media = MediaInfo::fromJson(json::asObject(entry));
            EXPECT_EQ(MediaInfo::fromJson(media.toJson()), media);
            MediaThumb::decode(media);
            media.url();
        });
        guard([&] {
            const LocalAttachment local = LocalAttachment::fromJson(json::asObject(entry));
            EXPECT_EQ(LocalAttachment::fromJson(local.toJson()), local);
        });
        guard([&] { InlineButton::fromJson(json::asObject(entry)); });
        guard([&] { ForwardInfo::fromJson(json::asObject(entry)); });
        guard([&] { StickerInfo::fromJson(json::asObject(entry)); });
        guard([&] { PollData::fromJson(json::asObject(entry)); });
        guard([&] { LibraryGif::fromJson(json::asObject(entry)); });
        guard([&] { StoryGroup::fromJson(json::asObject(entry)); });
        guard([&] { Story::fromJson(json::asObject(entry)); });
        guard([&] { StoryWidget::fromJson(json::asObject(entry)).toJson(); });
        guard([&] { StoryMusic::fromJson(json::asObject(entry)); });
        guard([&] { StoryViewer::fromJson(json::asObject(entry)); });
        guard([&] { Peer::fromJson(json::asObject(entry)); });
        guard([&] {
            ChatMessage message = ChatMessage::fromJson(json::asObject(entry));
            // Set to a fixed value so that the round trip below does not depend on this flag.
            message.gone = false;
            if (message.keyboard && message.keyboard->isEmpty())
                message.keyboard.reset(); // an empty keyboard is written as none
            EXPECT_EQ(ChatMessage::fromJson(message.toJson()), message);
            // Here rows are compared, not messages: a row read back must produce the same row
            // again.
            EXPECT_EQ(ChatMessage::fromRow(message.toRow()).toRow(), message.toRow());
            message.service();
            message.storyReply();
            message.location();
            message.importedName();
            // These two have guards of their own, so a sticker that throws does not skip the poll.
            guard([&] { message.sticker(); });
            guard([&] { message.poll(); });
        });
        guard([&] { ChatMessage::fromServiceJson(json::asObject(entry)); });
        guard([&] {
            Chat chat = Chat::fromJson(json::asObject(entry));
            // Emptied before the comparison, so the skipped ids take no part in the round trip.
            chat.skippedUserIds.clear();
            if (chat.lastMessage) {
                // The chat holds its last message through a pointer, so the message is copied,
                // adjusted like the single message above and put back, instead of being changed in
                // place.
                auto last = std::make_shared<ChatMessage>(*chat.lastMessage);
                last->gone = false;
                if (last->keyboard && last->keyboard->isEmpty())
                    last->keyboard.reset();
                chat.lastMessage = last;
            }
            EXPECT_EQ(Chat::fromJson(chat.toJson()), chat);
            chat.displayName();
            chat.sizeLine();
            chat.canSend();
        });
        guard([&] { Chat::fromServiceJson(json::asObject(entry)); });
    }
}

} // namespace

TEST(ReaderFuzz, MutatedValues)
{
    std::mt19937 rng(20240701);
    for (const char *seed : kSeeds) {
        const QJsonValue base = val(seed);
        readEverything(base);
        for (int round = 0; round < 150; ++round) {
            // Every third round, starting with round 0, mutates twice, so 50 of the 150 rounds can
            // combine two faults. The mutation always starts from the untouched seed, so changes
            // do not pile up over the rounds.
            QJsonValue changed = mutate(base, rng);
            if (round % 3 == 0)
                changed = mutate(changed, rng);
            readEverything(changed);
            // The checks in readEverything do not stop the test by themselves. Stopping here at
            // the first failure prints the one input that caused it instead of a flood of later
            // ones.
            if (HasFailure()) {
                ADD_FAILURE() << "input: " << json::serialize(changed).toStdString();
                return;
            }
        }
    }
}

TEST(ReaderFuzz, TruncatedAndGarbledTexts)
{
    std::mt19937 rng(7);
    for (const char *seed : kSeeds) {
        const QByteArray text(seed);
        for (int round = 0; round < 60; ++round) {
            // The + 1 lets the cut keep anything from no bytes to the whole text.
            QByteArray changed = text.left(qsizetype(rng() % (text.size() + 1)));
            // Even rounds drop the cut and damage the full text instead, in one to three places;
            // odd rounds keep the cut. A place can be hit twice or receive the byte it already
            // had, so some texts may stay intact.
            if (round % 2 == 0 && !text.isEmpty()) {
                changed = text;
                for (int flips = 1 + int(rng() % 3); flips > 0; --flips)
                    changed[qsizetype(rng() % changed.size())] = char(rng() % 256);
            }
            // Most damaged texts may simply fail to parse, which is a valid end of the round. The
            // parser runs outside the guards, so an exception from it would fail the test.
            if (const auto value = json::parse(changed))
                readEverything(*value);
            if (HasFailure()) {
                ADD_FAILURE() << "input: " << changed.toStdString();
                return;
            }
        }
    }
}
