#pragma once
// One open chat: the handle a view of the chat holds, got from ChatStore::room(chatId). Every
// holder of the same chat shares one room; it lives while someone holds it (the store keeps no
// room alive). The room owns the chat's side of the store: its loaded messages and paging,
// sending, message actions, typing, members and draft, and says what changed in that chat alone
// through its own signals, so a view never filters the store's signals by chat id.
//
// The room reads and changes the store's records: the timeline stays in the store's memory and
// the account's database as before, and frames for a chat reach its room as the store handles
// them, in arrival order. A frame for a chat nobody holds a room of changes the store and the
// database only. When the chat goes (deleted, left), the room says chatRemoved once; it stays a
// valid handle whose reads are empty and whose operations do nothing.

#include "api/ChatChanges.h"
#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "models/Member.h"
#include "state/ChatTimelines.h"
#include "state/OutboxRecords.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class ChatStore;

class ChatRoom : public QObject {
    Q_OBJECT
public:
    qint64 id() const { return _chatId; }
    // The chat's record; null once it went.
    ChatPtr chat() const;
    // The store the room belongs to (null after the store went).
    ChatStore *store() const { return _store.data(); }
    // The chat went: the room says no more.
    bool removed() const { return _removed; }

    // ---- timeline and paging ------------------------------------------------------------
    // The loaded messages, oldest first; empty while none are loaded.
    QList<MessagePtr> messages() const;
    MessagePtr findBySeq(qint64 seq) const;
    // The chat's messages are in memory.
    bool ready() const;
    // Completes when the newest stored messages are in memory.
    QCoro::Task<> prime();
    QCoro::Task<> loadMessages();
    // Checks one page against the service and drops what it no longer has.
    QCoro::Task<> refreshPage(std::optional<qint64> beforeSeq = std::nullopt, bool force = false);
    // Adds the page below the oldest loaded message; true when older messages were added.
    QCoro::Task<bool> loadOlder();
    bool historyComplete() const;

    // ---- reading --------------------------------------------------------------------------
    void markRead();
    // A channel post was seen; reported in batches.
    void reportView(std::optional<qint64> seq);

    // ---- typing, members, draft ---------------------------------------------------------------
    // The user types here: at most one frame every 3 seconds.
    void typing();
    // "typing…", or in a group "<first name> is typing…"; none while nobody types.
    std::optional<QString> typingText() const;
    bool isTyping() const;
    // The members, from the cache unless `refresh`; fails when the request fails.
    QCoro::Task<QList<Member>> members(bool refresh = false);
    std::optional<QList<Member>> cachedMembers() const;
    QString draft() const;
    // A text of blanks only removes the draft; any other text is kept as it is.
    void setDraft(const QString &text);

    // ---- managing the chat ------------------------------------------------------------------
    // Whether the chat is in memory afterwards (fetched when it was not); never fails.
    QCoro::Task<bool> ensure();
    // Leaves a chat the user can no longer open (one of the store's unavailable chats).
    QCoro::Task<> leaveUnavailable();
    // Each asks the service first and changes the chat only after it agreed; a refusal passes
    // to the caller (ApiException) and leaves the chat as it was.
    QCoro::Task<> refresh();
    QCoro::Task<> mute(bool muted, std::optional<qint64> forHours = std::nullopt);
    QCoro::Task<> setArchived(bool value);
    QCoro::Task<> setStarred(bool value);
    QCoro::Task<> setPinned(bool value);
    QCoro::Task<> setMarkedUnread(bool value);
    QCoro::Task<> leaveGroup();
    QCoro::Task<> deleteChat(std::optional<QString> code = std::nullopt, std::optional<QString> password = std::nullopt);
    QCoro::Task<> deleteChatForMe();
    // Back into a chat the user left but still owns: the store takes the chat into its list.
    QCoro::Task<ChatPtr> comeBack();
    QCoro::Task<> clearHistory();
    QCoro::Task<ChatPtr> joinChannel();
    // A channel preview of this chat is closed.
    void closePreview();
    // `changes` as ApiClient::updateGroup takes them, except the photo, which the store sets: the
    // empty text with `removePhoto` (even when `photoPath` is given), else the media id of the
    // uploaded `photoPath`, else nothing (unchanged).
    QCoro::Task<> updateGroup(GroupChanges changes, std::optional<QString> photoPath = std::nullopt,
                              bool removePhoto = false);
    // The user ids the service did not add.
    QCoro::Task<QList<qint64>> addMembers(QList<qint64> userIds);
    QCoro::Task<> removeMember(qint64 userId, bool ban);
    QCoro::Task<> setRole(qint64 userId, QString role, RoleDetails details = RoleDetails());

