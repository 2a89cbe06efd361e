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

#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace quillmar {

namespace {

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

bool isPrivateWith(const Chat &chat, qint64 userId)
{
    return chat.type == QLatin1String("private") && chat.peer && chat.peer->id == userId;
}

} // namespace

// ---- flags and muting ---------------------------------------------------------------------------

QCoro::Task<> ChatStore::mute(qint64 chatId, bool muted, std::optional<qint64> forHours)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    auto chat = std::make_shared<Chat>(co_await _api.mute(chatId, muted, forHours));
    if (!current(self, generation))
        co_return;
    co_await _adoptChat(chat);
}

QCoro::Task<> ChatStore::muteMany(QList<qint64> chatIds, bool muted, std::optional<qint64> forHours)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    const QList<qint64> ids = distinct(chatIds);
    for (qsizetype from = 0; from < ids.size(); from += kMuteChunk) {
        const QList<qint64> chunk = ids.mid(from, kMuteChunk);
        const MutedChats answer = co_await _api.muteMany(chunk, muted, forHours);
        if (!current(self, generation))
            co_return;
        _setMuted(answer.chatIds, answer.mutedUntil);
    }
}

QCoro::Task<> ChatStore::_applyFlags(qint64 chatId, ChatFlags flags)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    auto chat = std::make_shared<Chat>(co_await _api.setChatFlags(chatId, std::move(flags)));
    if (!current(self, generation))
        co_return;
    co_await _adoptChat(chat);
}

QCoro::Task<> ChatStore::setArchived(qint64 chatId, bool value)
{
    return _applyFlags(chatId, ChatFlags().withArchived(value));
}

QCoro::Task<> ChatStore::setStarred(qint64 chatId, bool value)
{
    return _applyFlags(chatId, ChatFlags().withStarred(value));
}

QCoro::Task<> ChatStore::setPinned(qint64 chatId, bool value)
{
    return _applyFlags(chatId, ChatFlags().withPinned(value));
}

// ---- folders --------------------------------------------------------------------------------------

QCoro::Task<> ChatStore::addToFolder(qint64 folderId, QList<qint64> chatIds)
{
    QList<ChatFolder> list = folders;
    for (ChatFolder &folder : list) {
        if (folder.id != folderId)
            continue;
        folder.chatIds = distinct(folder.chatIds + chatIds).mid(0, kFolderLimit);
        break;
    }
    co_await saveFolders(list);
}

QCoro::Task<> ChatStore::removeFromFolder(qint64 folderId, qint64 chatId)
{
    QList<ChatFolder> list = folders;
    for (ChatFolder &folder : list) {
        if (folder.id != folderId)
            continue;
        folder.chatIds.removeAll(chatId);
        break;
    }
    co_await saveFolders(list);
}

QCoro::Task<> ChatStore::saveFolders(QList<ChatFolder> list)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    QList<ChatFolder> saved = co_await _api.setFolders(list);
    if (!current(self, generation))
        co_return;
    folders = std::move(saved);
    Q_EMIT foldersChanged();
    notifyListeners();
}

// ---- blocking, leaving, deleting --------------------------------------------------------------

QCoro::Task<> ChatStore::block(qint64 userId)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    co_await _api.block(userId);
    if (!current(self, generation))
        co_return;
    co_await _refreshPrivateChatsWith(userId);
}

QCoro::Task<> ChatStore::unblock(qint64 userId)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    co_await _api.unblock(userId);
    if (!current(self, generation))
        co_return;
    co_await _refreshPrivateChatsWith(userId);
}

QCoro::Task<> ChatStore::_refreshPrivateChatsWith(qint64 userId)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    QList<qint64> affected;
    for (const ChatPtr &chat : std::as_const(_chats)) {
        if (isPrivateWith(*chat, userId))
            affected.append(chat->id);
    }
    for (qint64 chatId : affected) {
        co_await refreshChat(chatId);
        if (!current(self, generation))
            co_return;
    }
}

QCoro::Task<> ChatStore::leaveGroup(qint64 chatId)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    co_await _api.leaveGroup(chatId);
    if (!current(self, generation))
        co_return;
    _forget(chatId);
    notifyListeners();
}

