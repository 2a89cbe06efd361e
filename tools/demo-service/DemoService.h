#pragma once
// The demo service: the fake service's server core answering every operation the client calls
// today from the sample world, plus its life: sign-ins approved after a delay (or on Enter), a
// friend who types and answers, a group that hears from someone every 20 s, delivery and read
// marks that move. Everything is kept in memory; nothing is written to disk.

#include "DemoStickers.h"
#include "DemoGroups.h"
#include "DemoWorld.h"

#include "support/server/FakeService.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace quillmar {
class PeerConnectionFactory;
}

namespace quillmar::demo {

// Where the session stands after a sign-in, until the user has done what that stage asks.
enum class StartStage { ready, loginPassword, profileSetup, verifyEmail, addPhone };
// "login-password", "profile-setup", "verify-email" or "ready"; none for any other word.
std::optional<StartStage> startStageNamed(const QString &name);

struct Options {
    quint16 port = 0;
    // The stage roads: the login password is "demo"; a profile is complete once a username is
    // set; the e-mail counts as verified `verifyAfter` after the first check, or on Enter.
    StartStage stage = StartStage::ready;
    std::chrono::milliseconds verifyAfter = std::chrono::seconds(15);
    // Sign-ins are approved this long after they are asked for; none: on approveWaiting().
    std::optional<std::chrono::milliseconds> approveAfter = std::chrono::seconds(3);
    std::chrono::milliseconds livelyEvery = std::chrono::seconds(20);
    std::chrono::milliseconds answerAfter = std::chrono::seconds(1);
    std::chrono::milliseconds livelyTyping = std::chrono::milliseconds(1500); // typing before each line
    // A call to the friend rings there at once and is declined this long after it was placed.
    std::chrono::milliseconds friendDeclinesAfter = std::chrono::seconds(5);
    // With a value: the friend calls this long after each sign-in (no media; answered, they hang
    // up after `friendHangsUpAfter`; unanswered, it is missed after `friendGivesUpAfter`).
    std::optional<std::chrono::milliseconds> ringAfter;
    std::chrono::milliseconds friendHangsUpAfter = std::chrono::seconds(10);
    std::chrono::milliseconds friendGivesUpAfter = std::chrono::seconds(45);
    // The desktop version check offers a newer build (on the default web domain) when set, and
    // nothing newer otherwise.
    bool offerUpdate = false;
    // The peer connections of the lives' room (none: the media stack's, loaded when the first
    // live is asked for; without it the room runs without media).
    std::function<std::unique_ptr<PeerConnectionFactory>()> livePeers;
    // Where the service says what happens (the person at the terminal reads it).
    std::function<void(const QString &)> say;
};

// One entry of the user's contact list: a person of the world under the names the user gave.
struct DemoContact {
    qint64 userId = 0;
    QString nickname;
    QString bookName;
    QString phone;
    bool sharePhone = false;
    bool byHand = false; // saved in the app, kept when synced contacts are removed
};

class DemoService : public QObject {
    Q_OBJECT
public:
    // Every code the demo e-mails (reset, owner and e-mail codes).
    static inline const QString kDemoCode = QStringLiteral("424242");

    DemoService(World world, Options options, QObject *parent = nullptr);
    ~DemoService() override;

    bool isListening() const { return m_server.isListening(); }
    QString baseUrl() const { return m_server.baseUrl(); }
    // Approves the sign-in road that waits (what Enter does with --approve-after 0): the one asked
    // for last. A code asked for after the newest QR code sends the codes that wait and approves no
    // QR code (the desktop has left the QR step); otherwise the QR codes are approved.
    void approveWaiting();

    // What the service received, for a test on this machine to read at GET /_demo/log: every
    // request (method, path, content type, length, and a JSON or text body) and every realtime
    // frame, oldest first, without credentials. Only a peer on the loopback is answered.
    static constexpr int kLogLimit = 5000; // entries kept; the oldest go first
    static bool isControlPeer(const QHostAddress &peer);

private:
    struct QrRequest {
        QString qrToken;
        QString device;
        bool approved = false;
        QString loginToken;
        QElapsedTimer age;
        QHash<quint64, test::FakeService::Answer> waiting; // open long polls, by number
    };
    struct CodeRequest {
        QString code;
        bool released = false;
        int tries = 0;
        QElapsedTimer age;
    };

