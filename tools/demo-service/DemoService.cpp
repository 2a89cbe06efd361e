#include "DemoService.h"

#include "DemoPictures.h"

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

using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

namespace {

// The kind of a message that carries an uploaded media of this kind.
QString messageKindOf(const QString &mediaKind)
{
    static const QStringList kinds{"photo", "video", "voice", "audio", "file"};
    if (mediaKind == QLatin1String("note"))
        return QStringLiteral("video");
    return kinds.contains(mediaKind) ? mediaKind : QStringLiteral("file");
}

// The entity objects of a request, each with a text "type" and whole "offset" and "length".
QJsonArray entitiesOf(const QJsonValue &value)
{
    QJsonArray kept;
    for (const QJsonValue &entity : value.toArray()) {
        const QJsonObject object = entity.toObject();
        if (object.value(QLatin1String("type")).isString() && object.value(QLatin1String("offset")).isDouble()
            && object.value(QLatin1String("length")).isDouble() && kept.size() < 100)
            kept.append(object);
    }
    return kept;
}


constexpr qint64 kLargestUpload = 64 * 1024 * 1024;
constexpr qint64 kPiece = 512 * 1024;
constexpr int kQrLifeSeconds = 120;
constexpr int kCodeTries = 5;
constexpr std::chrono::seconds kLongPoll{25};

QByteArray compact(const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

FakeReply ok()
{
    return FakeReply::json(QJsonObject{});
}

FakeReply badRequest(const QString &detail)
{
    return FakeReply::error(400, QStringLiteral("bad_request"), detail);
}

// The request's body as an object; none when it is not one.
std::optional<QJsonObject> bodyObject(const FakeRequest &request)
{
    const QJsonValue value = request.json();
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble() || value.toDouble() != double(value.toInteger()))
        return std::nullopt;
    return value.toInteger();
}

// A decimal number of the query, when given: none when absent, an error when not a number.
bool queryNumber(const QUrlQuery &query, const QString &key, std::optional<qint64> &out)
{
    if (!query.hasQueryItem(key))
        return true;
    bool okay = false;
    const qint64 value = query.queryItemValue(key).toLongLong(&okay);
    if (!okay)
        return false;
    out = value;
    return true;
}

QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return QString::fromLatin1(raw.toHex());
}

QByteArray previewOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.scaled(QSize(160, 160), Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "JPEG", 86);
    return bytes;
}

// The file part of a multipart/form-data body: its bytes, type and file name.
struct FilePart {
    QByteArray bytes;
    QString mime;
    QString name;
};

// The text of a named part of a multipart/form-data body ("waveform", "duration_ms"); empty
// when there is none.
QString textPartOf(const FakeRequest &request, const QByteArray &name)
{
    const QByteArray marker = "name=\"" + name + "\"";
    const qsizetype at = request.body.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = request.body.indexOf("\r\n\r\n", at);
    if (start < 0)
        return {};
    const qsizetype end = request.body.indexOf("\r\n--", start + 4);
    return QString::fromUtf8(request.body.mid(start + 4, end < 0 ? -1 : end - start - 4)).left(2000);
}

// A voice recording's levels as the client sends them ("3,17,31"): whole numbers 0..31, at most
// 200; anything else is left out.
QList<qint64> levelsOf(const QString &text)
{
    QList<qint64> levels;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 level = piece.trimmed().toLongLong(&ok);
        if (ok && level >= 0 && level <= 31 && levels.size() < 200)
            levels.append(level);
    }
    return levels;
}

std::optional<FilePart> filePartOf(const FakeRequest &request)
{
    const QByteArray type = request.header("Content-Type").value_or(QByteArray());
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return std::nullopt;
    QByteArray boundary = type.mid(at + 9).split(';').value(0).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    qsizetype from = body.indexOf(delimiter);
    while (from >= 0) {
        const qsizetype partStart = from + delimiter.size() + 2; // after the CRLF
        const qsizetype next = body.indexOf("\r\n" + delimiter, partStart);
        if (next < 0 || partStart > body.size())
            return std::nullopt;
        const QByteArray part = body.mid(partStart, next - partStart);
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            FilePart file;
            bool isFile = false;
            for (const QByteArray &line : part.left(headEnd).split('\n')) {
                const QByteArray header = line.trimmed();
                const QByteArray lower = header.toLower();
                if (lower.startsWith("content-disposition:")) {
                    isFile = lower.contains("name=\"file\"");
                    const qsizetype nameAt = header.indexOf("filename=\"");
                    if (nameAt >= 0) {
                        const qsizetype end = header.indexOf('"', nameAt + 10);
                        file.name = QString::fromUtf8(header.mid(nameAt + 10, end < 0 ? -1 : end - nameAt - 10));
                    }
                } else if (lower.startsWith("content-type:")) {
                    file.mime = QString::fromLatin1(header.mid(13).trimmed());
                }
            }
            if (isFile) {
                file.bytes = part.mid(headEnd + 4);
                return file;
            }
        }
        from = next + 2;
    }
    return std::nullopt;
}

} // namespace

