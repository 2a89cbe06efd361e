#pragma once
// What the end-to-end benchmarks share: one account of 10,000 chats and 200,000 messages as the
// service sends them and as the database holds them, the bare side's SQL (the statements the
// local database runs for an incoming message), a paint counter and the event loop helpers.

#include "data/LocalDb.h"
#include "models/Chat.h"
#include "models/ChatMessage.h"

#include <QAbstractItemDelegate>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace quillmar::bench {

constexpr int kChats = 10000;
constexpr int kMessagesPerChat = 20;

inline QString iso(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs);
}

inline qint64 baseTime()
{
    return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

inline QJsonObject messageJson(qint64 chatId, qint64 seq, qint64 at)
{
    return QJsonObject{{"chat_id", chatId},
                       {"client_msg_id", QStringLiteral("c-%1-%2").arg(chatId).arg(seq)},
                       {"sender_id", chatId % 3 == 0 ? 50000 + (chatId * 7 + seq) % 20000 : 1000 + chatId},
                       {"seq", seq},
                       {"kind", "text"},
                       {"text", QStringLiteral("message %1 of chat %2, a line of ordinary length").arg(seq).arg(chatId)},
                       {"created_at", iso(at)}};
}

// Chat `id` as the service lists it: a group every third, a person otherwise; every eleventh
// with 3 unread, every thirteenth muted, a few pinned.
inline QJsonObject chatJson(qint64 id)
{
    const qint64 at = baseTime() + (id * 7919 % kChats) * 60000;
    QJsonObject c{{"id", id},
                  {"type", id % 3 == 0 ? "group" : "private"},
                  {"title", QStringLiteral("Chat %1").arg(id)},
                  {"last_seq", kMessagesPerChat},
                  {"my_last_read_seq", id % 11 == 0 ? kMessagesPerChat - 3 : kMessagesPerChat},
                  {"unread_count", id % 11 == 0 ? 3 : 0},
                  {"last_message", messageJson(id, kMessagesPerChat, at)},
                  {"pinned", id % 997 == 0}};
    if (id % 3 != 0)
        c.insert("peer", QJsonObject{{"id", 1000 + id}, {"name", QStringLiteral("Person %1").arg(id)}});
    if (id % 13 == 0)
        c.insert("muted_until", "2099-01-01T00:00:00Z");
    return c;
}

inline QJsonArray accountChats()
{
    QJsonArray chats;
    for (qint64 id = 1; id <= kChats; ++id)
        chats.append(chatJson(id));
    return chats;
}

// The user's database with the chats and their 20 newest messages each.
inline void buildAccount(qint64 user, const QJsonArray &chats)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(LocalDb::pathFor(user) + suffix);
    auto db = LocalDb::open(user);
    QList<Chat> list;
    QList<ChatMessage> messages;
    for (const QJsonValue &value : chats) {
        const Chat chat = Chat::fromJson(value.toObject());
        const qint64 at = chat.lastMessage->createdAt.msecsSinceEpoch();
        for (qint64 seq = 1; seq <= kMessagesPerChat; ++seq)
            messages.append(ChatMessage::fromJson(messageJson(chat.id, seq, at - (kMessagesPerChat - seq) * 1000)));
        list.append(chat);
        if (messages.size() >= 20000) {
            db->saveMessages(messages);
            messages.clear();
        }
    }
    db->saveMessages(messages);
    db->saveChats(list);
}

// The account's chats as the service lists them, the user's database of them built first (it
// takes a while, and says so).
inline QJsonArray builtAccount(qint64 user)
{
    const QJsonArray chats = accountChats();
    std::printf("building %d chats and %d messages...\n", kChats, kChats * kMessagesPerChat);
    buildAccount(user, chats);
    return chats;
}

