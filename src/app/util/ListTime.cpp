#include "util/ListTime.h"

#include "util/TextUtils.h"

namespace quillmar {

QString listTime(const QDateTime &time, const QDateTime &now)
{
    const QDate day = time.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    const qint64 days = day.daysTo(today);
    if (days == 0)
        return clock12(time.toLocalTime().time());
    if (days == 1)
        return QStringLiteral("Yesterday");
    if (days < 0 || days <= 6) {
        static const char *const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        return QString::fromLatin1(names[day.dayOfWeek() - 1]);
    }
    return two(day.day()) + QLatin1Char('/') + two(day.month()) + QLatin1Char('/') + two(day.year() % 100);
}

} // namespace quillmar
