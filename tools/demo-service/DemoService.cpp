// The demo service: its world and life, routing, sign-in and the start-up stages, and the routes
// of a signed-in user.
#include "DemoService.h"

#include "DemoPictures.h"
#include "DemoReplies.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>

namespace quillmar::demo {

using namespace replies;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

namespace {

// The one code of the demo's phone road (the answers give it away).
const QString kPhoneCode = QStringLiteral("123456");

} // namespace

// The parameter is moved into m_options, and the port and the stage are then read from the member.
// The class therefore has to declare m_options before m_server and m_stage, since members are
// initialised in the order of their declaration, not in the order written here.
DemoService::DemoService(World world, Options options, QObject *parent)
    : QObject(parent), m_world(std::move(world)), m_options(std::move(options)), m_server(m_options.port, this),
      m_stage(m_options.stage)
{
    // With an empty function in place the other methods can call m_options.say without a test;
    // calling an unset std::function would throw.
    if (!m_options.say)
        m_options.say = [](const QString &) {};
    m_server.setRecording(false);
    m_server.setKeptBodyLimit(kLargestUpload + 1024 * 1024);
    // route gets the answer as a function instead of returning a reply. This is what lets a QR
    // wait be held and answered later.
    m_server.otherwise([this](const FakeRequest &request, FakeService::Answer answer) { route(request, answer); });
    connect(&m_server, &FakeService::webSocketConnected, this, &DemoService::onSocket);
    connect(&m_server, &FakeService::webSocketMessage, this, &DemoService::onFrame);
    m_lively.setInterval(m_options.livelyEvery);
    connect(&m_lively, &QTimer::timeout, this, &DemoService::livelyTick);
    // The timer is set up in any case but runs only when the world names a lively chat.
    if (m_world.livelyChatId)
        m_lively.start();
    seedBots();
    seedLocations();
    // The seed's history, the newest call with the highest id.
    for (const PastCall &past : m_world.pastCalls) {
        // Ids are given in list order, so pastCalls has to run from the oldest call to the newest.
        // friendCalls draws from the same counter, which puts a live call above the whole history.
        Call call;
        call.id = m_nextCall++;
        call.peerId = past.peerId;
        call.video = past.video;
        call.state = QStringLiteral("ended");
        call.endReason = past.endReason;
        call.createdAt = past.at;
        call.outgoing = past.outgoing;
        call.duration = past.duration;
        m_calls.insert(call.id, call);
    }
}

// The call is stored before it is broadcast, so that a client reacting at once finds its id in
// m_calls. Nothing rings when the world has no friend chat, the chat has no peer or the peer is
// not a known user.
void DemoService::friendCalls()
{
    const Chat *friendChat = m_world.friendChatId ? m_world.chat(*m_world.friendChatId) : nullptr;
    const User *peer = friendChat && friendChat->peerId ? m_world.user(*friendChat->peerId) : nullptr;
    if (!peer)
        return;
    Call call;
    call.id = m_nextCall++;
    call.peerId = peer->id;
    call.outgoing = false;
    call.createdAt = QDateTime::currentDateTimeUtc();
    m_calls.insert(call.id, call);
    broadcast(QJsonObject{{"type", "call_incoming"}, {"call", callJson(call)}, {"caller", m_world.userJson(*peer)}});
    m_options.say(QStringLiteral("The friend is calling you"));
    // The timer carries the id and not a pointer: by the time it fires, m_calls may have been
    // rehashed or may have lost the entry. A call that was answered or ended meanwhile is no
    // longer "ringing" and is left alone.
    const qint64 id = call.id;
    QTimer::singleShot(m_options.friendGivesUpAfter, this, [this, id] {
        auto found = m_calls.find(id);
        if (found != m_calls.end() && found->state == QLatin1String("ringing"))
            endCall(id, QStringLiteral("missed"));
    });
}

DemoService::~DemoService()
{
    // The sockets close as the server goes, after this object's members: they must not reach it.
    for (QWebSocket *socket : m_server.webSockets())
        disconnect(socket, nullptr, this, nullptr);
}

// ---- routing ---------------------------------------------------------------------------------

namespace {

// The public channel the demo user has not joined yet.
Chat spareChannel()
{
    // The channel is built anew on each call and belongs to the world only once joinSpare has
    // stored it. The preview, invite and join routes compare with the id and username set here, so
    // a change here reaches all of them.
    Chat chat;
    chat.id = 9001;
    chat.type = QStringLiteral("channel");
    chat.title = QStringLiteral("Demo Channel");
    chat.description = QStringLiteral("News about the demo, now and then.");
    chat.username = QStringLiteral("demo_channel");
    chat.memberCount = 128;
    // A few posts to read in the preview before joining.
    const QStringList posts = {
        QStringLiteral("Welcome to the Demo Channel. Read along here, or join from the bar below."),
        QStringLiteral("This week: messages crumble into dust when they are deleted."),
        QStringLiteral("Tip: mute a channel for 8 hours, a week or for good from its bar."),
    };
    // The posts start two days back and lie nine hours apart, so the three are 48, 39 and 30 hours
    // old. Six posts would still lie in the past; a seventh, 54 hours after the first, would be
    // dated in the future.
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-2);
    for (qsizetype i = 0; i < posts.size(); ++i) {
        Message post;
        post.seq = i + 1;
        post.senderId = 160; // the channel's author among the demo people
        post.clientMsgId = QStringLiteral("demo-channel-%1").arg(i + 1);
        post.text = posts[i];
        post.createdAt = first.addSecs(qint64(i) * 9 * 3600);
        post.views = 40 + 17 * i;
        chat.messages.append(post);
    }
    return chat;
}

// Membership is passed in by the caller, as the chat does not carry it: a chat from the world's
// list counts as joined, a fresh spareChannel() does not. A channel without a username gets no
// such field, rather than an empty one.
QJsonObject channelPreviewJson(const Chat &chat, bool member)
{
    QJsonObject json{{"id", chat.id}, {"title", chat.title}, {"description", chat.description},
                     {"member_count", chat.memberCount}, {"is_member", member}, {"last_seq", chat.lastSeq()},
                     {"verified", chat.verified}};
    if (chat.username)
        json.insert("username", *chat.username);
    return json;
}

} // namespace

// The spare channel in the user's list, added on first join.
const Chat &DemoService::joinSpare()
{
    // Joining a second time returns the chat already in the list instead of adding another with
    // the same id. The reference points into m_world.chats and is good only until that list
    // changes, so the callers turn it into JSON at once.
    const Chat spare = spareChannel();
    if (Chat *known = m_world.chat(spare.id))
        return *known;
    m_world.chats.append(spare);
    return m_world.chats.last();
}

bool DemoService::isControlPeer(const QHostAddress &peer)
{
    bool mapped = false;
    const quint32 v4 = peer.toIPv4Address(&mapped); // also an IPv4 address written as IPv6
    if (mapped)
        return (v4 >> 24) == 127;
    return peer == QHostAddress(QHostAddress::LocalHostIPv6);
}

// route calls this ahead of its sign-in check, so the peer's address decides here and is tested
// before the method. Reading the log leaves no entry in it, because route returns before it takes
// its note.
FakeReply DemoService::logRoute(const FakeRequest &request) const
{
    if (!isControlPeer(request.peer))
        return FakeReply::error(403, QStringLiteral("forbidden"), QStringLiteral("Only this machine may read the log."));
    if (request.method != "GET")
        return FakeReply::error(405, QStringLiteral("method_not_allowed"));
    return FakeReply::json(QJsonObject{{"entries", m_log}});
}

