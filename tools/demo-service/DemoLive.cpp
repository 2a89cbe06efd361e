// The demo's lives: the running live of the seed's live chats, starting one in a group or channel
// the user runs, and ending it. The room's address is on loopback; the demo hosts no room server
// yet, so joining says it could not connect.
#include "DemoService.h"

#include "DemoReplies.h"

#include <QJsonObject>

namespace quillmar::demo {

using namespace replies;
using test::FakeReply;
using test::FakeRequest;

namespace {

QJsonObject liveJson(const Chat &chat, std::optional<qint64> startedBy, const QString &title, bool video, qint64 me)
{
    const bool runs = chat.myRole == QLatin1String("owner") || chat.myRole == QLatin1String("admin");
    QJsonObject live{{"live", chat.live}, {"title", title}, {"video", video},
                     {"can_speak", runs || chat.type == QLatin1String("group")}, {"can_end", runs}};
    if (startedBy)
        live.insert(QStringLiteral("started_by"), *startedBy);
    if (chat.live) {
        live.insert(QStringLiteral("url"), QStringLiteral("ws://127.0.0.1:7881/"));
        live.insert(QStringLiteral("token"), QStringLiteral("demo-room-%1-%2").arg(chat.id).arg(me));
    }
    return live;
}

} // namespace

std::optional<FakeReply> DemoService::liveRoute(const FakeRequest &request, Chat &chat, const QStringList &rest)
{
    if (rest.size() != 1 || rest[0] != QLatin1String("live"))
        return std::nullopt;
    const QByteArray &method = request.method;
    if (method == "GET") {
        const std::optional<qint64> starter = chat.memberIds.isEmpty() ? std::nullopt : std::optional(chat.memberIds.first());
        return FakeReply::json(liveJson(chat, chat.live ? starter : std::nullopt, {}, true, m_world.me.id));
    }
    if (method == "POST") {
        if (!chat.isMulti())
            return badRequest(QStringLiteral("Lives run in groups and channels."));
        const std::optional<QJsonObject> body = bodyObject(request);
        chat.live = true;
        return FakeReply::json(liveJson(chat, m_world.me.id, body ? body->value(QLatin1String("title")).toString() : QString(),
                                        body ? body->value(QLatin1String("video")).toBool(true) : true, m_world.me.id));
    }
    if (method == "DELETE") {
        chat.live = false;
        return ok();
    }
    return std::nullopt;
}

} // namespace quillmar::demo
