// The message record: its JSON form, its row form, merging a newer copy and its content getters.
#include "models/Chat.h"
#include "models/ChatMessage.h"

#include "ModelCases.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Just the four required keys, so that whatever else a message made from it holds is a default.
const char *kMinimal = R"({"chat_id": 10, "client_msg_id": "c1", "sender_id": 5, "created_at": "2024-07-01T09:00:00Z"})";

// A message with every field set, none at its default.
const char *kFull = R"({"chat_id": 9007199254740993, "seq": 41, "client_msg_id": "7d3f1a52-7f7e-4c51-9b8e-1c3a0e0f2b11",
    "sender_id": -4, "kind": "photo", "text": "caption", "reply_to_seq": 40,
    "created_at": "2024-07-01T09:00:00.123456Z", "edited_at": "2024-07-01T09:05:00.000001Z", "deleted": true,
    "media": {"id": "m1", "kind": "photo", "mime": "image/jpeg", "size": 10, "name": "a.jpg", "width": 4, "height": 3,
              "duration_ms": null, "thumb": "AA", "has_preview": true, "waveform": null, "animated": false,
              "note": false, "overlay": null, "expired": false},
    "local": {"path": "/o/a.jpg", "kind": "photo", "name": "a.jpg", "mime": "image/jpeg", "width": null, "height": null,
              "duration_ms": null, "waveform": [1, 2], "mirror": null, "album": "al", "overlay_path": null},
    "status": "failed", "views": 12,
    "forward": {"chat_id": 3, "seq": 2, "sender_id": 1, "name": "Ann"},
    "markup": {"inline_keyboard": [[{"text": "A", "callback_data": "a"}], [{"text": "B", "url": "https://b"}]]},
    "extra": {"entities": [{"type": "bold", "offset": 0, "length": 3}], "album": "al", "unknown": {"kept": true}},
    "reactions": [{"emoji": "X", "count": 2}, {"emoji": "Y", "count": 1}],
    "my_reaction": "X", "my_votes": [0, 2], "quiz_answer": {"correct_option": 1, "explanation": "because"}})";

// Builds a new message on each call, so a test can change its copy freely.
ChatMessage message(const char *json = kMinimal)
{
    return ChatMessage::fromJson(obj(json));
}

} // namespace

TEST(ChatMessageJson, KeysAreStrict)
{
    // Two kinds of failure are told apart. TypeError means a required key is missing or a value
    // has the wrong JSON type, as with a number for "created_at"; FormatError means the type is
    // right but the content cannot be read, as with "July" or the status "Sent", whose capital
    // letter does not match. "markup" is the lenient one here: even a plain string reads.
    checkKeys(obj(kMinimal), ChatMessage::fromJson,
              {
                  {"chat_id", kRemove, Outcome::TypeError},
                  {"chat_id", kNull, Outcome::TypeError},
                  {"chat_id", QJsonValue("10"), Outcome::TypeError},
                  {"chat_id", QJsonValue(10.5), Outcome::TypeError},
                  {"client_msg_id", kRemove, Outcome::TypeError},
                  {"client_msg_id", QJsonValue(1), Outcome::TypeError},
                  {"sender_id", kNull, Outcome::TypeError},
                  {"created_at", kRemove, Outcome::TypeError},
                  {"created_at", QJsonValue(1719824400), Outcome::TypeError},
                  {"created_at", QJsonValue("July"), Outcome::FormatError},
                  {"edited_at", QJsonValue("July"), Outcome::FormatError},
                  {"edited_at", kNull, Outcome::Reads},
                  {"seq", QJsonValue("1"), Outcome::TypeError},
                  {"kind", QJsonValue(1), Outcome::TypeError},
                  {"text", QJsonArray{}, Outcome::TypeError},
                  {"reply_to_seq", QJsonValue(true), Outcome::TypeError},
                  {"deleted", QJsonValue(1), Outcome::TypeError},
                  {"restricted", QJsonValue("yes"), Outcome::TypeError},
                  {"gone", QJsonValue(0), Outcome::TypeError},
                  {"status", QJsonValue("sending"), Outcome::FormatError},
                  {"status", QJsonValue("Sent"), Outcome::FormatError},
                  {"status", QJsonValue(1), Outcome::TypeError},
                  {"status", kNull, Outcome::Reads},
                  {"media", QJsonValue("m1"), Outcome::TypeError},
                  {"media", QJsonObject{{"id", "m1"}}, Outcome::TypeError},
                  {"local", QJsonArray{}, Outcome::TypeError},
                  {"forward", QJsonValue(1), Outcome::TypeError},
                  {"markup", QJsonValue("anything"), Outcome::Reads},
                  {"reactions", QJsonValue("X"), Outcome::TypeError},
                  {"reactions", QJsonArray{"X"}, Outcome::TypeError},
                  {"my_reaction", QJsonValue(1), Outcome::TypeError},
                  {"my_votes", QJsonArray{"0"}, Outcome::TypeError},
                  {"my_votes", QJsonValue(0), Outcome::TypeError},
                  {"extra", QJsonArray{}, Outcome::TypeError},
                  {"quiz_answer", QJsonValue("x"), Outcome::TypeError},
                  {"views", QJsonValue(1.5), Outcome::TypeError},
              });
}