    const Chat &joinSpare();
    void route(const test::FakeRequest &request, test::FakeService::Answer answer);
    std::optional<test::FakeReply> signInRoute(const test::FakeRequest &request, test::FakeService::Answer &answer);
    test::FakeReply signedInRoute(const test::FakeRequest &request, const QStringList &parts);
    test::FakeReply chatRoute(const test::FakeRequest &request, Chat &chat, const QStringList &rest);
    // The in-chat search, a chat's insights and activity (DemoChatTools.cpp); none for others.
    std::optional<test::FakeReply> chatToolsRoute(const test::FakeRequest &request, const Chat &chat,
                                                  const QStringList &rest);
    // Blocking and unblocking a user (DemoChatTools.cpp); none for other requests.
    std::optional<test::FakeReply> blockRoute(const test::FakeRequest &request, const QStringList &parts);
    // The searches across the service (DemoSearch.cpp); none for other requests.
    std::optional<test::FakeReply> searchRoute(const test::FakeRequest &request, const QStringList &parts);
    test::FakeReply sharedRoute(const test::FakeRequest &request, const Chat &chat, bool counts);
    test::FakeReply editRoute(const test::FakeRequest &request, Chat &chat, const QString &seq);
    // Pins, deletions (for everyone and for the user), reactions; false when `rest` is none of them.
    bool messageActionRoute(const test::FakeRequest &request, Chat &chat, const QStringList &rest, test::FakeReply &reply);
    test::FakeReply mediaRoute(const test::FakeRequest &request, const QStringList &parts);
    // The bots' side (DemoBots.cpp): their commands, inline answers, button callbacks, reply
    // keys that share a contact or a chat; and the keyboards the demo's bot chat starts with.
    std::optional<test::FakeReply> botRoute(const test::FakeRequest &request, const QStringList &parts);
    // The bots the user owns (DemoOwnBots.cpp): the list, their settings, a new key, deleting.
    std::optional<test::FakeReply> ownBotsRoute(const test::FakeRequest &request, const QStringList &parts);
    // The staff console (DemoStaff.cpp): counters, two reports to act on, the account search, bans.
    std::optional<test::FakeReply> staffRoute(const test::FakeRequest &request, const QStringList &parts);
    // The user's left-but-owned channel and an unavailable channel (DemoMyChats.cpp).
    std::optional<test::FakeReply> myChatsRoute(const test::FakeRequest &request, const QStringList &parts);
    // The account's settings pages (DemoSettings.cpp): privacy and notification settings, the
    // calls exceptions, blocked people, signed-in devices and the account-deletion page.
    std::optional<test::FakeReply> settingsRoute(const test::FakeRequest &request, const QStringList &parts);
    // Locations (DemoLocations.cpp): sending one, moving and stopping a live one, and a place and a
    // running live location in a quiet private chat of the seed.
    std::optional<test::FakeReply> locationRoute(const test::FakeRequest &request, const QStringList &parts);
    void seedLocations();
    void seedBots();
    std::optional<test::FakeReply> pollRoute(const test::FakeRequest &request, Chat &chat, const QStringList &rest);
    // A chat's live: asked for, started and ended (DemoLive.cpp); none for other requests. The
    // lives' room server runs on loopback from the first ask.
    std::optional<test::FakeReply> liveRoute(const test::FakeRequest &request, Chat &chat, const QStringList &rest);
    QString liveRoomUrl();
    std::shared_ptr<QObject> m_liveRooms;
    // A command sent in a bot's chat (the message `seq`) gets the bot's one-line answer a moment later.
    void botAnswersCommand(qint64 chatId, qint64 seq);
    int m_botAnswers = 0;
    QHash<QString, QList<QJsonObject>> m_inlineAnswers; // query id → its results
    // The composer panel's GIFs and sticker sets (DemoPanels.cpp); none for other requests.
    std::optional<test::FakeReply> panelRoute(const test::FakeRequest &request, const QStringList &parts);
    // The user's own sticker packs: a new pack, a sticker added (DemoStickerPacks.cpp).
    std::optional<test::FakeReply> ownPackRoute(const test::FakeRequest &request, const QStringList &parts);
    qint64 m_nextPackId = 900;
    // Link previews and the mini app's launch (DemoLinks.cpp); none for other requests.
    std::optional<test::FakeReply> linkRoute(const test::FakeRequest &request, const QStringList &parts);
    // The mini app's page and the previews' pictures, served without sign-in.
    std::optional<test::FakeReply> webRoute(const test::FakeRequest &request);
    void seedPanels();
    // The sticker of the panel's sets with this id, as a message carries it; none when unknown.
    std::optional<QJsonObject> stickerById(qint64 stickerId);
    QJsonObject gifJson(const QString &id) const;
    test::FakeReply uploadRoute(const test::FakeRequest &request, const QStringList &parts);
    // A story the user posts, with its link and poll widgets; it is listed as the user's own.
    test::FakeReply postStory(const test::FakeRequest &request);
    // The stories list, views, votes, viewers and deleting (DemoFriendStories.cpp); none for other requests.
    std::optional<test::FakeReply> storyRoute(const test::FakeRequest &request, const QStringList &parts);
    void seedFriendStories();
    test::FakeReply notFound(const test::FakeRequest &request);
    test::FakeReply callRoute(const test::FakeRequest &request, const QStringList &parts);
    // The contact list, and making and editing groups and channels; none for other requests.
    std::optional<test::FakeReply> peopleRoute(const test::FakeRequest &request, const QStringList &parts);
    QJsonObject contactJson(const DemoContact &contact) const;
    // The session's answer and the stage's own operations; none for other requests.
    std::optional<test::FakeReply> stageRoute(const test::FakeRequest &request, const QStringList &parts);
    std::optional<test::FakeReply> phoneRoute(const test::FakeRequest &request);
    std::optional<test::FakeReply> desktopQrRoute(const test::FakeRequest &request, const QStringList &parts);
    // Managing groups and channels (DemoGroups.cpp): members and roles, removals, invite links,
    // join requests, new channels, deleting with the owner's proof; none for other requests.
    std::optional<test::FakeReply> groupRoute(const test::FakeRequest &request, const QStringList &parts);
    GroupBook &bookOf(const Chat &chat);
    bool ownerProven(const test::FakeRequest &request) const;
    QHash<qint64, GroupBook> m_groupBooks; // by chat id
    // The login password's settings, the owner's code and the account's e-mail (DemoCredentials.cpp).
    std::optional<test::FakeReply> credentialRoute(const test::FakeRequest &request);
    QJsonObject passwordState() const;
    QJsonObject stagedMe() const;

