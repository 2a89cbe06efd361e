// The demo's account settings: the privacy and notification record (changes answered with the
// whole record), who may always or never call, the blocked people, three signed-in devices that
// can be signed out one by one or all at once, and the address of the account-deletion page.
#include "DemoReplies.h"
#include "DemoService.h"

#include <QDateTime>
#include <QJsonArray>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;
using namespace replies;

namespace {

// Keys whose value must be the text everyone, contacts or nobody. A key added here needs a default
// in settingsRoute as well, or GET leaves it out until a PATCH has set it.
const QStringList kPrivacyKeys{QStringLiteral("last_seen_privacy"), QStringLiteral("groups_privacy"),
                               QStringLiteral("phone_privacy"), QStringLiteral("phone_find"),
                               QStringLiteral("calls_privacy")};
// Keys that take a JSON true or false and nothing else: the text "true" or the number 1 is
// refused.
const QStringList kSwitchKeys{QStringLiteral("read_receipts"), QStringLiteral("notify_private"),
                              QStringLiteral("notify_groups"), QStringLiteral("notify_channels"),
                              QStringLiteral("notify_preview")};

// Builds one signed-in device. The id also ends the ip text, so it has to stay a short number.
// last_seen_at is worked out once, when the record is built, and does not move on later: 25
// minutes gives a time 1500 seconds before the call.
QJsonObject sessionJson(const QString &id, const QString &device, const QString &platform, const QString &place,
                        qint64 minutesAgo, bool current)
{
    return {{"id", id},
            {"device", device},
            {"platform", platform},
            {"app_version", "1.59.75"},
            {"ip", "192.0.2." + id},
            {"country", "Wales"},
            {"location", place},
            {"last_seen_at", QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo).toString(Qt::ISODate)},
            {"current", current}};
}

} // namespace

