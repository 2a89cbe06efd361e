/*
 * Reads a message's location without letting a failure out, and words its state as one line whose
 * ages come from agoText.
 */
#include "widgets/LocationLine.h"

#include "util/TextUtils.h"

namespace quillmar {

std::optional<LocationData> readLocation(const MessagePtr &message)
{
    if (!message || message->deleted)
        return std::nullopt;
    try {
        // Reading may throw; the catch turns that into "no location", so callers have one case to
        // handle.
        return message->location();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString agoText(const Timestamp &time, const Timestamp &now)
{
    // A time ahead of `now` gives a negative count and so reads "just now".
    const qint64 seconds = (now.msecsSinceEpoch() - time.msecsSinceEpoch()) / 1000;
    if (seconds < 45)
        return QStringLiteral("just now");
    const qint64 minutes = seconds / 60;
    // From 45 to 59 seconds the division gives 0 minutes, which is raised to 1.
    if (minutes < 60)
        return QString::number(std::max<qint64>(1, minutes)) + QStringLiteral(" min ago");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral(" h ago");
    const QDate day = time.dateTime().date();
    return QStringLiteral("on %1/%2").arg(day.day()).arg(day.month());
}

QString locationLine(const LocationData &location, const Timestamp &now)
{
    // Without an end time the location is a fixed one, and its update time is not shown.
    if (!location.liveUntil)
        return QStringLiteral("Location");
    if (location.liveNow(now)) {
        QString line = QStringLiteral("Live until ") + clock12(location.liveUntil->dateTime());
        if (location.updatedAt)
            line += QStringLiteral(" · updated ") + agoText(*location.updatedAt, now);
        return line;
    }
    QString line = QStringLiteral("Live location ended");
    if (location.updatedAt)
        line += QStringLiteral(" · last seen ") + agoText(*location.updatedAt, now);
    return line;
}

} // namespace quillmar
