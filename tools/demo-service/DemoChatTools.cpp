// What the chat screen asks of the demo: the view counts of the posts it shows, the search inside
// a chat (texts containing the words, newest first), a group's or channel's insights and activity
// log, and blocking and unblocking a person (the private chat with them then says so).
#include "DemoService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;

// Answers the read-only questions of an open chat and, apart from those, switches a person's block
// on or off. chatToolsRoute() is offered a chat's request by chatRoute() before that tries its own
// branches, so nullopt means "not mine" and an error reply ends the matter. It works on a const
// Chat and computes its answers from the message and member lists on each request. blockRoute()
// works on whole paths instead and changes m_world.blocked.
std::optional<FakeReply> DemoService::chatToolsRoute(const FakeRequest &request, const Chat &chat,
                                                     const QStringList &rest)
{
    if (rest.size() == 1 && rest[0] == QLatin1String("views") && request.method == "POST") {
        // The counts of the posts asked about, by seq; seqs the chat does not hold are left out.
        const QJsonValue seqs = QJsonDocument::fromJson(request.body).object().value(QLatin1String("seqs"));
        if (!seqs.isArray())
            return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("\"seqs\" is expected."));
        QJsonObject counts;
        // Deleted messages are left out, and so are entries that are not numbers. Keys of a JSON
        // object are strings, so seq 7 is returned under "7", and a seq asked for twice appears
        // once.
        for (const QJsonValue &seq : seqs.toArray())
            for (const Message &message : chat.messages)
                if (seq.isDouble() && message.seq == seq.toInteger() && !message.deleted)
                    counts.insert(QString::number(message.seq), message.views);
        return FakeReply::json(counts);
    }
    if (rest.size() != 1 || request.method != "GET")
        return std::nullopt;
    const QString what = rest[0];
    if (what == QLatin1String("search")) {
        const QString words =
            QUrlQuery(QUrl(request.path).query()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
        QJsonArray found;
        // An empty search returns an empty list, where contains() would have matched each message.
        // The words are compared as one string: "red spot" finds "Great Red Spot" but not "a spot
        // of red".
        if (!words.isEmpty())
            for (auto it = chat.messages.crbegin(); it != chat.messages.crend() && found.size() < 50; ++it)
                if (!it->deleted && it->seq > chat.clearedSeq && !chat.hiddenSeqs.contains(it->seq)
                    && it->text.contains(words, Qt::CaseInsensitive))
                    found.append(m_world.messageJson(chat, *it));
        return FakeReply::json(found);
    }
    if (what == QLatin1String("insights")) {
        // Private chats and plain members are turned away; the activity log below applies the same
        // test.
        if (!chat.isMulti() || chat.myRole == QLatin1String("member"))
            return FakeReply::error(403, QStringLiteral("forbidden"), QStringLiteral("Only admins see the insights"));
        qint64 views = 0;
        // Sums over the whole list, including what the user cleared or hid from their own copy.
        for (const Message &message : chat.messages)
            views += message.views;
        return FakeReply::json(QJsonObject{{"members", chat.memberCount},
                                           {"messages", qint64(chat.messages.size())},
                                           {"views", views},
                                           {"days", 30}});
    }
    if (what == QLatin1String("activity")) {
        if (!chat.isMulti() || chat.myRole == QLatin1String("member"))
            return FakeReply::error(403, QStringLiteral("forbidden"), QStringLiteral("Only admins see the activity"));
        QJsonArray entries;
        qint64 id = 1;
        // The log is made up from the member list, one "joined" entry each, and stops growing at
        // 20. Members without a user record are skipped and use up no id.
        for (qint64 memberId : chat.memberIds) {
            const User *member = m_world.user(memberId);
            if (!member || entries.size() >= 20)
                continue;
            // Braced initialisers are evaluated left to right, so id has already gone up when the
            // date is computed: entry 1 is dated two days back, entry 2 three days, and so on into
            // the past.
            entries.append(QJsonObject{{"id", id++},
                                       {"action", "joined"},
                                       {"at", isoTime(QDateTime::currentDateTimeUtc().addDays(-id))},
                                       {"actor", m_world.userJson(*member)}});
        }
        return FakeReply::json(entries);
    }
    return std::nullopt;
}

// An unknown person gets a 404 before the method is looked at. POST and DELETE give the same
// answer whether or not the person was blocked before, so a repeated request does no harm.
std::optional<FakeReply> DemoService::blockRoute(const FakeRequest &request, const QStringList &parts)
{
    if (parts.size() != 4 || parts[1] != QLatin1String("users") || parts[3] != QLatin1String("block"))
        return std::nullopt;
    const qint64 userId = parts[2].toLongLong();
    if (!m_world.user(userId))
        return FakeReply::error(404, QStringLiteral("not_found"));
    if (request.method == "POST")
        m_world.blocked.insert(userId);
    else if (request.method == "DELETE")
        m_world.blocked.remove(userId);
    else
        return std::nullopt;
    return FakeReply::json(QJsonObject{{"ok", true}});
}

} // namespace quillmar::demo
