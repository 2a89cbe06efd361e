// The user's own chats beyond the list: a channel the user left but still owns (it can be come
// back to, which puts it in the chat list, or deleted), and a channel blocked in the user's
// country, shown greyed in the list, that can be left.
#include "DemoService.h"

#include <QJsonArray>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

constexpr qint64 kAwayChannel = 90, kUnavailableChannel = 91;

} // namespace

std::optional<FakeReply> DemoService::myChatsRoute(const FakeRequest &request, const QStringList &parts)
{
    if (parts.value(1) != QLatin1String("chats") || parts.size() < 3)
        return std::nullopt;
    const QByteArray method = request.method;
    Chat away;
    away.id = kAwayChannel;
    away.type = QStringLiteral("channel");
    away.title = QStringLiteral("Old Announcements");
    away.myRole = QStringLiteral("owner");
    away.memberCount = 214;
    if (parts.size() == 3 && parts[2] == QLatin1String("away") && method == "GET")
        return FakeReply::json(m_awayGone ? QJsonArray{} : QJsonArray{m_world.chatJson(away)});
    if (parts.size() == 3 && parts[2] == QLatin1String("unavailable") && method == "GET") {
        if (m_unavailableLeft)
            return FakeReply::json(QJsonArray{});
        return FakeReply::json(QJsonArray{QJsonObject{
            {"id", kUnavailableChannel}, {"type", "channel"}, {"title", "Border News"}, {"kind", "country"},
            {"text", "This channel can't be shown in your country."}}});
    }
    const qint64 id = parts[2].toLongLong();
    if (id == kAwayChannel && parts.size() == 4 && parts[3] == QLatin1String("return") && method == "POST" && !m_awayGone) {
        m_awayGone = true;
        m_world.chats.append(away);
        return FakeReply::json(m_world.chatJson(m_world.chats.last()));
    }
    if (id == kAwayChannel && parts.size() == 3 && method == "DELETE" && !m_awayGone) {
        m_awayGone = true;
        return FakeReply::json(QJsonObject{});
    }
    if (id == kUnavailableChannel && parts.size() == 4 && parts[3] == QLatin1String("leave") && method == "POST") {
        m_unavailableLeft = true;
        return FakeReply::json(QJsonObject{});
    }
    return std::nullopt;
}

} // namespace quillmar::demo