QCoro::Task<> ChatStore::deleteChat(qint64 chatId, std::optional<QString> code, std::optional<QString> password)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    co_await _api.deleteChat(chatId, code, password);
    if (!current(self, generation))
        co_return;
    _forget(chatId);
    notifyListeners();
}

QCoro::Task<> ChatStore::deleteChatForMe(qint64 chatId)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    co_await _api.clearChat(chatId, true);
    if (!current(self, generation))
        co_return;
    _forget(chatId);
    notifyListeners();
}

QCoro::Task<> ChatStore::clearHistory(qint64 chatId)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    co_await _api.clearChat(chatId, false);
    if (!current(self, generation))
        co_return;
    const ChatPtr chat = _chats.value(chatId);
    _cleared(chatId, chat ? chat->lastSeq : 0);
}

QCoro::Task<> ChatStore::leaveUnavailable(qint64 chatId)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    co_await _api.leaveGroup(chatId);
    if (!current(self, generation))
        co_return;
    unavailable.removeIf([chatId](const UnavailableChat &entry) { return entry.id == chatId; });
    _forget(chatId);
    notifyListeners();
}

// ---- finding and opening chats --------------------------------------------------------------------

QCoro::Task<ChatPtr> ChatStore::joinChannel(qint64 chatId)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    auto chat = std::make_shared<Chat>(co_await _api.joinChannel(chatId));
    if (!current(self, generation))
        co_return chat;
    _previews.remove(chatId);
    co_await _adoptChat(chat);
    if (!current(self, generation))
        co_return chat;
    co_await loadMessages(chat->id);
    co_return chat;
}

QCoro::Task<ChatPtr> ChatStore::useInvite(QString code)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    const std::optional<Chat> entered = co_await _api.useInvite(code);
    if (!entered)
        co_return ChatPtr();
    auto chat = std::make_shared<Chat>(*entered);
    if (!current(self, generation))
        co_return chat;
    co_await _adoptChat(chat);
    if (current(self, generation))
        startDetached(loadMessages(chat->id), QStringLiteral("ChatStore.loadMessages"));
    co_return chat;
}

QCoro::Task<bool> ChatStore::ensureChat(qint64 chatId)
{
    if (_chats.contains(chatId))
        co_return true;
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    ChatPtr chat;
    try {
        chat = std::make_shared<Chat>(co_await _api.getChat(chatId));
    } catch (...) {
        co_return false;
    }
    if (!current(self, generation) || !_myId)
        co_return false;
    _chats.insert(chat->id, chat);
    _sorted.reset();
    notifyListeners();
    co_return true;
}

QCoro::Task<ChatPtr> ChatStore::openPrivateChat(PublicUser user)
{
    for (const ChatPtr &known : std::as_const(_chats)) {
        if (isPrivateWith(*known, user.id))
            co_return known;
    }
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    auto chat = std::make_shared<Chat>(co_await _api.openPrivateChat(user.id));
    if (!current(self, generation))
        co_return chat;
    _chats.insert(chat->id, chat);
    _sorted.reset();
    if (_db)
        _db->saveChat(*chat);
    co_return chat;
}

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
    auto chat = std::make_shared<Chat>(Chat::fromJson(json));
    chat->preview = true;

    QPointer<ChatStore> self(this);
    const int generation = _generation;
    const QList<ChatMessage> got = co_await _api.getMessages(preview.id, kPreviewPage);
    if (!current(self, generation))
        co_return chat;
    QList<MessagePtr> list;
    list.reserve(got.size());
    for (const ChatMessage &message : got)
        list.append(std::make_shared<ChatMessage>(message));
    _sort(list);
    _previews.insert(chat->id, chat);
    _messages.insert(chat->id, list);
    _needUsersFor(chat, list);
    _prefetch(list);
    notifyListeners();
    co_return chat;
}

void ChatStore::closePreview(qint64 chatId)
{
    if (_previews.remove(chatId) && !_chats.contains(chatId))
        _messages.remove(chatId);
}

