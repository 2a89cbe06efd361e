// The demo's lives: the running live of the seed's live chats, starting one in a group or channel
// the user runs, and ending it. Their room is the fake room server on loopback, where "Transit
// Desk" is on camera and speaking: its end sends a moving test picture and a tone, and receives
// what the user turns on. Without the media stack the room runs without media.
#include "DemoService.h"

#include "DemoReplies.h"

#include "platform/MediaStack.h"
#include "platform/PeerConnection.h"
#include "support/room/FakeRoomServer.h"

#include <QJsonObject>
#include <QTimer>

namespace quillmar::demo {

using namespace replies;
using test::FakeReply;
using test::FakeRequest;

namespace {

QJsonObject liveJson(const Chat &chat, std::optional<qint64> startedBy, const QString &title, bool video, qint64 me,
                     const QString &roomUrl)
{
    const bool runs = chat.myRole == QLatin1String("owner") || chat.myRole == QLatin1String("admin");
    QJsonObject live{{"live", chat.live}, {"title", title}, {"video", video},
                     {"can_speak", runs || chat.type == QLatin1String("group")}, {"can_end", runs}};
    if (startedBy)
        live.insert(QStringLiteral("started_by"), *startedBy);
    if (chat.live) {
        live.insert(QStringLiteral("url"), roomUrl);
        live.insert(QStringLiteral("token"), QStringLiteral("demo-room-%1-%2").arg(chat.id).arg(me));
    }
    return live;
}

// The room server with the media it serves.
struct LiveRoomHost : QObject {
    std::unique_ptr<PeerConnectionFactory> peers;
    TestMediaSource pictures;
    test::FakeRoomServer server{this};
};

} // namespace

QString DemoService::liveRoomUrl()
{
    if (!m_liveRooms) {
        auto host = std::make_shared<LiveRoomHost>();
        try {
            host->peers = m_options.livePeers ? m_options.livePeers() : mediaStack().peerConnections();
            host->server.peers = host->peers.get();
            host->server.pictures = &host->pictures;
        } catch (const MediaStackMissing &e) {
            qWarning("demo lives run without media: %s", e.what());
        }
        test::FakeRoomServer *rooms = &host->server;
        rooms->people = {{.sid = QStringLiteral("PA_desk"), .identity = QStringLiteral("transit-desk"),
                          .name = QStringLiteral("Transit Desk"), .video = true}};
        rooms->pingInterval = 10;
        test::FakeRoomServer *server = rooms;
        auto *speaking = new QTimer(server);
        speaking->setInterval(2000);
        QObject::connect(speaking, &QTimer::timeout, server, [server] { server->setSpeakers({QStringLiteral("PA_desk")}); });
        speaking->start();
        m_liveRooms = host;
    }
    return static_cast<LiveRoomHost *>(m_liveRooms.get())->server.url();
}

std::optional<FakeReply> DemoService::liveRoute(const FakeRequest &request, Chat &chat, const QStringList &rest)
{
    if (rest.size() != 1 || rest[0] != QLatin1String("live"))
        return std::nullopt;
    const QByteArray &method = request.method;
    if (method == "GET") {
        const std::optional<qint64> starter = chat.memberIds.isEmpty() ? std::nullopt : std::optional(chat.memberIds.first());
        return FakeReply::json(liveJson(chat, chat.live ? starter : std::nullopt, {}, true, m_world.me.id, liveRoomUrl()));
    }
    if (method == "POST") {
        if (!chat.isMulti())
            return badRequest(QStringLiteral("Lives run in groups and channels."));
        const std::optional<QJsonObject> body = bodyObject(request);
        chat.live = true;
        return FakeReply::json(liveJson(chat, m_world.me.id, body ? body->value(QLatin1String("title")).toString() : QString(),
                                        body ? body->value(QLatin1String("video")).toBool(true) : true, m_world.me.id,
                                        liveRoomUrl()));
    }
    if (method == "DELETE") {
        chat.live = false;
        return ok();
    }
    return std::nullopt;
}

} // namespace quillmar::demo
