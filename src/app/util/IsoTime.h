#pragma once
// Times as the service sends them, as plain local QDateTime values for records that need no
// microseconds (see util/Time.h for the exact form).

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar::isotime {

// The time an ISO-8601 text names, in local time; nullopt when it is not a valid date-time.
std::optional<QDateTime> parse(const QString &text);

// Readers over a JSON object. A key present with null counts as absent; a value that is not text
// throws json::TypeError.
// Required: absent or not a valid date-time throws json::TypeError.
QDateTime require(const QJsonObject &object, const char *key);
// Optional: absent gives nullopt, a text that is not a valid date-time throws json::TypeError.
std::optional<QDateTime> optional(const QJsonObject &object, const char *key);
// Lenient: absent and a text that is not a valid date-time both give nullopt.
std::optional<QDateTime> lenient(const QJsonObject &object, const char *key);

} // namespace quillmar::isotime
