#pragma once
// Strict readers for the service's JSON.
//
// A key present with JSON null counts as absent. A required key that is absent, or any value of
// another JSON type than expected, throws json::TypeError. TypeError is deliberately not an
// ApiException: a malformed answer is a fault of the other side, and callers that only handle
// service errors let it pass as an unexpected error.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace quillmar::json {

class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value of the right JSON type whose content is not usable: a time text that does not parse,
// a name outside its enumeration, a stored JSON text that does not decode. A kind of TypeError,
// so whoever handles malformed records handles both.
class FormatError : public TypeError {
public:
    using TypeError::TypeError;
};

// The value under key, or Undefined when the key is absent or null.
QJsonValue get(const QJsonObject &object, const char *key);
bool has(const QJsonObject &object, const char *key);

// A JSON number with no fraction, exactly (64-bit ids never pass through a double).
bool isInteger(const QJsonValue &value);
qint64 toInteger(const QJsonValue &value, const char *what);

qint64 requireInt(const QJsonObject &object, const char *key);
std::optional<qint64> optInt(const QJsonObject &object, const char *key);
qint64 intOr(const QJsonObject &object, const char *key, qint64 fallback);
// Any JSON number; a fraction is truncated toward zero.
qint64 truncatedOr(const QJsonObject &object, const char *key, qint64 fallback);
qint64 toTruncated(const QJsonValue &value, const char *what);
double numberOr(const QJsonObject &object, const char *key, double fallback);
std::optional<double> optNumber(const QJsonObject &object, const char *key);

QString requireString(const QJsonObject &object, const char *key);
std::optional<QString> optString(const QJsonObject &object, const char *key);
QString stringOr(const QJsonObject &object, const char *key, const QString &fallback = {});

bool boolOr(const QJsonObject &object, const char *key, bool fallback);
std::optional<bool> optBool(const QJsonObject &object, const char *key);

QJsonObject requireObject(const QJsonObject &object, const char *key);
// A list whose entries must all be of one type; absent gives nullopt.
std::optional<QList<QString>> optStringList(const QJsonObject &object, const char *key);
std::optional<QList<qint64>> optIntList(const QJsonObject &object, const char *key);
std::optional<QJsonObject> optObject(const QJsonObject &object, const char *key);
QJsonArray arrayOr(const QJsonObject &object, const char *key);

// The value itself as an object or a list; anything else is a TypeError naming `what`.
QJsonObject asObject(const QJsonValue &value, const char *what = "answer");
QJsonArray asArray(const QJsonValue &value, const char *what = "answer");

// The text form of any value: a text as itself, an integer in decimal, a fraction in its
// shortest exact form, a bool as "true"/"false", a list or object as compact JSON; null and
// absent give an empty text.
QString textForm(const QJsonValue &value);

// Writers: an absent optional becomes JSON null.
QJsonValue orNull(const std::optional<QString> &value);
QJsonValue orNull(const std::optional<qint64> &value);
QJsonValue orNull(const std::optional<bool> &value);
QJsonValue orNull(const std::optional<QJsonObject> &value);
QJsonValue orNull(const std::optional<QList<QString>> &value);
QJsonValue orNull(const std::optional<QList<qint64>> &value);
QJsonArray toArray(const QList<QString> &values);
QJsonArray toArray(const QList<qint64> &values);

// Parses any JSON text, scalars at the top level included. Malformed UTF-8 or a syntax error
// gives nullopt.
std::optional<QJsonValue> parse(const QByteArray &utf8);
// Reads a JSON list one element at a time, handing each to `each` as soon as it is parsed, so
// that only one element is held decoded at a time (a long list never becomes one document).
// False when the text is not one whole, well-formed list; elements before the fault may have
// been handed on already, so a caller that must apply all or nothing collects first.
bool forEachInArray(const QByteArray &utf8, const std::function<void(const QJsonValue &)> &each);
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or points past U+10FFFF).
bool isValidUtf8(const QByteArray &bytes);
// Compact UTF-8 JSON text of any value.
QByteArray serialize(const QJsonValue &value);

} // namespace quillmar::json
