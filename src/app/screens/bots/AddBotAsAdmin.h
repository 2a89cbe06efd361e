#pragma once
// Putting a bot into one of the user's groups or channels as an admin: which chats qualify (owned
// ones, or ones where the user may add both admins and people; never a channel only previewed),
// how the chooser filters and words them, and the bot's member record in the chosen chat, which
// the admin-rights editor then opens with (a failed lookup counts as the bot being outside).

#include "models/Chat.h"
#include "models/Member.h"
#include "models/PublicUser.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace quillmar {

class ChatStore;

namespace botadmin {

// The search field shows from this many eligible chats on (counted before the search).
constexpr int kSearchFrom = 7;

// The chats of `all` of the kind where the bot can be added as admin, by lower-cased display name.
QList<ChatPtr> eligibleChats(const QMap<qint64, ChatPtr> &all, bool channels);
// Those whose lower-cased display name holds the trimmed, lower-cased search (all for a blank one).
QList<ChatPtr> searched(const QList<ChatPtr> &chats, const QString &search);

QString title(bool channels);           // "Add to channel" / "Add to group"
QString searchHint(bool channels);      // "Search your channels"
QString intro(const PublicUser &bot);   // "<bot> joins as an admin. You choose what it may do next."
QString noMatch(bool channels, const QString &search); // "No channel called “…”"
QString noneAtAll(bool channels);       // "You have no channels where you can add admins. …"

// The bot's record among the chat's members; role "left" with no rights when it is not one or
// when the lookup fails. None when the bot owns the chat (nothing to edit then).
QCoro::Task<std::optional<Member>> botMember(ChatStore &store, qint64 chatId, PublicUser bot);

} // namespace botadmin

} // namespace quillmar
