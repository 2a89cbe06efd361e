// The status line of location messages and its "ago" texts, around each boundary.

#include "widgets/LocationLine.h"

#include "util/TextUtils.h"

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Every text below is measured from this fixed moment, so no result depends on when the test runs.
const Timestamp kNow = *Timestamp::parse(u"2026-03-09T12:00:00Z");

// A negative count gives a time ahead of kNow: before(-600) is 12:10, ten minutes later.
Timestamp before(qint64 seconds)
{
    return Timestamp::fromMsecs(kNow.msecsSinceEpoch() - seconds * 1000);
}

TEST(AgoText, AroundEachBoundary)
{
    // Minutes and hours round down: 119 s is still 1 min, and 3599 s is 59 min. The one exception
    // is 45 to 59 s, which already reads as a minute.
    const struct {
        qint64 secondsAgo;
        const char *text;
    } cases[] = {
        {-600, "just now"}, // a time ahead
        {0, "just now"},
        {30, "just now"},
        {44, "just now"},
        {45, "1 min ago"},
        {50, "1 min ago"},
        {119, "1 min ago"},
        {120, "2 min ago"},
        {59 * 60, "59 min ago"},
        {60 * 60 - 1, "59 min ago"},
        {60 * 60, "1 h ago"},
        {5 * 3600, "5 h ago"},
        {24 * 3600 - 1, "23 h ago"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(agoText(before(c.secondsAgo), kNow).toStdString(), c.text) << c.secondsAgo;
    // A day or more: the day and month of the time, without leading zeros.
    const Timestamp dayAgo = before(24 * 3600);
    // Read back from the value instead of written out, so the expected date follows the zone that
    // dateTime() uses.
    const QDate day = dayAgo.dateTime().date();
    EXPECT_EQ(agoText(dayAgo, kNow), QStringLiteral("on %1/%2").arg(day.day()).arg(day.month()));
    // A QDateTime built without a zone is local time, so this is 7 March wherever the test runs.
    const Timestamp march7 = Timestamp(QDateTime(QDate(2026, 3, 7), QTime(9, 0)));
    EXPECT_EQ(agoText(march7, kNow), "on 7/3");
}

TEST(LocationLine, PlaceLiveAndEnded)
{
    LocationData place;
    EXPECT_EQ(locationLine(place, kNow), "Location");

    LocationData live;
    live.liveUntil = Timestamp::fromMsecs(kNow.msecsSinceEpoch() + 3600 * 1000);
    const QString until = clock12(live.liveUntil->dateTime());
    EXPECT_EQ(locationLine(live, kNow), "Live until " + until);
    live.updatedAt = before(30);
    EXPECT_EQ(locationLine(live, kNow), "Live until " + until + " · updated just now");

    LocationData ended = live;
    ended.liveUntil = kNow; // not after now: ended
    // With no update time the line stops after "ended", with no "last seen" part.
    ended.updatedAt.reset();
    EXPECT_EQ(locationLine(ended, kNow), "Live location ended");
    ended.updatedAt = before(5 * 3600);
    EXPECT_EQ(locationLine(ended, kNow), "Live location ended · last seen 5 h ago");
}

} // namespace
