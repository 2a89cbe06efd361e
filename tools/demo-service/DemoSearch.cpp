// The demo's searches across the whole service: people, bots and channels by name or username
// ("/v1/search", the best hits in "top"), messages across the user's chats ("/v1/messages/search",
// three per chat with "per_chat") and what was shared in every chat ("/v1/messages/shared").
#include "DemoService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// Each word of the query has to occur somewhere in the text, in any order, in either case and also
// inside a longer word. A leading "@" is cut off, so "@ann" finds the username "anna". A query
// without words matches nothing, which is why a search with an empty "q" comes back empty.
bool hasWords(const QString &text, const QString &query)
{
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    for (const QString &word : words) {
        const QString bare = word.startsWith(QLatin1Char('@')) ? word.mid(1) : word;
        if (!bare.isEmpty() && !text.contains(bare, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

QString sharedKindOf(const Message &message, const World &world)
{
    // Without a media id the iterator is set to cend() as well, so the one test below covers both
    // a message with no media and an id the world does not know.
    const auto found = message.mediaId ? world.media.constFind(*message.mediaId) : world.media.cend();
    // The first match wins. A photo or video is "media" whatever its caption holds, so a photo
    // with a link in its text is not listed under "links" too.
    if (found != world.media.cend() && (found->kind == QLatin1String("photo") || found->kind == QLatin1String("video")))
        return QStringLiteral("media");
    if (message.kind == QLatin1String("file") && message.mediaId)
        return QStringLiteral("files");
    if (message.kind == QLatin1String("voice") && message.mediaId)
        return QStringLiteral("voice");
    if (message.text.contains(QLatin1String("http://")) || message.text.contains(QLatin1String("https://")))
        return QStringLiteral("links");
    return {};
}

} // namespace

// nullopt means that the path is not one of these searches, and signedInRoute then goes on to its
// next route.
std::optional<FakeReply> DemoService::searchRoute(const FakeRequest &request, const QStringList &parts)
{
    if (request.method != "GET")
        return std::nullopt;
    const QUrlQuery query(QUrl(request.path).query());
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    const qint64 offset = std::max<qint64>(0, query.queryItemValue(QStringLiteral("offset")).toLongLong());
    // A missing or unreadable number parses as 0, so a request without "limit" gets a page of one
    // hit.
    const qint64 limit = std::clamp<qint64>(query.queryItemValue(QStringLiteral("limit")).toLongLong(), 1, 100);
    const auto hitJson = [this](const Chat &chat, const Message &message) {
        return QJsonObject{{"chat_id", chat.id},
                           {"chat_title", chat.title},
                           {"chat_type", chat.type},
                           {"message", m_world.messageJson(chat, message)}};
    };
    if (parts.size() == 2 && parts[1] == QLatin1String("search")) {
        const QString kind = query.queryItemValue(QStringLiteral("kind"));
        QJsonArray users, channels, top;
        qint64 userCount = 0, channelCount = 0;
        if (kind == QLatin1String("all") || kind == QLatin1String("people") || kind == QLatin1String("bots"))
            for (const User &user : m_world.users) {
                if ((kind == QLatin1String("people") && user.bot) || (kind == QLatin1String("bots") && !user.bot))
                    continue;
                if (!hasWords(user.name + QLatin1Char(' ') + user.username, q))
                    continue;
                // The count grows for matches before the offset and after a full page too, because
                // "more_users" needs the total. With five matches, offset 2 and limit 2, the third
                // and fourth are listed, and 5 > 2 + 2 says that more follow.
                if (userCount++ >= offset && users.size() < limit) {
                    users.append(m_world.userJson(user));
                    // "top" repeats the hits of this page in the order found, users before
                    // channels. The prefix keeps a user and a channel with the same number apart.
                    top.append(QStringLiteral("u:") + QString::number(user.id));
                }
            }
        if (kind == QLatin1String("all") || kind == QLatin1String("channels"))
            for (const Chat &chat : m_world.chats) {
                if (chat.type != QLatin1String("channel") || !hasWords(chat.title + QLatin1Char(' ') + chat.username.value_or(QString()), q))
                    continue;
                if (channelCount++ >= offset && channels.size() < limit) {
                    QJsonObject channel{{"id", chat.id}, {"title", chat.title}, {"member_count", chat.memberCount},
                                        {"description", chat.description}, {"is_member", true},
                                        {"last_seq", chat.lastSeq()}, {"verified", chat.verified}};
                    if (chat.username)
                        channel.insert("username", *chat.username);
                    channels.append(channel);
                    top.append(QStringLiteral("c:") + QString::number(chat.id));
                }
            }
        return FakeReply::json(QJsonObject{{"users", users},
                                           {"channels", channels},
                                           {"more_users", userCount > offset + users.size()},
                                           {"more_channels", channelCount > offset + channels.size()},
                                           {"top", top}});
    }
    if (parts.size() != 3 || parts[1] != QLatin1String("messages"))
        return std::nullopt;
    const bool perChat = query.queryItemValue(QStringLiteral("per_chat")) == QLatin1String("true");
    const QString sharedKind = query.queryItemValue(QStringLiteral("kind"));
    const bool shared = parts[2] == QLatin1String("shared");
    if (!shared && parts[2] != QLatin1String("search"))
        return std::nullopt;
    QJsonArray hits;
    qint64 seen = 0;
    for (const Chat &chat : m_world.chats) {
        int inChat = 0;
        // The walk starts at the end of the list, so a chat's latest messages come first, while
        // the chats keep their own order.
        for (auto it = chat.messages.crbegin(); it != chat.messages.crend(); ++it) {
            if (it->deleted || it->seq <= chat.clearedSeq || chat.hiddenSeqs.contains(it->seq))
                continue;
            // For shared things the kind decides and the words just narrow it, so an empty "q"
            // lists all of that kind.
            if (shared ? (sharedKindOf(*it, m_world) != sharedKind || (!q.isEmpty() && !hasWords(it->text, q)))
                       : !hasWords(it->text, q))
                continue;
            // The cap is tested after the filters, so it counts matches, and the fourth one ends
            // the chat. Matches cut off here do not reach "seen": with five matches in one chat
            // and two in the next, offset 3 starts at the first hit of the second chat.
            if (perChat && inChat >= 3)
                break;
            ++inChat;
            if (seen++ >= offset && hits.size() < limit)
                hits.append(hitJson(chat, *it));
        }
    }
    return FakeReply::json(hits);
}

} // namespace quillmar::demo
