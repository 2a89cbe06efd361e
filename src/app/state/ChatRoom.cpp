/*
 * Gives one chat's view of the store: the room keeps the store and a chat id and passes calls on
 * with that id or with a message. Each method tests _store first and, once the store is gone,
 * answers with an empty value or a task that ends at once. Callers can therefore keep a room
 * longer than its store, but have to read empty results with that in mind.
 */
#include "state/ChatRoom.h"

#include "state/ChatStore.h"

namespace quillmar {

namespace {

// Work the room starts once its store went: it ends at once with nothing done.
template<typename T>
QCoro::Task<T> nothing(T value = T())
{
    // Ends without suspending, so awaiting it goes straight on with `value`.
    co_return value;
}

// A plain nothing() picks this one, because T cannot be deduced from a default argument; tasks
// with a result must name their type, as in nothing<bool>(false).
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

// Only notes the store and the id; nothing is loaded or looked up until a method is called.
ChatRoom::ChatRoom(ChatStore &store, qint64 chatId) : _store(&store), _chatId(chatId) {}

ChatPtr ChatRoom::chat() const
{
    // Null once the store is gone, so test the result before use.
    return _store ? _store->chat(_chatId) : ChatPtr();
}

QList<MessagePtr> ChatRoom::messages() const
{
    // An empty list can also mean that the store is gone; it does not prove that the chat has no
    // messages.
    return _store ? _store->messages(_chatId) : QList<MessagePtr>();
}

MessagePtr ChatRoom::findBySeq(qint64 seq) const
{
    return _store ? _store->findBySeq(_chatId, seq) : MessagePtr();
}

bool ChatRoom::ready() const
{
    return _store && _store->ready(_chatId);
}

QCoro::Task<> ChatRoom::prime()
{
    // No coroutine itself: _store is tested at the call and the store's own task is handed on, so
    // no frame of the room's waits with it. Most task methods below work this way, and both
    // branches must have the same task type.
    return _store ? _store->prime(_chatId) : nothing();
}

QCoro::Task<> ChatRoom::loadMessages()
{
    return _store ? _store->loadMessages(_chatId) : nothing();
}

QCoro::Task<> ChatRoom::refreshPage(std::optional<qint64> beforeSeq, bool force)
{
    return _store ? _store->refreshPage(_chatId, beforeSeq, force) : nothing();
}

QCoro::Task<bool> ChatRoom::loadOlder()
{
    // False without a store, which ends a loop that goes on while the result is true.
    return _store ? _store->loadOlder(_chatId) : nothing<bool>(false);
}

bool ChatRoom::historyComplete() const
{
    // Stays false once the store is gone. A loop that calls loadOlder() until this turns true
    // would then never end, so it has to heed loadOlder()'s result too.
    return _store && _store->historyComplete(_chatId);
}

void ChatRoom::markRead()
{
    // Without a store the call is dropped silently, as in the other methods that return nothing.
    if (_store)
        _store->markRead(_chatId);
}

void ChatRoom::reportView(std::optional<qint64> seq)
{
    if (_store)
        _store->reportView(_chatId, seq);
}

void ChatRoom::typing()
{
    if (_store)
        _store->typing(_chatId);
}

std::optional<QString> ChatRoom::typingText() const
{
    return _store ? _store->typingText(_chatId) : std::nullopt;
}

bool ChatRoom::isTyping() const
{
    return _store && _store->isTyping(_chatId);
}

QCoro::Task<QList<Member>> ChatRoom::members(bool refresh)
{
    // An empty list may stand for a store that is gone; cachedMembers() gives no value in that
    // case, which can be told from an empty list.
    return _store ? _store->members(_chatId, refresh) : nothing<QList<Member>>();
}

std::optional<QList<Member>> ChatRoom::cachedMembers() const
{
    return _store ? _store->cachedMembers(_chatId) : std::nullopt;
}

QString ChatRoom::draft() const
{
    return _store ? _store->draftOf(_chatId) : QString();
}

void ChatRoom::setDraft(const QString &text)
{
    // Text set after the store went is not kept anywhere, and draft() then reads empty.
    if (_store)
        _store->setDraft(_chatId, text);
}

QCoro::Task<bool> ChatRoom::ensure()
{
    return _store ? _store->ensureChat(_chatId) : nothing<bool>(false);
}

QCoro::Task<> ChatRoom::leaveUnavailable()
{
    return _store ? _store->leaveUnavailable(_chatId) : nothing();
}

QCoro::Task<bool> ChatRoom::send(QString text, SendOptions options)
{
    // Only the chosen branch is evaluated, so the arguments are moved just when there is a store
    // to take them. Without one, false tells the caller that the text went nowhere.
    return _store ? _store->send(_chatId, std::move(text), std::move(options)) : nothing<bool>(false);
}

QCoro::Task<bool> ChatRoom::sendAttachment(LocalAttachment attachment, QString caption, std::optional<qint64> replyToSeq)
{
    return _store ? _store->sendAttachment(_chatId, std::move(attachment), std::move(caption), replyToSeq)
                  : nothing<bool>(false);
}

QCoro::Task<> ChatRoom::sendGif(MediaInfo gif, std::optional<qint64> replyToSeq)
{
    // Unlike send() and sendAttachment(), this task carries no result: awaiting it without a store
    // looks the same as a finished call.
    return _store ? _store->sendGif(_chatId, std::move(gif), replyToSeq) : nothing();
}

QCoro::Task<> ChatRoom::sendSticker(StickerInfo sticker, std::optional<qint64> replyToSeq)
{
    return _store ? _store->sendSticker(_chatId, std::move(sticker), replyToSeq) : nothing();
}

QCoro::Task<> ChatRoom::sendInline(QString queryId, QString resultId, std::optional<qint64> replyToSeq)
{
    return _store ? _store->sendInline(_chatId, std::move(queryId), std::move(resultId), replyToSeq) : nothing();
}

QCoro::Task<> ChatRoom::sendPoll(QString question, QList<QString> options, bool anonymous, bool multiple, bool quiz,
                                 std::optional<qint64> correctOption, std::optional<QString> explanation)
{
    // Three flags of the same type follow each other, so a swapped pair still compiles; keep the
    // order anonymous, multiple, quiz.
    return _store ? _store->sendPoll(_chatId, std::move(question), std::move(options), anonymous, multiple, quiz,
                                     correctOption, std::move(explanation))
                  : nothing();
}

QCoro::Task<MessagePtr> ChatRoom::sendLocation(std::optional<double> accuracy, std::optional<qint64> livePeriod,
                                               double latitude, double longitude)
{
    // Accuracy and live period come before the coordinates. A plain double also converts to the
    // optional accuracy, so the compiler does not notice arguments in another order. Null without
    // a store.
    return _store ? _store->sendLocation(_chatId, accuracy, livePeriod, latitude, longitude) : nothing<MessagePtr>();
}

QCoro::Task<> ChatRoom::shareContact()
{
    return _store ? _store->shareContact(_chatId) : nothing();
}

QCoro::Task<> ChatRoom::retry(MessagePtr message)
{
    // The message alone goes to the store, without _chatId, so it should be one of this chat's.
    // The same holds for the methods from discard() to pressButton().
    return _store ? _store->retry(std::move(message)) : nothing();
}

QCoro::Task<> ChatRoom::discard(MessagePtr message)
{
    return _store ? _store->discard(std::move(message)) : nothing();
}

QCoro::Task<> ChatRoom::edit(MessagePtr message, QString text, QJsonArray entities)
{
    return _store ? _store->edit(std::move(message), std::move(text), std::move(entities)) : nothing();
}

QCoro::Task<> ChatRoom::replaceMedia(MessagePtr message, LocalAttachment attachment, QString text,
                                     std::optional<QJsonArray> entities)
{
    // The entities stay optional on the way, which keeps "none given" apart from an empty array;
    // edit() has no such distinction.
    return _store ? _store->replaceMedia(std::move(message), std::move(attachment), std::move(text), std::move(entities))
                  : nothing();
}

QCoro::Task<> ChatRoom::deleteForEveryone(MessagePtr message)
{
    return _store ? _store->deleteForEveryone(std::move(message)) : nothing();
}

QCoro::Task<> ChatRoom::react(MessagePtr message, QString emoji)
{
    return _store ? _store->react(std::move(message), std::move(emoji)) : nothing();
}

QCoro::Task<> ChatRoom::vote(MessagePtr message, QList<qint64> options)
{
    return _store ? _store->vote(std::move(message), std::move(options)) : nothing();
}

QCoro::Task<> ChatRoom::closePoll(MessagePtr message)
{
    return _store ? _store->closePoll(std::move(message)) : nothing();
}

QCoro::Task<QJsonObject> ChatRoom::pressButton(MessagePtr message, InlineButton button)
{
    // An empty object without a store, so look up keys in the answer as if they may be absent.
    return _store ? _store->pressButton(std::move(message), std::move(button)) : nothing<QJsonObject>();
}

QCoro::Task<> ChatRoom::deleteForMe(QList<MessagePtr> messages)
{
    // Passes the chat id beside the messages, unlike deleteForEveryone().
    return _store ? _store->deleteForMe(_chatId, std::move(messages)) : nothing();
}

QCoro::Task<> ChatRoom::pin(qint64 seq, bool unpin)
{
    // Concerns one message by its seq, in both directions: `unpin` true takes the pin off. Pinning
    // the chat itself goes through setPinned().
    return _store ? _store->pin(_chatId, seq, unpin) : nothing();
}

QCoro::Task<> ChatRoom::chooseForBot(qint64 chooseRequestId, qint64 chosenChatId)
{
    // Two chats are involved: _chatId is the room's own and goes first, chosenChatId is the one
    // picked. Both are plain integers, so only the order keeps them apart.
    return _store ? _store->chooseForBot(_chatId, chooseRequestId, chosenChatId) : nothing();
}

QCoro::Task<> ChatRoom::refresh()
{
    return _store ? _store->refreshChat(_chatId) : nothing();
}

QCoro::Task<> ChatRoom::mute(bool muted, std::optional<qint64> forHours)
{
    return _store ? _store->mute(_chatId, muted, forHours) : nothing();
}

QCoro::Task<> ChatRoom::setArchived(bool value)
{
    return _store ? _store->setArchived(_chatId, value) : nothing();
}

QCoro::Task<> ChatRoom::setStarred(bool value)
{
    return _store ? _store->setStarred(_chatId, value) : nothing();
}

QCoro::Task<> ChatRoom::setPinned(bool value)
{
    return _store ? _store->setPinned(_chatId, value) : nothing();
}

QCoro::Task<> ChatRoom::setMarkedUnread(bool value)
{
    return _store ? _store->setMarkedUnread(_chatId, value) : nothing();
}

QCoro::Task<> ChatRoom::leaveGroup()
{
    return _store ? _store->leaveGroup(_chatId) : nothing();
}

QCoro::Task<> ChatRoom::deleteChat(std::optional<QString> code, std::optional<QString> password)
{
    // Code and password are handed on as optionals, so an absent one stays distinct from an empty
    // string.
    return _store ? _store->deleteChat(_chatId, std::move(code), std::move(password)) : nothing();
}

QCoro::Task<ChatPtr> ChatRoom::comeBack()
{
    // The one method here that is a coroutine itself. It reads _store and _chatId before it waits
    // and no member afterwards; keep it so, as the room may be gone when it resumes.
    if (!_store)
        co_return ChatPtr();
    co_return co_await _store->comeBack(_chatId);
}

QCoro::Task<> ChatRoom::deleteChatForMe()
{
    return _store ? _store->deleteChatForMe(_chatId) : nothing();
}

QCoro::Task<> ChatRoom::clearHistory()
{
    return _store ? _store->clearHistory(_chatId) : nothing();
}

QCoro::Task<ChatPtr> ChatRoom::joinChannel()
{
    // Null without a store, so the returned chat needs a test before use.
    return _store ? _store->joinChannel(_chatId) : nothing<ChatPtr>();
}

void ChatRoom::closePreview()
{
    if (_store)
        _store->closePreview(_chatId);
}

QCoro::Task<> ChatRoom::updateGroup(GroupChanges changes, std::optional<QString> photoPath, bool removePhoto)
{
    // The new photo and its removal are separate arguments, passed on as given; the room does not
    // weigh one against the other.
    return _store ? _store->updateGroup(_chatId, std::move(changes), std::move(photoPath), removePhoto) : nothing();
}

QCoro::Task<QList<qint64>> ChatRoom::addMembers(QList<qint64> userIds)
{
    // An empty list also comes back when the store is gone, so by itself it does not show that the
    // request was made.
    return _store ? _store->addMembers(_chatId, std::move(userIds)) : nothing<QList<qint64>>();
}

QCoro::Task<> ChatRoom::removeMember(qint64 userId, bool ban)
{
    return _store ? _store->removeMember(_chatId, userId, ban) : nothing();
}

QCoro::Task<> ChatRoom::setRole(qint64 userId, QString role, RoleDetails details)
{
    return _store ? _store->setRole(_chatId, userId, std::move(role), std::move(details)) : nothing();
}

} // namespace quillmar
