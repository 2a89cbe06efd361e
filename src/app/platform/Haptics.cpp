/*
 * Keeps one process-wide layer, inert at first and never null, so haptics() can dereference it
 * unchecked.
 */
#include "platform/Haptics.h"

namespace quillmar {

namespace {

class InertHaptics final : public Haptics {
public:
    void selectionClick() override {}
    void mediumImpact() override {}
    void lightImpact() override {}
};

std::shared_ptr<Haptics> &installed()
{
    static std::shared_ptr<Haptics> layer = std::make_shared<InertHaptics>();
    return layer;
}

} // namespace

// The reference is good only until useHaptics() replaces the layer.
Haptics &haptics()
{
    return *installed();
}

void useHaptics(std::shared_ptr<Haptics> layer)
{
    installed() = layer ? std::move(layer) : std::make_shared<InertHaptics>();
}

} // namespace quillmar
