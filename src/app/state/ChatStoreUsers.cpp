// Users met in chats (fetched in batches), read marks, typing marks, and the choice of the sound
// (and so of the desktop notice) for an incoming message.
#include "state/ChatStore.h"

#include "util/Detached.h"
#include "util/Json.h"

#include <QJsonArray>

namespace quillmar {

namespace {

// The first missing user waits 250 ms so that others asked for meanwhile share the request.
// Batches after that are 2 s apart.
constexpr std::chrono::milliseconds kUsersBatchWait{250};
constexpr std::chrono::milliseconds kUsersNextBatch{2000};
constexpr qsizetype kUsersPerRequest = 200;
// Only the newest 400 sounded message keys are remembered, so the list stays bounded.
constexpr qsizetype kSoundedKept = 400;

} // namespace

void ChatStore::needUsers(const QSet<qint64> &ids)
{
    // A running timer is left alone: restarting it on each call would let a steady flow of new ids
    // put the request off again and again.
    const bool added = _people.want(ids, _myId);
    if (added && !_usersTimer.isActive())
        _usersTimer.start(kUsersBatchWait);
}

void ChatStore::_needUsersFor(const ChatPtr &chat, const QList<MessagePtr> &messages)
{
    // The peer of a private chat comes with the chat itself, which labelReads() falls back on, so
    // only group messages lead to a fetch.
    if (!chat || !chat->isGroup())
        return;
    QSet<qint64> ids;
    for (const MessagePtr &message : messages) {
        if (message->senderId > 0)
            ids.insert(message->senderId);
        if (message->isService()) {
            // A service message can name users who wrote nothing here. Values that aren't integers
            // are skipped, since toInteger() would turn them into id 0.
            for (const QJsonValue &id : message->service().value(QLatin1String("users")).toArray()) {
                if (json::isInteger(id))
                    ids.insert(id.toInteger());
            }
        }
    }
    if (!ids.isEmpty())
        needUsers(ids);
}

QCoro::Task<> ChatStore::_fetchUsers()
{
    // With the timer stopped, a needUsers() call during the request below can start it anew for
    // the ids that came too late for this batch.
    _usersTimer.stop();
    const QList<qint64> batch = _people.takeWanted(kUsersPerRequest);
    if (batch.isEmpty())
        co_return;
    const Run run(this);
    try {
        const QList<PublicUser> users = co_await _api.usersByIds(batch);
        // The store may have moved on while the request was out, so its members are touched after
        // the wait only if this run is still the current one. The catch block asks the same before
        // it falls through to the timer.
        if (!run.current())
            co_return;
        for (const PublicUser &user : users)
            _people.putUser(std::make_shared<const PublicUser>(user));
        if (_db)
            _db->saveUsers(users);
        notifyListeners();
    } catch (...) {
        if (!run.current())
            co_return;
    }
    // Reached after a failure too, so ids still waiting get their turn. If needUsers() has started
    // the timer meanwhile, its shorter wait stands.
    if (_people.wanting() && !_usersTimer.isActive())
        _usersTimer.start(kUsersNextBatch);
}

// Both lookups capture this and return borrowed pointers: the local shared pointers end with the
// call, so a result is good only while the store keeps that record. Use it at once and don't hold
// it across a change or a co_await.
LabelReads ChatStore::labelReads() const
{
    LabelReads reads;
    reads.myId = _myId.value_or(0);
    // A user not fetched yet may still be known as the peer of a private chat, and the user
    // themself as the peer of their notes chat (users are never fetched for the own id).
    reads.user = [this](qint64 id) -> const PublicUser * {
        if (const UserRef user = _people.user(id))
            return user.get();
        ChatPtr chat = _chats.chatWithPeer(id);
        if (!chat && _myId == id)
            chat = _chats.notesChat();
        return chat && chat->peer && chat->peer->id == id ? &*chat->peer : nullptr;
    };
    reads.chat = [this](qint64 id) -> const Chat * { return chat(id).get(); };
    return reads;
}

bool ChatStore::isTyping(qint64 chatId) const
{
    return _people.isTyping(chatId, Timestamp::now());
}

void ChatStore::markRead(qint64 chatId)
{
    const ChatPtr chat = _chats.value(chatId);
    if (!chat)
        return;
    // The task runs up to its first wait right here, so the mark is already gone locally when the
    // read state changes below.
    if (chat->markedUnread)
        startDetached(setMarkedUnread(chatId, false), QStringLiteral("ChatStore.setMarkedUnread"));
    // The local state changes first and the service hears of it after. With myLastReadSeq 40 and
    // lastSeq 45, the chat shows as read up to 45 at once, and 45 is what gets sent.
    if (chat->myLastReadSeq < chat->lastSeq) {
        const qint64 seq = chat->lastSeq;
        const ChatPtr read = _changeChat(chatId, [&](Chat &c) {
            c.myLastReadSeq = seq;
            c.unreadCount = 0;
        });
        if (_db)
            _db->saveChat(*read);
        notifyListeners();
        QJsonObject frame;
        frame.insert(QStringLiteral("type"), QStringLiteral("read"));
        frame.insert(QStringLiteral("chat_id"), chatId);
        frame.insert(QStringLiteral("seq"), seq);
        // The realtime connection is tried first; the HTTP request goes out only if there is no
        // connection or it didn't take the frame.
        if (!_realtime || !_realtime->send(frame)) {
            // The lambda captures nothing on purpose: it is a temporary that is gone before the
            // coroutine ends. Parameters are copied into the coroutine's own frame and outlive it.
            startDetached(
                [](ApiClient *api, qint64 id, qint64 readSeq) -> QCoro::Task<> {
                    try {
                        co_await api->markRead(id, readSeq);
                    } catch (...) {
                    }
                }(&_api, chatId, seq),
                QStringLiteral("ChatStore.markRead"));
        }
    } else if (chat->unreadCount != 0) {
        // Everything is read already and only the counter lags, so it is reset locally with
        // nothing to send.
        _changeChat(chatId, [](Chat &c) { c.unreadCount = 0; });
        notifyListeners();
    }
}

QCoro::Task<> ChatStore::setMarkedUnread(qint64 chatId, bool value)
{
    const ChatPtr chat = _chats.value(chatId);
    // Asking for the value already set ends here, without a save or a request.
    if (!chat || chat->markedUnread == value)
        co_return;
    const ChatPtr marked = _changeChat(chatId, [&](Chat &c) { c.markedUnread = value; });
    if (_db)
        _db->saveChat(*marked);
    notifyListeners();
    const Run run(this);
    try {
        const ChatFlags flags = ChatFlags().withMarkedUnread(value);
        ChatPtr answer = std::make_shared<const Chat>(co_await _api.setChatFlags(chatId, flags));
        if (!run.current())
            co_return;
        co_await _adoptChat(answer);
    } catch (...) {
    }
}

// Returns the sound's name, or nullopt for silence. Both the chat and match must be as they were
// before this message was applied: a chat whose lastSeq already counts the message would silence
// it, and an updated match would show no edit.
std::optional<QString> ChatStore::_soundFor(const Chat &chat, const ChatMessage &message, const MessagePtr &match,
                                            bool isUpdate)
{
    if (!_active || message.isService() || message.deleted)
        return std::nullopt;
    const bool visible = openChatId == chat.id && _resumed;
    if (_myId && message.senderId == *_myId) {
        // The own message sounds once, when the loaded record without a seq gets its first one in
        // the open chat.
        if (!isUpdate && visible && match && !match->seq && message.seq)
            return QStringLiteral("out");
        return std::nullopt;
    }
    if (isUpdate) {
        if (!visible || !match || match->deleted)
            return std::nullopt;
        // The second half reads message.media only when both sides have media, as the first half
        // has already caught the case of just one.
        const bool mediaChanged = bool(match->media) != bool(message.media)
                || (match->media && match->media->id != message.media->id);
        if (match->text != message.text || match->editedAt != message.editedAt || mediaChanged)
            return QStringLiteral("edit");
        return std::nullopt;
    }
    if (match)
        return std::nullopt;
    // A message at or below lastSeq is old history or a repeat. With lastSeq 45, seq 45 is silent
    // and 46 goes on; a message without a seq counts as 0.
    if (message.seq.value_or(0) <= chat.lastSeq)
        return std::nullopt;
    const QString key = seqKey(chat.id, message.seq.value_or(0));
    if (_sounded.contains(key))
        return std::nullopt;
    if (chat.muted())
        return std::nullopt;

    const UserRef known = _people.user(message.senderId);
    const PublicUser *sender = known.get();
    if (!sender && chat.peer && chat.peer->id == message.senderId)
        sender = &*chat.peer;
    std::optional<QString> name;
    // This comes before the visibility and the per-kind settings, so a verified bot is heard even
    // with those switched off. Only the checks above, such as muting, silence it.
    if (sender && sender->isVerified && sender->isBot) {
        name = QStringLiteral("notice");
    } else if (visible) {
        if (known)
            name = known->isBot ? QStringLiteral("bot") : QStringLiteral("in");
        else
            name = chat.isBotChat() && chat.peer && chat.peer->id == message.senderId ? QStringLiteral("bot")
                                                                                      : QStringLiteral("in");
    } else {
        // Channels are asked about first, so a chat that counts as both follows the channel
        // setting.
        const bool on = chat.isChannel() ? _notifyChannels : chat.isGroup() ? _notifyGroups : _notifyPrivate;
        if (on)
            name = QStringLiteral("other");
    }
    // The key is kept only when a sound was chosen, so the same message arriving again stays
    // silent.
    if (name) {
        _sounded.append(key);
        while (_sounded.size() > kSoundedKept)
            _sounded.removeFirst();
    }
    return name;
}

} // namespace quillmar
