#pragma once
// Haptics that count the selection clicks and medium ticks asked for; installed for the life of the object.

#include "platform/Haptics.h"

#include <memory>

namespace quillmar::test {

class FakeHaptics : public Haptics {
public:
    void selectionClick() override { ++clicks; }
    void mediumImpact() override { ++ticks; }
    int clicks = 0;
    int ticks = 0;
};

// Installs a FakeHaptics while it lives.
struct HapticsScope {
    HapticsScope() : fake(std::make_shared<FakeHaptics>()) { useHaptics(fake); }
    ~HapticsScope() { useHaptics(nullptr); }
    std::shared_ptr<FakeHaptics> fake;
};

} // namespace quillmar::test
