/*
 * Turns ISO-8601 text and epoch counts into Timestamp values and writes them back as UTC text,
 * with strict and lenient JSON readers on top. Text goes first through a hand-written reader for
 * one fixed layout, and only text in another layout reaches the slower regular expression. Either
 * way the fraction is split into whole milliseconds for QDateTime and a 0..999 remainder kept
 * beside it. The constructor stores the instant in UTC, so a zone or offset matters only while
 * parsing.
 */
#include "util/Time.h"

#include "util/Json.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>

namespace quillmar {

namespace {

// Floor division and its non-negative remainder.
std::pair<qint64, int> splitMicros(qint64 micros)
{
    // C++ division truncates toward zero, so negative input needs the correction: -1 gives 0 and
    // -1, which becomes -1 ms and 999 µs. Comparison by milliseconds and then by remainder relies
    // on that remainder never being negative.
    qint64 ms = micros / 1000;
    qint64 rest = micros % 1000;
    if (rest < 0) {
        rest += 1000;
        --ms;
    }
    return {ms, int(rest)};
}

// ISO-8601 years count a year 0 (1 BC); QDate does not.
int qtYear(int isoYear) { return isoYear <= 0 ? isoYear - 1 : isoYear; }
// The inverse of qtYear: QDate's -1 is ISO year 0, and its -2 is ISO year -1.
int isoYear(int qtYear) { return qtYear < 0 ? qtYear + 1 : qtYear; }

// The `count` ASCII digits at `at` of `text` as a number, or -1.
int digitsAt(QStringView text, qsizetype at, qsizetype count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The service's own form, "2024-07-01T09:30:00[.fraction]Z", read without the general pattern:
// nearly every time read is in it. Null when the text is in another form; the time when it is in
// this one, null inside when its date or time does not exist.
std::optional<std::optional<Timestamp>> readServiceForm(QStringView text)
{
    // The length check must come first: it makes the fixed indexes below, up to 19, valid.
    if (text.size() < 20 || text[4] != u'-' || text[7] != u'-' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const char16_t separator = text[10].unicode();
    if (separator != u'T' && separator != u't' && separator != u' ')
        return std::nullopt;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    qsizetype at = 19;
    int micros = 0;
    if (text[at] == u'.' || text[at] == u',') {
        ++at;
        const qsizetype first = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            if (at - first < 6)
                micros = micros * 10 + (text[at].unicode() - u'0');
            ++at;
        }
        if (at == first)
            return std::nullopt;
        // Scales a short fraction to microseconds: ".5" has read 5 and is multiplied five times to
        // 500000. Longer fractions already stopped adding digits after the sixth.
        for (qsizetype kept = std::min<qsizetype>(at - first, 6); kept < 6; ++kept)
            micros *= 10;
    }
    // A fraction may have run to the end of the text, so the size is compared before the zone
    // letter is read. Requiring exactly one character here also rejects trailing text.
    if (at + 1 != text.size() || (text[at] != u'Z' && text[at] != u'z'))
        return std::nullopt;
    const QDate date(qtYear(year), month, day);
    const QTime time(hour, minute, second, micros / 1000);
    // The layout matched but the date or time does not exist, as in 2024-02-30. The engaged outer
    // optional makes parse return null at once, without trying the pattern.
    if (!date.isValid() || !time.isValid())
        return std::optional<Timestamp>();
    const QDateTime moment(date, time, Qt::UTC);
    if (!moment.isValid())
        return std::optional<Timestamp>();
    return std::optional<Timestamp>(Timestamp(moment, micros % 1000));
}

} // namespace

Timestamp::Timestamp() : m_time(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)), m_msecs(0) {}

// m_msecs is computed from m_time, so m_time must stay declared before it in the class: members
// initialise in declaration order.
Timestamp::Timestamp(const QDateTime &time, int microsBelowMs)
    : m_time(time.toUTC()), m_msecs(m_time.toMSecsSinceEpoch()), m_micros(qBound(0, microsBelowMs, 999))
{
}

Timestamp Timestamp::now()
{
    return Timestamp(QDateTime::currentDateTimeUtc());
}

Timestamp Timestamp::fromMsecs(qint64 msecsSinceEpoch)
{
    return Timestamp(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC));
}

Timestamp Timestamp::fromMicros(qint64 microsSinceEpoch)
{
    const auto [ms, rest] = splitMicros(microsSinceEpoch);
    return Timestamp(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), rest);
}

qint64 Timestamp::microsSinceEpoch() const
{
    qint64 micros = 0;
    // Milliseconds cover a range a thousand times wider than microseconds do, so both steps are
    // checked and an overflow yields the limit on the side of the sign.
    if (__builtin_mul_overflow(msecsSinceEpoch(), qint64(1000), &micros)
        || __builtin_add_overflow(micros, qint64(m_micros), &micros))
        return msecsSinceEpoch() < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return micros;
}

