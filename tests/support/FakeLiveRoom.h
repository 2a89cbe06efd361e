#pragma once
// A conferencing room for tests of the live screen: the test sets who is in it, who speaks and how
// long joining and switching take, and ends the room; the room records what the screen asked.
// Pictures are sinks the room owns (a test pushes frames into them).

#include "platform/FrameSink.h"
#include "platform/LiveRoom.h"

#include <QPointer>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <map>
#include <memory>

namespace quillmar::test {

class FakeLiveRoom : public LiveRoom {
public:
    // What the screen did, in order: "connect <url>", "mic on", "camera off", "flip back",
    // "disconnect", "dispose". Shared, so a test reads it after the screen let the room go.
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    QString token;
    std::chrono::milliseconds joinTime{0};
    std::chrono::milliseconds switchTime{60};
    bool failJoin = false;
    bool failMicrophone = false;
    bool failCamera = false;
    bool failFlip = false;
    QString ownName = QStringLiteral("Me");

    // Whether anything of ours is still in the room (joined and not left).
    bool inRoom() const { return m_joined; }
    bool published() const { return m_joined && (m_mic || m_camera); }

    // Someone else in the room; a video when `video`, muted when `muted`.
    void addRemote(const QString &identity, const QString &name, bool video = false, bool muted = false)
    {
        LiveParticipant p{.identity = identity, .name = name};
        if (video)
            p.videos.append(LiveVideo{.trackId = QStringLiteral("TR_") + identity, .sink = sinkFor(identity), .muted = muted});
        m_remotes.append(p);
        Q_EMIT changed();
        if (video)
            Q_EMIT trackSubscribed();
    }
    void removeRemote(const QString &identity)
    {
        m_remotes.removeIf([&](const LiveParticipant &p) { return p.identity == identity; });
        Q_EMIT trackUnsubscribed();
    }
    void setSpeakers(QStringList identities)
    {
        m_speakers = std::move(identities);
        Q_EMIT changed();
    }
    // The room ends (someone ended the live, or the connection is gone for good).
    void end()
    {
        m_joined = false;
        Q_EMIT disconnected();
    }
    FrameSink *sinkFor(const QString &identity)
    {
        std::unique_ptr<FrameSink> &sink = m_sinks[identity];
        if (!sink)
            sink = std::make_unique<FrameSink>();
        return sink.get();
    }

    QCoro::Task<> connectTo(QString url, QString roomToken) override
    {
        *log << QStringLiteral("connect ") + url;
        token = roomToken;
        m_connectRunning = true;
        m_cancelled = false;
        const auto until = std::chrono::steady_clock::now() + joinTime;
        while (std::chrono::steady_clock::now() < until && !m_cancelled)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        m_connectRunning = false;
        if (m_cancelled)
            throw LiveRoomError("the join was cancelled");
        if (failJoin)
            throw LiveRoomError("the room refused");
        m_joined = true;
        Q_EMIT changed();
    }
    std::optional<LiveParticipant> localParticipant() const override
    {
        if (!m_joined)
            return std::nullopt;
        LiveParticipant me{.identity = QStringLiteral("me"), .name = ownName, .local = true};
        if (m_camera)
            me.videos.append(LiveVideo{.trackId = QStringLiteral("TR_me"), .sink = m_ownSink.get(), .mirrored = m_front});
        return me;
    }
    bool microphoneOn() const override { return m_mic; }
    bool cameraOn() const override { return m_camera; }
    QCoro::Task<> setMicrophone(bool on) override { return flipSwitch(QStringLiteral("mic"), m_mic, failMicrophone, on); }
    QCoro::Task<> setCamera(bool on) override { return flipSwitch(QStringLiteral("camera"), m_camera, failCamera, on); }
    QList<LiveParticipant> remoteParticipants() const override { return m_joined ? m_remotes : QList<LiveParticipant>{}; }
    QStringList activeSpeakers() const override { return m_joined ? m_speakers : QStringList{}; }
    QCoro::Task<> switchCamera(bool front) override
    {
        *log << (front ? QStringLiteral("flip front") : QStringLiteral("flip back"));
        QPointer<FakeLiveRoom> self(this);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (!self || m_disposed)
            co_return;
        if (failFlip)
            throw LiveRoomError("no other camera");
        m_front = front;
        Q_EMIT changed();
    }
    QCoro::Task<> disconnect() override
    {
        *log << QStringLiteral("disconnect");
        m_cancelled = true;
        while (m_connectRunning)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        m_joined = false;
        m_mic = m_camera = false;
    }
    void dispose() override
    {
        *log << QStringLiteral("dispose");
        m_disposed = true;
        m_joined = false;
        m_mic = m_camera = false;
    }

private:
    QCoro::Task<> flipSwitch(QString what, bool &state, const bool &fail, bool on)
    {
        *log << what + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
        QPointer<FakeLiveRoom> self(this);
        co_await QCoro::sleepFor(switchTime);
        if (!self || m_disposed)
            co_return;
        if (fail)
            throw LiveRoomError("the device refused");
        state = on;
        Q_EMIT changed();
    }

    QList<LiveParticipant> m_remotes;
    QStringList m_speakers;
    std::map<QString, std::unique_ptr<FrameSink>> m_sinks;
    std::unique_ptr<FrameSink> m_ownSink = std::make_unique<FrameSink>();
    bool m_joined = false;
    bool m_mic = false;
    bool m_camera = false;
    bool m_front = true;
    bool m_connectRunning = false;
    bool m_cancelled = false;
    bool m_disposed = false;
};

} // namespace quillmar::test
