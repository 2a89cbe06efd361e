#pragma once
// The ringing of calls: at most one loop, "ring" while a call rings here and "ringback" while the
// other side's phone rings. Starting the kind that plays changes nothing; another kind switches
// the loop; a ring stops by itself after two minutes without a start or a stop.

#include "calls/CallParts.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace quillmar {

class DesktopRing {
public:
    static constexpr std::chrono::milliseconds kLimit{120'000};
    // How long a ring plays at most (tests shorten it).
    static inline std::chrono::milliseconds limit = kLimit;

    static void start(const QString &kind);
    static void stop();

    static std::optional<QString> kind();
    static int generation();
    // The ring as the call controller drives it.
    static std::unique_ptr<CallRing> callRing();
    static void reset();
};

} // namespace quillmar