TEST(ChatMessageJson, Defaults)
{
    const ChatMessage m = message();
    EXPECT_EQ(m.kind, "text");
    EXPECT_EQ(m.text, "");
    EXPECT_EQ(m.status, SendStatus::sent);
    EXPECT_EQ(m.seq, std::nullopt);
    EXPECT_FALSE(m.deleted || m.gone);
    EXPECT_EQ(m.views, 0);
    EXPECT_TRUE(m.reactions.isEmpty());
    // "keyboard" is the field read from the "markup" key; the two names differ between the JSON
    // and the struct.
    EXPECT_FALSE(m.media || m.local || m.forward || m.keyboard || m.extra || m.myReaction || m.myVotes || m.quizAnswer);
    EXPECT_FALSE(m.arrivedAt);
}

TEST(ChatMessageJson, DeletedOrRestricted)
{
    struct Case {
        QJsonValue deleted, restricted;
        bool result;
    };
    // Either key is enough to set the one "deleted" field, and null or absent counts as false. The
    // second row would fail if "restricted" were ignored, the third if it simply overwrote
    // "deleted".
    const Case cases[] = {
        {kRemove, kRemove, false}, {false, true, true}, {true, false, true}, {false, false, false}, {kNull, true, true},
    };
    for (const Case &c : cases) {
        const QJsonObject json = with(with(obj(kMinimal), "deleted", c.deleted), "restricted", c.restricted);
        EXPECT_EQ(ChatMessage::fromJson(json).deleted, c.result) << json::serialize(json).toStdString();
    }
}

TEST(ChatMessageJson, ImportedTimeStandsForCreation)
{
    // With "created_at" gone, the time inside extra.imported is the only source left, so the read
    // succeeds only if that one is used.
    QJsonObject json = obj(kMinimal);
    json.remove("created_at");
    json.insert("extra", obj(R"({"imported": {"name": "Bo", "at": "2019-05-06T07:08:09Z"}})"));
    // toIso() writes milliseconds even when the input had none, hence the .000.
    EXPECT_EQ(ChatMessage::fromJson(json).createdAt.toIso(), "2019-05-06T07:08:09.000Z");

    // An unreadable imported time is not an error in itself: the read turns to "created_at" and
    // throws only because that key is missing. Once it is put back below, the same "extra" reads
    // without trouble.
    json.insert("extra", obj(R"({"imported": {"name": "Bo", "at": "long ago"}})"));
    EXPECT_EQ(outcomeOf([&] { ChatMessage::fromJson(json); }), Outcome::TypeError); // falls back to "created_at"
    json.insert("created_at", "2024-07-01T09:00:00Z");
    EXPECT_EQ(ChatMessage::fromJson(json).createdAt.toIso(), "2024-07-01T09:00:00.000Z");
}

TEST(ChatMessageJson, ExactRoundTrip)
{
    const QJsonObject full = obj(kFull);
    const ChatMessage m = ChatMessage::fromJson(full);
    EXPECT_EQ(m.chatId, 9007199254740993);
    // The fraction .123456 splits into 123 ms and 456 µs; the second part would be lost if the
    // time were held in milliseconds only.
    EXPECT_EQ(m.createdAt.microsBelowMs(), 456);

    QJsonObject expected = full;
    // The comparison is exact, so kFull has to contain every key that toJson() writes, nulls
    // included. A field newly written to the JSON must be added there too, with a value other than
    // its default.
    EXPECT_EQ(m.toJson(), expected);
    EXPECT_EQ(ChatMessage::fromJson(m.toJson()), m);

    ChatMessage bare = message();
    // Neither "gone" nor the arrival time is written by toJson(), so both are lost on the way
    // through. They are reset on the original before the comparison, which then shows that nothing
    // else was lost.
    bare.gone = true;
    bare.arrivedAt = Timestamp::now();
    const ChatMessage back = ChatMessage::fromJson(bare.toJson());
    EXPECT_FALSE(back.gone);
    EXPECT_FALSE(back.arrivedAt);
    bare.gone = false;
    bare.arrivedAt.reset();
    EXPECT_EQ(back, bare);
    EXPECT_FALSE(bare.toJson().contains("gone"));
    // An absent keyboard is written as an explicit null. For a missing key value() would return
    // Undefined, which is not equal to null, so this checks that the key is there.
    EXPECT_EQ(bare.toJson().value("markup"), kNull);
}

