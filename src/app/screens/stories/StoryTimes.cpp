/*
 * Turns a settled load into the milliseconds a story stays up, and a past moment into a short
 * relative label, from the arguments alone.
 */
#include "screens/stories/StoryTimes.h"

#include <QString>

#include <algorithm>

namespace quillmar {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

milliseconds storyDisplayTime(const StoryLoad &load)
{
    if (load.failed)
        return 3s;
    if (load.video) {
        if (load.videoLength && *load.videoLength > 1s && *load.videoLength < 60s)
            return *load.videoLength;
        return 30s;
    }
    if (!load.song)
        return 5s;
    if (!load.songLength)
        return 15s;
    // A 20 s song started at 12 s shows for the 8 s left; started at 18 s, 2 s are left and it
    // shows for 5 s.
    return std::clamp(*load.songLength - load.songStart, milliseconds(5s), milliseconds(15s));
}

QString storyAgo(const Timestamp &moment, const Timestamp &now, bool capital)
{
    const qint64 minutes = (now.msecsSinceEpoch() - moment.msecsSinceEpoch()) / 60000;
    if (minutes < 1)
        return capital ? QStringLiteral("Just now") : QStringLiteral("just now");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min ago");
    return QString::number(minutes / 60) + QStringLiteral(" h ago");
}

} // namespace quillmar
