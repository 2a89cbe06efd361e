#include "models/LocationData.h"

#include "util/Json.h"

#include <QJsonObject>

namespace quillmar {

std::optional<LocationData> LocationData::from(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const QJsonValue latitude = json.value(QLatin1String("latitude"));
    const QJsonValue longitude = json.value(QLatin1String("longitude"));
    if (!latitude.isDouble() || !longitude.isDouble())
        return std::nullopt;
    LocationData location;
    location.latitude = latitude.toDouble();
    location.longitude = longitude.toDouble();
    location.accuracy = json::optNumber(json, "accuracy");
    json::optNumber(json, "heading"); // checked for its type only
    location.liveUntil = json::lenientTime(json.value(QLatin1String("live_until")));
    location.updatedAt = json::lenientTime(json.value(QLatin1String("updated_at")));
    return location;
}

bool LocationData::liveNow(const Timestamp &now) const
{
    return liveUntil && *liveUntil > now;
}

} // namespace quillmar
