// Story records: groups, stories, widgets, songs, viewers and the story reference of a reply.
#include "models/Story.h"
#include "models/StorySongs.h"

#include "ModelCases.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Checks the story records against hand-written JSON: which keys are required, which odd values
// are tolerated, and what is written back. The literal here is a small valid story; storyWith
// parses it afresh and changes one key, so cases cannot affect each other, while checkKeys runs
// whole tables of such changes. Strictness differs by record and key: a story throws on a bad
// date, while a story reference drops the bad field and goes on. The remaining tests cover song
// names, group state and expiry, partly on records built directly in code.
const char *kStory = R"({"id": 7, "media": {"id": "m7", "kind": "photo"},
    "created_at": "2024-07-01T09:00:00Z", "expires_at": "2024-07-02T09:00:00Z"})";

QJsonObject storyWith(const char *key, const QJsonValue &value)
{
    return with(obj(kStory), key, value);
}

} // namespace

TEST(StoryRecord, KeysAreStrict)
{
    // A value of the wrong type gives TypeError, while a string that is no real date gives
    // FormatError: 2024-02-30 has the right shape but no such day exists. Unknown or non-object
    // widgets are skipped, yet a poll widget with a bad x fails the whole story.
    checkKeys(obj(kStory), Story::fromJson,
              {
                  {"id", kRemove, Outcome::TypeError},
                  {"id", QJsonValue("7"), Outcome::TypeError},
                  {"media", kNull, Outcome::TypeError},
                  {"media", QJsonValue("m7"), Outcome::TypeError},
                  {"media", QJsonObject{{"id", "m"}}, Outcome::TypeError},
                  {"created_at", kRemove, Outcome::TypeError},
                  {"created_at", QJsonValue(1), Outcome::TypeError},
                  {"created_at", QJsonValue("later"), Outcome::FormatError},
                  {"expires_at", kNull, Outcome::TypeError},
                  {"expires_at", QJsonValue("2024-02-30T00:00:00Z"), Outcome::FormatError},
                  {"caption", QJsonValue(1), Outcome::TypeError},
                  {"views", QJsonValue(1.5), Outcome::TypeError},
                  {"seen", QJsonValue("yes"), Outcome::Reads},
                  {"widgets", QJsonValue("x"), Outcome::TypeError},
                  {"widgets", QJsonArray{"x", 1, QJsonObject{{"type", "sticker"}}, QJsonObject{{"x", 1}}}, Outcome::Reads},
                  {"widgets", QJsonArray{QJsonObject{{"type", "poll"}, {"x", "left"}}}, Outcome::TypeError},
                  {"music", QJsonValue("song"), Outcome::Reads},
                  {"music", QJsonObject{{"title", "no media"}}, Outcome::TypeError},
              });
}

TEST(StoryRecord, DefaultsWidgetsAndMusic)
{
    const Story bare = Story::fromJson(obj(kStory));
    EXPECT_EQ(bare.caption, "");
    EXPECT_FALSE(bare.seen);
    EXPECT_EQ(bare.views, std::nullopt);
    EXPECT_TRUE(bare.widgets.isEmpty());
    EXPECT_EQ(bare.music, std::nullopt);
    EXPECT_FALSE(bare.isVideo());
    EXPECT_EQ(bare.poll(), nullptr);
    // The writer always shows milliseconds, even though the input had none.
    EXPECT_EQ(bare.expiresAt.toIso(), "2024-07-02T09:00:00.000Z");

    EXPECT_TRUE(Story::fromJson(storyWith("seen", true)).seen);
    // Only a JSON true counts as seen; the number 1 reads without an error but leaves the flag
    // false.
    EXPECT_FALSE(Story::fromJson(storyWith("seen", 1)).seen);

    // Only link and poll objects become widgets.
    const Story story = Story::fromJson(storyWith(
        "widgets", val(R"([{"type": "sticker"}, "text", {"type": "poll", "question": "Q", "options": ["a", 2],
                          "counts": [1, 2.9], "my_vote": 1}])")));
    // Two of the three entries are dropped. The assertion stops the test if the poll is missing
    // too, since the lines below rely on it.
    ASSERT_EQ(story.widgets.size(), 1);
    const StoryWidget *poll = story.poll();
    ASSERT_NE(poll, nullptr);
    // Options are turned into text, so the number 2 becomes "2". Counts are cut to whole numbers,
    // so 2.9 becomes 2 and the votes add up to 1 + 2 = 3.
    EXPECT_EQ(poll->options, (QList<QString>{"a", "2"}));
    EXPECT_EQ(poll->counts, (QList<qint64>{1, 2}));
    EXPECT_EQ(poll->votes(), 3);
    EXPECT_EQ(poll->myVote, 1);
    EXPECT_EQ(poll->x, 0.5);
    EXPECT_EQ(poll->y, 0.5);
    EXPECT_EQ(poll->w, 0.6);
    EXPECT_EQ(poll->angle, 0.0);
    // Music that is no object reads as no music, whereas an object without media throws, as the
    // key table above shows.
    EXPECT_EQ(Story::fromJson(storyWith("music", "x")).music, std::nullopt);
}

