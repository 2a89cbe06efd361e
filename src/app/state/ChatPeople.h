#pragma once
// The chat store's people: the users met in chats (fetched in batches: the ids still wanted,
// in the order first wanted), who types in which chat and until when, when this device last
// announced its own typing per chat, and the member lists and bot descriptions fetched in this
// run. Memory only; the store fetches, stores and signals.

#include "models/BotInfo.h"
#include "models/Member.h"
#include "models/PublicUser.h"
#include "util/Time.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace quillmar {

class ChatPeople {
public:
    // ---- users
    UserRef user(qint64 userId) const { return m_users.value(userId); }
    void putUser(UserRef user);
    // Marks the user's record (or presence) changed in this step.
    void touch(qint64 userId) { m_touched.insert(userId); }
    // Notes the ids not known and not wanted yet (never `me`); true when one was added.
    bool want(const QSet<qint64> &ids, std::optional<qint64> me);
    // The oldest `count` wanted ids, no longer wanted.
    QList<qint64> takeWanted(qsizetype count);
    bool wanting() const { return !m_wanted.isEmpty(); }
    // The users changed since the last call.
    QSet<qint64> takeTouched() { return std::exchange(m_touched, {}); }

    // ---- typing
    void typingIn(qint64 chatId, std::optional<qint64> userId, const Timestamp &until);
    // True when someone was typing there.
    bool stopTyping(qint64 chatId) { return m_typingUntil.remove(chatId); }
    // The chats whose typing ended before `now`.
    QList<qint64> sweepTyping(const Timestamp &now);
    bool isTyping(qint64 chatId, const Timestamp &now) const;
    std::optional<qint64> typist(qint64 chatId) const;
    // Whether the own typing may be announced in the chat (at most once in `every`); stamps it.
    bool announceTyping(qint64 chatId, const Timestamp &now, qint64 everyMs);

    // ---- members and bots
    std::optional<QList<Member>> members(qint64 chatId) const;
    void setMembers(qint64 chatId, QList<Member> list) { m_members.insert(chatId, std::move(list)); }
    void forgetMembers(qint64 chatId) { m_members.remove(chatId); }
    void removeMember(qint64 chatId, qint64 userId);
    std::optional<BotInfo> botInfo(qint64 botId) const;
    void setBotInfo(qint64 botId, BotInfo info) { m_botInfo.insert(botId, std::move(info)); }
    void forgetBots() { m_botInfo.clear(); }

    // What a teardown drops: users, wanted ids, typing, members (the own typing stamps stay).
    void clear();

private:
    QHash<qint64, UserRef> m_users;
    QList<qint64> m_wanted; // insertion order, each id once
    QSet<qint64> m_wantedSet;
    QSet<qint64> m_touched;
    QHash<qint64, Timestamp> m_typingUntil;
    QHash<qint64, qint64> m_typingUser;
    QHash<qint64, Timestamp> m_typingSent;
    QHash<qint64, QList<Member>> m_members;
    QHash<qint64, BotInfo> m_botInfo;
};

} // namespace quillmar
