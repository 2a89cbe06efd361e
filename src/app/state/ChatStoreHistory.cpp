// The loaded part of each chat's history: the first read from the database, opening a chat,
// merging pages into memory and checking a page against the service.
#include "state/ChatStore.h"

#include "media/MediaCache.h"
#include "util/Detached.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace quillmar {

namespace {

// Used both as the size asked for and as the test for a full page in refreshPage, so the two must
// stay equal: a shorter answer is read as having reached the start of the history.
constexpr int kPage = 60;
constexpr qint64 kPageRefreshMs = 20000;
constexpr qint64 kOwnRecentSecs = 1800;
constexpr int kPrefetchLast = 20;

} // namespace

QList<MessagePtr> ChatStore::messages(qint64 chatId) const
{
    return _messages.value(chatId);
}

MessagePtr ChatStore::findBySeq(qint64 chatId, qint64 seq) const
{
    return _messages.bySeq(chatId, seq);
}

QCoro::Task<> ChatStore::prime(qint64 chatId)
{
    // The database answers at once, so concurrent callers share the one read by construction:
    // the first puts the list in place before anyone else runs.
    if (_db && !_messages.contains(chatId))
        _prime(chatId);
    co_return;
}

// Has no wait inside, so it runs to the end before any other coroutine gets a turn. A failed read
// leaves the chat without a list, which is what lets a later prime try again.
void ChatStore::_prime(qint64 chatId)
{
    QList<ChatMessage> rows;
    try {
        rows = _db->latestMessages(chatId, kPage);
    } catch (const LocalDbError &) {
        return; // the next prime tries again
    }
    if (_messages.contains(chatId))
        return;
    QList<MessagePtr> list;
    list.reserve(rows.size());
    for (const ChatMessage &row : rows)
        list.append(std::make_shared<ChatMessage>(row));
    // The chat's last message is the same object as its copy in the list.
    if (const ChatPtr chat = _chats.value(chatId); chat && chat->lastMessage) {
        // A message is matched by client id and sender together, and the list then takes over the
        // chat's object in place of its own copy. At most one entry is replaced.
        for (MessagePtr &message : list) {
            if (message->clientMsgId == chat->lastMessage->clientMsgId &&
                message->senderId == chat->lastMessage->senderId) {
                message = chat->lastMessage;
                break;
            }
        }
    }
    _messages.set(chatId, list);
    _needUsersFor(_chats.value(chatId), list);
    notifyListeners();
}

// Works from the nearest source outwards: the database page first, then a catch-up when the
// database is behind the chat's lastSeq, then a check of the newest page against the service.
// Failures are swallowed at every stage, so the caller gets a normal return and whatever could be
// loaded.
QCoro::Task<> ChatStore::loadMessages(qint64 chatId)
{
    if (!_db)
        co_return;
    const Run run(this);
    try {
        co_await prime(chatId);
        ChatPtr chat = _chats.value(chatId);
        if (chat && chat->lastSeq > 0 && _db->maxSeq(chatId) < chat->lastSeq) {
            // A failed catch-up is not fatal, because the page refresh below still runs.
            try {
                co_await _catchUp(chat);
            } catch (...) {
            }
            if (!run.current())
                co_return;
        }
        // Read again because the chat's record may have been replaced during the catch-up.
        chat = _chats.value(chatId);
        // The usual way out. An unknown chat or one with lastSeq 0 also comes here, and
        // refreshPage returns for it without a request. The direct fetch below is left for a chat
        // that still has no list in memory, such as after a failed database read.
        if (_messages.contains(chatId) || !chat || chat->lastSeq <= 0) {
            try {
                co_await refreshPage(chatId);
            } catch (...) {
            }
            co_return;
        }
        const std::shared_ptr<LocalDb> db = _db;
        const QList<ChatMessage> got = co_await _api.getMessages(chatId, kPage);
        if (!run.current())
            co_return;
        QList<MessagePtr> list;
        for (const ChatMessage &m : got)
            list.append(std::make_shared<ChatMessage>(m));
        db->saveMessages(list);
        // Looked at again after the wait: a list may have been put in place meanwhile, and setting
        // over it would lose what it holds, so the page is merged instead.
        if (!_messages.contains(chatId)) {
            _sort(list);
            _messages.set(chatId, list);
        } else {
            _mergeIntoMemory(chatId, list);
        }
        _prefetch(list);
        notifyListeners();
    } catch (...) {
    }
}

