// The small records a message carries: media, attachments, reactions, keyboards, forwards,
// imported notes, stickers, polls and locations.
#include "media/MediaThumb.h"
#include "models/ForwardInfo.h"
#include "models/InlineButton.h"
#include "models/LocationData.h"
#include "models/MediaInfo.h"
#include "models/PollData.h"
#include "models/ReactionCount.h"
#include "models/StickerInfo.h"

#include "ModelCases.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Samples shared by the key tables, named for their JSON type and not for being wrong: kText is an
// error for a sticker's id but valid for its set_name.
const QJsonValue kText{QStringLiteral("x")};
const QJsonValue kInt{5};
// Still a JSON number, so it tells keys that demand whole numbers from those that accept any
// number.
const QJsonValue kFraction{2.5};
const QJsonValue kBool{true};
const QJsonValue kList{QJsonArray{1}};
const QJsonValue kObject{QJsonObject{}};

} // namespace

TEST(MediaInfoRecord, KeysAreStrict)
{
    // Only id and kind are required, and null counts as missing for them. For the optional keys
    // tried with it, null reads as absent. Sizes and dimensions must be whole numbers, and one bad
    // waveform element fails the whole record instead of being skipped.
    checkKeys(obj(R"({"id": "m1", "kind": "photo"})"), MediaInfo::fromJson,
              {
                  {"id", kRemove, Outcome::TypeError},
                  {"id", kNull, Outcome::TypeError},
                  {"id", kInt, Outcome::TypeError},
                  {"kind", kRemove, Outcome::TypeError},
                  {"kind", kNull, Outcome::TypeError},
                  {"kind", kBool, Outcome::TypeError},
                  {"mime", kNull, Outcome::Reads},
                  {"mime", kInt, Outcome::TypeError},
                  {"size", kFraction, Outcome::TypeError},
                  {"size", kText, Outcome::TypeError},
                  {"width", kNull, Outcome::Reads},
                  {"width", kFraction, Outcome::TypeError},
                  {"duration_ms", kText, Outcome::TypeError},
                  {"thumb", kInt, Outcome::TypeError},
                  {"has_preview", kInt, Outcome::TypeError},
                  {"waveform", kNull, Outcome::Reads},
                  {"waveform", QJsonArray{1, 2, 3}, Outcome::Reads},
                  {"waveform", QJsonArray{1, 2.5}, Outcome::TypeError},
                  {"waveform", QJsonArray{1, "2"}, Outcome::TypeError},
                  {"waveform", kObject, Outcome::TypeError},
                  {"animated", kText, Outcome::TypeError},
                  {"note", kInt, Outcome::TypeError},
                  {"overlay", kList, Outcome::TypeError},
                  {"expired", kText, Outcome::TypeError},
              });
}

TEST(MediaInfoRecord, DefaultsAndExactRoundTrip)
{
    // The explicit null width must read the same as the absent height.
    const MediaInfo bare = MediaInfo::fromJson(obj(R"({"id": "m1", "kind": "photo", "width": null})"));
    EXPECT_EQ(bare.mime, "application/octet-stream");
    EXPECT_EQ(bare.size, 0);
    EXPECT_EQ(bare.name, "file");
    EXPECT_FALSE(bare.hasPreview || bare.animated || bare.note || bare.expired);
    EXPECT_FALSE(bare.width || bare.height || bare.durationMs || bare.thumb || bare.waveform || bare.overlay);

    const QJsonObject full = obj(R"({"id": "m1", "kind": "video", "mime": "video/mp4", "size": 9007199254740993,
        "name": "clip.mp4", "width": 1920, "height": 1080, "duration_ms": 61234, "thumb": "AAEC",
        "has_preview": true, "waveform": [0, 31, 7], "animated": true, "note": true,
        "overlay": "/v1/media/ov7", "expired": true})");
    const MediaInfo media = MediaInfo::fromJson(full);
    EXPECT_EQ(media.size, 9007199254740993); // beyond a double's exact range
    EXPECT_EQ(media.toJson(), full);
    EXPECT_EQ(MediaInfo::fromJson(bare.toJson()), bare);
    // Unset optionals are written as null keys, which is why the full object can be compared as a
    // whole.
    EXPECT_EQ(bare.toJson().value("width"), kNull);
    EXPECT_EQ(media.overlayId(), "ov7");
}

