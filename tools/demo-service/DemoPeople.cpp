// The demo's contacts, new groups and group edits.
#include "DemoService.h"

#include "DemoPictures.h"
#include "DemoReplies.h"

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

using namespace replies;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

// ---- contacts, new groups and group edits ------------------------------------------------------

namespace {

// The person the demo's privacy settings keep out of groups made by others.
constexpr qint64 kPrivatePerson = 113;

} // namespace

// The user is looked up again on each call, so the contact itself holds no copy of the name. When
// the id matches no user, the reply still has its shape: "user" is an object with just the id and
// "name" is empty. "in_book" is not stored but follows from a non-empty bookName, and an empty
// phone goes out as null.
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

// Matches the path parts after the first: "contacts" first, then "chats". A returned nullopt means
// that no branch here took the request, while a request that was taken but refused comes back as
// an error reply. The branches test path length and method together, so their order matters where
// a later one parses the same part as an id.
std::optional<FakeReply> DemoService::peopleRoute(const FakeRequest &request, const QStringList &parts)
{
    const QByteArray &method = request.method;
    const QString area = parts.value(1);
    if (area == QLatin1String("contacts")) {
        // Seeding waits for the first contacts request. The flag is needed besides the empty
        // check: once the user has deleted every contact the list is empty again, and without the
        // flag the next request would bring the three back.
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
                // The number is built from the user id padded to five digits, so id 42 ends in
                // 00042 and each seeded person gets a different number.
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
            // Clearing the whole list drops the contacts that were not added by hand. Anything
            // saved through PUT below has byHand set and stays.
            m_contacts.removeIf([](const DemoContact &contact) { return !contact.byHand; });
            return ok();
        }
        // The uploaded phone book is not read: the reply is the current list with no matches. This
        // test has to come before the id is parsed, since "sync" would turn into 0 and end as a
        // 404.
        if (parts.size() == 3 && parts[2] == QLatin1String("sync") && method == "POST")
            return FakeReply::json(QJsonObject{{"contacts", list()}, {"matched", QJsonArray{}}});
        // Text that is not a number parses to 0, and so does a path of any other length, so the
        // check below answers all of these with the same 404 as an unknown person or the user's
        // own id.
        const qint64 userId = parts.size() == 3 ? parts[2].toLongLong() : 0;
        if (userId <= 0 || !m_world.user(userId) || userId == m_world.me.id)
            return FakeReply::error(404, QStringLiteral("user_not_found"));
        if (method == "PUT") {
            const QJsonObject body = bodyObject(request).value_or(QJsonObject());
            // Starts from the values of a new contact and takes over the existing entry if there
            // is one, so the phone, the book name and an unmentioned nickname survive an edit.
            DemoContact saved{userId, QString(), QString(), QString(), false, true};
            for (const DemoContact &contact : std::as_const(m_contacts)) {
                if (contact.userId == userId)
                    saved = contact;
            }
            if (body.value(QLatin1String("name")).isString())
                saved.nickname = body.value(QLatin1String("name")).toString().trimmed().left(64);
            saved.sharePhone = body.value(QLatin1String("share_phone")).toBool();
            saved.byHand = true;
            // Removing before appending keeps one entry per person. A contact that is edited
            // therefore moves to the end of the list.
            m_contacts.removeIf([userId](const DemoContact &contact) { return contact.userId == userId; });
            m_contacts.append(saved);
            return FakeReply::json(contactJson(saved));
        }
        if (method == "DELETE") {
            // Deleting one person ignores byHand, unlike clearing the list, and answers ok even if
            // that person was not a contact.
            m_contacts.removeIf([userId](const DemoContact &contact) { return contact.userId == userId; });
            return ok();
        }
        return std::nullopt;
    }
    if (area != QLatin1String("chats"))
        return std::nullopt;
    if (parts.size() == 3 && parts[2] == QLatin1String("group") && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        // A missing or malformed body gives an empty title too, so one check refuses both. The
        // code below relies on this when it uses body without testing it again.
        const QString title = body ? body->value(QLatin1String("title")).toString().trimmed() : QString();
        if (title.isEmpty())
            return badRequest(QStringLiteral("A group needs a name."));
        Chat chat;
        // The new id is one above the highest in use: chats 3 and 7 give 8, and no chats at all
        // give 1.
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
        // Entries that are not whole numbers, unknown people, the user and repeats are dropped
        // silently. The private person is left out too but reported back: with 5 a known user, [5,
        // 5, 113] gives the members [5] and skipped [113].
        for (const QJsonValue &member : body->value(QLatin1String("member_ids")).toArray()) {
            const std::optional<qint64> userId = wholeNumber(member);
            if (!userId || !m_world.user(*userId) || *userId == m_world.me.id || chat.memberIds.contains(*userId))
                continue;
            if (*userId == kPrivatePerson)
                skipped.append(*userId);
            else
                chat.memberIds.append(*userId);
        }
        // The creator is not in memberIds, hence the extra one.
        chat.memberCount = chat.memberIds.size() + 1;
        // The list holds its own copy from here on, so the first message and the reply use
        // chats.first(). Appending to the local chat would not reach the stored one.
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
        // A body that is not an object counts as an empty one: no field changes, yet the event and
        // the reply still go out.
        const QJsonObject body = bodyObject(request).value_or(QJsonObject());
        // The reactions, checked before anything changes: back to the default set, or a list of at
        // most nine distinct emoji (the empty list turns reactions off).
        const bool resetReactions = body.value(QLatin1String("reset_reactions")).toBool();
        // Unset means the request leaves the reactions alone, which differs from an empty list.
        // With reset_reactions set, a list in the same body is not even looked at.
        std::optional<QStringList> reactions;
        if (!resetReactions && body.contains(QLatin1String("reactions"))) {
            const QJsonValue list = body.value(QLatin1String("reactions"));
            if (!list.isArray())
                return badRequest(QStringLiteral("Reactions must be a list."));
            QStringList chosen;
            for (const QJsonValue &entry : list.toArray()) {
                const QString emoji = entry.toString();
                // The size counts UTF-16 units, not visible characters. A family emoji of four
                // people takes 4 x 2 units plus 3 joiners, 11 in all, and so passes the limit of
                // 16.
                if (emoji.isEmpty() || emoji.size() > 16 || chosen.contains(emoji))
                    return badRequest(QStringLiteral("Each reaction must be one emoji, once."));
                chosen << emoji;
            }
            if (chosen.size() > 9)
                return badRequest(QStringLiteral("A chat allows at most 9 reactions."));
            reactions = chosen;
        }
        if (body.contains(QLatin1String("title"))) {
            const QString title = body.value(QLatin1String("title")).toString().trimmed();
            if (title.isEmpty())
                return badRequest(QStringLiteral("A name can't be empty."));
            chat->title = title.left(128);
        }
        if (body.contains(QLatin1String("description")))
            chat->description = body.value(QLatin1String("description")).toString().left(255);
        // An empty id takes the photo away, a known one sets it, and an unknown one leaves the
        // present photo in place without an error.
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
                    // The chat's own id is skipped so that it can send its present name again or
                    // change just the case. Otherwise case is ignored: "News" is taken if another
                    // chat has "news".
                    if (other.id != chat->id && other.username && other.username->compare(name, Qt::CaseInsensitive) == 0)
                        return FakeReply::error(409, QStringLiteral("username_taken"), QStringLiteral("This link is taken."));
                }
                chat->username = name;
            }
        }
        if (resetReactions)
            chat->reactions.reset();
        else if (reactions)
            chat->reactions = *reactions;
        // The event names the chat but carries none of the new values; the full chat goes back in
        // the reply alone.
        const QJsonObject event{{"type", "chat_updated"}, {"chat_id", chat->id}};
        broadcast(event);
        return FakeReply::json(m_world.chatJson(*chat));
    }
    return std::nullopt;
}

} // namespace quillmar::demo
