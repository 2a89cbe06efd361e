// The catalogue of server events: what each event type pushed over the realtime link changes in
// memory, in the database, and in the hooks and streams of the store.
#include "state/ChatStore.h"

#include "api/FailureText.h"
#include "media/MediaCache.h"
#include "util/Detached.h"
#include "util/ErrorReport.h"
#include "util/Json.h"

#include <QJsonArray>
#include <QTimer>

namespace quillmar {

namespace {

// Bounds the answers nobody has asked for yet; beyond 20 the oldest is dropped.
constexpr qsizetype kEarlyAnswersKept = 20;
// Counted from the latest typing frame, so each new frame extends the display.
constexpr std::chrono::seconds kTypingLasts{5};

QString typeOf(const QJsonObject &event)
{
    // A missing or non-text type becomes an empty string, which matches no branch in _handleEvent,
    // so the frame is ignored.
    const QJsonValue type = event.value(QLatin1String("type"));
    return type.isString() ? type.toString() : QString();
}

} // namespace

void ChatStore::_queueEvent(const QJsonObject &event)
{
    _eventQueue.append(event);
    // A running drain looks at the queue again after each event and will reach this one. A second
    // drain would let a later frame overtake one whose handler is still waiting.
    if (_draining)
        return;
    // Set before the start, because the drain begins inside that call and a handler could queue
    // another event while it runs.
    _draining = true;
    // Runs at once up to the first handler that waits; the frames after it wait in the queue.
    startDetached(_drainEvents(Run(this)), QStringLiteral("ChatStore._drainEvents"));
}

QCoro::Task<> ChatStore::_drainEvents(Run run)
{
    // The run is checked first, since the queue may only be touched while the run is current. Each
    // frame leaves the queue before it is handled, so one that throws is not tried again.
    while (run.current() && !_eventQueue.isEmpty()) {
        const QJsonObject event = _eventQueue.takeFirst();
        try {
            co_await _onEvent(event);
        } catch (...) {
            // One bad frame is reported; the frames after it still run.
            reportException(std::current_exception(), QStringLiteral("ChatStore._onEvent"));
        }
    }
    // If the run has ended, the flag is no longer this drain's to change: clearing it could let a
    // second drain start beside a newer one.
    if (run.current())
        _draining = false;
}

QCoro::Task<> ChatStore::_onEvent(QJsonObject event)
{
    const Run run(this);
    // Call events skip _handleEvent. The timer has the store as its context, so Qt drops the
    // delivery if the store is destroyed first, and the run check covers a change of account.
    if (typeOf(event).startsWith(QLatin1String("call_"))) {
        // Delivered after this step, only to the account that heard it.
        QTimer::singleShot(0, this, [this, run, event] {
            if (run.current())
                Q_EMIT callEvent(event);
        });
        co_return;
    }
    try {
        co_await _handleEvent(event);
    } catch (...) {
        // An error that surfaces after the run has ended is dropped. Otherwise it goes up to
        // _drainEvents, which reports it.
        if (run.current())
            throw;
    }
}

// Handlers that are awaited hold back the frames behind them, so a frame after "ready" sees the
// result of the sync. An unknown type changes nothing.
QCoro::Task<> ChatStore::_handleEvent(QJsonObject event)
{
    const QString type = typeOf(event);
    if (type == QLatin1String("ready")) {
        _noteLinkReady();
        co_await _sync();
    } else if (type == QLatin1String("ack") || type == QLatin1String("message") ||
               type == QLatin1String("message_edited") || type == QLatin1String("message_deleted")) {
        MessagePtr message = std::make_shared<const ChatMessage>(ChatMessage::fromServiceJson(json::requireObject(event, "message")));
        // The four types carry the same payload and differ only in two flags: "ack" sets fromAck,
        // the edited and deleted types set isUpdate, and a plain "message" sets neither.
        const bool fromAck = type == QLatin1String("ack");
        const bool isUpdate = type == QLatin1String("message_edited") || type == QLatin1String("message_deleted");
        co_await _onServerMessage(message, fromAck, isUpdate);
    } else if (type == QLatin1String("delivered") || type == QLatin1String("read")) {
        co_await _onReceipt(event, type == QLatin1String("read"));
    } else if (type == QLatin1String("typing")) {
        _onTyping(event);
    } else if (type == QLatin1String("chat_updated")) {
        // Only the chat id is used from the frame; the chat itself is fetched again.
        co_await refreshChat(json::requireInt(event, "chat_id"));
    } else if (type == QLatin1String("chats_muted")) {
        _onMuted(event);
    } else if (type == QLatin1String("folders")) {
        // The frame holds the full list, which replaces the old one. The side change is marked
        // before listeners are told, so that they can see what changed.
        _folders = ChatFolder::listFromJson(event);
        _sideChanges |= kFolders;
        notifyListeners();
    } else if (type == QLatin1String("contacts_changed")) {
        Q_EMIT contactsChanged();
    } else if (type == QLatin1String("chat_removed")) {
        _forget(json::requireInt(event, "chat_id"));
        notifyListeners();
    } else if (type == QLatin1String("chat_cleared")) {
        const qint64 chatId = json::requireInt(event, "chat_id");
        _cleared(chatId, json::toTruncated(event.value(QLatin1String("seq")), "seq"));
    } else if (type == QLatin1String("messages_hidden")) {
        const qint64 chatId = json::requireInt(event, "chat_id");
        const QJsonValue list = event.value(QLatin1String("seqs"));
        if (!list.isArray())
            throw json::TypeError("\"seqs\" is not a list");
        // The whole list is read before anything is removed, so an error while reading it leaves
        // the messages untouched.
        QList<qint64> seqs;
        for (const QJsonValue &seq : list.toArray())
            seqs.append(json::toTruncated(seq, "an entry of \"seqs\""));
        co_await _removeMessages(chatId, seqs);
        notifyListeners();
    } else if (type == QLatin1String("stories_changed")) {
        co_await loadStories();
    } else if (type == QLatin1String("chat_unavailable") || type == QLatin1String("chat_available")) {
        co_await _loadUnavailable();
    } else if (type == QLatin1String("join_requests")) {
        const qint64 chatId = json::requireInt(event, "chat_id");
        setPendingRequests(chatId, json::intOr(event, "pending", 0));
    } else if (type == QLatin1String("reactions")) {
        co_await _onReactions(event);
    } else if (type == QLatin1String("poll")) {
        co_await _onPoll(event);
    } else if (type == QLatin1String("error")) {
        co_await _onSendRefused(event);
    } else if (type == QLatin1String("presence_refresh")) {
        co_await _onPresenceRefresh(json::requireInt(event, "user_id"));
    } else if (type == QLatin1String("account_banned") || type == QLatin1String("sessions_changed")) {
        Q_EMIT sessionChanged();
    } else if (type == QLatin1String("account_deleted")) {
        Q_EMIT accountDeleted();
    } else if (type == QLatin1String("callback_answer")) {
        _onButtonAnswer(event);
    } else if (type == QLatin1String("presence")) {
        _onPresence(event);
    }
}

QCoro::Task<> ChatStore::_onReceipt(const QJsonObject &event, bool read)
{
    const ChatPtr chat = _chats.value(json::requireInt(event, "chat_id"));
    if (!chat)
        co_return;
    // The own receipts say nothing about how far the other side has got, which is what the two
    // marks below record.
    if (json::requireInt(event, "user_id") == _myId)
        co_return;
    const qint64 seq = json::requireInt(event, "seq");
    const ChatPtr next = _changeChat(chat->id, [&](Chat &c) {
        // Receipts can arrive late or out of order, so the marks only rise: 8 after 10 leaves 10.
        // Reading implies delivery, so a read receipt for 12 lifts marks of 10 and 9 both to 12.
        c.peerLastDeliveredSeq = std::max(c.peerLastDeliveredSeq, seq);
        if (read)
            c.peerLastReadSeq = std::max(c.peerLastReadSeq, seq);
    });
    if (_db)
        _db->saveChat(*next);
    notifyListeners();
}

void ChatStore::_onTyping(const QJsonObject &event)
{
    const qint64 chatId = json::requireInt(event, "chat_id");
    const QJsonValue user = event.value(QLatin1String("user_id"));
    // The own typing, echoed back from another device, is not shown.
    if (json::isInteger(user) && _myId && user.toInteger() == *_myId)
        return;
    // Without a usable user id the chat still shows typing, just by nobody in particular. The
    // entry expires 5000 ms from now.
    _people.typingIn(chatId, json::isInteger(user) ? std::optional<qint64>(user.toInteger()) : std::nullopt,
                     Timestamp::fromMsecs(Timestamp::now().msecsSinceEpoch() +
                                          std::chrono::milliseconds(kTypingLasts).count()));
    Q_EMIT typingChanged(chatId);
    notifyListeners();
}

void ChatStore::_onMuted(const QJsonObject &event)
{
    // Stays empty when muted_until is missing or not text, and an empty value clears the mute of
    // the chats listed.
    std::optional<Timestamp> until;
    const QJsonValue end = event.value(QLatin1String("muted_until"));
    if (end.isString())
        until = Timestamp::parse(end.toString());
    QList<qint64> ids;
    for (const QJsonValue &id : json::arrayOr(event, "chat_ids")) {
        // An id that is not an integer is skipped, so the others in the list still take effect.
        if (json::isInteger(id))
            ids.append(id.toInteger());
    }
    _setMuted(ids, until);
}

void ChatStore::_setMuted(const QList<qint64> &chatIds, std::optional<Timestamp> until)
{
    bool changedAny = false;
    for (qint64 id : chatIds) {
        const ChatPtr chat = _changeChat(id, [&](Chat &c) { c.mutedUntil = until; });
        // Chats the store does not know are passed over. Listeners are told once after the loop,
        // however many chats changed.
        if (!chat)
            continue;
        if (_db)
            _db->saveChat(*chat);
        changedAny = true;
    }
    if (changedAny)
        notifyListeners();
}

void ChatStore::setPendingRequests(qint64 chatId, qint64 count)
{
    // The time is noted even if the chat is unknown or the count is the same, because it records
    // when the number was last heard, not when it last changed.
    _requestsSetAt.insert(chatId, Timestamp::now());
    const ChatPtr known = _chats.value(chatId);
    if (!known || known->pendingRequests == count)
        return;
    const ChatPtr chat = _changeChat(chatId, [&](Chat &c) { c.pendingRequests = count; });
    if (_db)
        _db->saveChat(*chat);
    notifyListeners();
}

QCoro::Task<> ChatStore::_onReactions(QJsonObject event)
{
    const qint64 chatId = json::requireInt(event, "chat_id");
    const MessagePtr found = findBySeq(chatId, json::requireInt(event, "seq"));
    // A message that is not in memory is left alone; neither the store nor the database is changed
    // for it.
    if (!found)
        co_return;
    const QList<ReactionCount> reactions = ReactionCount::list(event.value(QLatin1String("reactions")));
    // The frame brings counts only, so the user's own reaction stays as it was.
    const MessagePtr message = _changeMessage(found, [&](ChatMessage &m) { m.reactions = reactions; });
    if (_db)
        _db->saveMessage(*message);
    notifyListeners();
}

QCoro::Task<> ChatStore::_onPoll(QJsonObject event)
{
    const qint64 chatId = json::requireInt(event, "chat_id");
    const MessagePtr found = findBySeq(chatId, json::requireInt(event, "seq"));
    if (!found)
        co_return;
    const MessagePtr message = _changeMessage(found, [&](ChatMessage &m) {
        // Works on a copy of extra in which only "poll" is replaced; the user's votes are separate
        // fields and stay.
        QJsonObject extra = m.extra.value_or(QJsonObject());
        extra.insert(QStringLiteral("poll"), event.value(QLatin1String("poll")));
        m.extra = extra;
    });
    if (_db)
        _db->saveMessage(*message);
    notifyListeners();
}

QString ChatStore::sendErrorText(const QString &code)
{
    if (code == QLatin1String("blocked"))
        return QStringLiteral("You can't message this person.");
    if (code == QLatin1String("you_blocked"))
        return QStringLiteral("Unblock this person to send messages.");
    if (code == QLatin1String("admins_only"))
        return QStringLiteral("Only admins can send messages here.");
    if (code == QLatin1String("rate_limited"))
        return QStringLiteral("You're sending too fast. Wait a moment.");
    if (code == QLatin1String("chat_not_found") || code == QLatin1String("chat_unavailable"))
        return QStringLiteral("This chat is no longer available.");
    if (code == QLatin1String("invalid_media"))
        return QStringLiteral("This file couldn't be sent.");
    // Codes without a sentence of their own get the general wording for a failed send, built from
    // the code.
    return codedFailureText(QStringLiteral("send"), code, QStringLiteral("."));
}

QCoro::Task<> ChatStore::_onSendRefused(QJsonObject event)
{
    const QString code = json::optString(event, "error").value_or(QStringLiteral("error"));
    const QJsonValue ref = event.value(QLatin1String("ref"));
    // Without a text ref no message can be matched. A rate limit does not mark the message as
    // failed, so its status stays as it is.
    if (!ref.isString() || code == QLatin1String("rate_limited"))
        co_return;
    const QString clientMsgId = ref.toString();
    // Matches are collected first because _changeMessage below alters the message lists these
    // loops walk through.
    QList<MessagePtr> refused;
    for (qint64 chatId : _messages.chatIds()) {
        for (const MessagePtr &message : _messages.value(chatId)) {
            if (message->clientMsgId == clientMsgId && _myId && message->senderId == *_myId) {
                // A message with a seq was already accepted, so a refusal that comes after that
                // does not turn it into a failed one. Either way the search in this chat ends at
                // the first match.
                if (!message->seq)
                    refused.append(message);
                break;
            }
        }
    }
    for (MessagePtr found : std::as_const(refused)) {
        QJsonObject note;
        note.insert(QStringLiteral("ev"), QStringLiteral("send_refused"));
        note.insert(QStringLiteral("chat"), found->chatId);
        note.insert(QStringLiteral("code"), code);
        _media.note(note);
        found = _changeMessage(found, [](ChatMessage &m) { m.status = SendStatus::failed; });
        if (_db)
            _db->saveMessage(*found);
        const QString text = sendErrorText(code);
        // Shown from the event loop once this step is done. The new Run ties the text to the
        // present account, so it is not shown after a switch.
        QTimer::singleShot(0, this, [this, run = Run(this), text] {
            if (run.current())
                Q_EMIT sendError(text);
        });
        notifyListeners();
    }
}

QCoro::Task<> ChatStore::_onPresenceRefresh(qint64 userId)
{
    const Run run(this);
    // The ids are gathered before the first wait, since a refresh may change _chats while it would
    // still be iterated.
    QList<qint64> ids;
    for (const ChatPtr &chat : std::as_const(_chats)) {
        if (chat->type == QLatin1String("private") && chat->peer && chat->peer->id == userId)
            ids.append(chat->id);
    }
    for (qint64 id : ids) {
        if (!run.current())
            co_return;
        co_await refreshChat(id);
    }
}

void ChatStore::_onPresence(const QJsonObject &event)
{
    const qint64 userId = json::requireInt(event, "user_id");
    const QJsonValue onlineValue = event.value(QLatin1String("online"));
    // Checked before the loops, so a malformed frame fails without having changed some of the
    // chats.
    if (!onlineValue.isBool())
        throw json::TypeError("\"online\" is not a bool");
    const bool online = onlineValue.toBool();
    const std::optional<Timestamp> lastSeen = json::optTime(event, "last_seen_at");
    QList<qint64> ids;
    // Takes any chat with this peer, whatever its type, while _onPresenceRefresh is limited to
    // private ones.
    for (const ChatPtr &chat : std::as_const(_chats)) {
        if (chat->peer && chat->peer->id == userId)
            ids.append(chat->id);
    }
    for (qint64 id : std::as_const(ids)) {
        _changeChat(id, [&](Chat &c) {
            c.peer->online = online;
            // A frame without last_seen_at keeps the time known before.
            if (lastSeen)
                c.peer->lastSeenAt = lastSeen;
        });
        // Someone who goes offline can't be typing, so the display ends now and not when its five
        // seconds run out. The signal is sent only if there was something to stop.
        if (!online && _people.stopTyping(id))
            Q_EMIT typingChanged(id);
    }
    // Done even if no chat has this peer. Presence lives in memory here; nothing is written to the
    // database.
    _people.touch(userId);
    notifyListeners();
}

void ChatStore::_onButtonAnswer(const QJsonObject &event)
{
    const QJsonValue id = event.value(QLatin1String("id"));
    // Waits are kept under text ids, so an id sent in another JSON form is turned into text first.
    const QString key = id.isString() ? id.toString() : json::textForm(id);
    // Taking the wait out of the table means a repeated answer finds no press to wake.
    if (const std::shared_ptr<ButtonWait> wait = _buttonWaits.take(key)) {
        if (!wait->gate->isOpen()) {
            // The answer must be in place before the gate opens, because opening wakes
            // pressButton, which reads it as soon as it sees the gate open.
            wait->answer = event;
            wait->gate->open();
        }
        return;
    }
    if (!id.isString())
        return;
    // Nobody waits for this id yet, so the answer is parked for pressButton. A repeat replaces the
    // content but keeps its place in line, and so its age.
    for (auto &entry : _earlyAnswers) {
        if (entry.first == key) {
            entry.second = event;
            return;
        }
    }
    _earlyAnswers.append({key, event});
    // New entries go to the end, so the front is the oldest: the 21st answer pushes out the first.
    while (_earlyAnswers.size() > kEarlyAnswersKept)
        _earlyAnswers.removeFirst();
}

} // namespace quillmar