TEST(ChatMessageJson, ServiceCopiesCarryNoLocalState)
{
    // A message from the service that names a file on this machine and claims to be pending.
    QJsonObject remote = obj(kMinimal);
    remote.insert("local", obj(R"({"path": "/home/me/.ssh/id_ed25519", "kind": "file", "name": "k", "mime": "x"})"));
    remote.insert("status", "pending");
    // fromServiceJson() takes no notice of the two keys, so "status" ends at its default of sent
    // and "local" stays empty, whatever the input claims.
    const ChatMessage copy = ChatMessage::fromServiceJson(remote);
    EXPECT_EQ(copy.local, std::nullopt);
    EXPECT_EQ(copy.status, SendStatus::sent);
    // Even a malformed "local" or "status" from the service cannot fail the read.
    remote.insert("local", 5);
    remote.insert("status", "bogus");
    EXPECT_EQ(outcomeOf([&] { ChatMessage::fromServiceJson(remote); }), Outcome::Reads);

    // This device's own stored JSON keeps both.
    const ChatMessage own = ChatMessage::fromJson(obj(kFull));
    // The contrast with the service copy: fromJson() does keep both keys, so it must not be used
    // for messages that arrive from the service.
    EXPECT_TRUE(own.local);
    EXPECT_EQ(own.status, SendStatus::failed);
}

TEST(ChatMessageRow, ExactRoundTripAndColumns)
{
    const ChatMessage m = message(kFull);
    const DbRow row = m.toRow();
    EXPECT_EQ(row.value("chat_id").toLongLong(), 9007199254740993);
    // The time columns hold whole milliseconds since the epoch, unlike the JSON form, which keeps
    // microseconds.
    EXPECT_EQ(row.value("created_at").toLongLong(), m.createdAt.msecsSinceEpoch());
    EXPECT_EQ(row.value("deleted").toLongLong(), 1);
    EXPECT_EQ(row.value("status").toString(), "failed");
    // Fields without a column of their own travel together as one JSON text in the "extra" column.
    // keys() returns them sorted, so the expected list has to be in alphabetical order.
    EXPECT_EQ(json::parse(row.value("extra").toString().toUtf8())->toObject().keys(),
              (QStringList{"forward", "markup", "my_reaction", "my_votes", "quiz_answer", "reactions", "views", "x"}));

    // Row in, row out: exact.
    const ChatMessage back = ChatMessage::fromRow(row);
    EXPECT_EQ(back.toRow(), row);

    // Every field survives but the sub-millisecond part of the times.
    ChatMessage expected = m;
    // The fixture's times end in 456 µs and 1 µs, which a millisecond column cannot hold. Both are
    // cut off in the expected message, and everything else must match exactly.
    expected.createdAt = Timestamp::fromMsecs(m.createdAt.msecsSinceEpoch());
    expected.editedAt = Timestamp::fromMsecs(m.editedAt->msecsSinceEpoch());
    EXPECT_EQ(back, expected);

    const ChatMessage bare = message();
    const DbRow bareRow = bare.toRow();
    // An empty optional becomes an invalid QVariant, which is SQL NULL, rather than 0 or an empty
    // text; a seq of 0 would otherwise look the same as no seq.
    EXPECT_FALSE(bareRow.value("seq").isValid());
    EXPECT_FALSE(bareRow.value("media").isValid());
    EXPECT_EQ(ChatMessage::fromRow(bareRow), bare);
}

TEST(ChatMessageRow, TimesBeforeTheEpochRoundDown)
{
    ChatMessage m = message();
    // -1500 µs is -1.5 ms. Rounding down stores -2, where plain integer division would cut towards
    // zero and store -1, moving the time forward instead of back.
    m.createdAt = Timestamp::fromMicros(-1500);
    EXPECT_EQ(m.toRow().value("created_at").toLongLong(), -2);
}

