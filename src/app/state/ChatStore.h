#pragma once
// The signed-in account's chats, messages and users in memory, backed by the account's local
// database and kept in step with the service over the realtime link. One store lives for the
// whole process; the signed-in root starts it for the session's user and stops it when it goes.
// Screens read its getters and change the model only through its operations.
//
// Records are snapshots: a chat or message handed out never changes; a change copies the
// record, changes the copy and puts it in place, so a view knows a record changed when its
// pointer did. Every change ends with notifyListeners: the step's granular signals (which chats
// entered, left or moved in the listed order, which records and loaded messages were replaced,
// typing, users, side lists), then `changed`.
//
// Frames of the realtime link run one after another in arrival order. Asynchronous work
// remembers the store's run (Run: the generation raised by every teardown) and the database it
// started with, and drops its result after any wait once the generation moved: nothing of one
// account reaches another's memory or file.
//
// The store owns its parts, each a class of its own: ChatIndex (chat records, the listed and
// archived orders, the unread total), ChatTimelines (each chat's loaded messages and paging
// state), ChatOutbox (uploads, silent sends), ChatPeople (users, typing, members, bots),
// StoryShelf (stories) and ChatDrafts (drafts, recent search entries). Read marks change chat
// records and stay with the store's operations.
//
// The store's operations live in one source file per area: ChatStore.cpp (life cycle, views),
// ChatStoreEvents.cpp (server events), ChatStoreSync.cpp (incoming messages and catch-up),
// ChatStoreHistory.cpp (loaded messages and pages), ChatStorePaging.cpp (older history),
// ChatStoreUsers.cpp (users, read marks, sounds), ChatStoreMembers.cpp (members, bot
// descriptions, typing, views), ChatStoreDrafts.cpp (drafts, recent search entries),
// ChatStoreOutbox.cpp (frames and uploads), ChatStoreSend.cpp (the outbox), ChatStoreActions.cpp
// (edits, deletions, forwards, reactions, pins, buttons), ChatStoreManage.cpp (chat management),
// ChatStoreStories.cpp (stories, notes chat).

#include "api/ApiClient.h"
#include "data/LocalDb.h"
#include "data/RealtimeClient.h"
#include "models/BotInfo.h"
#include "models/ChannelPreview.h"
#include "models/Chat.h"
#include "models/ChatFolder.h"
#include "models/ChatMessage.h"
#include "models/FoundEntry.h"
#include "models/Member.h"
#include "models/PublicUser.h"
#include "models/StickerSetInfo.h"
#include "models/Story.h"
#include "models/UnavailableChat.h"
#include "models/UserSettings.h"
#include "platform/AppLifecycle.h"
#include "state/ChatDrafts.h"
#include "state/ChatIndex.h"
#include "state/ChatOutbox.h"
#include "state/ChatPeople.h"
#include "state/ChatRoom.h"
#include "state/ChatTimelines.h"
#include "state/MessageLabels.h"
#include "state/OutboxRecords.h"
#include "state/StoryShelf.h"
#include "util/Gate.h"
#include "util/Time.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <compare>
#include <functional>
#include <memory>
#include <optional>

namespace quillmar {

class MediaCache;


class ChatStore : public QObject {
    Q_OBJECT
public:
    using PlaySound = std::function<void(const QString &name)>;

    ChatStore(ApiClient &api, MediaCache &media, RealtimeSettings realtime = {}, QObject *parent = nullptr);

    // A failed catch-up is retried after min(2n + 1, 10) of these (n: failures in a row).
    static std::chrono::milliseconds syncRetryUnit;
    static constexpr std::chrono::milliseconds kSyncRetryUnit{1000};
    ~ChatStore() override;

    // ---- set by the screens ------------------------------------------------------------------
    // The chat open on screen; the chat screen sets and clears it.
    std::optional<qint64> openChatId;
    // The application's life cycle the store follows while it runs; start-up sets it. Without
    // one the store hears no foreground changes.
    void setAppLifecycle(AppLifecycle *lifecycle) { _appLifecycle = lifecycle; }
    // Replaces the sound player (ChatSounds::play by default).
    void setPlaySound(PlaySound play) { _playSound = std::move(play); }

