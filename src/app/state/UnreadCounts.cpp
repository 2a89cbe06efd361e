/*
 * Keeps a running total for each place by adding and subtracting per-chat shares instead of
 * summing the chats again. Store signals and the mute timer lead to take(), which works out a
 * chat's new share, has drop() withdraw the old one and adds the new one. Each entry point then
 * rearms the timer and ends in tell(), so listeners hear once per batch, when the totals are
 * settled. Shares hold indices into the place list, so setPlaces() discards them all and counts
 * from zero.
 */
#include "state/UnreadCounts.h"

#include "state/ChatStore.h"

#include <QDateTime>

#include <algorithm>

namespace quillmar {

namespace {
// A timer waits at most this long; a later mute end is looked at again then.
constexpr qint64 kLongestWaitMs = 24LL * 60 * 60 * 1000;
} // namespace

bool UnreadPlace::has(const Chat &chat) const
{
    // A folder takes precedence: when both are set, the kind is ignored.
    if (folder)
        return folder->chatIds.contains(chat.id);
    if (!kind)
        return true;
    if (*kind == QLatin1String("bot"))
        return chat.isBotChat();
    // Bot chats and the notes chat are left out of "user" even if their type is "private".
    if (*kind == QLatin1String("user"))
        return chat.type == QLatin1String("private") && !chat.isBotChat() && !chat.notes;
    return chat.type == *kind;
}

UnreadCounts::UnreadCounts(const ChatStore &store, UnreadRule rule, QObject *parent)
    : QObject(parent), m_store(store), m_rule(rule)
{
    m_muteTimer.setSingleShot(true);
    connect(&m_muteTimer, &QTimer::timeout, this, &UnreadCounts::muteEnded);
    connect(&store, &ChatStore::chatsReset, this, &UnreadCounts::reset);
    connect(&store, &ChatStore::chatsInserted, this, &UnreadCounts::listed);
    connect(&store, &ChatStore::chatsRemoved, this, &UnreadCounts::unlisted);
    connect(&store, &ChatStore::chatChanged, this, &UnreadCounts::changed);
}

void UnreadCounts::setPlaces(const QList<UnreadPlace> &places)
{
    m_places = places;
    m_folderPlaces.clear();
    for (int i = 0; i < m_places.size(); ++i)
        if (const auto &folder = m_places.at(i).folder)
            for (qint64 chatId : folder->chatIds)
                if (auto &list = m_folderPlaces[chatId]; !list.contains(i))
                    list.append(i);
    const QList<qint64> before = m_counts;
    m_counts = QList<qint64>(m_places.size(), 0);
    m_shares.clear();
    m_muteEndOf.clear();
    m_muteEnds.clear();
    QSet<int> touched;
    for (qint64 chatId : std::as_const(m_listed))
        take(chatId, touched);
    armMuteTimer();
    // Counting from zero marked every place with a share, even one whose total came out as before.
    // The old and new totals are compared instead; an index beyond the old list is reported even
    // at 0.
    touched.clear();
    for (int i = 0; i < m_counts.size(); ++i)
        if (i >= before.size() || before.at(i) != m_counts.at(i))
            touched.insert(i);
    tell(touched);
}

void UnreadCounts::reset()
{
    m_listed.clear();
    for (const ChatPtr &chat : m_store.chats())
        m_listed.insert(chat->id);
    setPlaces(m_places);
}

void UnreadCounts::listed(const QList<qint64> &chatIds)
{
    QSet<int> touched;
    for (qint64 chatId : chatIds) {
        m_listed.insert(chatId);
        take(chatId, touched);
    }
    armMuteTimer();
    tell(touched);
}

void UnreadCounts::unlisted(const QList<qint64> &chatIds)
{
    QSet<int> touched;
    for (qint64 chatId : chatIds) {
        m_listed.remove(chatId);
        drop(chatId, touched);
    }
    armMuteTimer();
    tell(touched);
}

void UnreadCounts::changed(qint64 chatId)
{
    // Without this check, a change to an unlisted chat would add it to the totals.
    if (!m_listed.contains(chatId))
        return;
    QSet<int> touched;
    take(chatId, touched);
    armMuteTimer();
    tell(touched);
}

void UnreadCounts::drop(qint64 chatId, QSet<int> &touched)
{
    watchMute(chatId, std::nullopt);
    const auto it = m_shares.constFind(chatId);
    if (it == m_shares.constEnd())
        return;
    for (int place : it->places) {
        m_counts[place] -= it->unread;
        touched.insert(place);
    }
    m_shares.erase(it);
}

void UnreadCounts::take(qint64 chatId, QSet<int> &touched)
{
    const ChatPtr chat = m_store.chat(chatId);
    Share next;
    std::optional<qint64> muteEnds;
    if (chat && chat->unreadCount > 0 && !(m_rule.skipNotes && chat->notes)) {
        if (!m_rule.muted && chat->muted()) {
            // The end is rounded up to a whole millisecond so the recount doesn't come early: 1000
            // ms plus 300 µs is watched as 1001. A mute with no end gets no watch.
            if (chat->mutedUntil)
                muteEnds = chat->mutedUntil->msecsSinceEpoch() + (chat->mutedUntil->microsBelowMs() > 0 ? 1 : 0);
        } else {
            next.unread = m_rule.chats ? 1 : chat->unreadCount;
            const auto folders = m_folderPlaces.constFind(chatId);
            for (int i = 0; i < m_places.size(); ++i) {
                const UnreadPlace &place = m_places.at(i);
                const bool has = place.folder ? folders != m_folderPlaces.constEnd() && folders->contains(i)
                                              : place.has(*chat);
                if (has)
                    next.places.append(i);
            }
        }
    }
    // Places are appended in ascending order, so equal lists mean the same membership. If a chat
    // in places 0 and 2 goes from 3 to 5 unread, drop() takes 3 from both and 5 is then added to
    // both.
    const auto it = m_shares.constFind(chatId);
    const bool same = it == m_shares.constEnd() ? next.unread == 0
                                                : it->unread == next.unread && it->places == next.places;
    if (!same) {
        drop(chatId, touched);
        if (next.unread > 0) {
            for (int place : next.places) {
                m_counts[place] += next.unread;
                touched.insert(place);
            }
            m_shares.insert(chatId, next);
        }
    }
    // Must follow drop(), which clears the chat's watch.
    watchMute(chatId, muteEnds);
}

void UnreadCounts::watchMute(qint64 chatId, std::optional<qint64> endsAt)
{
    const auto it = m_muteEndOf.constFind(chatId);
    if (it != m_muteEndOf.constEnd()) {
        if (endsAt && *it == *endsAt)
            return;
        // The set entry is found by its old end, so it goes before the hash entry that holds that
        // end.
        m_muteEnds.erase({*it, chatId});
        m_muteEndOf.erase(it);
    }
    if (endsAt) {
        m_muteEndOf.insert(chatId, *endsAt);
        m_muteEnds.insert({*endsAt, chatId});
    }
}

void UnreadCounts::armMuteTimer()
{
    if (m_muteEnds.empty()) {
        m_muteTimer.stop();
        return;
    }
    // An end already past gives 0. A mute ending in 30 hours wakes the timer after 24, finds
    // nothing due and is armed again for the other 6.
    const qint64 wait = std::clamp(m_muteEnds.begin()->first - QDateTime::currentMSecsSinceEpoch(), qint64(0),
                                   kLongestWaitMs);
    m_muteTimer.start(int(wait));
}

void UnreadCounts::muteEnded()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Due ids are collected first because take() erases from m_muteEnds, which would invalidate
    // the iterator.
    QList<qint64> due;
    for (auto it = m_muteEnds.begin(); it != m_muteEnds.end() && it->first <= now; ++it)
        due.append(it->second);
    QSet<int> touched;
    for (qint64 chatId : due)
        take(chatId, touched);
    armMuteTimer();
    tell(touched);
}

void UnreadCounts::tell(const QSet<int> &touched)
{
    if (touched.isEmpty())
        return;
    // QSet has no defined order, so the indices are sorted before they are sent.
    QList<int> places(touched.begin(), touched.end());
    std::sort(places.begin(), places.end());
    emit countsChanged(places);
}

} // namespace quillmar
