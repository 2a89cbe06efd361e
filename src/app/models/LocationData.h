#pragma once
// A shared position, as a message's extra data carries it; live when `liveUntil` lies ahead.

#include <QJsonValue>

#include <optional>

#include "util/Time.h"

namespace quillmar {

class LocationData {
public:
    double latitude = 0;
    double longitude = 0;
    std::optional<double> accuracy; // as the sending device reported it
    std::optional<Timestamp> liveUntil;
    std::optional<Timestamp> updatedAt;

    // Lenient: nullopt unless the value is an object with numeric "latitude" and "longitude";
    // times that do not parse are left out. Throws json::TypeError only on a non-number
    // "accuracy" or "heading".
    static std::optional<LocationData> from(const QJsonValue &value);

    bool liveNow(const Timestamp &now = Timestamp::now()) const;

    bool operator==(const LocationData &) const = default;
};

} // namespace quillmar