    // ---- life cycle -------------------------------------------------------------------------
    // Completes when the queued step has run. Starts and stops run one after another; each step
    // reads the latest wish, so a burst of requests ends in the state of the last one.
    QCoro::Task<> start(qint64 userId, const QObject *owner);
    // With an owner that did not make the last start: nothing is queued.
    QCoro::Task<> stop(const QObject *owner = nullptr);
    // Stops for good; the store must not be started again.
    void dispose();
    void reconnectNow();

    // ---- views ------------------------------------------------------------------------------
    std::optional<qint64> myId() const { return _myId; }
    // Listed chats: not archived, and the notes chat or with a last message or a cleared history;
    // pinned first, then newest first, ties by chat id. Shared until the next change.
    const QList<ChatPtr> &chats() const;
    // Every chat, archived and hidden ones included, by chat id.
    const QMap<qint64, ChatPtr> &allChats() const { return _chats.records(); }
    // Archived chats but the notes chat, newest first, ties by chat id.
    const QList<ChatPtr> &archivedChats() const;
    qint64 totalUnread() const;
    QList<UserRef> contacts() const;
    bool showConnecting() const;
    ChatPtr chat(qint64 chatId) const;
    UserRef user(qint64 userId) const;
    ConnectionStatus connectionStatus() const;
    // The listed order's sort key of the chat (archived chats are ordered by it too, pinned
    // rank aside).
    ChatOrderKey orderKey(const Chat &chat) const;
    int generation() const { return _generation; }
    // A catch-up with the service runs.
    bool syncing() const { return _syncing; }

    // ---- rooms ------------------------------------------------------------------------------
    // The room of one chat (see ChatRoom): the same room for every holder while one holds it.
    std::shared_ptr<ChatRoom> room(qint64 chatId);

    // ---- side lists' loading -----------------------------------------------------------------
    QCoro::Task<> loadSuggested();
    QCoro::Task<> loadStories();

    // ---- chat management (ChatStoreManage.cpp) ----------------------------------------------
    // Repeated ids go once, at their first place; requests of at most 1000 ids, one after the
    // other. A failing request stops the run; the ones before it stay applied.
    QCoro::Task<> muteMany(QList<qint64> chatIds, bool muted, std::optional<qint64> forHours = std::nullopt);
    // A folder keeps at most 200 distinct chats; an unknown folder id saves the list unchanged.
    QCoro::Task<> addToFolder(qint64 folderId, QList<qint64> chatIds);
    QCoro::Task<> removeFromFolder(qint64 folderId, qint64 chatId);
    // Saves go out one at a time, in call order; only the answer to the newest save is adopted,
    // so an older answer arriving last never puts an older folder list back.
    QCoro::Task<> saveFolders(QList<ChatFolder> list);
    // Then refreshes every private chat with the user, one after the other.
    QCoro::Task<> block(qint64 userId);
    QCoro::Task<> unblock(qint64 userId);
    // Null when the link filed a join request instead of letting the user in.
    QCoro::Task<ChatPtr> useInvite(QString code);
    QCoro::Task<ChatPtr> openPrivateChat(PublicUser user);
    // A channel the user has not joined, with its newest 60 messages; kept apart from the chats.
    QCoro::Task<ChatPtr> openPreview(ChannelPreview preview);
    // Null when the store stopped while the photo went up (nothing is created then).
    QCoro::Task<ChatPtr> createGroup(QString title, QList<qint64> memberIds, QString description = QString(),
                                     std::optional<QString> photoPath = std::nullopt);
    // An empty username counts as none.
    QCoro::Task<ChatPtr> createChannel(QString title, QString description,
                                       std::optional<QString> photoPath = std::nullopt,
                                       std::optional<QString> username = std::nullopt);
    // The suggested channels stay empty for the rest of the process.
    void hideSuggested();
    QCoro::Task<QList<StickerSetInfo>> loadStickerSets(bool refresh = false);

    // ---- stories (ChatStoreStories.cpp) -----------------------------------------------------
    // Marks the story seen and reports the view; never fails.
    QCoro::Task<> sawStory(Story story);
    // Uploads the song (if any), the overlay and the media, then posts and reloads the stories.
    // `onProgress` hears the media upload's fraction; `widgets` in StoryWidget::toJson form.
    QCoro::Task<> postStory(LocalAttachment media, QString caption, std::optional<StorySong> song,
                            std::function<void(double)> onProgress, QList<QJsonObject> widgets);
    QCoro::Task<> deleteStory(Story story);
    // Nothing happens for a story without a poll.
    QCoro::Task<> voteStory(Story story, qint64 option);