// Once the limit is reached the oldest entry goes out for each new one, so the log holds the
// latest kLogLimit entries with the oldest first.
void DemoService::note(QJsonObject entry)
{
    if (m_log.size() >= kLogLimit)
        m_log.removeFirst();
    m_log.append(entry);
}

// The steps run from open to closed: the log, the sign-in calls, webRoute and the emoji files come
// before the login check, and signedInRoute gets what is left. A new route that needs a user
// belongs there. Each path calls the answer once or leaves it with a long poll, so a new branch
// must return after answering.
void DemoService::route(const FakeRequest &request, FakeService::Answer answer)
{
    if (request.route() == QLatin1String("/_demo/log")) {
        answer(logRoute(request));
        return;
    }
    {
        // The note is taken before any route runs, so requests that are refused or unknown show up
        // in the log as well.
        QJsonObject entry{{"kind", "request"}, {"method", QString::fromLatin1(request.method)}, {"path", request.path},
                          {"length", request.bodyLength}};
        const QByteArray type = request.header("Content-Type").value_or(QByteArray()).toLower();
        entry.insert("content_type", QString::fromLatin1(type));
        constexpr qint64 kBodyKept = 64 * 1024;
        // A body is noted only if it is JSON or text, was kept and has at most 64 KiB; for uploads
        // and the like "length" has to do. The type was put in lower case above so that
        // "Application/JSON" passes too. Objects go through withoutSecrets first.
        if ((type.contains("json") || type.startsWith("text/")) && request.bodyKept && request.body.size() <= kBodyKept) {
            const QJsonDocument json = QJsonDocument::fromJson(request.body);
            entry.insert("body", json.isObject() ? QString::fromUtf8(compact(withoutSecrets(json.object())))
                                                 : QString::fromUtf8(request.body));
        }
        note(entry);
    }
    // There are three outcomes: a reply to send now, nothing with the answer still set, which
    // means the path is not a sign-in call, or nothing with the answer cleared, which means a QR
    // wait has taken it. The test for an empty answer therefore has to come before any further use
    // of it.
    if (std::optional<FakeReply> reply = signInRoute(request, answer)) {
        answer(std::move(*reply));
        return;
    }
    if (!answer)
        return; // a long poll holds it
    if (std::optional<FakeReply> page = webRoute(request)) {
        answer(std::move(*page));
        return;
    }
    // "/v1/me/settings" becomes "v1", "me", "settings", and doubled or trailing slashes add no
    // part. value(0) gives an empty string for the path "/", where an index would be out of range.
    const QStringList parts = request.route().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.value(0) != QLatin1String("v1")) {
        answer(notFound(request));
        return;
    }
    // Custom emoji files are fetched without sign-in, as the client's plain GET does.
    if (request.method == "GET" && parts.size() == 4 && parts[1] == QLatin1String("emoji")
        && parts[2] == QLatin1String("files")) {
        for (const CustomEmoji &emoji : std::as_const(m_world.customEmoji)) {
            // The request has to equal the path customEmojiPath builds, so that function alone
            // decides how the addresses look.
            if (customEmojiPath(emoji) == request.route()) {
                answer(FakeReply::raw(200, emoji.bytes,
                    emoji.format == QLatin1String("tgs") ? "application/x-tgsticker" : "image/webp"));
                return;
            }
        }
        answer(notFound(request));
        return;
    }
    if (!signedIn(request)) {
        answer(FakeReply::error(401, QStringLiteral("session_ended")));
        return;
    }
    answer(signedInRoute(request, parts));
}

FakeReply DemoService::notFound(const FakeRequest &request)
{
    // Long opaque segments (sign-in and upload tokens) are not written out.
    QStringList parts = request.route().left(200).split(QLatin1Char('/'));
    static const QRegularExpression opaque(QStringLiteral("^[A-Za-z0-9_-]{16,}$"));
    // Sixteen or more letters, digits, "_" or "-" hide a segment. "by-username" with 11 characters
    // stays readable, while a long plain word such as "notification_sounds" is masked as well. The
    // answer to the client does not depend on this.
    for (QString &part : parts) {
        if (opaque.match(part).hasMatch())
            part = QStringLiteral("…");
    }
    std::fprintf(stderr, "demo: no such operation: %s %s\n", request.method.left(16).constData(),
        parts.join(QLatin1Char('/')).toUtf8().constData());
    std::fflush(stderr);
    return FakeReply::error(404, QStringLiteral("not_found"));
}

// The scheme has to be written exactly "Bearer " with its space; those seven characters are cut
// off and the rest is looked up in m_logins. A missing header becomes an empty array and fails the
// first test.
bool DemoService::signedIn(const FakeRequest &request) const
{
    const QByteArray header = request.header("Authorization").value_or(QByteArray());
    if (!header.startsWith("Bearer "))
        return false;
    return m_logins.contains(QString::fromLatin1(header.mid(7)));
}

QString DemoService::newLogin()
{
    // The token counts as signed in from the moment it is in m_logins, and log_out takes it out
    // again. Each call adds a login of its own, so several clients can be signed in side by side.
    const QString token = QStringLiteral("demo-login-") + randomHex(24);
    m_logins.insert(token);
    return token;
}

// Called by the session route and by the steps that end a start stage. m_ringArmed remembers the
// token, so the friend calls once per login, however often the client asks for its session again.
// Without ringAfter nothing is armed.
void DemoService::sessionReady(const FakeRequest &request)
{
    if (!m_options.ringAfter)
        return;
    const QByteArray header = request.header("Authorization").value_or(QByteArray());
    const QString token = QString::fromLatin1(header.mid(7));
    if (!m_logins.contains(token) || m_ringArmed.contains(token))
        return;
    m_ringArmed.insert(token);
    QTimer::singleShot(*m_options.ringAfter, this, &DemoService::friendCalls);
    m_options.say(QStringLiteral("Signed in: the friend calls in %1 s").arg(double(m_options.ringAfter->count()) / 1000.0));
}

