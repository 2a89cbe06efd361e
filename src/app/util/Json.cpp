/*
 * Reads typed values out of JSON objects and turns JSON text into values and back. The keyed
 * readers all reach the object through get(), which folds null into Undefined, so they test for
 * absence once and then check the type; the require and fallback forms mostly build on the
 * optional ones. Text comes in through parse(), which checks the UTF-8 before Qt sees it, and
 * leaves through serialize(). Both wrap a value in a one-item list where needed, because
 * QJsonDocument holds only a list or an object. Nothing here keeps state between calls.
 */
#include "util/Json.h"

#include <cstdint>
#include <cstring>

#include <QCborValue>
#include <QJsonDocument>
#include <QLocale>
#include <QStringDecoder>

#include <cmath>

namespace quillmar::json {

namespace {

// Being noreturn lets requireString() and requireObject() end on this call without a return
// statement. The key is quoted in the message: "id" is not a text.
[[noreturn]] void fail(const char *key, const char *expected)
{
    throw TypeError(QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected)).toStdString());
}

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a bool");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    // Only Undefined gets here, so a missing value can be named in a message like any other.
    return QStringLiteral("absent");
}

} // namespace

QJsonValue get(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key already comes back as Undefined, so turning null into the same leaves callers
    // a single case to test.
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

bool has(const QJsonObject &object, const char *key)
{
    return !get(object, key).isUndefined();
}

bool isInteger(const QJsonValue &value)
{
    // QJsonValue keeps integral numbers as 64-bit integers; QCborValue tells which one we hold.
    return value.isDouble() && QCborValue::fromJsonValue(value).isInteger();
}

qint64 toInteger(const QJsonValue &value, const char *what)
{
    // typeName() does not tell fractions apart, so 2.5 passed as "id" reads "id is a number, not
    // an integer".
    if (!isInteger(value))
        throw TypeError(QStringLiteral("%1 is %2, not an integer").arg(QLatin1String(what), typeName(value)).toStdString());
    return value.toInteger();
}

qint64 requireInt(const QJsonObject &object, const char *key)
{
    const QJsonValue value = get(object, key);
    // Tested before toInteger(), which would also throw on Undefined but would not say that the
    // key is required.
    if (value.isUndefined())
        fail(key, "present (an integer is required)");
    return toInteger(value, key);
}

std::optional<qint64> optInt(const QJsonObject &object, const char *key)
{
    const QJsonValue value = get(object, key);
    if (value.isUndefined())
        return std::nullopt;
    return toInteger(value, key);
}

qint64 intOr(const QJsonObject &object, const char *key, qint64 fallback)
{
    return optInt(object, key).value_or(fallback);
}

qint64 truncatedOr(const QJsonObject &object, const char *key, qint64 fallback)
{
    const QJsonValue value = get(object, key);
    // The fallback covers only absent and null; a text or a bool under the key still throws in
    // toTruncated().
    if (value.isUndefined())
        return fallback;
    return toTruncated(value, key);
}

qint64 toTruncated(const QJsonValue &value, const char *what)
{
    if (!value.isDouble())
        fail(what, "a number");
    // Integers leave before any double is involved. A double is exact only up to 2^53, so
    // 9007199254740993 would come back as 9007199254740992.
    if (isInteger(value))
        return value.toInteger();
    // Cuts toward zero on both sides: 2.9 gives 2 and -2.9 gives -2.
    const double number = std::trunc(value.toDouble());
    // Casting a double outside the qint64 range is undefined behaviour. The limit lies a little
    // below 2^63, about 9.223e18, so whatever passes fits. The finite test is needed for NaN,
    // which compares false with any limit.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        fail(what, "a number in range");
    return static_cast<qint64>(number);
}

std::optional<double> optNumber(const QJsonObject &object, const char *key)
{
    const QJsonValue value = get(object, key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isDouble())
        fail(key, "a number");
    return value.toDouble();
}

double numberOr(const QJsonObject &object, const char *key, double fallback)
{
    return optNumber(object, key).value_or(fallback);
}

std::optional<QString> optString(const QJsonObject &object, const char *key)
{
    const QJsonValue value = get(object, key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        fail(key, "a text");
    return value.toString();
}

QString requireString(const QJsonObject &object, const char *key)
{
    // A value of the wrong type has already thrown inside optString(), so only an absent or null
    // key falls through to the failure below.
    if (auto value = optString(object, key))
        return *value;
    fail(key, "present (a text is required)");
}

QString stringOr(const QJsonObject &object, const char *key, const QString &fallback)
{
    return optString(object, key).value_or(fallback);
}

std::optional<bool> optBool(const QJsonObject &object, const char *key)
{
    const QJsonValue value = get(object, key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isBool())
        fail(key, "a bool");
    return value.toBool();
}

bool boolOr(const QJsonObject &object, const char *key, bool fallback)
{
    return optBool(object, key).value_or(fallback);
}

std::optional<QJsonObject> optObject(const QJsonObject &object, const char *key)
{
    const QJsonValue value = get(object, key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isObject())
        fail(key, "an object");
    return value.toObject();
}

QJsonObject requireObject(const QJsonObject &object, const char *key)
{
    if (auto value = optObject(object, key))
        return *value;
    fail(key, "present (an object is required)");
}

std::optional<QList<QString>> optStringList(const QJsonObject &object, const char *key)
{
    // arrayOr() gives an empty list for an absent key, so absence has to be settled first. An
    // empty list in the JSON comes back as an empty list, not as nullopt.
    if (!has(object, key))
        return std::nullopt;
    QList<QString> list;
    for (const QJsonValue &entry : arrayOr(object, key)) {
        // Null counts as absent only under a key. As an entry it is not a text, so it throws like
        // any other wrong entry and no partial list is returned.
        if (!entry.isString())
            fail(key, "a list of texts");
        list.append(entry.toString());
    }
    return list;
}

std::optional<QList<qint64>> optIntList(const QJsonObject &object, const char *key)
{
    if (!has(object, key))
        return std::nullopt;
    QList<qint64> list;
    for (const QJsonValue &entry : arrayOr(object, key)) {
        // The test comes before the conversion, so a fraction such as the 2.5 in [1, 2.5] throws
        // instead of being cut.
        if (!isInteger(entry))
            fail(key, "a list of integers");
        list.append(entry.toInteger());
    }
    return list;
}

QJsonArray arrayOr(const QJsonObject &object, const char *key)
{
    const QJsonValue value = get(object, key);
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        fail(key, "a list");
    return value.toArray();
}

QJsonObject asObject(const QJsonValue &value, const char *what)
{
    // The value does not pass through get(), so null is an error of its own here: "answer is null,
    // not an object".
    if (!value.isObject())
        throw TypeError(QStringLiteral("%1 is %2, not an object").arg(QLatin1String(what), typeName(value)).toStdString());
    return value.toObject();
}

QJsonArray asArray(const QJsonValue &value, const char *what)
{
    if (!value.isArray())
        throw TypeError(QStringLiteral("%1 is %2, not a list").arg(QLatin1String(what), typeName(value)).toStdString());
    return value.toArray();
}

QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // Integers are printed from their 64-bit form, so long ids keep all their digits; only
        // fractions take the double route below.
        if (isInteger(value))
            return QString::number(value.toInteger());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Array:
    case QJsonValue::Object: return QString::fromUtf8(serialize(value));
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return {};
}

QJsonValue orNull(const std::optional<QString> &value)
{
    // Both branches are spelled out as QJsonValue so that the conditional has one type. An empty
    // text stays a text; only a missing optional becomes null, which optString() reads back as
    // nullopt.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<bool> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<QJsonObject> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<QList<QString>> &value)
{
    // An empty list is written as [], not null, so optStringList() can still tell it from an
    // absent one.
    return value ? QJsonValue(toArray(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<QList<qint64>> &value)
{
    return value ? QJsonValue(toArray(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonArray toArray(const QList<QString> &values)
{
    QJsonArray list;
    for (const QString &value : values)
        list.append(value);
    return list;
}

QJsonArray toArray(const QList<qint64> &values)
{
    QJsonArray list;
    for (qint64 value : values)
        list.append(value);
    return list;
}

bool isValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *const end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes at a time: most of any JSON text.
        while (end - p >= 8) {
            std::uint64_t word;
            // Copied rather than read through a cast pointer, because p may stand at any
            // alignment.
            std::memcpy(&word, p, 8);
            // The mask picks the top bit of all eight bytes. ASCII never sets it, so one set bit
            // sends the word to the byte-wise code below.
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        // The fast loop may have consumed the last byte, and reading *p would then go past the
        // end.
        if (p == end)
            break;
        const unsigned lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length;
        char32_t point;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false; // a continuation byte first, an overlong two-byte lead, or past U+10FFFF
        }
        // A sequence cut off by the end of the text is malformed; the test also keeps the loop
        // below within the buffer.
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Continuation bytes add six bits apiece. For C3 A9 the lead leaves 3, which shifts to
            // 0xC0, and 0x29 joins it to make U+00E9.
            point = (point << 6) | (p[i] & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 9F BF decodes to 0x7FF, which fits in two
        // bytes, and ED A0 80 to the surrogate 0xD800.
        if (length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF)))
            return false; // overlong, or a surrogate
        // F0 can still start an overlong form and F4 can still overshoot: F4 90 80 80 decodes to
        // 0x110000.
        if (length == 4 && (point < 0x10000 || point > 0x10FFFF))
            return false;
        p += length;
    }
    return true;
}

std::optional<QJsonValue> parse(const QByteArray &utf8)
{
    // Strict UTF-8 first: QJsonDocument would replace a malformed sequence silently.
    if (!isValidUtf8(utf8))
        return std::nullopt;
    QJsonParseError error{};
    // An object or a list is read as it stands; QJsonDocument takes nothing else at the top, so
    // any other value is read as the one item of a list.
    const qsizetype first = [&] {
        qsizetype i = 0;
        while (i < utf8.size() && (utf8[i] == ' ' || utf8[i] == '\t' || utf8[i] == '\n' || utf8[i] == '\r'))
            ++i;
        return i;
    }();
    if (first < utf8.size() && (utf8[first] == '{' || utf8[first] == '[')) {
        const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        if (document.isObject())
            return QJsonValue(document.object());
        return QJsonValue(document.array());
    }
    // The text 42 is parsed as [42]. The size test refuses what only becomes valid through the
    // brackets: an empty text gives no items, and 1,2 gives two.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + utf8 + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

bool forEachInArray(const QByteArray &utf8, const std::function<void(const QJsonValue &)> &each)
{
    const char *text = utf8.constData();
    const qsizetype size = utf8.size();
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < size && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    skipSpace();
    if (i >= size || text[i] != '[')
        return false;
    ++i;
    skipSpace();
    // An empty list succeeds without calling each. The loop below would take the nothing before
    // the bracket for an element and fail.
    if (i < size && text[i] == ']') {
        ++i;
        skipSpace();
        return i == size;
    }
    while (true) {
        // One element: up to the comma or bracket at its own level, outside strings. The
        // element's own syntax is the parser's to check.
        const qsizetype start = i;
        // In [1,{"a":[2,3]}] the first comma is at depth 0 and ends the element 1, while the comma
        // between 2 and 3 is at depth 2 and is passed over.
        int depth = 0;
        bool inString = false;
        for (; i < size; ++i) {
            const char c = text[i];
            if (inString) {
                // The character after a backslash is skipped unread, so an escaped quote does not
                // end the string. This may step past the end, which the loop condition and the
                // check after it allow for.
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        if (i >= size || inString || depth != 0)
            return false; // cut off
        // The slice borrows the caller's bytes without copying, so it must not outlive this call.
        // A trailing comma, as in [1,], leaves an empty slice, which parse() refuses after 1 has
        // already been handed on.
        const std::optional<QJsonValue> element = parse(QByteArray::fromRawData(text + start, i - start));
        if (!element)
            return false;
        each(*element);
        if (text[i] == ']')
            break;
        ++i; // the comma
    }
    ++i;
    skipSpace();
    // Only blanks may follow the closing bracket. For [1] x the result is false although 1 has
    // already gone to each.
    return i == size;
}

QByteArray serialize(const QJsonValue &value)
{
    QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the wrapping brackets: 42 is written as [42] and comes back as 42. Compact output adds
    // no line break, so the bracket really is the last byte.
    return list.mid(1, list.size() - 2);
}

} // namespace quillmar::json
