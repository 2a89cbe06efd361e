#pragma once
// The chat's message list: one painted view on ui::ListView, rows oldest first (day chips above
// each day's first message), anchored at the bottom. No widget per row: each row keeps its layout
// (bubble rectangle, text, meta, height) with the inputs it was made from (the message record,
// its run flags, ticks, name, theme and width) and is laid out again only when one changes. Only
// the rows on screen and the build-ahead (120 px until the page has slid in, then 900) are laid
// out; painting reads the kept layouts.
//
// The rows follow the chat's messages by key: an older page merged above and arrivals below are
// told to the list as inserted rows, so neither moves what is on screen; a changed record (a new
// pointer) relays out its row alone.

#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "state/MessageLabels.h"
#include "ui/ListView.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmar::chat {

class BubbleText;
class MediaTiles;
struct MediaTileContext;
struct MetaItem;

// One row of the list: a day chip or a message.
struct MessageRow {
    QString key; // "d:<y>-<m>-<d>" or "m:<sender>:<client id>"
    MessagePtr message; // none for a chip
    QString chipText;
    bool joinedAbove = false;
    bool joinedBelow = false;
};

// "Today", "Yesterday", else "5 March" (with the year when it is not this year).
QString dayLabel(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());
// The message's stable key: sender id, ":", client message id.
QString messageKey(const ChatMessage &message);
// The rows for messages oldest first, with day chips and the run flags.
std::vector<MessageRow> buildRows(const QList<MessagePtr> &messages, const QDateTime &now);

class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole + 1;
    static constexpr int RowRole = Qt::UserRole + 2; // a const MessageRow *

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Takes the chat's messages (oldest first) and reports what changed as rows inserted,
    // removed and changed: the unchanged rows at both ends stay as they are.
    void setMessages(const QList<MessagePtr> &messages, const QDateTime &now = QDateTime::currentDateTime());
    const MessageRow &row(int index) const { return m_rows[std::size_t(index)]; }
    int rowOfKey(const QString &key) const;
    int rowOfSeq(qint64 seq) const;

private:
    std::vector<MessageRow> m_rows;
    QList<MessagePtr> m_last;
};

class MessageListView : public ui::ListView {
    Q_OBJECT
public:
    struct Inputs {
        qint64 myId = 0;
        std::function<Ticks(const ChatMessage &)> ticks;   // the delivery state of an own message
        std::function<QString(const ChatMessage &)> name;  // the sender's name in groups
        std::function<MessagePtr(qint64 seq)> repliedTo;   // the replied-to message, when loaded
    };

    explicit MessageListView(QWidget *parent = nullptr);
    ~MessageListView() override;

    void setChat(const Chat &chat, Inputs inputs);
    void setMessages(const QList<MessagePtr> &messages);
    void setDark(bool dark);
    // The page has slid in: build further ahead.
    void setSlid(bool slid);
    MessageListModel &rows() { return m_model; }
    // Single photos, videos and GIFs show as media tiles (without it, as a box naming the kind).
    void setMediaTiles(MediaTileContext context);
    MediaTiles *mediaTiles() const { return m_tiles; }
    // The box of the row's media tile in viewport coordinates; empty without one or off screen.
    QRect mediaRect(int row) const;

    // Scrolls the message with `seq` to the centre and flashes it; false when it is not loaded.
    bool jumpTo(qint64 seq);
    QString highlightedKey() const { return m_highlight; }

    int rowAtPoint(const QPoint &viewportPos) const { return rowAt(viewportPos); }
    QRect bubbleRect(int row) const; // in viewport coordinates; empty for chips and rows off screen
    QImage rowImage(int row) const;  // the row painted alone at the device pixel ratio
    quint64 layoutCount() const;     // rows laid out since the view was made

signals:
    // The view came within 600 px of the oldest loaded row: once per approach.
    void wantsOlder();

private:
    class Delegate;
    void checkOlder();
    // Lets go of the media tiles of rows that left the screen and the build-ahead.
    void keepTilesNear();
    bool eventFilter(QObject *watched, QEvent *event) override;

    MessageListModel m_model;
    Delegate *m_delegate = nullptr;
    QString m_highlight;
    bool m_olderAsked = false;
    MediaTiles *m_tiles = nullptr;
};

} // namespace quillmar::chat