// The calls a client makes before it has a login, so none of them looks at the Authorization
// header. The answer comes in by reference because the QR wait keeps it for later and clears the
// caller's copy; the other calls leave it alone and return their reply.
std::optional<FakeReply> DemoService::signInRoute(const FakeRequest &request, FakeService::Answer &answer)
{
    const QString route = request.route();
    const QByteArray &method = request.method;
    if (method == "GET" && route == QLatin1String("/v1/auth/options"))
        return FakeReply::json(QJsonObject{{"phone", true}, {"email", false}, {"google", false}});
    if (route.startsWith(QLatin1String("/v1/auth/phone/")))
        if (std::optional<FakeReply> phone = phoneRoute(request))
            return std::move(*phone);
    if (method == "POST" && route == QLatin1String("/v1/debug/log")) {
        // Each note as it came (a call's steps, the client's error reports), one a line.
        for (const QJsonValue &event : request.json().toObject().value(QStringLiteral("events")).toArray())
            m_options.say(QStringLiteral("Note: ") +
                          QString::fromUtf8(QJsonDocument(event.toObject()).toJson(QJsonDocument::Compact)));
        return ok();
    }
    if (method == "GET" && route == QLatin1String("/v1/desktop/version")) {
        // The running build, as the client gives it; a newer one only when asked to offer it.
        const qint64 build = QUrlQuery(QUrl(request.path).query()).queryItemValue(QStringLiteral("build")).toLongLong();
        if (!m_options.offerUpdate)
            return FakeReply::json(QJsonObject{{"build", build}});
        // The offer is one above the build the client named: a client at 42 is offered 43, so it
        // is newer for whatever build asks.
        return FakeReply::json(QJsonObject{
            {"build", build + 1},
            {"version", "1.60.0"},
            {"url", "https://quillmar.example/download/Quillmar-Setup-1.60.0.exe"},
            {"whats_new", QJsonArray{"Stories play smoother", "Search finds words inside links"}}});
    }

    // Two random values have different jobs. qrToken goes into the link shown as the QR code, for
    // the phone that scans it; the secret goes back to the desktop alone and is the key in m_qr
    // under which it then waits.
    if (method == "POST" && route == QLatin1String("/v1/desktop/qr")) {
        forgetOldSignIns();
        const std::optional<QJsonObject> body = bodyObject(request);
        const QString device = body ? body->value(QLatin1String("device")).toString().left(100) : QString();
        QrRequest qr;
        qr.qrToken = randomHex(16);
        qr.device = device.isEmpty() ? QStringLiteral("a computer") : device;
        qr.age.start();
        const QString secret = randomHex(16);
        m_qr.insert(secret, qr);
        if (m_options.approveAfter) {
            m_options.say(QStringLiteral("QR sign-in shown on %1: approving it in %2 s")
                              .arg(qr.device)
                              .arg(double(m_options.approveAfter->count()) / 1000.0));
            // The timer carries the secret and looks the entry up again, since the hash may have
            // changed or the request may have been collected or dropped in the meantime. In that
            // case there is nothing left to approve.
            QTimer::singleShot(*m_options.approveAfter, this, [this, secret] {
                if (auto it = m_qr.find(secret); it != m_qr.end())
                    approveQr(*it);
            });
        } else {
            m_options.say(QStringLiteral("QR sign-in shown on %1: press Enter to approve it").arg(qr.device));
        }
        return FakeReply::json(QJsonObject{{"qr", QStringLiteral("quillmar://login?token=") + qr.qrToken},
            {"secret", secret}, {"expires_in", kQrLifeSeconds}});
    }
    if (method == "POST" && route == QLatin1String("/v1/desktop/qr/wait")) {
        const std::optional<QJsonObject> body = bodyObject(request);
        const QString secret = body ? body->value(QLatin1String("secret")).toString() : QString();
        auto it = m_qr.find(secret);
        // The lifetime limits the approval, not the pick-up: an approved request passes this test
        // at any age. An unknown secret and one that ran out get the same answer, and the latter
        // is removed here. elapsed() counts milliseconds, hence the factor 1000.
        if (it == m_qr.end() || (!it->approved && it->age.elapsed() > kQrLifeSeconds * 1000)) {
            if (it != m_qr.end())
                m_qr.erase(it);
            return FakeReply::json(QJsonObject{{"state", "expired"}});
        }
        // The approval came while no wait was held, so the token was left in the entry. It is
        // handed out once: the entry goes with it, and a further wait with this secret gets
        // "expired".
        if (it->approved) {
            const QString token = it->loginToken;
            m_qr.erase(it);
            return FakeReply::json(QJsonObject{{"state", "done"}, {"token", token}});
        }
        // The answer stays in the entry until approveQr uses it or kLongPoll runs out; after
        // "waiting" the client has to ask again. The poll number lets each timer take back its own
        // answer when several waits share a secret. If the approval was faster, take() returns an
        // empty function and the request is not answered twice.
        const quint64 poll = m_nextPoll++;
        it->waiting.insert(poll, answer);
        QTimer::singleShot(kLongPoll, this, [this, secret, poll] {
            auto waited = m_qr.find(secret);
            if (waited == m_qr.end())
                return;
            if (const FakeService::Answer held = waited->waiting.take(poll))
                held(FakeReply::json(QJsonObject{{"state", "waiting"}}));
        });
        // This tells route that the request is held. Without it route would carry on and answer
        // the same request itself, and the held copy would answer it again later.
        answer = nullptr;
        return std::nullopt;
    }
    if (method == "POST" && route == QLatin1String("/v1/desktop/code")) {
        const std::optional<QJsonObject> body = bodyObject(request);
        const QJsonValue phone = body ? body->value(QLatin1String("phone")) : QJsonValue();
        // A missing body, a missing number and one that is not text all arrive here as a value
        // that is no string. The number is checked but not stored: the code hangs on the request
        // id alone.
        if (!phone.isString() || phone.toString().trimmed().size() < 5)
            return FakeReply::error(400, QStringLiteral("invalid_phone"), QStringLiteral("Enter your phone number."));
        forgetOldSignIns();
        const QString requestId = randomHex(12);
        CodeRequest code;
        // bounded(90000) gives 0 to 89999, so the code lies between 10000 and 99999 and has five
        // digits without a leading zero.
        code.code = QString::number(10000 + QRandomGenerator::global()->bounded(90000));
        code.age.start();
        m_codes.insert(requestId, code);
        if (m_options.approveAfter) {
            m_options.say(QStringLiteral("A sign-in code was asked for: it comes here in %1 s")
                              .arg(double(m_options.approveAfter->count()) / 1000.0));
            QTimer::singleShot(*m_options.approveAfter, this, [this, requestId] { releaseCode(requestId); });
        } else {
            m_options.say(QStringLiteral("A sign-in code was asked for: press Enter to have it sent"));
        }
        return FakeReply::json(QJsonObject{{"request_id", requestId}});
    }
    if (method == "POST" && route == QLatin1String("/v1/desktop/code/sign_in")) {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body)
            return badRequest(QStringLiteral("A JSON object is expected."));
        auto it = m_codes.find(body->value(QLatin1String("request_id")).toString());
        // A code lives ten minutes. An id that is unknown, already used or already dropped gets
        // the same answer as one that is too old.
        if (it == m_codes.end() || it->age.elapsed() > 10 * 60 * 1000) {
            if (it != m_codes.end())
                m_codes.erase(it);
            return FakeReply::error(400, QStringLiteral("code_expired"));
        }
        // The right code typed before its release counts as wrong and uses up a try. The try that
        // reaches kCodeTries removes the request, so its answer is already "code_expired", and the
        // right code finds nothing after that.
        if (!it->released || body->value(QLatin1String("code")).toString() != it->code) {
            // A few tries per code, then it is dead.
            if (++it->tries >= kCodeTries) {
                m_codes.erase(it);
                return FakeReply::error(400, QStringLiteral("code_expired"));
            }
            return FakeReply::error(400, QStringLiteral("code_invalid"));
        }
        // Removing the entry makes the code good for one sign-in.
        m_codes.erase(it);
        m_options.say(QStringLiteral("Signed in with a code"));
        return FakeReply::json(QJsonObject{{"state", "done"}, {"token", newLogin()}});
    }
    return std::nullopt;
}

