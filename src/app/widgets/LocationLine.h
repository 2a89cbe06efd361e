#pragma once
// The one-line status of a location message, shared by the tile, the location screen and the
// send screen: "Location", "Live until 3:05 PM · updated 2 min ago", or
// "Live location ended · last seen 1 h ago".

#include "models/ChatMessage.h"
#include "models/LocationData.h"

#include <QString>

namespace quillmar {

// The message's location, or none when it went, was deleted, or carries none it can read (a
// location whose accuracy is no number counts as none).
std::optional<LocationData> readLocation(const MessagePtr &message);

QString locationLine(const LocationData &location, const Timestamp &now = Timestamp::now());
// How long ago `time` was: "just now", "12 min ago", "5 h ago", else "on 7/3".
QString agoText(const Timestamp &time, const Timestamp &now = Timestamp::now());

} // namespace quillmar
