// Chat management: the user's flags and mutes, folders, blocking, leaving, deleting and clearing
// chats, joining channels and invites, private chats, channel previews, creating and editing
// groups and channels with their members, and the side lists (suggestions, sticker sets).
//
// Every operation asks the service first and changes memory and the database only after the
// answer, so a refusal passes to the caller with the store unchanged. After every wait the work
// checks the store's generation: an answer that arrives after a stop or a change of account is
// not applied.
#include "state/ChatStore.h"

#include "util/Detached.h"
#include "util/SignalWait.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace quillmar {

namespace {

// Largest number of chats in one mute request; muteMany splits longer lists.
constexpr qsizetype kMuteChunk = 1000;
constexpr qsizetype kFolderLimit = 200;
constexpr qint64 kPreviewPage = 60;

// The ids in their first order, each once.
QList<qint64> distinct(const QList<qint64> &ids)
{
    QList<qint64> out;
    QSet<qint64> seen;
    for (qint64 id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        out.append(id);
    }
    return out;
}

// The peer is tested before its id is read, so a private chat without a peer simply does not
// match.
bool isPrivateWith(const Chat &chat, qint64 userId)
{
    return chat.type == QLatin1String("private") && chat.peer && chat.peer->id == userId;
}

} // namespace

// ---- flags and muting ---------------------------------------------------------------------------

QCoro::Task<> ChatStore::mute(qint64 chatId, bool muted, std::optional<qint64> forHours)
{
    // Created before the request, so that current() can tell afterwards whether the store has
    // stopped or changed account during the wait.
    const Run run(this);
    ChatPtr chat = std::make_shared<const Chat>(co_await _api.mute(chatId, muted, forHours));
    if (!run.current())
        co_return;
    chat = co_await _adoptChat(chat);
}

// Sends the ids in blocks and applies each answer before the next request: 2500 distinct ids go
// out as 1000, 1000 and 500. If a later block fails, the error reaches the caller and the blocks
// before it stay applied.
QCoro::Task<> ChatStore::muteMany(QList<qint64> chatIds, bool muted, std::optional<qint64> forHours)
{
    const Run run(this);
    const QList<qint64> ids = distinct(chatIds);
    for (qsizetype from = 0; from < ids.size(); from += kMuteChunk) {
        const QList<qint64> chunk = ids.mid(from, kMuteChunk);
        const MutedChats answer = co_await _api.muteMany(chunk, muted, forHours);
        if (!run.current())
            co_return;
        // Uses the ids from the answer and not those of the request, so only chats the service
        // confirms are changed.
        _setMuted(answer.chatIds, answer.mutedUntil);
    }
}

// Common path of the archive and star switches. The service answers with the whole chat, and that
// record is adopted, not the value that was asked for.
QCoro::Task<> ChatStore::_applyFlags(qint64 chatId, ChatFlags flags)
{
    const Run run(this);
    ChatPtr chat = std::make_shared<const Chat>(co_await _api.setChatFlags(chatId, std::move(flags)));
    if (!run.current())
        co_return;
    chat = co_await _adoptChat(chat);
}

QCoro::Task<> ChatStore::setArchived(qint64 chatId, bool value)
{
    // Not a coroutine itself; it hands on the task of _applyFlags, so a failure there reaches
    // whoever awaits this one.
    return _applyFlags(chatId, ChatFlags().withArchived(value));
}

QCoro::Task<> ChatStore::setStarred(qint64 chatId, bool value)
{
    return _applyFlags(chatId, ChatFlags().withStarred(value));
}

// Does not go through _applyFlags because the place among the pinned chats has to be noted between
// the answer and the adoption.
QCoro::Task<> ChatStore::setPinned(qint64 chatId, bool value)
{
    const Run run(this);
    ChatFlags flags = ChatFlags().withPinned(value);
    ChatPtr chat = std::make_shared<const Chat>(co_await _api.setChatFlags(chatId, std::move(flags)));
    if (!run.current())
        co_return;
    // Pinned here, it goes first among the pinned chats.
    if (chat->pinned)
        _chats.pinnedHere(chatId, Timestamp::now());
    co_await _adoptChat(chat);
}

