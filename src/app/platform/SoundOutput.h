#pragma once
// The app's short sounds by name ("in", "out", "bot", "edit", "other", "notice", "ring",
// "ringback"): played once or in a loop on the system's output. One sound plays at a time: a new
// one replaces the one playing, and while a loop plays single sounds are skipped, so a message
// arriving during a ring does not cut it. Sounds only decorate: nothing here fails its caller.
//
// Start-up keeps the system's layer (LinuxSoundOutput); tests install a fake.

#include <QString>

#include <memory>

namespace quillmar {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts the sound once and returns without waiting for its end.
    virtual void play(const QString &name) = 0;
    // Plays the sound over and over until stopLoop.
    virtual void loop(const QString &name) = 0;
    virtual void stopLoop() = 0;
    virtual bool looping() const = 0;
};

// The installed layer (the system's until another is installed; made at its first use).
SoundOutput &soundOutput();
// Installs `layer` and hands back the one it replaces (null when none was made yet); null puts
// a fresh system layer back (prepared again at its first sound).
std::shared_ptr<SoundOutput> useSoundOutput(std::shared_ptr<SoundOutput> layer);

} // namespace quillmar
