#pragma once
// Holds the app's text scale at a test's value for its lifetime, then follows the desktop again.

#include "platform/TextScale.h"

namespace quillmar::test {

class HeldTextScale {
public:
    explicit HeldTextScale(double factor) { TextScale::app().hold(factor); }
    ~HeldTextScale() { TextScale::app().hold(std::nullopt); }
    void set(double factor) { TextScale::app().hold(factor); }
    HeldTextScale(const HeldTextScale &) = delete;
    HeldTextScale &operator=(const HeldTextScale &) = delete;
};

} // namespace quillmar::test