DemoService::DemoService(World world, Options options, QObject *parent)
    : QObject(parent), m_world(std::move(world)), m_options(std::move(options)), m_server(m_options.port, this),
      m_stage(m_options.stage)
{
    if (!m_options.say)
        m_options.say = [](const QString &) {};
    m_server.setRecording(false);
    m_server.setKeptBodyLimit(kLargestUpload + 1024 * 1024);
    m_server.otherwise([this](const FakeRequest &request, FakeService::Answer answer) { route(request, answer); });
    connect(&m_server, &FakeService::webSocketConnected, this, &DemoService::onSocket);
    connect(&m_server, &FakeService::webSocketMessage, this, &DemoService::onFrame);
    m_lively.setInterval(m_options.livelyEvery);
    connect(&m_lively, &QTimer::timeout, this, &DemoService::livelyTick);
    if (m_world.livelyChatId)
        m_lively.start();
    seedBots();
    // The seed's history, the newest call with the highest id.
    for (const PastCall &past : m_world.pastCalls) {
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
    const Chat spare = spareChannel();
    if (Chat *known = m_world.chat(spare.id))
        return *known;
    m_world.chats.append(spare);
    return m_world.chats.last();
}

namespace {

// A frame or body as the log keeps it: passwords and tokens are hidden.
QJsonObject withoutSecrets(QJsonObject object)
{
    for (const char *key : {"token", "password", "new_password", "current_password", "login_token"})
        if (object.contains(QLatin1String(key)))
            object.insert(QLatin1String(key), QStringLiteral("(hidden)"));
    return object;
}

} // namespace

bool DemoService::isControlPeer(const QHostAddress &peer)
{
    bool mapped = false;
    const quint32 v4 = peer.toIPv4Address(&mapped); // also an IPv4 address written as IPv6
    if (mapped)
        return (v4 >> 24) == 127;
    return peer == QHostAddress(QHostAddress::LocalHostIPv6);
}

FakeReply DemoService::logRoute(const FakeRequest &request) const
{
    if (!isControlPeer(request.peer))
        return FakeReply::error(403, QStringLiteral("forbidden"), QStringLiteral("Only this machine may read the log."));
    if (request.method != "GET")
        return FakeReply::error(405, QStringLiteral("method_not_allowed"));
    return FakeReply::json(QJsonObject{{"entries", m_log}});
}

void DemoService::note(QJsonObject entry)
{
    if (m_log.size() >= kLogLimit)
        m_log.removeFirst();
    m_log.append(entry);
}

void DemoService::route(const FakeRequest &request, FakeService::Answer answer)
{
    if (request.route() == QLatin1String("/_demo/log")) {
        answer(logRoute(request));
        return;
    }
    {
        QJsonObject entry{{"kind", "request"}, {"method", QString::fromLatin1(request.method)}, {"path", request.path},
                          {"length", request.bodyLength}};
        const QByteArray type = request.header("Content-Type").value_or(QByteArray()).toLower();
        entry.insert("content_type", QString::fromLatin1(type));
        constexpr qint64 kBodyKept = 64 * 1024;
        if ((type.contains("json") || type.startsWith("text/")) && request.bodyKept && request.body.size() <= kBodyKept) {
            const QJsonDocument json = QJsonDocument::fromJson(request.body);
            entry.insert("body", json.isObject() ? QString::fromUtf8(compact(withoutSecrets(json.object())))
                                                 : QString::fromUtf8(request.body));
        }
        note(entry);
    }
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
    const QStringList parts = request.route().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.value(0) != QLatin1String("v1")) {
        answer(notFound(request));
        return;
    }
    // Custom emoji files are fetched without sign-in, as the client's plain GET does.
    if (request.method == "GET" && parts.size() == 4 && parts[1] == QLatin1String("emoji")
        && parts[2] == QLatin1String("files")) {
        for (const CustomEmoji &emoji : std::as_const(m_world.customEmoji)) {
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
    for (QString &part : parts) {
        if (opaque.match(part).hasMatch())
            part = QStringLiteral("…");
    }
    std::fprintf(stderr, "demo: no such operation: %s %s\n", request.method.left(16).constData(),
        parts.join(QLatin1Char('/')).toUtf8().constData());
    std::fflush(stderr);
    return FakeReply::error(404, QStringLiteral("not_found"));
}

bool DemoService::signedIn(const FakeRequest &request) const
{
    const QByteArray header = request.header("Authorization").value_or(QByteArray());
    if (!header.startsWith("Bearer "))
        return false;
    return m_logins.contains(QString::fromLatin1(header.mid(7)));
}

QString DemoService::newLogin()
{
    const QString token = QStringLiteral("demo-login-") + randomHex(24);
    m_logins.insert(token);
    return token;
}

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

std::optional<FakeReply> DemoService::signInRoute(const FakeRequest &request, FakeService::Answer &answer)
{
    const QString route = request.route();
    const QByteArray &method = request.method;
    if (method == "GET" && route == QLatin1String("/v1/auth/options"))
        return FakeReply::json(QJsonObject{{"phone", true}, {"email", false}, {"google", false}});
    if (method == "POST" && route == QLatin1String("/v1/debug/log"))
        return ok();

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
        if (it == m_qr.end() || (!it->approved && it->age.elapsed() > kQrLifeSeconds * 1000)) {
            if (it != m_qr.end())
                m_qr.erase(it);
            return FakeReply::json(QJsonObject{{"state", "expired"}});
        }
        if (it->approved) {
            const QString token = it->loginToken;
            m_qr.erase(it);
            return FakeReply::json(QJsonObject{{"state", "done"}, {"token", token}});
        }
        const quint64 poll = m_nextPoll++;
        it->waiting.insert(poll, answer);
        QTimer::singleShot(kLongPoll, this, [this, secret, poll] {
            auto waited = m_qr.find(secret);
            if (waited == m_qr.end())
                return;
            if (const FakeService::Answer held = waited->waiting.take(poll))
                held(FakeReply::json(QJsonObject{{"state", "waiting"}}));
        });
        answer = nullptr;
        return std::nullopt;
    }
    if (method == "POST" && route == QLatin1String("/v1/desktop/code")) {
        const std::optional<QJsonObject> body = bodyObject(request);
        const QJsonValue phone = body ? body->value(QLatin1String("phone")) : QJsonValue();
        if (!phone.isString() || phone.toString().trimmed().size() < 5)
            return FakeReply::error(400, QStringLiteral("invalid_phone"), QStringLiteral("Enter your phone number."));
        forgetOldSignIns();
        const QString requestId = randomHex(12);
        CodeRequest code;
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
        if (it == m_codes.end() || it->age.elapsed() > 10 * 60 * 1000) {
            if (it != m_codes.end())
                m_codes.erase(it);
            return FakeReply::error(400, QStringLiteral("code_expired"));
        }
        if (!it->released || body->value(QLatin1String("code")).toString() != it->code) {
            // A few tries per code, then it is dead.
            if (++it->tries >= kCodeTries) {
                m_codes.erase(it);
                return FakeReply::error(400, QStringLiteral("code_expired"));
            }
            return FakeReply::error(400, QStringLiteral("code_invalid"));
        }
        m_codes.erase(it);
        m_options.say(QStringLiteral("Signed in with a code"));
        return FakeReply::json(QJsonObject{{"state", "done"}, {"token", newLogin()}});
    }
    return std::nullopt;
}

void DemoService::approveQr(QrRequest &qr)
{
    if (qr.approved)
        return;
    qr.approved = true;
    qr.loginToken = newLogin();
    m_options.say(QStringLiteral("QR sign-in approved"));
    const QHash<quint64, FakeService::Answer> waiting = std::exchange(qr.waiting, {});
    for (const FakeService::Answer &answer : waiting)
        answer(FakeReply::json(QJsonObject{{"state", "done"}, {"token", qr.loginToken}}));
    // The token goes to one wait only; the request is done once it is handed over.
    if (!waiting.isEmpty()) {
        for (auto it = m_qr.begin(); it != m_qr.end(); ++it) {
            if (&*it == &qr) {
                m_qr.erase(it);
                break;
            }
        }
    }
}

void DemoService::forgetOldSignIns()
{
    // QR codes nobody asks after and codes nobody typed are dropped when they are long dead.
    m_qr.removeIf([](const auto &entry) { return entry.value().age.elapsed() > 2 * kQrLifeSeconds * 1000; });
    m_codes.removeIf([](const auto &entry) { return entry.value().age.elapsed() > 20 * 60 * 1000; });
}

void DemoService::releaseCode(const QString &requestId)
{
    auto it = m_codes.find(requestId);
    if (it == m_codes.end() || it->released)
        return;
    it->released = true;
    m_options.say(QStringLiteral("Your Quillmar sign-in code: ") + it->code);
}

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
    return std::nullopt;
}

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
    return me;
}

std::optional<FakeReply> DemoService::stageRoute(const FakeRequest &request, const QStringList &parts)
{
    const QByteArray &method = request.method;
    const QString route = request.route();
    if (method == "POST" && route == QLatin1String("/v1/auth/session")) {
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
        if (m_stage == StartStage::loginPassword) {
            m_stage = StartStage::ready;
            sessionReady(request);
        }
        m_options.say(QStringLiteral("Login password accepted"));
        return FakeReply::json(passwordState());
    }
    if (method == "POST" && route == QLatin1String("/v1/auth/password/forgot")) {
        if (!m_resetAt)
            m_resetAt = QDateTime::currentDateTimeUtc().addDays(7);
        m_options.say(QStringLiteral("The login password comes off in 7 days"));
        return FakeReply::json(passwordState());
    }
    if (method == "GET" && parts.size() == 3 && parts[1] == QLatin1String("usernames")) {
        const QString name = parts[2];
        static const QRegularExpression rules(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{4,31}$"));
        QJsonObject check{{"username", name}, {"available", false}};
        bool taken = name.compare(m_world.me.username, Qt::CaseInsensitive) == 0 && m_stage != StartStage::profileSetup;
        for (const User &user : m_world.users)
            taken = taken || name.compare(user.username, Qt::CaseInsensitive) == 0;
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
        const QJsonValue name = body->value(QLatin1String("name"));
        if (name.isString()) {
            const QString trimmed = name.toString().trimmed().left(64);
            if (trimmed.isEmpty())
                return badRequest(QStringLiteral("The name must not be empty."));
            m_world.me.name = trimmed;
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
        if (m_stage == StartStage::profileSetup) {
            m_stage = StartStage::ready;
            m_options.say(QStringLiteral("Profile set up as @") + m_world.me.username);
            sessionReady(request);
        }
        return FakeReply::json(stagedMe());
    }
    return std::nullopt;
}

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
    if (codeAge && (!qrAge || *codeAge <= *qrAge)) {
        const QStringList codes = m_codes.keys();
        for (const QString &id : codes)
            releaseCode(id);
        return;
    }
    const QStringList secrets = m_qr.keys();
    for (const QString &secret : secrets) {
        if (auto it = m_qr.find(secret); it != m_qr.end())
            approveQr(*it);
    }
}

FakeReply DemoService::signedInRoute(const FakeRequest &request, const QStringList &parts)
{
    const QByteArray &method = request.method;
    const QString area = parts.value(1);
    const QUrlQuery query(QUrl(request.path).query());

    if (std::optional<FakeReply> staged = stageRoute(request, parts))
        return std::move(*staged);
    if (std::optional<FakeReply> people = peopleRoute(request, parts))
        return std::move(*people);
    if (std::optional<FakeReply> links = linkRoute(request, parts))
        return std::move(*links);
    if (std::optional<FakeReply> bots = botRoute(request, parts))
        return std::move(*bots);
    if (area == QLatin1String("reports") && parts.size() == 2 && method == "POST") {
        // Reports are kept by nobody here: the demo says what came in.
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body || !body->value(QLatin1String("target")).isString() || !body->value(QLatin1String("reason")).isString())
            return badRequest(QStringLiteral("\"target\" and \"reason\" are expected."));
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
            qint64 nextId = 1;
            for (const Folder &folder : m_world.folders)
                nextId = std::max(nextId, folder.id + 1);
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
            m_world.folders = folders;
            QJsonObject event = m_world.foldersJson();
            event.insert(QStringLiteral("type"), QStringLiteral("folders"));
            broadcast(event);
            return FakeReply::json(m_world.foldersJson());
        }
    }
    if (area == QLatin1String("desktop") && parts.size() == 3 && parts[2] == QLatin1String("log_out")
        && method == "POST") {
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
    if (area == QLatin1String("stories") && parts.size() == 2 && method == "GET")
        return FakeReply::json(QJsonArray{});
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
        const Chat spare = spareChannel();
        if ((byName && reference.mid(1).compare(*spare.username, Qt::CaseInsensitive) == 0)
            || QString::number(spare.id) == reference)
            return FakeReply::json(channelPreviewJson(spare, false));
        return FakeReply::error(404, QStringLiteral("not_found"));
    }
    if (area == QLatin1String("invites") && parts.size() >= 3) {
        if (parts[2] != QLatin1String("demo-join"))
            return FakeReply::error(404, QStringLiteral("invite_not_found"), QStringLiteral("This invite link is invalid or was reset."));
        const Chat spare = spareChannel();
        const bool member = m_world.chat(spare.id) != nullptr;
        if (parts.size() == 3 && method == "GET")
            return FakeReply::json(QJsonObject{{"chat_id", spare.id}, {"title", spare.title}, {"description", spare.description},
                                               {"already_member", member}, {"type", spare.type}, {"member_count", spare.memberCount}});
        if (parts.size() == 4 && parts[3] == QLatin1String("use") && method == "POST")
            return FakeReply::json(QJsonObject{{"chat", m_world.chatJson(joinSpare())}});
    }
    if (area == QLatin1String("chats") && parts.size() == 4 && parts[3] == QLatin1String("join") && method == "POST"
        && parts[2] == QString::number(spareChannel().id))
        return FakeReply::json(m_world.chatJson(joinSpare()));
    // People by phone number (each demo person has a made-up one), the invite progress and the
    // invitations made.
    if (area == QLatin1String("users") && parts.size() == 3 && parts[2] == QLatin1String("by-phone") && method == "GET") {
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
    if (std::optional<FakeReply> panels = panelRoute(request, parts))
        return std::move(*panels);
    if (area == QLatin1String("media"))
        return parts.value(2) == QLatin1String("uploads") ? uploadRoute(request, parts) : mediaRoute(request, parts);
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
            const std::optional<qint64> userId
                = body ? wholeNumber(body->value(QLatin1String("user_id"))) : std::nullopt;
            const User *user = userId ? m_world.user(*userId) : nullptr;
            if (!user)
                return FakeReply::error(404, QStringLiteral("user_not_found"));
            const bool notes = user->id == m_world.me.id;
            for (const Chat &chat : m_world.chats) {
                if (chat.peerId == user->id && chat.notes == notes)
                    return FakeReply::json(m_world.chatJson(chat));
            }
            Chat chat;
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
                const std::optional<qint64> hours = wholeNumber(body->value(QLatin1String("for_hours")));
                until = hours && *hours > 0
                    ? QDateTime::currentDateTimeUtc().addSecs(std::min<qint64>(*hours, 24 * 3650) * 3600)
                    : QDateTime(QDate(2099, 12, 31), QTime(0, 0), Qt::UTC);
            }
            QJsonArray ids;
            for (const QJsonValue &id : body->value(QLatin1String("chat_ids")).toArray()) {
                if (Chat *chat = m_world.chat(wholeNumber(id).value_or(0))) {
                    chat->mutedUntil = until;
                    ids.append(chat->id);
                }
            }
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
                Chat spare = spareChannel();
                return chatRoute(request, spare, parts.mid(3));
            }
            if (!chat)
                return FakeReply::error(404, QStringLiteral("chat_not_found"));
            return chatRoute(request, *chat, parts.mid(3));
        }
    }
    if (area == QLatin1String("calls"))
        return callRoute(request, parts);
    return notFound(request);
}

