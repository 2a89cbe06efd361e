// ISO-8601 times in and out, exact to the microsecond, in a zone with a half-hour offset and
// daylight saving time (the folder's ENVIRONMENT sets TZ).
#include "util/Json.h"
#include "util/SafeId.h"
#include "util/UrlParts.h"
#include "util/Time.h"

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// `ms` is the part down to the millisecond. The microseconds below it don't fit in a QDateTime, so
// the tests check them separately.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

TEST(TimestampParse, ZonesAndForms)
{
    // A fraction is split between two fields: .123456 is 123 ms in `instant` and 456 in `micros`.
    struct Case {
        const char *text;
        QDateTime instant;
        int micros;
    };
    const QDateTime localNoon(QDate(2024, 7, 1), QTime(12, 0), Qt::LocalTime);
    // A short fraction is filled from the right, so .1 is 100 ms. Digits beyond the sixth are cut:
    // .123456789 gives 456 microseconds, where rounding would give 457. An offset is subtracted to
    // reach UTC, so 06:00 at -03:30 is 09:30.
    const Case cases[] = {
        {"2024-07-01T09:30:00Z", utc(2024, 7, 1, 9, 30, 0), 0},
        {"2024-07-01T09:30:00.123456Z", utc(2024, 7, 1, 9, 30, 0, 123), 456},
        {"2024-07-01T09:30:00.1Z", utc(2024, 7, 1, 9, 30, 0, 100), 0},
        {"2024-07-01T09:30:00.123456789Z", utc(2024, 7, 1, 9, 30, 0, 123), 456},
        {"2024-07-01T11:30:00+02:00", utc(2024, 7, 1, 9, 30, 0), 0},
        {"2024-07-01T06:00:00-0330", utc(2024, 7, 1, 9, 30, 0), 0},
        {"2024-07-01 11:30:00+02", utc(2024, 7, 1, 9, 30, 0), 0},
        {"2024-07-01T09:30Z", utc(2024, 7, 1, 9, 30, 0), 0},
        {"2024-07-01T12:00:00", localNoon, 0}, // no zone: local time
        {"2024-07-01", QDateTime(QDate(2024, 7, 1), QTime(0, 0), Qt::LocalTime), 0},
        {"20240701T093000Z", utc(2024, 7, 1, 9, 30, 0), 0},
    };
    for (const Case &c : cases) {
        const auto time = Timestamp::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(time) << c.text;
        EXPECT_EQ(time->dateTime().toMSecsSinceEpoch(), c.instant.toMSecsSinceEpoch()) << c.text;
        EXPECT_EQ(time->microsBelowMs(), c.micros) << c.text;
        // Whatever zone the text names, the result is handed out in local time. Only the instant
        // is kept, not the offset it was written with.
        EXPECT_EQ(time->dateTime().timeSpec(), Qt::LocalTime) << c.text;
    }
    // A blank in front, a "T" with no time after it and characters after the zone are refused, not
    // skipped. The list is read as UTF-8 because its last entry is not ASCII.
    for (const char *bad : {"", "yesterday", "2024-13-01T00:00:00Z", "2024-02-30T00:00:00Z", "2024-07-01T25:00:00Z",
                            "2024-07-01T09:30:00+25:00", "2024-07-01T09:30:00Zjunk", "2024-07-01T", " 2024-07-01",
                            "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-07-01"}) {
        EXPECT_EQ(Timestamp::parse(QString::fromUtf8(bad)), std::nullopt) << bad;
    }
    // The service's own form ("...Z") is read by a shortcut: it must read every such time as the
    // general reading does the same time written with "+00:00".
    for (const char *text : {"2024-07-01T09:30:00Z", "2024-07-01t09:30:00z", "2024-07-01 09:30:00Z",
                             "2024-02-29T23:59:59.999999Z", "2024-07-01T09:30:00,5Z", "2024-07-01T09:30:00.000123Z",
                             "2024-07-01T09:30:00.123456789Z", "0001-01-01T00:00:00Z", "2023-02-29T00:00:00Z",
                             "2024-07-01T24:00:00Z", "2024-07-01T09:60:00Z", "2024-07-01T09:30:00.Z",
                             "2024-07-01T09:30:0aZ", "2024-07-01T09:30:00ZZ"}) {
        const QString shortcut = QString::fromLatin1(text);
        QString general = shortcut;
        // Only the last character is replaced, so "...00ZZ" becomes "...00Z+00:00", which the
        // general reading has to judge as well.
        general.chop(1);
        general += QStringLiteral("+00:00");
        const auto read = Timestamp::parse(shortcut);
        const auto expected = Timestamp::parse(general);
        // Refusals must agree too. As an assertion it also guarantees that `expected` holds a
        // value wherever `read` does in the block below.
        ASSERT_EQ(read.has_value(), expected.has_value()) << text;
        if (read) {
            EXPECT_EQ(*read, *expected) << text;
            EXPECT_EQ(read->microsBelowMs(), expected->microsBelowMs()) << text;
            EXPECT_EQ(read->dateTime().timeSpec(), Qt::LocalTime) << text;
        }
    }
}

