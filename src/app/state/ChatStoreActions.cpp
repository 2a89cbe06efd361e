// Actions on messages that exist: editing the text or replacing the media, deleting for
// everyone or hiding for oneself, forwarding (paced against the service's rate limit, with an
// own copy of media the service no longer holds), reactions (shown at once, settled by the
// newest request), pins, polls, inline buttons, a bot's chat choice and the notes chat.
// Everything but reactions asks the service first and changes the store after its success.
#include "state/ChatStore.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "media/MediaCache.h"
#include "media/MediaTools.h"

#include <QJsonArray>
#include <QTimer>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <stdexcept>

namespace quillmar {

// Static and not const: one set of values serves every store, and a change takes effect at the
// next wait that reads it.
std::chrono::milliseconds ChatStore::forwardPauseShort{2000};
std::chrono::milliseconds ChatStore::forwardPauseLong{4000};
std::chrono::milliseconds ChatStore::buttonAnswerWait{15000};

namespace {

// The first three waits for one message use forwardPauseShort, later ones forwardPauseLong. With
// the values above, four refusals in a row cost 2 + 2 + 2 + 4 = 10 seconds, if kForwardPauses
// allows that many.
constexpr int kShortPauses = 3;

// The counts after the user's reaction moved from `before` to `after`: the old one loses one (a
// missing entry counts as one), the new one gains one (a missing entry is added at the end);
// empty entries go; the highest counts lead, equal counts keep their order.
QList<ReactionCount> movedReaction(QList<ReactionCount> counts, const std::optional<QString> &before,
                                   const std::optional<QString> &after)
{
    const auto find = [&](const QString &emoji) {
        return std::find_if(counts.begin(), counts.end(), [&](const ReactionCount &c) { return c.emoji == emoji; });
    };
    // Example: A:2, B:2 with a move from A to B becomes A:1, B:3 and leaves here as B:3, A:1. With
    // `before` empty nothing is taken away, with `after` empty nothing is added.
    if (before) {
        if (const auto it = find(*before); it != counts.end())
            it->count -= 1;
    }
    if (after) {
        if (const auto it = find(*after); it != counts.end()) {
            it->count += 1;
        } else {
            ReactionCount added;
            added.emoji = *after;
            added.count = 1;
            counts.append(added);
        }
    }
    counts.removeIf([](const ReactionCount &c) { return c.count <= 0; });
    std::stable_sort(counts.begin(), counts.end(),
                     [](const ReactionCount &a, const ReactionCount &b) { return a.count > b.count; });
    return counts;
}

QString forwardErrorText(const ApiException &error)
{
    return failureText(error, QStringLiteral("forward"));
}

} // namespace

// ---- editing and deleting --------------------------------------------------------------------

QCoro::Task<> ChatStore::edit(MessagePtr message, QString text, QJsonArray entities)
{
    // The service knows a message by chat and seq, so one without a seq has nothing there to edit.
    if (!message->seq)
        co_return;
    const Run run(this);
    MessagePtr updated = std::make_shared<const ChatMessage>(
        co_await _api.editMessage(message->chatId, *message->seq, text.trimmed(), entities));
    // The account or the store may have changed while the request was out. That is why members are
    // touched after a wait only if the run is still current; the same check follows the other
    // requests below.
    if (!run.current())
        co_return;
    // The flags say "not an ack, but an update", the same as for a message_edited event, so an
    // edit made here and one pushed by the service take one path.
    co_await _onServerMessage(updated, false, true);
}

QCoro::Task<> ChatStore::replaceMedia(MessagePtr message, LocalAttachment attachment, QString text,
                                      std::optional<QJsonArray> entities)
{
    if (!message->seq)
        co_return;
    const Run run(this);
    // The overlay goes up first because its id is part of the options of the main upload.
    const std::optional<QString> overlayId = co_await _uploadOverlay(attachment);
    const UploadOptions options = UploadOptions().withDuration(attachment.durationMs).withOverlay(overlayId);
    const MediaInfo media =
        co_await _api.uploadMedia(attachment.kind, attachment.path, attachment.name, attachment.mime, options);
    if (!run.current())
        co_return;

    // Formatting given by the caller wins, even when it is an empty list. Without it, the
    // message's stored entities are reused only if the trimmed text is unchanged: "Hi " over "Hi"
    // keeps them, "Hello" over "Hi" sends none, since the old entities describe the old text.
    const QString trimmed = text.trimmed();
    QJsonArray chosen;
    if (entities) {
        chosen = *entities;
    } else if (trimmed == message->text.trimmed() && message->extra &&
               message->extra->value(QLatin1String("entities")).isArray()) {
        for (const QJsonValue &entity : message->extra->value(QLatin1String("entities")).toArray()) {
            if (entity.isObject())
                chosen.append(entity.toObject());
        }
    }
    MessagePtr updated = std::make_shared<const ChatMessage>(
        co_await _api.editMessage(message->chatId, *message->seq, trimmed, chosen, media.id));
    if (!run.current())
        co_return;
    // The outbox files go only once the service has accepted the edit; an exception from the
    // upload or the edit leaves before this point and keeps them.
    co_await cleanOutbox(attachment.path);
    co_await cleanOutbox(attachment.overlayPath);
    if (!run.current())
        co_return;
    co_await _onServerMessage(updated, false, true);
}

QCoro::Task<> ChatStore::deleteForEveryone(MessagePtr message)
{
    // Without a seq there is nothing to delete at the service, so the message is just discarded
    // locally.
    if (!message->seq) {
        co_await discard(message);
        co_return;
    }
    const Run run(this);
    const qint64 chatId = message->chatId;
    const qint64 seq = *message->seq;
    co_await _api.deleteMessage(chatId, seq);
    if (!run.current())
        co_return;
    const ChatPtr chat = _chats.value(chatId);
    // A channel loses the message entirely. In other chats it stays in its place as an emptied
    // entry marked deleted.
    if (chat && chat->isChannel()) {
        QList<qint64> seqs{seq};
        co_await _removeMessages(chatId, seqs);
        co_return;
    }
    // The result replaces `message`, so the database gets the emptied version and not the one the
    // caller passed in.
    message = _changeMessage(message, [](ChatMessage &m) {
        m.deleted = true;
        m.text.clear();
        m.media.reset();
    });
    if (_db)
        _db->saveMessage(*message);
    notifyListeners();
}

QCoro::Task<> ChatStore::deleteForMe(qint64 chatId, QList<MessagePtr> messages)
{
    const Run run(this);
    QList<qint64> seqs;
    for (const MessagePtr &message : std::as_const(messages)) {
        if (message->seq)
            seqs.append(*message->seq);
    }
    // The numbered messages are hidden in a single request, made before any local change: if it
    // throws, the unsent ones are still there too.
    if (!seqs.isEmpty()) {
        co_await _api.hideMessages(chatId, seqs);
        if (!run.current())
            co_return;
    }
    // Messages without a seq were left out of the request and are discarded one by one, with a
    // check after each wait.
    for (const MessagePtr &message : std::as_const(messages)) {
        if (message->seq)
            continue;
        co_await discard(message);
        if (!run.current())
            co_return;
    }
    co_await _removeMessages(chatId, seqs);
}

// ---- forwarding ------------------------------------------------------------------------------

QCoro::Task<> ChatStore::forward(MessagePtr message, qint64 targetChatId, bool plain)
{
    if (!message->seq)
        co_return;
    // Media already known to be gone would be refused again, so the request is skipped and a copy
    // is sent at once.
    if (message->media && _media.isGone(*message->media)) {
        co_await _sendOwnCopy(message, *message->media, targetChatId);
        co_return;
    }
    const Run run(this);
    ChatMessage answer;
    // C++ allows no co_await inside a catch block, so the handler only sets this flag and the copy
    // is sent further down.
    bool expired = false;
    try {
        answer = co_await _api.sendMessage(targetChatId, newClientMsgId(), std::nullopt, std::nullopt,
                                           message->chatId, *message->seq, plain);
    } catch (const ApiException &error) {
        // Only expired media on a message that has media can be replaced by a copy. Other errors
        // go to the caller, among them the 429 that _paced waits for.
        if (error.code != QLatin1String("media_expired") || !message->media)
            throw;
        expired = true;
    }
    if (!run.current())
        co_return;
    if (expired) {
        // Remembered so that the next forward of this media takes the short way at the top.
        _media.markGone(message->media->id);
        co_await _sendOwnCopy(message, *message->media, targetChatId);
        co_return;
    }
    // The target may be a chat the store has not loaded; it is fetched before the sent message is
    // taken in.
    if (!_chats.contains(targetChatId)) {
        co_await refreshChat(targetChatId);
        if (!run.current())
            co_return;
    }
    co_await _takeSent(std::move(answer), run);
}

QCoro::Task<> ChatStore::_sendOwnCopy(MessagePtr message, MediaInfo media, qint64 targetChatId)
{
    const Run run(this);
    const std::optional<QString> file = co_await _media.get(media);
    // Neither the service nor this device has the file. The error leaves forward() as well,
    // because this call stands outside its try block, and with status 410 _paced does not retry
    // it.
    if (!file)
        throw ApiException(410, QStringLiteral("media_expired"),
                           QStringLiteral("This can't be forwarded: the file is no longer available. Ask for it to be "
                                          "sent again."));
    if (!run.current())
        co_return;
    if (!_chats.contains(targetChatId)) {
        co_await refreshChat(targetChatId);
        if (!run.current())
            co_return;
    }
    // The copy is sent as a new attachment with the message's text as caption. A round note is
    // marked by a flag in MediaInfo but by its kind in an attachment, hence the translation.
    LocalAttachment copy;
    copy.path = *file;
    copy.kind = media.note ? QStringLiteral("note") : media.kind;
    copy.name = media.name;
    copy.mime = media.mime;
    copy.width = media.width;
    copy.height = media.height;
    copy.durationMs = media.durationMs;
    copy.waveform = media.waveform;
    co_await sendAttachment(targetChatId, copy, message->text);
}

QCoro::Task<> ChatStore::_paced(MessagePtr message, qint64 targetChatId, bool plain)
{
    // Counts the pauses for this one message to this one target; the next call starts again at
    // zero and so with the short pause.
    int pauses = 0;
    while (true) {
        bool limited = false;
        try {
            co_await forward(message, targetChatId, plain);
            co_return;
        } catch (const ApiException &error) {
            // Only status 429 is worth a wait. Once kForwardPauses pauses are used up, the next
            // 429 goes to the caller like other errors.
            if (error.status != 429 || pauses >= kForwardPauses)
                throw;
            limited = true;
        }
        if (limited) {
            pauses += 1;
            co_await QCoro::sleepFor(pauses <= kShortPauses ? forwardPauseShort : forwardPauseLong);
        }
    }
}

QCoro::Task<ForwardOutcome> ChatStore::forwardMany(QList<MessagePtr> messages, QList<qint64> targetChatIds,
                                                   bool plain, std::function<void(int)> progress)
{
    // Becomes null when the store is destroyed during a wait, which a plain `this` could not show.
    QPointer<ChatStore> self(this);
    ForwardOutcome outcome;
    outcome.total = int(targetChatIds.size());
    // Targets are served one after another, and each gets the messages in list order. An
    // ApiException skips the remaining messages for that target but not the remaining targets. If
    // the second of three fails, the outcome is total 3, done 2, with the second as failedChatId;
    // messages that reached it before the failure stay sent.
    for (const qint64 target : std::as_const(targetChatIds)) {
        bool reached = true;
        try {
            for (const MessagePtr &message : std::as_const(messages))
                co_await _paced(message, target, plain);
        } catch (const ApiException &error) {
            reached = false;
            // The first failure is the one reported; later ones only show as the gap between done
            // and total.
            if (!outcome.failedChatId) {
                outcome.failedChatId = target;
                outcome.error = forwardErrorText(error);
            }
        } catch (...) {
            // An error that is not from the service ends the whole run. A failed target noted
            // earlier keeps its place.
            if (!outcome.failedChatId)
                outcome.failedChatId = target;
            outcome.aborted = true;
            co_return outcome;
        }
        if (!self) {
            outcome.aborted = true;
            co_return outcome;
        }
        if (reached) {
            outcome.done += 1;
            if (progress)
                progress(outcome.done);
        }
    }
    co_return outcome;
}

// ---- reactions, pins and polls -------------------------------------------------------------------

QCoro::Task<> ChatStore::react(MessagePtr message, QString emoji)
{
    if (!message->seq)
        co_return;
    const Run run(this);
    const std::shared_ptr<LocalDb> db = _db;
    const qint64 chatId = message->chatId;
    const qint64 seq = *message->seq;

    // The caller's copy may be older than the store's. Counting from the current one keeps changes
    // that came in since, and makes the rollback values below the right ones.
    if (const MessagePtr known = _currentMessage(*message))
        message = known;
    const QList<ReactionCount> oldReactions = message->reactions;
    const std::optional<QString> oldMine = message->myReaction;
    // Choosing the emoji that is already set withdraws it: an empty `chosen` takes one from the
    // count and asks the service to remove the reaction.
    std::optional<QString> chosen = emoji;
    if (oldMine == emoji)
        chosen.reset();
    message = _changeMessage(message, [&](ChatMessage &m) {
        m.reactions = movedReaction(m.reactions, oldMine, chosen);
        m.myReaction = chosen;
    });
    notifyListeners();

    // Requests for one message reach the service one after another, in the order made.
    const QString key = seqKey(chatId, seq);
    // Each entry holds the number of the newest request for the message and the gate that opens
    // when it ends. Tapping A and then B gives numbers 1 and 2, and request 2 waits for the gate
    // of 1. When 1 ends, the entry already says 2, so its result is ignored and 2 settles the
    // counts.
    const std::pair<int, std::shared_ptr<Gate>> before = _reactionChains.value(key, {0, nullptr});
    const int mine = before.first + 1;
    const auto ended = std::make_shared<Gate>();
    _reactionChains.insert(key, {mine, ended});

    std::exception_ptr failure;
    QList<ReactionCount> counts;
    try {
        if (before.second)
            co_await Gate::wait(before.second);
        counts = co_await _api.react(chatId, seq, chosen);
    } catch (...) {
        failure = std::current_exception();
    }
    // Opened on success and failure alike, and before the check that may return: a later request
    // waiting on this gate would otherwise never go on.
    ended->open();
    if (!run.current())
        co_return;
    // A missing entry reads as number 0, and `mine` is at least 1, so a cleared chain never counts
    // as newest.
    const bool newest = _reactionChains.value(key).first == mine;
    if (newest) {
        if (failure) {
            message = _changeMessage(message, [&](ChatMessage &m) {
                m.reactions = oldReactions;
                m.myReaction = oldMine;
            });
        } else {
            // The service's counts replace the guessed ones, while myReaction keeps the choice
            // made above. The guess itself was not written to the database.
            message = _changeMessage(message, [&](ChatMessage &m) { m.reactions = counts; });
            if (db)
                db->saveMessage(*message);
        }
        _reactionChains.remove(key);
    }
    notifyListeners();
    // A failure that a newer tap has overtaken stays silent; the newest one is thrown after the
    // old state is back on show.
    if (failure && newest)
        std::rethrow_exception(failure);
}

QCoro::Task<> ChatStore::pin(qint64 chatId, qint64 seq, bool unpin)
{
    const Run run(this);
    co_await _api.pinMessage(chatId, seq, unpin);
    if (!run.current())
        co_return;
    const ChatPtr chat = _changeChat(chatId, [&](Chat &c) {
        // Removing first prevents duplicates and moves a repeated pin to the end: pinning 5 in [5,
        // 8] gives [8, 5].
        c.pinnedSeqs.removeAll(seq);
        if (!unpin)
            c.pinnedSeqs.append(seq);
    });
    if (chat && _db)
        _db->saveChat(*chat);
    notifyListeners();
}

QCoro::Task<> ChatStore::vote(MessagePtr message, QList<qint64> options)
{
    if (!message->seq)
        co_return;
    const Run run(this);
    const PollVote answer = co_await _api.vote(message->chatId, *message->seq, options);
    if (!run.current())
        co_return;
    message = _changeMessage(message, [&](ChatMessage &m) {
        // Only the "poll" key is replaced; the other keys in extra, such as "entities", must
        // survive.
        QJsonObject extra = m.extra.value_or(QJsonObject());
        extra.insert(QStringLiteral("poll"), answer.poll);
        m.extra = extra;
        m.myVotes = answer.myVotes;
        m.quizAnswer = answer.quizAnswer;
    });
    if (_db)
        _db->saveMessage(*message);
    notifyListeners();
}

QCoro::Task<> ChatStore::closePoll(MessagePtr message)
{
    if (!message->seq)
        co_return;
    const Run run(this);
    const QJsonObject poll = co_await _api.closePoll(message->chatId, *message->seq);
    if (!run.current())
        co_return;
    // Unlike a vote, closing brings only the poll, so myVotes and quizAnswer stay as they are.
    message = _changeMessage(message, [&](ChatMessage &m) {
        QJsonObject extra = m.extra.value_or(QJsonObject());
        extra.insert(QStringLiteral("poll"), poll);
        m.extra = extra;
    });
    if (_db)
        _db->saveMessage(*message);
    notifyListeners();
}

// ---- bots and the notes chat ---------------------------------------------------------------------

QCoro::Task<QJsonObject> ChatStore::pressButton(MessagePtr message, InlineButton button)
{
    // An empty object is also what a press without a timely answer returns, so callers see both
    // cases alike.
    if (!message->seq || !button.callbackData)
        co_return QJsonObject();
    const Run run(this);
    const QString id = co_await _api.pressButton(message->chatId, *message->seq, *button.callbackData);
    if (!run.current())
        co_return QJsonObject();
    // The answer comes over the realtime link and can overtake the reply that names its id.
    // _onButtonAnswer then parks it here, and taking it out keeps it from being used twice.
    for (qsizetype i = 0; i < _earlyAnswers.size(); ++i) {
        if (_earlyAnswers[i].first == id)
            co_return _earlyAnswers.takeAt(i).second;
    }
    // Presses that get the same id share one wait, so a single answer serves them all.
    std::shared_ptr<ButtonWait> wait = _buttonWaits.value(id);
    if (!wait) {
        wait = std::make_shared<ButtonWait>();
        _buttonWaits.insert(id, wait);
    }
    if (!wait->gate->isOpen()) {
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(buttonAnswerWait);
        // The timer is the one thing awaited. It fires after buttonAnswerWait, or at once when the
        // gate opens and restarts it with 0. The connection refers to the local timer, so it is
        // cut before the timer goes out of scope.
        const QMetaObject::Connection early =
            QObject::connect(wait->gate.get(), &Gate::opened, &limit, [&limit] { limit.start(0); });
        co_await limit;
        QObject::disconnect(early);
    }
    // After a timeout the entry is still there and must go. An answer has already taken it out,
    // and a different wait under the same id is left alone.
    if (run.store() && _buttonWaits.value(id) == wait)
        _buttonWaits.remove(id);
    co_return wait->gate->isOpen() ? wait->answer : QJsonObject();
}

QCoro::Task<> ChatStore::chooseForBot(qint64 chatId, qint64 chooseRequestId, qint64 chosenChatId)
{
    const Run run(this);
    ChatMessage answer = co_await _api.chooseForBot(chatId, newClientMsgId(), chooseRequestId, chosenChatId);
    co_await _takeSent(std::move(answer), run);
}

QCoro::Task<ChatPtr> ChatStore::openMyNotes()
{
    for (const ChatPtr &chat : std::as_const(_chats)) {
        if (chat->notes)
            co_return chat;
    }
    if (!_myId)
        throw std::logic_error("not signed in");
    const Run run(this);
    ChatPtr notes = std::make_shared<const Chat>(co_await _api.openPrivateChat(*_myId));
    // The caller still gets the chat, but it is not put into a store that has moved on.
    if (!run.current())
        co_return notes;
    _putChat(notes);
    if (_db)
        _db->saveChat(*notes);
    notifyListeners();
    co_return notes;
}

} // namespace quillmar
