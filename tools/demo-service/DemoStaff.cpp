// The staff console's side: the service's counters, two open reports (a message and a chat) that
// the console can resolve, the account search over the demo's people, and bans that stick for the
// run. The demo answers every staff request; the real service refuses people without staff rights.
#include "DemoReplies.h"
#include "DemoService.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;
using replies::bodyObject;

// Handles paths whose second part is "admin" and returns nullopt for the rest. Reports and bans
// are members shared by the branches: resolving a report can ban a user, which then shows in the
// counters and in the account search.
std::optional<FakeReply> DemoService::staffRoute(const FakeRequest &request, const QStringList &parts)
{
    // value() gives an empty text past the end of the list, so short paths need no size check
    // here.
    if (parts.value(1) != QLatin1String("admin"))
        return std::nullopt;
    // Reports are resolved by changing their status and are not removed, so this seeding happens
    // once and resolved reports stay resolved.
    if (m_reports.isEmpty()) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QJsonObject spam{{"id", 1}, {"target_type", "message"}, {"target_user_id", 120}, {"target_chat_id", 2},
                         {"reason", "spam"}, {"comment", "Sends the same link to everyone"}, {"status", "open"},
                         {"reports_on_target", 2}, {"created_at", isoTime(now.addSecs(-3600))},
                         {"evidence", QJsonObject{{"sender_name", "Felix Brandt"}, {"sender_username", "felixb"},
                                                  {"text", "Cheap watches at example.org"}}}};
        // The full user record is added only if the world has user 120; without it the report
        // still carries target_user_id and the sender's names as evidence.
        if (const User *felix = m_world.user(120))
            spam.insert(QStringLiteral("target_user"), m_world.userJson(*felix));
        m_reports.append(spam);
        m_reports.append(QJsonObject{{"id", 2}, {"target_type", "chat"}, {"target_chat_id", 77}, {"reason", "illegal"},
                                     {"status", "open"}, {"target_chat_title", "Night Market"},
                                     {"created_at", isoTime(now.addDays(-1))},
                                     {"evidence", QJsonObject{{"type", "channel"}, {"username", "nightmarket"}}}});
    }
    const QByteArray method = request.method;
    const QString area = parts.value(2);
    if (area == QLatin1String("stats") && method == "GET") {
        qint64 open = 0;
        // The comparison adds 1 for an open report and 0 for another, so the counter starts at 2
        // and drops as reports are resolved. Bots are counted the same way.
        for (const QJsonValue &report : std::as_const(m_reports))
            open += report.toObject().value(QLatin1String("status")).toString() == QLatin1String("open");
        qint64 bots = 0;
        for (const User &user : std::as_const(m_world.users))
            bots += user.bot;
        // Only users, bots, banned and open_reports follow the demo's state; the other figures are
        // fixed.
        return FakeReply::json(QJsonObject{{"users", qint64(m_world.users.size()) + 1}, {"new_users_24h", 3},
                                           {"active_24h", 12}, {"messages_24h", 240}, {"groups", 4}, {"channels", 3},
                                           {"bots", bots}, {"banned", qint64(m_bannedUsers.size())}, {"open_reports", open}});
    }
    if (area == QLatin1String("reports") && parts.size() == 3 && method == "GET") {
        // The query is the text after the first question mark. Only status=open asks for open
        // reports; another value, or no status, gives the ones that are not open. With report 1
        // resolved, status=open lists report 2 and a plain request lists report 1.
        const bool open = QUrlQuery(request.path.section(QLatin1Char('?'), 1)).queryItemValue(QStringLiteral("status"))
                          == QLatin1String("open");
        QJsonArray list;
        for (const QJsonValue &report : std::as_const(m_reports))
            if ((report.toObject().value(QLatin1String("status")).toString() == QLatin1String("open")) == open)
                list.append(report);
        return FakeReply::json(list);
    }
    if (area == QLatin1String("reports") && parts.size() == 5 && parts[4] == QLatin1String("resolve") && method == "POST") {
        // The body is optional: without one the report is still resolved, with action and note
        // stored as null.
        const std::optional<QJsonObject> body = bodyObject(request);
        for (qsizetype i = 0; i < m_reports.size(); ++i) {
            QJsonObject report = m_reports[i].toObject();
            // Ids are compared as text, so the path has to spell the number exactly: "1" finds the
            // first report, "01" does not.
            if (QString::number(report.value(QLatin1String("id")).toInteger()) != parts[3])
                continue;
            report.insert(QStringLiteral("status"), QStringLiteral("resolved"));
            report.insert(QStringLiteral("action"), body ? body->value(QLatin1String("action")) : QJsonValue());
            report.insert(QStringLiteral("note"), body ? body->value(QLatin1String("note")) : QJsonValue());
            // For report 1 this bans user 120, the same set the ban route below changes.
            if (body && body->value(QLatin1String("action")).toString() == QLatin1String("ban_user"))
                m_bannedUsers.insert(report.value(QLatin1String("target_user_id")).toInteger());
            // toObject gave a copy, so the changed report has to be written back or the array
            // would keep the old status.
            m_reports[i] = report;
            return FakeReply::json(report);
        }
        return FakeReply::error(404, QStringLiteral("report_not_found"));
    }
    if (area == QLatin1String("users") && parts.size() == 3 && method == "GET") {
        // Full decoding turns percent escapes into characters before the trim, so encoded spaces
        // at the ends are dropped too.
        const QString query = QUrlQuery(request.path.section(QLatin1Char('?'), 1))
                                  .queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
        // One leading @ is removed, so "@felixb" searches for "felixb".
        const QString bare = query.startsWith(QLatin1Char('@')) ? query.mid(1) : query;
        QJsonArray found;
        for (const User &user : std::as_const(m_world.users)) {
            // An id has to match whole, while a username or name may match in part and in either
            // case: "12" does not find user 120 by id, but "FELIX" finds a name containing Felix.
            // An empty query lists everyone, since each text contains the empty one.
            if (QString::number(user.id) != bare && !user.username.contains(bare, Qt::CaseInsensitive)
                && !user.name.contains(bare, Qt::CaseInsensitive))
                continue;
            found.append(QJsonObject{{"user", m_world.userJson(user)}, {"banned", m_bannedUsers.contains(user.id)},
                                     {"deleted", false}, {"reports_against", user.id == 120 ? 1 : 0},
                                     {"created_at", isoTime(QDateTime::currentDateTimeUtc().addDays(-30))}});
        }
        return FakeReply::json(found);
    }
    if (area == QLatin1String("users") && parts.size() == 5 && parts[4] == QLatin1String("ban") && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        const qint64 id = parts[3].toLongLong();
        // Only a body with "banned" set to true bans; a missing body, a missing key or a value
        // that is not a boolean lifts the ban.
        if (body && body->value(QLatin1String("banned")).toBool())
            m_bannedUsers.insert(id);
        else
            m_bannedUsers.remove(id);
        return FakeReply::json(QJsonObject{});
    }
    return std::nullopt;
}

} // namespace quillmar::demo