    // ---- bots and typing (ChatStoreMembers.cpp) -----------------------------------------------
    // A bot's description, fetched once per run of the store; fails when the request fails.
    QCoro::Task<BotInfo> botInfo(qint64 botId);
    std::optional<BotInfo> cachedBotInfo(qint64 botId) const;
    // "typing…", or in a group "<first name> is typing…"; none while nobody types.
    std::optional<QString> typingText(qint64 chatId) const;

    // ---- drafts and recent search entries (ChatStoreDrafts.cpp) -------------------------------
    QString draftOf(qint64 chatId) const;
    // The database's failures reach the caller; memory keeps the change.
    QCoro::Task<> rememberFound(FoundEntry entry);
    QCoro::Task<> forgetFound(QString key);
    QCoro::Task<> clearFound();

    // ---- labels: what labels:: reads (names, users, the signed-in user) comes from here ------
    LabelReads labelReads() const;


    // ---- message actions (ChatStoreActions.cpp) ---------------------------------------------
    // Between tries of a forward refused with status 429: the short pause for the first three,
    // the long one after; after forwardTriesLimit pauses the refusal passes on.
    static std::chrono::milliseconds forwardPauseShort;
    static std::chrono::milliseconds forwardPauseLong;
    static constexpr int kForwardPauses = 40;
    // How long a pressed inline button waits for the bot's answer event.
    static std::chrono::milliseconds buttonAnswerWait;

    QCoro::Task<> forward(MessagePtr message, qint64 targetChatId, bool plain = false);
    // Never fails: the outcome tells what happened.
    QCoro::Task<ForwardOutcome> forwardMany(QList<MessagePtr> messages, QList<qint64> targetChatIds, bool plain,
                                            std::function<void(int done)> progress = nullptr);
    QCoro::Task<ChatPtr> openMyNotes();

    // ---- side lists -------------------------------------------------------------------------
    // Recent search entries, newest first, at most 50.
    const QList<FoundEntry> &found() const { return _drafts.found(); }
    const QList<ChatFolder> &folders() const { return _folders; }
    const QList<UnavailableChat> &unavailable() const { return _unavailable; }
    const QList<StoryGroup> &stories() const { return _stories.groups(); }
    // None until loaded.
    const std::optional<QList<StickerSetInfo>> &stickerSets() const { return _stickerSets; }
    const QList<ChannelPreview> &suggested() const { return _suggested; }
    // By client message id, while the upload runs.
    const QHash<QString, double> &uploadProgress() const { return _outbox.progress(); }

Q_SIGNALS:
    // After every change. The signals below say what changed; they come in the same step,
    // before it.
    void changed();
    // The listed order, chats(): ids that became listed, stopped being listed, or changed place
    // (their sort key changed). At most one of each per step; ids in no particular order.
    void chatsInserted(const QList<qint64> &chatIds);
    void chatsRemoved(const QList<qint64> &chatIds);
    void chatsMoved(const QList<qint64> &chatIds);
    // The whole set may have changed (a start, an account switch, contact names republished):
    // read afresh. A stop empties the store without a signal; the next start resets.
    void chatsReset();
    // One chat's record was replaced by a new ChatPtr (listed, archived or hidden). Emitted for
    // every record change, also when the chat moved or became (un)listed, and when it went
    // (chat(id) is then null). Not after chatsReset, which stands for every chat.
    void chatChanged(qint64 chatId);
    // The archived chats' membership or order changed.
    void archivedChanged();
    // Who types in the chat changed (typingText / isTyping). No record changes for typing.
    void typingChanged(qint64 chatId);
    // User records replaced (names, photos, presence).
    void usersChanged(const QList<qint64> &userIds);
    void foldersChanged();
    // A folder save finished (the next waiting one may go).
    void _folderSaveDone();
    void connectionStatusChanged();
    // The side lists of the same names.
    void foundChanged();
    void unavailableChanged();
    void storiesChanged();
    void stickerSetsChanged();
    void suggestedChanged();
    // One upload's fraction appeared, changed or went (uploadProgress).
    void uploadProgressChanged(const QString &clientMsgId);
    // One chat's loaded messages, messages(chatId): keys of messages that appeared (new, paged
    // in), went, or whose record was replaced. A message the service takes changes its key: it
    // goes under the client id and appears under its seq. messagesReset: the chat's list
    // appeared or went as a whole (first loaded, dropped with its chat): read it afresh.
    void messagesInserted(qint64 chatId, const QList<MessageKey> &keys);
    void messagesRemoved(qint64 chatId, const QList<MessageKey> &keys);
    void messagesChanged(qint64 chatId, const QList<MessageKey> &keys);
    void messagesReset(qint64 chatId);
    // The user-facing text of a refused send; delivered after the current step.
    void sendError(const QString &text);
    // Server events whose type begins with "call_", unchanged; delivered after the current step.
    void callEvent(const QJsonObject &event);
    // A desktop notice for a new message: the chat, the message, the text to show, and whether
    // the user lets notices show message texts (off: "New message").
    void desktopNotice(const ChatPtr &chat, const MessagePtr &message, const QString &text, bool showText);
    // Server events the signed-in root answers: the contacts changed elsewhere; the account was
    // banned or its sessions changed; the account was deleted.
    void contactsChanged();
    void sessionChanged();
    void accountDeleted();

protected:
    void notifyListeners();
    // For doubles in tests and benchmarks: puts the record in place of the chat's, as the
    // store's own changes do.
    void replaceChat(ChatPtr chat) { _putChat(std::move(chat)); }

private:
    // A flag change of a chat (archived, starred, pinned): the service first, then the chat it returns.
    QCoro::Task<> _applyFlags(qint64 chatId, ChatFlags flags);
    friend class ChatStoreTestAccess;
    // Hands the service's answers to moves and stops of live locations to takeUpdated.
    friend class LiveLocation;
    // The settings pages' calls: the notification switches, the storage count and clearing.
    friend class StoreSettings;

