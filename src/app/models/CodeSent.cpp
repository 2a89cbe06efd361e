#include "models/CodeSent.h"

#include "util/Json.h"

namespace quillmar {

CodeSent CodeSent::fromJson(const QJsonObject &json)
{
    CodeSent sent;
    sent.requestId = json::requireString(json, "request_id");
    sent.phone = json::requireString(json, "phone");
    sent.phonePretty = json::stringOr(json, "phone_pretty", sent.phone);
    sent.resendIn = json::intOr(json, "resend_in", 60);
    sent.codeLength = json::intOr(json, "code_length", 6);
    sent.channel = json::stringOr(json, "channel", QStringLiteral("sms"));
    // Only a JSON true offers a channel; any other value, of any type, does not.
    sent.smsAvailable = json.value(QLatin1String("sms_available")) == QJsonValue(true);
    sent.whatsappAvailable = json.value(QLatin1String("whatsapp_available")) == QJsonValue(true);
    sent.devCode = json::optString(json, "dev_code");
    return sent;
}

} // namespace quillmar
