#pragma once
// The player of a story's song: one local audio file played as a looped clip of at most 15
// seconds from a start. `SongPlayer::create` makes one through a process-wide factory that tests
// replace; by default it is a LoopedSong over the media stack's audio player.
//
// Qt 6.4's player plays no window of a file, so LoopedSong keeps the clip by watching the
// position: at the clip's end (or the file's) it seeks back to the start.

#include "media/AudioPlayer.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillmar {

class SongPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SongPlayer() override = default;

    static constexpr std::chrono::milliseconds kWindow{15000};

    using Factory = std::function<std::unique_ptr<SongPlayer>()>;
    // A new, unopened player from the factory in force.
    static std::unique_ptr<SongPlayer> create();
    // Puts `factory` in force; an empty one brings back the default.
    static void setFactory(Factory factory);

    // Loads the file, sets the clip from `start` and loops it; the file's length, none when
    // unknown. Throws when the file cannot be played.
    virtual QCoro::Task<std::optional<std::chrono::milliseconds>> open(QString path,
                                                                     std::chrono::milliseconds start = {}) = 0;
    // Moves the clip to begin at `start` and goes to its beginning.
    virtual QCoro::Task<> setStart(std::chrono::milliseconds start) = 0;
    // Starts or resumes and returns at once.
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void setVolume(double volume) = 0;
    // Lets the audio go; the player is not used again.
    virtual void dispose() = 0;
    // The length the last open reported (none when unknown or not opened).
    virtual std::optional<std::chrono::milliseconds> length() const = 0;
};

// The clip [from, to) of a file of `length`: 15 s from the start, cut at the length when known.
struct SongClip {
    std::chrono::milliseconds from{0};
    std::chrono::milliseconds to{0};
    static SongClip of(std::chrono::milliseconds start, std::optional<std::chrono::milliseconds> length);
};

class LoopedSong : public SongPlayer {
    Q_OBJECT
public:
    explicit LoopedSong(std::unique_ptr<AudioPlayer> audio, QObject *parent = nullptr);
    ~LoopedSong() override;

    QCoro::Task<std::optional<std::chrono::milliseconds>> open(QString path, std::chrono::milliseconds start = {}) override;
    QCoro::Task<> setStart(std::chrono::milliseconds start) override;
    void play() override;
    void pause() override;
    void setVolume(double volume) override;
    void dispose() override;
    std::optional<std::chrono::milliseconds> length() const override { return m_length; }

    const SongClip &clip() const { return m_clip; }

private:
    void heardPosition(std::chrono::milliseconds position);
    void heardState(bool playing, bool completed);
    void rewind();

    std::unique_ptr<AudioPlayer> m_audio;
    std::optional<std::chrono::milliseconds> m_length;
    SongClip m_clip;
    bool m_wanted = false; // play() asked and no pause since
    bool m_rewinding = false;
    bool m_disposed = false;
};

} // namespace quillmar