    struct ButtonWait {
        std::shared_ptr<Gate> gate = std::make_shared<Gate>();
        QJsonObject answer;
    };

    // What asynchronous work remembers of the store's run when it starts: after any wait,
    // current() says whether the store still exists and runs the same generation, so the work
    // may still change it. Every teardown raises the generation.
    class Run {
    public:
        explicit Run(ChatStore *store) : _store(store), _generation(store->_generation) {}
        bool current() const { return _store && _store->_generation == _generation; }
        // The store while it exists, whatever its generation.
        ChatStore *store() const { return _store.data(); }

    private:
        QPointer<ChatStore> _store;
        int _generation;
    };
    static QString seqKey(qint64 chatId, qint64 seq);

    // ---- records: a change copies the record, changes the copy and puts it in place --------
    void _putChat(ChatPtr chat);
    // The changed copy of the chat, now in place; null (nothing changes) for an unknown chat.
    template<typename Change>
    ChatPtr _changeChat(qint64 chatId, Change &&change)
    {
        const ChatPtr known = _chats.value(chatId);
        if (!known)
            return {};
        auto next = std::make_shared<Chat>(*known);
        change(*next);
        _putChat(next);
        return next;
    }
    // The store's current record of this message: its loaded copy, else the chat's last message
    // when that is the same message, else null.
    MessagePtr _currentMessage(const ChatMessage &message) const;
    // Puts the record in place of the message's loaded copy and of the chat's last message when
    // that is the same message (a message not loaded is not added). Returns it.
    MessagePtr _putMessage(MessagePtr message);
    // A copy of the current record of the message (or of `message` itself when the store holds
    // none), changed and put in place.
    template<typename Change>
    MessagePtr _changeMessage(const MessagePtr &message, Change &&change)
    {
        const MessagePtr known = _currentMessage(*message);
        auto next = std::make_shared<ChatMessage>(known ? *known : *message);
        change(*next);
        return _putMessage(next);
    }
    // Emits the step's granular signals.
    void _emitChanges();
    // The room held for the chat, or null.
    std::shared_ptr<ChatRoom> _roomOf(qint64 chatId) const;
    // Tells the rooms whose chat's record changed or went (every room after a reset).
    void _tellRoomsOfChats(const QList<qint64> &chatIds, bool reset);
    friend class ChatRoom;
    // Labels read from this store, for the store's own texts.
    QString firstNameOf(qint64 userId) const { return labels::firstNameOf(labelReads(), userId); }
    QString previewOf(const Chat &chat, const ChatMessage &message) const
    {
        return labels::previewOf(labelReads(), chat, message);
    }
    // ---- one chat's own, reached through its ChatRoom ------------------------------------------
    void setPendingRequests(qint64 chatId, qint64 count);
    // The chat's loaded messages, or an empty list (nothing is created) when none are loaded.
    QList<MessagePtr> messages(qint64 chatId) const;
    MessagePtr findBySeq(qint64 chatId, qint64 seq) const;
    bool ready(qint64 chatId) const { return _messages.contains(chatId); }
    // Completes when the chat's newest stored messages are in memory.
    QCoro::Task<> prime(qint64 chatId);
    // Whether the chat is in memory afterwards; never fails.
    QCoro::Task<bool> ensureChat(qint64 chatId);
    QCoro::Task<> leaveUnavailable(qint64 chatId);
    void markRead(qint64 chatId);
    bool isTyping(qint64 chatId) const;
    // ---- the store's own helpers ------------------------------------------------------------
    void didChangeAppLifecycleState(AppLifecycleState state);
    void noteNotifySettings(const UserSettings &settings);
    void needUsers(const QSet<qint64> &ids);
    // The private chat with the user in memory (never the notes chat), or null.
    ChatPtr privateChatWith(qint64 userId) const;
    // The user's group, never the signed-in user's own; none when there is no such group.
    std::optional<StoryGroup> storyOf(qint64 userId) const;
    // The user-facing text of a refused send's code.
    static QString sendErrorText(const QString &code);
    // A fresh client message id: a random version-4 UUID in its 36-character form.
    static QString newClientMsgId();
    // ---- outbox and sending (ChatStoreSend.cpp) ---------------------------------------------
    // A pending message goes into memory and the database at once, then out as a "send" frame.
    // False when the message could not be made (no store open, no user, an unknown chat or an
    // open channel preview); true otherwise, also for a text of blanks (nothing is sent).
    QCoro::Task<bool> send(qint64 chatId, QString text, SendOptions options = SendOptions());
    QCoro::Task<> retry(MessagePtr message);
    // Removes an unsent message (one without seq) with its outbox files; a running upload of it
    // is cancelled.
    QCoro::Task<> discard(MessagePtr message);
    QCoro::Task<> edit(MessagePtr message, QString text, QJsonArray entities);
    QCoro::Task<> replaceMedia(MessagePtr message, LocalAttachment attachment, QString text,
                               std::optional<QJsonArray> entities = std::nullopt);
    // For everyone; an unsent message is discarded.
    QCoro::Task<> deleteForEveryone(MessagePtr message);
    // Shown at once; the service settles it; a failure of the newest request rolls it back.
    QCoro::Task<> react(MessagePtr message, QString emoji);
    QCoro::Task<> vote(MessagePtr message, QList<qint64> options);
    QCoro::Task<> closePoll(MessagePtr message);
    // The bot's answer ("text", "show_alert", "url"); empty when there is nothing to wait for or
    // no answer came in time.
    QCoro::Task<QJsonObject> pressButton(MessagePtr message, InlineButton button);
    // ---- one chat's own, reached through its ChatRoom ------------------------------------------
    // ChatStoreHistory.cpp
    QCoro::Task<> loadMessages(qint64 chatId);
    // Checks one page against the service and drops what it no longer has. Fails when the
    // request fails.
    QCoro::Task<> refreshPage(qint64 chatId, std::optional<qint64> beforeSeq = std::nullopt, bool force = false);
    // ChatStorePaging.cpp
    // Adds the page below the oldest loaded message; true when older messages were added. A page
    // from the database that does not reach the oldest loaded message is first filled from the
    // service, so the loaded list never runs across a hole.
    QCoro::Task<bool> loadOlder(qint64 chatId);
    // The chat's history is loaded down to the first message this user may see.
    bool historyComplete(qint64 chatId) const;
    // ChatStoreMembers.cpp
    // The chat's members, from the cache unless `refresh`; fails when the request fails.
    QCoro::Task<QList<Member>> members(qint64 chatId, bool refresh = false);
    std::optional<QList<Member>> cachedMembers(qint64 chatId) const;
    // The user types in the chat: at most one frame per chat every 3 seconds.
    void typing(qint64 chatId);
    // The channel post was seen; reported in batches.
    void reportView(qint64 chatId, std::optional<qint64> seq);
    // ChatStoreDrafts.cpp: a text of blanks only removes the draft; any other text is kept as it is.
    void setDraft(qint64 chatId, const QString &text);
    // ChatStoreSend.cpp: a pending file message: shown and stored at once, uploaded with progress, then framed.
    // Completes when the upload and the frame attempt are over; false when nothing was queued (no
    // store open, no user or a chat the store does not know).
    QCoro::Task<bool> sendAttachment(qint64 chatId, LocalAttachment attachment, QString caption = QString(),
                                     std::optional<qint64> replyToSeq = std::nullopt);
    // One request each; the message shows when the service's answer is merged.
    QCoro::Task<> sendGif(qint64 chatId, MediaInfo gif, std::optional<qint64> replyToSeq = std::nullopt);
    QCoro::Task<> sendSticker(qint64 chatId, StickerInfo sticker, std::optional<qint64> replyToSeq = std::nullopt);
    QCoro::Task<> sendInline(qint64 chatId, QString queryId, QString resultId,
                             std::optional<qint64> replyToSeq = std::nullopt);
    QCoro::Task<> sendPoll(qint64 chatId, QString question, QList<QString> options, bool anonymous, bool multiple,
                           bool quiz, std::optional<qint64> correctOption, std::optional<QString> explanation);
    // The message the service made (live-location sharing starts from it).
    QCoro::Task<MessagePtr> sendLocation(qint64 chatId, std::optional<double> accuracy,
                                         std::optional<qint64> livePeriod, double latitude, double longitude);
    QCoro::Task<> shareContact(qint64 chatId);
    // ChatStoreActions.cpp
    QCoro::Task<> deleteForMe(qint64 chatId, QList<MessagePtr> messages);
    QCoro::Task<> pin(qint64 chatId, qint64 seq, bool unpin);
    QCoro::Task<> chooseForBot(qint64 chatId, qint64 chooseRequestId, qint64 chosenChatId);

