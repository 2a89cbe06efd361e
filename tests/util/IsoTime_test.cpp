// Reading the service's ISO-8601 times.
#include "util/IsoTime.h"
#include "util/Json.h"

#include <gtest/gtest.h>

using namespace quillmar;

TEST(IsoTime, ParsesTheServicesFormsIntoLocalTime)
{
    // Expected instants are held in UTC, so the table gives the same answers in whatever time zone
    // the tests run. 10:00 at +02:00 is 10 - 2 = 8:00 UTC, the same instant as the first row. A
    // time without an offset is read as local, and six fraction digits keep only whole
    // milliseconds, .123456 giving 123.
    const QDateTime eight = QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC);
    struct Case {
        const char *text;
        std::optional<QDateTime> utc;
    };
    const QList<Case> cases{
        {"2026-01-02T08:00:00Z", eight},
        {"2026-01-02T10:00:00+02:00", eight},
        {"2026-01-02T08:00:00.123456Z", eight.addMSecs(123)},
        {"2026-01-02T08:00:00", QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::LocalTime).toUTC()},
        {"2026-13-02T08:00:00Z", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QDateTime> time = isotime::parse(QString::fromLatin1(c.text));
        // Stops the test on a mismatch, so *c.utc below is never read while empty.
        ASSERT_EQ(time.has_value(), c.utc.has_value()) << c.text;
        if (time) {
            EXPECT_EQ(time->toUTC(), *c.utc) << c.text;
            // QDateTime compares instants, so a result left in UTC would still pass the line
            // above.
            EXPECT_EQ(time->timeSpec(), Qt::LocalTime) << c.text;
        }
    }
}

TEST(IsoTime, StrictAndLenientReaders)
{
    const QJsonObject json{{"good", "2026-01-02T08:00:00Z"}, {"bad", "soon"}, {"number", 5}, {"null", QJsonValue::Null}};
    EXPECT_TRUE(isotime::require(json, "good").isValid());
    EXPECT_THROW(isotime::require(json, "null"), json::TypeError);
    EXPECT_THROW(isotime::require(json, "bad"), json::TypeError);
    // An absent key gives an empty result, while a present but unreadable one throws.
    EXPECT_FALSE(isotime::optional(json, "missing"));
    EXPECT_THROW(isotime::optional(json, "bad"), json::TypeError);
    EXPECT_FALSE(isotime::lenient(json, "bad"));
    EXPECT_FALSE(isotime::lenient(json, "null"));
    // Lenient about the text, never about the type.
    EXPECT_THROW(isotime::lenient(json, "number"), json::TypeError);
}
