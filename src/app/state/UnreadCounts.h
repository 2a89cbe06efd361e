#pragma once
// Unread counts per place (all chats, a kind of chat, a folder), kept per chat: each listed
// chat's share (what it counts and the places it belongs to) is remembered, so a change of one
// chat costs that chat's work whatever the number of chats, and only the places whose count moved
// are told. The desktop rail counts unread messages leaving muted chats out; the home's tabs
// count chats with unread messages, muted ones included. A mute that ends is counted again when
// it ends.

#include "models/Chat.h"
#include "models/ChatFolder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVarLengthArray>

#include <set>
#include <utility>

namespace quillmar {

class ChatStore;

// Where a count is kept: a folder's chats, a kind of chat ("channel", "group", "user", "bot"),
// or all chats when neither is given.
struct UnreadPlace {
    std::optional<QString> kind;
    std::optional<ChatFolder> folder;

    bool has(const Chat &chat) const;
};

struct UnreadRule {
    // Each chat with unread messages counts one, instead of its unread messages.
    bool chats = false;
    // Muted chats count as the others do.
    bool muted = false;
    // The notes chat counts nowhere.
    bool skipNotes = false;
};

class UnreadCounts : public QObject {
    Q_OBJECT
public:
    // Follows the store's listed chats from here on; reset() reads the ones listed now.
    explicit UnreadCounts(const ChatStore &store, UnreadRule rule = {}, QObject *parent = nullptr);

    // New places (the folders changed): every listed chat is counted again.
    void setPlaces(const QList<UnreadPlace> &places);
    const QList<UnreadPlace> &places() const { return m_places; }
    // What the rule counts of the listed chats the place holds; 0 for a place that does not
    // exist.
    qint64 count(int place) const { return place >= 0 && place < m_counts.size() ? m_counts.at(place) : 0; }

    // The listed chats may have changed as a whole: all are read afresh.
    void reset();
    // Chats that became listed, stopped being listed, or whose record changed.
    void listed(const QList<qint64> &chatIds);
    void unlisted(const QList<qint64> &chatIds);
    void changed(qint64 chatId);

signals:
    // The places whose count changed, in order.
    void countsChanged(const QList<int> &places);

private:
    struct Share {
        qint64 unread = 0;
        QVarLengthArray<int, 4> places;
    };
    void take(qint64 chatId, QSet<int> &touched);
    void drop(qint64 chatId, QSet<int> &touched);
    void watchMute(qint64 chatId, std::optional<qint64> endsAt);
    void armMuteTimer();
    void muteEnded();
    void tell(const QSet<int> &touched);

    const ChatStore &m_store;
    const UnreadRule m_rule;
    QList<UnreadPlace> m_places;
    // The rail places (indices) of the folders that hold a chat.
    QHash<qint64, QVarLengthArray<int, 2>> m_folderPlaces;
    QList<qint64> m_counts;
    QSet<qint64> m_listed;
    QHash<qint64, Share> m_shares; // listed chats that count now
    // Listed chats with unread messages under a mute that ends: when (ms since the epoch).
    QHash<qint64, qint64> m_muteEndOf;
    std::set<std::pair<qint64, qint64>> m_muteEnds;
    QTimer m_muteTimer;
};

} // namespace quillmar
