#include "models/DeviceSession.h"

#include "util/IsoTime.h"
#include "util/Json.h"

namespace quillmar {

namespace {

QString idText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return json::isInteger(value) ? QString::number(value.toInteger()) : QString::number(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QString::fromUtf8(json::serialize(value));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    throw json::TypeError("\"id\" is not present (required)");
}

} // namespace

DeviceSession DeviceSession::fromJson(const QJsonObject &json)
{
    DeviceSession session;
    session.id = idText(json::get(json, "id"));
    session.device = json::stringOr(json, "device", QStringLiteral("Unknown device"));
    session.platform = json::stringOr(json, "platform");
    session.appVersion = json::stringOr(json, "app_version");
    session.ip = json::stringOr(json, "ip");
    session.country = json::optString(json, "country");
    session.location = json::optString(json, "location");
    session.lastSeenAt = isotime::require(json, "last_seen_at");
    session.current = json.value(QLatin1String("current")) == QJsonValue(true);
    return session;
}

} // namespace quillmar
