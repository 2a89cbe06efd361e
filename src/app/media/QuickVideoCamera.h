#pragma once
// Which camera a quick video starts with: "front", "back" or none (not chosen yet), kept in
// "quick_video.json" in the application-support folder as {"camera": "front"} or
// {"camera": "back"}. The file is read once per process, on the first question; a missing or
// damaged file, or any other value, means no camera is chosen. The sheet that asks the user is
// the chat composer's (QuickVideoKit::ask).

#include <QString>

#include <optional>

namespace quillmar {

class QuickVideoCamera {
public:
    // "front", "back" or none; reads the file on the first call only and keeps the answer.
    static std::optional<QString> chosen();
    // "Front camera", "Back camera" or "Not chosen yet".
    static QString label();
    // Keeps `camera` ("back"; anything else counts as "front") and writes the file; a failure to
    // write is ignored.
    static void choose(const QString &camera);
    // Forgets what was read (tests, and a change of the application-support folder).
    static void forget();
};

} // namespace quillmar
