/*
 * Holds what is known of users, typing and members in hashes by id, with a queue of user ids to
 * fetch. want() fills the queue, takeWanted() empties it in batches and putUser() stores what was
 * fetched.
 */
#include "state/ChatPeople.h"

namespace quillmar {

void ChatPeople::putUser(UserRef user)
{
    // Read before the move, which leaves `user` empty.
    const qint64 id = user->id;
    m_users.insert(id, std::move(user));
    m_touched.insert(id);
}

bool ChatPeople::want(const QSet<qint64> &ids, std::optional<qint64> me)
{
    bool added = false;
    for (qint64 id : ids) {
        // The set mirrors m_wanted, which spares a search through the list for each id.
        if ((me && id == *me) || m_users.contains(id) || m_wantedSet.contains(id))
            continue;
        m_wanted.append(id);
        m_wantedSet.insert(id);
        added = true;
    }
    return added;
}

QList<qint64> ChatPeople::takeWanted(qsizetype count)
{
    // A count above the queue's length takes what there is: of 5 ids, a count of 3 leaves 2, and
    // the next call returns those 2. An id wanted again before its user is put is queued again.
    const QList<qint64> batch = m_wanted.mid(0, count);
    m_wanted.remove(0, batch.size());
    for (qint64 id : batch)
        m_wantedSet.remove(id);
    return batch;
}

void ChatPeople::typingIn(qint64 chatId, std::optional<qint64> userId, const Timestamp &until)
{
    m_typingUntil.insert(chatId, until);
    if (userId)
        m_typingUser.insert(chatId, *userId);
}

QList<qint64> ChatPeople::sweepTyping(const Timestamp &now)
{
    QList<qint64> ended;
    for (auto it = m_typingUntil.begin(); it != m_typingUntil.end();) {
        if (*it < now) {
            ended.append(it.key());
            // erase() already returns the next entry, so only the other branch steps on.
            it = m_typingUntil.erase(it);
        } else {
            ++it;
        }
    }
    return ended;
}

bool ChatPeople::isTyping(qint64 chatId, const Timestamp &now) const
{
    const auto it = m_typingUntil.constFind(chatId);
    // The end itself no longer counts as typing: with an end of 100, this is false at 100, and
    // sweepTyping() drops the entry from 101 on.
    return it != m_typingUntil.constEnd() && *it > now;
}

std::optional<qint64> ChatPeople::typist(qint64 chatId) const
{
    // The last named user stays here after the typing ended; isTyping() tells whether it still
    // goes on.
    const auto it = m_typingUser.constFind(chatId);
    if (it == m_typingUser.constEnd())
        return std::nullopt;
    return *it;
}

bool ChatPeople::announceTyping(qint64 chatId, const Timestamp &now, qint64 everyMs)
{
    const auto it = m_typingSent.constFind(chatId);
    // A refusal leaves the stamp alone, so steady typing is announced at intervals. With everyMs
    // 5000 and a stamp at 10000, 14999 is refused and 15000 passes.
    if (it != m_typingSent.constEnd() && now.msecsSinceEpoch() - it->msecsSinceEpoch() < everyMs)
        return false;
    m_typingSent.insert(chatId, now);
    return true;
}

std::optional<QList<Member>> ChatPeople::members(qint64 chatId) const
{
    // No value means that no list is held, which differs from an empty list.
    const auto it = m_members.constFind(chatId);
    if (it == m_members.constEnd())
        return std::nullopt;
    return *it;
}

void ChatPeople::removeMember(qint64 chatId, qint64 userId)
{
    // find() creates no entry, so a chat without a list stays without one.
    const auto it = m_members.find(chatId);
    if (it != m_members.end())
        it->removeIf([userId](const Member &member) { return member.user.id == userId; });
}

std::optional<BotInfo> ChatPeople::botInfo(qint64 botId) const
{
    const auto it = m_botInfo.constFind(botId);
    if (it == m_botInfo.constEnd())
        return std::nullopt;
    return *it;
}

void ChatPeople::clear()
{
    // Bot descriptions stay until forgetBots(), and touched ids until takeTouched().
    m_users.clear();
    m_wanted.clear();
    m_wantedSet.clear();
    m_typingUntil.clear();
    m_typingUser.clear();
    m_members.clear();
}

} // namespace quillmar