QJsonObject DemoService::callJson(const Call &call) const
{
    const qint64 caller = call.outgoing ? m_world.me.id : call.peerId;
    const qint64 callee = call.outgoing ? call.peerId : m_world.me.id;
    QJsonObject record{{"id", call.id}, {"caller_id", caller}, {"callee_id", callee},
        {"state", call.state}, {"video", call.video}, {"outgoing", call.outgoing}, {"created_at", isoTime(call.createdAt)},
        {"duration", call.duration}};
    if (const User *peer = m_world.user(call.peerId))
        record.insert(QStringLiteral("peer"), m_world.userJson(*peer));
    if (!call.endReason.isEmpty())
        record.insert(QStringLiteral("end_reason"), call.endReason);
    return record;
}

void DemoService::endCall(qint64 callId, const QString &reason)
{
    auto found = m_calls.find(callId);
    if (found == m_calls.end() || found->state == QLatin1String("ended"))
        return;
    found->state = QStringLiteral("ended");
    found->endReason = reason;
    if (found->answeredAt)
        found->duration = found->answeredAt->secsTo(QDateTime::currentDateTimeUtc());
    broadcast(QJsonObject{{"type", "call_ended"}, {"call", callJson(*found)}});

    // The call's entry in the private chat, from the one who placed it.
    Chat *chat = nullptr;
    for (Chat &candidate : m_world.chats) {
        if (candidate.type == QLatin1String("private") && candidate.peerId == found->peerId)
            chat = &candidate;
    }
    if (!chat)
        return;
    QString how = QStringLiteral("missed");
    if (found->answeredAt && reason == QLatin1String("ended"))
        how = QStringLiteral("completed");
    else if (reason == QLatin1String("declined") || reason == QLatin1String("busy") || reason == QLatin1String("failed"))
        how = reason;
    const QJsonObject entry{{"action", "call"}, {"video", found->video}, {"duration", found->duration}, {"reason", how}};
    Message &message = m_world.append(*chat, found->outgoing ? m_world.me.id : found->peerId,
                                      QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)),
                                      QDateTime::currentDateTimeUtc());
    message.kind = QStringLiteral("service");
    broadcast(QJsonObject{{"type", "message"}, {"message", m_world.messageJson(*chat, message)}});
}

FakeReply DemoService::callRoute(const FakeRequest &request, const QStringList &parts)
{
    const QByteArray &method = request.method;
    if (parts.size() == 2 && method == "GET") {
        // The history, newest first.
        const qint64 limit = QUrlQuery(QUrl(request.path).query()).queryItemValue(QStringLiteral("limit")).toLongLong();
        QList<qint64> ids = m_calls.keys();
        std::sort(ids.begin(), ids.end(), std::greater<>());
        if (limit > 0 && ids.size() > limit)
            ids = ids.mid(0, limit);
        QJsonArray list;
        for (qint64 id : ids)
            list.append(callJson(m_calls[id]));
        return FakeReply::json(list);
    }
    if (parts.size() == 2 && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        const std::optional<qint64> userId = body ? wholeNumber(body->value(QLatin1String("user_id"))) : std::nullopt;
        const User *peer = userId ? m_world.user(*userId) : nullptr;
        if (!peer || *userId == m_world.me.id)
            return FakeReply::error(404, QStringLiteral("user_not_found"), QStringLiteral("There is nobody to call."));
        Call call;
        call.id = m_nextCall++;
        call.peerId = *userId;
        call.video = body->value(QLatin1String("video")).toBool();
        call.createdAt = QDateTime::currentDateTimeUtc();
        m_calls.insert(call.id, call);
        const Chat *friendChat = m_world.friendChatId ? m_world.chat(*m_world.friendChatId) : nullptr;
        if (friendChat && friendChat->peerId == call.peerId) {
            // The friend's phone rings at once, and they decline after a while.
            const qint64 id = call.id;
            QTimer::singleShot(0, this, [this, id] {
                auto found = m_calls.find(id);
                if (found == m_calls.end() || found->state != QLatin1String("ringing"))
                    return;
                found->rung = true;
                broadcast(QJsonObject{{"type", "call_ringing"}, {"call", callJson(*found)}});
            });
            QTimer::singleShot(m_options.friendDeclinesAfter, this, [this, id] {
                endCall(id, QStringLiteral("declined"));
                m_options.say(QStringLiteral("The friend declined the call"));
            });
            m_options.say(QStringLiteral("Calling the friend: they decline in %1 s")
                              .arg(double(m_options.friendDeclinesAfter.count()) / 1000.0));
        }
        return FakeReply::json(QJsonObject{{"call", callJson(call)}, {"ice_servers", QJsonArray{}}});
    }
    bool isNumber = false;
    const qint64 callId = parts.value(2).toLongLong(&isNumber);
    auto found = isNumber ? m_calls.find(callId) : m_calls.end();
    if (found == m_calls.end())
        return FakeReply::error(404, QStringLiteral("call_not_found"));
    const QString what = parts.value(3);
    if (parts.size() == 3 && method == "GET")
        return FakeReply::json(QJsonObject{{"call", callJson(*found)}, {"ice_servers", QJsonArray{}}});
    if (parts.size() == 4 && method == "GET" && what == QLatin1String("signals")) {
        // Nobody answers with media: there are never signals for the client.
        QJsonObject answer{{"state", found->state}, {"rung", found->rung}, {"signals", QJsonArray{}}};
        if (!found->endReason.isEmpty())
            answer.insert(QStringLiteral("end_reason"), found->endReason);
        return FakeReply::json(answer);
    }
    if (parts.size() == 4 && method == "POST") {
        if (what == QLatin1String("signal") || what == QLatin1String("report"))
            return ok();
        if (what == QLatin1String("hangup") || what == QLatin1String("failed") || what == QLatin1String("decline")) {
            endCall(callId, what == QLatin1String("hangup") ? QStringLiteral("ended")
                                : what == QLatin1String("failed") ? QStringLiteral("failed")
                                                                  : QStringLiteral("declined"));
            return FakeReply::json(callJson(m_calls[callId]));
        }
        if (what == QLatin1String("ping") || what == QLatin1String("ringing"))
            return FakeReply::json(callJson(*found));
        if (what == QLatin1String("accept")) {
            if (found->outgoing || found->state != QLatin1String("ringing"))
                return FakeReply::error(409, QStringLiteral("call_over"), QStringLiteral("This call has ended"));
            // The friend's call, answered: they hang up after a while (there is no media).
            found->state = QStringLiteral("active");
            found->answeredAt = QDateTime::currentDateTimeUtc();
            QTimer::singleShot(m_options.friendHangsUpAfter, this, [this, callId] {
                endCall(callId, QStringLiteral("ended"));
                m_options.say(QStringLiteral("The friend hung up"));
            });
            m_options.say(QStringLiteral("You answered the friend: they hang up in %1 s")
                              .arg(double(m_options.friendHangsUpAfter.count()) / 1000.0));
            return FakeReply::json(callJson(*found));
        }
    }
    return notFound(request);
}