    // A message changed elsewhere in the application goes the way of a server update.
    QCoro::Task<> takeUpdated(MessagePtr message);
    // The media id of the uploaded group photo.
    QCoro::Task<QString> uploadAvatar(QString path);
    bool notifyPreview() const { return _notifyPreview; }
    QCoro::Task<qint64> storageUsed();
    QCoro::Task<> clearMediaCache();
    QCoro::Task<ChatPtr> comeBack(qint64 chatId);
    // Each asks the service first and changes the store only after it agreed; a refusal passes
    // to the caller (ApiException) and leaves the store as it was.
    QCoro::Task<> mute(qint64 chatId, bool muted, std::optional<qint64> forHours = std::nullopt);
    QCoro::Task<> setArchived(qint64 chatId, bool value);
    QCoro::Task<> setStarred(qint64 chatId, bool value);
    QCoro::Task<> setPinned(qint64 chatId, bool value);
    QCoro::Task<> setMarkedUnread(qint64 chatId, bool value);
    QCoro::Task<> leaveGroup(qint64 chatId);
    QCoro::Task<> deleteChatForMe(qint64 chatId);
    QCoro::Task<> deleteChat(qint64 chatId, std::optional<QString> code = std::nullopt,
                             std::optional<QString> password = std::nullopt);
    QCoro::Task<> clearHistory(qint64 chatId);
    QCoro::Task<ChatPtr> joinChannel(qint64 chatId);
    void closePreview(qint64 chatId);
    // `changes` as ApiClient::updateGroup takes them, except the photo, which the store sets: the
    // empty text with `removePhoto` (even when `photoPath` is given), else the media id of the
    // uploaded `photoPath`, else nothing (unchanged).
    QCoro::Task<> updateGroup(qint64 chatId, GroupChanges changes, std::optional<QString> photoPath = std::nullopt,
                              bool removePhoto = false);
    // The user ids the service did not add.
    QCoro::Task<QList<qint64>> addMembers(qint64 chatId, QList<qint64> userIds);
    QCoro::Task<> removeMember(qint64 chatId, qint64 userId, bool ban);
    QCoro::Task<> setRole(qint64 chatId, qint64 userId, QString role, RoleDetails details = RoleDetails());
    QCoro::Task<> refreshChat(qint64 chatId);
    // ChatStore.cpp
    QCoro::Task<> _queueLifecycle();
    QCoro::Task<> _runQueued(std::shared_ptr<Gate> previous, std::shared_ptr<Gate> mine);
    void _settle();
    void _setup(qint64 userId);
    void _teardown();
    void _onConnection(ConnectionStatus status);
    void _namesChanged();
    void _sweepTyping();
    QCoro::Task<> _primeTop();
    QCoro::Task<> _loadFolders();
    QCoro::Task<> _loadUnavailable();
    QCoro::Task<> _loadNotifySettings();
    static void _sort(QList<MessagePtr> &list) { ChatTimelines::sort(list); }

