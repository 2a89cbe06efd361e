// Emoji-only detection on real Unicode, and the 12-hour clock texts.
#include "util/TextUtils.h"

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// `what` only labels a failure, while `expected` is the count for one to three emoji. It is 0 both
// for text with anything else in it and for more than three emoji.
struct EmojiCase {
    const char *what;
    const char *text; // UTF-8
    int expected;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// EmojiCase. Without it a failure would show the struct's raw bytes.
void PrintTo(const EmojiCase &c, std::ostream *os)
{
    *os << c.what;
}

class EmojiOnly : public ::testing::TestWithParam<EmojiCase> {};

} // namespace

TEST_P(EmojiOnly, CountsUserPerceivedEmoji)
{
    EXPECT_EQ(emojiOnlyCount(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Test names may not hold blanks, so each row is named by its index and not by `what`. A row
// inserted in the middle renumbers the ones after it, which matters to filters that select a row
// by number.
INSTANTIATE_TEST_SUITE_P(
    Texts, EmojiOnly,
    ::testing::Values(
        EmojiCase{"thumbs up", "\U0001F44D", 1},
        EmojiCase{"three separated by blanks", "\U0001F44D \U0001F600  \U0001F389", 3},
        EmojiCase{"three adjacent", "\U0001F44D\U0001F600\U0001F389", 3},
        EmojiCase{"four", "\U0001F44D\U0001F600\U0001F389\U0001F525", 0},
        EmojiCase{"separated by ideographic spaces", "\U0001F600\u3000\U0001F600", 2},
        EmojiCase{"surrounding white space and a line break", "  \U0001F600\n\U0001F600\t", 2},
        EmojiCase{"skin tone is part of its emoji", "\U0001F44D\U0001F3FD", 1},
        EmojiCase{"three with skin tones", "\U0001F44B\U0001F3FB\U0001F44D\U0001F3FF\U0001F64F\U0001F3FD", 3},
        EmojiCase{"flag of two regional indicators", "\U0001F1E9\U0001F1EA", 1},
        EmojiCase{"two flags side by side", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},
        EmojiCase{"family joined by ZWJ", "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1},
        EmojiCase{"ZWJ profession with skin tone", "\U0001F469\U0001F3FD\u200D\U0001F4BB", 1},
        EmojiCase{"rainbow flag (VS16 and ZWJ)", "\U0001F3F3\uFE0F\u200D\U0001F308", 1},
        EmojiCase{"three ZWJ sequences", "\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F3F3\uFE0F\u200D\U0001F308 "
                                         "\U0001F469\U0001F3FD\u200D\U0001F4BB", 3},
        EmojiCase{"keycap digit", "1\uFE0F\u20E3", 1},
        EmojiCase{"keycap hash and star", "#\uFE0F\u20E3*\uFE0F\u20E3", 2},
        EmojiCase{"digit with VS16 but no keycap", "1\uFE0F", 0},
        EmojiCase{"heart without VS16", "\u2764", 0},
        EmojiCase{"heart with VS16", "\u2764\uFE0F", 1},
        EmojiCase{"copyright sign with VS16", "\u00A9\uFE0F", 1},
        EmojiCase{"plain digit", "7", 0},
        EmojiCase{"letter", "a", 0},
        EmojiCase{"emoji then letter", "\U0001F600a", 0},
        EmojiCase{"letter then emoji", "a \U0001F600", 0},
        EmojiCase{"CJK letter", "\u4E2D\U0001F600", 0},
        EmojiCase{"punctuation", "\U0001F600!", 0},
        EmojiCase{"empty", "", 0},
        EmojiCase{"blank", " \t\n ", 0}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(EmojiOnlyLength, BoundIsSixtyFourUnitsAfterTrimming)
{
    const QString smile = QString::fromUtf8("\U0001F600"); // two UTF-16 units
    // Three emoji (6 units) with the rest blanks between them: 64 units is in, 65 is out.
    const auto spaced = [&](qsizetype total) {
        // For 64 units, 64 - 6 leaves 58 blanks, split 29 and 29. For 65 there are 59, split 29
        // and 30, because the second run takes the remainder and not another half.
        const qsizetype blanks = total - 3 * smile.size();
        const QString first(blanks / 2, QLatin1Char(' '));
        const QString second(blanks - blanks / 2, QLatin1Char(' '));
        // The outer blanks make the untrimmed text five units longer, 69 for a total of 64. Its
        // acceptance therefore shows that the length is taken after trimming.
        return QStringLiteral("  ") + smile + first + smile + second + smile + QStringLiteral("   ");
    };
    // This checks the helper itself, so that a wrong length stops the test here and is not blamed
    // on the bound.
    ASSERT_EQ(spaced(64).trimmed().size(), 64);
    EXPECT_EQ(emojiOnlyCount(spaced(64)), 3);
    ASSERT_EQ(spaced(65).trimmed().size(), 65);
    // The emoji are the same three as before and only one blank was added, so the 0 comes from the
    // length alone.
    EXPECT_EQ(emojiOnlyCount(spaced(65)), 0);
}

TEST(Clock12, FormatsHoursMinutesAndSeconds)
{
    // Hours 0 and 12 are both written as 12 and differ in AM and PM. Seconds that are not asked
    // for are dropped, not rounded: 23:59:05 stays 11:59 PM.
    const struct {
        QTime time;
        bool seconds;
        const char *expected;
    } cases[] = {
        {QTime(0, 5), false, "12:05 AM"},     {QTime(12, 0), false, "12:00 PM"},
        {QTime(13, 7, 9), true, "1:07:09 PM"}, {QTime(9, 30), false, "9:30 AM"},
        {QTime(23, 59, 5), false, "11:59 PM"}, {QTime(11, 59, 59), true, "11:59:59 AM"},
        {QTime(0, 0, 0), true, "12:00:00 AM"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(clock12(c.time, c.seconds), QLatin1String(c.expected)) << c.time.toString().toStdString();
}

TEST(Clock12, UsesTheTimeOfDayOfALocalTime)
{
    // A QDateTime built without a zone is in local time, so the expected texts hold whatever zone
    // the tests run in.
    const QDateTime time(QDate(2026, 3, 1), QTime(18, 4, 30));
    EXPECT_EQ(clock12(time), QStringLiteral("6:04 PM"));
    EXPECT_EQ(clock12(time, true), QStringLiteral("6:04:30 PM"));
}

TEST(Two, ZeroFillsToTwoDigits)
{
    EXPECT_EQ(two(7), QStringLiteral("07"));
    EXPECT_EQ(two(0), QStringLiteral("00"));
    EXPECT_EQ(two(12), QStringLiteral("12"));
    // Two is a minimum width: a longer number keeps its digits.
    EXPECT_EQ(two(123), QStringLiteral("123"));
}