TEST(TimestampWrite, UtcWithMillisAndMicrosWhenSet)
{
    // Microseconds of zero leave three digits. Otherwise there are six, so 5 ms and 7 microseconds
    // give .005007.
    EXPECT_EQ(Timestamp(utc(2024, 7, 1, 9, 30, 0)).toIso(), "2024-07-01T09:30:00.000Z");
    EXPECT_EQ(Timestamp(utc(2024, 7, 1, 9, 30, 0, 5), 7).toIso(), "2024-07-01T09:30:00.005007Z");
    // One microsecond before the epoch splits into -1 ms and 999 microseconds, since -1 * 1000 +
    // 999 = -1. Rounding toward zero would give 0 ms and a negative remainder.
    EXPECT_EQ(Timestamp::fromMicros(-1).toIso(), "1969-12-31T23:59:59.999999Z");
    EXPECT_EQ(Timestamp::fromMicros(-1).msecsSinceEpoch(), -1); // toward negative infinity
    EXPECT_EQ(Timestamp::fromMicros(-1).microsSinceEpoch(), -1);

    // These texts are already in the form that toIso writes, so reading and writing must give back
    // the same characters.
    for (const char *text : {"2024-07-01T09:30:00.123456Z", "1999-12-31T23:59:59.999Z", "0001-01-01T00:00:00.000Z",
                             "2024-03-10T06:30:00.000001Z"}) {
        EXPECT_EQ(Timestamp::parse(QString::fromLatin1(text))->toIso(), text);
    }
    const auto local = Timestamp::parse(u"2024-01-15T08:00:00.250");
    EXPECT_EQ(local->toIso(), "2024-01-15T11:30:00.250Z"); // St. John's is UTC-3:30 in winter
    // 02:30 does not exist on 10 March 2024 in St. John's (clocks go from 02:00 to 03:00).
    const auto skipped = Timestamp::parse(u"2024-03-10T02:30:00");
    ASSERT_TRUE(skipped);
    // The missing time is read with the winter offset: 02:30 plus 3:30 is 06:00 UTC, which local
    // clocks show as 03:30.
    EXPECT_EQ(skipped->toIso(), "2024-03-10T06:00:00.000Z");
}

TEST(TimestampOrder, MicrosecondsCount)
{
    // `a` and `b` share their millisecond, so a comparison of the QDateTime alone would call them
    // equal.
    const Timestamp a = *Timestamp::parse(u"2024-07-01T09:30:00.123456Z");
    const Timestamp b = *Timestamp::parse(u"2024-07-01T09:30:00.123457Z");
    const Timestamp c = *Timestamp::parse(u"2024-07-01T11:30:00.123456+02:00");
    EXPECT_LT(a, b);
    EXPECT_EQ(a, c);
    EXPECT_NE(a, b);
}

TEST(TimestampJson, StrictAndLenientReaders)
{
    // The strict readers tell a text that is no time (FormatError) from a value of the wrong type
    // (TypeError). A null is an error where a time is required and counts as absent where it is
    // optional. The lenient reader answers none for both "bad" and "n".
    const QJsonObject json{{"t", "2024-07-01T09:30:00Z"}, {"bad", "soon"}, {"n", 5}, {"z", QJsonValue::Null}};
    EXPECT_EQ(json::requireTime(json, "t").msecsSinceEpoch(), utc(2024, 7, 1, 9, 30, 0).toMSecsSinceEpoch());
    EXPECT_THROW(json::requireTime(json, "bad"), json::FormatError);
    EXPECT_THROW(json::requireTime(json, "z"), json::TypeError);
    EXPECT_THROW(json::optTime(json, "n"), json::TypeError);
    EXPECT_EQ(json::optTime(json, "z"), std::nullopt);
    EXPECT_EQ(json::lenientTime(json.value("bad")), std::nullopt);
    EXPECT_EQ(json::lenientTime(json.value("n")), std::nullopt);
    EXPECT_TRUE(json::lenientTime(json.value("t")));
}

TEST(SafeIds, RefuseOnlyWhatLeavesASegment)
{
    // Three dots are an ordinary name, as only "." and ".." have a meaning of their own in a path.
    // "%2F" is accepted as literal text, not decoded to a slash first.
    for (const char *id : {"abc", "a.b", "...", "a b", "ümlaut", "42", "a:b", "%2F"})
        EXPECT_TRUE(isSafeId(QString::fromUtf8(id))) << id;
    for (const char *id : {"", ".", "..", "/", "a/b", "a\\b", "a\tb", "\x1b", "a\x7f", "a\xc2\x85"})
        EXPECT_FALSE(isSafeId(QString::fromUtf8(id))) << id;
    EXPECT_EQ(url::encodeSegment(QStringLiteral("a b/c?d")), "a%20b%2Fc%3Fd");
}

TEST(JsonTextForm, EveryKindOfValue)
{
    EXPECT_EQ(json::textForm(QJsonValue(42)), "42");
    // This number is 2^53 + 1, which a double cannot hold, so the text must come from the integer
    // and not pass through a double.
    EXPECT_EQ(json::textForm(QJsonValue(qint64(9007199254740993))), "9007199254740993");
    EXPECT_EQ(json::textForm(QJsonValue(2.5)), "2.5");
    EXPECT_EQ(json::textForm(QJsonValue("x")), "x");
    EXPECT_EQ(json::textForm(QJsonValue(true)), "true");
    EXPECT_EQ(json::textForm(QJsonValue(QJsonValue::Null)), "");
    EXPECT_EQ(json::textForm(QJsonArray{1, "a"}), R"([1,"a"])");
}
