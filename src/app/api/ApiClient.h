#pragma once
// The one client of the service's HTTPS JSON API. Every JSON operation goes through _request,
// which signs the request, adds the client headers, limits the wait for the answer's head and
// turns error answers into ApiException. The operations themselves live in one source file per
// group (ApiAuth.cpp, ...).

#include "api/ApiException.h"
#include "models/AdminReport.h"
#include "models/AdminStats.h"
#include "models/AdminUser.h"
#include "models/CallInfo.h"
#include "models/CodeSent.h"
#include "models/ContactsSync.h"
#include "models/DesktopAsking.h"
#include "models/DesktopLogin.h"
#include "models/DesktopQr.h"
#include "models/DeviceSession.h"
#include "models/FriendInvites.h"
#include "models/ImportCheck.h"
#include "models/LiveInfo.h"
#include "models/LoginPasswordState.h"
#include "models/PhoneLogin.h"
#include "models/PublicUser.h"
#include "models/SyncedContact.h"
#include "models/Story.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quillmar {

class Auth;

struct AuthOptions {
    bool phone = false; // whether sign-in by phone number is offered
};

// How one request is made. Build it with the chained setters:
//   _request("POST", path, RequestOptions().withBody(json).withTimeout(40s))
// It is deliberately not an aggregate: g++ 12 destroys an aggregate temporary that holds a
// non-trivial member twice when it appears inside a co_await expression.
class RequestOptions {
public:
    RequestOptions() {}

    std::optional<QJsonValue> body;                   // sent as JSON when given
    bool refreshToken = false;                        // ask the token source for a fresh token
    bool signedIn = true;                             // send "Authorization: Bearer …"
    std::optional<std::chrono::milliseconds> timeout; // wait for the answer's head; 15 s when none

    RequestOptions withBody(QJsonValue value) const
    {
        RequestOptions next = *this;
        next.body = std::move(value);
        return next;
    }
    RequestOptions signedOut() const
    {
        RequestOptions next = *this;
        next.signedIn = false;
        return next;
    }
    RequestOptions withFreshToken() const
    {
        RequestOptions next = *this;
        next.refreshToken = true;
        return next;
    }
    RequestOptions withTimeout(std::chrono::milliseconds limit) const
    {
        RequestOptions next = *this;
        next.timeout = limit;
        return next;
    }
};