    test::FakeReply logRoute(const test::FakeRequest &request) const;
    void note(QJsonObject entry);
    QJsonArray m_log;

    void approveQr(QrRequest &qr);
    void forgetOldSignIns();
    Media keepUpload(QString kind, QString mime, QString name, QByteArray bytes);
    void releaseCode(const QString &requestId);
    QString newLogin();
    bool signedIn(const test::FakeRequest &request) const;
    // The login of `request` is through every stage: the friend's call (--ring-after) counts from
    // now, once per login.
    void sessionReady(const test::FakeRequest &request);
    QSet<QString> m_ringArmed; // logins whose friend's call is on its way

    void onSocket(QWebSocket *socket);
    void onFrame(QWebSocket *socket, const QString &text);
    void broadcast(const QJsonObject &event, QWebSocket *except = nullptr);
    // A message of the user, from a frame or a request: stored, acknowledged, and answered by
    // the life of the chat. Returns the stored message's JSON.
    QJsonObject sendFromMe(Chat &chat, const QJsonObject &body, QWebSocket *from);
    void markRead(Chat &chat, qint64 seq, QWebSocket *from);
    void lifeAfterSend(qint64 chatId, qint64 seq);
    void postFrom(qint64 chatId, qint64 senderId, const QString &text);
    void livelyTick();

