#include "util/Duration.h"

#include "util/TextUtils.h"

namespace quillmar {

QString formatDuration(std::optional<qint64> milliseconds)
{
    // A negative length only comes from a broken record; it reads as nothing rather than as
    // "-1:-5".
    const qint64 ms = milliseconds && *milliseconds > 0 ? *milliseconds : 0;
    const qint64 seconds = ms / 1000 + (ms % 1000 >= 500 ? 1 : 0);
    const qint64 hours = seconds / 3600;
    const int minutes = int(seconds / 60 % 60);
    const int rest = int(seconds % 60);
    if (hours == 0)
        return QString::number(minutes) + QLatin1Char(':') + two(rest);
    return QString::number(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(rest);
}

} // namespace quillmar