class ApiClient {
public:
    // Yields the bearer token, or nullopt when nobody is signed in; `refresh` asks for a new one.
    using TokenSource = std::function<QCoro::Task<std::optional<QString>>(bool refresh)>;

    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};

    // `http` is not owned; when null the client makes and owns a default one.
    ApiClient(bool quiet, QNetworkAccessManager *http, TokenSource tokenSource);
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    bool quiet() const { return m_quiet; }
    QNetworkAccessManager &http() const { return *m_http; }

    // ---- process-wide ----------------------------------------------------------------------
    // The authentication object of the signed-in account; start-up points it at Accounts::auth,
    // so switching accounts switches the token without rebuilding the client.
    static std::function<Auth &()> currentAuth;
    // Called (never awaited) when the service answers "session_ended" / "password_needed".
    static std::function<void()> onSessionEnded;
    static std::function<void()> onPasswordNeeded;
    // Wait before retry number `attempt` of an upload in pieces: 2^(attempt-1) s, 0 above 64.
    static std::function<std::chrono::seconds(int attempt)> retryWait;
    static std::chrono::seconds defaultRetryWait(int attempt);

    // The token source of the start-up client: the signed-in user of currentAuth().
    static QCoro::Task<std::optional<QString>> _firebaseToken(bool refresh);

    // ---- pipeline --------------------------------------------------------------------------
    QCoro::Task<QString> idToken(bool refresh = false);
    // The decoded JSON of the answer; Null when the body is empty or not JSON.
    QCoro::Task<QJsonValue> _request(QString method, QString path, RequestOptions options = RequestOptions());
    static QJsonValue _decode(const QByteArray &body);
    static ApiException _apiError(int status, const QJsonValue &body);

    // ---- session ---------------------------------------------------------------------------
    QCoro::Task<Me> startSession();
    QCoro::Task<Me> getMe();
    QCoro::Task<AuthOptions> authOptions();

    // ---- diagnostics -----------------------------------------------------------------------
    // Posts the events to "/v1/debug/log", each with the app version "v" unless it has its own.
    QCoro::Task<> sendDebugLog(QList<QJsonObject> events);

    // ---- sign-in and credentials (ApiSignIn.cpp) -------------------------------------------
    // A phone sign-in code, signed out. "channel" is written only when not empty, "in_app" only
    // when set; the device key and name only when the client identity has them.
    QCoro::Task<CodeSent> phoneStart(QString phone, QString channel, bool inApp);
    QCoro::Task<PhoneLogin> phoneVerify(QString requestId, QString code);
    // Adding a phone number to the signed-in account: no in-app flag, no device keys.
    QCoro::Task<CodeSent> addPhoneStart(QString phone, QString channel);
    QCoro::Task<Me> addPhoneVerify(QString requestId, QString code);
    // A code to the account's current e-mail address; the address as the service shows it.
    QCoro::Task<QString> emailCode();
    QCoro::Task<> emailVerify(QString code);
    // A code to a new address; the address as the service shows it.
    QCoro::Task<QString> emailNewStart(QString email);
    QCoro::Task<Me> emailNewVerify(QString code);
    QCoro::Task<Me> emailFromGoogle(QString googleIdToken);
    QCoro::Task<Me> removeEmail();

    // ---- login password (ApiLoginPassword.cpp) ---------------------------------------------
    QCoro::Task<LoginPasswordState> loginPasswordState();
    // Without `current` turns the password on; with the old password changes it.
    QCoro::Task<LoginPasswordState> setLoginPassword(QString password, QString hint,
                                                     std::optional<QString> current = std::nullopt);
    QCoro::Task<LoginPasswordState> unlockLoginPassword(QString password);
    QCoro::Task<LoginPasswordState> turnOffLoginPassword(QString currentPassword);
    // Starts the 7-day wait, or removes the password once it has run out.
    QCoro::Task<LoginPasswordState> forgotLoginPassword();
    QCoro::Task<LoginPasswordState> keepLoginPassword();
    // E-mails a recovery code; the address that got it.
    QCoro::Task<QString> forgotLoginPasswordByEmail();
    QCoro::Task<LoginPasswordState> forgotLoginPasswordConfirm(QString code);
    QCoro::Task<LoginPasswordState> resetLoginPassword(QString password, QString hint);
    QCoro::Task<LoginPasswordState> resetLoginPasswordOff();
    // E-mails a code that proves ownership in place of the password; the address that got it.
    QCoro::Task<QString> ownerCode();

    // ---- desktop linking and devices (ApiDevices.cpp) --------------------------------------
    // The service holds a QR wait open until the sign-in's state changes; 40 s by default.
    static std::chrono::milliseconds desktopQrWaitLimit;
    static constexpr std::chrono::milliseconds kDesktopQrWaitLimit{40000};

    QCoro::Task<DesktopQr> desktopQrStart(QString deviceName);
    QCoro::Task<DesktopLogin> desktopQrWait(QString secret);
    // On the phone that scanned a desktop's code: who asks, and the approval.
    QCoro::Task<DesktopAsking> desktopQrInfo(QString qrToken);
    QCoro::Task<> approveDesktopQr(QString qrToken);
    // Posts a code into the account's chat with the service; the request id.
    QCoro::Task<QString> desktopCodeSend(QString phoneOrEmail, QString deviceName);
    // An answer without "state" counts as done.
    QCoro::Task<DesktopLogin> desktopCodeSignIn(QString requestId, QString code);
    QCoro::Task<> desktopLogOut();
    QCoro::Task<QList<DeviceSession>> sessions();
    QCoro::Task<> endSession(QString sessionId);
    // Ends every session but this one; how many were ended.
    QCoro::Task<qint64> endOtherSessions();
    // Push registration of phone builds.
    QCoro::Task<> registerDevice(QString pushToken);
    QCoro::Task<> removeDevice(QString pushToken);
    // The update information for the running build (sent when above 0), unchanged.
    QCoro::Task<QJsonObject> appVersionInfo(qint64 build);
    QCoro::Task<QJsonObject> desktopVersionInfo(qint64 build);
    QCoro::Task<QJsonObject> appHome();
    QCoro::Task<qint64> unreadTotal();

    // ---- calls and lives (ApiCalls.cpp) ----------------------------------------------------
    QCoro::Task<CallStart> placeCall(qint64 userId, bool video);
    QCoro::Task<CallStart> getCall(qint64 callId);
    // "ringing", "accept", "decline", "hangup", "failed", "ping"; the call's new state.
    QCoro::Task<CallInfo> callAction(qint64 callId, QString action);
    QCoro::Task<> callSignal(qint64 callId, QString kind, QJsonObject data);
    // The signals numbered above `after`, with the call's state; the answer unread.
    QCoro::Task<QJsonObject> callSignals(qint64 callId, qint64 after);
    QCoro::Task<> callReport(qint64 callId, QJsonObject report);
    QCoro::Task<QList<CallInfo>> callHistory(std::optional<qint64> limit = std::nullopt);
    QCoro::Task<LiveInfo> liveStart(qint64 chatId, QString title, bool video);
    QCoro::Task<LiveInfo> liveState(qint64 chatId);
    QCoro::Task<> liveEnd(qint64 chatId);

    // ---- contacts, friend invites and chat import (ApiContacts.cpp) ------------------------
    QCoro::Task<QList<SyncedContact>> contacts();
    // `entries`: objects with "name" and "phones", sent unchanged as a full sync.
    QCoro::Task<ContactsSync> syncContactsWithMatches(QJsonArray entries);
    QCoro::Task<SyncedContact> saveContact(qint64 userId, std::optional<QString> name, bool sharePhone);
    QCoro::Task<> removeContact(qint64 userId);
    QCoro::Task<> removeAllContacts();
    QCoro::Task<FriendInvites> friendInvites();
    QCoro::Task<> markInvited(QString phone);
    // The friend whose invite link brought the user here, when the service names one.
    QCoro::Task<std::optional<PublicUser>> cameFromFriend(QString inviteCode);
    QCoro::Task<ImportCheck> canImportInto(qint64 chatId);
    // Messages built by the chat importer, sent unchanged; how many the service took in.
    QCoro::Task<qint64> importMessages(qint64 chatId, QJsonArray messages);

    // ---- staff console (ApiStaff.cpp) ------------------------------------------------------
    QCoro::Task<AdminStats> adminStats();
    // "open" or "resolved".
    QCoro::Task<QList<AdminReport>> adminReports(QString status);
    QCoro::Task<AdminReport> resolveReport(qint64 reportId, QString action, QString note);
    QCoro::Task<QList<AdminUser>> adminFindUsers(QString query);
    QCoro::Task<> adminBan(qint64 userId, bool banned);
    // ---- account deletion (ApiAccount.cpp) ------------------------------------------------
    // The address of the service's account deletion page.
    QCoro::Task<QString> deletionLink();

    // ---- stories (ApiStories.cpp) ----------------------------------------------------------
    // Every current story group, in the order sent.
    QCoro::Task<QList<StoryGroup>> stories();
    // Posts the uploaded media as a story; `widgets` in StoryWidget::toJson form, `music` in
    // StorySong::toJson form. Each is sent only when given.
    QCoro::Task<Story> postStory(QString mediaId, QString caption, std::optional<QJsonObject> music,
                                 QList<QJsonObject> widgets);
    QCoro::Task<> deleteStory(qint64 storyId);
    QCoro::Task<> viewStory(qint64 storyId);
    // The answer object: the caller reads "counts" and "my_vote".
    QCoro::Task<QJsonObject> voteStory(qint64 storyId, qint64 option);
    QCoro::Task<QList<StoryViewer>> storyViewers(qint64 storyId);

private:
    const bool m_quiet;
    std::unique_ptr<QNetworkAccessManager> m_ownedHttp;
    QNetworkAccessManager *m_http;
    const TokenSource m_tokenSource;
};

} // namespace quillmar
