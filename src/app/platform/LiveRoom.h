#pragma once
// The conferencing room of a group's or channel's live, as the live screen drives it: connect with
// the server's address and the room token; the own participant's microphone and camera switches
// and video publications; the others with their names, identities and video publications; who is
// speaking; the camera position; the end. Our own client of the room server's signalling protocol
// is WireLiveRoom; tests use a fake. Every signal arrives on the UI thread, none after dispose().

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quillmar {

class FrameSink;

// One video track publication of a participant.
struct LiveVideo {
    QString trackId;           // the track's id; may be empty
    FrameSink *sink = nullptr; // where its pictures arrive; null while no track is held
    bool muted = false;
    bool mirrored = false;     // the room's choice for the view (the own front camera)
};

struct LiveParticipant {
    QString identity;
    QString name;
    bool local = false;
    QList<LiveVideo> videos;
};

// A room that could not be joined or changed. Its text never holds the token or an address.
class LiveRoomError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LiveRoom : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LiveRoom() override = default;

    // Joins the room at `url` with `token`; throws LiveRoomError. A disconnect() or dispose()
    // while it runs cancels it: it then throws and leaves nothing published.
    virtual QCoro::Task<> connectTo(QString url, QString token) = 0;
    // The own participant once joined.
    virtual std::optional<LiveParticipant> localParticipant() const = 0;
    virtual bool microphoneOn() const = 0;
    virtual bool cameraOn() const = 0;
    // Throw LiveRoomError (or the device's refusal) when the switch fails. A switch still running
    // when the room is let go ends without touching it.
    virtual QCoro::Task<> setMicrophone(bool on) = 0;
    virtual QCoro::Task<> setCamera(bool on) = 0;
    // The others in the room's order.
    virtual QList<LiveParticipant> remoteParticipants() const = 0;
    // The identities of those speaking now, loudest first.
    virtual QStringList activeSpeakers() const = 0;
    // Moves the own camera to the front one or the other one (on a computer: the next camera).
    virtual QCoro::Task<> switchCamera(bool front) = 0;
    virtual QCoro::Task<> disconnect() = 0;
    // Lets everything go at once; nothing is signalled afterwards.
    virtual void dispose() = 0;

Q_SIGNALS:
    void changed();
    void disconnected();
    void trackSubscribed();
    void trackUnsubscribed();
};

// How a live screen gets its room.
using LiveRoomMaker = std::function<std::unique_ptr<LiveRoom>()>;

} // namespace quillmar