// The reference has to be a value inside m_qr. With a wait held, the entry is erased at the end,
// so a caller must not touch it afterwards. A second approval returns at once, so a timer and a
// key press for the same code do not make two logins.
void DemoService::approveQr(QrRequest &qr)
{
    if (qr.approved)
        return;
    qr.approved = true;
    qr.loginToken = newLogin();
    m_options.say(QStringLiteral("QR sign-in approved"));
    // The answers are moved out before they are called, so the timers of these waits find nothing
    // left to take. Each held wait gets the same token. With none held the entry stays and keeps
    // the token for the next wait.
    const QHash<quint64, FakeService::Answer> waiting = std::exchange(qr.waiting, {});
    for (const FakeService::Answer &answer : waiting)
        answer(FakeReply::json(QJsonObject{{"state", "done"}, {"token", qr.loginToken}}));
    // The token goes to one wait only; the request is done once it is handed over.
    if (!waiting.isEmpty()) {
        // A value in the hash does not know its key, so the entry is found by its address.
        for (auto it = m_qr.begin(); it != m_qr.end(); ++it) {
            if (&*it == &qr) {
                m_qr.erase(it);
                break;
            }
        }
    }
}

// Runs when a new QR code or sign-in code is asked for, so no timer is needed for it. The limits
// are twice the lifetimes, and a dropped entry gets the answer of an expired one, so the client
// sees no difference. An approved QR request can be collected past its lifetime; this is where
// that ends.
void DemoService::forgetOldSignIns()
{
    // QR codes nobody asks after and codes nobody typed are dropped when they are long dead.
    m_qr.removeIf([](const auto &entry) { return entry.value().age.elapsed() > 2 * kQrLifeSeconds * 1000; });
    m_codes.removeIf([](const auto &entry) { return entry.value().age.elapsed() > 20 * 60 * 1000; });
}

// Until this has run, the sign_in call refuses the code even when it is typed correctly. A second
// release returns early, so the code is announced once although both the timer and approveWaiting
// may ask for it.
void DemoService::releaseCode(const QString &requestId)
{
    auto it = m_codes.find(requestId);
    if (it == m_codes.end() || it->released)
        return;
    it->released = true;
    m_options.say(QStringLiteral("Your Quillmar sign-in code: ") + it->code);
}

// The match is exact, including case. An unknown or empty name gives nullopt instead of a default
// stage, so the caller can tell a mistyped name from "ready".
std::optional<StartStage> startStageNamed(const QString &name)
{
    if (name == QLatin1String("ready"))
        return StartStage::ready;
    if (name == QLatin1String("login-password"))
        return StartStage::loginPassword;
    if (name == QLatin1String("profile-setup"))
        return StartStage::profileSetup;
    if (name == QLatin1String("verify-email"))
        return StartStage::verifyEmail;
    if (name == QLatin1String("add-phone"))
        return StartStage::addPhone;
    return std::nullopt;
}

// "hint" is there in any case, empty when no password is set, while the two dates are left out.
// "locked" follows the start stage and not the password alone, so it ends when the unlock call
// moves the stage to ready, with the password still on.
QJsonObject DemoService::passwordState() const
{
    QJsonObject state{{"enabled", m_passwordOn}, {"hint", m_passwordOn ? m_hint : QString()},
        {"locked", m_passwordOn && m_stage == StartStage::loginPassword}, {"email_codes", m_email.has_value()}};
    if (m_passwordOn && m_resetAt)
        state.insert(QStringLiteral("reset_at"), isoTime(*m_resetAt));
    if (m_passwordOn)
        state.insert(QStringLiteral("owner_ready_at"), isoTime(m_ownerReadyAt));
    if (m_email)
        state.insert(QStringLiteral("recovery_email"), *m_email);
    return state;
}

// The world's own user stays complete; what a stage lacks is cut from this copy. Once m_stage is
// ready the fields are back without any repair.
QJsonObject DemoService::stagedMe() const
{
    QJsonObject me = m_world.meJson();
    if (m_email)
        me.insert(QStringLiteral("email"), *m_email);
    else
        me.remove(QStringLiteral("email"));
    if (m_stage == StartStage::profileSetup) {
        me.insert(QStringLiteral("profile_complete"), false);
        me.remove(QStringLiteral("username"));
    }
    if (m_stage == StartStage::addPhone) {
        me.insert(QStringLiteral("needs_phone"), true);
        me.remove(QStringLiteral("phone"));
    }
    // A number added through phoneRoute goes in last, over the world's own number and over the
    // removal for the addPhone stage.
    if (m_phone)
        me.insert(QStringLiteral("phone"), *m_phone);
    return me;
}

// The phone road: a start answer for a number that looks like one (its code is always the demo
// code, and the answer gives it away), and the verify step that takes that code.
std::optional<FakeReply> DemoService::phoneRoute(const FakeRequest &request)
{
    // Both phone roads run through here: signInRoute sends "/v1/auth/phone/" without a login,
    // signedInRoute sends "/v1/me/phone/" with one. The start step is shared, and signIn tells
    // them apart where they differ, as in the test for a number the user already has.
    const QByteArray &method = request.method;
    const QString route = request.route();
    const bool signIn = route.startsWith(QLatin1String("/v1/auth/phone/"));
    if (method != "POST" || (!signIn && !route.startsWith(QLatin1String("/v1/me/phone/"))))
        return std::nullopt;
    const std::optional<QJsonObject> body = bodyObject(request);
    if (!body)
        return badRequest(QStringLiteral("A JSON object is expected."));
    if (route.endsWith(QLatin1String("/start"))) {
        const QJsonValue phone = body->value(QLatin1String("phone"));
        // A plus and 8 to 15 digits with nothing between them: "+12345678" passes, "12345678" and
        // "+1 234 5678" do not.
        static const QRegularExpression number(QStringLiteral("^\\+[0-9]{8,15}$"));
        if (!phone.isString() || !number.match(phone.toString()).hasMatch())
            return FakeReply::error(400, QStringLiteral("invalid_phone"));
        if (!signIn && m_phone && *m_phone == phone.toString())
            return FakeReply::error(409, QStringLiteral("same_phone"));
        const QString channel = body->value(QLatin1String("channel")).toString();
        // The verify step gets an id and a code but not the number, so the number is kept here.
        // There is one place for it, shared by both roads, and a later start replaces the earlier
        // number.
        m_phoneAsked = phone.toString();
        m_options.say(QStringLiteral("The phone code is ") + kPhoneCode);
        return FakeReply::json(QJsonObject{{"request_id", QStringLiteral("demo-phone-1")},
                                           {"phone", *m_phoneAsked},
                                           {"phone_pretty", *m_phoneAsked},
                                           {"resend_in", 30},
                                           {"code_length", 6},
                                           {"channel", channel.isEmpty() ? QStringLiteral("sms") : channel},
                                           {"sms_available", true},
                                           {"whatsapp_available", true},
                                           {"dev_code", kPhoneCode}});
    }
    if (route.endsWith(QLatin1String("/verify"))) {
        // The request id is the same for each start, so it is m_phoneAsked that shows whether a
        // code was asked for at all.
        if (body->value(QLatin1String("request_id")).toString() != QLatin1String("demo-phone-1") || !m_phoneAsked)
            return FakeReply::error(400, QStringLiteral("code_expired"), QStringLiteral("Ask for a new code."));
        if (body->value(QLatin1String("code")).toString() != kPhoneCode)
            return FakeReply::error(400, QStringLiteral("wrong_code"), QStringLiteral("That code is wrong."));
        if (signIn)
            return FakeReply::json(QJsonObject{{"token", QStringLiteral("demo-phone-token")}});
        // The number and the stage are both set before stagedMe builds the answer; otherwise the
        // client would still be told "needs_phone" right after adding one.
        m_phone = m_phoneAsked;
        m_options.say(QStringLiteral("Phone number added: ") + *m_phone);
        if (m_stage == StartStage::addPhone) {
            m_stage = StartStage::ready;
            sessionReady(request);
        }
        return FakeReply::json(stagedMe());
    }
    return std::nullopt;
}

