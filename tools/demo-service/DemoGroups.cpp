// The demo's side of managing groups and channels: members with their roles, adding and removing
// people, admin rights and the ownership hand-over (with the owner's proof), the people removed,
// the invite links, the requests to join, new channels, and deleting a chat with the owner's proof.
#include "DemoService.h"
#include "DemoReplies.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace quillmar::demo {

using namespace replies;
using test::FakeReply;
using test::FakeRequest;

namespace {

// Who the demo keeps out of groups by their privacy settings (as for new groups).
constexpr qint64 kShyPerson = 113;

// Link ids start again in each chat, so the code needs both numbers: link 2 of chat 42 becomes
// "demo-42-2". The people waiting are reported on the primary link alone, whatever count is passed
// for another link.
QJsonObject linkJson(const DemoLink &link, qint64 chatId, qint64 waiting)
{
    const QString code = QStringLiteral("demo-%1-%2").arg(chatId).arg(link.id);
    return QJsonObject{{"id", link.id},
                       {"link", QStringLiteral("https://quillmar.example/+") + code},
                       {"code", code},
                       {"name", link.name},
                       {"primary", link.primary},
                       {"status", link.status},
                       {"usage_count", link.joined},
                       {"needs_approval", false},
                       {"pending_requests", link.primary ? waiting : 0},
                       {"created_at", isoTime(link.createdAt)}};
}

} // namespace

// Returns the chat's own book by reference, so changes made through it last. The book is filled
// the first time it is asked for; later calls return it as it stands, with the changes made since.
GroupBook &DemoService::bookOf(const Chat &chat)
{
    GroupBook &book = m_groupBooks[chat.id];
    if (book.seeded)
        return book;
    book.seeded = true;
    // The user's role from the seed; someone else owns the chats the user does not, and the first
    // other member of a group is an admin who may pin.
    book.standing[m_world.me.id].role = chat.myRole;
    if (chat.myRole != QLatin1String("member"))
        book.standing[m_world.me.id].rights = {QStringLiteral("info"), QStringLiteral("delete"), QStringLiteral("remove"),
                                              QStringLiteral("invite"), QStringLiteral("pin")};
    // In a group owned by someone else, index 0 becomes the owner and index 1 an admin. In a group
    // the user owns, indexes 0 and 1 both become admins. In a channel no one here is made an
    // admin, and the rest keep a default Standing.
    for (qsizetype i = 0; i < chat.memberIds.size(); ++i) {
        Standing standing;
        if (i == 0 && chat.myRole != QLatin1String("owner"))
            standing.role = QStringLiteral("owner");
        else if (i <= 1 && chat.type == QLatin1String("group")) {
            standing.role = QStringLiteral("admin");
            standing.rights = {QStringLiteral("pin"), QStringLiteral("delete")};
            standing.title = QStringLiteral("Host");
        }
        book.standing.insert(chat.memberIds.at(i), standing);
    }
    // The ids 1 to 3 are set by hand and must differ, because links are found by id. A link
    // created next gets 4.
    book.links.append({1, QString(), true, QStringLiteral("active"), chat.memberIds.size(),
                       QDateTime::currentDateTimeUtc().addDays(-30)});
    book.links.append({2, QStringLiteral("Posters"), false, QStringLiteral("active"), 3,
                       QDateTime::currentDateTimeUtc().addDays(-6)});
    book.links.append({3, QStringLiteral("Last year"), false, QStringLiteral("revoked"), 9,
                       QDateTime::currentDateTimeUtc().addDays(-300)});
    // Takes the first two people outside the chat, in the order the map gives them, and passes
    // over the shy person. The size test is repeated for each user, so the loop runs on without
    // adding more.
    for (const User &person : std::as_const(m_world.users))
        if (!chat.memberIds.contains(person.id) && book.waiting.size() < 2 && person.id != kShyPerson)
            book.waiting.append(person.id);
    return book;
}

// Either proof is enough: the login password or the code. The password counts only while it is
// switched on, because its old value remains after it is turned off. Missing fields and a missing
// body read as empty text. Nothing is used up, so the same proof works again.
bool DemoService::ownerProven(const FakeRequest &request) const
{
    const QJsonObject body = bodyObject(request).value_or(QJsonObject());
    const QString password = body.value(QLatin1String("password")).toString();
    const QString code = body.value(QLatin1String("code")).toString();
    return (m_passwordOn && !password.isEmpty() && password == m_password) || code == kDemoCode;
}

