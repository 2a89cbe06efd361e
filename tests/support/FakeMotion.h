#pragma once
// A reduced-motion switch that a test flips; installed for the life of the scope.

#include "platform/ReduceMotion.h"

#include <memory>

namespace quillmar::test {

struct FakeMotion : ReduceMotion {
    bool reduced() const override { return on; }
    bool on = false;
};

struct MotionScope {
    MotionScope() : fake(std::make_shared<FakeMotion>()) { useReduceMotion(fake); }
    ~MotionScope() { useReduceMotion(nullptr); }
    std::shared_ptr<FakeMotion> fake;
};

} // namespace quillmar::test
