#pragma once
// The service's answer to a request for a phone sign-in code.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

struct CodeSent {
    QString requestId;   // names this code request in the verify step
    QString phone;       // the number in the service's canonical form
    QString phonePretty; // the form to show; the "phone" value when absent
    qint64 resendIn = 60;   // seconds before another code may be asked for
    qint64 codeLength = 6;  // digits
    QString channel = QStringLiteral("sms"); // "whatsapp", "app" (another signed-in device), else SMS
    bool smsAvailable = false;
    bool whatsappAvailable = false;
    std::optional<QString> devCode; // the code itself, when the service gives it away

    // Throws json::TypeError without "request_id" or "phone", and on a key of the wrong type.
    static CodeSent fromJson(const QJsonObject &json);

    bool operator==(const CodeSent &) const = default;
};

} // namespace quillmar
