#pragma once
// The signed-in account's local cache: one SQLite file per user ("quillmar_<id>.db" in the
// "databases" folder of the application-support folder) holding chats, messages, users met,
// unsent drafts and recent search entries, so that the chat list and the latest messages show
// at once on the next start and pending messages survive a restart.
//
// Calls run on the UI thread and return when done. Each is a handful of indexed statements;
// only the whole-table reads at start (loadChats, loadUsers, pendingMessages) and the deletes
// of a whole chat's history grow with the size of the cache.
//
// Beside `messages` sits the word index of the local search (data/MessageWords.h): every save and
// delete here writes it in the same transaction, and a file whose index is missing or stale is
// indexed again on a worker while the app runs.
//
// Failures of SQLite are thrown as LocalDbError. A file SQLite reports as not a database or
// corrupt is never used again: it is moved aside (with its "-wal" and "-shm" files) and a
// fresh, empty cache takes its place, which the service then refills. A stored row that
// cannot be read is skipped with a note; it never fails a whole load.

#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "models/PublicUser.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace quillmar {

// An error of SQLite: its extended result code and its message.
class LocalDbError : public std::runtime_error {
public:
    LocalDbError(int code, const QString &message);
    int code() const { return m_code; }
    // The primary result code (SQLITE_BUSY, SQLITE_CORRUPT, ...).
    int primaryCode() const { return m_code & 0xff; }

private:
    int m_code;
};

class LocalDb {
public:
    static constexpr int schemaVersion = 7;
    static constexpr std::chrono::milliseconds defaultBusyTimeout{2000};
    static constexpr int pageSize = 60; // messagesBefore and the default of latestMessages
    static constexpr int foundKept = 50;

    // "<application support>/databases/quillmar_<userId>.db"; creates the folder.
    static QString pathFor(qint64 userId);
    // Opens (creating or upgrading) the database of that user.
    static std::unique_ptr<LocalDb> open(qint64 userId);
    // The same for a file of any path.
    static std::unique_ptr<LocalDb> openFile(const QString &path,
                                             std::chrono::milliseconds busyTimeout = defaultBusyTimeout);

    LocalDb(const LocalDb &) = delete;
    LocalDb &operator=(const LocalDb &) = delete;
    ~LocalDb();

    void close();
    bool closed() const { return m_db == nullptr; }
    const QString &path() const { return m_path; }
    // Whether kept messages are being indexed on the worker.
    bool indexing() const;

    // Writes (save*, delete*, remove*, clear*) do nothing once closed; reads then throw.

    void saveChat(const Chat &chat);
    void saveChats(const QList<Chat> &chats);
    void saveChats(const QList<ChatPtr> &chats);
    QList<Chat> loadChats(); // newest last message first
    void deleteChat(qint64 chatId); // the chat and all its messages

    void saveMessage(const ChatMessage &message);
    void saveMessages(const QList<ChatMessage> &messages);
    void saveMessages(const QList<MessagePtr> &messages);
    // The newest sequenced messages ascending by seq, then the unacknowledged ones ascending by
    // creation; the unacknowledged ones come first when the limit cuts.
    QList<ChatMessage> latestMessages(qint64 chatId, int limit = pageSize);
    // Up to 60 sequenced messages below seq, ascending.
    QList<ChatMessage> messagesBefore(qint64 chatId, qint64 seq);
    // The stored seqs in [first, last], in no order; empty when closed or last < first.
    QList<qint64> seqsBetween(qint64 chatId, qint64 first, qint64 last);
    qint64 maxSeq(qint64 chatId); // 0 without a sequenced message
    QList<ChatMessage> pendingMessages(); // every chat, oldest first
    void deleteMessage(const ChatMessage &message);
    void deleteMessagesBySeq(qint64 chatId, const QList<qint64> &seqs);
    void deleteMessagesUpTo(qint64 chatId, qint64 seq); // unacknowledged rows stay

    // Each user in its own JSON form (a chat peer with its presence).
    void saveUsers(const QList<UserRef> &users);
    void saveUsers(const QList<PublicUser> &users);
    QList<PublicUser> loadUsers();

    void saveDraft(qint64 chatId, const QString &text); // an empty text removes the draft
    QHash<qint64, QString> loadDrafts();

    // Recent search entries: at most 50 are kept, the most recently saved first.
    void saveFound(const QString &key, const QJsonObject &entry);
    QList<QJsonObject> loadFound();
    void removeFound(const QString &key);
    void clearFound();

private:
    class Statement;
    class Transaction;

    LocalDb(QString path, std::chrono::milliseconds busyTimeout);

    void openHandle();
    void prepareFile();
    // Whether the word index needs nothing made or marked; also notes whether it is kept.
    bool wordsInStep();
    // Makes the index (again, when `stale`) and its backlog, inside the opening transaction.
    void prepareWords(bool stale);
    void startIndexing();
    void closeHandle();
    void closeUnreadable();
    [[noreturn]] void throwError(int code) const;
    void check(int code) const;
    void exec(const char *sql);
    sqlite3_stmt *statement(std::string_view sql);
    void requireOpen() const;
    // Runs one operation; a file found corrupt on the way is replaced by a fresh cache
    // before the error goes on to the caller.
    template<typename F>
    auto guarded(F &&operation) -> decltype(operation());
    void replaceUnreadableFile(const LocalDbError &error);

    void insertChat(const Chat &chat);
    void insertMessage(const ChatMessage &message);
    // Removes from the word index the messages `rowidsSql` selects (bound by `bind`).
    template<typename Bind>
    void forgetWords(std::string_view rowidsSql, Bind bind);
    void insertUser(const PublicUser &user);
    QList<ChatMessage> readMessages(sqlite3_stmt *stmt);

    QString m_path;
    std::chrono::milliseconds m_busyTimeout;
    sqlite3 *m_db = nullptr;
    std::unordered_map<std::string_view, sqlite3_stmt *> m_statements;
    bool m_words = false; // the word index is kept in this file
    std::shared_ptr<std::atomic<bool>> m_stopIndexing;
    QFuture<void> m_indexing;
};

} // namespace quillmar