// Answers the requests it knows and gives nullopt for others, which leaves them to another route.
// One case below also returns nullopt on purpose after checking the request. The user's standing
// comes from chat->myRole, while the other members' roles, the links and the waiting people come
// from the book.
std::optional<FakeReply> DemoService::groupRoute(const FakeRequest &request, const QStringList &parts)
{
    const QByteArray &method = request.method;
    if (parts.size() < 3 || parts[1] != QLatin1String("chats"))
        return std::nullopt;
    // Has to come before the id is parsed: "channel" is not a number and would end in nullopt
    // there.
    if (parts.size() == 3 && parts[2] == QLatin1String("channel") && method == "POST") {
        const QJsonObject body = bodyObject(request).value_or(QJsonObject());
        const QString title = body.value(QLatin1String("title")).toString().trimmed();
        // The title is trimmed first, so one made only of spaces is refused as well.
        if (title.isEmpty())
            return badRequest(QStringLiteral("A channel needs a name."));
        const QString username = body.value(QLatin1String("username")).toString();
        // Usernames are compared without regard to case, so "News" clashes with "news". An empty
        // username skips the test, and the channel is created without one.
        for (const Chat &other : std::as_const(m_world.chats))
            if (!username.isEmpty() && other.username && other.username->compare(username, Qt::CaseInsensitive) == 0)
                return FakeReply::error(409, QStringLiteral("username_taken"), QStringLiteral("This link is taken."));
        Chat chat;
        // One more than the highest id in use: with chats 3 and 7 the new one gets 8.
        for (const Chat &other : std::as_const(m_world.chats))
            chat.id = std::max(chat.id, other.id + 1);
        chat.type = QStringLiteral("channel");
        chat.title = title.left(128);
        chat.description = body.value(QLatin1String("description")).toString().left(255);
        chat.myRole = QStringLiteral("owner");
        if (!username.isEmpty())
            chat.username = username;
        const QString photo = body.value(QLatin1String("photo_media_id")).toString();
        // An unknown photo id is ignored, and the channel is created without a photo.
        if (m_world.media.contains(photo))
            chat.photoId = photo;
        // The one member is the user, who is not listed in memberIds.
        chat.memberCount = 1;
        // The list holds its own copy from here on. The first message and the reply must therefore
        // use chats.first(), not the local chat.
        m_world.chats.prepend(chat);
        m_world.append(m_world.chats.first(), m_world.me.id, QStringLiteral("Channel created"), QDateTime::currentDateTimeUtc());
        m_options.say(QStringLiteral("Created the channel ") + chat.title);
        return FakeReply::json(m_world.chatJson(m_world.chats.first()));
    }
    bool numeric = false;
    const qint64 chatId = parts[2].toLongLong(&numeric);
    // Text that isn't a number gives a null chat and ends in nullopt, as do an unknown id and a
    // chat that isn't a group or channel by isMulti().
    Chat *chat = numeric ? m_world.chat(chatId) : nullptr;
    if (!chat || !chat->isMulti())
        return std::nullopt;
    // value() gives an empty string when there is no fourth part, so the comparisons below simply
    // fail for a bare chat path.
    const QString what = parts.value(3);
    GroupBook &book = bookOf(*chat);
    const qint64 me = m_world.me.id;
    // Owners and admins count alike here; the steps kept for the owner test the role again.
    const bool manager = chat->myRole != QLatin1String("member");
    const auto refused = [] { return FakeReply::error(403, QStringLiteral("not_allowed"), QStringLiteral("Only admins can do this.")); };

    if (parts.size() == 3 && method == "DELETE") {
        if (chat->myRole != QLatin1String("owner"))
            return refused();
        // The role is tested before the proof, so an admin is told "not_allowed" even with the
        // right password.
        if (!ownerProven(request))
            return FakeReply::error(403, QStringLiteral("wrong_password"), QStringLiteral("That's not the login password."));
        return std::nullopt; // the chat's own route deletes it
    }
    if (what == QLatin1String("members") && parts.size() == 4 && method == "GET") {
        // Ordinary members may list a group's people but not a channel's.
        if (chat->type == QLatin1String("channel") && !manager)
            return refused();
        QJsonArray list;
        // The user is added by hand, and first, because memberIds lists the others.
        QList<qint64> ids{me};
        ids += chat->memberIds;
        for (const qint64 id : std::as_const(ids)) {
            const User *person = id == me ? &m_world.me : m_world.user(id);
            // An id without a known user is left out, so the list can be shorter than the member
            // count.
            if (!person)
                continue;
            const Standing standing = book.standing.value(id);
            QJsonObject member{{"user", m_world.userJson(*person)}, {"role", standing.role}};
            // Rights, title and promoter are sent for admins only, so the owner's stored rights
            // don't appear in the reply.
            if (standing.role == QLatin1String("admin")) {
                member.insert(QStringLiteral("rights"), QJsonArray::fromStringList(standing.rights));
                if (!standing.title.isEmpty())
                    member.insert(QStringLiteral("title"), standing.title);
                if (standing.promotedBy)
                    member.insert(QStringLiteral("promoted_by"), *standing.promotedBy);
            }
            list.append(member);
        }
        return FakeReply::json(list);
    }
    if (what == QLatin1String("members") && parts.size() == 4 && method == "POST") {
        QJsonArray skipped;
        for (const QJsonValue &value : bodyObject(request).value_or(QJsonObject()).value(QLatin1String("user_ids")).toArray()) {
            const std::optional<qint64> id = wholeNumber(value);
            // Passes over values that aren't whole numbers, unknown people, the user and present
            // members without reporting them. An id given twice is caught too, since the first
            // pass has already added it.
            if (!id || !m_world.user(*id) || *id == me || chat->memberIds.contains(*id))
                continue;
            if (*id == kShyPerson) {
                // Only a refusal by privacy is reported back, through "skipped_user_ids"; the
                // others in the request are still added.
                skipped.append(*id);
                continue;
            }
            // The member list, the standing and the count describe the same people and must change
            // together. Adding someone also takes them off the removed list.
            chat->memberIds.append(*id);
            book.standing.insert(*id, Standing());
            book.removed.removeAll(*id);
            ++chat->memberCount;
        }
        QJsonObject json = m_world.chatJson(*chat);
        json.insert(QStringLiteral("skipped_user_ids"), skipped);
        return FakeReply::json(json);
    }
    if (what == QLatin1String("members") && parts.size() >= 5) {
        const qint64 userId = parts[4].toLongLong();
        if (parts.size() == 5 && method == "DELETE") {
            // Someone with no standing gets a default one here, so the test refuses only the
            // recorded owner.
            if (!manager || book.standing.value(userId).role == QLatin1String("owner"))
                return refused();
            chat->memberIds.removeAll(userId);
            book.standing.remove(userId);
            chat->memberCount = std::max<qint64>(1, chat->memberCount - 1);
            // Only the exact value "true" puts the person on the removed list; a plain removal
            // leaves that list alone. The second test keeps an id from being listed twice.
            if (QUrlQuery(QUrl(request.path).query()).queryItemValue(QStringLiteral("ban")) == QLatin1String("true")
                && !book.removed.contains(userId))
                book.removed.append(userId);
            return ok();
        }
        if (parts.size() == 6 && parts[5] == QLatin1String("role") && method == "PUT") {
            if (!manager)
                return refused();
            const QJsonObject body = bodyObject(request).value_or(QJsonObject());
            const QString role = body.value(QLatin1String("role")).toString();
            // A hand-over needs both the owner's role and the proof, and both are checked before
            // anything changes.
            if (role == QLatin1String("owner")) {
                if (chat->myRole != QLatin1String("owner"))
                    return refused();
                if (!ownerProven(request))
                    return FakeReply::error(403, QStringLiteral("wrong_password"), QStringLiteral("That's not the login password."));
                book.standing[userId] = Standing{QStringLiteral("owner"), {}, {}, std::nullopt};
                // The former owner stays on as an admin with two rights, and the new owner is
                // recorded as the one who promoted them.
                book.standing[me] = Standing{QStringLiteral("admin"), {QStringLiteral("info"), QStringLiteral("invite")}, {}, userId};
                // The checks on the user read chat->myRole, not the book, so both must change
                // together. After this the user still passes as a manager, but a second hand-over
                // is refused.
                chat->myRole = QStringLiteral("admin");
            } else if (role == QLatin1String("admin") || role == QLatin1String("member")) {
                // Giving a role to a known person outside the chat makes them a member first; an
                // unknown id gets 404 before anything is changed.
                if (!chat->memberIds.contains(userId)) {
                    if (!m_world.user(userId))
                        return FakeReply::error(404, QStringLiteral("user_not_found"));
                    chat->memberIds.append(userId);
                    ++chat->memberCount;
                }
                // Starts from a blank standing instead of editing the old one. Making an admin a
                // member thus drops their rights, title and promoter, and an admin sent without
                // rights has none.
                Standing standing;
                standing.role = role;
                if (role == QLatin1String("admin")) {
                    for (const QJsonValue &right : body.value(QLatin1String("rights")).toArray())
                        standing.rights.append(right.toString());
                    standing.title = body.value(QLatin1String("title")).toString().left(16);
                    standing.promotedBy = me;
                }
                book.standing[userId] = standing;
            } else {
                return badRequest(QStringLiteral("A role is owner, admin or member."));
            }
            // Sent after the roles are stored, for a hand-over as well as for a change of role.
            // Refusals return earlier and announce nothing.
            broadcast(QJsonObject{{"type", "chat_updated"}, {"chat_id", chat->id}});
            return ok();
        }
    }
    if (what == QLatin1String("bans")) {
        if (!manager)
            return refused();
        if (parts.size() == 4 && method == "GET") {
            QJsonArray people;
            for (const qint64 id : std::as_const(book.removed))
                if (const User *person = m_world.user(id))
                    people.append(m_world.userJson(*person));
            return FakeReply::json(people);
        }
        if (parts.size() == 5 && method == "DELETE") {
            // Only takes the person off the list and doesn't bring them back into the chat. An id
            // that isn't listed gets ok too.
            book.removed.removeAll(parts[4].toLongLong());
            return ok();
        }
    }
    if (what == QLatin1String("invites")) {
        if (!manager)
            return refused();
        if (parts.size() == 4 && method == "GET") {
            QJsonArray links;
            for (const DemoLink &link : std::as_const(book.links))
                links.append(linkJson(link, chat->id, book.waiting.size()));
            return FakeReply::json(links);
        }
        if (parts.size() == 4 && method == "POST") {
            DemoLink link;
            // Looks for the highest id in the chat's own links: with 1, 2 and 3 present the new
            // link gets 4.
            for (const DemoLink &other : std::as_const(book.links))
                link.id = std::max(link.id, other.id + 1);
            link.name = bodyObject(request).value_or(QJsonObject()).value(QLatin1String("name")).toString().left(32);
            link.createdAt = QDateTime::currentDateTimeUtc();
            book.links.append(link);
            return FakeReply::json(linkJson(link, chat->id, 0));
        }
        // The number of parts decides what goes: four parts clear all the revoked links at once,
        // five delete the single link named by the fifth.
        if (parts.size() == 4 && method == "DELETE") {
            book.links.removeIf([](const DemoLink &link) { return link.status == QLatin1String("revoked"); });
            return ok();
        }
        const qint64 linkId = parts.value(4).toLongLong();
        for (qsizetype i = 0; i < book.links.size(); ++i) {
            DemoLink &link = book.links[i];
            if (link.id != linkId)
                continue;
            if (parts.size() == 6 && parts[5] == QLatin1String("revoke") && method == "POST") {
                // A revoked link stays in the list with its new status until it is deleted. The
                // link is a reference into the book, so the change is kept.
                link.status = QStringLiteral("revoked");
                return FakeReply::json(linkJson(link, chat->id, 0));
            }
            if (parts.size() == 5 && method == "DELETE") {
                // After the removal both the index and the reference are stale, so the return has
                // to follow at once.
                book.links.removeAt(i);
                return ok();
            }
        }
        // Reached for an unknown id, and also for a known link when the method or the last part
        // doesn't fit.
        return FakeReply::error(404, QStringLiteral("invite_not_found"));
    }
    if (what == QLatin1String("join-requests")) {
        if (!manager)
            return refused();
        if (parts.size() == 4 && method == "GET") {
            QJsonArray requests;
            // The time is derived from the id so that people differ: id 101 gives -363600 % 50000
            // = -13600, about 3 h 47 min ago. For positive ids the remainder keeps it under 14
            // hours.
            for (const qint64 id : std::as_const(book.waiting))
                if (const User *person = m_world.user(id))
                    requests.append(QJsonObject{{"user", m_world.userJson(*person)},
                                                {"requested_at", isoTime(QDateTime::currentDateTimeUtc().addSecs(-3600 * id % 50000))},
                                                {"invite_name", "Posters"}});
            return FakeReply::json(requests);
        }
        if (parts.size() == 5 && method == "POST") {
            // Any other word than "approve" in this place declines the requests.
            const bool approve = parts[4] == QLatin1String("approve");
            const QJsonValue ids = bodyObject(request).value_or(QJsonObject()).value(QLatin1String("user_ids"));
            QList<qint64> decided;
            // An array decides for the people in it, so an empty one decides for nobody. Without
            // an array the answer goes to everyone waiting.
            if (ids.isArray()) {
                for (const QJsonValue &value : ids.toArray())
                    if (const std::optional<qint64> id = wholeNumber(value))
                        decided.append(*id);
            } else {
                // This has to be a copy, because the loop below takes people out of book.waiting
                // as it goes.
                decided = book.waiting;
            }
            for (const qint64 id : std::as_const(decided)) {
                // removeAll returns how many entries it took out. Zero means the person wasn't
                // waiting, or came twice in the request, so only real requests can lead to
                // membership.
                if (!book.waiting.removeAll(id))
                    continue;
                // Someone waiting may have been added through the members route in the meantime;
                // the test keeps them from being listed and counted twice.
                if (approve && !chat->memberIds.contains(id)) {
                    chat->memberIds.append(id);
                    book.standing.insert(id, Standing());
                    ++chat->memberCount;
                }
            }
            // Sent once per request, not per person, and for declined requests too.
            broadcast(QJsonObject{{"type", "chat_updated"}, {"chat_id", chat->id}});
            return ok();
        }
    }
    return std::nullopt;
}

} // namespace quillmar::demo
