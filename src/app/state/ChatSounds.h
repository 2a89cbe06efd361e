#pragma once
// The short sounds of chatting: a message arriving ("in"), sent ("out"), a bot answering ("bot"),
// an edit ("edit"), activity in other chats ("other") and a notice ("notice"). A sound plays when
// its switch is on (the in-chat one, or the other-chats one for "other" and "notice") and its
// least gap since the same name last played has passed; a sound inside the gap is dropped, not
// postponed. An "in", "bot" or "edit" right after an "out" waits until 320 ms have passed since
// that "out". The switches are kept in "sounds.json" in the application-support folder.
//
// Everything is class-wide. The desktop hands the sound to the system's sound layer; phones to the
// host's "quillmar/notifications" channel. No member reports an error.

#include <QHash>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace quillmar {

class ChatSounds {
public:
    // What the gap rule reads the time from and the wait after "out" waits on (a steady clock
    // and a timer unless a test installs its own).
    class Clock {
    public:
        virtual ~Clock() = default;
        virtual std::chrono::milliseconds now() = 0;
        virtual QCoro::Task<> wait(std::chrono::milliseconds span) = 0;
    };

    static constexpr std::chrono::milliseconds kAfterOut{320};
    static inline const QString kFile = QStringLiteral("sounds.json");

    // Completes when the sound has been handed over or skipped.
    static QCoro::Task<> play(QString name);
    // The chat store's sound hook: starts play without waiting for it.
    static void playDetached(const QString &name);

    static QCoro::Task<bool> inChat();
    static QCoro::Task<bool> otherChats();
    // Sets the switch (at once for play) and stores both; a failed write is ignored.
    static QCoro::Task<> setInChat(bool on);
    static QCoro::Task<> setOtherChats(bool on);

    // The least time between two plays of `name`.
    static std::chrono::milliseconds gap(const QString &name);

    // Installs `clock`; null puts the steady one back.
    static void useClock(std::shared_ptr<Clock> clock);
    // Forgets the switches read, the last plays and the clock (a new process as far as sounds go).
    static void reset();

private:
    static void load();
    static void save();
    static Clock &clock();

    static inline bool _loaded = false;
    static inline bool _inChatOn = true;
    static inline bool _otherOn = true;
    static inline QHash<QString, std::chrono::milliseconds> _last;
    static inline std::shared_ptr<Clock> _clock;
};

} // namespace quillmar