// What a scanned computer's code names, and its approval. Only tokens of the sign-in link's form
// are known; the token is never printed.
std::optional<FakeReply> DemoService::desktopQrRoute(const FakeRequest &request, const QStringList &parts)
{
    if (parts.size() < 4 || parts[1] != QLatin1String("desktop") || parts[2] != QLatin1String("qr"))
        return std::nullopt;
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9_-]{16,64}$"));
    if (!token.match(parts[3]).hasMatch())
        return std::nullopt;
    if (request.method == "GET" && parts.size() == 4)
        return FakeReply::json(QJsonObject{{"device", QStringLiteral("Office PC")}, {"platform", QStringLiteral("Windows")},
                                           {"ip", QStringLiteral("192.0.2.10")}});
    if (request.method == "POST" && parts.size() == 5 && parts[4] == QLatin1String("approve")) {
        m_options.say(QStringLiteral("A computer was signed in from the phone"));
        return FakeReply::json(QJsonObject{});
    }
    return std::nullopt;
}

// Each start stage has one step that ends it by setting m_stage to ready: the session call once
// the e-mail counts as verified, the unlock call, the new username, and for addPhone the verify
// step in phoneRoute. Each of them also leads to sessionReady, so the friend's call is armed
// whichever stage the demo began in.
std::optional<FakeReply> DemoService::stageRoute(const FakeRequest &request, const QStringList &parts)
{
    const QByteArray &method = request.method;
    const QString route = request.route();
    if (method == "POST" && route == QLatin1String("/v1/auth/session")) {
        // The first call starts the clock and the later ones read it, so the client has to keep
        // asking. With verifyAfter at 5000 ms, a call 2 s later gets 403, while one after 5 s sets
        // the stage to ready, falls through and gets the user in the same answer. With 0 the first
        // call already passes.
        if (m_stage == StartStage::verifyEmail) {
            if (!m_verifyClock) {
                m_verifyClock.emplace();
                m_verifyClock->start();
                m_options.say(QStringLiteral("The verification link counts as opened in %1 s (or press Enter)")
                                  .arg(m_options.verifyAfter.count() / 1000.0));
            }
            if (m_verifyClock->elapsed() < m_options.verifyAfter.count())
                return FakeReply::error(403, QStringLiteral("email_not_verified"));
            m_stage = StartStage::ready;
            m_options.say(QStringLiteral("E-mail verified"));
        }
        if (m_stage == StartStage::loginPassword)
            return FakeReply::error(403, QStringLiteral("password_needed"));
        // The profileSetup and addPhone stages get their user too, with the gaps stagedMe leaves,
        // but the friend's call waits until they are done.
        if (m_stage == StartStage::ready)
            sessionReady(request);
        return FakeReply::json(QJsonObject{{"user", stagedMe()}});
    }
    if (method == "GET" && route == QLatin1String("/v1/auth/password"))
        return FakeReply::json(passwordState());
    if (std::optional<FakeReply> credentials = credentialRoute(request))
        return credentials;
    if (method == "POST" && route == QLatin1String("/v1/auth/password/unlock")) {
        const std::optional<QJsonObject> body = bodyObject(request);
        const QJsonValue password = body ? body->value(QLatin1String("password")) : QJsonValue();
        if (!password.isString())
            return badRequest(QStringLiteral("\"password\" is expected."));
        if (password.toString() != m_password)
            return FakeReply::error(403, QStringLiteral("wrong_password"));
        // The password can also be checked when nothing is locked; then neither the stage nor the
        // call changes.
        if (m_stage == StartStage::loginPassword) {
            m_stage = StartStage::ready;
            sessionReady(request);
        }
        m_options.say(QStringLiteral("Login password accepted"));
        return FakeReply::json(passwordState());
    }
    if (method == "POST" && route == QLatin1String("/v1/auth/password/forgot")) {
        // The first request fixes the date. Asking again leaves it where it is, so the seven days
        // do not start over.
        if (!m_resetAt)
            m_resetAt = QDateTime::currentDateTimeUtc().addDays(7);
        m_options.say(QStringLiteral("The login password comes off in 7 days"));
        return FakeReply::json(passwordState());
    }
    if (method == "GET" && parts.size() == 3 && parts[1] == QLatin1String("usernames")) {
        const QString name = parts[2];
        static const QRegularExpression rules(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{4,31}$"));
        QJsonObject check{{"username", name}, {"available", false}};
        // The user's own name counts as taken, except during the profile setup, when stagedMe
        // hides it and the client has to be able to choose it.
        bool taken = name.compare(m_world.me.username, Qt::CaseInsensitive) == 0 && m_stage != StartStage::profileSetup;
        for (const User &user : m_world.users)
            taken = taken || name.compare(user.username, Qt::CaseInsensitive) == 0;
        // The first reason that fits wins, so the order matters: "robot" gets "bot_only", and so
        // does "bot", although it is too short as well. "anna" is "invalid", because the rule
        // wants a letter and then 4 to 31 more characters. "available" starts as false and turns
        // true only when no reason was found.
        if (name.endsWith(QLatin1String("bot"), Qt::CaseInsensitive))
            check.insert(QStringLiteral("reason"), QStringLiteral("bot_only"));
        else if (name.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0)
            check.insert(QStringLiteral("reason"), QStringLiteral("reserved"));
        else if (!rules.match(name).hasMatch())
            check.insert(QStringLiteral("reason"), QStringLiteral("invalid"));
        else if (taken)
            check.insert(QStringLiteral("reason"), QStringLiteral("taken"));
        else
            check.insert(QStringLiteral("available"), true);
        return FakeReply::json(check);
    }
    if (method == "PATCH" && route == QLatin1String("/v1/me")) {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body)
            return badRequest(QStringLiteral("A JSON object is expected."));
        // The name comes first, and an empty one returns before anything is stored, so a new "bio"
        // in the same request is not half applied. Fields that are missing or not text leave the
        // old value; longer texts are cut, not refused.
        const QJsonValue name = body->value(QLatin1String("name"));
        if (name.isString()) {
            const QString trimmed = name.toString().trimmed().left(64);
            if (trimmed.isEmpty())
                return badRequest(QStringLiteral("The name must not be empty."));
            m_world.me.name = trimmed;
        }
        if (const QJsonValue bio = body->value(QLatin1String("bio")); bio.isString())
            m_world.me.bio = bio.toString().trimmed().left(140);
        // An empty id takes the photo away. An id that is not among the world's media is passed
        // over without an error, and the old photo stays.
        if (const QJsonValue photo = body->value(QLatin1String("photo_media_id")); photo.isString()) {
            if (photo.toString().isEmpty())
                m_world.me.photoId.reset();
            else if (m_world.media.contains(photo.toString()))
                m_world.me.photoId = photo.toString();
        }
        return FakeReply::json(stagedMe());
    }
    if (method == "PUT" && route == QLatin1String("/v1/me/username")) {
        const std::optional<QJsonObject> body = bodyObject(request);
        const QJsonValue name = body ? body->value(QLatin1String("username")) : QJsonValue();
        static const QRegularExpression rules(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{4,31}$"));
        if (!name.isString() || !rules.match(name.toString()).hasMatch())
            return badRequest(QStringLiteral("5-32 characters: letters, numbers and _ , starting with a letter"));
        for (const User &user : m_world.users) {
            if (name.toString().compare(user.username, Qt::CaseInsensitive) == 0)
                return FakeReply::error(409, QStringLiteral("username_taken"));
        }
        m_world.me.username = name.toString();
        // The username is what ends the profile setup; a name sent through PATCH does not. Outside
        // that stage this is a plain change of username.
        if (m_stage == StartStage::profileSetup) {
            m_stage = StartStage::ready;
            m_options.say(QStringLiteral("Profile set up as @") + m_world.me.username);
            sessionReady(request);
        }
        return FakeReply::json(stagedMe());
    }
    return std::nullopt;
}

// Stands in for the person who would approve on another device. For the e-mail it sets the waiting
// time to 0, so the next session call passes; the stage itself is not touched here. It then goes
// on to the QR codes and sign-in codes, so one call can do both.
void DemoService::approveWaiting()
{
    if (m_verifyClock && m_stage == StartStage::verifyEmail)
        m_options.verifyAfter = std::chrono::milliseconds(0);
    // The road asked for last is the one the desktop shows: the youngest QR code against the
    // youngest code that has not been sent yet.
    std::optional<qint64> qrAge, codeAge;
    for (const QrRequest &qr : std::as_const(m_qr))
        if (!qr.approved && (!qrAge || qr.age.elapsed() < *qrAge))
            qrAge = qr.age.elapsed();
    for (const CodeRequest &code : std::as_const(m_codes))
        if (!code.released && (!codeAge || code.age.elapsed() < *codeAge))
            codeAge = code.age.elapsed();
    // With a QR code shown 30 s ago and a code asked for 5 s ago, the code is younger and is sent,
    // and the QR code stays unapproved. Equal ages go to the code. All codes not yet sent are
    // released, not just the youngest, and likewise all QR requests below.
    if (codeAge && (!qrAge || *codeAge <= *qrAge)) {
        const QStringList codes = m_codes.keys();
        for (const QString &id : codes)
            releaseCode(id);
        return;
    }
    // The keys are copied first because approveQr may erase the entry it is given, which would
    // break a loop over m_qr itself. For the same reason each secret is looked up afresh.
    const QStringList secrets = m_qr.keys();
    for (const QString &secret : secrets) {
        if (auto it = m_qr.find(secret); it != m_qr.end())
            approveQr(*it);
    }
}

// A chain in which the first route to return a reply wins and nullopt passes the request on. The
// order counts: a specific path has to stand before a general one of the same length, and
// stageRoute comes first so that the start stages are handled before the rest. parts[0] is "v1",
// so the area is parts[1].
FakeReply DemoService::signedInRoute(const FakeRequest &request, const QStringList &parts)
{
    const QByteArray &method = request.method;
    const QString area = parts.value(1);
    const QUrlQuery query(QUrl(request.path).query());

    if (std::optional<FakeReply> staged = stageRoute(request, parts))
        return std::move(*staged);
    if (std::optional<FakeReply> phone = phoneRoute(request))
        return std::move(*phone);
    if (std::optional<FakeReply> qr = desktopQrRoute(request, parts))
        return std::move(*qr);
    if (std::optional<FakeReply> groups = groupRoute(request, parts))
        return std::move(*groups);
    if (std::optional<FakeReply> people = peopleRoute(request, parts))
        return std::move(*people);
    if (std::optional<FakeReply> links = linkRoute(request, parts))
        return std::move(*links);
    if (std::optional<FakeReply> locations = locationRoute(request, parts))
        return std::move(*locations);
    if (std::optional<FakeReply> bots = botRoute(request, parts))
        return std::move(*bots);
    if (std::optional<FakeReply> own = ownBotsRoute(request, parts))
        return std::move(*own);
    if (std::optional<FakeReply> staff = staffRoute(request, parts))
        return std::move(*staff);
    if (std::optional<FakeReply> found = searchRoute(request, parts))
        return std::move(*found);
    if (std::optional<FakeReply> settings = settingsRoute(request, parts))
        return std::move(*settings);
    if (area == QLatin1String("reports") && parts.size() == 2 && method == "POST") {
        // Reports are kept by nobody here: the demo says what came in.
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body || !body->value(QLatin1String("target")).isString() || !body->value(QLatin1String("reason")).isString())
            return badRequest(QStringLiteral("\"target\" and \"reason\" are expected."));
        // Both texts go into one arg() call, which replaces the two places together. With two
        // calls in a row, a "%2" inside the client's first text would be filled in as well. The
        // lengths are cut to keep the line short.
        m_options.say(QStringLiteral("A report of a %1 came in: %2")
                          .arg(body->value(QLatin1String("target")).toString().left(20),
                               body->value(QLatin1String("reason")).toString().left(40)));
        return ok();
    }
    if (area == QLatin1String("me") && parts.size() == 2 && method == "GET")
        return FakeReply::json(m_world.meJson());
    // The home's layout: the four kinds in their usual order, "All" under its own name.
    if (area == QLatin1String("app") && parts.size() == 3 && parts[2] == QLatin1String("home") && method == "GET")
        return FakeReply::json(QJsonObject{{"filters", QJsonArray{QJsonObject{{"id", "user"}}, QJsonObject{{"id", "channel"}},
                                                                  QJsonObject{{"id", "group"}}, QJsonObject{{"id", "bot"}}}}});
    if (area == QLatin1String("me") && parts.size() == 3) {
        if (parts[2] == QLatin1String("settings") && method == "GET")
            return FakeReply::json(QJsonObject{{"last_seen_privacy", "everyone"}, {"groups_privacy", "everyone"},
                {"read_receipts", true}, {"notify_private", true}, {"notify_groups", true}, {"notify_channels", false},
                {"notify_preview", true}});
        if (parts[2] == QLatin1String("unread") && method == "GET") {
            // A chat with a mute date adds nothing to the total, however many unread messages it
            // has.
            qint64 total = 0;
            for (const Chat &chat : m_world.chats) {
                if (!chat.mutedUntil)
                    total += chat.unreadFor(m_world.me.id);
            }
            return FakeReply::json(QJsonObject{{"messages", total}});
        }
        if (parts[2] == QLatin1String("folders") && method == "GET")
            return FakeReply::json(m_world.foldersJson());
        if (parts[2] == QLatin1String("folders") && method == "PUT") {
            const std::optional<QJsonObject> body = bodyObject(request);
            const QJsonValue list = body ? body->value(QLatin1String("folders")) : QJsonValue();
            if (!list.isArray())
                return badRequest(QStringLiteral("\"folders\" is expected."));
            QList<Folder> folders;
            // Counted from the folders as they were before this request. With ids 1, 2 and 5 the
            // first new folder gets 6 and the next one 7, and a folder dropped by this very
            // request does not pass its id on to a new one.
            qint64 nextId = 1;
            for (const Folder &folder : m_world.folders)
                nextId = std::max(nextId, folder.id + 1);
            // The list sent replaces the whole old one, so a folder missing from it is gone and
            // the order is the client's. An entry without a positive id is a new folder. Chat ids
            // the world does not know are left out silently.
            for (const QJsonValue &entry : list.toArray()) {
                const QJsonObject object = entry.toObject();
                Folder folder;
                folder.id = wholeNumber(object.value(QLatin1String("id"))).value_or(0);
                if (folder.id <= 0)
                    folder.id = nextId++;
                folder.name = object.value(QLatin1String("name")).toString().left(64);
                for (const QJsonValue &id : object.value(QLatin1String("chat_ids")).toArray()) {
                    if (const std::optional<qint64> chatId = wholeNumber(id); chatId && m_world.chat(*chatId))
                        folder.chatIds.append(*chatId);
                }
                folders.append(folder);
            }
            // The world is changed before the event is built, because foldersJson reads from it;
            // the event and the answer then carry the same new list.
            m_world.folders = folders;
            QJsonObject event = m_world.foldersJson();
            event.insert(QStringLiteral("type"), QStringLiteral("folders"));
            broadcast(event);
            return FakeReply::json(m_world.foldersJson());
        }
    }
    if (area == QLatin1String("desktop") && parts.size() == 3 && parts[2] == QLatin1String("log_out")
        && method == "POST") {
        // signedIn has already accepted this header, so the token starts after its seven
        // characters. Other logins stay valid, and the next request with this one gets 401.
        const QByteArray header = request.header("Authorization").value_or(QByteArray());
        m_logins.remove(QString::fromLatin1(header.mid(7)));
        m_options.say(QStringLiteral("Signed out"));
        return ok();
    }
    if (area == QLatin1String("desktop") && parts.size() >= 4 && parts[2] == QLatin1String("qr")) {
        // The phone's side of a QR sign-in: what asks, and its approval.
        for (auto it = m_qr.begin(); it != m_qr.end(); ++it) {
            if (it->qrToken != parts[3])
                continue;
            if (parts.size() == 4 && method == "GET")
                return FakeReply::json(
                    QJsonObject{{"device", it->device}, {"platform", "Windows"}, {"ip", "127.0.0.1"}});
            if (parts.size() == 5 && parts[4] == QLatin1String("approve") && method == "POST") {
                approveQr(*it);
                return ok();
            }
        }
        return notFound(request);
    }
    // storyRoute is asked only for its own area. A plain POST that it does not claim falls to
    // postStory below.
    if (std::optional<FakeReply> stories = area == QLatin1String("stories") ? storyRoute(request, parts) : std::nullopt)
        return std::move(*stories);
    if (area == QLatin1String("stories") && parts.size() == 2 && method == "POST")
        return postStory(request);
    if (area == QLatin1String("channels") && parts.size() == 2 && method == "GET")
        return FakeReply::json(QJsonArray{});
    // Lookups by name and by link: people by username, public channels by "@" + username or id,
    // and one public channel the user has not joined ("demo_channel", invite "demo-join"), which
    // the join calls add to the list.
    if (area == QLatin1String("users") && parts.size() == 4 && parts[2] == QLatin1String("by-username") && method == "GET") {
        const QString name = QUrl::fromPercentEncoding(parts[3].toUtf8());
        if (m_world.me.username.compare(name, Qt::CaseInsensitive) == 0)
            return FakeReply::json(m_world.userJson(m_world.me));
        for (const User &user : std::as_const(m_world.users))
            if (user.username.compare(name, Qt::CaseInsensitive) == 0)
                return FakeReply::json(m_world.userJson(user));
        return FakeReply::error(404, QStringLiteral("not_found"));
    }
    if (area == QLatin1String("channels") && parts.size() == 3 && method == "GET") {
        // The reference may come encoded: "%40demo_channel" is read as "@demo_channel". A leading
        // "@" means a username, compared without regard to case; anything else has to equal the
        // id's digits.
        const QString reference = QUrl::fromPercentEncoding(parts[2].toUtf8());
        const bool byName = reference.startsWith(QLatin1Char('@'));
        for (const Chat &chat : std::as_const(m_world.chats)) {
            if (chat.type != QLatin1String("channel"))
                continue;
            const bool match = byName ? chat.username && chat.username->compare(reference.mid(1), Qt::CaseInsensitive) == 0
                                      : QString::number(chat.id) == reference;
            if (match)
                return FakeReply::json(channelPreviewJson(chat, true));
        }
        // Reached only when no channel in the list matched. Once joined, the spare channel is
        // found in the loop above and reported as a member's, so is_member can be false here.
        const Chat spare = spareChannel();
        if ((byName && reference.mid(1).compare(*spare.username, Qt::CaseInsensitive) == 0)
            || QString::number(spare.id) == reference)
            return FakeReply::json(channelPreviewJson(spare, false));
        return FakeReply::error(404, QStringLiteral("not_found"));
    }
    if (area == QLatin1String("invites") && parts.size() >= 3) {
        if (parts[2] != QLatin1String("demo-join"))
            return FakeReply::error(404, QStringLiteral("invite_not_found"), QStringLiteral("This invite link is invalid or was reset."));
        // Whether the user is a member is read from the world's list, not from this fresh copy.
        // Using the invite twice does no harm, as joinSpare then returns the chat that is there.
        const Chat spare = spareChannel();
        const bool member = m_world.chat(spare.id) != nullptr;
        if (parts.size() == 3 && method == "GET")
            return FakeReply::json(QJsonObject{{"chat_id", spare.id}, {"title", spare.title}, {"description", spare.description},
                                               {"already_member", member}, {"type", spare.type}, {"member_count", spare.memberCount}});
        if (parts.size() == 4 && parts[3] == QLatin1String("use") && method == "POST")
            return FakeReply::json(QJsonObject{{"chat", m_world.chatJson(joinSpare())}});
    }
    // Has to stand before the general chats branch: until the first join the channel is not in the
    // world, and that branch would answer "chat_not_found".
    if (area == QLatin1String("chats") && parts.size() == 4 && parts[3] == QLatin1String("join") && method == "POST"
        && parts[2] == QString::number(spareChannel().id))
        return FakeReply::json(m_world.chatJson(joinSpare()));
    // People by phone number (each demo person has a made-up one), the invite progress and the
    // invitations made.
    if (area == QLatin1String("users") && parts.size() == 3 && parts[2] == QLatin1String("by-phone") && method == "GET") {
        // Has to stand before the branch for a single user, which also takes three parts and would
        // read "by-phone" as an id. Only digits are compared, so "+1 23-45" and "12345" name the
        // same person. A query without digits finds nobody, and bots are left out.
        QString digits;
        for (QChar c : query.queryItemValue(QStringLiteral("phone"), QUrl::FullyDecoded))
            if (c.isDigit())
                digits += c;
        const auto digitsOf = [](const QString &phone) { return QString(phone).remove(QRegularExpression(QStringLiteral("[^0-9]"))); };
        if (!digits.isEmpty() && digits == digitsOf(phoneOf(m_world.me.id)))
            return FakeReply::json(m_world.userJson(m_world.me));
        for (const User &user : std::as_const(m_world.users))
            if (!user.bot && !digits.isEmpty() && digits == digitsOf(phoneOf(user.id))) {
                QJsonObject json = m_world.userJson(user);
                json.insert(QStringLiteral("phone"), phoneOf(user.id));
                return FakeReply::json(json);
            }
        return FakeReply::error(404, QStringLiteral("not_found"));
    }
    if (area == QLatin1String("friends") && parts.size() == 3 && parts[2] == QLatin1String("invites") && method == "GET") {
        // The test for an empty array stops after the first person who is not a bot, so "joined"
        // is 1 at most and stays below "next_at".
        QJsonArray people;
        for (const User &user : std::as_const(m_world.users))
            if (!user.bot && people.isEmpty())
                people.append(m_world.userJson(user));
        return FakeReply::json(QJsonObject{{"code", "demofriend"}, {"joined", people.size()}, {"level", 0},
                                           {"next_at", 3}, {"next_name", "Bronze star"}, {"people", people}});
    }
    if (area == QLatin1String("friends") && parts.size() == 3 && parts[2] == QLatin1String("invited") && method == "POST")
        return ok();
    if (std::optional<FakeReply> blocking = blockRoute(request, parts))
        return std::move(*blocking);
    if (area == QLatin1String("users")) {
        if (parts.size() == 2 && method == "GET") {
            QJsonArray list;
            // Ids without a user are skipped, so the list can be shorter than the one asked for,
            // and the client has to match the entries by id.
            for (const QString &id :
                query.queryItemValue(QStringLiteral("ids")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (const User *user = m_world.user(id.toLongLong()))
                    list.append(m_world.userJson(*user));
            }
            return FakeReply::json(list);
        }
        if (parts.size() == 3 && method == "GET") {
            if (const User *user = m_world.user(parts[2].toLongLong()))
                return FakeReply::json(m_world.userJson(*user, true));
            return FakeReply::error(404, QStringLiteral("not_found"));
        }
    }
    if (area == QLatin1String("emoji") && parts.size() == 2 && method == "GET") {
        // Only the ids the demo knows are answered; the client keeps the others' fallback text.
        QJsonArray list;
        for (const QString &id :
            query.queryItemValue(QStringLiteral("ids")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const auto found = m_world.customEmoji.constFind(QUrl::fromPercentEncoding(id.toUtf8()));
            if (found != m_world.customEmoji.cend())
                list.append(m_world.customEmojiJson(*found));
        }
        return FakeReply::json(list);
    }
    if (area == QLatin1String("stickers"))
        seedPanels(); // the panel's sets come first in the user's list
    if (std::optional<FakeReply> packs = m_stickers.route(request, parts, m_stickerSets))
        return std::move(*packs);
    if (std::optional<FakeReply> packs = ownPackRoute(request, parts))
        return std::move(*packs);
    if (std::optional<FakeReply> panels = panelRoute(request, parts))
        return std::move(*panels);
    if (area == QLatin1String("media"))
        return parts.value(2) == QLatin1String("uploads") ? uploadRoute(request, parts) : mediaRoute(request, parts);
    if (std::optional<FakeReply> mine = myChatsRoute(request, parts))
        return std::move(*mine);
    if (area == QLatin1String("chats")) {
        if (parts.size() == 2 && method == "GET") {
            QJsonArray list;
            for (const Chat &chat : m_world.chats)
                list.append(m_world.chatJson(chat));
            return FakeReply::json(list);
        }
        if (parts.size() == 3 && (parts[2] == QLatin1String("away") || parts[2] == QLatin1String("unavailable"))
            && method == "GET")
            return FakeReply::json(QJsonArray{});
        if (parts.size() == 3 && parts[2] == QLatin1String("private") && method == "POST") {
            const std::optional<QJsonObject> body = bodyObject(request);
            // A missing body, a missing id and an unknown user all end as a null user and share
            // the 404 below.
            const std::optional<qint64> userId
                = body ? wholeNumber(body->value(QLatin1String("user_id"))) : std::nullopt;
            const User *user = userId ? m_world.user(*userId) : nullptr;
            if (!user)
                return FakeReply::error(404, QStringLiteral("user_not_found"));
            // A private chat with oneself is the notes chat. The flag is compared along with the
            // peer, so the two sorts are not mixed up, and asking again for the same person
            // returns the existing chat instead of a second one.
            const bool notes = user->id == m_world.me.id;
            for (const Chat &chat : m_world.chats) {
                if (chat.peerId == user->id && chat.notes == notes)
                    return FakeReply::json(m_world.chatJson(chat));
            }
            Chat chat;
            // One above the highest id in the list: with chats 3 and 7 the new one gets 8. An
            // empty list gives 1.
            qint64 id = 1;
            for (const Chat &other : m_world.chats)
                id = std::max(id, other.id + 1);
            chat.id = id;
            chat.type = QStringLiteral("private");
            chat.peerId = user->id;
            chat.notes = notes;
            chat.title = user->name;
            chat.memberCount = notes ? 1 : 2;
            m_world.chats.append(chat);
            return FakeReply::json(m_world.chatJson(m_world.chats.last()));
        }
        if (parts.size() == 3 && parts[2] == QLatin1String("mute") && method == "POST") {
            const std::optional<QJsonObject> body = bodyObject(request);
            if (!body || !body->value(QLatin1String("muted")).isBool())
                return badRequest(QStringLiteral("\"muted\" is expected."));
            std::optional<QDateTime> until;
            if (body->value(QLatin1String("muted")).toBool()) {
                // A positive number of hours is counted from now: 8 hours add 28800 seconds. It is
                // capped at 87600 hours, ten years of 365 days, which also keeps the product
                // small. Without hours, or with 0 or less, the mute runs to the fixed date that
                // stands for "for good". For an unmute "until" stays empty and clears the date.
                const std::optional<qint64> hours = wholeNumber(body->value(QLatin1String("for_hours")));
                until = hours && *hours > 0
                    ? QDateTime::currentDateTimeUtc().addSecs(std::min<qint64>(*hours, 24 * 3650) * 3600)
                    : QDateTime(QDate(2099, 12, 31), QTime(0, 0), Qt::UTC);
            }
            // Just the chats that were found are changed and named in the answer, so an unknown id
            // or one that is not a number does not fail the whole request.
            QJsonArray ids;
            for (const QJsonValue &id : body->value(QLatin1String("chat_ids")).toArray()) {
                if (Chat *chat = m_world.chat(wholeNumber(id).value_or(0))) {
                    chat->mutedUntil = until;
                    ids.append(chat->id);
                }
            }
            // The caller and the connected clients get the same content; the event only adds its
            // type. "muted_until" is null after an unmute, not left out.
            QJsonObject answer{{"chat_ids", ids}, {"muted_until", until ? QJsonValue(isoTime(*until)) : QJsonValue()}};
            QJsonObject event = answer;
            event.insert(QStringLiteral("type"), QStringLiteral("chats_muted"));
            broadcast(event);
            return FakeReply::json(answer);
        }
        bool isNumber = false;
        const qint64 chatId = parts.value(2).toLongLong(&isNumber);
        if (isNumber) {
            Chat *chat = m_world.chat(chatId);
            // The public channel not joined yet shows its posts to a preview.
            if (!chat && chatId == spareChannel().id && method == "GET" && parts.size() == 4
                && parts[3] == QLatin1String("messages")) {
                // chatRoute takes the chat by reference, so it gets a local copy that is gone
                // after the call. That is enough for reading; a change made to it would not last,
                // which is why the branch is limited to GET.
                Chat spare = spareChannel();
                return chatRoute(request, spare, parts.mid(3));
            }
            if (!chat)
                return FakeReply::error(404, QStringLiteral("chat_not_found"));
            // mid(3) drops "v1", "chats" and the id, so chatRoute sees "messages" alone for
            // "/v1/chats/12/messages" and an empty list for the chat itself.
            return chatRoute(request, *chat, parts.mid(3));
        }
    }
    if (area == QLatin1String("calls"))
        return callRoute(request, parts);
    // Whatever no branch has claimed ends here, including known areas with a method or a number of
    // parts that they do not take.
    return notFound(request);
}

} // namespace quillmar::demo
