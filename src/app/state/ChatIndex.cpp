/*
 * Files chat records into two sorted lists and works out what a step changed in them. put() and
 * remove() first let touch() note the chat's old place, then correct the unread total and the peer
 * and notes lookups from the old record, and last refile the chat or take it out. ChatOrder
 * remembers each chat's key by id, since the key is what leads back to its position. takeChanges()
 * compares the noted places with the present ones; resetTo() bypasses this and reports a single
 * reset.
 */
#include "state/ChatIndex.h"

#include <algorithm>

namespace quillmar {

namespace {

// The archived list ignores pins: newest first, ties by chat id.
ChatOrderKey archiveKey(const Chat &chat)
{
    ChatOrderKey key = ChatIndex::activityKey(chat);
    // Any rank does as long as it is the same for all, so that time and id alone decide.
    key.pinnedRank = 0;
    return key;
}

} // namespace

// ---- ChatOrder -------------------------------------------------------------------------------

qsizetype ChatOrder::find(const ChatOrderKey &key) const
{
    // Gives the index of a key that is in the list, or else the index where it has to be inserted.
    // It relies on m_order being sorted and free of duplicates, which the chat id inside each key
    // ensures.
    return std::lower_bound(m_order.cbegin(), m_order.cend(), key) - m_order.cbegin();
}

std::optional<ChatOrderKey> ChatOrder::keyOf(qint64 chatId) const
{
    const auto it = m_keys.constFind(chatId);
    if (it == m_keys.constEnd())
        return std::nullopt;
    return *it;
}

void ChatOrder::put(const ChatPtr &chat, const ChatOrderKey &key)
{
    const auto known = m_keys.constFind(chat->id);
    if (known != m_keys.constEnd()) {
        // The old key, not the new one, tells where the chat stands now.
        const qsizetype at = find(*known);
        // Same key, same place: only the record is exchanged, and nothing shifts.
        if (*known == key) {
            m_chats[at] = chat;
            return;
        }
        m_chats.remove(at);
        m_order.remove(at);
    }
    // Searched only after the old entry is out, because its removal shifts later positions. With
    // keys A, B, C and A moving behind C, the index is 2, not 3.
    const qsizetype at = find(key);
    m_chats.insert(at, chat);
    m_order.insert(at, key);
    m_keys.insert(chat->id, key);
}

void ChatOrder::remove(qint64 chatId)
{
    const auto known = m_keys.constFind(chatId);
    if (known == m_keys.constEnd())
        return;
    // Must come before m_keys.remove(), since `known` points into that hash. Both lists lose the
    // same index, which keeps them parallel.
    const qsizetype at = find(*known);
    m_chats.remove(at);
    m_order.remove(at);
    m_keys.remove(chatId);
}

void ChatOrder::clear()
{
    m_chats.clear();
    m_order.clear();
    m_keys.clear();
}

// ---- ChatIndex -------------------------------------------------------------------------------

ChatOrderKey ChatIndex::activityKey(const Chat &chat)
{
    // Inverting turns newest first into plain ascending order: times 1000 and 2000 become -1001
    // and -2001, so 2000 sorts first. Unlike negation, it cannot overflow.
    return ChatOrderKey{chat.pinned ? 0 : 1, ~chat.sortTime().microsSinceEpoch(), chat.id};
}

ChatOrderKey ChatIndex::orderKey(const Chat &chat) const
{
    ChatOrderKey key = activityKey(chat);
    // A pinned chat without a stamp falls back to its sort time; place() and resetTo() call
    // stampPin() first, so there the stamp exists.
    if (const auto stamp = m_pinStamps.constFind(chat.id); chat.pinned && stamp != m_pinStamps.cend())
        key.newestFirst = ~*stamp;
    return key;
}

void ChatIndex::pinnedHere(qint64 chatId, Timestamp at)
{
    // A chat already held as pinned keeps its stamp, so a repeated call does not move it. That is
    // also why a call after the put has no effect.
    const ChatPtr known = m_records.value(chatId);
    if (!known || !known->pinned)
        m_pinStamps.insert(chatId, at.microsSinceEpoch());
}

void ChatIndex::stampPin(const Chat &chat)
{
    if (!chat.pinned)
        m_pinStamps.remove(chat.id);
    else if (!m_pinStamps.contains(chat.id))
        m_pinStamps.insert(chat.id, chat.sortTime().microsSinceEpoch());
}

bool ChatIndex::listed(const Chat &chat)
{
    // Requires an unarchived chat, while inArchive() requires an archived one, so no chat belongs
    // to both lists.
    return !chat.archived && (chat.notes || chat.lastMessage || chat.clearedSeq > 0);
}

bool ChatIndex::inArchive(const Chat &chat)
{
    return chat.archived && !chat.notes;
}

void ChatIndex::touch(qint64 chatId)
{
    // Only the first touch in a step counts: later ones would record a place from the middle of
    // the step. After a reset no places are noted, as takeChanges() then reports no single chats.
    if (m_reset || m_before.contains(chatId))
        return;
    Before before;
    if (const std::optional<ChatOrderKey> key = m_listed.keyOf(chatId)) {
        before.listed = true;
        before.key = *key;
    }
    m_before.insert(chatId, before);
    m_touched.append(chatId);
}

void ChatIndex::place(const ChatPtr &chat)
{
    // Comes before orderKey(), which reads the stamp.
    stampPin(*chat);
    if (listed(*chat))
        m_listed.put(chat, orderKey(*chat));
    else
        m_listed.remove(chat->id);
    const bool wasArchived = m_archived.contains(chat->id);
    if (inArchive(*chat)) {
        const ChatOrderKey key = archiveKey(*chat);
        // A replaced record under an unchanged key does not count as an archive change; its id
        // still reaches `changed` through touch().
        if (!wasArchived || m_archived.keyOf(chat->id) != key)
            m_archiveChanged = true;
        m_archived.put(chat, key);
    } else if (wasArchived) {
        m_archived.remove(chat->id);
        m_archiveChanged = true;
    }
}

void ChatIndex::unplace(qint64 chatId)
{
    m_listed.remove(chatId);
    if (m_archived.contains(chatId)) {
        m_archived.remove(chatId);
        m_archiveChanged = true;
    }
}

void ChatIndex::indexPeer(const ChatPtr &old, const ChatPtr &now)
{
    // The old link goes only if the peer changed or the chat is dropped, and only while it still
    // points to this chat; another chat may have taken over the peer since.
    if (old && old->peer && !(now && now->peer && now->peer->id == old->peer->id)
        && m_peerChats.value(old->peer->id) == old->id)
        m_peerChats.remove(old->peer->id);
    // The notes chat is left out, so its peer does not lead to it through chatWithPeer().
    if (now && now->peer && !now->notes)
        m_peerChats.insert(now->peer->id, now->id);
    if (now && now->notes)
        m_notesChat = now->id;
    else if (old && m_notesChat == old->id)
        m_notesChat.reset();
}

void ChatIndex::put(ChatPtr chat)
{
    // Has to run before place(), which overwrites the key it saves.
    touch(chat->id);
    const auto known = m_records.find(chat->id);
    if (known != m_records.end()) {
        // The total is kept by difference: with 10 in all, a chat going from 3 unread to 5 gives
        // 10 - 3 + 5 = 12.
        m_unread -= (*known)->unreadCount;
        // Needs the old record, so it precedes the assignment.
        indexPeer(*known, chat);
        *known = chat;
    } else {
        indexPeer(nullptr, chat);
        m_records.insert(chat->id, chat);
    }
    m_unread += chat->unreadCount;
    place(chat);
}

void ChatIndex::remove(qint64 chatId)
{
    const auto known = m_records.find(chatId);
    if (known == m_records.end())
        return;
    // Reached only for known chats, so removing an unknown id reports nothing.
    touch(chatId);
    m_unread -= (*known)->unreadCount;
    indexPeer(*known, nullptr);
    m_pinStamps.remove(chatId);
    m_records.erase(known);
    unplace(chatId);
}

void ChatIndex::clear()
{
    resetTo({});
}

void ChatIndex::resetTo(const QList<ChatPtr> &chats)
{
    // Chats still pinned keep their stamps.
    QHash<qint64, qint64> stamps;
    // Stamps are picked out before the lists are cleared. Each chat id should occur once in
    // `chats`, as unread counts are added per entry, and the list must not be the index's own
    // listedChats() or archivedChats(), which are emptied below.
    for (const ChatPtr &chat : chats)
        if (const auto stamp = m_pinStamps.constFind(chat->id); chat->pinned && stamp != m_pinStamps.cend())
            stamps.insert(chat->id, *stamp);
    m_pinStamps = std::move(stamps);
    m_records.clear();
    m_peerChats.clear();
    m_notesChat.reset();
    m_listed.clear();
    m_archived.clear();
    m_unread = 0;
    // One sort for the whole set, then each chat goes in at the end of its list.
    QList<std::pair<ChatOrderKey, ChatPtr>> listedChats, archivedChats;
    for (const ChatPtr &chat : chats) {
        m_records.insert(chat->id, chat);
        indexPeer(nullptr, chat);
        m_unread += chat->unreadCount;
        stampPin(*chat);
        if (listed(*chat))
            listedChats.append({orderKey(*chat), chat});
        if (inArchive(*chat))
            archivedChats.append({archiveKey(*chat), chat});
    }
    const auto byKey = [](const auto &a, const auto &b) { return a.first < b.first; };
    std::sort(listedChats.begin(), listedChats.end(), byKey);
    std::sort(archivedChats.begin(), archivedChats.end(), byKey);
    for (const auto &[key, chat] : std::as_const(listedChats))
        m_listed.put(chat, key);
    for (const auto &[key, chat] : std::as_const(archivedChats))
        m_archived.put(chat, key);
    m_reset = true;
    m_archiveChanged = true;
    // Places noted earlier in the step refer to lists that no longer exist.
    m_touched.clear();
    m_before.clear();
}

ChatIndex::Changes ChatIndex::takeChanges()
{
    Changes changes;
    changes.reset = m_reset;
    changes.archived = m_archiveChanged;
    if (!m_reset) {
        for (qint64 id : std::as_const(m_touched)) {
            const Before before = m_before.value(id);
            const std::optional<ChatOrderKey> now = m_listed.keyOf(id);
            // Only the first and the last state of the step count. A chat that became listed and
            // went again appears in `changed` alone, as does one that moved and came back to its
            // old key.
            if (!before.listed && now)
                changes.inserted.append(id);
            else if (before.listed && !now)
                changes.removed.append(id);
            else if (before.listed && now && before.key != *now)
                changes.moved.append(id);
        }
        changes.changed = m_touched;
    }
    m_reset = false;
    m_archiveChanged = false;
    m_touched.clear();
    m_before.clear();
    return changes;
}

} // namespace quillmar
