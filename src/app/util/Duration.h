#pragma once
// The clock-style length of a piece of media: "0:42", "12:05", "1:02:03".

#include <QString>

#include <optional>

namespace quillmar {

// Milliseconds rounded to the nearest whole second (a half second rounds up). Below one hour
// the minutes unpadded, ":" and two-digit seconds; from one hour on the hours, ":", two-digit
// minutes, ":" and two-digit seconds. No duration, or a negative one, reads "0:00".
QString formatDuration(std::optional<qint64> milliseconds);

} // namespace quillmar