TEST(MediaInfoRecord, UrlsAndUnusableIds)
{
    MediaInfo media = MediaInfo::fromJson(obj(R"({"id": "abc123", "kind": "photo"})"));
    EXPECT_EQ(media.url(), "/v1/media/abc123");
    // Without a preview previewUrl returns the plain url, so callers need not test hasPreview
    // first.
    EXPECT_EQ(media.previewUrl(), media.url());
    media.hasPreview = true;
    EXPECT_EQ(media.previewUrl(), "/v1/media/abc123?variant=preview");
    EXPECT_TRUE(media.hasUsableId());

    // An id that could leave its folder or path segment is kept, but the media is unavailable,
    // and in a URL it stays inside its own segment.
    for (const char *id : {"", ".", "..", "../../etc/passwd", "a/b", "a\\b", "a\nb", "a\x7f"}) {
        media.id = QString::fromUtf8(id);
        EXPECT_FALSE(media.hasUsableId()) << id;
    }
    media.id = QStringLiteral("../x?y#z");
    // The slash, question mark and hash are percent-encoded as %2F, %3F and %23. Left raw, they
    // would start a new segment, a query or a fragment. In the preview URL below the only real
    // question mark is the one before variant.
    EXPECT_EQ(media.url(), "/v1/media/..%2Fx%3Fy%23z");
    EXPECT_EQ(media.previewUrl(), "/v1/media/..%2Fx%3Fy%23z?variant=preview");
    // An unusable id does not fail the read: the rest of the record, such as its name, is still
    // available.
    const MediaInfo odd = MediaInfo::fromJson(obj(R"({"id": "..", "kind": "photo", "name": "kept.jpg"})"));
    EXPECT_EQ(odd.id, "..");
    EXPECT_EQ(odd.name, "kept.jpg");

    // An overlay reference names a media only through a safe last segment.
    for (const auto &[reference, id] : std::initializer_list<std::pair<const char *, std::optional<QString>>>{
             {"/v1/media/ab12", QStringLiteral("ab12")}, {"ab12", QStringLiteral("ab12")}, {"/v1/media/..", std::nullopt},
             {"/v1/media/", std::nullopt}, {"/v1/media/a\\b", std::nullopt}}) {
        media.overlay = QString::fromUtf8(reference);
        EXPECT_EQ(media.overlayId(), id) << reference;
    }
}

TEST(MediaInfoRecord, ThumbDecodesStrictly)
{
    MediaInfo media = MediaInfo::fromJson(obj(R"({"id": "m", "kind": "photo"})"));
    // No thumb gives nullopt while a malformed one throws, so callers have two outcomes to handle.
    EXPECT_EQ(MediaThumb::decode(media), std::nullopt);
    media.thumb = QStringLiteral("AAEC/w==");
    // Four bytes from eight characters: AAEC gives 00 01 02, and /w== gives ff with two padding
    // signs.
    EXPECT_EQ(MediaThumb::decode(media), QByteArray::fromHex("000102ff"));
    // The first has a legal length but an illegal character; the second adds a non-ASCII letter
    // after a valid group. A lenient decoder would skip both and return bytes.
    for (const char *bad : {"AAE*", "AAEC\xc3\xa9"}) {
        media.thumb = QString::fromUtf8(bad);
        EXPECT_EQ(outcomeOf([&] { MediaThumb::decode(media); }), Outcome::FormatError) << bad;
    }
}

