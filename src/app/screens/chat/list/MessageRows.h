#pragma once
// The rows of the message list: a day chip or a message (albums of one sender folded into one),
// built from the chat's messages oldest first, the messages that leave kept while they animate
// away, and the model that tells the list which rows changed.

#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "state/MessageLabels.h"

#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace quillmar {
class ApiClient;
class PhotoLoader;
}

namespace quillmar::chat {

// One row of the list: a day chip or a message.
struct MessageRow {
    QString key; // "d:<y>-<m>-<d>", "joined" or "m:<sender>:<client id>"
    MessagePtr message; // none for a chip; an album's representative
    QString chipText;
    bool joinedAbove = false;
    bool joinedBelow = false;
    bool leaving = false;       // removed from the chat, shown while it animates away
    QList<MessagePtr> album;    // two or more: the album this row stands for, oldest first
};

// What the rows are built with besides the messages.
struct RowOptions {
    QSet<QString> leaving;   // message keys of the messages that are leaving
    bool joinedHere = false; // "You joined this channel" under the messages
    bool operator==(const RowOptions &) const = default;
};

// Keeps messages that left the chat on screen while they animate away: up to 40 that leave at
// once stay 500 ms at their old places (more vanish at once, as after a cleared history); one
// that comes back meanwhile is shown normally and stays.
class LeavingMessages {
public:
    static constexpr int maxAnimated = 40;
    // The list to show for the store's messages (oldest first); the keys that started leaving
    // now are added to `started`.
    const QList<MessagePtr> &apply(const QList<MessagePtr> &messages, QStringList *started = nullptr);
    // Their time is up: the keys still leaving go from the shown list.
    void drop(const QStringList &keys);
    QSet<QString> keys() const;
    bool empty() const { return m_leaving.isEmpty(); }
    const QList<MessagePtr> &shown() const { return m_shown; }

private:
    QHash<QString, MessagePtr> m_leaving;
    QList<MessagePtr> m_shown;
};

// "Today", "Yesterday", else "5 March" (with the year when it is not this year).
QString dayLabel(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());
// The rows for messages oldest first, with day chips and the run flags.
std::vector<MessageRow> buildRows(const QList<MessagePtr> &messages, const QDateTime &now,
                                  const RowOptions &options = {});

class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole + 1;
    static constexpr int RowRole = Qt::UserRole + 2; // a const MessageRow *

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Takes the chat's messages (oldest first) and reports what changed as rows inserted,
    // removed and changed. The messages that changed (those whose record is not the one last
    // given, found from both ends) are built again with their neighbours up to the nearest place
    // where the rows part cleanly (a new day, or two messages of no run and no album), and only
    // those rows are told to the list; all rows are built again only when the times go back
    // somewhere in the chat, the day turned (the chips' labels), or the leaving set changed.
    void setMessages(const QList<MessagePtr> &messages, const QDateTime &now = QDateTime::currentDateTime(),
                     const RowOptions &options = {});
    // How often setMessages built every row (the first time, and the cases above).
    quint64 fullBuilds() const { return m_fullBuilds; }
    const MessageRow &row(int index) const { return m_rows[std::size_t(index)]; }
    // Tells the list that a row's layout changed though its record did not.
    void touch(int index) { emit dataChanged(this->index(index), this->index(index)); }
    int rowOfKey(const QString &key) const;
    int rowOfSeq(qint64 seq) const;

private:
    // Puts `next` in place of `count` rows from `first`, telling the list only what differs: rows
    // of the same key at both ends stay (reported changed when their record or flags did).
    void replaceRows(int first, int count, std::vector<MessageRow> next);
    // Applies a change to the rows it concerns; false when it cannot (then all rows are built).
    bool applyChange(const QList<MessagePtr> &messages, const QDateTime &now, const RowOptions &options);
    // The row where the rows of the messages from `index` on begin (a day chip when one stands
    // before that message); -1 when `index` falls inside an album row.
    int rowStartOf(qsizetype index) const;

    std::vector<MessageRow> m_rows;
    QList<MessagePtr> m_last;
    RowOptions m_lastOptions;
    QDate m_builtOn;        // the local day the chips' labels were made on
    bool m_ordered = false; // the times of m_last never go back
    quint64 m_fullBuilds = 0;
    mutable QHash<QString, int> m_keyIndex; // built on demand; kept across changes near the end
};

// How many records two lists share at their start and, after that, at their end.
std::pair<qsizetype, qsizetype> sameEnds(const QList<MessagePtr> &a, const QList<MessagePtr> &b);
// The keys of the messages of `list` between `from` and `to`.
QSet<QString> keysOf(const QList<MessagePtr> &list, qsizetype from, qsizetype to);

// What the list reads of the chat and the store for its rows.
struct MessageListInputs {
    qint64 myId = 0;
    std::function<Ticks(const ChatMessage &)> ticks;   // the delivery state of an own message
    std::function<QString(const ChatMessage &)> name;  // the sender's name in groups
    std::function<MessagePtr(qint64 seq)> repliedTo;   // the replied-to message, when loaded
    std::function<bool(qint64 userId)> isBot;          // a user the store knows as a bot
    ApiClient *emojiClient = nullptr;                  // where custom emoji pictures come from
    std::function<QString(const ChatMessage &)> serviceText; // a service message's line
    std::function<void(qint64 seq)> viewed; // a channel post was built for the screen
    std::function<QString(qint64 userId)> userName; // a user's name, never "You" (whose story)
    std::function<UserRef(qint64 userId)> sender;   // a sender the store knows (null: unknown)
    PhotoLoader *photos = nullptr;                   // where senders' photos come from
};

} // namespace quillmar::chat
