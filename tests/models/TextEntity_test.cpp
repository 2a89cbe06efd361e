// Text entities and GIF search results.
#include "models/LibraryGif.h"
#include "models/TextEntity.h"

#include "ModelCases.h"

using namespace quillmar;
using namespace quillmar::test;

// Reading is lenient by element. Of the ten elements five are dropped: the bare string, the
// numeric type, the offset 1.5, the length "4" and the missing offset. The two links and two
// custom emoji therefore land at indexes 1 to 4 after the bold one.
TEST(TextEntityList, ReadsWhatItCanAndSkipsTheRest)
{
    EXPECT_TRUE(TextEntity::listFrom(val(R"({"type": "bold"})")).isEmpty());
    EXPECT_TRUE(TextEntity::listFrom(val("null")).isEmpty());

    const QList<TextEntity> entities = TextEntity::listFrom(val(R"([
        {"type": "bold", "offset": 0, "length": 4},
        "bold",
        {"type": 1, "offset": 0, "length": 4},
        {"type": "italic", "offset": 1.5, "length": 4},
        {"type": "italic", "offset": 1, "length": "4"},
        {"type": "italic", "length": 4},
        {"type": "text_link", "offset": 5, "length": 3, "url": "https://a.example"},
        {"type": "text_link", "offset": 5, "length": 3, "url": 7},
        {"type": "custom_emoji", "offset": 9, "length": 2, "custom_emoji_id": 5312345678901234567},
        {"type": "custom_emoji", "offset": 9, "length": 2, "custom_emoji_id": "../up"}
    ])"));
    ASSERT_EQ(entities.size(), 5);
    EXPECT_EQ(entities[0], (TextEntity{.type = "bold", .offset = 0, .length = 4}));
    EXPECT_EQ(entities[1].url, "https://a.example");
    // A bad optional value costs only itself: the url 7 is dropped, but the link entity stays.
    EXPECT_EQ(entities[2].url, std::nullopt);
    // The id is sent as a JSON number beyond 2^53, so reading it through a double would change its
    // last digits.
    EXPECT_EQ(entities[3].customEmojiId, "5312345678901234567");
    EXPECT_TRUE(entities[3].hasUsableCustomEmojiId());
    EXPECT_EQ(entities[4].customEmojiId, "../up"); // kept as sent, but never fetched
    EXPECT_FALSE(entities[4].hasUsableCustomEmojiId());

    EXPECT_EQ(entities[1].toJson(), obj(R"({"type": "text_link", "offset": 5, "length": 3, "url": "https://a.example"})"));
    // Written out and read back, the entity must compare equal, whichever JSON type the id is
    // written as.
    EXPECT_EQ(TextEntity::listFrom(QJsonArray{entities[3].toJson()}).first(), entities[3]);
}

TEST(LibraryGifRecord, Keys)
{
    // Only id is lenient here: absent or not numeric, the record still reads. Both addresses are
    // required, and width and height must be whole numbers when present.
    checkKeys(obj(R"({"id": 12, "preview_url": "https://p", "url": "https://u", "width": 320})"), LibraryGif::fromJson,
              {
                  {"preview_url", kRemove, Outcome::TypeError},
                  {"preview_url", QJsonValue(1), Outcome::TypeError},
                  {"url", kNull, Outcome::TypeError},
                  {"url", QJsonValue(true), Outcome::TypeError},
                  {"width", QJsonValue("320"), Outcome::TypeError},
                  {"height", QJsonValue(2.5), Outcome::TypeError},
                  {"id", kRemove, Outcome::Reads},
                  {"id", QJsonValue("abc"), Outcome::Reads},
              });
    // The numeric id 12 becomes the string "12", and the absent sizes stay at their defaults.
    const LibraryGif gif = LibraryGif::fromJson(obj(R"({"id": 12, "preview_url": "https://p", "url": "https://u"})"));
    EXPECT_EQ(gif, (LibraryGif{.id = "12", .previewUrl = "https://p", .url = "https://u"}));
}