    // ---- sending --------------------------------------------------------------------------
    // As ChatStore's sending did: a pending message goes into memory and the database at once,
    // then out; false when no message could be made.
    QCoro::Task<bool> send(QString text, SendOptions options = SendOptions());
    QCoro::Task<bool> sendAttachment(LocalAttachment attachment, QString caption = QString(),
                                     std::optional<qint64> replyToSeq = std::nullopt);
    QCoro::Task<> sendGif(MediaInfo gif, std::optional<qint64> replyToSeq = std::nullopt);
    QCoro::Task<> sendSticker(StickerInfo sticker, std::optional<qint64> replyToSeq = std::nullopt);
    QCoro::Task<> sendInline(QString queryId, QString resultId, std::optional<qint64> replyToSeq = std::nullopt);
    QCoro::Task<> sendPoll(QString question, QList<QString> options, bool anonymous, bool multiple, bool quiz,
                           std::optional<qint64> correctOption, std::optional<QString> explanation);
    // The message the service made (live-location sharing starts from it).
    QCoro::Task<MessagePtr> sendLocation(std::optional<double> accuracy, std::optional<qint64> livePeriod,
                                         double latitude, double longitude);
    QCoro::Task<> shareContact();

    QCoro::Task<> retry(MessagePtr message);
    // Removes an unsent message with its outbox files; a running upload of it is cancelled.
    QCoro::Task<> discard(MessagePtr message);

    // ---- message actions (on messages of this chat) ---------------------------------------
    QCoro::Task<> edit(MessagePtr message, QString text, QJsonArray entities);
    QCoro::Task<> replaceMedia(MessagePtr message, LocalAttachment attachment, QString text,
                               std::optional<QJsonArray> entities = std::nullopt);
    // For everyone; an unsent message is discarded.
    QCoro::Task<> deleteForEveryone(MessagePtr message);
    QCoro::Task<> deleteForMe(QList<MessagePtr> messages);
    // Shown at once; the service settles it; a failure of the newest request rolls it back.
    QCoro::Task<> react(MessagePtr message, QString emoji);
    QCoro::Task<> vote(MessagePtr message, QList<qint64> options);
    QCoro::Task<> closePoll(MessagePtr message);
    // The bot's answer ("text", "show_alert", "url"); empty when there is nothing to wait for or
    // no answer came in time.
    QCoro::Task<QJsonObject> pressButton(MessagePtr message, InlineButton button);
    QCoro::Task<> pin(qint64 seq, bool unpin);
    QCoro::Task<> chooseForBot(qint64 chooseRequestId, qint64 chosenChatId);

Q_SIGNALS:
    // The loaded messages: keys that appeared (new, paged in), went, or whose record was
    // replaced (one signal per message); messagesReset: read the list afresh.
    void messagesInserted(const QList<MessageKey> &keys);
    void messagesRemoved(const QList<MessageKey> &keys);
    void messageChanged(const MessageKey &key);
    void messagesReset();
    // The chat's record was replaced (chat() is the new one).
    void chatChanged();
    // Who types here changed.
    void typingChanged();
    // The cached members were replaced.
    void membersChanged();
    void draftChanged();
    // The chat went; said once, and the room says nothing more.
    void chatRemoved();

private:
    friend class ChatStore;
    ChatRoom(ChatStore &store, qint64 chatId);

    QPointer<ChatStore> _store;
    const qint64 _chatId;
    bool _seen = false; // the store had the chat's record while the room lived
    bool _removed = false;
};

} // namespace quillmar