// Fetches one page and takes the service's answer as the truth for the range of seqs it covers: a
// message known here in that range but absent from the answer is removed. Without beforeSeq it is
// the newest page. Unlike loadMessages, it lets a failed request through to the caller.
QCoro::Task<> ChatStore::refreshPage(qint64 chatId, std::optional<qint64> beforeSeq, bool force)
{
    const std::shared_ptr<LocalDb> db = _db;
    const ChatPtr chat = _chats.value(chatId);
    if (!db || !chat || chat->lastSeq <= 0)
        co_return;
    const Run run(this);
    const QString key = QString::number(chatId) + QLatin1Char(':') +
                        (beforeSeq ? QString::number(*beforeSeq) : QStringLiteral("new"));
    const Timestamp now = Timestamp::now();
    if (!force && _pageRefreshed.contains(key) &&
        now.msecsSinceEpoch() - _pageRefreshed.value(key).msecsSinceEpoch() < kPageRefreshMs)
        co_return;
    // Stamped before the wait, so a second unforced call for the same page is turned away while
    // the first is still running. A call 5 seconds later is skipped and one after 20 seconds goes
    // out. A failed request does not take the stamp back.
    _pageRefreshed.insert(key, now);
    // Fixed before the request is sent. A message that arrives during the wait has a higher seq
    // and so is not mistaken for a removed one. With beforeSeq 101 the top is 100.
    const qint64 top = beforeSeq ? *beforeSeq - 1 : chat->lastSeq;

    const QList<ChatMessage> got = co_await _api.getMessages(chatId, kPage, std::nullopt, beforeSeq);
    if (!run.current() || _db != db)
        co_return;
    qint64 bottom;
    // A full page vouches only for seqs from its first message up, which needs the answer in
    // ascending order. With top 200 and a full page starting at 141, a local 150 that is absent
    // counts as missing while 140 is left alone. A short page covers everything down to the start.
    if (got.size() >= kPage)
        bottom = got.first().seq.value_or(1);
    else
        bottom = std::min<qint64>(1, chat->firstSeq);

    QSet<qint64> gotSeqs;
    QList<MessagePtr> page;
    for (const ChatMessage &m : got) {
        if (m.seq)
            gotSeqs.insert(*m.seq);
        page.append(std::make_shared<ChatMessage>(m));
    }
    QList<qint64> missing;
    QSet<qint64> missingSet;
    const auto addMissing = [&](qint64 seq) {
        if (!gotSeqs.contains(seq) && !missingSet.contains(seq)) {
            missingSet.insert(seq);
            missing.append(seq);
        }
    };
    for (qint64 seq : db->seqsBetween(chatId, bottom, top))
        addMissing(seq);
    // Memory is searched as well as the database, and missingSet keeps a seq found in both from
    // being listed twice.
    for (const MessagePtr &loaded : _messages.value(chatId)) {
        if (loaded->seq && *loaded->seq >= bottom && *loaded->seq <= top)
            addMissing(*loaded->seq);
    }

    db->saveMessages(page);
    _mergeIntoMemory(chatId, page);
    _needUsersFor(chat, page);

    if (chat->lastMessage && chat->lastMessage->seq && gotSeqs.contains(*chat->lastMessage->seq)) {
        const qint64 lastSeq = *chat->lastMessage->seq;
        // The loaded object is preferred, so that the chat and the list share one record; the
        // page's copy serves only when that seq is not in memory.
        MessagePtr replacement = findBySeq(chatId, lastSeq);
        if (!replacement) {
            for (const MessagePtr &m : std::as_const(page)) {
                if (m->seq == lastSeq)
                    replacement = m;
            }
        }
        if (replacement) {
            if (const ChatPtr changed = _changeChat(chatId, [&](Chat &c) { c.lastMessage = replacement; }))
                db->saveChat(*changed);
        }
    }
    if (missing.isEmpty()) {
        notifyListeners();
        co_return;
    }
    if (_myId) {
        QJsonArray own;
        // Must run before _removeMessages, since it looks for the user's own messages in the
        // loaded list. At most ten seqs are noted, and only for messages less than 30 minutes old
        // when the refresh began.
        for (const MessagePtr &loaded : _messages.value(chatId)) {
            if (own.size() >= 10)
                break;
            if (loaded->seq && missingSet.contains(*loaded->seq) && loaded->senderId == *_myId &&
                now.msecsSinceEpoch() - loaded->createdAt.msecsSinceEpoch() < kOwnRecentSecs * 1000)
                own.append(*loaded->seq);
        }
        if (!own.isEmpty()) {
            QJsonObject note;
            note.insert(QStringLiteral("ev"), QStringLiteral("own_removed"));
            note.insert(QStringLiteral("chat"), chatId);
            note.insert(QStringLiteral("seqs"), own);
            note.insert(QStringLiteral("bottom"), bottom);
            note.insert(QStringLiteral("top"), top);
            note.insert(QStringLiteral("got"), qint64(got.size()));
            note.insert(QStringLiteral("before"), beforeSeq ? QJsonValue(*beforeSeq) : QJsonValue());
            _media.note(note);
        }
    }
    co_await _removeMessages(chatId, missing);
}

// Compares against the list that merge returns, so the chat ends up pointing at the merged object.
// The chat's record can be replaced here, and a ChatPtr taken before the call may then be out of
// date.
void ChatStore::_mergeIntoMemory(qint64 chatId, const QList<MessagePtr> &messages)
{
    const QList<MessagePtr> merged = _messages.merge(chatId, messages);
    // The chat's last message is the loaded record when it is the same message.
    const ChatPtr chat = _chats.value(chatId);
    if (!chat || !chat->lastMessage)
        return;
    for (const MessagePtr &m : std::as_const(merged)) {
        if (m->clientMsgId == chat->lastMessage->clientMsgId && m->senderId == chat->lastMessage->senderId) {
            _changeChat(chatId, [&](Chat &c) { c.lastMessage = m; });
            break;
        }
    }
}

void ChatStore::_prefetch(const QList<MessagePtr> &messages)
{
    // Expects the list oldest first, so that the tail is the newest part. With 60 messages it
    // starts at index 40, and with 5 the negative difference is raised to 0. Messages that are
    // deleted or have no media still count towards the twenty.
    const qsizetype from = std::max<qsizetype>(0, messages.size() - kPrefetchLast);
    for (qsizetype i = from; i < messages.size(); ++i) {
        const MessagePtr &message = messages[i];
        if (message->media && !message->deleted)
            _media.prefetch(*message->media);
    }
}

} // namespace quillmar