// ---- folders --------------------------------------------------------------------------------------

QCoro::Task<> ChatStore::addToFolder(qint64 folderId, QList<qint64> chatIds)
{
    // Edits a copy. _folders itself changes only in saveFolders, once the service has answered.
    QList<ChatFolder> list = _folders;
    for (ChatFolder &folder : list) {
        if (folder.id != folderId)
            continue;
        // The folder's present chats come first, so they keep their places and the limit cuts the
        // new ones. A folder of 199 chats given three others takes only the first of them.
        folder.chatIds = distinct(folder.chatIds + chatIds).mid(0, kFolderLimit);
        break;
    }
    co_await saveFolders(list);
}

QCoro::Task<> ChatStore::removeFromFolder(qint64 folderId, qint64 chatId)
{
    QList<ChatFolder> list = _folders;
    for (ChatFolder &folder : list) {
        if (folder.id != folderId)
            continue;
        // Removing a chat that is not in the folder changes nothing, though the list is still
        // sent.
        folder.chatIds.removeAll(chatId);
        break;
    }
    co_await saveFolders(list);
}

// Sends the whole folder list, one save at a time, and lets only the answer to the latest call
// reach _folders.
QCoro::Task<> ChatStore::saveFolders(QList<ChatFolder> list)
{
    const Run run(this);
    // Numbered before queueing, so that a save already under way can tell it has been overtaken.
    // If save 2 is called while save 1 waits for its answer, save 1 finds the counter at 2 and
    // leaves _folders alone, and save 2 applies its own answer.
    const quint64 mine = ++_folderSaves;
    // A loop and not a single test: one signal can wake several waiting saves, the first of them
    // sets the flag again, and the others must go back to waiting.
    while (_folderSaveBusy)
        co_await nextSignal(this, &ChatStore::_folderSaveDone);
    _folderSaveBusy = true;
    QList<ChatFolder> saved;
    try {
        saved = co_await _api.setFolders(list);
    } catch (...) {
        // The flag has to be cleared and the signal sent on failure too, or the saves in the queue
        // would wait forever. The flag goes first because a woken save tests it again.
        _folderSaveBusy = false;
        emit _folderSaveDone();
        throw;
    }
    _folderSaveBusy = false;
    emit _folderSaveDone();
    if (!run.current() || mine != _folderSaves)
        co_return;
    _folders = std::move(saved);
    _sideChanges |= kFolders;
    notifyListeners();
}

// ---- blocking, leaving, deleting --------------------------------------------------------------

QCoro::Task<> ChatStore::block(qint64 userId)
{
    const Run run(this);
    co_await _api.block(userId);
    if (!run.current())
        co_return;
    // The effect of the block on the chats is not worked out here; the private chats with this
    // user are fetched again instead.
    co_await _refreshPrivateChatsWith(userId);
}

QCoro::Task<> ChatStore::unblock(qint64 userId)
{
    const Run run(this);
    co_await _api.unblock(userId);
    if (!run.current())
        co_return;
    co_await _refreshPrivateChatsWith(userId);
}

QCoro::Task<> ChatStore::_refreshPrivateChatsWith(qint64 userId)
{
    const Run run(this);
    // The ids are collected before the first wait. refreshChat may change _chats, and a loop over
    // the container itself could not safely continue after that.
    QList<qint64> affected;
    for (const ChatPtr &chat : std::as_const(_chats)) {
        if (isPrivateWith(*chat, userId))
            affected.append(chat->id);
    }
    for (qint64 chatId : affected) {
        co_await refreshChat(chatId);
        if (!run.current())
            co_return;
    }
}

QCoro::Task<> ChatStore::leaveGroup(qint64 chatId)
{
    const Run run(this);
    co_await _api.leaveGroup(chatId);
    if (!run.current())
        co_return;
    _forget(chatId);
    notifyListeners();
}

