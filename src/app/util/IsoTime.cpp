/*
 * Thin adapters that read times through Timestamp and the JSON helpers and hand them on as
 * QDateTime values.
 */
#include "util/IsoTime.h"

#include "util/Json.h"
#include "util/Time.h"

namespace quillmar::isotime {

std::optional<QDateTime> parse(const QString &text)
{
    if (auto time = Timestamp::parse(text))
        return time->dateTime();
    return std::nullopt;
}

QDateTime require(const QJsonObject &object, const char *key)
{
    return json::requireTime(object, key).dateTime();
}

std::optional<QDateTime> optional(const QJsonObject &object, const char *key)
{
    if (auto time = json::optTime(object, key))
        return time->dateTime();
    return std::nullopt;
}

std::optional<QDateTime> lenient(const QJsonObject &object, const char *key)
{
    // Reads the field as plain text first, so text that does not parse as a time gives none, just
    // like an absent one.
    if (auto text = json::optString(object, key))
        return parse(*text);
    return std::nullopt;
}

} // namespace quillmar::isotime
