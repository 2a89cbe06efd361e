#pragma once
// The state of the account's login password as the service reports it.

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

namespace quillmar {

struct LoginPasswordState {
    bool enabled = false;  // the account has a login password
    QString hint;
    bool locked = false;   // this device has not opened the lock yet
    std::optional<QDateTime> resetAt;      // a pending removal takes effect then (may be past)
    std::optional<QDateTime> ownerReadyAt; // from then on the password proves ownership
    bool emailCodes = false;
    std::optional<QString> recoveryEmail;

    // Recovery by e-mail needs both codes by e-mail and an address to send them to.
    bool canRecoverByEmail() const { return emailCodes && recoveryEmail.has_value(); }

    // Throws json::TypeError on a key of the wrong type or a time that does not parse.
    static LoginPasswordState fromJson(const QJsonObject &json);

    bool operator==(const LoginPasswordState &) const = default;
};

} // namespace quillmar

Q_DECLARE_METATYPE(quillmar::LoginPasswordState)