    // ChatStoreEvents.cpp
    // Frames of the link run one after another in arrival order: a frame waits until the
    // handlers of all frames before it have ended, awaits included.
    void _queueEvent(const QJsonObject &event);
    QCoro::Task<> _drainEvents(Run run);
    QCoro::Task<> _onEvent(QJsonObject event);
    QCoro::Task<> _handleEvent(QJsonObject event);
    QCoro::Task<> _onReceipt(const QJsonObject &event, bool read);
    void _onTyping(const QJsonObject &event);
    void _onMuted(const QJsonObject &event);
    QCoro::Task<> _onReactions(QJsonObject event);
    QCoro::Task<> _onPoll(QJsonObject event);
    QCoro::Task<> _onSendRefused(QJsonObject event);
    QCoro::Task<> _onPresenceRefresh(qint64 userId);
    void _onPresence(const QJsonObject &event);
    void _onButtonAnswer(const QJsonObject &event);
    void _setMuted(const QList<qint64> &chatIds, std::optional<Timestamp> until);

    // ChatStoreSync.cpp
    QCoro::Task<> _onServerMessage(MessagePtr message, bool fromAck = false, bool isUpdate = false);
    static void _keepNewer(const ChatPtr &older, Chat &newer);
    // Puts the service's copy of a chat in place, keeping what only this device knows newer;
    // the record as kept.
    QCoro::Task<ChatPtr> _adoptChat(ChatPtr fetched);
    void _forget(qint64 chatId);
    // Drops the chat's cached members (or one of them) and tells the chat's room.
    void _forgetMembers(qint64 chatId, std::optional<qint64> userId = std::nullopt);
    QCoro::Task<> _removeMessages(qint64 chatId, QList<qint64> seqs);
    void _cleared(qint64 chatId, qint64 seq);
    QCoro::Task<> _sync();
    QCoro::Task<> _syncSteps(Run run);
    void _scheduleSyncRetry();
    QCoro::Task<> _catchUp(ChatPtr chat);
    void _resendPending();
    void _noteLinkReady();
    void _sendReceived(qint64 chatId, qint64 seq);
    void _showNotice(const ChatPtr &chat, const MessagePtr &message);

