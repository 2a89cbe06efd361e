#pragma once
// How calls are described to the phone's system call UI, and the two roads that run while the app
// is not: a call push (ring on the system screen, then tell the service it rings) and a decline
// given on the system screen. Nothing registers the background roads in the desktop build; the
// functions are whole so a phone build only has to register them.

#include "calls/CallParts.h"
#include "state/Accounts.h"

#include <QColor>
#include <QString>
#include <QVariantMap>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace quillmar {

class ApiClient;

// One call as the system call UI is given it (and hands it back).
struct SystemCallParams {
    QString id;         // the system call id: callUuid of the call id
    QString nameCaller; // shown as it stands
    QString appName;
    QString handle;         // "Video call" or "Voice call"
    int type = 0;           // 1 video, 0 voice
    int durationMs = 45'000; // unanswered this long, the system reports a time-out
    bool accepted = false;  // set by the system once the person answered there
    bool missedCallNotification = false;
    bool ongoingNotification = true;
    QString ongoingSubtitle;
    QString hangUpLabel;
    // "call_id" (integer), "video" (bool) and, when known, "peer_id" (integer); may be missing
    // from what the system hands back.
    QVariantMap extra;

    struct AndroidLook {
        bool customNotification = true;
        bool showLogo = false;
        bool showCallId = false;
        QString ringtone;
        QColor background;
        QColor action;
        QColor text;
        QString incomingChannel;
        QString missedChannel;
        bool fullScreen = true;
        QString acceptHint;
        QString declineLabel;
    } android;
};

// What the system call UI reports in the background: one of the controller's kinds, or none for
// any other kind of event.
struct SystemCallEvent {
    std::optional<CallKitEvent::Kind> kind;
    SystemCallParams params;
};

// "00000000-0000-4000-8000-" and the call id in lower-case hexadecimal, padded to 12 digits
// (a longer id is written whole).
QString callUuid(qint64 callId);
SystemCallParams systemCallParams(qint64 callId, const QString &callerName, std::optional<qint64> peerId, bool video);
// The extra data's "call_id" read as a decimal number, else the system call id's last part read
// as hexadecimal; none when both fail.
std::optional<qint64> callIdOf(const SystemCallParams &params);

// What the background roads reach: the system call UI and the sign-in objects of the saved
// accounts (the phone's own provider per slot), and how long the "ringing" report may take.
struct CallBackground {
    CallKit *kit = nullptr;
    Accounts::AuthOf authOf;
    std::chrono::milliseconds ringingLimit{10'000};
};
// The phone build's: the given system call UI and PhoneAuth's slots.
CallBackground phoneCallBackground(CallKit &kit);

// A fresh client signed by the active saved account's user; null when that account has no
// signed-in user (then nothing is asked of the service).
std::shared_ptr<ApiClient> backgroundApiClient(const Accounts::AuthOf &authOf);

// A data push of type "call", "call_ended" or "call_answered". A "call" rings on the system
// screen first; the "ringing" report that follows may fail or run out of time unnoticed.
QCoro::Task<> handleCallPush(QVariantMap data, CallBackground road);
// A decline given on the system screen while the app is not running: declined at the service,
// failures swallowed. Every other kind of event is ignored.
QCoro::Task<> systemCallBackgroundHandler(SystemCallEvent event, CallBackground road);

} // namespace quillmar
