#pragma once
// The story viewer's clock: how long a story shows, and the relative time of a moment ("just
// now", "5 min ago", "3 h ago").

#include "util/Time.h"

#include <chrono>
#include <optional>

namespace quillmar {

// What a story's display time depends on once its load has settled.
struct StoryLoad {
    bool failed = false;                                   // the media could not be had
    bool video = false;
    std::optional<std::chrono::milliseconds> videoLength;  // the initialised player's duration
    bool song = false;                                     // a song player opened for a photo
    std::optional<std::chrono::milliseconds> songLength;   // the song file's length, when known
    std::chrono::milliseconds songStart{0};
};

// 3 s after a failed load; a video its own length when over 1 s and under 60 s, else 30 s; a
// photo 5 s, or with a song what is left of it after its start, within 5 … 15 s (15 s unknown).
std::chrono::milliseconds storyDisplayTime(const StoryLoad &load);

// Whole minutes until now (truncated): under 1 (or in the future) "just now" ("Just now" when
// `capital`), up to 59 "<m> min ago", then "<h> h ago".
QString storyAgo(const Timestamp &moment, const Timestamp &now = Timestamp::now(), bool capital = false);

} // namespace quillmar