// The chat's shared items: its photos and videos ("media"), files, voice notes, links and GIFs,
// a page of one kind below "before_seq" or above "after_seq", or how many of each there are.
FakeReply DemoService::sharedRoute(const FakeRequest &request, const Chat &chat, bool counts)
{
    const auto kindOf = [this](const Message &m) -> QString {
        const auto found = m.mediaId ? m_world.media.constFind(*m.mediaId) : m_world.media.cend();
        if (found != m_world.media.cend() && (found->kind == QLatin1String("photo") || found->kind == QLatin1String("video")))
            return QStringLiteral("media");
        if (m.kind == QLatin1String("file") && m.mediaId)
            return QStringLiteral("files");
        if (m.kind == QLatin1String("voice") && m.mediaId)
            return QStringLiteral("voice");
        if (m.text.contains(QLatin1String("http://")) || m.text.contains(QLatin1String("https://")))
            return QStringLiteral("links");
        return {};
    };
    QList<const Message *> visible;
    for (const Message &m : chat.messages)
        if (m.seq > chat.clearedSeq)
            visible.append(&m);
    if (counts) {
        QJsonObject answer{{"media", 0}, {"files", 0}, {"links", 0}, {"voice", 0}, {"gifs", 0}};
        for (const Message *m : visible)
            if (const QString kind = kindOf(*m); !kind.isEmpty())
                answer[kind] = answer[kind].toInteger() + 1;
        return FakeReply::json(answer);
    }
    const QUrlQuery query(QUrl(request.path).query());
    std::optional<qint64> after, before, limit;
    if (!queryNumber(query, QStringLiteral("after_seq"), after) || !queryNumber(query, QStringLiteral("before_seq"), before)
        || !queryNumber(query, QStringLiteral("limit"), limit))
        return badRequest(QStringLiteral("after_seq, before_seq and limit are numbers."));
    const QString kind = query.queryItemValue(QStringLiteral("kind"));
    const qsizetype count = qsizetype(std::clamp<qint64>(limit.value_or(40), 1, 200));
    QList<const Message *> picked;
    if (after) {
        for (const Message *m : visible)
            if (m->seq > *after && (!before || m->seq < *before) && kindOf(*m) == kind && picked.size() < count)
                picked.append(m);
    } else {
        for (auto it = visible.rbegin(); it != visible.rend() && picked.size() < count; ++it)
            if ((!before || (*it)->seq < *before) && kindOf(**it) == kind)
                picked.prepend(*it);
    }
    QJsonArray page;
    for (const Message *m : picked)
        page.append(m_world.messageJson(chat, *m));
    return FakeReply::json(page);
}

FakeReply DemoService::chatRoute(const FakeRequest &request, Chat &chat, const QStringList &rest)
{
    const QByteArray &method = request.method;
    const QString what = rest.value(0);
    if (rest.size() == 2 && what == QLatin1String("messages") && method == "PATCH")
        return editRoute(request, chat, rest[1]);
    if (rest.isEmpty() && method == "GET")
        return FakeReply::json(m_world.chatJson(chat));
    if (std::optional<FakeReply> tools = chatToolsRoute(request, chat, rest))
        return std::move(*tools);
    if (FakeReply reply; messageActionRoute(request, chat, rest, reply))
        return reply;
    if (rest.size() == 1 && what == QLatin1String("messages") && method == "GET") {
        const QUrlQuery query(QUrl(request.path).query());
        std::optional<qint64> after, before, limit;
        if (!queryNumber(query, QStringLiteral("after_seq"), after)
            || !queryNumber(query, QStringLiteral("before_seq"), before)
            || !queryNumber(query, QStringLiteral("limit"), limit))
            return badRequest(QStringLiteral("after_seq, before_seq and limit are numbers."));
        const qsizetype count = qsizetype(std::clamp<qint64>(limit.value_or(50), 1, 200));
        const QList<Message> &all = chat.messages;
        // The messages are numbered from 1 without gaps: a seq is its index plus one.
        qsizetype from = 0, to = all.size();
        if (after) {
            // Newer than `after`, and below `before` when both bound the page.
            from = qsizetype(std::clamp<qint64>(*after, 0, all.size()));
            to = std::min(all.size(), from + count);
            if (before)
                to = std::clamp<qsizetype>(qsizetype(std::clamp<qint64>(*before - 1, 0, all.size())), from, to);
        } else {
            if (before)
                to = qsizetype(std::clamp<qint64>(*before - 1, 0, all.size()));
            from = std::max<qsizetype>(0, to - count);
        }
        // What the user cleared is gone from their copy.
        from = std::max(from, qsizetype(std::min<qint64>(chat.clearedSeq, all.size())));
        QJsonArray page;
        for (qsizetype i = from; i < to; ++i)
            if (!chat.hiddenSeqs.contains(all[i].seq))
                page.append(m_world.messageJson(chat, all[i]));
        return FakeReply::json(page);
    }
    if (what == QLatin1String("shared") && method == "GET" && rest.size() <= 2)
        return sharedRoute(request, chat, rest.size() == 2 && rest[1] == QLatin1String("counts"));
    if (rest.size() == 1 && what == QLatin1String("messages") && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body)
            return badRequest(QStringLiteral("A JSON object is expected."));
        QJsonObject answer = sendFromMe(chat, *body, nullptr);
        if (answer.contains(QLatin1String("error")))
            return FakeReply::json(answer, 400);
        return FakeReply::json(answer);
    }
    if (rest.size() == 1 && (what == QLatin1String("read") || what == QLatin1String("received")) && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        const std::optional<qint64> seq = body ? wholeNumber(body->value(QLatin1String("seq"))) : std::nullopt;
        if (!seq)
            return badRequest(QStringLiteral("\"seq\" is expected."));
        if (what == QLatin1String("read"))
            markRead(chat, *seq, nullptr);
        return ok();
    }
    if (rest.size() == 1 && what == QLatin1String("flags") && method == "PUT") {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body)
            return badRequest(QStringLiteral("A JSON object is expected."));
        for (const char *key : {"starred", "pinned", "archived", "marked_unread"}) {
            const QJsonValue value = body->value(QLatin1String(key));
            if (!value.isUndefined() && !value.isBool())
                return badRequest(QStringLiteral("\"%1\" is true or false.").arg(QLatin1String(key)));
        }
        if (body->contains(QLatin1String("pinned")))
            chat.pinned = body->value(QLatin1String("pinned")).toBool();
        else if (body->contains(QLatin1String("starred")))
            chat.pinned = body->value(QLatin1String("starred")).toBool();
        if (body->contains(QLatin1String("archived")))
            chat.archived = body->value(QLatin1String("archived")).toBool();
        if (body->contains(QLatin1String("marked_unread")))
            chat.markedUnread = body->value(QLatin1String("marked_unread")).toBool();
        broadcast(QJsonObject{{"type", "chat_updated"}, {"chat_id", chat.id}});
        return FakeReply::json(m_world.chatJson(chat));
    }
    if (rest.size() == 1 && what == QLatin1String("mute") && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body || !body->value(QLatin1String("muted")).isBool())
            return badRequest(QStringLiteral("\"muted\" is expected."));
        chat.mutedUntil.reset();
        if (body->value(QLatin1String("muted")).toBool()) {
            const std::optional<qint64> hours = wholeNumber(body->value(QLatin1String("for_hours")));
            chat.mutedUntil = hours && *hours > 0
                ? QDateTime::currentDateTimeUtc().addSecs(std::min<qint64>(*hours, 24 * 3650) * 3600)
                : QDateTime(QDate(2099, 12, 31), QTime(0, 0), Qt::UTC);
        }
        broadcast(QJsonObject{{"type", "chat_updated"}, {"chat_id", chat.id}});
        return FakeReply::json(m_world.chatJson(chat));
    }
    if (rest.size() == 1 && what == QLatin1String("import") && method == "GET") {
        if (chat.type == QLatin1String("channel") && chat.myRole != QLatin1String("owner"))
            return FakeReply::json(QJsonObject{{"ok", false}, {"reason", "Only the channel's owner can bring chats in."}});
        return FakeReply::json(QJsonObject{{"ok", true}});
    }
    if (rest.size() == 1 && what == QLatin1String("import") && method == "POST")
        return importInto(request, chat);
    const qint64 chatId = chat.id;
    if (rest.size() == 1 && what == QLatin1String("clear") && method == "POST") {
        if (QUrlQuery(QUrl(request.path).query()).queryItemValue(QStringLiteral("forget")) == QLatin1String("true")) {
            // Deleted for the user only: the chat leaves their list.
            m_world.remove(chatId);
            broadcast(QJsonObject{{"type", "chat_removed"}, {"chat_id", chatId}});
            return ok();
        }
        chat.clearedSeq = chat.lastSeq();
        chat.myLastReadSeq = std::max(chat.myLastReadSeq, chat.clearedSeq);
        broadcast(QJsonObject{{"type", "chat_cleared"}, {"chat_id", chatId}, {"seq", chat.clearedSeq}});
        return ok();
    }
    if (rest.size() == 1 && what == QLatin1String("leave") && method == "POST") {
        if (!chat.isMulti())
            return badRequest(QStringLiteral("Only groups and channels can be left."));
        m_world.remove(chatId);
        broadcast(QJsonObject{{"type", "chat_removed"}, {"chat_id", chatId}});
        return ok();
    }
    if (rest.isEmpty() && method == "DELETE") {
        m_world.remove(chatId);
        broadcast(QJsonObject{{"type", "chat_removed"}, {"chat_id", chatId}});
        return ok();
    }
    return notFound(request);
}

