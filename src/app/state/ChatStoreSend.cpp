// The outbox: pending messages made here (text and files), shown and stored before the service
// knows of them, retried and discarded by the user; and the one-request sends (GIFs, stickers,
// inline results, polls, locations, contacts) that show only the service's answer.
#include "state/ChatStore.h"

#include "media/MediaCache.h"
#include "media/MediaTools.h"

#include <QUuid>


namespace quillmar {

namespace {

// Builds a message that has no `seq` yet. Until the service assigns one, clientMsgId together with
// the sender identifies it, and that pair is what the later answer is matched by.
std::shared_ptr<ChatMessage> pendingMessage(qint64 chatId, qint64 senderId, const QString &kind, const QString &text,
                          std::optional<qint64> replyToSeq)
{
    auto message = std::make_shared<ChatMessage>();
    message->chatId = chatId;
    message->clientMsgId = QUuid::createUuid().toString(QUuid::WithoutBraces); // as newClientMsgId makes them
    message->senderId = senderId;
    message->kind = kind;
    message->text = text;
    message->replyToSeq = replyToSeq;
    message->createdAt = Timestamp::now();
    message->status = SendStatus::pending;
    message->arrivedAt = Timestamp::now();
    return message;
}

} // namespace

// Each call gives a new id, so a caller that repeats a send with a fresh id makes a separate
// message.
QString ChatStore::newClientMsgId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QCoro::Task<> ChatStore::_awaitStart()
{
    // Waits only while a user is wanted but the database or the user's id is still missing. With
    // no user wanted it returns at once, and the caller's own checks then refuse the send.
    if ((!_db || !_myId) && _wantedUser)
        co_await Gate::wait(_lifecycle);
}

bool ChatStore::_stillInOutbox(const ChatMessage &message, const UploadCancel &cancel) const
{
    // Discarding cancels; a chat that went took its messages with it.
    return !cancel.cancelled() && _chats.contains(message.chatId);
}

// True means the text was taken into the outbox, not that it was delivered; delivery shows later
// in the message's status. False means nothing was added.
QCoro::Task<bool> ChatStore::send(qint64 chatId, QString text, SendOptions options)
{
    // Text of blanks alone counts as handled: nothing is created and the caller sees no failure.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return true;
    // The store may be destroyed during the wait, so no member may be touched until this pointer
    // has been checked.
    QPointer<ChatStore> self(this);
    co_await _awaitStart();
    if (!self)
        co_return false;
    const Run run(this);
    // An unknown chat is asked for once before giving up, unless it is only previewed. refreshChat
    // handles its own request errors, so the chat can still be missing afterwards and is looked up
    // again below.
    if (!_chats.contains(chatId) && _db && _myId && !_previews.contains(chatId)) {
        co_await refreshChat(chatId);
        if (!run.current())
            co_return false;
    }
    const std::shared_ptr<LocalDb> db = _db;
    const ChatPtr chat = _chats.value(chatId);
    if (!db || !_myId || !chat) {
        QJsonObject note;
        note.insert(QStringLiteral("ev"), QStringLiteral("send_skipped"));
        note.insert(QStringLiteral("chat"), chatId);
        // The first cause that applies is noted: a missing database hides a missing user id, and
        // "no_chat" is left when nothing else fits.
        const char *why = !db ? "no_store" : !_myId ? "no_me" : _previews.contains(chatId) ? "preview" : "no_chat";
        note.insert(QStringLiteral("why"), QLatin1String(why));
        note.insert(QStringLiteral("chats"), qint64(_chats.size()));
        _media.note(note);
        co_return false;
    }

    // The chat's stored newest messages come first, so its list never holds the new one alone.
    if (!_messages.contains(chatId))
        _prime(chatId);
    const std::shared_ptr<ChatMessage> message =
        pendingMessage(chatId, *_myId, QStringLiteral("text"), trimmed, options.replyToSeq);
    // `extra` stays unset for a plain message, so _sendFrame skips that whole block.
    if (!options.entities.isEmpty() || options.story || options.noPreview) {
        QJsonObject extra;
        if (!options.entities.isEmpty())
            extra.insert(QStringLiteral("entities"), options.entities);
        if (options.story)
            extra.insert(QStringLiteral("story"), options.story->toJson());
        if (options.noPreview)
            extra.insert(QStringLiteral("no_preview"), true);
        message->extra = extra;
    }
    // The list and the chat's lastMessage share this one record. Memory, rows and listeners are
    // all updated before anything is sent, so the message is visible and stored even when there is
    // no link.
    _messages.edit(chatId).append(message);
    const ChatPtr changed = _changeChat(chatId, [&](Chat &c) { c.lastMessage = message; });
    db->saveMessage(*message);
    db->saveChat(*changed);
    notifyListeners();
    // Must come before _sendFrame, which asks the outbox for this mark.
    if (options.silent)
        _outbox.markSilent(message->clientMsgId);
    // The result can be ignored: if the frame does not go out, the row stays pending for
    // _resendPending.
    _sendFrame(*message);
    co_return true;
}

// Unlike send, this does not ask the service for an unknown chat, and an empty caption is fine. It
// finishes only when the upload has ended, and returns true even if that upload failed, since
// _upload turns failures into the message's status.
QCoro::Task<bool> ChatStore::sendAttachment(qint64 chatId, LocalAttachment attachment, QString caption,
                                            std::optional<qint64> replyToSeq)
{
    QPointer<ChatStore> self(this);
    co_await _awaitStart();
    if (!self)
        co_return false;
    const std::shared_ptr<LocalDb> db = _db;
    const ChatPtr chat = _chats.value(chatId);
    if (!db || !_myId || !chat)
        co_return false;
    // A round video note is a video to every reader; only its upload says "note".
    const QString kind = attachment.kind == QLatin1String("note") ? QStringLiteral("video") : attachment.kind;
    if (!_messages.contains(chatId))
        _prime(chatId);
    const std::shared_ptr<ChatMessage> message = pendingMessage(chatId, *_myId, kind, caption.trimmed(), replyToSeq);
    // The attachment keeps its own kind, so "note" survives here for the upload while the message
    // says "video". It is set before the row is saved, because a re-send after a restart finds the
    // file through it.
    message->local = attachment;
    _messages.edit(chatId).append(message);
    const ChatPtr changed = _changeChat(chatId, [&](Chat &c) { c.lastMessage = message; });
    db->saveMessage(*message);
    db->saveChat(*changed);
    notifyListeners();
    co_await _upload(message);
    co_return true;
}

// Sends the same message again under its old client id, so no second copy appears in the list. The
// status is reset and stored first, which also puts a failed message back among the pending ones.
QCoro::Task<> ChatStore::retry(MessagePtr message)
{
    message = _changeMessage(message, [](ChatMessage &m) { m.status = SendStatus::pending; });
    if (_db)
        _db->saveMessage(*message);
    notifyListeners();
    // Text has no file, and a message with `media` has its file uploaded already; both need only
    // the frame. For example, a video whose upload succeeded but whose frame was lost is not
    // uploaded twice.
    if (message->media || !message->local)
        _sendFrame(*message);
    else
        co_await _upload(message);
}

// Takes a message out of the outbox: upload, list, row, files and finally the chat's last message.
QCoro::Task<> ChatStore::discard(MessagePtr message)
{
    // A `seq` means the service has the message, so it no longer belongs to the outbox.
    if (message->seq)
        co_return;
    const Run run(this);
    const QString id = message->clientMsgId;
    // Comes first, so that an upload waiting on a request finds the cancelled token when it
    // resumes and does not write the row back.
    _outbox.cancelUpload(id);
    // With no `seq` to compare, client id and sender decide. The captured references stay valid
    // across the waits because they point into the coroutine's own frame.
    const auto same = [&](const MessagePtr &m) { return m->clientMsgId == id && m->senderId == message->senderId; };
    if (_messages.contains(message->chatId))
        _messages.edit(message->chatId).removeIf(same);
    if (_db)
        _db->deleteMessage(*message);
    // The copy keeps both paths at hand while the files are cleaned. These waits can outlast the
    // session, hence the check after them.
    if (message->local) {
        const LocalAttachment local = *message->local;
        co_await cleanOutbox(local.path);
        co_await cleanOutbox(local.overlayPath);
        if (!run.current())
            co_return;
    }
    // Looked up after the waits, because the chat may have changed or received a newer last
    // message. Only if the discarded one is still shown does the last loaded message take its
    // place, or none when the list is empty.
    const ChatPtr chat = _chats.value(message->chatId);
    if (chat && chat->lastMessage && same(chat->lastMessage)) {
        const QList<MessagePtr> list = _messages.value(message->chatId);
        const ChatPtr changed =
            _changeChat(chat->id, [&](Chat &c) { c.lastMessage = list.isEmpty() ? MessagePtr() : list.last(); });
        if (_db)
            _db->saveChat(*changed);
    }
    notifyListeners();
}

// ---- one-request sends -------------------------------------------------------------------------

QCoro::Task<MessagePtr> ChatStore::_takeSent(ChatMessage answer, Run run)
{
    // Treats the answer as an acknowledgement, so it takes the same path as a message from the
    // realtime link. If the run has ended, the answer is returned without being merged.
    MessagePtr message = std::make_shared<const ChatMessage>(std::move(answer));
    if (run.current()) {
        co_await _onServerMessage(message, true);
        // The record as the store keeps it.
        if (run.current()) {
            // The store may hold a merged copy, or none at all; in that case the service's answer
            // is returned.
            if (const MessagePtr kept = _currentMessage(*message))
                message = kept;
        }
    }
    co_return message;
}

// No pending record is made, so a failed request leaves nothing in the outbox to retry and its
// exception reaches the caller. The other one-request sends behave the same.
QCoro::Task<> ChatStore::sendGif(qint64 chatId, MediaInfo gif, std::optional<qint64> replyToSeq)
{
    // Taken before the request, so an answer that arrives after a change of account is not merged
    // into the new account's chats.
    const Run run(this);
    // The GIF already has a media id, so it is sent by that id without an upload.
    ChatMessage answer = co_await _api.sendMessage(chatId, newClientMsgId(), replyToSeq, gif.id);
    co_await _takeSent(std::move(answer), run);
}

QCoro::Task<> ChatStore::sendSticker(qint64 chatId, StickerInfo sticker, std::optional<qint64> replyToSeq)
{
    const Run run(this);
    ChatMessage answer = co_await _api.sendSticker(chatId, newClientMsgId(), sticker.id, replyToSeq);
    co_await _takeSent(std::move(answer), run);
}

QCoro::Task<> ChatStore::sendInline(qint64 chatId, QString queryId, QString resultId, std::optional<qint64> replyToSeq)
{
    const Run run(this);
    ChatMessage answer = co_await _api.inlineSend(chatId, queryId, resultId, newClientMsgId(), replyToSeq);
    co_await _takeSent(std::move(answer), run);
}

QCoro::Task<> ChatStore::sendPoll(qint64 chatId, QString question, QList<QString> options, bool anonymous,
                                  bool multiple, bool quiz, std::optional<qint64> correctOption,
                                  std::optional<QString> explanation)
{
    const Run run(this);
    ChatMessage answer = co_await _api.sendPoll(chatId, newClientMsgId(), question, options, anonymous, multiple,
                                                quiz, correctOption, explanation);
    co_await _takeSent(std::move(answer), run);
}

QCoro::Task<MessagePtr> ChatStore::sendLocation(qint64 chatId, std::optional<double> accuracy,
                                                std::optional<qint64> livePeriod, double latitude, double longitude)
{
    const Run run(this);
    ChatMessage answer =
        co_await _api.sendLocation(chatId, newClientMsgId(), latitude, longitude, accuracy, livePeriod);
    // The message is handed back here because the caller gets the record as the store keeps it,
    // with the identity the service gave it.
    co_return co_await _takeSent(std::move(answer), run);
}

QCoro::Task<> ChatStore::shareContact(qint64 chatId)
{
    const Run run(this);
    ChatMessage answer = co_await _api.shareContact(chatId, newClientMsgId());
    co_await _takeSent(std::move(answer), run);
}

} // namespace quillmar