std::optional<Timestamp> Timestamp::parse(QStringView text)
{
    if (std::optional<std::optional<Timestamp>> read = readServiceForm(text))
        return *read;
    // year, month, day [T|blank hour[:minute[:second[.fraction]]] [Z | ±hh[[:]mm]]]
    static const QRegularExpression pattern(QStringLiteral(
        "^([+-]\\d{6}|\\d{4})-?(\\d\\d)-?(\\d\\d)"
        "(?:[Tt ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        " ?(?:([Zz])|([+-])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const QRegularExpressionMatch match = pattern.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    // A group that took no part in the match reads as 0, which turns a missing hour, minute or
    // second into midnight or the full hour or minute.
    auto number = [&](int group) { return match.capturedView(group).toInt(); };

    const QDate date(qtYear(number(1)), number(2), number(3));
    const int hour = number(4), minute = number(5), second = number(6);
    QStringView fraction = match.capturedView(7);
    // Padding and then cutting gives exactly six digits: "5" becomes 500000, and an absent
    // fraction becomes 0.
    const QString digits = (fraction.left(6).toString() + QStringLiteral("000000")).left(6);
    const int micros = digits.toInt();
    const QTime time(hour, minute, second, micros / 1000);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    QDateTime moment;
    if (match.hasCaptured(8)) {
        moment = QDateTime(date, time, Qt::UTC);
    } else if (match.hasCaptured(9)) {
        const int offsetHours = number(10), offsetMinutes = number(11);
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        const int sign = match.capturedView(9) == u"-" ? -1 : 1;
        // For "09:30+02:00" the offset is 7200 seconds, and the Timestamp constructor then stores
        // 07:30 UTC.
        moment = QDateTime(date, time, Qt::OffsetFromUTC, sign * (offsetHours * 3600 + offsetMinutes * 60));
    } else {
        moment = QDateTime(date, time, Qt::LocalTime);
        if (!moment.isValid()) {
            // A wall-clock time skipped by a daylight-saving change: read it with the offset in
            // force before the change, which lands the same distance past the gap.
            const int offsetBefore = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
            // When clocks jump from 02:00 to 03:00, leaving +01:00 for +02:00, a skipped 02:30
            // becomes 01:30 UTC, which local time shows as 03:30.
            moment = QDateTime(date, time, Qt::UTC).addSecs(-offsetBefore);
        }
    }
    if (!moment.isValid())
        return std::nullopt;
    return Timestamp(moment, micros % 1000);
}

Timestamp Timestamp::parseOrThrow(QStringView text, const char *what)
{
    if (auto time = parse(text))
        return *time;
    throw json::FormatError(QStringLiteral("\"%1\" is not an ISO-8601 time").arg(QLatin1String(what)).toStdString());
}

QString Timestamp::toIso() const
{
    const QDateTime utc = m_time.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    const int year = isoYear(date.year());
    // Years outside 0..9999 take a sign and six digits, such as "-000001", the long form the
    // pattern in parse accepts.
    const QString yearText = year >= 0 && year <= 9999
        ? QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'))
        : QStringLiteral("%1%2").arg(year < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(qAbs(year), 6, 10, QLatin1Char('0'));
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                       .arg(yearText)
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'))
                       .arg(time.hour(), 2, 10, QLatin1Char('0'))
                       .arg(time.minute(), 2, 10, QLatin1Char('0'))
                       .arg(time.second(), 2, 10, QLatin1Char('0'))
                       .arg(time.msec(), 3, 10, QLatin1Char('0'));
    // The zero fill keeps the digits in place: 123 ms and 7 µs must read ".123007", not ".1237".
    if (m_micros != 0)
        text += QStringLiteral("%1").arg(m_micros, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

} // namespace quillmar

namespace quillmar::json {

Timestamp requireTime(const QJsonObject &object, const char *key)
{
    return Timestamp::parseOrThrow(requireString(object, key), key);
}

std::optional<Timestamp> optTime(const QJsonObject &object, const char *key)
{
    // Only a missing text gives nullopt; one that is present but malformed still throws, with the
    // key named in the error.
    if (auto text = optString(object, key))
        return Timestamp::parseOrThrow(*text, key);
    return std::nullopt;
}

std::optional<Timestamp> lenientTime(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return Timestamp::parse(value.toString());
}

QJsonValue orNull(const std::optional<Timestamp> &time)
{
    return time ? QJsonValue(time->toIso()) : QJsonValue(QJsonValue::Null);
}

} // namespace quillmar::json
