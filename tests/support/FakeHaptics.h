#pragma once
// Haptics that count the selection clicks, medium ticks and light impacts asked for; installed for
// the life of the object.

#include "platform/Haptics.h"

#include <memory>

namespace quillmar::test {

class FakeHaptics : public Haptics {
public:
    void selectionClick() override { ++clicks; }
    void mediumImpact() override { ++ticks; }
    void lightImpact() override { ++lights; }
    int clicks = 0;
    int ticks = 0;
    int lights = 0;
};

// Installs a FakeHaptics while it lives.
struct HapticsScope {
    HapticsScope() : fake(std::make_shared<FakeHaptics>()) { useHaptics(fake); }
    ~HapticsScope() { useHaptics(nullptr); }
    std::shared_ptr<FakeHaptics> fake;
};

} // namespace quillmar::test
