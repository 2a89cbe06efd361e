/*
 * Turns times into short labels for lists, counting calendar days in local time. ListTimes caches
 * the labels of listTime() for one local day and passes that day's start as now, which is enough
 * because listTime() uses only the date of now.
 */
#include "util/ListTime.h"

#include "util/TextUtils.h"

namespace quillmar {

QString listTime(const QDateTime &time, const QDateTime &now)
{
    const QDate day = time.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    // Counts dates, not 24-hour spans: 23:59 seen two minutes later is already "Yesterday".
    const qint64 days = day.daysTo(today);
    if (days == 0)
        return clock12(time.toLocalTime().time());
    if (days == 1)
        return QStringLiteral("Yesterday");
    // Future dates get a weekday too, however far off.
    if (days < 0 || days <= 6) {
        static const char *const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        return QString::fromLatin1(names[day.dayOfWeek() - 1]);
    }
    return two(day.day()) + QLatin1Char('/') + two(day.month()) + QLatin1Char('/') + two(day.year() % 100);
}

QString ListTimes::label(qint64 msecs, qint64 nowMsecs)
{
    // Leaving the cached day in either direction empties the cache, since labels such as
    // "Yesterday" no longer hold.
    if (nowMsecs >= m_until || nowMsecs < m_from) {
        m_labels.clear();
        m_today = QDateTime::fromMSecsSinceEpoch(nowMsecs).date().startOfDay();
        m_from = m_today.toMSecsSinceEpoch();
        // Taken from the next date, because a day with a clock change does not last 24 hours.
        m_until = m_today.date().addDays(1).startOfDay().toMSecsSinceEpoch();
    }
    if (const auto it = m_labels.constFind(msecs); it != m_labels.constEnd())
        return *it;
    if (m_labels.size() >= 4096)
        m_labels.clear(); // a long scroll through old chats does not grow it without end
    return *m_labels.insert(msecs, listTime(QDateTime::fromMSecsSinceEpoch(msecs), m_today));
}

QString shortDate(const QDateTime &time, const QDateTime &now)
{
    const QDate day = time.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return clock12(time.toLocalTime().time());
    if (day.year() == today.year()) {
        static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        return QString::number(day.day()) + QLatin1Char(' ') + QString::fromLatin1(months[day.month() - 1]);
    }
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year() % 100);
}

} // namespace quillmar