// An edit of one of the user's own messages: its words, entities and, when given, new media.
// Outside the notes chat and channels only for two hours after it was sent.
bool DemoService::messageActionRoute(const FakeRequest &request, Chat &chat, const QStringList &rest, FakeReply &reply)
{
    const QByteArray &method = request.method;
    const QString what = rest.value(0);
    const auto byText = [&chat](const QString &text) -> Message * {
        bool okay = false;
        const qint64 seq = text.toLongLong(&okay);
        for (Message &m : chat.messages)
            if (okay && m.seq == seq)
                return &m;
        return nullptr;
    };
    if (rest.size() == 1 && what == QLatin1String("pin") && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        const std::optional<qint64> seq = body ? wholeNumber(body->value(QLatin1String("seq"))) : std::nullopt;
        if (!seq || *seq < 1 || *seq > chat.lastSeq()) {
            reply = badRequest(QStringLiteral("\"seq\" names no message of this chat."));
            return true;
        }
        if (chat.isMulti() && chat.myRole == QLatin1String("member")) {
            reply = FakeReply::error(403, QStringLiteral("forbidden"), QStringLiteral("Only admins can pin here."));
            return true;
        }
        chat.pinnedSeqs.removeAll(*seq);
        if (!body->value(QLatin1String("unpin")).toBool())
            chat.pinnedSeqs.append(*seq);
        broadcast(QJsonObject{{"type", "chat_updated"}, {"chat_id", chat.id}});
        reply = ok();
        return true;
    }
    if (rest.size() == 2 && what == QLatin1String("messages") && rest[1] == QLatin1String("hide") && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body || !body->value(QLatin1String("seqs")).isArray()) {
            reply = badRequest(QStringLiteral("\"seqs\" is expected."));
            return true;
        }
        QJsonArray seqs;
        for (const QJsonValue &value : body->value(QLatin1String("seqs")).toArray())
            if (const std::optional<qint64> seq = wholeNumber(value)) {
                chat.hiddenSeqs.insert(*seq);
                seqs.append(*seq);
            }
        broadcast(QJsonObject{{"type", "messages_hidden"}, {"chat_id", chat.id}, {"seqs", seqs}});
        reply = ok();
        return true;
    }
    if (rest.size() == 2 && what == QLatin1String("messages") && method == "DELETE") {
        Message *message = byText(rest[1]);
        if (!message) {
            reply = FakeReply::error(404, QStringLiteral("not_found"));
            return true;
        }
        if (message->senderId != m_world.me.id && !(chat.isMulti() && chat.myRole != QLatin1String("member"))) {
            reply = FakeReply::error(403, QStringLiteral("forbidden"), QStringLiteral("You can't delete this message."));
            return true;
        }
        message->deleted = true;
        message->text.clear();
        message->mediaId.reset();
        message->entities = QJsonArray();
        chat.pinnedSeqs.removeAll(message->seq);
        broadcast(QJsonObject{{"type", "message_deleted"}, {"message", m_world.messageJson(chat, *message)}});
        reply = ok();
        return true;
    }
    if (rest.size() == 3 && what == QLatin1String("messages") && rest[2] == QLatin1String("reactions") && method == "GET") {
        // Who reacted: the user first, then the others in the order they reacted.
        const Message *message = byText(rest[1]);
        if (!message || message->deleted) {
            reply = FakeReply::error(404, QStringLiteral("not_found"));
            return true;
        }
        QJsonArray list;
        if (message->myReaction)
            list.append(QJsonObject{{"emoji", *message->myReaction}, {"user", m_world.userJson(m_world.me, false)}});
        for (const auto &reaction : message->othersReactions)
            if (const User *user = m_world.user(reaction.second))
                list.append(QJsonObject{{"emoji", reaction.first}, {"user", m_world.userJson(*user, false)}});
        reply = FakeReply::json(list);
        return true;
    }
    if (rest.size() == 3 && what == QLatin1String("messages") && rest[2] == QLatin1String("reaction") && method == "PUT") {
        Message *message = byText(rest[1]);
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!message || message->deleted) {
            reply = FakeReply::error(404, QStringLiteral("not_found"));
            return true;
        }
        const QJsonValue emoji = body ? body->value(QLatin1String("emoji")) : QJsonValue();
        if (emoji.isString() && !emoji.toString().isEmpty())
            message->myReaction = emoji.toString().left(16);
        else
            message->myReaction.reset();
        const QJsonObject json = m_world.messageJson(chat, *message);
        const QJsonArray reactions = json.value(QLatin1String("reactions")).toArray();
        broadcast(QJsonObject{{"type", "reactions"}, {"chat_id", chat.id}, {"seq", message->seq}, {"reactions", reactions}});
        reply = FakeReply::json(QJsonObject{{"reactions", reactions}});
        return true;
    }
    return false;
}

FakeReply DemoService::editRoute(const FakeRequest &request, Chat &chat, const QString &seqText)
{
    bool okay = false;
    const qint64 seq = seqText.toLongLong(&okay);
    Message *message = nullptr;
    for (Message &m : chat.messages)
        if (okay && m.seq == seq)
            message = &m;
    if (!message)
        return FakeReply::error(404, QStringLiteral("not_found"));
    if (message->senderId != m_world.me.id)
        return FakeReply::error(403, QStringLiteral("not_yours"), QStringLiteral("You can only edit your own messages."));
    if (!chat.notes && chat.type != QLatin1String("channel")
        && message->createdAt.secsTo(QDateTime::currentDateTimeUtc()) >= 2 * 3600)
        return FakeReply::error(400, QStringLiteral("edit_time_over"), QStringLiteral("This message can no longer be edited."));
    const std::optional<QJsonObject> body = bodyObject(request);
    if (!body || !body->value(QLatin1String("text")).isString())
        return badRequest(QStringLiteral("\"text\" is expected."));
    std::optional<QString> mediaId = message->mediaId;
    if (const QJsonValue media = body->value(QLatin1String("media_id")); media.isString()) {
        if (!m_world.media.contains(media.toString()))
            return FakeReply::error(400, QStringLiteral("invalid_media"));
        mediaId = media.toString();
    }
    const QString text = body->value(QLatin1String("text")).toString();
    if (text.trimmed().isEmpty() && !mediaId)
        return FakeReply::error(400, QStringLiteral("empty_message"));
    message->text = text;
    message->entities = entitiesOf(body->value(QLatin1String("entities")));
    if (mediaId != message->mediaId) {
        message->mediaId = mediaId;
        message->kind = messageKindOf(m_world.media.value(*mediaId).kind);
    }
    message->editedAt = QDateTime::currentDateTimeUtc();
    const QJsonObject json = m_world.messageJson(chat, *message);
    broadcast(QJsonObject{{"type", "message_edited"}, {"message", json}});
    return FakeReply::json(json);
}

QString DemoService::phoneOf(qint64 userId)
{
    return QStringLiteral("+1000555%1").arg(userId % 10000, 4, 10, QLatin1Char('0'));
}