    // ChatStoreHistory.cpp
    void _prime(qint64 chatId);
    void _mergeIntoMemory(qint64 chatId, const QList<MessagePtr> &messages);
    void _prefetch(const QList<MessagePtr> &messages);

    // ChatStoreUsers.cpp
    void _needUsersFor(const ChatPtr &chat, const QList<MessagePtr> &messages);
    QCoro::Task<> _fetchUsers();
    std::optional<QString> _soundFor(const Chat &chat, const ChatMessage &message, const MessagePtr &match,
                                     bool isUpdate);

    // ChatStoreOutbox.cpp
    bool _sendFrame(const ChatMessage &message);
    QCoro::Task<> _upload(MessagePtr message);
    QCoro::Task<std::optional<QString>> _uploadOverlay(LocalAttachment attachment,
                                                       std::shared_ptr<UploadCancel> cancel = nullptr);

    // ChatStoreSend.cpp
    QCoro::Task<> _awaitStart();
    // Whether an unsent message is still in the outbox: not discarded, and its chat still known.
    bool _stillInOutbox(const ChatMessage &message, const UploadCancel &cancel) const;
    QCoro::Task<MessagePtr> _takeSent(ChatMessage answer, Run run);

    // ChatStoreActions.cpp
    QCoro::Task<> _sendOwnCopy(MessagePtr message, MediaInfo media, qint64 targetChatId);
    QCoro::Task<> _paced(MessagePtr message, qint64 targetChatId, bool plain);

    // ChatStoreManage.cpp: refreshes the private chats with the user, one after the other.
    QCoro::Task<> _refreshPrivateChatsWith(qint64 userId);