TEST(LocalAttachmentRecord, KeysAreStrictAndRoundTripIsExact)
{
    const QJsonObject base = obj(R"({"path": "/tmp/a.jpg", "kind": "photo", "name": "a.jpg", "mime": "image/jpeg"})");
    // path, kind, name and mime are required here, whereas a MediaInfo can do without its name and
    // mime.
    checkKeys(base, LocalAttachment::fromJson,
              {
                  {"path", kRemove, Outcome::TypeError},
                  {"kind", kNull, Outcome::TypeError},
                  {"name", kInt, Outcome::TypeError},
                  {"mime", kRemove, Outcome::TypeError},
                  {"width", kText, Outcome::TypeError},
                  {"duration_ms", kFraction, Outcome::TypeError},
                  {"waveform", QJsonArray{"a"}, Outcome::TypeError},
                  {"mirror", kBool, Outcome::TypeError},
                  {"overlay_path", kInt, Outcome::TypeError},
                  {"album", kList, Outcome::TypeError},
                  {"album", kNull, Outcome::Reads},
              });
    // waveform stands as an explicit null because toJson writes unset keys too; leaving it out
    // would break the comparison.
    const QJsonObject full = obj(R"({"path": "/o/v.mp4", "kind": "note", "name": "v.mp4", "mime": "video/mp4",
        "width": 480, "height": 480, "duration_ms": 5000, "waveform": null, "mirror": "h",
        "album": "al1", "overlay_path": "/o/ov.png"})");
    EXPECT_EQ(LocalAttachment::fromJson(full).toJson(), full);
    const LocalAttachment bare = LocalAttachment::fromJson(base);
    // Compares records and not JSON, since the written form has null keys that base lacks.
    EXPECT_EQ(LocalAttachment::fromJson(bare.toJson()), bare);
}

TEST(ReactionCountRecord, ListReading)
{
    struct Case {
        const char *json;
        Outcome outcome;
        QList<ReactionCount> reactions;
    };
    const Case cases[] = {
        {"null", Outcome::Reads, {}},
        {"[]", Outcome::Reads, {}},
        {R"([{"emoji": "A", "count": 3}, {"emoji": "B"}])", Outcome::Reads, {{"A", 3}, {"B", 0}}},
        {R"([{"emoji": "A", "count": null}])", Outcome::Reads, {{"A", 0}}},
        {R"(["A"])", Outcome::TypeError, {}},
        {R"([{"count": 1}])", Outcome::TypeError, {}},
        {R"([{"emoji": 1}])", Outcome::TypeError, {}},
        {R"([{"emoji": "A", "count": 1.5}])", Outcome::TypeError, {}},
        {R"({"emoji": "A"})", Outcome::TypeError, {}},
        {R"("A")", Outcome::TypeError, {}},
    };
    for (const Case &c : cases) {
        // Declared inside the loop, so when list throws, the assignment never happens and got
        // stays empty, as the failing rows expect.
        QList<ReactionCount> got;
        EXPECT_EQ(outcomeOf([&] { got = ReactionCount::list(val(c.json)); }), c.outcome) << c.json;
        EXPECT_EQ(got, c.reactions) << c.json;
    }
    // QJsonObject::value returns Undefined for a missing key, so a message without reactions can
    // be passed straight in.
    EXPECT_EQ(ReactionCount::list(QJsonValue(QJsonValue::Undefined)), QList<ReactionCount>());
    EXPECT_EQ(ReactionCount({"A", 2}).toJson(), obj(R"({"emoji": "A", "count": 2})"));
}

