// Paging back through a chat's history: older pages come from the database when they join the
// oldest loaded message, and from the service when they do not (a hole in the stored history,
// left by a catch-up that fetched only the newest part), so the loaded list is always one
// unbroken run of the history.
#include "state/ChatStore.h"

#include "util/Detached.h"

#include <algorithm>

namespace quillmar {

namespace {

std::optional<qint64> oldestSeq(const QList<MessagePtr> &list)
{
    std::optional<qint64> oldest;
    for (const MessagePtr &message : list) {
        if (message->seq && (!oldest || *message->seq < *oldest))
            oldest = message->seq;
    }
    return oldest;
}

} // namespace

bool ChatStore::historyComplete(qint64 chatId) const
{
    const ChatPtr chat = _chats.value(chatId);
    return _messages.complete(chatId, chat ? chat->firstSeq : 1);
}

void ChatStore::_historyIsComplete(qint64 chatId)
{
    const ChatPtr chat = _chats.value(chatId);
    _messages.markComplete(chatId, chat ? chat->firstSeq : 1);
}

QCoro::Task<bool> ChatStore::loadOlder(qint64 chatId)
{
    const std::shared_ptr<LocalDb> db = _db;
    if (!db || !_messages.contains(chatId))
        co_return false;
    if (historyComplete(chatId))
        co_return false;
    const std::optional<qint64> oldest = oldestSeq(_messages.value(chatId));
    const ChatPtr chat = _chats.value(chatId);
    const qint64 first = chat ? chat->firstSeq : 1;
    if (!oldest || first >= *oldest) {
        _historyIsComplete(chatId);
        co_return false;
    }

    QList<ChatMessage> stored;
    try {
        stored = db->messagesBefore(chatId, *oldest);
    } catch (const LocalDbError &) {
        // Unreadable rows: the service gives the same page.
    }
    // The part of the stored page that runs on without a break from the oldest loaded message:
    // a page may straddle a hole, and what lies below the hole waits for the service.
    qsizetype joined = stored.size();
    for (qint64 expected = *oldest - 1; joined > 0 && stored[joined - 1].seq == expected; --expected)
        --joined;
    if (joined < stored.size()) {
        // The stored run joins the loaded messages: show it now and check the same range
        // against the service in the background.
        QList<MessagePtr> page;
        page.reserve(stored.size() - joined);
        for (qsizetype i = joined; i < stored.size(); ++i)
            page.append(std::make_shared<ChatMessage>(stored[i]));
        _mergeIntoMemory(chatId, page);
        _needUsersFor(chat, page);
        notifyListeners();
        startDetached(
            [](QPointer<ChatStore> self, qint64 id, qint64 before) -> QCoro::Task<> {
                if (!self)
                    co_return;
                try {
                    co_await self->refreshPage(id, before);
                } catch (...) {
                }
            }(QPointer<ChatStore>(this), chatId, *oldest),
            QStringLiteral("ChatStore.refreshPage"));
        co_return true;
    }

    // Nothing stored below, or a hole between the stored page and the loaded messages: the
    // service gives the messages right below the oldest loaded one. Stored rows of that range
    // that the service no longer has go with the page's check.
    const Run run(this);
    if (!chat || chat->lastSeq <= 0) {
        // The page check needs the chat; without it the page is fetched and stored here.
        QList<ChatMessage> got;
        try {
            got = co_await _api.getMessages(chatId, LocalDb::pageSize, std::nullopt, *oldest);
        } catch (...) {
            co_return false;
        }
        if (!run.current() || _db != db)
            co_return false;
        QList<MessagePtr> page;
        for (const ChatMessage &m : std::as_const(got))
            page.append(std::make_shared<ChatMessage>(m));
        if (page.isEmpty()) {
            _historyIsComplete(chatId);
            co_return false;
        }
        try {
            db->saveMessages(page);
        } catch (const LocalDbError &) {
            co_return false;
        }
        _mergeIntoMemory(chatId, page);
        notifyListeners();
        co_return true;
    }
    try {
        co_await refreshPage(chatId, *oldest, true);
    } catch (...) {
        co_return false; // not complete: the next scroll asks again
    }
    if (!run.current() || _db != db)
        co_return false;
    const std::optional<qint64> now = oldestSeq(_messages.value(chatId));
    if (now && *now < *oldest)
        co_return true;
    _historyIsComplete(chatId);
    co_return false;
}

} // namespace quillmar
