#pragma once
// The one player of voice messages and audio files. It plays one item at a time through an
// AudioPlayer adapter, reports its progress to whoever listens (changed()), and when an item ends
// continues by itself with the item its continuation finds (the next voice message of the chat,
// or the next audio file), until none follows or the user takes over.
//
// `generation` guards every asynchronous step: each load and each user action (play, toggle,
// togglePlay, stop) adds one, and a step that finds it changed after a wait drops its result, so
// a user who starts another item while the next one is looked up or opened always wins. `pause`
// (a quick video starting) leaves it alone.

#include "media/AudioPlayer.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillmar {

class PlayItem;
// Yields the item to play after the current one, or none.
using PlayContinuation = std::function<QCoro::Task<std::optional<PlayItem>>()>;

// One thing to play; never changed once made.
class PlayItem {
public:
    QString id;    // the media id, else the local attachment's path, else the client message id
    QString path;  // a local file the audio player can open
    QString title; // first line of the now-playing bar
    QString label; // second line, before the times
    bool voice = true; // the chosen speed applies
    PlayContinuation next;
};

// How a tile starts an item (toggle's named arguments).
class PlayOptions {
public:
    QString label;
    PlayContinuation next;
    double startAt = 0.0; // the fraction of the item to start at
    QString title;
    bool voice = true;
};

class VoicePlayer : public QObject {
    Q_OBJECT
public:
    using MakePlayer = std::function<std::unique_ptr<AudioPlayer>()>;
    static constexpr double kSpeeds[] = {1.0, 1.5, 2.0};
    static constexpr std::chrono::milliseconds kStopLimit{3000};
    static constexpr std::chrono::milliseconds kOpenLimit{8000};

    // Without a maker the player plays through the media stack's QtAudioPlayer.
    explicit VoicePlayer(MakePlayer makePlayer = {}, QObject *parent = nullptr);
    ~VoicePlayer() override;

    bool isCurrent(const QString &id) const { return m_currentId == id; }
    // Pauses or resumes the current item; any other id is made an item and played. None on
    // success, else the error's text.
    QCoro::Task<std::optional<QString>> toggle(QString id, QString path, PlayOptions options = PlayOptions());
    QCoro::Task<std::optional<QString>> play(PlayItem item, double startAt = 0.0);
    void pause();
    void togglePlay();
    QCoro::Task<> stop();
    QCoro::Task<> seek(double fraction);
    QCoro::Task<> cycleSpeed();
    // "1×", "1.5×", "2×".
    QString speedLabel() const;
    void dispose();

    const std::optional<QString> &currentId() const { return m_currentId; }
    std::chrono::milliseconds position() const { return m_position; }
    std::optional<std::chrono::milliseconds> duration() const { return m_duration; }
    bool playing() const { return m_playing; }
    const QString &title() const { return m_title; }
    const QString &label() const { return m_label; }
    bool voice() const { return m_voice; }
    double speed() const { return m_speed; }
    // The steps of the last load: "stop>open>play", "stop_timeout>open>play", "...>play_error x".
    const QString &trail() const { return m_trail; }
    int generation() const { return m_generation; }
    AudioPlayer &adapter() const { return *m_player; }

    // Only the speed list's own values are kept: any other value steps to 1.0 next.
    void setSpeedForTest(double speed) { m_speed = speed; }

Q_SIGNALS:
    void changed();

private:
    void listen();
    void replaceAdapter();
    QCoro::Task<> advance(PlayContinuation next, int number);
    QCoro::Task<> watchPlayback(AudioPlayer *player);

    MakePlayer m_makePlayer;
    std::unique_ptr<AudioPlayer> m_player;
    std::optional<QString> m_currentId;
    std::chrono::milliseconds m_position{0};
    std::optional<std::chrono::milliseconds> m_duration;
    bool m_playing = false;
    QString m_title;
    QString m_label;
    bool m_voice = true;
    double m_speed = 1.0;
    PlayContinuation m_next;
    int m_generation = 0;
    QString m_trail;
    QMetaObject::Connection m_positions;
    QMetaObject::Connection m_states;
};

} // namespace quillmar
