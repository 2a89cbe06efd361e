/*
 * Converts a message between its object, its JSON form and its database row, merges another copy
 * into one already held, and answers questions about its content. Both row readers share
 * messageFromColumns, which asks for values by position, so the column enum and the name array
 * must stay in step. Fields without a column of their own travel as one JSON text in the "extra"
 * column, built by restOf. Unusable input is reported by throwing json::TypeError or
 * json::FormatError.
 */
#include "models/ChatMessage.h"
#include "models/MessageRow.h"

#include "models/Chat.h"
#include "util/Json.h"
#include "util/SharedWords.h"

#include <QJsonArray>

namespace quillmar {

namespace {

// ---- the row form ------------------------------------------------------------------------

bool isSqlNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

[[noreturn]] void columnFails(const char *column, const char *expected)
{
    throw json::TypeError(QStringLiteral("column \"%1\" is not %2").arg(QLatin1String(column), QLatin1String(expected)).toStdString());
}

// The row form's columns by their place in messageRowColumns().
enum Column { chatIdCol, senderIdCol, clientMsgIdCol, seqCol, textCol, replyToSeqCol, createdAtCol, editedAtCol,
              // columnCount comes last and so equals the number of columns, 14. The assert below
              // compares that count only: swapping two entries in just one of the enum and
              // columnNames still compiles, but values are then read from the wrong column.
              deletedCol, statusCol, kindCol, mediaCol, localCol, extraCol, columnCount };

static_assert(columnCount == messageRowColumnCount);

const char *const columnNames[columnCount] = {
    "chat_id", "sender_id", "client_msg_id", "seq", "text", "reply_to_seq", "created_at",
    "edited_at", "deleted", "status", "kind", "media", "local", "extra",
};

std::optional<qint64> columnIntOrNull(const QVariant &value, const char *column)
{
    if (isSqlNull(value))
        return std::nullopt;
    // The stored type is checked first because QVariant would quietly convert a text such as "12"
    // to 12. Here that throws, as do a double and a bool.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt: return value.toLongLong();
    default: columnFails(column, "an integer");
    }
}

qint64 columnInt(const QVariant &value, const char *column)
{
    if (auto got = columnIntOrNull(value, column))
        return *got;
    columnFails(column, "present (an integer is required)");
}

std::optional<QString> columnTextOrNull(const QVariant &value, const char *column)
{
    if (isSqlNull(value))
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        columnFails(column, "a text");
    return value.toString();
}

QString columnText(const QVariant &value, const char *column)
{
    if (auto got = columnTextOrNull(value, column))
        return *got;
    columnFails(column, "present (a text is required)");
}

// A JSON text this device stored; it must decode to an object.
QJsonObject storedObject(const QString &text, const char *column)
{
    const std::optional<QJsonValue> value = json::parse(text.toUtf8());
    if (!value)
        throw json::FormatError(QStringLiteral("column \"%1\" is not JSON").arg(QLatin1String(column)).toStdString());
    return json::asObject(*value, column);
}

QVariant orSqlNull(const std::optional<qint64> &value)
{
    return value ? QVariant::fromValue<qint64>(*value) : QVariant();
}

QVariant orSqlNull(const std::optional<QJsonObject> &object)
{
    return object ? QVariant(QString::fromUtf8(json::serialize(*object))) : QVariant();
}

} // namespace

QString sendStatusName(SendStatus status)
{
    // These words are stored in rows and in JSON, so renaming one makes sendStatusFromName throw
    // on data saved earlier. Without a default case the compiler can warn about a new enumerator
    // that is not handled.
    switch (status) {
    case SendStatus::pending: return QStringLiteral("pending");
    case SendStatus::sent: return QStringLiteral("sent");
    case SendStatus::failed: return QStringLiteral("failed");
    }
    return QStringLiteral("sent");
}