QCoro::Task<> ChatStore::deleteChat(qint64 chatId, std::optional<QString> code, std::optional<QString> password)
{
    const Run run(this);
    co_await _api.deleteChat(chatId, code, password);
    if (!run.current())
        co_return;
    _forget(chatId);
    notifyListeners();
}

// Sends the same request as clearHistory but with the flag true, and then drops the chat from the
// store. clearHistory passes false and keeps the chat.
QCoro::Task<> ChatStore::deleteChatForMe(qint64 chatId)
{
    const Run run(this);
    co_await _api.clearChat(chatId, true);
    if (!run.current())
        co_return;
    _forget(chatId);
    notifyListeners();
}

QCoro::Task<> ChatStore::clearHistory(qint64 chatId)
{
    const Run run(this);
    co_await _api.clearChat(chatId, false);
    if (!run.current())
        co_return;
    // The chat is looked up after the answer, so lastSeq takes in messages that arrived during the
    // wait. A chat the store does not know is cleared with 0.
    const ChatPtr chat = _chats.value(chatId);
    _cleared(chatId, chat ? chat->lastSeq : 0);
}

QCoro::Task<> ChatStore::leaveUnavailable(qint64 chatId)
{
    const Run run(this);
    co_await _api.leaveGroup(chatId);
    if (!run.current())
        co_return;
    // Unlike leaveGroup, this also has to take the entry out of the list of unavailable chats and
    // mark that side list as changed.
    _unavailable.removeIf([chatId](const UnavailableChat &entry) { return entry.id == chatId; });
    _sideChanges |= kUnavailable;
    _forget(chatId);
    notifyListeners();
}

// ---- finding and opening chats --------------------------------------------------------------------

QCoro::Task<ChatPtr> ChatStore::joinChannel(qint64 chatId)
{
    const Run run(this);
    ChatPtr chat = std::make_shared<const Chat>(co_await _api.joinChannel(chatId));
    // The join has already succeeded on the service, so the chat is still returned, but the store
    // is left untouched.
    if (!run.current())
        co_return chat;
    // Only the preview entry goes. The messages loaded for it stay in _messages, and a later
    // closePreview finds no entry and leaves them there.
    _previews.remove(chatId);
    chat = co_await _adoptChat(chat);
    if (!run.current())
        co_return chat;
    // Waits for the history before returning. loadMessages swallows its own failures, so a failed
    // load does not turn the join into an error.
    co_await loadMessages(chat->id);
    // Loading may have replaced the record.
    if (const ChatPtr now = _chats.value(chat->id))
        co_return now;
    co_return chat;
}

// Returns a null pointer when the service gives no chat for the code, so callers must test the
// result. An error from the request is thrown.
QCoro::Task<ChatPtr> ChatStore::useInvite(QString code)
{
    const Run run(this);
    const std::optional<Chat> entered = co_await _api.useInvite(code);
    if (!entered)
        co_return ChatPtr();
    ChatPtr chat = std::make_shared<const Chat>(*entered);
    if (!run.current())
        co_return chat;
    chat = co_await _adoptChat(chat);
    // Started on its own, so the caller gets the chat without waiting for the history as
    // joinChannel does.
    if (run.current())
        startDetached(loadMessages(chat->id), QStringLiteral("ChatStore.loadMessages"));
    co_return chat;
}

// Makes sure a chat is in the store and answers whether it is. Every request failure becomes
// false, so the caller cannot tell a missing chat from a lost connection.
QCoro::Task<bool> ChatStore::ensureChat(qint64 chatId)
{
    if (_chats.contains(chatId))
        co_return true;
    const Run run(this);
    ChatPtr chat;
    try {
        chat = std::make_shared<const Chat>(co_await _api.getChat(chatId));
    } catch (...) {
        co_return false;
    }
    // The signed-in user's id is required as well; without it the fetched chat is discarded.
    if (!run.current() || !_myId)
        co_return false;
    _putChat(chat);
    notifyListeners();
    co_return true;
}

