#pragma once
// One signed-in device of the account.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

struct DeviceSession {
    QString id; // whatever JSON value the service sends, as text (an integer as its digits)
    QString device = QStringLiteral("Unknown device");
    QString platform;
    QString appVersion;
    QString ip;
    std::optional<QString> country;
    std::optional<QString> location;
    QDateTime lastSeenAt; // local time
    bool current = false; // the device making the request

    // Throws json::TypeError without "id", without a valid "last_seen_at", or on a key of the
    // wrong type.
    static DeviceSession fromJson(const QJsonObject &json);

    bool operator==(const DeviceSession &) const = default;
};

} // namespace quillmar