SendStatus sendStatusFromName(const QString &name, const char *what)
{
    // The list is written out by hand: a status left out of it could be written but not read back.
    // The match is exact, so "Sent" throws, and the error quotes `what` rather than the rejected
    // name.
    for (SendStatus status : {SendStatus::pending, SendStatus::sent, SendStatus::failed}) {
        if (name == sendStatusName(status))
            return status;
    }
    throw json::FormatError(QStringLiteral("\"%1\" is no send status").arg(QLatin1String(what)).toStdString());
}

QString toString(SendStatus status)
{
    return QStringLiteral("SendStatus.") + sendStatusName(status);
}

// ---- the JSON form -------------------------------------------------------------------------

ChatMessage ChatMessage::fromJson(const QJsonObject &json)
{
    ChatMessage message;
    message.chatId = json::requireInt(json, "chat_id");
    message.clientMsgId = json::requireString(json, "client_msg_id");
    message.senderId = json::requireInt(json, "sender_id");
    message.seq = json::optInt(json, "seq");
    message.kind = sharedWord(json::stringOr(json, "kind", message.kind));
    message.text = json::stringOr(json, "text");
    message.replyToSeq = json::optInt(json, "reply_to_seq");
    // Extra has to be read before the creation time, because the imported note lies in it.
    message.extra = json::optObject(json, "extra");

    // An imported message keeps the time it was first written in the other messenger.
    const std::optional<ImportedNote> note = ImportedNote::from(json::orNull(message.extra));
    // With a time in the note, "created_at" is not looked at and may even be missing; otherwise it
    // is required.
    if (note && note->at)
        message.createdAt = *note->at;
    else
        message.createdAt = json::requireTime(json, "created_at");
    message.editedAt = json::optTime(json, "edited_at");

    const bool deleted = json::boolOr(json, "deleted", false);
    const bool restricted = json::boolOr(json, "restricted", false);
    // A restricted message counts as deleted from here on. toJson writes just the combined flag,
    // so reading that back gives a deleted message.
    message.deleted = deleted || restricted;
    message.gone = json::boolOr(json, "gone", false);
    if (auto status = json::optString(json, "status"))
        message.status = sendStatusFromName(*status);

    if (auto media = json::optObject(json, "media"))
        message.media = MediaInfo::fromJson(*media);
    if (auto local = json::optObject(json, "local"))
        message.local = LocalAttachment::fromJson(*local);
    message.views = json::intOr(json, "views", 0);
    if (auto forward = json::optObject(json, "forward"))
        message.forward = ForwardInfo::fromJson(*forward);
    message.keyboard = keyboardFrom(json.value(QLatin1String("markup")));
    message.reactions = ReactionCount::list(json.value(QLatin1String("reactions")));
    message.myReaction = json::optString(json, "my_reaction");
    message.myVotes = json::optIntList(json, "my_votes");
    message.quizAnswer = json::optObject(json, "quiz_answer");
    return message;
}

QJsonObject ChatMessage::withoutLocalState(QJsonObject json)
{
    json.remove(QLatin1String("local"));
    json.remove(QLatin1String("status"));
    return json;
}

ChatMessage ChatMessage::fromServiceJson(const QJsonObject &json)
{
    // Stripping both keys first means that a "status" or "local" in an answer has no effect on the
    // message.
    return fromJson(withoutLocalState(json));
}