QCoro::Task<ChatPtr> ChatStore::openPrivateChat(PublicUser user)
{
    // A chat already in the store is returned at once, with no request.
    for (const ChatPtr &known : std::as_const(_chats)) {
        if (isPrivateWith(*known, user.id))
            co_return known;
    }
    const Run run(this);
    ChatPtr chat = std::make_shared<const Chat>(co_await _api.openPrivateChat(user.id));
    if (!run.current())
        co_return chat;
    _putChat(chat);
    if (_db)
        _db->saveChat(*chat);
    co_return chat;
}

// Searches memory only and returns null when there is no match. A chat marked as notes is passed
// over even if its peer has this id, a test openPrivateChat does not make.
ChatPtr ChatStore::privateChatWith(qint64 userId) const
{
    for (const ChatPtr &chat : _chats) {
        if (!chat->notes && isPrivateWith(*chat, userId))
            return chat;
    }
    return nullptr;
}

QCoro::Task<ChatPtr> ChatStore::openPreview(ChannelPreview preview)
{
    // The preview is put into the service's own JSON form so that Chat::fromJson builds the record
    // like any other. The optional photo and username are left out when absent.
    QJsonObject json;
    json.insert(QStringLiteral("id"), preview.id);
    json.insert(QStringLiteral("type"), QStringLiteral("channel"));
    json.insert(QStringLiteral("title"), preview.title);
    json.insert(QStringLiteral("last_seq"), preview.lastSeq);
    json.insert(QStringLiteral("description"), preview.description);
    if (preview.photoUrl)
        json.insert(QStringLiteral("photo_url"), *preview.photoUrl);
    if (preview.username)
        json.insert(QStringLiteral("username"), *preview.username);
    json.insert(QStringLiteral("member_count"), preview.memberCount);
    json.insert(QStringLiteral("count_hidden"), preview.countHidden);
    json.insert(QStringLiteral("verified"), preview.verified);
    json.insert(QStringLiteral("my_role"), QStringLiteral("member"));
    Chat made = Chat::fromJson(json);
    made.preview = true;
    const ChatPtr chat = std::make_shared<const Chat>(std::move(made));

    const Run run(this);
    // If this throws, nothing has been stored yet and no half-open preview remains.
    const QList<ChatMessage> got = co_await _api.getMessages(preview.id, kPreviewPage);
    if (!run.current())
        co_return chat;
    QList<MessagePtr> list;
    list.reserve(got.size());
    for (const ChatMessage &message : got)
        list.append(std::make_shared<ChatMessage>(message));
    _sort(list);
    // The preview is kept apart from _chats, but its messages share _messages with the real chats.
    // That is why closePreview has to look in both before dropping them.
    _previews.insert(chat->id, chat);
    _messages.set(chat->id, list);
    _needUsersFor(chat, list);
    _prefetch(list);
    notifyListeners();
    co_return chat;
}

// Drops the messages only if there was a preview and the chat has not since become a real one. A
// second call does nothing.
void ChatStore::closePreview(qint64 chatId)
{
    if (_previews.remove(chatId) && !_chats.contains(chatId))
        _messages.drop(chatId);
}

// ---- groups, channels, members --------------------------------------------------------------------

QCoro::Task<QString> ChatStore::uploadAvatar(QString path)
{
    // The file is sent as photo.jpg with the type image/jpeg whatever the path says. Nothing in
    // the store changes here, so the check for a changed account is left to the callers.
    const MediaInfo media =
        co_await _api.uploadMedia(QStringLiteral("avatar"), path, QStringLiteral("photo.jpg"), QStringLiteral("image/jpeg"));
    co_return media.id;
}

// The photo is uploaded first because the creating request needs its media id. If the upload
// fails, the error leaves before any group is made.
QCoro::Task<ChatPtr> ChatStore::createGroup(QString title, QList<qint64> memberIds, QString description,
                                            std::optional<QString> photoPath)
{
    const Run run(this);
    std::optional<QString> photoId;
    if (photoPath) {
        const QString uploaded = co_await uploadAvatar(*photoPath);
        if (!run.current())
            co_return ChatPtr(); // another account's session must not create it
        photoId = uploaded;
    }
    ChatPtr chat = std::make_shared<const Chat>(co_await _api.createGroup(title, memberIds, description, photoId));
    if (!run.current())
        co_return chat;
    chat = co_await _adoptChat(chat);
    co_return chat;
}