// Imported messages join the chat's history in the order sent; those whose id the chat already
// has are dropped, so a repeated or resumed import brings nothing in twice.
FakeReply DemoService::importInto(const FakeRequest &request, Chat &chat)
{
    const std::optional<QJsonObject> body = bodyObject(request);
    if (!body || !body->value(QLatin1String("messages")).isArray())
        return badRequest(QStringLiteral("\"messages\" is expected."));
    QSet<QString> &have = m_imported[chat.id];
    qint64 added = 0;
    for (const QJsonValue &value : body->value(QLatin1String("messages")).toArray()) {
        const QJsonObject record = value.toObject();
        const QString id = record.value(QLatin1String("id")).toString();
        if (id.isEmpty() || have.contains(id))
            continue;
        have.insert(id);
        const bool mine = record.value(QLatin1String("side")).toString() == QLatin1String("me");
        const qint64 sender = mine ? m_world.me.id : chat.peerId.value_or(chat.memberIds.value(0, m_world.me.id));
        QDateTime at = QDateTime::fromString(record.value(QLatin1String("at")).toString(), Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime::currentDateTimeUtc();
        QString text = record.value(QLatin1String("text")).toString();
        if (!mine && chat.isMulti())
            text = record.value(QLatin1String("name")).toString().left(64) + QStringLiteral(": ") + text;
        Message &message = m_world.append(chat, sender, text.left(4096), at);
        if (const QString media = record.value(QLatin1String("media_id")).toString(); m_world.media.contains(media))
        {
            message.mediaId = media;
            message.kind = m_world.media.value(media).kind;
        }
        ++added;
    }
    if (added > 0)
        broadcast(QJsonObject{{"type", "chat_updated"}, {"chat_id", chat.id}});
    if (m_options.say && added > 0)
        m_options.say(QStringLiteral("%1 message(s) were brought into \"%2\".").arg(added).arg(chat.title));
    return FakeReply::json(QJsonObject{{"added", added}});
}

// ---- media -----------------------------------------------------------------------------------

Media DemoService::keepUpload(QString kind, QString mime, QString name, QByteArray bytes)
{
    Media media;
    media.id = QStringLiteral("upload-%1").arg(m_nextMedia++);
    media.kind = kind.isEmpty() ? QStringLiteral("file") : kind.left(32);
    media.mime = mime.isEmpty() ? QStringLiteral("application/octet-stream") : mime.left(100);
    media.name = name.isEmpty() ? QStringLiteral("file") : name.left(200);
    media.bytes = std::move(bytes);
    if (media.mime.startsWith(QLatin1String("image/"))) {
        const QImage image = QImage::fromData(media.bytes);
        if (!image.isNull()) {
            media.width = image.width();
            media.height = image.height();
            media.preview = previewOf(image);
        }
    }
    m_world.media.insert(media.id, media);
    return media;
}

FakeReply DemoService::mediaRoute(const FakeRequest &request, const QStringList &parts)
{
    const QUrlQuery query(QUrl(request.path).query());
    if (parts.size() == 2 && request.method == "POST") {
        if (!request.bodyKept)
            return FakeReply::error(413, QStringLiteral("too_large"));
        const std::optional<FilePart> file = filePartOf(request);
        if (!file)
            return badRequest(QStringLiteral("A multipart body with a \"file\" part is expected."));
        Media media = keepUpload(query.queryItemValue(QStringLiteral("kind")), file->mime, file->name, file->bytes);
        // A voice recording brings its length and levels along.
        media.waveform = levelsOf(textPartOf(request, "waveform"));
        media.durationMs = std::clamp<qint64>(textPartOf(request, "duration_ms").trimmed().toLongLong(), 0, 24 * 3600 * 1000);
        m_world.media.insert(media.id, media);
        return FakeReply::json(m_world.mediaJson(media));
    }
    if (parts.size() != 3 || request.method != "GET")
        return notFound(request);
    const QString id = QUrl::fromPercentEncoding(parts[2].toUtf8());
    const auto found = m_world.media.constFind(id);
    if (found == m_world.media.cend())
        return FakeReply::error(404, QStringLiteral("not_found"));
    const bool preview
        = query.queryItemValue(QStringLiteral("variant")) == QLatin1String("preview") && !found->preview.isEmpty();
    const QByteArray &bytes = preview ? found->preview : found->bytes;
    const QByteArray mime = preview ? QByteArray("image/jpeg") : found->mime.toLatin1();
    const QByteArray range = request.header("Range").value_or(QByteArray());
    if (range.startsWith("bytes=") && range.endsWith('-')) {
        bool okay = false;
        const qint64 from = range.mid(6, range.size() - 7).toLongLong(&okay);
        if (!okay || from < 0 || from >= bytes.size()) {
            FakeReply refused = FakeReply::raw(416, QByteArray(), "text/plain");
            refused.headers.append(
                std::pair<QByteArray, QByteArray>("Content-Range", "bytes */" + QByteArray::number(bytes.size())));
            return refused;
        }
        FakeReply part = FakeReply::raw(206, bytes.mid(from), mime);
        const QByteArray span = "bytes " + QByteArray::number(from) + "-" + QByteArray::number(bytes.size() - 1) + "/"
            + QByteArray::number(bytes.size());
        part.headers.append(std::pair<QByteArray, QByteArray>("Content-Range", span));
        part.headers.append(std::pair<QByteArray, QByteArray>("Accept-Ranges", "bytes"));
        return part;
    }
    FakeReply whole = FakeReply::raw(200, bytes, mime);
    whole.headers.append(std::pair<QByteArray, QByteArray>("Accept-Ranges", "bytes"));
    return whole;
}

FakeReply DemoService::uploadRoute(const FakeRequest &request, const QStringList &parts)
{
    const QByteArray &method = request.method;
    if (parts.size() == 3 && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        const std::optional<qint64> size = body ? wholeNumber(body->value(QLatin1String("size"))) : std::nullopt;
        if (!size || *size <= 0)
            return badRequest(QStringLiteral("\"size\" is expected."));
        if (*size > kLargestUpload)
            return FakeReply::error(413, QStringLiteral("too_large"));
        Upload upload;
        upload.size = *size;
        upload.media.kind = body->value(QLatin1String("kind")).toString();
        upload.media.mime = body->value(QLatin1String("mime")).toString();
        upload.media.name = body->value(QLatin1String("name")).toString();
        upload.media.waveform = levelsOf(body->value(QLatin1String("waveform")).toString());
        if (const std::optional<qint64> length = wholeNumber(body->value(QLatin1String("duration_ms"))))
            upload.media.durationMs = std::clamp<qint64>(*length, 0, 24 * 3600 * 1000);
        const QString id = QStringLiteral("pieces-") + randomHex(8);
        m_uploads.insert(id, upload);
        return FakeReply::json(QJsonObject{{"id", id}, {"chunk", kPiece}});
    }
    auto it = m_uploads.find(parts.value(3));
    if (it == m_uploads.end())
        return FakeReply::error(404, QStringLiteral("not_found"));
    const qint64 received = it->media.bytes.size();
    if (parts.size() == 4 && method == "GET")
        return FakeReply::json(QJsonObject{{"size", it->size}, {"received", received}});
    if (parts.size() == 4 && method == "PUT") {
        const QUrlQuery query(QUrl(request.path).query());
        std::optional<qint64> offset;
        if (!queryNumber(query, QStringLiteral("offset"), offset) || !offset)
            return badRequest(QStringLiteral("\"offset\" is expected."));
        if (*offset != received)
            return FakeReply::json(QJsonObject{{"error", "offset_mismatch"}, {"received", received}}, 409);
        if (!request.bodyKept || received + request.body.size() > it->size)
            return badRequest(QStringLiteral("More bytes than the upload's size."));
        it->media.bytes.append(request.body);
        return FakeReply::json(QJsonObject{{"received", qint64(it->media.bytes.size())}});
    }
    if (parts.size() == 5 && parts[4] == QLatin1String("finish") && method == "POST") {
        if (received != it->size)
            return FakeReply::json(QJsonObject{{"error", "offset_mismatch"}, {"received", received}}, 409);
        const Upload done = *it;
        m_uploads.erase(it);
        Media media = keepUpload(done.media.kind, done.media.mime, done.media.name, done.media.bytes);
        media.waveform = done.media.waveform;
        media.durationMs = done.media.durationMs;
        m_world.media.insert(media.id, media);
        return FakeReply::json(m_world.mediaJson(media));
    }
    return notFound(request);
}

// ---- the realtime link -----------------------------------------------------------------------

void DemoService::onSocket(QWebSocket *socket)
{
    socket->setMaxAllowedIncomingMessageSize(1024 * 1024);
    socket->setMaxAllowedIncomingFrameSize(1024 * 1024);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { m_ready.remove(socket); });
}

void DemoService::broadcast(const QJsonObject &event, QWebSocket *except)
{
    const QString text = QString::fromUtf8(compact(event));
    for (QWebSocket *socket : std::as_const(m_ready)) {
        if (socket != except)
            socket->sendTextMessage(text);
    }
}