    // ChatStoreStories.cpp
    QCoro::Task<> _haveNotes();

    // ChatStorePaging.cpp
    void _historyIsComplete(qint64 chatId);

    // ChatStoreMembers.cpp
    void _rememberUsers(const QList<PublicUser> &users);
    QCoro::Task<> _flushViews();

    // ---- services and links -----------------------------------------------------------------
    ApiClient &_api;
    MediaCache &_media;
    const RealtimeSettings _realtimeSettings;
    PlaySound _playSound;
    std::optional<qint64> _myId;
    std::shared_ptr<LocalDb> _db;
    std::unique_ptr<RealtimeClient> _realtime;
    QMetaObject::Connection _eventsSub;
    QMetaObject::Connection _statusSub;
    QMetaObject::Connection _lifecycleSub;
    QPointer<AppLifecycle> _appLifecycle;
    QList<QJsonObject> _eventQueue; // frames not handled yet, oldest first
    bool _draining = false;         // a drain of _eventQueue runs for this generation
    QTimer _typingSweep;
    int _generation = 0;
    bool _disposed = false;

    // ---- life-cycle queue -------------------------------------------------------------------
    const QObject *_owner = nullptr;
    std::optional<qint64> _wantedUser;
    std::shared_ptr<Gate> _lifecycle; // the tail of the queue

    // ---- presentation and application state -------------------------------------------------
    bool _showConnecting = false;
    quint64 _folderSaves = 0; // saves asked for so far
    bool _folderSaveBusy = false;
    QTimer _connectingTimer;
    bool _resumed = true;
    bool _active = true;
    bool _notifyPrivate = true;
    bool _notifyGroups = true;
    bool _notifyChannels = true;
    bool _notifyPreview = true;

    // ---- the account's data -----------------------------------------------------------------
    ChatIndex _chats;
    QList<ChatFolder> _folders;
    QList<UnavailableChat> _unavailable;
    StoryShelf _stories;
    std::optional<QList<StickerSetInfo>> _stickerSets;
    QList<ChannelPreview> _suggested;
    // The side lists changed in this step (their signals go with the step's others).
    enum SideList { kFound = 1, kFolders = 2, kUnavailable = 4, kStories = 8, kStickerSets = 16, kSuggested = 32 };
    int _sideChanges = 0;
    ChatTimelines _messages;
    QHash<qint64, std::weak_ptr<ChatRoom>> _rooms; // the rooms held, by chat
    ChatDrafts _drafts; // drafts and recent search entries
    ChatPeople _people; // users, typing, members, bot descriptions
    QTimer _usersTimer;
    QHash<qint64, QList<qint64>> _viewsPending;
    QSet<QString> _viewed;
    QTimer _viewsTimer;
    QStringList _sounded; // oldest first, at most 400
    QHash<QString, Timestamp> _pageRefreshed;
    bool _syncing = false;
    QTimer _syncTimer;
    int _syncFailures = 0;
    ChatOutbox _outbox; // uploads under way, silent sends
    QHash<QString, std::shared_ptr<ButtonWait>> _buttonWaits;
    QList<std::pair<QString, QJsonObject>> _earlyAnswers; // oldest first, at most 20
    QHash<qint64, Timestamp> _requestsSetAt;
    QHash<qint64, ChatPtr> _previews;
    bool _suggestedHidden = false;
    std::optional<qint64> _lastUser; // the user of the last set-up: a change of user clears more

    // ---- views of channel posts (ChatStoreMembers.cpp) ----------------------------------------
    QList<qint64> _viewsChats; // the chats of _viewsPending in the order their first view came
    // ---- outbox and message actions (ChatStoreSend.cpp, ChatStoreActions.cpp) ---------------
    // By seqKey: the generation of the newest reaction request and the gate its call opens
    // when it ends.
    QHash<QString, std::pair<int, std::shared_ptr<Gate>>> _reactionChains;
    // By chat: the highest stored seq when a link became ready and its catch-up had not run yet.
    // Live messages of the new link raise the stored maximum before the catch-up reads it; the
    // catch-up starts from here instead, so the gap of the break is fetched.
    QHash<qint64, qint64> _catchUpFloor;
    bool _syncAgain = false; // a link became ready while a catch-up ran
};

} // namespace quillmar
