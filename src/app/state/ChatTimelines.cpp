/*
 * Keeps the loaded message lists in order and works out what changed in them between two calls of
 * takeChanges(). Every change passes through edit(), set(), drop() or clear(), which note the chat
 * either with a snapshot of its old list or as reset; put() and merge() build on edit(). A chat is
 * never in both notes, and reset wins. takeChanges() empties the notes, compares each snapshot
 * with the present list and so begins the next step.
 */
#include "state/ChatTimelines.h"

#include <algorithm>

namespace quillmar {

namespace {

// Has to agree with sameMessage(), which compares the same two fields. The number comes first and
// holds no colon, so the parts can't run together: sender 12 with "a:b" gives "12:a:b".
QString identityOf(const ChatMessage &message)
{
    return QString::number(message.senderId) + QLatin1Char(':') + message.clientMsgId;
}

} // namespace

void ChatTimelines::sort(QList<MessagePtr> &list)
{
    const auto before = [](const MessagePtr &a, const MessagePtr &b) {
        if (a->seq && b->seq)
            return *a->seq < *b->seq;
        if (!a->seq && !b->seq)
            return a->createdAt < b->createdAt;
        // Just one of the two has a seq here, and that one goes first.
        return bool(a->seq);
    };
    // An arrival at the end mostly leaves the list in order: one look instead of a sort.
    if (std::is_sorted(std::as_const(list).begin(), std::as_const(list).end(), before))
        return;
    // A stable sort keeps unsent messages with equal creation times in the order they were added.
    std::stable_sort(list.begin(), list.end(), before);
}

MessagePtr ChatTimelines::bySeq(qint64 chatId, qint64 seq) const
{
    const auto it = m_lists.constFind(chatId);
    if (it == m_lists.constEnd())
        return {};
    for (const MessagePtr &message : *it) {
        // An unsent message has an empty seq, which equals no number, so it isn't found even for
        // seq 0.
        if (message->seq == seq)
            return message;
    }
    return {};
}

MessagePtr ChatTimelines::find(const ChatMessage &message) const
{
    const auto it = m_lists.constFind(message.chatId);
    if (it == m_lists.constEnd())
        return {};
    for (const MessagePtr &loaded : *it) {
        if (sameMessage(*loaded, message))
            return loaded;
    }
    return {};
}

// Call this before changing a list, or the change goes unreported. The snapshot is taken once per
// step and shares its data with the list until the first write. The returned reference points into
// the hash, so don't keep it past a call that adds or removes a chat.
QList<MessagePtr> &ChatTimelines::edit(qint64 chatId)
{
    if (!m_before.contains(chatId) && !m_reset.contains(chatId)) {
        const auto known = m_lists.constFind(chatId);
        if (known != m_lists.constEnd())
            m_before.insert(chatId, *known);
        else
            m_reset.insert(chatId);
    }
    return m_lists[chatId];
}

void ChatTimelines::set(qint64 chatId, QList<MessagePtr> list)
{
    // The whole list will be read afresh, so a snapshot from earlier in the step has no more use.
    m_reset.insert(chatId);
    m_before.remove(chatId);
    m_lists.insert(chatId, std::move(list));
}

void ChatTimelines::drop(qint64 chatId)
{
    if (!m_lists.contains(chatId))
        return;
    m_reset.insert(chatId);
    m_before.remove(chatId);
    m_lists.remove(chatId);
}

void ChatTimelines::clear()
{
    // The ids have to be noted before the lists are emptied, or nobody would learn that they went.
    for (auto it = m_lists.cbegin(); it != m_lists.cend(); ++it)
        m_reset.insert(it.key());
    m_before.clear();
    m_lists.clear();
    m_completeFrom.clear();
}

bool ChatTimelines::put(const MessagePtr &message)
{
    // Checked first because edit() would create an empty list for a chat that isn't loaded.
    if (!m_lists.contains(message->chatId))
        return false;
    QList<MessagePtr> &list = edit(message->chatId);
    for (MessagePtr &loaded : list) {
        if (!sameMessage(*loaded, *message))
            continue;
        // The list is sorted again only when a field that decides the order differs. The loop must
        // end after that, as sorting moves the records under it.
        const bool moved = loaded->seq != message->seq || loaded->createdAt != message->createdAt;
        loaded = message;
        if (moved)
            sort(list);
        return true;
    }
    return false;
}

QList<MessagePtr> ChatTimelines::merge(qint64 chatId, const QList<MessagePtr> &incoming)
{
    QList<MessagePtr> merged;
    if (!m_lists.contains(chatId))
        return merged;
    QList<MessagePtr> &list = edit(chatId);
    for (const MessagePtr &copy : incoming) {
        // The search includes copies appended earlier in this loop, so a message that comes twice
        // in incoming is merged and not added twice.
        const auto match = std::find_if(list.begin(), list.end(),
                                        [&](const MessagePtr &loaded) { return sameMessage(*loaded, *copy); });
        if (match == list.end()) {
            list.append(copy);
            continue;
        }
        // The merge works on a fresh copy because the snapshot from edit() shares the loaded
        // record: changing it in place would change the old state too, and takeChanges() would see
        // no difference.
        auto next = std::make_shared<ChatMessage>(**match);
        next->mergeFrom(*copy);
        if (*next == **match)
            continue; // nothing new: the record stays
        *match = next;
        merged.append(next);
    }
    sort(list);
    return merged;
}

void ChatTimelines::markComplete(qint64 chatId, qint64 firstSeq)
{
    m_completeFrom.insert(chatId, firstSeq);
}

bool ChatTimelines::complete(qint64 chatId, qint64 firstSeq) const
{
    const auto it = m_completeFrom.constFind(chatId);
    // Marked complete from 10, a chat is complete for 10 or 15 but not for 4; without a mark it
    // never is.
    return it != m_completeFrom.constEnd() && firstSeq >= *it;
}

ChatTimelines::Changes ChatTimelines::takeChanges()
{
    Changes changes;
    changes.reset = std::exchange(m_reset, {});
    const QHash<qint64, QList<MessagePtr>> before = std::exchange(m_before, {});
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (changes.reset.contains(it.key()))
            continue;
        const QList<MessagePtr> now = m_lists.value(it.key());
        // Most steps touch one end of the list: the common head and tail are skipped by
        // pointer, and only the part between is compared by identity.
        qsizetype head = 0;
        const qsizetype shorter = std::min(it->size(), now.size());
        while (head < shorter && (*it)[head] == now[head])
            ++head;
        qsizetype tail = 0;
        // The tail stops where the head ended, so no record is counted twice. When one message is
        // appended to 50, the head takes all 50, the tail is 0 and just the new one is compared.
        while (tail < shorter - head && (*it)[it->size() - 1 - tail] == now[now.size() - 1 - tail])
            ++tail;
        const QList<MessagePtr> was = it->mid(head, it->size() - head - tail);
        const QList<MessagePtr> is = now.mid(head, now.size() - head - tail);
        if (was.isEmpty() && is.isEmpty())
            continue;
        QHash<QString, MessagePtr> old;
        for (const MessagePtr &m : was)
            old.insert(identityOf(*m), m);
        Changes::Diff diff;
        QSet<QString> seen;
        for (const MessagePtr &m : is) {
            const QString id = identityOf(*m);
            seen.insert(id);
            const MessagePtr was = old.value(id);
            if (!was) {
                diff.inserted.append(MessageKey::of(*m));
            } else if (!(MessageKey::of(*was) == MessageKey::of(*m))) {
                // The message got another key, as when an unsent one with seq 0 is given seq 51:
                // the old key goes and the new one comes.
                diff.removed.append(MessageKey::of(*was));
                diff.inserted.append(MessageKey::of(*m));
            } else if (was != m) {
                // Same key but another record, so the contents were replaced. This relies on
                // merge() keeping the old pointer when nothing is new.
                diff.changed.append(MessageKey::of(*m));
            }
        }
        for (const MessagePtr &m : was) {
            if (!seen.contains(identityOf(*m)))
                diff.removed.append(MessageKey::of(*m));
        }
        if (!diff.inserted.isEmpty() || !diff.removed.isEmpty() || !diff.changed.isEmpty())
            changes.diffs.insert(it.key(), diff);
    }
    return changes;
}

} // namespace quillmar