void DemoService::onFrame(QWebSocket *socket, const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) {
        std::fprintf(stderr, "demo: a realtime frame that is not a JSON object was ignored\n");
        std::fflush(stderr);
        return;
    }
    const QJsonObject frame = document.object();
    const QString type = frame.value(QLatin1String("type")).toString();
    {
        note(QJsonObject{{"kind", "frame"}, {"frame", withoutSecrets(frame)}});
    }
    if (!m_ready.contains(socket)) {
        if (type != QLatin1String("auth"))
            return;
        if (!m_logins.contains(frame.value(QLatin1String("token")).toString())) {
            socket->sendTextMessage(
                QString::fromUtf8(compact(QJsonObject{{"type", "error"}, {"error", "invalid_token"}})));
            socket->close(QWebSocketProtocol::CloseCode(4401), QStringLiteral("invalid token"));
            return;
        }
        m_ready.insert(socket);
        socket->sendTextMessage(QString::fromUtf8(compact(QJsonObject{{"type", "ready"}})));
        m_options.say(QStringLiteral("A signed-in device is online"));
        return;
    }
    const auto reply
        = [socket](const QJsonObject &event) { socket->sendTextMessage(QString::fromUtf8(compact(event))); };
    if (type == QLatin1String("ping")) {
        reply(QJsonObject{{"type", "pong"}});
        return;
    }
    Chat *chat = m_world.chat(wholeNumber(frame.value(QLatin1String("chat_id"))).value_or(0));
    if (type == QLatin1String("send")) {
        const QString ref = frame.value(QLatin1String("client_msg_id")).toString();
        if (!chat) {
            reply(QJsonObject{{"type", "error"}, {"error", "chat_not_found"}, {"ref", ref}});
            return;
        }
        const QJsonObject answer = sendFromMe(*chat, frame, socket);
        if (answer.contains(QLatin1String("error")))
            reply(QJsonObject{{"type", "error"}, {"error", answer.value(QLatin1String("error"))}, {"ref", ref}});
        return;
    }
    if (!chat)
        return; // read, received or typing of a chat that is not there: nothing to do
    if (type == QLatin1String("read")) {
        if (const std::optional<qint64> seq = wholeNumber(frame.value(QLatin1String("seq"))))
            markRead(*chat, *seq, socket);
    }
    // "received" and "typing" change nothing the demo shows.
}

// ---- sending and the life of the chats -------------------------------------------------------

QJsonObject DemoService::sendFromMe(Chat &chat, const QJsonObject &body, QWebSocket *from)
{
    const auto refuse = [](const char *code) { return QJsonObject{{"error", QLatin1String(code)}}; };
    const QJsonValue clientMsgId = body.value(QLatin1String("client_msg_id"));
    if (!clientMsgId.isString() || clientMsgId.toString().isEmpty() || clientMsgId.toString().size() > 100)
        return refuse("bad_request");
    const QJsonValue textValue = body.value(QLatin1String("text"));
    if (!textValue.isUndefined() && !textValue.isNull() && !textValue.isString())
        return refuse("bad_request");
    const QString text = textValue.toString();
    if (chat.type == QLatin1String("channel") && chat.myRole == QLatin1String("member"))
        return refuse("admins_only");
    if (!chat.refuses.isEmpty())
        return QJsonObject{{"error", chat.refuses}};
    std::optional<QString> mediaId;
    if (const QJsonValue media = body.value(QLatin1String("media_id")); media.isString()) {
        if (!m_world.media.contains(media.toString()))
            return refuse("invalid_media");
        mediaId = media.toString();
    }
    // A forward copies what its source holds.
    const Message *source = nullptr;
    const std::optional<qint64> fromChat = wholeNumber(body.value(QLatin1String("forward_from_chat_id")));
    const std::optional<qint64> fromSeq = wholeNumber(body.value(QLatin1String("forward_from_seq")));
    if (fromChat || fromSeq) {
        const Chat *origin = fromChat ? m_world.chat(*fromChat) : nullptr;
        if (origin && fromSeq)
            for (const Message &m : origin->messages)
                if (m.seq == *fromSeq && !m.deleted && !origin->hiddenSeqs.contains(m.seq))
                    source = &m;
        if (!source)
            return refuse("not_found");
    }
    // A sticker is named by its id in the panel's sets; it needs no words.
    std::optional<QJsonObject> sticker;
    if (body.contains(QLatin1String("sticker_id"))) {
        const std::optional<qint64> stickerId = wholeNumber(body.value(QLatin1String("sticker_id")));
        sticker = stickerId ? stickerById(*stickerId) : std::nullopt;
        if (!sticker)
            return refuse("sticker_not_found");
    }
    if (text.trimmed().isEmpty() && !mediaId && !source && !sticker)
        return refuse("empty_message");

    // The same message sent again (a resend after a lost ack) is the one already stored.
    for (const Message &message : std::as_const(chat.messages)) {
        if (message.senderId == m_world.me.id && message.clientMsgId == clientMsgId.toString()) {
            const QJsonObject json = m_world.messageJson(chat, message);
            if (from)
                from->sendTextMessage(QString::fromUtf8(compact(QJsonObject{{"type", "ack"}, {"message", json}})));
            return json;
        }
    }
    const Message copied = source ? *source : Message();
    Message &message = m_world.append(chat, m_world.me.id, source ? copied.text : text, QDateTime::currentDateTimeUtc());
    message.clientMsgId = clientMsgId.toString();
    message.mediaId = source ? copied.mediaId : mediaId;
    if (message.mediaId)
        message.kind = messageKindOf(m_world.media.value(*message.mediaId).kind);
    if (sticker) {
        message.kind = QStringLiteral("sticker");
        message.text.clear();
        message.sticker = sticker;
    }
    message.entities = source ? copied.entities : entitiesOf(body.value(QLatin1String("entities")));
    if (source && copied.forwardChatId && !body.value(QLatin1String("forward_plain")).toBool()) {
        // A forward of a forward names where it first came from.
        message.forwardChatId = copied.forwardChatId;
        message.forwardSeq = copied.forwardSeq;
        message.forwardSenderId = copied.forwardSenderId;
        message.forwardName = copied.forwardName;
    } else if (source && !body.value(QLatin1String("forward_plain")).toBool()) {
        message.forwardChatId = fromChat;
        message.forwardSeq = fromSeq;
        message.forwardSenderId = copied.senderId;
        const Chat *origin = m_world.chat(*fromChat);
        const User *author = m_world.user(copied.senderId);
        message.forwardName = origin && origin->type == QLatin1String("channel") ? origin->title
                              : author                                          ? author->name
                                                                                : QString();
    }
    if (const QJsonValue album = body.value(QLatin1String("album")); album.isString() && !album.toString().isEmpty())
        message.album = album.toString().left(64);
    if (const std::optional<qint64> reply = wholeNumber(body.value(QLatin1String("reply_to_seq")));
        reply && *reply >= 1 && *reply < message.seq)
        message.replyToSeq = *reply;
    chat.myLastReadSeq = message.seq;
    const QJsonObject json = m_world.messageJson(chat, message);
    if (from)
        from->sendTextMessage(QString::fromUtf8(compact(QJsonObject{{"type", "ack"}, {"message", json}})));
    broadcast(QJsonObject{{"type", "message"}, {"message", json}}, from);
    lifeAfterSend(chat.id, message.seq);
    return json;
}

void DemoService::markRead(Chat &chat, qint64 seq, QWebSocket *from)
{
    const qint64 upTo = std::clamp<qint64>(seq, 0, chat.lastSeq());
    if (upTo <= chat.myLastReadSeq && !chat.markedUnread)
        return;
    chat.myLastReadSeq = std::max(chat.myLastReadSeq, upTo);
    chat.markedUnread = false;
    broadcast(
        QJsonObject{{"type", "read"}, {"chat_id", chat.id}, {"user_id", m_world.me.id}, {"seq", chat.myLastReadSeq}},
        from);
}

void DemoService::lifeAfterSend(qint64 chatId, qint64 seq)
{
    const Chat *chat = m_world.chat(chatId);
    if (!chat || chat->notes || chat->type == QLatin1String("channel"))
        return;
    // Who sees it: the peer of a private chat, or someone of the group.
    const qint64 reader = chat->peerId ? *chat->peerId : chat->memberIds.value(int(seq % chat->memberIds.size()));
    const User *user = m_world.user(reader);
    const bool friendChat = m_world.friendChatId == chatId;
    const bool awake = friendChat || (user && (user->online || user->bot)) || chat->isMulti();
    using std::chrono::milliseconds;
    const milliseconds delivered = friendChat ? milliseconds(250) : milliseconds(awake ? 600 : 2500);
    const auto mark = [this, chatId, seq, reader](bool read) {
        Chat *target = m_world.chat(chatId);
        if (!target)
            return;
        qint64 &mark = read ? target->peerLastReadSeq : target->peerLastDeliveredSeq;
        if (mark >= seq)
            return;
        mark = seq;
        if (read)
            target->peerLastDeliveredSeq = std::max(target->peerLastDeliveredSeq, seq);
        broadcast(
            QJsonObject{{"type", read ? "read" : "delivered"}, {"chat_id", chatId}, {"user_id", reader}, {"seq", seq}});
    };
    QTimer::singleShot(delivered, this, [mark] { mark(false); });
    if (awake)
        QTimer::singleShot(friendChat ? milliseconds(400) : milliseconds(3000), this, [mark] { mark(true); });
    botAnswersCommand(chatId, seq);
    if (!friendChat)
        return;
    // The friend reads, types for a moment and answers.
    QTimer::singleShot(milliseconds(450), this, [this, chatId, reader] {
        broadcast(QJsonObject{{"type", "typing"}, {"chat_id", chatId}, {"user_id", reader}});
    });
    QTimer::singleShot(m_options.answerAfter, this, [this, chatId, reader] {
        const QString text = m_world.friendAnswers.value(m_nextAnswer++ % m_world.friendAnswers.size());
        postFrom(chatId, reader, text);
    });
}

