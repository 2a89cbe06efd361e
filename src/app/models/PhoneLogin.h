#pragma once
// The answer of a verified phone code: the custom token the session signs in with.

#include <QJsonObject>
#include <QString>

namespace quillmar {

struct PhoneLogin {
    QString token;

    // Throws json::TypeError without a text "token".
    static PhoneLogin fromJson(const QJsonObject &json);

    bool operator==(const PhoneLogin &) const = default;
};

} // namespace quillmar