// Handles paths whose second part is "me". A nullopt means the request was not handled here, which
// keeps it apart from an error reply. Settings and sessions are filled in on first use and then
// live in members, so changes last as long as the service object.
std::optional<FakeReply> DemoService::settingsRoute(const FakeRequest &request, const QStringList &parts)
{
    // The size check has to come first, because parts[1] and parts[2] are read by index.
    if (parts.size() < 3 || parts[1] != QLatin1String("me"))
        return std::nullopt;
    const QByteArray &method = request.method;
    const QString &what = parts[2];
    // Defaults for the ten keys listed above. PATCH only inserts, so the object never becomes
    // empty again and the defaults cannot overwrite a change.
    if (m_accountSettings.isEmpty())
        m_accountSettings = QJsonObject{{"last_seen_privacy", "everyone"}, {"groups_privacy", "everyone"},
                                        {"phone_privacy", "contacts"},     {"phone_find", "everyone"},
                                        {"calls_privacy", "contacts"},     {"read_receipts", true},
                                        {"notify_private", true},          {"notify_groups", true},
                                        {"notify_channels", false},        {"notify_preview", true}};
    if (what == QLatin1String("settings") && parts.size() == 3) {
        if (method == "GET")
            return FakeReply::json(m_accountSettings);
        if (method != "PATCH")
            return std::nullopt;
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body)
            return badRequest(QStringLiteral("A JSON object is expected."));
        for (auto it = body->begin(); it != body->end(); ++it) {
            // A value that is not a string turns into an empty text here, which matches none of
            // the three allowed words.
            const QString value = it.value().toString();
            // A known key with a wrong value fails both tests and ends in the 400: {"phone_find":
            // "friends"} is refused just like a key in neither list. The reply repeats at most 40
            // characters of the key.
            if (kPrivacyKeys.contains(it.key()) &&
                (value == QLatin1String("everyone") || value == QLatin1String("contacts") || value == QLatin1String("nobody")))
                m_accountSettings.insert(it.key(), value);
            else if (kSwitchKeys.contains(it.key()) && it.value().isBool())
                m_accountSettings.insert(it.key(), it.value());
            else
                return badRequest(QStringLiteral("Unknown setting: ") + it.key().left(40));
        }
        // Only the names of the sent keys are reported, not their values.
        m_options.say(QStringLiteral("Settings changed: ") + QStringList(body->keys()).join(QStringLiteral(", ")));
        return FakeReply::json(m_accountSettings);
    }
    if (what == QLatin1String("privacy") && parts.size() == 5 && parts[3] == QLatin1String("calls") &&
        parts[4] == QLatin1String("exceptions")) {
        // Turns stored ids into user records for the reply; an id the world has no user for is
        // left out.
        const auto people = [this](const QList<qint64> &ids) {
            QJsonArray out;
            for (qint64 id : ids)
                if (const User *user = m_world.user(id))
                    out.append(m_world.userJson(*user));
            return out;
        };
        if (method == "PUT") {
            const std::optional<QJsonObject> body = bodyObject(request);
            // PUT replaces both lists together, so a body with just one of them is refused before
            // either is touched.
            if (!body || !body->value(QLatin1String("allow")).isArray() || !body->value(QLatin1String("deny")).isArray())
                return badRequest(QStringLiteral("\"allow\" and \"deny\" are expected."));
            // Keeps known users only, once each and in the order sent: [120, 120] is stored as
            // [120] if user 120 exists. Unusable entries are dropped without an error.
            const auto ids = [this](const QJsonArray &list) {
                QList<qint64> out;
                for (const QJsonValue &id : list)
                    if (const std::optional<qint64> known = wholeNumber(id); known && m_world.user(*known) && !out.contains(*known))
                        out.append(*known);
                return out;
            };
            // An empty array clears its list.
            m_callsAllow = ids(body->value(QLatin1String("allow")).toArray());
            m_callsDeny = ids(body->value(QLatin1String("deny")).toArray());
        } else if (method != "GET") {
            // GET passes both branches and shares the reply below with PUT, so a PUT is answered
            // with what was kept, not with what was sent.
            return std::nullopt;
        }
        return FakeReply::json(QJsonObject{{"allow", people(m_callsAllow)}, {"deny", people(m_callsDeny)}});
    }
    if (what == QLatin1String("blocked") && parts.size() == 3 && method == "GET") {
        QJsonArray list;
        for (qint64 id : m_world.blocked)
            if (const User *user = m_world.user(id))
                list.append(m_world.userJson(*user));
        return FakeReply::json(list);
    }
    if (what == QLatin1String("sessions")) {
        // The current session cannot be ended by either DELETE below, so the array never runs
        // empty and ended devices are not seeded again. The last device was seen 60 * 30 = 1800
        // minutes ago, which is 30 hours.
        if (m_sessions.isEmpty())
            m_sessions = QJsonArray{sessionJson("1", "This computer", "Linux", "Cardiff", 0, true),
                                    sessionJson("2", "Pixel 8", "Android 15", "Swansea", 25, false),
                                    sessionJson("3", "Office laptop", "Windows 11", "Newport", 60 * 30, false)};
        if (parts.size() == 3 && method == "GET")
            return FakeReply::json(m_sessions);
        if (parts.size() == 3 && method == "DELETE") {
            // Exactly one session is current, so the others number size - 1: 2 for the seeded
            // three, and 0 when the call is repeated.
            const qint64 ended = m_sessions.size() - 1;
            QJsonArray kept;
            for (const QJsonValue &session : m_sessions)
                if (session.toObject().value(QLatin1String("current")).toBool())
                    kept.append(session);
            m_sessions = kept;
            return FakeReply::json(QJsonObject{{"ended", ended}});
        }
        if (parts.size() == 4 && method == "DELETE") {
            // The current session is passed over even when its id matches, so asking to end it
            // gives the same 404 as an unknown id. Removing inside the loop is fine because the
            // function returns at once.
            for (qsizetype i = 0; i < m_sessions.size(); ++i)
                if (m_sessions[i].toObject().value(QLatin1String("id")).toString() == parts[3] &&
                    !m_sessions[i].toObject().value(QLatin1String("current")).toBool()) {
                    m_sessions.removeAt(i);
                    return ok();
                }
            return FakeReply::error(404, QStringLiteral("not_found"));
        }
        return std::nullopt;
    }
    if (what == QLatin1String("deletion-link") && parts.size() == 3 && method == "POST")
        return FakeReply::json(QJsonObject{{"url", "https://quillmar.example/delete-account"}});
    return std::nullopt;
}

} // namespace quillmar::demo
