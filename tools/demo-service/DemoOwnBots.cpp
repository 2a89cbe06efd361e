// The bots the demo user owns: the weather and the remind bot, with their commands and group
// privacy (the remind bot has a webhook). Saves change the list, a new key is made up on each
// request (and never kept), and a deleted bot leaves the list.
#include "DemoReplies.h"
#include "DemoService.h"

#include <QJsonArray>
#include <QRandomGenerator>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;
using replies::badRequest;
using replies::bodyObject;

// The list is filled on the first request for this area, then each request reads or changes
// m_ownBots. An unknown bot is answered with 404, while an unknown action on a known bot returns
// an empty optional.
std::optional<FakeReply> DemoService::ownBotsRoute(const FakeRequest &request, const QStringList &parts)
{
    if (parts.value(1) != QLatin1String("bots"))
        return std::nullopt;
    // The flag, and not an empty list, decides whether to seed: otherwise the bots would return
    // after the user had deleted them all.
    if (!m_ownBotsSeeded) {
        m_ownBotsSeeded = true;
        const auto own = [this](qint64 id, QJsonArray commands, bool privacy, const QString &webhook) {
            const User *user = m_world.user(id);
            // A bot whose user is not in the world is left out of the list.
            if (!user)
                return;
            // The user's JSON is a snapshot. Later saves change this copy in m_ownBots and leave
            // the world's user as it was.
            QJsonObject bot{{"user", m_world.userJson(*user)}, {"commands", commands}, {"group_privacy", privacy}};
            if (!webhook.isEmpty())
                bot.insert(QStringLiteral("webhook_url"), webhook);
            m_ownBots.append(bot);
        };
        own(150, QJsonArray{QJsonObject{{"command", "weather"}, {"description", "The weather in a town"}},
                            QJsonObject{{"command", "help"}, {"description", "What I can do"}}},
            true, {});
        own(151, QJsonArray{QJsonObject{{"command", "remind"}, {"description", "Remind me of something"}}}, false,
            QStringLiteral("https://hooks.example/remind"));
    }
    const QByteArray method = request.method;
    if (parts.size() == 2 && method == "GET")
        return FakeReply::json(m_ownBots);
    // A missing or unreadable id becomes 0 and ends in the 404 below, unless a bot has that id.
    const qint64 id = parts.value(2).toLongLong();
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_ownBots.size(); ++i)
        if (m_ownBots[i].toObject().value(QLatin1String("user")).toObject().value(QLatin1String("id")).toInteger() == id)
            at = i;
    if (at < 0)
        return FakeReply::error(404, QStringLiteral("bot_not_found"), QStringLiteral("This bot is not yours."));
    // A copy of the array's entry: changes to it count only once it is written back to the same
    // index.
    QJsonObject bot = m_ownBots[at].toObject();
    if (parts.size() == 3 && method == "DELETE") {
        m_ownBots.removeAt(at);
        return FakeReply::json(QJsonObject{});
    }
    if (parts.size() == 4 && parts[3] == QLatin1String("token") && method == "POST") {
        // A made-up key for this answer only: the demo keeps none.
        QJsonObject answer = bot;
        // The random 64-bit number is written in base 36, so digits and lowercase letters follow
        // "demo-". It goes into the copied answer and not into the list.
        answer.insert(QStringLiteral("token"), QStringLiteral("%1:demo-%2").arg(id).arg(QRandomGenerator::global()->generate64(), 0, 36));
        return FakeReply::json(answer);
    }
    if (parts.size() == 3 && method == "PATCH") {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body)
            return badRequest(QStringLiteral("A JSON object is expected."));
        QJsonObject user = bot.value(QLatin1String("user")).toObject();
        // Each field is taken only if present with the right type, so a save that sends just
        // "about" keeps the name, and a mistyped field is ignored without an error.
        if (body->value(QLatin1String("name")).isString())
            user.insert(QStringLiteral("name"), body->value(QLatin1String("name")));
        // The request says "about", but the user's JSON holds it as "bio".
        if (body->value(QLatin1String("about")).isString())
            user.insert(QStringLiteral("bio"), body->value(QLatin1String("about")));
        if (body->value(QLatin1String("photo_media_id")).isString())
            user.insert(QStringLiteral("photo_url"), QStringLiteral("/v1/media/") + body->value(QLatin1String("photo_media_id")).toString());
        // The user was taken out as a copy too, so it has to go back into the bot before the bot
        // goes back into the list.
        bot.insert(QStringLiteral("user"), user);
        if (body->value(QLatin1String("commands")).isArray())
            bot.insert(QStringLiteral("commands"), body->value(QLatin1String("commands")));
        if (body->value(QLatin1String("group_privacy")).isBool())
            bot.insert(QStringLiteral("group_privacy"), body->value(QLatin1String("group_privacy")));
        m_ownBots[at] = bot;
        return FakeReply::json(bot);
    }
    return std::nullopt;
}

} // namespace quillmar::demo
