#pragma once
// The chat store's loaded messages: per chat, one unbroken run of its history in memory (sent
// messages by seq, then the unsent ones by creation), and whether paging back has reached the
// chat's first message. Records are immutable: a change puts a new record in place of the
// message's old one, found by its identity (client message id and sender), which survives the
// service giving the message its seq.
//
// The timelines collect what changed since the last takeChanges(): per chat, the list as it was
// before the first change of the step, compared with the list now when the store emits its
// message signals.

#include "models/ChatMessage.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace quillmar {

// One loaded message of a chat: by seq once the service took it (clientMsgId then still says
// which message it was), else by client message id alone (seq 0).
struct MessageKey {
    qint64 seq = 0;
    QString clientMsgId;

    bool operator==(const MessageKey &) const = default;
    static MessageKey of(const ChatMessage &message) { return {message.seq.value_or(0), message.clientMsgId}; }
};

class ChatTimelines {
public:
    struct Changes {
        QSet<qint64> reset; // lists that appeared or went: read afresh
        struct Diff {
            QList<MessageKey> inserted, removed, changed;
        };
        QHash<qint64, Diff> diffs; // by chat, only non-empty ones
    };

    // Sent messages by seq, then unsent ones by creation.
    static void sort(QList<MessagePtr> &list);
    static bool sameMessage(const ChatMessage &a, const ChatMessage &b)
    {
        return a.clientMsgId == b.clientMsgId && a.senderId == b.senderId;
    }

    bool contains(qint64 chatId) const { return m_lists.contains(chatId); }
    // The chat's loaded list; empty when none is loaded.
    QList<MessagePtr> value(qint64 chatId) const { return m_lists.value(chatId); }
    QList<qint64> chatIds() const { return m_lists.keys(); }
    MessagePtr bySeq(qint64 chatId, qint64 seq) const;
    // The loaded record of the same message, or null.
    MessagePtr find(const ChatMessage &message) const;

    // The chat's list to change (created empty when none is loaded).
    QList<MessagePtr> &edit(qint64 chatId);
    void set(qint64 chatId, QList<MessagePtr> list);
    void drop(qint64 chatId);
    void clear();
    // Puts the record in place of the loaded one of the same message; false when none is loaded.
    bool put(const MessagePtr &message);
    // Merges the service's copies into the loaded records (new ones are added) and sorts; the
    // records that replaced loaded ones. A copy that changes nothing keeps the loaded record.
    QList<MessagePtr> merge(qint64 chatId, const QList<MessagePtr> &incoming);

    // Paging back reached the chat's first message, as the chat then named it.
    void markComplete(qint64 chatId, qint64 firstSeq);
    bool complete(qint64 chatId, qint64 firstSeq) const;

    Changes takeChanges();

private:
    QHash<qint64, QList<MessagePtr>> m_lists;
    QHash<qint64, qint64> m_completeFrom; // chat id -> first seq when its history was complete
    QHash<qint64, QList<MessagePtr>> m_before;
    QSet<qint64> m_reset;
};

} // namespace quillmar