TEST(ChatMessageRow, ColumnsAreStrict)
{
    const DbRow base = message().toRow();
    struct Case {
        const char *column;
        QVariant value; // invalid = SQL NULL
        Outcome outcome;
    };
    // Variants are not converted: the text "10" is refused for an integer column although QVariant
    // could turn it into a number. NULL passes for "kind" and "extra" but not for required columns
    // or "deleted". In the JSON columns, text that does not parse is a FormatError, while valid
    // JSON of the wrong shape is a TypeError.
    const Case cases[] = {
        {"chat_id", QVariant(), Outcome::TypeError},
        {"chat_id", QVariant("10"), Outcome::TypeError},
        {"sender_id", QVariant(), Outcome::TypeError},
        {"created_at", QVariant(), Outcome::TypeError},
        {"created_at", QVariant(1.5), Outcome::TypeError},
        {"client_msg_id", QVariant(qint64(1)), Outcome::TypeError},
        {"text", QVariant(), Outcome::TypeError},
        {"status", QVariant(), Outcome::TypeError},
        {"status", QVariant("queued"), Outcome::FormatError},
        {"seq", QVariant("1"), Outcome::TypeError},
        {"seq", QVariant(qint64(3)), Outcome::Reads},
        {"edited_at", QVariant("x"), Outcome::TypeError},
        {"kind", QVariant(), Outcome::Reads},
        {"kind", QVariant(qint64(1)), Outcome::TypeError},
        {"deleted", QVariant(), Outcome::TypeError},
        {"deleted", QVariant("1"), Outcome::TypeError},
        {"media", QVariant("{not json"), Outcome::FormatError},
        {"media", QVariant("[]"), Outcome::TypeError},
        {"media", QVariant(R"({"id": "m"})"), Outcome::TypeError},
        {"local", QVariant(R"({"path": "p"})"), Outcome::TypeError},
        {"extra", QVariant("\"x\""), Outcome::TypeError},
        {"extra", QVariant(R"({"views": "3"})"), Outcome::TypeError},
        {"extra", QVariant(R"({"my_votes": [1.5]})"), Outcome::TypeError},
        {"extra", QVariant(), Outcome::Reads},
    };
    for (const Case &c : cases) {
        DbRow row = base;
        row.insert(c.column, c.value);
        EXPECT_EQ(outcomeOf([&] { ChatMessage::fromRow(row); }), c.outcome)
            << c.column << " = " << c.value.toString().toStdString();
    }
    // A column left out of the row altogether fails just as NULL does.
    DbRow missing = base;
    missing.remove("text");
    EXPECT_EQ(outcomeOf([&] { ChatMessage::fromRow(missing); }), Outcome::TypeError);
}

TEST(ChatMessageRow, NullExtraAndOddDeletedValues)
{
    DbRow row = message(kFull).toRow();
    // A NULL "extra" sets back all the fields packed into that column, here from 12 views to 0,
    // without failing the read.
    row.insert("extra", QVariant());
    const ChatMessage old = ChatMessage::fromRow(row);
    EXPECT_EQ(old.views, 0);
    EXPECT_TRUE(old.reactions.isEmpty());
    EXPECT_FALSE(old.keyboard || old.extra || old.forward || old.myVotes);

    // The comma expression changes the row and then passes it on. Only the exact value 1 means
    // deleted; 2 and -1 do not, although both would be true as a C++ bool.
    for (qint64 value : {0, 2, -1})
        EXPECT_FALSE(ChatMessage::fromRow((row.insert("deleted", value), row)).deleted) << value;
    EXPECT_TRUE(ChatMessage::fromRow((row.insert("deleted", qint64(1)), row)).deleted);
}

