#include "util/IsoTime.h"

#include "util/Json.h"

namespace quillmar::isotime {

std::optional<QDateTime> parse(const QString &text)
{
    // Qt::ISODateWithMs takes "Z", "+hh:mm" and no offset (local time), and fractions of any length.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toLocalTime();
}

QDateTime require(const QJsonObject &object, const char *key)
{
    if (auto time = optional(object, key))
        return *time;
    throw json::TypeError(QStringLiteral("\"%1\" is not present (a date-time is required)")
                              .arg(QLatin1String(key))
                              .toStdString());
}

std::optional<QDateTime> optional(const QJsonObject &object, const char *key)
{
    const std::optional<QString> text = json::optString(object, key);
    if (!text)
        return std::nullopt;
    if (auto time = parse(*text))
        return time;
    throw json::TypeError(QStringLiteral("\"%1\" is not a valid date-time").arg(QLatin1String(key)).toStdString());
}

std::optional<QDateTime> lenient(const QJsonObject &object, const char *key)
{
    const std::optional<QString> text = json::optString(object, key);
    return text ? parse(*text) : std::nullopt;
}

} // namespace quillmar::isotime