QCoro::Task<ChatPtr> ChatStore::createChannel(QString title, QString description, std::optional<QString> photoPath,
                                              std::optional<QString> username)
{
    const Run run(this);
    std::optional<QString> photoId;
    if (photoPath) {
        const QString uploaded = co_await uploadAvatar(*photoPath);
        if (!run.current())
            co_return ChatPtr(); // another account's session must not create it
        photoId = uploaded;
    }
    // An empty username is treated like none at all, so the channel is created without one.
    if (username && username->isEmpty())
        username.reset();
    ChatPtr chat = std::make_shared<const Chat>(co_await _api.createChannel(title, description, photoId, username));
    if (!run.current())
        co_return chat;
    chat = co_await _adoptChat(chat);
    co_return chat;
}

QCoro::Task<> ChatStore::updateGroup(qint64 chatId, GroupChanges changes, std::optional<QString> photoPath,
                                     bool removePhoto)
{
    const Run run(this);
    std::optional<QString> uploaded;
    if (photoPath) {
        const QString id = co_await uploadAvatar(*photoPath);
        if (!run.current())
            co_return;
        uploaded = id;
    }
    // removePhoto wins even if a new photo has just been uploaded. With neither a removal nor an
    // upload the field is left without a value.
    changes.photoMediaId = removePhoto ? std::optional<QString>(QString(QLatin1String(""))) : uploaded;
    ChatPtr chat = std::make_shared<const Chat>(co_await _api.updateGroup(chatId, changes));
    if (!run.current())
        co_return;
    chat = co_await _adoptChat(chat);
}

QCoro::Task<QList<qint64>> ChatStore::addMembers(qint64 chatId, QList<qint64> userIds)
{
    const Run run(this);
    ChatPtr chat = std::make_shared<const Chat>(co_await _api.addMembers(chatId, userIds));
    // Taken from the answer before _adoptChat puts another record into chat. Callers get these ids
    // even when the answer comes too late to be applied.
    const QList<qint64> skipped = chat->skippedUserIds;
    if (!run.current())
        co_return skipped;
    _forgetMembers(chatId);
    chat = co_await _adoptChat(chat);
    co_return skipped;
}

QCoro::Task<> ChatStore::removeMember(qint64 chatId, qint64 userId, bool ban)
{
    const Run run(this);
    co_await _api.removeMember(chatId, userId, ban);
    if (!run.current())
        co_return;
    // Only this user is taken out of the cached list. addMembers and setRole drop the whole list,
    // so that the next members() call fetches it again.
    _forgetMembers(chatId, userId);
    co_await refreshChat(chatId);
}

QCoro::Task<> ChatStore::setRole(qint64 chatId, qint64 userId, QString role, RoleDetails details)
{
    const Run run(this);
    co_await _api.setRole(chatId, userId, role, details);
    if (!run.current())
        co_return;
    _forgetMembers(chatId);
    co_await refreshChat(chatId);
}

// ---- side lists -----------------------------------------------------------------------------------

void ChatStore::hideSuggested()
{
    // Purely local: no request is sent, and the list is emptied in memory at once.
    _suggestedHidden = true;
    _suggested.clear();
    _sideChanges |= kSuggested;
    notifyListeners();
}

// The cache is an optional, so an empty list from the service counts as loaded and is not asked
// for again. With refresh the old list stays in place until the new one arrives, and also if the
// request fails.
QCoro::Task<QList<StickerSetInfo>> ChatStore::loadStickerSets(bool refresh)
{
    if (_stickerSets && !refresh)
        co_return *_stickerSets;
    const Run run(this);
    QList<StickerSetInfo> list = co_await _api.stickerSets();
    if (!run.current())
        co_return list;
    _stickerSets = list;
    _sideChanges |= kStickerSets;
    notifyListeners();
    co_return list;
}

} // namespace quillmar