TEST(InlineKeyboard, LenientShapeStrictButtons)
{
    EXPECT_EQ(keyboardFrom(val("null")), std::nullopt);
    EXPECT_EQ(keyboardFrom(val("[]")), std::nullopt);
    // A keyboard with no rows is reported as no keyboard, so one that is returned has at least one
    // row.
    EXPECT_EQ(keyboardFrom(val(R"({"inline_keyboard": []})")), std::nullopt);
    EXPECT_EQ(keyboardFrom(val(R"({"inline_keyboard": "x"})")), std::nullopt);

    // Of three rows two remain: "x" is no array and is dropped, while [5] keeps its row but loses
    // the element that is no object. Row indexes can therefore differ from those in the JSON.
    const auto keyboard = keyboardFrom(val(R"({"inline_keyboard": [[{"text": "A"}], "x", [5]]})"));
    // ASSERT ends the test here, before the optional is dereferenced and its rows are indexed.
    ASSERT_TRUE(keyboard);
    ASSERT_EQ(keyboard->size(), 2);
    EXPECT_EQ((*keyboard)[0], QList<InlineButton>{{.text = "A"}});
    EXPECT_TRUE((*keyboard)[1].isEmpty());

    // Leniency ends at the button: once an element is an object, a wrong type inside it throws,
    // down to the url within web_app.
    EXPECT_EQ(outcomeOf([] { keyboardFrom(val(R"({"inline_keyboard": [[{"text": 1}]]})")); }), Outcome::TypeError);
    EXPECT_EQ(outcomeOf([] { keyboardFrom(val(R"({"inline_keyboard": [[{"web_app": "u"}]]})")); }),
              Outcome::TypeError);
    EXPECT_EQ(outcomeOf([] { keyboardFrom(val(R"({"inline_keyboard": [[{"web_app": {"url": 1}}]]})")); }),
              Outcome::TypeError);
}

