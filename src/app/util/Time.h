#pragma once
// Points in time as the service and the database carry them.
//
// The service sends ISO-8601 texts with up to microsecond precision; QDateTime holds only whole
// milliseconds. A Timestamp keeps the local QDateTime and, beside it, the microseconds below
// the millisecond, so a time read from the service is written back exactly. Database rows hold
// whole milliseconds since the Unix epoch.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace quillmar {

class Timestamp {
public:
    // The start of the Unix epoch.
    Timestamp();
    explicit Timestamp(const QDateTime &time, int microsBelowMs = 0);

    static Timestamp now();
    static Timestamp fromMsecs(qint64 msecsSinceEpoch);
    static Timestamp fromMicros(qint64 microsSinceEpoch);

    // An ISO-8601 date-time: "2024-05-01T10:20:30.123456Z", with "Z", an offset (+02:00, +0200,
    // +02) or no zone (read as local time); "T" or a blank between date and time; seconds and
    // the fraction may be left out, and so may the whole time of day (midnight). Digits beyond
    // the microsecond are dropped. Anything else gives nullopt.
    static std::optional<Timestamp> parse(QStringView text);
    // As parse, but a text that does not parse throws json::FormatError naming `what`.
    static Timestamp parseOrThrow(QStringView text, const char *what);

    // Local time, to the millisecond; converted through the time zone on each call.
    QDateTime dateTime() const { return m_time.toLocalTime(); }
    int microsBelowMs() const { return m_micros; }

    // Whole milliseconds since the epoch, rounded toward negative infinity.
    qint64 msecsSinceEpoch() const { return m_msecs; }
    // Saturates at the qint64 range for times beyond about ±292,000 years.
    qint64 microsSinceEpoch() const;

    // UTC: "2024-05-01T10:20:30.123Z", or "...30.123456Z" when the microseconds are not zero.
    QString toIso() const;

    bool operator==(const Timestamp &other) const
    {
        return msecsSinceEpoch() == other.msecsSinceEpoch() && m_micros == other.m_micros;
    }
    std::strong_ordering operator<=>(const Timestamp &other) const
    {
        if (auto order = msecsSinceEpoch() <=> other.msecsSinceEpoch(); order != 0)
            return order;
        return m_micros <=> other.m_micros;
    }

private:
    // UTC: a local QDateTime converts through the time zone when it is made (and glibc looks at
    // the zone file each time), which a decode of thousands of records paid once per time.
    QDateTime m_time;
    // The same instant, worked out once: a local QDateTime converts through the time zone on
    // every comparison, which made sorting thousands of chats take a third of a second.
    qint64 m_msecs = 0;
    int m_micros = 0; // 0..999
};

} // namespace quillmar

#include <QJsonObject>
#include <QJsonValue>

namespace quillmar::json {

// Strict: the key must hold text (TypeError otherwise) that parses (FormatError otherwise).
Timestamp requireTime(const QJsonObject &object, const char *key);
std::optional<Timestamp> optTime(const QJsonObject &object, const char *key);
// Lenient: a text that parses, else nullopt; never throws.
std::optional<Timestamp> lenientTime(const QJsonValue &value);
// The ISO text in UTC, or null.
QJsonValue orNull(const std::optional<Timestamp> &time);

} // namespace quillmar::json
