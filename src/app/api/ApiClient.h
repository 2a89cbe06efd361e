#pragma once
// The one client of the service's HTTPS JSON API. Every JSON operation goes through _request,
// which signs the request, adds the client headers, limits the wait for the answer's head and
// turns error answers into ApiException. The operations themselves live in one source file per
// group (ApiAuth.cpp, ...).

#include "api/ApiException.h"
#include "api/ChatChanges.h"
#include "api/TransferOptions.h"
#include "models/AdminReport.h"
#include "models/AdminStats.h"
#include "models/AdminUser.h"
#include "models/BotAccount.h"
#include "models/BotInfo.h"
#include "models/CallInfo.h"
#include "models/ChannelPreview.h"
#include "models/Chat.h"
#include "models/ChatActivity.h"
#include "models/ChatFolder.h"
#include "models/ChatMessage.h"
#include "models/CodeSent.h"
#include "models/ContactsSync.h"
#include "models/DesktopAsking.h"
#include "models/DesktopLogin.h"
#include "models/DesktopQr.h"
#include "models/DeviceSession.h"
#include "models/FriendInvites.h"
#include "models/GifLists.h"
#include "models/ImportCheck.h"
#include "models/InlineResult.h"
#include "models/InviteLinkInfo.h"
#include "models/InvitePreview.h"
#include "models/JoinRequestInfo.h"
#include "models/LiveInfo.h"
#include "models/LoginPasswordState.h"
#include "models/MediaInfo.h"
#include "models/Member.h"
#include "models/MutedChats.h"
#include "models/PhoneLogin.h"
#include "models/PollVote.h"
#include "models/Profile.h"
#include "models/PublicUser.h"
#include "models/QuillmarFound.h"
#include "models/ReactedUser.h"
#include "models/StickerSetInfo.h"
#include "models/Story.h"
#include "models/SyncedContact.h"
#include "models/UnavailableChat.h"
#include "models/UserSettings.h"
#include "models/WebAppLaunch.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QJsonValue>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QUrl;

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