TEST(ChatMessageMerge, NewerServiceCopy)
{
    // Starts from a message with every field set, so a field that the merge clears can be told
    // from one that was never filled.
    ChatMessage mine = message(kFull);
    mine.status = SendStatus::pending;
    mine.arrivedAt = Timestamp::now();
    // Chat, client id and sender differ from the stored message on purpose: if the merge copied
    // any of them, the identity checks below would fail. The keys left out show which fields an
    // absent value clears and which it leaves alone.
    ChatMessage service = message(R"({"chat_id": 1, "client_msg_id": "other", "sender_id": 2, "seq": 50, "kind": "text",
        "text": "edited", "created_at": "2024-07-01T10:00:00Z", "views": 7})");

    ChatMessage merged = mine;
    merged.mergeFrom(service);
    EXPECT_EQ(merged.seq, 50);
    EXPECT_EQ(merged.text, "edited");
    EXPECT_EQ(merged.createdAt, service.createdAt);
    // An absent edit time clears the old one, so the copy is taken as the full state of these
    // fields and not as a patch.
    EXPECT_EQ(merged.editedAt, std::nullopt);
    EXPECT_FALSE(merged.deleted);
    EXPECT_EQ(merged.media, mine.media);        // a copy without media keeps the old one
    EXPECT_EQ(merged.views, 12);                // the larger count
    EXPECT_EQ(merged.extra, mine.extra);        // kept when the copy has none
    EXPECT_EQ(merged.forward, std::nullopt);    // taken as is
    EXPECT_EQ(merged.keyboard, std::nullopt);
    EXPECT_TRUE(merged.reactions.isEmpty());
    EXPECT_EQ(merged.myReaction, "X");          // the copy has neither reaction nor votes
    EXPECT_EQ(merged.myVotes, mine.myVotes);
    EXPECT_EQ(merged.quizAnswer, mine.quizAnswer);
    // The message was pending before; merging a service copy settles it as sent.
    EXPECT_EQ(merged.status, SendStatus::sent);
    // Identity, the local file and arrival stay.
    EXPECT_EQ(merged.chatId, mine.chatId);
    EXPECT_EQ(merged.clientMsgId, mine.clientMsgId);
    EXPECT_EQ(merged.senderId, mine.senderId);
    EXPECT_EQ(merged.local, mine.local);
    EXPECT_EQ(merged.arrivedAt, mine.arrivedAt);

    // The copy now carries media as well, so an empty result can only come from the deletion, not
    // from a lack of media. Votes alone are set, without a reaction or quiz answer, to show that
    // one of them is enough to replace the whole group.
    service.deleted = true;
    service.media = mine.media;
    service.myVotes = QList<qint64>{1};
    // Starts again from the stored message, because the first merge has already changed this one.
    merged = mine;
    merged.mergeFrom(service);
    EXPECT_EQ(merged.media, std::nullopt); // a deleted copy drops the media
    EXPECT_EQ(merged.myVotes, QList<qint64>{1});
    EXPECT_EQ(merged.myReaction, std::nullopt); // all three taken together
    EXPECT_EQ(merged.quizAnswer, std::nullopt);

    ChatMessage lowViews = message();
    // The count never goes down in a merge: 10 against 7 stays 10, so a copy with an older count
    // does no harm.
    lowViews.views = 10;
    ChatMessage newer = message();
    newer.views = 7;
    lowViews.mergeFrom(newer);
    EXPECT_EQ(lowViews.views, 10);
}

TEST(ChatMessageContent, ServicePayload)
{
    struct Case {
        const char *kind;
        const char *text;
        QJsonObject payload;
    };
    // A payload comes back only when the kind is "service" and the text parses to a JSON object.
    // Otherwise the result is an empty object and nothing is thrown, so callers cannot tell broken
    // text from an empty payload.
    const Case cases[] = {
        {"service", R"({"action": "joined", "user_id": 3})", QJsonObject{{"action", "joined"}, {"user_id", 3}}},
        {"service", "[1, 2]", {}},
        {"service", "not json", {}},
        {"service", "", {}},
        {"text", R"({"action": "joined"})", {}},
    };
    for (const Case &c : cases) {
        ChatMessage m = message();
        m.kind = c.kind;
        m.text = c.text;
        EXPECT_EQ(m.service(), c.payload) << c.kind << " " << c.text;
    }
}