// A benchmark's home folder of its own (QUILLMAR_HOME) and the offscreen platform unless another
// is set: made before the program's QApplication, kept until its end.
class BenchHome {
public:
    BenchHome()
    {
        qputenv("QUILLMAR_HOME", m_folder.path().toUtf8());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

// The bare side of a start: the chats table read with bare sqlite3 and decoded, the listed chats
// kept and sorted as the store sorts them (pinned first, then newest).
inline QList<ChatPtr> bareListedChats(qint64 user)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(LocalDb::pathFor(user)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, data FROM chats ORDER BY sort_key DESC", -1, &select, nullptr);
    QList<ChatPtr> list;
    while (sqlite3_step(select) == SQLITE_ROW) {
        const QByteArray data(reinterpret_cast<const char *>(sqlite3_column_text(select, 1)), sqlite3_column_bytes(select, 1));
        auto chat = std::make_shared<Chat>(Chat::fromJson(QJsonDocument::fromJson(data).object()));
        if (!chat->archived && (chat->notes || chat->lastMessage || chat->clearedSeq > 0))
            list.append(chat);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    std::sort(list.begin(), list.end(), [](const ChatPtr &a, const ChatPtr &b) { return a->id < b->id; });
    std::stable_sort(list.begin(), list.end(), [](const ChatPtr &a, const ChatPtr &b) {
        if (a->pinned != b->pinned)
            return a->pinned;
        return a->sortTime() > b->sortTime();
    });
    return list;
}

// Runs the event loop until `done` holds, looking after every batch of events (and at least
// every 20 ms), sleeping while nothing is due.
inline void runUntil(const std::function<bool()> &done)
{
    QTimer heartbeat;
    heartbeat.start(20);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the event loop for a while, sleeping whenever nothing is due.
inline void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The statements the local database runs for an incoming message: the message row, then the
// chat's record with its new last message and unread count (two commits, as the store makes).
class BareSql {
public:
    explicit BareSql(qint64 user)
    {
        sqlite3_open_v2(QFile::encodeName(LocalDb::pathFor(user)).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(m_db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db,
                           "INSERT OR REPLACE INTO messages (chat_id, sender_id, client_msg_id, seq, text, reply_to_seq, "
                           "created_at, edited_at, deleted, status, kind, media, local, extra) VALUES "
                           "(?1, ?2, ?3, ?4, ?5, NULL, ?6, NULL, 0, 'sent', ?7, NULL, NULL, NULL)",
                           -1, &m_message, nullptr);
        sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO chats (id, data, sort_key) VALUES (?1, ?2, ?3)", -1, &m_chat,
                           nullptr);
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT id, data FROM chats", -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW) {
            const QByteArray data(reinterpret_cast<const char *>(sqlite3_column_text(select, 1)),
                                  sqlite3_column_bytes(select, 1));
            m_chats.insert(sqlite3_column_int64(select, 0), QJsonDocument::fromJson(data).object());
        }
        sqlite3_finalize(select);
    }
    ~BareSql()
    {
        sqlite3_finalize(m_message);
        sqlite3_finalize(m_chat);
        sqlite3_close(m_db);
    }

    void store(const QJsonObject &m)
    {
        const qint64 chatId = m.value("chat_id").toInteger();
        const QByteArray clientId = m.value("client_msg_id").toString().toUtf8();
        const QByteArray body = m.value("text").toString().toUtf8();
        const QByteArray kind = m.value("kind").toString().toUtf8();
        const qint64 at = QDateTime::fromString(m.value("created_at").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
        sqlite3_bind_int64(m_message, 1, chatId);
        sqlite3_bind_int64(m_message, 2, m.value("sender_id").toInteger());
        sqlite3_bind_text(m_message, 3, clientId.constData(), int(clientId.size()), SQLITE_STATIC);
        sqlite3_bind_int64(m_message, 4, m.value("seq").toInteger());
        sqlite3_bind_text(m_message, 5, body.constData(), int(body.size()), SQLITE_STATIC);
        sqlite3_bind_int64(m_message, 6, at);
        sqlite3_bind_text(m_message, 7, kind.constData(), int(kind.size()), SQLITE_STATIC);
        sqlite3_step(m_message);
        sqlite3_reset(m_message);
        QJsonObject &chat = m_chats[chatId];
        chat.insert("last_seq", m.value("seq"));
        chat.insert("last_message", m);
        chat.insert("unread_count", chat.value("unread_count").toInteger() + 1);
        const QByteArray data = QJsonDocument(chat).toJson(QJsonDocument::Compact);
        sqlite3_bind_int64(m_chat, 1, chatId);
        sqlite3_bind_text(m_chat, 2, data.constData(), int(data.size()), SQLITE_STATIC);
        sqlite3_bind_int64(m_chat, 3, at);
        sqlite3_step(m_chat);
        sqlite3_reset(m_chat);
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_message = nullptr;
    sqlite3_stmt *m_chat = nullptr;
    QHash<qint64, QJsonObject> m_chats;
};

// The bare list's tile: what our chat tile paints, from the item's texts: a round avatar with
// initials, the name, the time, the preview and the unread badge, a divider; rows of 72.
class PlainTileDelegate : public QAbstractItemDelegate {
public:
    enum Role { Name = Qt::UserRole + 1, Preview, Time, Badge, Id, Typist };
    mutable int painted = 0;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++painted;
        const QRect rect = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF avatar(rect.left() + 14, rect.center().y() + 0.5 - 26, 52, 52);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x5B, 0x8D, 0xEF));
        painter->drawEllipse(avatar);
        const QString name = index.data(Name).toString();
        QFont letters = painter->font();
        letters.setPixelSize(18);
        letters.setWeight(QFont::DemiBold);
        painter->setFont(letters);
        painter->setPen(Qt::white);
        painter->drawText(avatar, Qt::AlignCenter, name.left(1).toUpper());
        const double left = rect.left() + 14 + 52 + 13;
        const QRectF line1(left, rect.top() + 10, rect.right() - 14 - left, 20);
        QFont small = painter->font();
        small.setPixelSize(13);
        small.setWeight(QFont::Medium);
        painter->setFont(small);
        painter->setPen(QColor(0x70, 0x75, 0x7A));
        const QString time = index.data(Time).toString();
        const double timeWidth = QFontMetricsF(small).horizontalAdvance(time);
        painter->drawText(QRectF(line1.right() - timeWidth, line1.top(), timeWidth, 20), Qt::AlignRight | Qt::AlignVCenter, time);
        QFont title = painter->font();
        title.setPixelSize(16);
        title.setWeight(QFont::DemiBold);
        painter->setFont(title);
        painter->setPen(QColor(0x11, 0x11, 0x11));
        const QRectF nameBox(line1.left(), line1.top(), line1.width() - timeWidth - 6, 20);
        painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(title).elidedText(name, Qt::ElideRight, nameBox.width()));
        const QRectF line2(left, line1.bottom() + 4, line1.width(), 18);
        double right = line2.right();
        const QString badge = index.data(Badge).toString();
        if (!badge.isEmpty()) {
            QFont figures = painter->font();
            figures.setPixelSize(12);
            figures.setWeight(QFont::Bold);
            const double w = std::max(22.0, QFontMetricsF(figures).horizontalAdvance(badge) + 14);
            const QRectF pill(line2.right() - w, line2.center().y() - 11, w, 22);
            QPainterPath path;
            path.addRoundedRect(pill, 11, 11);
            painter->fillPath(path, QColor(0x3B, 0x82, 0xF6));
            painter->setFont(figures);
            painter->setPen(Qt::white);
            painter->drawText(pill, Qt::AlignCenter, badge);
            right = pill.left() - 8;
        }
        QFont body = painter->font();
        body.setPixelSize(15);
        body.setWeight(QFont::Normal);
        painter->setFont(body);
        painter->setPen(QColor(0x70, 0x75, 0x7A));
        const QRectF previewBox(line2.left(), line2.top(), right - line2.left(), line2.height());
        painter->drawText(previewBox, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(body).elidedText(index.data(Preview).toString(), Qt::ElideRight, previewBox.width()));
        painter->fillRect(QRectF(left, rect.bottom(), rect.right() + 1 - left, 1), QColor(0xE5, 0xE7, 0xEB));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {340, 72}; }
};

} // namespace quillmar::bench
