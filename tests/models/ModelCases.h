#pragma once
// Shared helpers of the record tests: JSON from text, readable failure output for Qt values,
// and tables of cases over the keys of a record.

#include "util/Json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QJsonValue &value, std::ostream *out)
{
    *out << quillmar::json::serialize(value).toStdString();
}

inline void PrintTo(const QJsonObject &value, std::ostream *out)
{
    *out << quillmar::json::serialize(value).toStdString();
}

namespace quillmar::test {

// The object of a JSON text; a test with a broken literal fails at once.
inline QJsonObject obj(const char *text)
{
    const auto value = json::parse(QByteArray(text));
    if (!value || !value->isObject()) {
        ADD_FAILURE() << "not a JSON object: " << text;
        return {};
    }
    return value->toObject();
}

inline QJsonValue val(const char *text)
{
    const auto value = json::parse(QByteArray(text));
    if (!value) {
        ADD_FAILURE() << "not JSON: " << text;
        return {};
    }
    return *value;
}

enum class Outcome { Reads, TypeError, FormatError };

inline const char *name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Reads: return "reads";
    case Outcome::TypeError: return "type error";
    case Outcome::FormatError: return "format error";
    }
    return "?";
}

inline void PrintTo(Outcome outcome, std::ostream *out)
{
    *out << name(outcome);
}

// What happens when `read` runs. A FormatError is told apart from a plain TypeError.
inline Outcome outcomeOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const json::FormatError &) {
        return Outcome::FormatError;
    } catch (const json::TypeError &) {
        return Outcome::TypeError;
    }
    return Outcome::Reads;
}

// One change to a valid object: the key replaced by `value`, or removed when it is undefined.
struct KeyCase {
    const char *key;
    QJsonValue value;
    Outcome outcome;
};

inline const QJsonValue kRemove{QJsonValue::Undefined};
inline const QJsonValue kNull{QJsonValue::Null};

inline QJsonObject with(QJsonObject object, const char *key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(QLatin1String(key));
    else
        object.insert(QLatin1String(key), value);
    return object;
}

// Runs every case against `base` (which must read) and reports each mismatch by key and value.
template<typename Read>
void checkKeys(const QJsonObject &base, Read read, std::initializer_list<KeyCase> cases)
{
    EXPECT_EQ(outcomeOf([&] { read(base); }), Outcome::Reads) << "the base object must read";
    for (const KeyCase &c : cases) {
        const QJsonObject changed = with(base, c.key, c.value);
        const Outcome got = outcomeOf([&] { read(changed); });
        EXPECT_EQ(got, c.outcome) << "key \"" << c.key << "\" = "
                                  << (c.value.isUndefined() ? std::string("(absent)") : json::serialize(c.value).toStdString())
                                  << ": expected " << name(c.outcome) << ", got " << name(got);
    }
}

} // namespace quillmar::test