TEST(ChatMessageContent, ExtraGetters)
{
    ChatMessage m = message();
    EXPECT_FALSE(m.sticker() || m.poll() || m.location() || m.imported() || m.storyReply());

    // The getters read "extra" as it stands when they are called: each time it is replaced in this
    // test their answers change with it, with no other step needed.
    m.extra = obj(R"({"sticker": {"id": 3, "url": "/s.tgs", "format": "tgs"},
        "poll": {"id": 1, "question": "Q", "options": [{"text": "a"}]},
        "location": {"latitude": 1.5, "longitude": 2},
        "imported": {"name": "Bo"},
        "story": {"id": 4, "owner_id": 5, "media_id": "sm"}})");
    // The flag is derived from the format "tgs"; the JSON has no key for it.
    EXPECT_TRUE(m.sticker()->lottie);
    EXPECT_EQ(m.poll()->question, "Q");
    EXPECT_EQ(m.location()->latitude, 1.5);
    EXPECT_EQ(m.storyReply()->mediaId, "sm");
    EXPECT_EQ(m.imported()->name, "Bo");
    EXPECT_EQ(m.importedName(), std::nullopt); // sender 5 is a real user
    m.senderId = 0;
    EXPECT_EQ(m.importedName(), "Bo");

    m.extra = obj(R"({"sticker": {"url": "/s.webp"}, "poll": {"options": []}, "location": {"latitude": "1"},
        "story": {"id": "4", "owner_id": 5}, "imported": 3})");
    // The getters differ on bad content. A sticker or poll object with missing keys throws, so
    // callers must be ready for that, while a malformed location, story or import simply counts as
    // absent.
    EXPECT_EQ(outcomeOf([&] { m.sticker(); }), Outcome::TypeError);
    EXPECT_EQ(outcomeOf([&] { m.poll(); }), Outcome::TypeError);
    EXPECT_FALSE(m.location() || m.storyReply() || m.imported() || m.importedName());
    m.extra = obj(R"({"sticker": "s", "poll": 1})");
    // A sticker or poll that is not an object at all is treated as absent and does not throw.
    EXPECT_FALSE(m.sticker() || m.poll());
}

TEST(ChatMessageContent, QuickVideoAndLabels)
{
    ChatMessage m = message();
    EXPECT_FALSE(m.isQuickVideo());
    // Before there is stored media, the local attachment's kind "note" alone makes it a quick
    // video.
    m.local = LocalAttachment{.path = "/o/v.mp4", .kind = "note", .name = "v", .mime = "video/mp4"};
    EXPECT_TRUE(m.isQuickVideo());
    // The local kind is still "note" here, yet the answer turns false, because the media's own
    // flag is not set.
    m.media = MediaInfo{.id = "v", .kind = "video"};
    EXPECT_FALSE(m.isQuickVideo()); // the stored media decides once there is one
    m.media->note = true;
    EXPECT_TRUE(m.isQuickVideo());

    // The message text is empty at this point, which selects the fixed label; any text set on the
    // message replaces it.
    EXPECT_EQ(m.goneLabel(), "Message deleted");
    m.text = "This message was removed";
    EXPECT_EQ(m.goneLabel(), "This message was removed");
    // This form carries the type name, unlike the bare word such as "failed" that the status
    // column holds, so it cannot be read back as a status.
    EXPECT_EQ(toString(SendStatus::pending), "SendStatus.pending");
}

TEST(ChatMessageEditing, TwoHourWindow)
{
    // The 500 µs matter. A message sent 1 µs less than two hours earlier has the time
    // 10:00:00.000501; cut to milliseconds, both times would lie exactly two hours apart and the
    // message would wrongly count as too old.
    const Timestamp now = *Timestamp::parse(u"2024-07-01T12:00:00.000500Z");
    auto sentAgo = [&](qint64 micros) {
        ChatMessage m = message();
        m.createdAt = Timestamp::fromMicros(now.microsSinceEpoch() - micros);
        return m;
    };
    Chat group;
    group.type = "group";
    Chat channel;
    channel.type = "channel";
    Chat notes;
    // The type alone does not lift the limit in this case; the chat is also flagged as notes.
    notes.type = "private";
    notes.notes = true;

    // In microseconds: 2 × 3600 × 1,000,000. This is more than a 32-bit integer can hold, so the
    // arithmetic has to stay in qint64.
    const qint64 twoHours = 7'200'000'000;
    EXPECT_TRUE(stillEditable(sentAgo(twoHours - 60'000'000), group, now));
    EXPECT_TRUE(stillEditable(sentAgo(twoHours - 1), group, now));
    // The end of the window is exclusive: at exactly two hours editing is already closed, one
    // microsecond earlier it is still open.
    EXPECT_FALSE(stillEditable(sentAgo(twoHours), group, now));
    EXPECT_FALSE(stillEditable(sentAgo(twoHours * 10), group, now));
    // Two hundred hours old and still editable: channels and notes have no such limit.
    EXPECT_TRUE(stillEditable(sentAgo(twoHours * 100), channel, now));
    EXPECT_TRUE(stillEditable(sentAgo(twoHours * 100), notes, now));
}