TEST(StoryWidgetRecord, LinkTextAndPostingForm)
{
    struct Case {
        const char *url;
        const char *label;
        const char *shown;
    };
    const Case cases[] = {
        {"https://www.example.com/a", "", "example.com"},
        {"https://shop.example.com/a", "", "shop.example.com"},
        {"https://example.com", "Buy", "Buy"},
        {"example.com/page", "", "example.com/page"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const StoryWidget widget{.type = "link", .url = c.url, .label = c.label};
        EXPECT_EQ(widget.linkText(), c.shown) << c.url;
    }

    const StoryWidget link = StoryWidget::fromJson(obj(R"({"type": "link", "x": 1, "url": "u", "label": "l",
        "counts": [3], "my_vote": 0})"));
    EXPECT_EQ(link.x, 1.0);
    // The posting form leaves out counts and my_vote even when they were read, and fills in the
    // default place and size.
    EXPECT_EQ(link.toJson(), obj(R"({"type": "link", "x": 1.0, "y": 0.5, "w": 0.6, "angle": 0, "url": "u", "label": "l"})"));
    const StoryWidget poll = StoryWidget::fromJson(obj(R"({"type": "poll", "question": "Q", "options": ["a", "b"],
        "counts": [1, 2], "my_vote": 1, "angle": 0.25})"));
    EXPECT_EQ(poll.toJson(), obj(R"({"type": "poll", "x": 0.5, "y": 0.5, "w": 0.6, "angle": 0.25, "question": "Q",
        "options": ["a", "b"]})"));
    // Read on its own, a widget must have a type; inside a story the same object would be skipped.
    // A fractional my_vote throws, although a fractional count is merely cut.
    EXPECT_EQ(outcomeOf([] { StoryWidget::fromJson(obj(R"({"x": 1})")); }), Outcome::TypeError);
    EXPECT_EQ(outcomeOf([] { StoryWidget::fromJson(obj(R"({"type": "poll", "counts": ["1"]})")); }), Outcome::TypeError);
    EXPECT_EQ(outcomeOf([] { StoryWidget::fromJson(obj(R"({"type": "poll", "my_vote": 0.5})")); }), Outcome::TypeError);
}

TEST(StoryMusicRecord, StartAndLabel)
{
    const StoryMusic music = StoryMusic::fromJson(obj(R"({"media": {"id": "s", "kind": "audio"}, "start": 12.3456,
        "title": "Song", "performer": "Band"})"));
    // Seconds are rounded to the nearest millisecond: 12.3456 is 12345.6 ms and becomes 12346,
    // where cutting would give 12345.
    EXPECT_EQ(music.start, std::chrono::milliseconds(12346));
    EXPECT_EQ(music.label(), "Song · Band");
    EXPECT_EQ(StoryMusic::fromJson(obj(R"({"media": {"id": "s", "kind": "audio"}, "performer": "Band"})")).label(), "Band");
    EXPECT_EQ(StoryMusic::fromJson(obj(R"({"media": {"id": "s", "kind": "audio"}, "title": "Song"})")).label(), "Song");
    EXPECT_EQ(StoryMusic::fromJson(obj(R"({"media": {"id": "s", "kind": "audio"}})")).label(), "");
    EXPECT_EQ(StoryMusic::fromJson(obj(R"({"media": {"id": "s", "kind": "audio"}})")).start.count(), 0);
    EXPECT_EQ(outcomeOf([] { StoryMusic::fromJson(obj(R"({"media": {"id": "s", "kind": "a"}, "start": "1"})")); }),
              Outcome::TypeError);
    // 1e300 is a valid JSON number but no millisecond count can hold it, so it must be refused
    // before any conversion to an integer.
    EXPECT_EQ(outcomeOf([] { StoryMusic::fromJson(obj(R"({"media": {"id": "s", "kind": "a"}, "start": 1e300})")); }),
              Outcome::TypeError);

    const StorySong song{.title = "  Song ", .performer = "\tBand\n", .start = std::chrono::milliseconds(12346)};
    // The media id comes from the caller, not from the song. Blanks around the title and performer
    // are trimmed, and the start goes back to seconds, 12346 ms as 12.346.
    EXPECT_EQ(song.toJson("up1"), obj(R"({"media_id": "up1", "title": "Song", "performer": "Band", "start": 12.346})"));
}

TEST(StorySongRecord, GuessFromNameAndLabel)
{
    struct Case {
        const char *name, *title, *performer;
    };
    // Only a dash with blanks around it splits performer from title, and only the first one does:
    // "A – B — C" gives "A" and "B - C". With nothing before the dash, the whole name stays the
    // title. One extension is removed, so "x.y.wav" keeps "x.y", and ".mp3" is left alone because
    // nothing would remain.
    for (const Case &c : {Case{"Some_Band - Night Drive.mp3", "Night Drive", "Some Band"},
                          Case{"A \u2013 B \u2014 C.flac", "B - C", "A"},
                          Case{"track01.mp3", "track01", ""},
                          Case{"Band-Song.mp3", "Band-Song", ""},
                          Case{".mp3", ".mp3", ""},
                          Case{"  Two   Blanks\t-  Here .ogg", "Here", "Two Blanks"},
                          Case{" - Only Title.mp3", "- Only Title", ""},
                          Case{"dots.in.name - x.y.wav", "x.y", "dots.in.name"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guessFromName(QString::fromUtf8(c.name)),
                  (SongGuess{QString::fromUtf8(c.title), QString::fromUtf8(c.performer)}));
    }
    struct Label {
        const char *title, *performer, *label;
    };
    // The file name is used only when both fields are empty. The label keeps the blanks of " t ",
    // unlike the JSON form, which trims them.
    for (const Label &c : {Label{"Night Drive", "Some Band", "Night Drive · Some Band"}, Label{"", "", "track01.mp3"},
                           Label{"Night Drive", "", "Night Drive"}, Label{"", "Some Band", "Some Band"},
                           Label{" t ", "", " t "}}) {
        const StorySong song{.fileName = "track01.mp3", .title = QString::fromUtf8(c.title),
                             .performer = QString::fromUtf8(c.performer)};
        EXPECT_EQ(songLabel(song), QString::fromUtf8(c.label)) << c.title << "|" << c.performer;
    }
    const StorySong song{.title = " Night Drive ", .start = std::chrono::milliseconds(75500)};
    EXPECT_EQ(song.toJson("m"), obj(R"({"media_id": "m", "title": "Night Drive", "performer": "", "start": 75.5})"));
}

TEST(StoryGroupRecord, UnseenAndStrictKeys)
{
    auto group = [](std::initializer_list<bool> seen) {
        StoryGroup g;
        for (bool s : seen)
            g.stories.append(Story{.seen = s});
        return g;
    };
    // With everything seen, playback position falls back to 0. An empty group also gives 0, so the
    // result is no valid index until the list is known to have entries.
    EXPECT_EQ(group({true, true}).firstUnseen(), 0);
    EXPECT_TRUE(group({true, true}).allSeen());
    EXPECT_EQ(group({true, false, false}).firstUnseen(), 1);
    EXPECT_FALSE(group({true, false}).allSeen());
    EXPECT_EQ(group({}).firstUnseen(), 0);
    EXPECT_TRUE(group({}).allSeen());

    const QJsonObject base{{"user", obj(R"({"id": 3})")}, {"stories", QJsonArray{obj(kStory)}}};
    // Unlike widgets, a bad entry in the stories list is not skipped but fails the whole group; an
    // empty list is fine.
    checkKeys(base, StoryGroup::fromJson,
              {
                  {"user", kRemove, Outcome::TypeError},
                  {"user", QJsonObject{{"name", "no id"}}, Outcome::TypeError},
                  {"stories", kRemove, Outcome::TypeError},
                  {"stories", kNull, Outcome::TypeError},
                  {"stories", QJsonArray{"x"}, Outcome::TypeError},
                  {"stories", QJsonArray{}, Outcome::Reads},
                  {"mine", QJsonValue("true"), Outcome::Reads},
              });
    EXPECT_FALSE(StoryGroup::fromJson(with(base, "mine", "true")).mine);
    EXPECT_TRUE(StoryGroup::fromJson(with(base, "mine", true)).mine);
}

TEST(StoryViewerRecord, Keys)
{
    // A null vote means no vote, while the user and the viewing time are required.
    checkKeys(obj(R"({"user": {"id": 3}, "viewed_at": "2024-07-01T09:00:00Z", "vote": 1})"), StoryViewer::fromJson,
              {
                  {"user", kRemove, Outcome::TypeError},
                  {"viewed_at", kRemove, Outcome::TypeError},
                  {"viewed_at", QJsonValue("now"), Outcome::FormatError},
                  {"vote", QJsonValue("1"), Outcome::TypeError},
                  {"vote", kNull, Outcome::Reads},
              });
}

TEST(StoryRefRecord, LenientReadingAndWriting)
{
    // Reading a reference never throws in these cases: without two numeric ids the result is
    // simply empty.
    EXPECT_EQ(StoryRef::from(val(R"({"id": 1, "owner_id": "2"})")), std::nullopt);
    EXPECT_EQ(StoryRef::from(val(R"({"owner_id": 2})")), std::nullopt);
    EXPECT_EQ(StoryRef::from(val("[1, 2]")), std::nullopt);

    const auto odd = StoryRef::from(val(R"({"id": 1, "owner_id": 2, "media_id": 42, "kind": "VIDEO", "thumb": 5,
        "w": 1.5, "h": "2", "expires_at": "soon"})"));
    ASSERT_TRUE(odd);
    // Each bad optional field is judged alone. The number 42 becomes text, "VIDEO" is not matched
    // because case counts and falls back to "photo", and the rest is left unset and therefore not
    // written.
    EXPECT_EQ(odd->mediaId, "42");
    EXPECT_EQ(odd->kind, "photo");
    EXPECT_FALSE(odd->thumb || odd->w || odd->h || odd->expiresAt);
    EXPECT_EQ(odd->toJson(), obj(R"({"id": 1, "owner_id": 2, "media_id": "42", "kind": "photo"})"));
    EXPECT_EQ(StoryRef::from(val(R"({"id": 1, "owner_id": 2})")) ->mediaId, "");

    const QJsonObject full = obj(R"({"id": 1, "owner_id": 2, "media_id": "m", "kind": "video", "thumb": "AA",
        "w": 720, "h": 1280, "expires_at": "2024-07-02T09:00:00.000Z"})");
    // The expiry is spelled with .000Z because the writer adds milliseconds; a shorter form would
    // read the same but fail this exact comparison.
    EXPECT_EQ(StoryRef::from(full)->toJson(), full);
}

TEST(StoryRefRecord, ExpiryUsableIdAndReplyReference)
{
    const Timestamp now = Timestamp::now();
    StoryRef ref{.id = 1, .ownerId = 2, .mediaId = "m"};
    EXPECT_FALSE(ref.expired());
    ref.expiresAt = Timestamp(now.dateTime().addSecs(-1));
    EXPECT_TRUE(ref.expired());
    // A full minute ahead, so a slow run does not pass the expiry before the check; without an
    // expiry the reference did not count as expired.
    ref.expiresAt = Timestamp(now.dateTime().addSecs(60));
    EXPECT_FALSE(ref.expired());

    EXPECT_TRUE(ref.hasUsableMediaId());
    // In a path ".." means the parent folder, so it cannot serve as an id.
    ref.mediaId = "..";
    EXPECT_FALSE(ref.hasUsableMediaId());

    Story story = Story::fromJson(obj(R"({"id": 7, "media": {"id": "m7", "kind": "video", "thumb": "AA",
        "width": 720, "height": 1280}, "created_at": "2024-07-01T09:00:00Z", "expires_at": "2024-07-02T09:00:00Z"})"));
    // The owner is passed in separately, and the media's width and height become w and h.
    const StoryRef reply = StoryRef::of(story, 99);
    EXPECT_EQ(reply, (StoryRef{.id = 7, .ownerId = 99, .mediaId = "m7", .kind = "video", .thumb = "AA", .w = 720,
                               .h = 1280, .expiresAt = story.expiresAt}));
    EXPECT_EQ(StoryRef::from(reply.toJson()), reply);
}