    World m_world;
    QJsonArray m_ownBots; // the bots the user owns, as the service lists them (made on first use)
    bool m_ownBotsSeeded = false;
    QJsonArray m_reports;         // the staff console's reports (made on first use)
    QSet<qint64> m_bannedUsers;   // accounts the console banned
    bool m_awayGone = false;        // the left channel was come back to or deleted
    bool m_unavailableLeft = false; // the unavailable channel was left
    QJsonObject m_accountSettings;            // none until first asked (DemoSettings.cpp)
    QList<qint64> m_callsAllow, m_callsDeny;  // the calls exceptions
    QJsonArray m_sessions;                    // the signed-in devices; seeded when first asked
    QList<DemoContact> m_contacts; // the user's contact list, in the order it grew
    bool m_contactsSeeded = false;
    bool m_panelsSeeded = false;
    QStringList m_savedGifs;  // media ids, newest first
    QStringList m_systemGifs; // media ids
    QJsonArray m_stickerSets;
    DemoStickers m_stickers; // the packs screens' routes over m_stickerSets
    QJsonArray m_myStories; // what the user posted, oldest first
    QJsonArray m_friendStories; // a friend's, oldest first
    qint64 m_storyFriend = 0;
    bool m_friendStoriesSeeded = false;
    Options m_options;
    test::FakeService m_server;
    QHash<QString, QrRequest> m_qr;        // by secret
    QHash<QString, CodeRequest> m_codes;   // by request id
    QSet<QString> m_logins;                // desktop login tokens handed out
    QSet<QWebSocket *> m_ready;            // sockets past "auth"
    struct Upload {
        Media media; // its bytes so far
        qint64 size = 0;
    };
    QHash<QString, Upload> m_uploads;      // uploads in pieces, by upload id
    // One-to-one calls: no media peer answers; the friend's phone rings and declines.
    struct Call {
        qint64 id = 0;
        qint64 peerId = 0;
        bool video = false;
        QString state = QStringLiteral("ringing");
        QString endReason;
        bool rung = false;
        QDateTime createdAt;
        bool outgoing = true;
        qint64 duration = 0;
        std::optional<QDateTime> answeredAt;
    };
    void friendCalls();
    QJsonObject callJson(const Call &call) const;
    // Ends the call and leaves its entry in the private chat with the peer.
    void endCall(qint64 callId, const QString &reason);
    QHash<qint64, Call> m_calls;
    // Ids of the imported messages each chat has; an import drops the ones already there.
    QHash<qint64, QSet<QString>> m_imported;
    // Made-up phone numbers: "+1000555" and the last four digits of the user's id.
    static QString phoneOf(qint64 userId);
    test::FakeReply importInto(const test::FakeRequest &request, Chat &chat);
    qint64 m_nextCall = 1;

    QTimer m_lively;
    int m_nextAnswer = 0;
    int m_nextLine = 0;
    qint64 m_nextMedia = 1;
    quint64 m_nextPoll = 1;
    std::optional<QString> m_phone;      // the number the account added
    std::optional<QString> m_phoneAsked; // the number the last code went to
    StartStage m_stage;
    std::optional<QElapsedTimer> m_verifyClock; // runs from the first "email_not_verified"
    std::optional<QDateTime> m_resetAt;          // a removal of the login password was asked for
    bool m_passwordOn = true;
    QString m_password = QStringLiteral("demo");
    QString m_hint = QStringLiteral("four letters, the name of this service");
    // The password has been on long enough to prove ownership.
    QDateTime m_ownerReadyAt = QDateTime::currentDateTimeUtc().addDays(-30);
    std::optional<QString> m_email; // added on the e-mail screen
    std::optional<QString> m_pendingEmail; // a code went to it, not yet confirmed
    bool m_resetAllowed = false;           // a reset code was confirmed
};

} // namespace quillmar::demo