void DemoService::postFrom(qint64 chatId, qint64 senderId, const QString &text)
{
    Chat *chat = m_world.chat(chatId);
    if (!chat)
        return;
    const Message &message = m_world.append(*chat, senderId, text, QDateTime::currentDateTimeUtc());
    broadcast(QJsonObject{{"type", "message"}, {"message", m_world.messageJson(*chat, message)}});
}

void DemoService::livelyTick()
{
    Chat *chat = m_world.livelyChatId ? m_world.chat(*m_world.livelyChatId) : nullptr;
    if (!chat || chat->memberIds.isEmpty() || m_world.livelyLines.isEmpty())
        return;
    const qint64 chatId = chat->id;
    const qint64 sender = chat->memberIds.value(QRandomGenerator::global()->bounded(int(chat->memberIds.size())));
    const QString text = m_world.livelyLines.value(m_nextLine++ % m_world.livelyLines.size());
    broadcast(QJsonObject{{"type", "typing"}, {"chat_id", chatId}, {"user_id", sender}});
    QTimer::singleShot(m_options.livelyTyping, this, [this, chatId, sender, text] { postFrom(chatId, sender, text); });
}

} // namespace quillmar::demo

namespace quillmar::demo {

// ---- contacts, new groups and group edits ------------------------------------------------------

namespace {

// The person the demo's privacy settings keep out of groups made by others.
constexpr qint64 kPrivatePerson = 113;

} // namespace

QJsonObject DemoService::contactJson(const DemoContact &contact) const
{
    const User *user = m_world.user(contact.userId);
    return QJsonObject{{"user", user ? m_world.userJson(*user) : QJsonObject{{"id", contact.userId}}},
                       {"name", user ? user->name : QString()},
                       {"phone", contact.phone.isEmpty() ? QJsonValue() : QJsonValue(contact.phone)},
                       {"nickname", contact.nickname},
                       {"book_name", contact.bookName},
                       {"in_book", !contact.bookName.isEmpty()},
                       {"added", contact.byHand},
                       {"share_phone", contact.sharePhone}};
}

std::optional<FakeReply> DemoService::peopleRoute(const FakeRequest &request, const QStringList &parts)
{
    const QByteArray &method = request.method;
    const QString area = parts.value(1);
    if (area == QLatin1String("contacts")) {
        if (m_contacts.isEmpty() && !m_contactsSeeded) {
            m_contactsSeeded = true;
            // The first three people (by id) who are not bots: one with a nickname, one under a
            // phone-book name, one saved as they are.
            QList<qint64> people;
            for (const User &user : std::as_const(m_world.users))
                if (!user.bot)
                    people << user.id;
            std::sort(people.begin(), people.end());
            for (qsizetype i = 0; i < std::min<qsizetype>(people.size(), 3); ++i) {
                const User &user = *m_world.user(people[i]);
                DemoContact contact{user.id, QString(), QString(), QStringLiteral("+49151100%1").arg(user.id, 5, 10, QLatin1Char('0')),
                                    i == 1, i != 1};
                if (i == 0)
                    contact.nickname = user.name.section(QLatin1Char(' '), 0, 0);
                if (i == 1)
                    contact.bookName = user.name + QStringLiteral(" (work)");
                m_contacts.append(contact);
            }
        }
        const auto list = [this] {
            QJsonArray contacts;
            for (const DemoContact &contact : std::as_const(m_contacts))
                contacts.append(contactJson(contact));
            return contacts;
        };
        if (parts.size() == 2 && method == "GET")
            return FakeReply::json(QJsonObject{{"contacts", list()}});
        if (parts.size() == 2 && method == "DELETE") {
            m_contacts.removeIf([](const DemoContact &contact) { return !contact.byHand; });
            return ok();
        }
        if (parts.size() == 3 && parts[2] == QLatin1String("sync") && method == "POST")
            return FakeReply::json(QJsonObject{{"contacts", list()}, {"matched", QJsonArray{}}});
        const qint64 userId = parts.size() == 3 ? parts[2].toLongLong() : 0;
        if (userId <= 0 || !m_world.user(userId) || userId == m_world.me.id)
            return FakeReply::error(404, QStringLiteral("user_not_found"));
        if (method == "PUT") {
            const QJsonObject body = bodyObject(request).value_or(QJsonObject());
            DemoContact saved{userId, QString(), QString(), QString(), false, true};
            for (const DemoContact &contact : std::as_const(m_contacts)) {
                if (contact.userId == userId)
                    saved = contact;
            }
            if (body.value(QLatin1String("name")).isString())
                saved.nickname = body.value(QLatin1String("name")).toString().trimmed().left(64);
            saved.sharePhone = body.value(QLatin1String("share_phone")).toBool();
            saved.byHand = true;
            m_contacts.removeIf([userId](const DemoContact &contact) { return contact.userId == userId; });
            m_contacts.append(saved);
            return FakeReply::json(contactJson(saved));
        }
        if (method == "DELETE") {
            m_contacts.removeIf([userId](const DemoContact &contact) { return contact.userId == userId; });
            return ok();
        }
        return std::nullopt;
    }
    if (area != QLatin1String("chats"))
        return std::nullopt;
    if (parts.size() == 3 && parts[2] == QLatin1String("group") && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        const QString title = body ? body->value(QLatin1String("title")).toString().trimmed() : QString();
        if (title.isEmpty())
            return badRequest(QStringLiteral("A group needs a name."));
        Chat chat;
        qint64 id = 1;
        for (const Chat &other : std::as_const(m_world.chats))
            id = std::max(id, other.id + 1);
        chat.id = id;
        chat.type = QStringLiteral("group");
        chat.title = title.left(128);
        chat.description = body->value(QLatin1String("description")).toString().left(255);
        chat.myRole = QStringLiteral("owner");
        const QString photo = body->value(QLatin1String("photo_media_id")).toString();
        if (m_world.media.contains(photo))
            chat.photoId = photo;
        QJsonArray skipped;
        for (const QJsonValue &member : body->value(QLatin1String("member_ids")).toArray()) {
            const std::optional<qint64> userId = wholeNumber(member);
            if (!userId || !m_world.user(*userId) || *userId == m_world.me.id || chat.memberIds.contains(*userId))
                continue;
            if (*userId == kPrivatePerson)
                skipped.append(*userId);
            else
                chat.memberIds.append(*userId);
        }
        chat.memberCount = chat.memberIds.size() + 1;
        m_world.chats.prepend(chat);
        m_world.append(m_world.chats.first(), m_world.me.id, QStringLiteral("Created the group \"%1\"").arg(chat.title),
                       QDateTime::currentDateTimeUtc());
        QJsonObject json = m_world.chatJson(m_world.chats.first());
        json.insert(QStringLiteral("skipped_user_ids"), skipped);
        m_options.say(QStringLiteral("Created the group ") + chat.title);
        return FakeReply::json(json);
    }
    if (parts.size() == 3 && method == "PATCH") {
        Chat *chat = m_world.chat(parts[2].toLongLong());
        if (!chat)
            return FakeReply::error(404, QStringLiteral("chat_not_found"));
        if (!chat->isMulti() || (chat->myRole != QLatin1String("owner") && chat->myRole != QLatin1String("admin")))
            return FakeReply::error(403, QStringLiteral("not_allowed"), QStringLiteral("Only admins can change this."));
        const QJsonObject body = bodyObject(request).value_or(QJsonObject());
        if (body.contains(QLatin1String("title"))) {
            const QString title = body.value(QLatin1String("title")).toString().trimmed();
            if (title.isEmpty())
                return badRequest(QStringLiteral("A name can't be empty."));
            chat->title = title.left(128);
        }
        if (body.contains(QLatin1String("description")))
            chat->description = body.value(QLatin1String("description")).toString().left(255);
        if (body.contains(QLatin1String("photo_media_id"))) {
            const QString photo = body.value(QLatin1String("photo_media_id")).toString();
            if (photo.isEmpty())
                chat->photoId.reset();
            else if (m_world.media.contains(photo))
                chat->photoId = photo;
        }
        if (body.contains(QLatin1String("username")) && chat->type == QLatin1String("channel")) {
            const QString name = body.value(QLatin1String("username")).toString();
            if (name.isEmpty()) {
                chat->username.reset();
            } else {
                for (const Chat &other : std::as_const(m_world.chats)) {
                    if (other.id != chat->id && other.username && other.username->compare(name, Qt::CaseInsensitive) == 0)
                        return FakeReply::error(409, QStringLiteral("username_taken"), QStringLiteral("This link is taken."));
                }
                chat->username = name;
            }
        }
        const QJsonObject event{{"type", "chat_updated"}, {"chat_id", chat->id}};
        broadcast(event);
        return FakeReply::json(m_world.chatJson(*chat));
    }
    return std::nullopt;
}

} // namespace quillmar::demo
