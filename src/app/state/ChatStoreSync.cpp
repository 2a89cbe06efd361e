// Incoming messages and catch-up: the merge of one message from the service into memory, the
// database and the chat's counters; the synchronisation after every (re)connection; and the
// chat-level steps around them (adopting, refreshing and forgetting a chat, removing messages,
// a cleared history).
#include "state/ChatStore.h"

#include "media/MediaCache.h"
#include "media/MediaTools.h"
#include "platform/FreedMemory.h"
#include "util/Detached.h"

#include <QJsonObject>
#include <QMetaMethod>
#include <QSet>

#include <algorithm>
#include <climits>

namespace quillmar {

namespace {

constexpr int kCatchUpPage = 200;
// Together with the page size this limits one chat's catch-up to 1000 messages per run, whatever
// the service answers.
constexpr int kCatchUpPages = 5;
// A larger gap than this is not filled but skipped to the tail. With 550 stored and lastSeq 1000
// the gap is 450, so fetching starts after 900; with 600 stored it is exactly 400 and everything
// from 601 is fetched.
constexpr qint64 kCatchUpGap = 400;
constexpr qint64 kCatchUpTail = 100;
constexpr int kPrefetchLast = 20;

// `seq` is left out on purpose: the local copy has none until the service's version arrives, and
// the two must still match.
bool samePending(const MessagePtr &a, const ChatMessage &b)
{
    return a->clientMsgId == b.clientMsgId && a->senderId == b.senderId;
}

// Accepts null, so a chat without a last message can be passed directly.
bool isPending(const MessagePtr &message)
{
    return message && message->status == SendStatus::pending;
}

} // namespace

// Nothing is queued when there is no link; the report is simply dropped.
void ChatStore::_sendReceived(qint64 chatId, qint64 seq)
{
    if (!_realtime)
        return;
    QJsonObject frame;
    frame.insert(QStringLiteral("type"), QStringLiteral("received"));
    frame.insert(QStringLiteral("chat_id"), chatId);
    frame.insert(QStringLiteral("seq"), seq);
    _realtime->send(frame);
}

// Merges one message in a fixed order: find the chat, merge the record into the list, move a sent
// file to the cache, store the row, then update the chat's counters. Each wait can change the
// store, so the run is checked and records are looked up again after it. `fromAck` marks an answer
// to our own send, `isUpdate` a change to an existing message, which never counts as unread.
QCoro::Task<> ChatStore::_onServerMessage(MessagePtr message, bool fromAck, bool isUpdate)
{
    const Run run(this);
    // Done before the database check, so the outbox learns of the answer even when nothing can be
    // stored.
    if (fromAck)
        _outbox.acknowledged(message->clientMsgId);
    const std::shared_ptr<LocalDb> db = _db;
    if (!db)
        co_return;
    // A message marked gone is removed by its number instead of being merged.
    if (message->gone && message->seq) {
        QList<qint64> seqs{*message->seq};
        co_await _removeMessages(message->chatId, seqs);
        co_return;
    }

    ChatPtr chat = _chats.value(message->chatId);
    if (!chat) {
        ChatPtr fetched;
        try {
            fetched = std::make_shared<const Chat>(co_await _api.getChat(message->chatId));
        } catch (...) {
            co_return; // the next catch-up brings the message
        }
        if (!run.current())
            co_return;
        // The same chat may have arrived while the request ran. The copy with the higher lastSeq
        // wins, and on a tie the one already in the store stays.
        const ChatPtr arrived = _chats.value(message->chatId);
        if (arrived && arrived->lastSeq >= fetched->lastSeq) {
            chat = arrived;
        } else {
            chat = fetched;
            _putChat(chat);
        }
    }
    const qint64 chatId = chat->id;

    // Remembered because the list can be loaded during the waits below; that case is handled after
    // the row is saved.
    const bool hadList = _messages.contains(chatId);
    MessagePtr match;
    if (hadList) {
        for (const MessagePtr &loaded : _messages.value(chatId)) {
            if (samePending(loaded, *message)) {
                match = loaded;
                break;
            }
        }
    }
    // The value before this message is applied. The unread count needs it to tell a new message
    // from one the chat already counted.
    const qint64 oldLastSeq = chat->lastSeq;
    // Decided before the merge, while `match` still shows the earlier state of the message.
    const std::optional<QString> sound = _soundFor(*chat, *message, match, isUpdate);

    // The record as it will be kept: the loaded copy merged with the service's, or the new one.
    auto next = std::make_shared<ChatMessage>(match ? *match : *message);
    if (match)
        next->mergeFrom(*message);
    else if (!isUpdate)
        next->arrivedAt = Timestamp::now();
    std::optional<LocalAttachment> sentFile;
    // The service has the file now, so the record drops its local attachment. The copy in
    // `sentFile` keeps the paths for the steps below.
    if (fromAck && next->local && next->media) {
        sentFile = next->local;
        next->local.reset();
    }
    MessagePtr stored = next;
    if (match) {
        _putMessage(stored);
    } else if (hadList) {
        QList<MessagePtr> &list = _messages.edit(chatId);
        list.append(stored);
        _sort(list);
    }

    if (sentFile) {
        // The media cache takes the file over before the outbox copy is cleaned up; in the other
        // order there would be nothing left to adopt.
        co_await _media.adopt(stored->media->id, sentFile->path);
        if (!run.current())
            co_return;
        co_await cleanOutbox(sentFile->path);
        co_await cleanOutbox(sentFile->overlayPath);
        if (!run.current())
            co_return;
        // A chat that went meanwhile keeps nothing: neither its record nor the message's row
        // come back.
        if (!_chats.contains(chatId))
            co_return;
        // Changes made meanwhile (a reaction, a poll) are kept.
        if (const MessagePtr now = _currentMessage(*stored))
            stored = now;
    }

    // Written only after the waits, so the row holds the newest record and a chat forgotten
    // meanwhile gets no row back.
    db->saveMessage(*stored);

    // A list loaded during the waits may have been read before this row was written. The message
    // is added only if it is missing, which avoids a duplicate.
    if (!hadList && _messages.contains(chatId)) {
        const QList<MessagePtr> loaded = _messages.value(chatId);
        const bool present = std::any_of(loaded.begin(), loaded.end(),
                                         [&](const MessagePtr &m) { return samePending(m, *stored); });
        if (!present) {
            QList<MessagePtr> &list = _messages.edit(chatId);
            list.append(stored);
            _sort(list);
        }
    }
    // The chat as it is now: a wait above may have replaced its record.
    if (const ChatPtr now = _chats.value(chatId))
        chat = now;
    _needUsersFor(chat, {stored});
    // A service message can mean a change of members, so the cached member list is dropped.
    if (stored->isService())
        _forgetMembers(chatId);

    const qint64 seq = message->seq.value_or(0);
    // Chat records are shared with the views, so a changed copy replaces the old one.
    auto changedChat = std::make_shared<Chat>(*chat);
    // An older message does not move the chat forward, but it may still be the one shown as last.
    // With lastSeq 50 and message 50 removed, lastMessage is 49, and an edit of 49 has to show up
    // there.
    if (seq < changedChat->lastSeq) {
        const std::optional<qint64> lastSeqOfLast =
            changedChat->lastMessage ? changedChat->lastMessage->seq : std::nullopt;
        if (lastSeqOfLast == message->seq)
            changedChat->lastMessage = stored;
    } else {
        changedChat->lastSeq = seq;
        changedChat->lastMessage = stored;
    }
    // While the user's own id is unknown, every sender counts as someone else.
    const bool foreign = !_myId || stored->senderId != *_myId;
    const bool readNow = foreign && !isUpdate && openChatId == chatId && _active && _resumed;
    // Counts a message once. With lastSeq 40 and read up to 40, message 41 adds one; if 41 is
    // delivered again, oldLastSeq is already 41 and nothing is added. A chat just fetched with
    // this message in its lastSeq is not counted twice either.
    if (foreign && !isUpdate && !readNow && oldLastSeq < seq && changedChat->myLastReadSeq < seq)
        changedChat->unreadCount += 1;
    // Must be in the store before markRead, which is called by id; the record is then read back so
    // that the saved chat includes its effect.
    _putChat(changedChat);
    chat = changedChat;
    if (foreign && !isUpdate) {
        if (stored->media && !stored->deleted)
            _media.prefetch(*stored->media);
        if (_people.stopTyping(chatId))
            Q_EMIT typingChanged(chatId);
        _sendReceived(chatId, seq);
        if (readNow) {
            markRead(chatId);
            chat = _chats.value(chatId);
        }
    }

    db->saveChat(*chat);
    notifyListeners();

    // Comes last, when the message is already stored and shown.
    if (sound) {
        if (_playSound)
            _playSound(*sound);
        const bool visible = openChatId == chat->id && _resumed;
        // "other" brings a notice in any case, "notice" only when the chat is not the open one or
        // the app is not resumed.
        if (*sound == QLatin1String("other") || (*sound == QLatin1String("notice") && !visible))
            _showNotice(chat, stored);
    }
}

void ChatStore::_showNotice(const ChatPtr &chat, const MessagePtr &message)
{
    // With nobody listening, the preview text is not even built.
    if (!isSignalConnected(QMetaMethod::fromSignal(&ChatStore::desktopNotice)))
        return;
    // With previews off, the text says nothing of the content, and the signal's last argument
    // tells the receiver so.
    const QString text = _notifyPreview ? previewOf(*chat, *message) : QStringLiteral("New message");
    Q_EMIT desktopNotice(chat, message, text, _notifyPreview);
}

// Edits `newer`, the copy about to be stored, using what the store already knows; without a known
// record it stays as it is.
void ChatStore::_keepNewer(const ChatPtr &older, Chat &newer)
{
    if (!older)
        return;
    // Read and delivery marks only move forward, whichever copy is newer: a copy fetched while
    // this device's read frame is still on its way must not mark read messages unread again.
    newer.myLastReadSeq = std::max(newer.myLastReadSeq, older->myLastReadSeq);
    newer.peerLastReadSeq = std::max(newer.peerLastReadSeq, older->peerLastReadSeq);
    newer.peerLastDeliveredSeq = std::max(newer.peerLastDeliveredSeq, older->peerLastDeliveredSeq);
    // The fetched copy is at least as recent, so its count holds unless everything is read. If it
    // says 5 unread with a read mark of 45 and lastSeq 50, but this device has read up to 50, the
    // count becomes 0.
    if (newer.lastSeq >= older->lastSeq) {
        if (newer.myLastReadSeq >= newer.lastSeq)
            newer.unreadCount = 0;
        return;
    }
    // The fetched copy is behind, for example lastSeq 48 against 50 here, so the last message and
    // the count that belong to 50 are kept.
    newer.lastSeq = older->lastSeq;
    newer.lastMessage = older->lastMessage;
    newer.unreadCount = older->unreadCount;
}

// Merges a fetched chat with the known one, then stores and announces it. The returned record is
// the merged one, not the copy passed in.
QCoro::Task<ChatPtr> ChatStore::_adoptChat(ChatPtr fetched)
{
    const ChatPtr known = _chats.value(fetched->id);
    auto chat = std::make_shared<Chat>(*fetched);
    // The service does not know a pending message, so its copy would hide what the user has just
    // written.
    if (known && isPending(known->lastMessage))
        chat->lastMessage = known->lastMessage;
    _keepNewer(known, *chat);
    _putChat(chat);
    if (_db)
        _db->saveChat(*chat);
    if (chat->lastMessage)
        _needUsersFor(chat, {chat->lastMessage});
    notifyListeners();
    co_return chat;
}

QCoro::Task<> ChatStore::refreshChat(qint64 chatId)
{
    const Run run(this);
    // Compared below with the time the join requests were last set here: if that is later than
    // this start, the answer may predate it and the local number is kept.
    const Timestamp started = Timestamp::now();
    std::shared_ptr<Chat> fetched;
    try {
        fetched = std::make_shared<Chat>(co_await _api.getChat(chatId));
    } catch (const ApiException &error) {
        // Checked before the status is used, because a late 404 from an earlier session must not
        // delete a chat of the present one.
        if (!run.current())
            co_return;
        // Only a 404 removes the chat. Other errors leave it as it was.
        if (error.status == 404) {
            _forget(chatId);
            notifyListeners();
        }
        co_return;
    } catch (...) {
        co_return;
    }
    if (!run.current())
        co_return;
    _forgetMembers(chatId);
    const ChatPtr known = _chats.value(chatId);
    if (known && _requestsSetAt.contains(chatId) && _requestsSetAt.value(chatId) > started)
        fetched->pendingRequests = known->pendingRequests;
    co_await _adoptChat(fetched);
}

// Removes the chat from memory and the database but does not notify listeners; the callers do that
// once they are finished. An upload still running for this chat notices through _stillInOutbox.
void ChatStore::_forget(qint64 chatId)
{
    _chats.remove(chatId);
    _messages.drop(chatId);
    _people.forgetMembers(chatId);
    if (_people.stopTyping(chatId))
        Q_EMIT typingChanged(chatId);
    if (_db)
        _db->deleteChat(chatId);
}

// Works by `seq`, so pending messages, which have none, are left alone.
QCoro::Task<> ChatStore::_removeMessages(qint64 chatId, QList<qint64> seqs)
{
    if (seqs.isEmpty())
        co_return;
    const QSet<qint64> gone(seqs.begin(), seqs.end());
    if (_messages.contains(chatId)) {
        _messages.edit(chatId).removeIf([&](const MessagePtr &m) { return m->seq && gone.contains(*m->seq); });
    }
    if (_db)
        _db->deleteMessagesBySeq(chatId, seqs);
    const ChatPtr chat = _chats.value(chatId);
    // The chat needs a new last message only if the present one is among those removed.
    if (chat && chat->lastMessage && chat->lastMessage->seq && gone.contains(*chat->lastMessage->seq)) {
        MessagePtr last;
        // A loaded list answers for itself. Otherwise the newest stored row is used, and since the
        // rows were deleted above it can't be one of the removed.
        if (_messages.contains(chatId)) {
            if (!_messages.value(chatId).isEmpty())
                last = _messages.value(chatId).last();
        } else if (_db) {
            const QList<ChatMessage> newest = _db->latestMessages(chatId, 1);
            if (!newest.isEmpty())
                last = std::make_shared<ChatMessage>(newest.last());
        }
        const ChatPtr changed = _changeChat(chatId, [&](Chat &c) { c.lastMessage = last; });
        // With nothing left here the service is asked for the last message, unless the history was
        // cleared, where an empty chat is expected.
        if (!last && changed->clearedSeq == 0)
            startDetached(refreshChat(chatId), QStringLiteral("ChatStore.refreshChat"));
        if (_db)
            _db->saveChat(*changed);
    }
    notifyListeners();
}

// Removes everything up to and including `seq`. Pending messages have no number and stay, also as
// the chat's last message.
void ChatStore::_cleared(qint64 chatId, qint64 seq)
{
    if (_messages.contains(chatId))
        _messages.edit(chatId).removeIf([&](const MessagePtr &m) { return m->seq && *m->seq <= seq; });
    if (_db)
        _db->deleteMessagesUpTo(chatId, seq);
    const ChatPtr chat = _changeChat(chatId, [&](Chat &c) {
        // The mark only moves forward, so a late, lower value can't undo a newer clearing.
        c.clearedSeq = std::max(c.clearedSeq, seq);
        if (c.lastMessage && c.lastMessage->seq && *c.lastMessage->seq <= seq)
            c.lastMessage.reset();
        c.unreadCount = 0;
    });
    if (chat) {
        if (_db)
            _db->saveChat(*chat);
    }
    notifyListeners();
}

// ---- synchronisation -------------------------------------------------------------------------

void ChatStore::_noteLinkReady()
{
    if (!_db)
        return;
    // Notes how far each chat was stored before live messages arrive on the new link. If 100 is
    // stored and 120 comes in live, the highest stored number becomes 120 and would hide 101 to
    // 119; the floor of 100 keeps that gap visible to _catchUp. A floor already present stays, as
    // its gap is still open.
    for (auto it = _chats.cbegin(); it != _chats.cend(); ++it) {
        if (!_catchUpFloor.contains(it.key()))
            _catchUpFloor.insert(it.key(), _db->maxSeq(it.key()));
    }
}

// Only one catch-up runs at a time. It repeats while a new request came in during the last round,
// and a failed round ends the loop and leaves the rest to the timer.
QCoro::Task<> ChatStore::_sync()
{
    if (_syncing) {
        // The link came back while a catch-up runs: its gap needs a catch-up of its own.
        _syncAgain = true;
        co_return;
    }
    if (!_db)
        co_return;
    const Run run(this);
    _syncing = true;
    bool again = true;
    while (again) {
        again = false;
        // Cleared before the steps begin, so a request made while they run is not lost.
        _syncAgain = false;
        try {
            co_await _syncSteps(run);
            if (run.current()) {
                _syncFailures = 0;
                again = _syncAgain;
            }
        } catch (...) {
            if (run.current())
                _scheduleSyncRetry();
        }
        if (!run.current())
            co_return;
    }
    _syncing = false;
}

std::chrono::milliseconds ChatStore::syncRetryUnit = ChatStore::kSyncRetryUnit;

// The delay grows with each failure in a row: 3, 5, 7 and 9 units, then 10 from the fifth on. A
// successful sync sets the count back to zero.
void ChatStore::_scheduleSyncRetry()
{
    _syncFailures += 1;
    _syncTimer.stop();
    _syncTimer.start(syncRetryUnit * std::min(2 * _syncFailures + 1, 10));
}

// One full round: read the chat list, merge it with what is known, forget chats that are gone,
// fill each chat's gap, then re-send what is pending. An exception from the list or from a gap
// ends the round, and _sync schedules the next.
QCoro::Task<> ChatStore::_syncSteps(Run run)
{
    const std::shared_ptr<LocalDb> db = _db;
    // Taken before the request, so a chat added while it runs is not mistaken below for one that
    // has disappeared.
    const QList<qint64> knownIds = _chats.keys();
    // The records as the read starts: a flag changed while it runs (the service agreed to it) is
    // newer than the list's copy of it.
    const QMap<qint64, ChatPtr> before = _chats.records();

    QList<Chat> list = co_await _api.listChats();
    if (!run.current())
        co_return;
    QList<ChatPtr> fetched;
    QList<ChatPtr> changed; // the only ones written and told about
    QSet<qint64> fetchedIds;
    fetched.reserve(list.size());
    fetchedIds.reserve(list.size());
    for (Chat &entry : list) {
        // A changed chat gets a new record, so comparing the two pointers is enough to see that
        // something happened during the read. Each flag is then compared by itself: if only
        // `pinned` changed here, the list's `archived` still applies.
        const ChatPtr known = _chats.value(entry.id);
        // A flag changed here while the list was read: the list's copy predates the change.
        if (const ChatPtr then = before.value(entry.id); known && then && known != then) {
            if (known->archived != then->archived)
                entry.archived = known->archived;
            if (known->pinned != then->pinned)
                entry.pinned = known->pinned;
            if (known->starred != then->starred)
                entry.starred = known->starred;
            if (known->markedUnread != then->markedUnread)
                entry.markedUnread = known->markedUnread;
            if (known->mutedUntil != then->mutedUntil)
                entry.mutedUntil = known->mutedUntil;
        }
        if (known && isPending(known->lastMessage)) {
            // A pending message stays last only if it is newer than the list's own. A missing last
            // message counts as the default time.
            const Timestamp fetchedTime = entry.lastMessage ? entry.lastMessage->createdAt : Timestamp();
            if (known->lastMessage->createdAt > fetchedTime)
                entry.lastMessage = known->lastMessage;
        }
        _keepNewer(known, entry);
        // An unchanged copy keeps the record the views hold, and no new record is made for it.
        if (known && *known == entry) {
            fetched.append(known);
            fetchedIds.insert(entry.id);
            continue;
        }
        auto chat = std::make_shared<Chat>(std::move(entry));
        _putChat(chat);
        fetched.append(chat);
        changed.append(chat);
        // The id is read from the new record because `entry` has been moved from.
        fetchedIds.insert(chat->id);
    }
    QList<Chat>().swap(list); // the decoded answer goes as soon as it is applied
    // An unchanged chat is stored as it is already: one transaction for the changed ones.
    db->saveChats(changed);

    // These run beside the catch-up and are not waited for, so a failure in one of them does not
    // fail the sync.
    startDetached(_haveNotes(), QStringLiteral("ChatStore._haveNotes"));
    startDetached(_loadFolders(), QStringLiteral("ChatStore._loadFolders"));
    startDetached(_loadUnavailable(), QStringLiteral("ChatStore._loadUnavailable"));
    startDetached(loadStories(), QStringLiteral("ChatStore.loadStories"));
    startDetached(loadSuggested(), QStringLiteral("ChatStore.loadSuggested"));

    for (qint64 id : knownIds) {
        const ChatPtr chat = _chats.value(id);
        // A chat is forgotten only if it was known before the read, is a multi chat, is missing
        // from the list and has no pending last message, which would be lost with it.
        if (!chat || !chat->isMulti() || fetchedIds.contains(id) || isPending(chat->lastMessage))
            continue;
        _forget(id);
    }
    for (const ChatPtr &chat : std::as_const(fetched)) {
        if (chat->lastMessage)
            _needUsersFor(chat, {chat->lastMessage});
    }
    notifyListeners();
    // The decoded list and the answer it came in are gone: their pages go back to the system now,
    // and again once the chats' own catch-ups are done.
    returnFreedMemorySoon();

    // One chat after another. If one throws, the chats after it keep their floors, so the retry
    // still knows where their gaps begin.
    for (const ChatPtr &chat : std::as_const(fetched)) {
        co_await _catchUp(chat);
        if (!run.current())
            co_return;
        // Caught up through the gap; a link ready again since then keeps its floor.
        if (!_syncAgain)
            _catchUpFloor.remove(chat->id);
    }
    // Reached only when every catch-up has finished without an exception.
    _resendPending();
    returnFreedMemorySoon();
    if (openChatId) {
        const qint64 open = *openChatId;
        markRead(open);
        // The values are passed as parameters and not captured: parameters live in the coroutine's
        // frame, while captures would vanish with the temporary lambda. The QPointer covers a
        // store destroyed before this runs.
        startDetached(
            [](QPointer<ChatStore> store, qint64 chatId) -> QCoro::Task<> {
                try {
                    if (store)
                        co_await store->refreshPage(chatId, std::nullopt, true);
                } catch (...) {
                }
            }(QPointer<ChatStore>(run.store()), open),
            QStringLiteral("ChatStore.refreshPage"));
    }
}

// Fetches what lies between the stored messages and the chat's lastSeq, page by page in rising
// order. Request errors go up to _sync, which tries again later.
QCoro::Task<> ChatStore::_catchUp(ChatPtr chat)
{
    const Run run(this);
    const std::shared_ptr<LocalDb> db = _db;
    if (!db)
        co_return;
    // The lower of the highest stored number and the floor from _noteLinkReady. Without a floor,
    // LLONG_MAX lets the stored number decide.
    const qint64 local = std::min(db->maxSeq(chat->id), _catchUpFloor.value(chat->id, LLONG_MAX));
    if (local >= chat->lastSeq)
        co_return;
    qint64 after = local;
    if (chat->lastSeq - local > kCatchUpGap) {
        after = chat->lastSeq - kCatchUpTail;
        // Only the newest part comes now: the loaded messages below the skipped range leave
        // memory (they stay stored), so the loaded list never runs across the hole. Paging
        // back fills it from the service.
        if (_messages.contains(chat->id))
            _messages.edit(chat->id).removeIf([after](const MessagePtr &m) { return m->seq && *m->seq <= after; });
    }
    // Stays empty when the pages hold only the user's own messages; then no report is sent.
    std::optional<qint64> highestForeign;
    for (int page = 0; page < kCatchUpPages && after < chat->lastSeq; ++page) {
        const QList<ChatMessage> got = co_await _api.getMessages(chat->id, kCatchUpPage, after);
        if (!run.current())
            co_return;
        if (got.isEmpty())
            break;
        QList<MessagePtr> messages;
        messages.reserve(got.size());
        for (const ChatMessage &m : got)
            messages.append(std::make_shared<ChatMessage>(m));
        db->saveMessages(messages);
        _mergeIntoMemory(chat->id, messages);
        _needUsersFor(chat, messages);
        for (const MessagePtr &m : std::as_const(messages)) {
            if (m->seq && (!_myId || m->senderId != *_myId))
                highestForeign = std::max(highestForeign.value_or(0), *m->seq);
        }
        // Media is fetched ahead for the last 20 messages of a page: from index 180 of 200, or
        // from 0 when the page has fewer than 20.
        _prefetch(messages.mid(std::max<qsizetype>(0, messages.size() - kPrefetchLast)));
        const std::optional<qint64> next = messages.last()->seq;
        if (!next || *next <= after)
            break; // a page that does not move on would ask the same again
        after = *next;
    }
    // One report with the highest number, after the last page, instead of one for each message.
    if (highestForeign)
        _sendReceived(chat->id, *highestForeign);
    notifyListeners();
}

// Sends stored pending messages again after a sync. The client id stays the same, so the service's
// answer still finds the local record.
void ChatStore::_resendPending()
{
    if (!_db || !_myId)
        return;
    const qint64 me = *_myId;
    for (const ChatMessage &row : _db->pendingMessages()) {
        // Only what this device wrote for its own user goes out again.
        if (row.senderId != me)
            continue;
        MessagePtr message;
        for (const MessagePtr &loaded : _messages.value(row.chatId)) {
            if (loaded->clientMsgId == row.clientMsgId && loaded->senderId == me) {
                message = loaded;
                break;
            }
        }
        // The loaded record is preferred because the views hold it; the row serves when the chat's
        // list is not in memory.
        if (!message)
            message = std::make_shared<ChatMessage>(row);
        // An attachment without a path leaves nothing to upload.
        if (message->local && message->local->path.isEmpty())
            continue;
        // The same choice as in retry. Uploads are detached, so a large file does not hold up the
        // messages after it.
        if (!message->local || message->media)
            _sendFrame(*message);
        else
            startDetached(_upload(message), QStringLiteral("ChatStore._upload"));
    }
}

// Makes no request while suggestions are hidden. A failure is ignored and the earlier list stays.
QCoro::Task<> ChatStore::loadSuggested()
{
    if (_suggestedHidden)
        co_return;
    const Run run(this);
    try {
        QList<ChannelPreview> list = co_await _api.suggestedChannels();
        if (!run.current())
            co_return;
        _suggested = std::move(list);
        _sideChanges |= kSuggested;
        notifyListeners();
    } catch (...) {
    }
}

} // namespace quillmar
