/*
 * Finds the chats a bot can be added to as an admin, words the chooser around them and looks the
 * bot up in the chosen chat. The list from eligibleChats is the input for searched, which filters
 * it and keeps its order. kindWord puts "channel" or "group" into the hint and the empty-list
 * texts, which add the plural "s" themselves.
 */
#include "screens/bots/AddBotAsAdmin.h"

#include "state/ChatRoom.h"
#include "state/ChatStore.h"

#include <algorithm>

namespace quillmar::botadmin {

namespace {

QString kindWord(bool channels)
{
    return channels ? QStringLiteral("channel") : QStringLiteral("group");
}

} // namespace

QList<ChatPtr> eligibleChats(const QMap<qint64, ChatPtr> &all, bool channels)
{
    QList<ChatPtr> chats;
    for (const ChatPtr &chat : all) {
        // Null entries are skipped, and the type must equal the wanted word exactly, so chats of
        // other types drop out too.
        if (!chat || chat->preview || chat->type != (channels ? QLatin1String("channel") : QLatin1String("group")))
            continue;
        if (chat->isOwner() || (chat->can(QStringLiteral("admins")) && chat->can(QStringLiteral("invite"))))
            chats << chat;
    }
    // Chats whose lower-cased names are equal keep the map's order, ascending by key.
    std::stable_sort(chats.begin(), chats.end(), [](const ChatPtr &a, const ChatPtr &b) {
        return a->displayName().toLower() < b->displayName().toLower();
    });
    return chats;
}

QList<ChatPtr> searched(const QList<ChatPtr> &chats, const QString &search)
{
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return chats;
    QList<ChatPtr> found;
    for (const ChatPtr &chat : chats)
        if (chat->displayName().toLower().contains(needle))
            found << chat;
    return found;
}

QString title(bool channels)
{
    return channels ? QStringLiteral("Add to channel") : QStringLiteral("Add to group");
}

QString searchHint(bool channels)
{
    return QStringLiteral("Search your ") + kindWord(channels) + QStringLiteral("s");
}

QString intro(const PublicUser &bot)
{
    return bot.displayName() + QStringLiteral(" joins as an admin. You choose what it may do next.");
}

QString noMatch(bool channels, const QString &search)
{
    return QStringLiteral("No ") + kindWord(channels) + QStringLiteral(" called \u201C") + search.trimmed()
        + QStringLiteral("\u201D");
}

QString noneAtAll(bool channels)
{
    const QString kind = kindWord(channels);
    return QStringLiteral("You have no ") + kind + QStringLiteral("s where you can add admins. Make a ") + kind
        + QStringLiteral(" first, or ask its owner for the permissions to add people and admins.");
}

// The bot is taken by value, so the coroutine owns it across the wait; the store is a reference
// and must outlive the lookup.
QCoro::Task<std::optional<Member>> botMember(ChatStore &store, qint64 chatId, PublicUser bot)
{
    // Prepared before the lookup, so a missing member and a thrown error both end with this same
    // record.
    Member found;
    found.user = bot;
    found.role = QStringLiteral("left");
    try {
        const QList<Member> members = co_await store.room(chatId)->members();
        for (const Member &member : members) {
            if (member.user.id == bot.id) {
                found = member;
                break;
            }
        }
    } catch (...) {
        // A failed lookup: the rights editor adds the bot from outside.
    }
    if (found.role == QLatin1String("owner"))
        co_return std::nullopt;
    co_return found;
}

} // namespace quillmar::botadmin
