#pragma once
// Whether the user asked the system for less motion. Views that would fly pictures about (a row
// turning to dust) check it and take their plain fade instead. The desktop publishes the switch as
// GTK's "gtk-enable-animations" setting; where none is set, motion stays on. Tests install a fake.

#include <QString>

#include <memory>

namespace quillmar {

class ReduceMotion {
public:
    virtual ~ReduceMotion() = default;
    virtual bool reduced() const = 0;
};

// The installed layer (the desktop's setting until another is installed).
bool motionReduced();
// Installs `layer`; null puts the desktop's back.
void useReduceMotion(std::shared_ptr<ReduceMotion> layer);
// The desktop's switch as written in the GTK settings file at `path` (read once).
std::shared_ptr<ReduceMotion> gtkMotionSetting(const QString &path);
// Where the GTK settings file of this user is.
QString gtkSettingsPath();

} // namespace quillmar
