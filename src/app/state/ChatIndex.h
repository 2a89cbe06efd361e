#pragma once
// The chat store's index of chats: every chat record by id, the listed order (chats()) and the
// archived order, and the unread total, all kept up to date one record at a time. A changed
// record is moved by binary search on its cached sort key; nothing is sorted whole per change.
//
// The index also collects what changed since the last takeChanges(): the store turns that
// into its signals once per step.

#include "models/Chat.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>

#include <compare>

namespace quillmar {

// Where a chat stands in the listed order: pinned rank first, then the newest time first, ties
// by chat id; smaller sorts first. The time is the sort time for unpinned chats and the pin
// stamp for pinned ones, so pinned chats keep their order whatever arrives in them. A view
// places a chat by binary search on it.
struct ChatOrderKey {
    int pinnedRank = 1;     // 0 pinned, 1 not
    qint64 newestFirst = 0; // the time in microseconds, bitwise inverted: newer is smaller
    qint64 chatId = 0;

    friend auto operator<=>(const ChatOrderKey &, const ChatOrderKey &) = default;
};

// A list of chats kept in key order, each key cached beside its chat.
class ChatOrder {
public:
    const QList<ChatPtr> &chats() const { return m_chats; }
    bool contains(qint64 chatId) const { return m_keys.contains(chatId); }
    // Puts the chat at its key's place (moving it when it was listed under another key).
    void put(const ChatPtr &chat, const ChatOrderKey &key);
    void remove(qint64 chatId);
    void clear();
    std::optional<ChatOrderKey> keyOf(qint64 chatId) const;

private:
    qsizetype find(const ChatOrderKey &key) const;

    QList<ChatPtr> m_chats;
    QList<ChatOrderKey> m_order; // m_order[i] is the key of m_chats[i]
    QHash<qint64, ChatOrderKey> m_keys;
};

class ChatIndex {
public:
    struct Changes {
        bool reset = false;
        QList<qint64> inserted; // became listed
        QList<qint64> removed;  // stopped being listed
        QList<qint64> moved;    // listed before and after, under another key
        QList<qint64> changed;  // records replaced, added or dropped
        bool archived = false;  // archived membership or order
        bool any() const { return reset || !changed.isEmpty() || archived; }
    };

    // The chat's key in the listed order (a pinned chat's by its pin stamp).
    ChatOrderKey orderKey(const Chat &chat) const;
    // By sort time alone, pins ignored: the archived order.
    static ChatOrderKey activityKey(const Chat &chat);
    // A pinned chat's stamp is taken when the index first sees it pinned: its sort time then, so
    // chats that come pinned keep the order they had; pinning one here stamps it `at` instead
    // (call before the pinned record is put), which puts it first. Unpinned, the stamp goes.
    void pinnedHere(qint64 chatId, Timestamp at);
    // Listed: not archived, and the notes chat or with a last message or a cleared history.
    static bool listed(const Chat &chat);
    // In the archived list: archived and not the notes chat.
    static bool inArchive(const Chat &chat);

    ChatPtr value(qint64 chatId) const { return m_records.value(chatId); }
    bool contains(qint64 chatId) const { return m_records.contains(chatId); }
    qsizetype size() const { return m_records.size(); }
    QList<qint64> keys() const { return m_records.keys(); }
    const QMap<qint64, ChatPtr> &records() const { return m_records; }
    QMap<qint64, ChatPtr>::const_iterator begin() const { return m_records.cbegin(); }
    QMap<qint64, ChatPtr>::const_iterator end() const { return m_records.cend(); }
    QMap<qint64, ChatPtr>::const_iterator cbegin() const { return m_records.cbegin(); }
    QMap<qint64, ChatPtr>::const_iterator cend() const { return m_records.cend(); }

    // The private chat whose peer is this user, if the list holds one.
    ChatPtr chatWithPeer(qint64 userId) const { return m_records.value(m_peerChats.value(userId)); }
    // The user's own notes chat, if the list holds it (its peer is the user themself).
    ChatPtr notesChat() const { return m_notesChat ? m_records.value(*m_notesChat) : nullptr; }

    const QList<ChatPtr> &listedChats() const { return m_listed.chats(); }
    const QList<ChatPtr> &archivedChats() const { return m_archived.chats(); }
    qint64 totalUnread() const { return m_unread; }

    // Adds the record or puts it in place of the chat's old one.
    void put(ChatPtr chat);
    void remove(qint64 chatId);
    // Drops every record (a reset for the listeners).
    void clear();
    // Replaces every record at once (a reset): one sort, for a start.
    void resetTo(const QList<ChatPtr> &chats);

    // What changed since the last call; the collection starts afresh.
    Changes takeChanges();

private:
    struct Before {
        bool listed = false;
        ChatOrderKey key;
    };
    void touch(qint64 chatId);
    void place(const ChatPtr &chat);
    void unplace(qint64 chatId);
    void indexPeer(const ChatPtr &old, const ChatPtr &now);
    void stampPin(const Chat &chat);

    QMap<qint64, ChatPtr> m_records;
    QHash<qint64, qint64> m_peerChats; // peer's user id -> private chat id
    std::optional<qint64> m_notesChat;
    QHash<qint64, qint64> m_pinStamps; // pinned chat id -> its pin stamp in microseconds
    ChatOrder m_listed;
    ChatOrder m_archived;
    qint64 m_unread = 0;

    // The step's collection.
    bool m_reset = false;
    bool m_archiveChanged = false;
    QList<qint64> m_touched;         // in order of first change
    QHash<qint64, Before> m_before;  // each touched chat's place in the listed order before
};

} // namespace quillmar