class ApiClient : public QObject {
    Q_OBJECT
public:
    // Yields the bearer token, or nullopt when nobody is signed in; `refresh` asks for a new one.
    using TokenSource = std::function<QCoro::Task<std::optional<QString>>(bool refresh)>;
    // The authentication object whose signed-in user signs the requests, looked up at each
    // request (so switching accounts switches the token); null when there is none any more.
    using AuthSource = std::function<Auth *()>;
    // The token source of the signed-in user of `auth`: start-up hands the main client one over
    // the active account's authentication object.
    static TokenSource tokensOf(AuthSource auth);

    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};

    // `http` is not owned; when null the client makes and owns a default one.
    ApiClient(bool quiet, QNetworkAccessManager *http, TokenSource tokenSource);
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    bool quiet() const { return m_quiet; }
    QNetworkAccessManager &http() const { return *m_http; }

    // ---- process-wide ----------------------------------------------------------------------
    // Wait before retry number `attempt` of an upload in pieces: 2^(attempt-1) s, 0 above 64.
    static std::function<std::chrono::seconds(int attempt)> retryWait;
    static std::chrono::seconds defaultRetryWait(int attempt);

    // ---- pipeline --------------------------------------------------------------------------
    QCoro::Task<QString> idToken(bool refresh = false);
    // The decoded JSON of the answer; Null when the body is empty or not JSON.
    QCoro::Task<QJsonValue> _request(QString method, QString path, RequestOptions options = RequestOptions());
    // The same exchange, with the body of a successful answer as it came (not decoded).
    QCoro::Task<QByteArray> _requestBody(QString method, QString path, RequestOptions options = RequestOptions());
    static QJsonValue _decode(const QByteArray &body);
    static ApiException _apiError(int status, const QJsonValue &body);

    // ---- session ---------------------------------------------------------------------------
    QCoro::Task<Me> startSession();
    QCoro::Task<Me> getMe();
    QCoro::Task<AuthOptions> authOptions();

    // ---- diagnostics -----------------------------------------------------------------------
    // Posts the events to "/v1/debug/log", each with the app version "v" unless it has its own.
    QCoro::Task<> sendDebugLog(QList<QJsonObject> events);

    // ---- search (ApiSearch.cpp) ------------------------------------------------------------
    // Query texts are form-encoded. People, bots and channels across the service: `kind` "all"
    // for the first page, "people", "bots" or "channels" for a further page of one tab.
    QCoro::Task<QuillmarFound> searchQuillmar(QString query, QString kind = QStringLiteral("all"), qint64 limit = 20,
                                              qint64 offset = 0);
    // Messages across all chats; `perChat` adds "per_chat=true" (the global search's first glance).
    QCoro::Task<QList<SearchHitInfo>> searchMessages(QString query, qint64 limit, qint64 offset = 0,
                                                     bool perChat = false);
    // Shared media of every chat in pages of kSharedPageSize; `kind` "media", "links", "files"
    // or "voice". An empty query sends no "q".
    static constexpr qint64 kSharedPageSize = 30;
    QCoro::Task<QList<SearchHitInfo>> sharedEverywhere(QString kind, qint64 offset, QString query);
    // One chat's history: the first page without `beforeSeq`, each further page before the seq
    // of the last message listed. Messages in the order received.
    QCoro::Task<QList<ChatMessage>> searchChat(qint64 chatId, QString query,
                                               std::optional<qint64> beforeSeq = std::nullopt);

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
    // ---- media transfers (MediaUpload.cpp, MediaDownload.cpp) ------------------------------
    // Time limits of the transfers, shared by all instances.
    static TransferLimits transferLimits;

    // Sends the file at `path` and returns the service's record of the stored media. Files of
    // 3 MiB and more go up in resumable pieces (remembered in "uploads_in_pieces.json" for
    // 20 hours, so a failed upload of the same file continues later); smaller files, and every
    // file when the service offers no pieces, go up in one multipart request. The file is
    // streamed from disk. Failures are ApiException; their detail is the text to show.
    QCoro::Task<MediaInfo> uploadMedia(QString kind, QString path, std::optional<QString> name,
                                       std::optional<QString> mime, UploadOptions options = UploadOptions());
    // The single multipart request; `refresh` asks for a fresh token (one retry on "invalid_token").
    QCoro::Task<MediaInfo> _uploadWhole(QString kind, QString path, std::optional<QString> name,
                                        std::optional<QString> mime, UploadOptions options, bool refresh);
    // The upload in pieces; nullopt when the service offers none (the caller sends the file whole).
    QCoro::Task<std::optional<MediaInfo>> _uploadInPieces(QString kind, QString path, std::optional<QString> name,
                                                          std::optional<QString> mime, UploadOptions options,
                                                          qint64 size);
    // The content type to send: `mime` when it parses as one, else "application/octet-stream".
    static QString _mediaType(const std::optional<QString> &mime);
    // One request of a resumable upload: the token, the client headers, and the answer as
    // (status, decoded body). With `network` false a transport failure answers (0, null).
    QCoro::Task<std::pair<int, QJsonValue>> _piecesCall(QString method, QString path,
                                                        PiecesCallOptions options = PiecesCallOptions());

    // Fetches the media at `url` (absolute, or a path under the API origin) into `target`
    // through `target` + ".part": a partial file left by an earlier attempt is continued with
    // "Range: bytes=N-" unless `fromStart`, and the target appears only once the whole body has
    // arrived. `onProgress` hears fractions when the total length is known; `log` hears short
    // diagnostic notes (never the token). Failures: ApiException with the answer's status
    // (404 "not_found", else "http_" + status), or status 0 "network_error" when the network
    // failed ("Download interrupted" once the body had begun; the partial file is kept). With
    // `maxBytes`, a body announced or grown beyond it ends the download with "too_large" and
    // leaves no file.
    // `extra`: headers the request carries besides ours; `anonymous` keeps the token off it even
    // on the service's own origin (map tiles).
    struct DownloadExtra {
        QList<std::pair<QByteArray, QByteArray>> headers;
        bool anonymous = false;
    };
    QCoro::Task<> download(QString url, QString target, std::function<void(double)> onProgress,
                           std::function<void(const QString &)> log, bool fromStart = false,
                           std::optional<qint64> maxBytes = std::nullopt)
    {
        return downloadWith(std::move(url), std::move(target), std::move(onProgress), std::move(log), fromStart,
                            maxBytes, DownloadExtra());
    }
    QCoro::Task<> downloadWith(QString url, QString target, std::function<void(double)> onProgress,
                               std::function<void(const QString &)> log, bool fromStart,
                               std::optional<qint64> maxBytes, DownloadExtra extra);
    // The start of the range in a "content-range" value ("bytes 1000-1999/2000" gives 1000).
    static std::optional<qint64> _rangeStart(const std::optional<QString> &contentRange);

    // Whether a transfer to `url` carries the bearer token. The token goes only to the service's
    // own origin (apiBase: scheme, host and port); another host is reached only over https,
    // without it.
    enum class TokenUse { send, omit, refuse };
    static TokenUse tokenUseFor(const QUrl &url);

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

    // ---- profile, settings and privacy (ApiProfile.cpp) ------------------------------------
    QCoro::Task<Profile> profile(qint64 userId);
    // The phone text travels form-encoded; "not_found" when nobody has the number.
    QCoro::Task<Profile> userByPhone(QString phone);
    // In the order the service sends them; an empty list asks nothing.
    QCoro::Task<QList<PublicUser>> usersByIds(QList<qint64> ids);
    QCoro::Task<Me> updateProfile(ProfileChanges changes);
    // Without the leading "@"; "username_taken" when someone has it.
    QCoro::Task<Me> setUsername(QString username);
    QCoro::Task<UsernameCheck> checkUsername(QString username);
    QCoro::Task<UserSettings> settings();
    // `changes`: only the keys that change, sent unchanged; the answer is the whole new settings.
    QCoro::Task<UserSettings> updateSettings(QJsonObject changes);
    QCoro::Task<CallPrivacyExceptions> privacyExceptions();
    // Replaces both lists at once.
    QCoro::Task<CallPrivacyExceptions> setPrivacyExceptions(QList<qint64> allow, QList<qint64> deny);
    QCoro::Task<QList<PublicUser>> blockedUsers();
    // The web page for deleting the account, for the browser.
    QCoro::Task<QString> deletionLink();
    // Brings the owner back into a group or channel they left.
    QCoro::Task<Chat> comeBack(qint64 chatId);

    // ---- bots, inline queries and mini apps (ApiBots.cpp) ----------------------------------
    QCoro::Task<BotInfo> botInfo(qint64 botId);
    QCoro::Task<InlineQueryAnswer> inlineQuery(QString botUsername, QString query, qint64 chatId);
    QCoro::Task<ChatMessage> inlineSend(qint64 chatId, QString queryId, QString resultId, QString clientMsgId,
                                        std::optional<qint64> replyToSeq = std::nullopt);
    // The id the bot's answer will carry when it arrives as a realtime event.
    QCoro::Task<QString> pressButton(qint64 chatId, qint64 seq, QString data);
    // Answers a bot's request to choose a chat with the chosen chat's id.
    QCoro::Task<ChatMessage> chooseForBot(qint64 chatId, QString clientMsgId, qint64 chooseRequestId,
                                          qint64 chosenChatId);
    QCoro::Task<WebAppLaunch> launchWebApp(qint64 botId, QString url, std::optional<qint64> chatId = std::nullopt,
                                           std::optional<qint64> seq = std::nullopt);
    QCoro::Task<QList<BotAccount>> myBots();
    QCoro::Task<BotAccount> updateBot(qint64 botId, BotChanges changes);
    QCoro::Task<> deleteBot(qint64 botId);
    // The bot with its new token.
    QCoro::Task<BotAccount> resetBotToken(qint64 botId);
    // ---- chats (ApiChats.cpp) --------------------------------------------------------------
    QCoro::Task<Chat> getChat(qint64 chatId);
    QCoro::Task<QList<Chat>> listChats();
    QCoro::Task<Chat> setChatFlags(qint64 chatId, ChatFlags flags);
    // Without hours a mute has no end; `muted` false unmutes.
    QCoro::Task<Chat> mute(qint64 chatId, bool muted, std::optional<qint64> forHours = std::nullopt);
    QCoro::Task<MutedChats> muteMany(QList<qint64> chatIds, bool muted, std::optional<qint64> forHours = std::nullopt);
    // Clears the history for the user; with `forget` the chat also leaves the user's list.
    QCoro::Task<> clearChat(qint64 chatId, bool forget = false);
    // Deletes a group or channel for everyone, with the owner's proof: the 6-digit code e-mailed
    // for this confirmation or the login password.
    QCoro::Task<> deleteChat(qint64 chatId, std::optional<QString> code = std::nullopt,
                             std::optional<QString> password = std::nullopt);
    QCoro::Task<> block(qint64 userId);
    QCoro::Task<> unblock(qint64 userId);
    // The private chat with the user; with the user's own id, the own notes chat.
    QCoro::Task<Chat> openPrivateChat(qint64 userId);
    QCoro::Task<Chat> joinChannel(qint64 chatId);
    QCoro::Task<> leaveGroup(qint64 chatId);
    // The description is sent also when empty.
    QCoro::Task<Chat> createGroup(QString title, QList<qint64> memberIds, QString description,
                                  std::optional<QString> photoMediaId = std::nullopt);
    // A username makes the channel public.
    QCoro::Task<Chat> createChannel(QString title, QString description, std::optional<QString> photoMediaId = std::nullopt,
                                    std::optional<QString> username = std::nullopt);
    QCoro::Task<Chat> updateGroup(qint64 chatId, GroupChanges changes);
    QCoro::Task<QList<ChatFolder>> folders();
    QCoro::Task<QList<ChatFolder>> setFolders(QList<ChatFolder> list);
    // The groups and channels the user left but still owns.
    QCoro::Task<QList<Chat>> awayChats();
    QCoro::Task<QList<UnavailableChat>> unavailableChats();
    QCoro::Task<QList<ChatActivity>> chatActivity(qint64 chatId);
    // The last 30 days' statistics, the answer unread.
    QCoro::Task<QJsonObject> chatInsights(qint64 chatId);
    // A person or bot by username (without "@"); 404 when there is none.
    QCoro::Task<PublicUser> findByUsername(QString username);
    // `reference`: "@" and a username, or a chat id in decimal.
    QCoro::Task<ChannelPreview> channel(QString reference);
    // `fromInstall`: the code came with the link that installed the app.
    QCoro::Task<InvitePreview> invitePreview(QString code, bool fromInstall);
    // The chat joined, or none when the link needs approval and a join request was filed.
    QCoro::Task<std::optional<Chat>> useInvite(QString code);
    QCoro::Task<QList<ChannelPreview>> suggestedChannels();

    // ---- members, invite links and join requests (ApiMembers.cpp) --------------------------
    QCoro::Task<QList<Member>> members(qint64 chatId);
    // The chat after the change; its skippedUserIds names who was not added.
    QCoro::Task<Chat> addMembers(qint64 chatId, QList<qint64> userIds);
    // With `ban` the person cannot come back until letBackIn.
    QCoro::Task<> removeMember(qint64 chatId, qint64 userId, bool ban);
    // `role`: "admin" (with exactly the given rights and title), "member", or "owner" (with the
    // current owner's proof in `details`).
    QCoro::Task<> setRole(qint64 chatId, qint64 userId, QString role, RoleDetails details = RoleDetails());
    QCoro::Task<> letBackIn(qint64 chatId, qint64 userId);
    QCoro::Task<QList<PublicUser>> removedPeople(qint64 chatId);
    // With an invite id, only the requests made with that link.
    QCoro::Task<QList<JoinRequestInfo>> joinRequests(qint64 chatId, std::optional<qint64> inviteId = std::nullopt);
    // No user ids decides every pending request (of the link, when an invite id is given).
    QCoro::Task<> decideJoinRequests(qint64 chatId, bool approve, std::optional<qint64> inviteId,
                                     std::optional<QList<qint64>> userIds);
    // All links of the chat, active and revoked.
    QCoro::Task<QList<InviteLinkInfo>> inviteLinks(qint64 chatId);
    // A link that needs approval has no usage limit, whatever `usageLimit` says.
    QCoro::Task<InviteLinkInfo> createInviteLink(qint64 chatId, std::optional<Timestamp> expiresAt, QString name,
                                                 bool needsApproval, std::optional<qint64> usageLimit);
    QCoro::Task<InviteLinkInfo> editInviteLink(qint64 chatId, qint64 linkId, std::optional<Timestamp> expiresAt,
                                               QString name, bool needsApproval, std::optional<qint64> usageLimit);
    QCoro::Task<InviteLinkInfo> revokeInviteLink(qint64 chatId, qint64 linkId);
    QCoro::Task<> deleteInviteLink(qint64 chatId, qint64 linkId);
    // Deletes every revoked link of the chat.
    QCoro::Task<> deleteRevokedLinks(qint64 chatId);
    // The people who joined with the link.
    QCoro::Task<QList<Member>> joinedWithLink(qint64 chatId, qint64 linkId);
    // ---- messages (ApiMessages.cpp) --------------------------------------------------------
    // Plain text travels over the realtime link; this sends a forward or an uploaded medium.
    // "text" is always the empty text; "forward_plain" is sent only when true.
    QCoro::Task<ChatMessage> sendMessage(qint64 chatId, QString clientMsgId,
                                         std::optional<qint64> replyToSeq = std::nullopt,
                                         std::optional<QString> mediaId = std::nullopt,
                                         std::optional<qint64> forwardFromChatId = std::nullopt,
                                         std::optional<qint64> forwardFromSeq = std::nullopt,
                                         bool forwardPlain = false);
    // `entities` in their JSON form, sent only when not empty; `mediaId` replaces the medium.
    QCoro::Task<ChatMessage> editMessage(qint64 chatId, qint64 seq, QString text, QJsonArray entities,
                                         std::optional<QString> mediaId = std::nullopt);
    QCoro::Task<> deleteMessage(qint64 chatId, qint64 seq);
    // Deletes for this user only.
    QCoro::Task<> hideMessages(qint64 chatId, QList<qint64> seqs);
    // No emoji takes the user's reaction back; the message's new reaction counts.
    QCoro::Task<QList<ReactionCount>> react(qint64 chatId, qint64 seq, std::optional<QString> emoji);
    QCoro::Task<> pinMessage(qint64 chatId, qint64 seq, bool unpin);
    QCoro::Task<> markRead(qint64 chatId, qint64 seq);
    QCoro::Task<> markReceived(qint64 chatId, qint64 seq);
    // One page of history, in the order sent; both bounds may be given.
    QCoro::Task<QList<ChatMessage>> getMessages(qint64 chatId, qint64 limit,
                                                std::optional<qint64> afterSeq = std::nullopt,
                                                std::optional<qint64> beforeSeq = std::nullopt);
    // `target` "message", "chat" or "user" with its ids; "comment" is always sent (null when none).
    QCoro::Task<> report(QString target, QString reason, std::optional<qint64> chatId = std::nullopt,
                         std::optional<QString> comment = std::nullopt, std::optional<qint64> seq = std::nullopt,
                         std::optional<qint64> userId = std::nullopt);
    // Counts the messages as viewed; their view counts by seq.
    QCoro::Task<QMap<qint64, qint64>> reportViews(qint64 chatId, QList<qint64> seqs);
    QCoro::Task<ChatMessage> shareContact(qint64 chatId, QString clientMsgId);
    QCoro::Task<QList<ReactedUser>> whoReacted(qint64 chatId, qint64 seq);
    // All seven poll keys are always sent, an absent correct option or explanation as null.
    QCoro::Task<ChatMessage> sendPoll(qint64 chatId, QString clientMsgId, QString question, QList<QString> options,
                                      bool anonymous, bool multiple, bool quiz,
                                      std::optional<qint64> correctOption = std::nullopt,
                                      std::optional<QString> explanation = std::nullopt);
    // An empty list takes the vote back.
    QCoro::Task<PollVote> vote(qint64 chatId, qint64 seq, QList<qint64> options);
    // The closed poll's state.
    QCoro::Task<QJsonObject> closePoll(qint64 chatId, qint64 seq);
    // Who chose each option; a later entry for the same option wins.
    QCoro::Task<QMap<qint64, QList<PublicUser>>> pollVoters(qint64 chatId, qint64 seq);
    QCoro::Task<ChatMessage> sendLocation(qint64 chatId, QString clientMsgId, double latitude, double longitude,
                                          std::optional<double> accuracy = std::nullopt,
                                          std::optional<qint64> livePeriod = std::nullopt);
    // The newest position of a live share; the updated message.
    QCoro::Task<ChatMessage> moveLiveLocation(qint64 chatId, qint64 seq, double latitude, double longitude,
                                              double accuracy, std::optional<double> heading = std::nullopt);
    QCoro::Task<ChatMessage> stopLiveLocation(qint64 chatId, qint64 seq);
    // The service's preview of a link, unchanged.
    QCoro::Task<QJsonObject> linkPreview(QString url);
    // How many shared items of each kind ("media", "files", "links", "voice", "gifs") a chat has.
    QCoro::Task<QMap<QString, qint64>> sharedCounts(qint64 chatId);
    // One page of a chat's shared items of one kind, before `beforeSeq` and/or after `afterSeq`.
    QCoro::Task<QList<ChatMessage>> sharedMessages(qint64 chatId, QString kind, std::optional<qint64> beforeSeq,
                                                   qint64 limit, std::optional<qint64> afterSeq = std::nullopt);

    // ---- stickers, GIFs and custom emoji (ApiStickers.cpp) ---------------------------------
    // The custom emoji file download: no token, no client headers, its own time limit (20 s by
    // default) and a cap on the body.
    static std::chrono::milliseconds customEmojiFileLimit;
    static constexpr std::chrono::milliseconds kCustomEmojiFileLimit{20000};
    static constexpr qint64 kCustomEmojiFileMaxBytes = 8 * 1024 * 1024;

    QCoro::Task<QList<StickerSetInfo>> stickerSets();
    // `reference`: the pack's id in decimal (sent as one path segment).
    QCoro::Task<StickerSetInfo> stickerSet(QString reference);
    // Puts the pack into the user's sticker panel, or takes it out.
    QCoro::Task<> installStickerSet(qint64 setId, bool install);
    QCoro::Task<StickerSetInfo> createStickerSet(QString title);
    // Adds an uploaded picture to a pack of the user's own; the updated pack.
    QCoro::Task<StickerSetInfo> addSticker(qint64 setId, QString mediaId, QString emoji);
    QCoro::Task<> removeSticker(qint64 setId, qint64 stickerId);
    QCoro::Task<> deleteStickerSet(qint64 setId);
    // "reply_to_seq" only when replying.
    QCoro::Task<ChatMessage> sendSticker(qint64 chatId, QString clientMsgId, qint64 stickerId,
                                         std::optional<qint64> replyToSeq = std::nullopt);
    QCoro::Task<> saveGif(QString mediaId);
    QCoro::Task<GifLists> gifs();
    QCoro::Task<GifSearchResults> gifSearch(QString query);
    // Brings a found GIF into the service's media store.
    QCoro::Task<MediaInfo> gifImport(QString url);
    QCoro::Task<> removeGif(QString mediaId);
    // The metadata objects of the given custom emoji, unread.
    QCoro::Task<QList<QJsonObject>> customEmoji(QList<QString> ids);
    // The file's bytes, or none on any failure; never throws. A path is taken relative to the
    // service; only the service's own origin may be plain http.
    QCoro::Task<std::optional<QByteArray>> customEmojiFile(QString address);

Q_SIGNALS:
    // The service answered "session_ended" to a request of this client, or "password_needed"
    // to one other than the session request. A quiet client emits neither. Emitted before the
    // request fails; listeners start what they do without waiting for it.
    void sessionEnded();
    void passwordNeeded();

private:
    const bool m_quiet;
    std::unique_ptr<QNetworkAccessManager> m_ownedHttp;
    QNetworkAccessManager *m_http;
    const TokenSource m_tokenSource;
};

} // namespace quillmar