QJsonObject ChatMessage::toJson() const
{
    // An optional field without a value is written as null rather than left out. The local
    // attachment and the status are included, so a pending message is still pending when fromJson
    // reads it back.
    return {
        {QStringLiteral("chat_id"), chatId},
        {QStringLiteral("seq"), json::orNull(seq)},
        {QStringLiteral("client_msg_id"), clientMsgId},
        {QStringLiteral("sender_id"), senderId},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("text"), text},
        {QStringLiteral("reply_to_seq"), json::orNull(replyToSeq)},
        {QStringLiteral("created_at"), createdAt.toIso()},
        {QStringLiteral("edited_at"), json::orNull(editedAt)},
        {QStringLiteral("deleted"), deleted},
        {QStringLiteral("media"), media ? QJsonValue(media->toJson()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("local"), local ? QJsonValue(local->toJson()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("status"), sendStatusName(status)},
        {QStringLiteral("views"), views},
        {QStringLiteral("forward"), forward ? QJsonValue(forward->toJson()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("markup"), json::orNull(markupJson())},
        {QStringLiteral("extra"), json::orNull(extra)},
        {QStringLiteral("reactions"), ReactionCount::toJson(reactions)},
        {QStringLiteral("my_reaction"), json::orNull(myReaction)},
        {QStringLiteral("my_votes"), json::orNull(myVotes)},
        {QStringLiteral("quiz_answer"), json::orNull(quizAnswer)},
    };
}

// ---- the row form --------------------------------------------------------------------------

namespace {

// What the "extra" column holds: the message's fields that have no column of their own.
QJsonObject restOf(const ChatMessage &m)
{
    // The message's own extra goes under "x" inside the column that is itself named "extra". A
    // field added here must also be read in messageFromColumns, or it is lost on the next load
    // from the database.
    return {
        {QStringLiteral("views"), m.views},
        {QStringLiteral("forward"), m.forward ? QJsonValue(m.forward->toJson()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("markup"), json::orNull(m.markupJson())},
        {QStringLiteral("x"), json::orNull(m.extra)},
        {QStringLiteral("reactions"), ReactionCount::toJson(m.reactions)},
        {QStringLiteral("my_reaction"), json::orNull(m.myReaction)},
        {QStringLiteral("my_votes"), json::orNull(m.myVotes)},
        {QStringLiteral("quiz_answer"), json::orNull(m.quizAnswer)},
    };
}

// The row form of a message: values in messageRowColumns() order, `column(i)` giving the i-th.
template <class Values>
ChatMessage messageFromColumns(const Values &column)
{
    // `column` may return a temporary or a reference, since the column readers copy the value out
    // before the expression ends. A throw at any step leaves the caller without a half-filled
    // message.
    ChatMessage message;
    message.chatId = columnInt(column(chatIdCol), "chat_id");
    message.senderId = columnInt(column(senderIdCol), "sender_id");
    message.createdAt = Timestamp::fromMsecs(columnInt(column(createdAtCol), "created_at"));
    message.clientMsgId = columnText(column(clientMsgIdCol), "client_msg_id");
    message.text = columnText(column(textCol), "text");
    message.status = sendStatusFromName(columnText(column(statusCol), "status"));
    message.seq = columnIntOrNull(column(seqCol), "seq");
    message.replyToSeq = columnIntOrNull(column(replyToSeqCol), "reply_to_seq");
    if (auto edited = columnIntOrNull(column(editedAtCol), "edited_at"))
        message.editedAt = Timestamp::fromMsecs(*edited);
    // A NULL kind reads as "text", whereas a NULL in the text or status column throws.
    message.kind = sharedWord(columnTextOrNull(column(kindCol), "kind").value_or(QStringLiteral("text")));
    message.deleted = columnInt(column(deletedCol), "deleted") == 1;
    if (auto media = columnTextOrNull(column(mediaCol), "media"))
        message.media = MediaInfo::fromJson(storedObject(*media, "media"));
    if (auto local = columnTextOrNull(column(localCol), "local"))
        message.local = LocalAttachment::fromJson(storedObject(*local, "local"));

    // Rows written before the column existed hold NULL and keep the defaults, and so does the
    // text a message with none of these fields stores (most messages): it is not parsed.
    static const QString plainRest = QString::fromUtf8(json::serialize(restOf(ChatMessage())));
    // plainRest comes from a default message through the same restOf and serializer that toRow
    // uses, so a plain message matches it character for character. A mismatch costs only the
    // parsing, as the fields are then read one by one.
    if (auto extraText = columnTextOrNull(column(extraCol), "extra"); extraText && *extraText != plainRest) {
        const QJsonObject rest = storedObject(*extraText, "extra");
        message.views = json::intOr(rest, "views", 0);
        if (auto forward = json::optObject(rest, "forward"))
            message.forward = ForwardInfo::fromJson(*forward);
        message.keyboard = keyboardFrom(rest.value(QLatin1String("markup")));
        message.extra = json::optObject(rest, "x");
        message.reactions = ReactionCount::list(rest.value(QLatin1String("reactions")));
        message.myReaction = json::optString(rest, "my_reaction");
        message.myVotes = json::optIntList(rest, "my_votes");
        message.quizAnswer = json::optObject(rest, "quiz_answer");
    }
    return message;
}

} // namespace

const QList<QString> &messageRowColumns()
{
    // Built on the first call from columnNames, hence in enum order. A query that selects these
    // names in this order yields rows that messageFromRowValues can read by position.
    static const QList<QString> names = [] {
        QList<QString> list;
        for (const char *name : columnNames)
            list.append(QString::fromLatin1(name));
        return list;
    }();
    return names;
}

DbRow ChatMessage::toRow() const
{
    // Integers are wrapped as qint64, a type columnIntOrNull accepts; a bool for "deleted" handed
    // straight to fromRow would be refused. Times are stored as milliseconds since the epoch, so
    // 1.5 seconds after it becomes 1500.
    return {
        {QStringLiteral("chat_id"), QVariant::fromValue<qint64>(chatId)},
        {QStringLiteral("client_msg_id"), clientMsgId},
        {QStringLiteral("seq"), orSqlNull(seq)},
        {QStringLiteral("sender_id"), QVariant::fromValue<qint64>(senderId)},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("text"), text},
        {QStringLiteral("reply_to_seq"), orSqlNull(replyToSeq)},
        {QStringLiteral("created_at"), QVariant::fromValue<qint64>(createdAt.msecsSinceEpoch())},
        {QStringLiteral("edited_at"), editedAt ? QVariant::fromValue<qint64>(editedAt->msecsSinceEpoch()) : QVariant()},
        {QStringLiteral("deleted"), QVariant::fromValue<qint64>(deleted ? 1 : 0)},
        {QStringLiteral("status"), sendStatusName(status)},
        {QStringLiteral("media"), orSqlNull(media ? std::optional(media->toJson()) : std::nullopt)},
        {QStringLiteral("local"), orSqlNull(local ? std::optional(local->toJson()) : std::nullopt)},
        {QStringLiteral("extra"), QString::fromUtf8(json::serialize(restOf(*this)))},
    };
}

ChatMessage ChatMessage::fromRow(const DbRow &row)
{
    const QList<QString> &names = messageRowColumns();
    return messageFromColumns([&](int i) { return row.value(names[i]); });
}

ChatMessage messageFromRowValues(std::span<const QVariant> values)
{
    // A span does not check its index, so the count is checked first: 13 values throw instead of
    // being read past their end.
    if (values.size() != std::size_t(columnCount))
        throw json::TypeError(QStringLiteral("a message row has %1 columns, not %2").arg(values.size()).arg(int(columnCount)).toStdString());
    return messageFromColumns([&](int i) -> const QVariant & { return values[std::size_t(i)]; });
}

// ---- merging -------------------------------------------------------------------------------

void ChatMessage::mergeFrom(const ChatMessage &other)
{
    // Takes over the other copy's content but leaves chatId, senderId, clientMsgId and local as
    // they are. Nothing here checks which copy is newer, so the caller must pass the newer one.
    seq = other.seq;
    kind = other.kind;
    text = other.text;
    replyToSeq = other.replyToSeq;
    createdAt = other.createdAt;
    editedAt = other.editedAt;
    deleted = other.deleted;
    // A deletion drops the media; otherwise a copy that comes without media leaves the media
    // already held.
    if (other.deleted)
        media.reset();
    else if (other.media)
        media = other.media;
    // The view count does not go down here: 12 merged with 9 stays 12.
    views = std::max(views, other.views);
    forward = other.forward;
    keyboard = other.keyboard;
    reactions = other.reactions;
    if (other.extra)
        extra = other.extra;
    // The three personal fields move together. If the other copy has neither a reaction nor votes,
    // all three stay; if it has just one of them, the other is overwritten with none. An empty
    // vote list counts as present, because the test is for a value, not for its length.
    if (other.myReaction || other.myVotes) {
        myReaction = other.myReaction;
        myVotes = other.myVotes;
        quizAnswer = other.quizAnswer;
    }
    // Set whatever status the other copy has: a merged message counts as sent.
    status = SendStatus::sent;
}

// ---- getters -------------------------------------------------------------------------------

std::optional<QJsonObject> ChatMessage::markupJson() const
{
    if (!keyboard)
        return std::nullopt;
    return keyboardJson(*keyboard);
}

QJsonObject ChatMessage::service() const
{
    // A service message carries its data as JSON in its text. Each call parses it again, and a
    // text that is no JSON object gives an empty object.
    if (!isService())
        return {};
    const std::optional<QJsonValue> value = json::parse(text.toUtf8());
    return value && value->isObject() ? value->toObject() : QJsonObject();
}

std::optional<StoryRef> ChatMessage::storyReply() const
{
    if (!extra)
        return std::nullopt;
    return StoryRef::from(extra->value(QLatin1String("story")));
}

bool ChatMessage::isQuickVideo() const
{
    // Once there is media, its note flag decides alone; the local attachment is asked only without
    // media.
    if (media)
        return media->note;
    return local && local->kind == QLatin1String("note");
}

std::optional<StickerInfo> ChatMessage::sticker() const
{
    if (!extra || !extra->value(QLatin1String("sticker")).isObject())
        return std::nullopt;
    return StickerInfo::fromJson(extra->value(QLatin1String("sticker")).toObject());
}

std::optional<PollData> ChatMessage::poll() const
{
    if (!extra || !extra->value(QLatin1String("poll")).isObject())
        return std::nullopt;
    return PollData::fromJson(extra->value(QLatin1String("poll")).toObject());
}

std::optional<LocationData> ChatMessage::location() const
{
    if (!extra)
        return std::nullopt;
    return LocationData::from(extra->value(QLatin1String("location")));
}

std::optional<ImportedNote> ChatMessage::imported() const
{
    return ImportedNote::from(json::orNull(extra));
}

std::optional<QString> ChatMessage::importedName() const
{
    // Only sender 0 takes a name from the imported note. A message with another sender id gives
    // none, even when it has such a note.
    if (senderId != 0)
        return std::nullopt;
    if (auto note = imported())
        return note->name;
    return std::nullopt;
}

QString ChatMessage::goneLabel() const
{
    return text.isEmpty() ? QStringLiteral("Message deleted") : text;
}

bool stillEditable(const ChatMessage &message, const Chat &chat, const Timestamp &now)
{
    if (chat.notes || chat.type == QLatin1String("channel"))
        return true;
    // 7,200,000,000 microseconds are two hours. In 128 bits, multiplying any 64-bit millisecond
    // value by 1000 cannot overflow.
    constexpr __int128 kWindowMicros = 7'200'000'000;
    const __int128 elapsed = __int128(now.msecsSinceEpoch()) * 1000 + now.microsBelowMs()
                             - (__int128(message.createdAt.msecsSinceEpoch()) * 1000 + message.createdAt.microsBelowMs());
    // The limit is exclusive: one microsecond short of two hours still passes, exactly two hours
    // does not. A creation time ahead of `now` gives a negative span and passes.
    return elapsed < kWindowMicros;
}

} // namespace quillmar