// ---- groups, channels, members --------------------------------------------------------------------

QCoro::Task<QString> ChatStore::uploadAvatar(QString path)
{
    const MediaInfo media =
        co_await _api.uploadMedia(QStringLiteral("avatar"), path, QStringLiteral("photo.jpg"), QStringLiteral("image/jpeg"));
    co_return media.id;
}

QCoro::Task<ChatPtr> ChatStore::createGroup(QString title, QList<qint64> memberIds, QString description,
                                            std::optional<QString> photoPath)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    std::optional<QString> photoId;
    if (photoPath) {
        const QString uploaded = co_await uploadAvatar(*photoPath);
        if (!current(self, generation))
            co_return ChatPtr(); // another account's session must not create it
        photoId = uploaded;
    }
    auto chat = std::make_shared<Chat>(co_await _api.createGroup(title, memberIds, description, photoId));
    if (!current(self, generation))
        co_return chat;
    co_await _adoptChat(chat);
    co_return chat;
}

QCoro::Task<ChatPtr> ChatStore::createChannel(QString title, QString description, std::optional<QString> photoPath,
                                              std::optional<QString> username)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    std::optional<QString> photoId;
    if (photoPath) {
        const QString uploaded = co_await uploadAvatar(*photoPath);
        if (!current(self, generation))
            co_return ChatPtr(); // another account's session must not create it
        photoId = uploaded;
    }
    if (username && username->isEmpty())
        username.reset();
    auto chat = std::make_shared<Chat>(co_await _api.createChannel(title, description, photoId, username));
    if (!current(self, generation))
        co_return chat;
    co_await _adoptChat(chat);
    co_return chat;
}

QCoro::Task<> ChatStore::updateGroup(qint64 chatId, GroupChanges changes, std::optional<QString> photoPath,
                                     bool removePhoto)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    std::optional<QString> uploaded;
    if (photoPath) {
        const QString id = co_await uploadAvatar(*photoPath);
        if (!current(self, generation))
            co_return;
        uploaded = id;
    }
    changes.photoMediaId = removePhoto ? std::optional<QString>(QString(QLatin1String(""))) : uploaded;
    auto chat = std::make_shared<Chat>(co_await _api.updateGroup(chatId, changes));
    if (!current(self, generation))
        co_return;
    co_await _adoptChat(chat);
}

QCoro::Task<QList<qint64>> ChatStore::addMembers(qint64 chatId, QList<qint64> userIds)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    auto chat = std::make_shared<Chat>(co_await _api.addMembers(chatId, userIds));
    const QList<qint64> skipped = chat->skippedUserIds;
    if (!current(self, generation))
        co_return skipped;
    _members.remove(chatId);
    co_await _adoptChat(chat);
    co_return skipped;
}

QCoro::Task<> ChatStore::removeMember(qint64 chatId, qint64 userId, bool ban)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    co_await _api.removeMember(chatId, userId, ban);
    if (!current(self, generation))
        co_return;
    if (_members.contains(chatId))
        _members[chatId].removeIf([userId](const Member &member) { return member.user.id == userId; });
    co_await refreshChat(chatId);
}

QCoro::Task<> ChatStore::setRole(qint64 chatId, qint64 userId, QString role, RoleDetails details)
{
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    co_await _api.setRole(chatId, userId, role, details);
    if (!current(self, generation))
        co_return;
    _members.remove(chatId);
    co_await refreshChat(chatId);
}

// ---- side lists -----------------------------------------------------------------------------------

void ChatStore::hideSuggested()
{
    _suggestedHidden = true;
    suggested.clear();
    notifyListeners();
}

QCoro::Task<QList<StickerSetInfo>> ChatStore::loadStickerSets(bool refresh)
{
    if (stickerSets && !refresh)
        co_return *stickerSets;
    QPointer<ChatStore> self(this);
    const int generation = _generation;
    QList<StickerSetInfo> list = co_await _api.stickerSets();
    if (!current(self, generation))
        co_return list;
    stickerSets = list;
    notifyListeners();
    co_return list;
}

} // namespace quillmar