TEST(InlineKeyboard, ButtonsWriteOnlyWhatTheyHave)
{
    const InlineButton webApp = InlineButton::fromJson(obj(R"({"text": "Open", "web_app": {"url": "https://a.example"}})"));
    EXPECT_EQ(webApp.toJson(), obj(R"({"text": "Open", "web_app": {"url": "https://a.example"}})"));
    // text is written even when empty; the other keys appear only if set. This differs from the
    // media records, which write unset values as null.
    EXPECT_EQ(InlineButton::fromJson(obj("{}")).toJson(), obj(R"({"text": ""})"));
    const QJsonObject all = obj(R"({"text": "T", "callback_data": "cb", "url": "https://u.example"})");
    EXPECT_EQ(InlineButton::fromJson(all).toJson(), all);
    // A web_app without a url reads as unset, so writing this button back would leave web_app out.
    EXPECT_EQ(InlineButton::fromJson(obj(R"({"text": "T", "web_app": {}})")).webAppUrl, std::nullopt);

    // The second row has no buttons and must survive both ways.
    const QJsonObject markup = obj(R"({"inline_keyboard": [[{"text": "A", "callback_data": "1"}, {"text": "B"}], []]})");
    EXPECT_EQ(keyboardJson(*keyboardFrom(markup)), markup);
}

TEST(ForwardInfoRecord, KeysAndRoundTrip)
{
    // No key is required, so the base object is empty. A wrong type still throws.
    checkKeys(obj("{}"), ForwardInfo::fromJson,
              {
                  {"chat_id", kText, Outcome::TypeError},
                  {"seq", kFraction, Outcome::TypeError},
                  {"sender_id", kBool, Outcome::TypeError},
                  {"name", kInt, Outcome::TypeError},
                  {"name", kNull, Outcome::Reads},
              });
    EXPECT_EQ(ForwardInfo::fromJson(obj("{}")).toJson(),
              obj(R"({"chat_id": null, "seq": null, "sender_id": null, "name": ""})"));
    const QJsonObject full = obj(R"({"chat_id": -1001234567890123, "seq": 7, "sender_id": 42, "name": "Ann"})");
    EXPECT_EQ(ForwardInfo::fromJson(full).toJson(), full);
}

TEST(ImportedNoteRecord, LenientExceptForTextKeys)
{
    struct Case {
        const char *extra;
        Outcome outcome;
        bool present;
        QString name;
        bool hasTime;
    };
    // An absent or misshapen imported value means no note, while an empty object is a note with an
    // empty name. A time that is unparsable or of the wrong type is dropped and the note kept, but
    // a wrong type under name or app throws.
    const Case cases[] = {
        {"null", Outcome::Reads, false, {}, false},
        {"[]", Outcome::Reads, false, {}, false},
        {R"({"imported": "x"})", Outcome::Reads, false, {}, false},
        {R"({"imported": {}})", Outcome::Reads, true, "", false},
        {R"({"imported": {"name": "Bo", "at": "2021-03-04T05:06:07Z", "app": "other", "side": 1}})", Outcome::Reads,
         true, "Bo", true},
        {R"({"imported": {"name": "Bo", "at": "yesterday"}})", Outcome::Reads, true, "Bo", false},
        {R"({"imported": {"at": 5}})", Outcome::Reads, true, "", false},
        {R"({"imported": {"name": 5}})", Outcome::TypeError, false, {}, false},
        {R"({"imported": {"app": true}})", Outcome::TypeError, false, {}, false},
    };
    for (const Case &c : cases) {
        // Fresh for each row: a throwing row leaves it empty, which matches its present = false.
        std::optional<ImportedNote> note;
        EXPECT_EQ(outcomeOf([&] { note = ImportedNote::from(val(c.extra)); }), c.outcome) << c.extra;
        EXPECT_EQ(note.has_value(), c.present) << c.extra;
        // Rows without a note have nothing to compare, and reading through an empty optional would
        // be undefined.
        if (note) {
            EXPECT_EQ(note->name, c.name) << c.extra;
            EXPECT_EQ(note->at.has_value(), c.hasTime) << c.extra;
        }
    }
}

TEST(StickerInfoRecord, KeysAndFormat)
{
    checkKeys(obj(R"({"id": 9, "url": "/s/9.webp"})"), StickerInfo::fromJson,
              {
                  {"id", kRemove, Outcome::TypeError},
                  {"id", kText, Outcome::TypeError},
                  {"url", kNull, Outcome::TypeError},
                  {"url", kInt, Outcome::TypeError},
                  {"set_id", kFraction, Outcome::TypeError},
                  {"emoji", kInt, Outcome::TypeError},
                  {"format", kBool, Outcome::TypeError},
                  {"set_name", kInt, Outcome::TypeError},
                  {"set_name", kText, Outcome::Reads},
              });
    const StickerInfo bare = StickerInfo::fromJson(obj(R"({"id": 9, "url": "/s/9.webp"})"));
    EXPECT_EQ(bare.setId, 0);
    EXPECT_EQ(bare.emoji, "");
    EXPECT_FALSE(bare.lottie);
    // lottie is derived from format: "tgs" sets it, while "webp" or no format leaves it false.
    EXPECT_TRUE(StickerInfo::fromJson(obj(R"({"id": 9, "url": "u", "format": "tgs"})")).lottie);
    EXPECT_FALSE(StickerInfo::fromJson(obj(R"({"id": 9, "url": "u", "format": "webp"})")).lottie);
}

TEST(PollDataRecord, KeysAndDefaults)
{
    const QJsonObject base = obj(R"({"id": 1, "options": [{"text": "Yes"}, {"text": "No", "voters": 3}]})");
    // options is required but may be an empty list. Every option needs a text, and one bad option
    // fails the whole poll.
    checkKeys(base, PollData::fromJson,
              {
                  {"id", kRemove, Outcome::TypeError},
                  {"id", kText, Outcome::TypeError},
                  {"options", kRemove, Outcome::TypeError},
                  {"options", kNull, Outcome::TypeError},
                  {"options", kObject, Outcome::TypeError},
                  {"options", QJsonArray{"Yes"}, Outcome::TypeError},
                  {"options", QJsonArray{QJsonObject{{"voters", 1}}}, Outcome::TypeError},
                  {"options", QJsonArray{QJsonObject{{"text", "a"}, {"voters", "1"}}}, Outcome::TypeError},
                  {"options", QJsonArray{}, Outcome::Reads},
                  {"question", kInt, Outcome::TypeError},
                  {"total_voters", kFraction, Outcome::TypeError},
                  {"anonymous", kText, Outcome::TypeError},
                  {"multiple", kInt, Outcome::TypeError},
                  {"quiz", kText, Outcome::TypeError},
                  {"closed", kInt, Outcome::TypeError},
                  {"correct_option", kText, Outcome::TypeError},
                  {"explanation", kBool, Outcome::TypeError},
              });
    const PollData poll = PollData::fromJson(base);
    EXPECT_EQ(poll.question, "");
    // The first option has no voters key and reads as 0.
    EXPECT_EQ(poll.options, (QList<PollOptionData>{{"Yes", 0}, {"No", 3}}));
    EXPECT_EQ(poll.totalVoters, 0);
    EXPECT_TRUE(poll.anonymous);
    EXPECT_FALSE(poll.multiple || poll.quiz || poll.closed);
    EXPECT_EQ(poll.correctOption, std::nullopt);
    // anonymous is the one flag that defaults to true, so an explicit false has to be told apart
    // from a missing key.
    EXPECT_FALSE(PollData::fromJson(with(base, "anonymous", false)).anonymous);
}

TEST(LocationDataRecord, LenientReading)
{
    struct Case {
        const char *json;
        Outcome outcome;
        bool present;
    };
    // Both coordinates must be numbers, whole or not; otherwise there is no location, and no
    // error. With both present, accuracy and heading are strict and throw on a wrong type, while
    // unusable live_until, updated_at and stopped values are ignored.
    const Case cases[] = {
        {R"({"latitude": 10, "longitude": 20.5})", Outcome::Reads, true},
        {R"({"latitude": 10, "longitude": "20"})", Outcome::Reads, false},
        {R"({"latitude": 10})", Outcome::Reads, false},
        {R"("here")", Outcome::Reads, false},
        {R"({"latitude": 1, "longitude": 2, "live_until": "soon", "updated_at": 7, "stopped": "x"})", Outcome::Reads,
         true},
        {R"({"latitude": 1, "longitude": 2, "accuracy": "5"})", Outcome::TypeError, false},
        {R"({"latitude": 1, "longitude": 2, "heading": true})", Outcome::TypeError, false},
    };
    for (const Case &c : cases) {
        std::optional<LocationData> location;
        EXPECT_EQ(outcomeOf([&] { location = LocationData::from(val(c.json)); }), c.outcome) << c.json;
        EXPECT_EQ(location.has_value(), c.present) << c.json;
    }
    const auto location = LocationData::from(val(R"({"latitude": 10, "longitude": 20.5, "accuracy": 3, "heading": 90})"));
    ASSERT_TRUE(location);
    // The JSON has a whole 10, which must be accepted as a double.
    EXPECT_EQ(location->latitude, 10.0);
    EXPECT_EQ(location->longitude, 20.5);
    EXPECT_EQ(location->accuracy, 3.0);
    EXPECT_EQ(location->liveUntil, std::nullopt);
}

TEST(LocationDataRecord, LiveNow)
{
    const Timestamp now = Timestamp::now();
    // Sends the time through its ISO text, so parsing is tested along with liveNow. The
    // coordinates are fixed and valid, which is what lets callers use -> on the result unchecked.
    auto liveUntil = [](const Timestamp &time) {
        QJsonObject json = obj(R"({"latitude": 1, "longitude": 2})");
        json.insert("live_until", time.toIso());
        return LocationData::from(json);
    };
    // liveNow reads the clock itself, later than now was taken. The 60-second margins on either
    // side keep that delay from changing the answer.
    EXPECT_TRUE(liveUntil(Timestamp(now.dateTime().addSecs(60)))->liveNow());
    EXPECT_FALSE(liveUntil(Timestamp(now.dateTime().addSecs(-60)))->liveNow());
    // Without live_until the place is fixed, so it is not live.
    EXPECT_FALSE(LocationData::from(obj(R"({"latitude": 1, "longitude": 2})"))->liveNow());
}
