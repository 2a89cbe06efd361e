#pragma once
// One message of one chat. It has three forms: the JSON form the service sends (and in which a
// chat's last message is stored inside the chat's JSON), the row form of the local database's
// messages table, and the memory form, which adds `arrivedAt` and holds `gone`.
//
// Before the service accepts a message it has no `seq` and is named by (chatId, senderId,
// clientMsgId); afterwards by chatId and seq. The chat store shares messages as immutable
// snapshots (MessagePtr): its loaded list and the chat's lastMessage hold the same record, and a
// change makes a new record that replaces it in both. chatId, clientMsgId and senderId stay the
// same across a message's records.

#include "models/ForwardInfo.h"
#include "models/InlineButton.h"
#include "models/LocationData.h"
#include "models/MediaInfo.h"
#include "models/PollData.h"
#include "models/ReactionCount.h"
#include "models/StickerInfo.h"
#include "models/Story.h"
#include "util/Time.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace quillmar {

class Chat;

enum class SendStatus { pending, sent, failed };

// The bare name written in both stored forms: "pending", "sent", "failed".
QString sendStatusName(SendStatus status);
// Throws json::FormatError for any other text.
SendStatus sendStatusFromName(const QString &name, const char *what = "status");
// "SendStatus.pending", ... for diagnostics.
QString toString(SendStatus status);

// A row of the local database: column name to value; SQL NULL is a null QVariant, INTEGER a
// qint64, TEXT a QString.
using DbRow = QVariantMap;

class ChatMessage {
public:
    qint64 chatId = 0;
    QString clientMsgId;
    qint64 senderId = 0; // 0 for an imported message whose author is known only by name
    std::optional<qint64> seq;
    QString kind = QStringLiteral("text");
    QString text; // a service message: a JSON object in text form; a poll: its question
    std::optional<qint64> replyToSeq;
    Timestamp createdAt;
    std::optional<Timestamp> editedAt;
    bool deleted = false; // deleted, or withheld by the service
    bool gone = false;    // no longer exists for this user; never kept
    SendStatus status = SendStatus::sent;
    std::optional<MediaInfo> media;
    std::optional<LocalAttachment> local; // the file this device is still sending
    std::optional<Timestamp> arrivedAt;   // memory only: appeared in this run of the client
    qint64 views = 0;
    std::optional<ForwardInfo> forward;
    std::optional<InlineKeyboard> keyboard;
    std::optional<QJsonObject> extra; // "entities", "story", "sticker", "poll", "location", ...
    QList<ReactionCount> reactions;
    std::optional<QString> myReaction;
    std::optional<QList<qint64>> myVotes;
    std::optional<QJsonObject> quizAnswer;

    // Faithful to the JSON form, "local" and "status" included: this device's own stored JSON
    // reads back through it. Throws json::TypeError on a missing or mistyped key and
    // json::FormatError on a time that does not parse or an unknown status.
    static ChatMessage fromJson(const QJsonObject &json);
    // A copy of the message as the service sent it: "local" and "status" are this device's own
    // state, so a service copy never carries them (it is sent and has no local file). Every
    // API answer and realtime event that carries a message reads it through this.
    static QJsonObject withoutLocalState(QJsonObject json);
    static ChatMessage fromServiceJson(const QJsonObject &json);
    QJsonObject toJson() const;

    DbRow toRow() const;
    // Throws json::TypeError on a missing or mistyped column and json::FormatError on an
    // unknown status or a stored JSON text that does not decode.
    static ChatMessage fromRow(const DbRow &row);

    // Takes the service's newer copy of this same message.
    void mergeFrom(const ChatMessage &other);

    std::optional<QJsonObject> markupJson() const;
    bool isService() const { return kind == QLatin1String("service"); }
    // The payload of a service message; an empty object otherwise or when it does not decode.
    QJsonObject service() const;
    std::optional<StoryRef> storyReply() const;
    bool isQuickVideo() const;
    // These read `extra` anew on every call. sticker and poll throw like their fromJson on a
    // malformed object; the others yield nullopt.
    std::optional<StickerInfo> sticker() const;
    std::optional<PollData> poll() const;
    std::optional<LocationData> location() const;
    std::optional<ImportedNote> imported() const;
    std::optional<QString> importedName() const;
    QString goneLabel() const;

    bool operator==(const ChatMessage &) const = default;
};

using MessagePtr = std::shared_ptr<const ChatMessage>;

// Whether the signed-in user may still edit an own message in that chat: always in the notes
// chat and in channels, elsewhere for less than two hours after it was sent.
bool stillEditable(const ChatMessage &message, const Chat &chat, const Timestamp &now = Timestamp::now());

} // namespace quillmar
