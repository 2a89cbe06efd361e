#pragma once
// Haptic feedback: the light selection click of pickers and digit pads, the medium tick of a held
// control, and the light impact of a gesture that let go. Desktops have no motor to
// drive, so the layer start-up installs here is inert; phones plug in their own. Tests install a
// fake that records the calls. Feedback only decorates: it never fails its caller.

#include <memory>

namespace quillmar {

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void selectionClick() = 0;
    virtual void mediumImpact() = 0;
    virtual void lightImpact() = 0;
};

// The installed layer (the inert one until another is installed).
Haptics &haptics();
// Installs `layer`; null puts the inert one back.
void useHaptics(std::shared_ptr<Haptics> layer);

} // namespace quillmar
