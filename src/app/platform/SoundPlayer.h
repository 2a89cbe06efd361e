#pragma once
// The system's player of short wave files: one sound at a time for the process, started
// asynchronously (starting one replaces the one playing), once or in a loop. Nothing waits for a
// sound to end and no volume is set: sounds play at the system's volume. Never fails.

#include <QString>

#include <memory>

namespace quillmar {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString &path) = 0;
    virtual void loop(const QString &path) = 0;
    virtual void stop() = 0;
};

// Qt Multimedia's sound effect on the default output, from the media stack (loaded here at the
// first sound); none where the stack cannot be loaded.
std::unique_ptr<SoundPlayer> systemSoundPlayer();

} // namespace quillmar
