/*
 * Turns a message into the short text shown for it in one line. previewOf builds on bodyOf, which
 * picks between the gone label, serviceText and mediaLabel joined with the message's own text;
 * serviceText in turn hands calls to callText. Names go through the lookups in LabelReads, with
 * fixed words for the signed-in user and for unknown ones. Service payloads are read by tolerant
 * helpers, so a malformed field falls back to a default wording. ticksFor compares sequence
 * numbers to pick the delivery mark, and ChatStoreLabels::media labels messages that arrive as raw
 * JSON.
 */
#include "state/MessageLabels.h"

#include "util/Duration.h"
#include "util/Json.h"
#include "util/TextUtils.h"

#include <QJsonArray>

#include <cmath>

namespace quillmar {

namespace {

const QString kYou = QStringLiteral("You");
const QString kSomeone = QStringLiteral("Someone");

const PublicUser *cachedUser(const LabelReads &reads, qint64 userId)
{
    return reads.user ? reads.user(userId) : nullptr;
}

// The text before the first blank: "Ann" of "Ann Lee", "" of " Ann".
QString firstPiece(const QString &name)
{
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    return blank < 0 ? name : name.left(blank);
}

// The imported author's name, when the message has a usable one. An imported note whose name
// is empty or not a text has none: the sender then reads as any unknown user.
std::optional<QString> importedNameOf(const ChatMessage &message)
{
    try {
        std::optional<QString> name = message.importedName();
        if (name && !name->isEmpty())
            return name;
    } catch (const json::TypeError &) {
    }
    return std::nullopt;
}

// The emoji of the message's sticker; empty without one or when the sticker data is malformed.
QString stickerEmoji(const ChatMessage &message)
{
    try {
        if (std::optional<StickerInfo> sticker = message.sticker())
            return sticker->emoji;
    } catch (const json::TypeError &) {
    }
    return {};
}

// The kind the labels go by: the media's, else the file being sent's, else the message's own.
QString resolvedKind(const ChatMessage &message)
{
    if (message.media)
        return message.media->kind;
    if (message.local)
        return message.local->kind;
    return message.kind;
}

// Readers of the service payload. The payload comes from another client's message, so a value
// of an unexpected type counts as absent here instead of failing the whole text.
QString payloadText(const QJsonObject &payload, const char *key)
{
    const QJsonValue value = payload.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// True only when the flag is present and equals expected; an absent or non-boolean one matches
// neither value. The caller's choice of expected thus sets the default: callText asks for video to
// be true, so a call without the flag reads as a voice call, while liveStartText asks for false,
// so a live without it reads as plain "a live".
bool payloadFlag(const QJsonObject &payload, const char *key, bool expected)
{
    const QJsonValue value = payload.value(QLatin1String(key));
    return value.isBool() && value.toBool() == expected;
}

// A number with its fraction cut off; 0 when absent, not a number or out of range.
qint64 payloadWhole(const QJsonObject &payload, const char *key)
{
    const QJsonValue value = payload.value(QLatin1String(key));
    if (!value.isDouble())
        return 0;
    if (json::isInteger(value))
        return value.toInteger();
    // A fraction is cut towards zero: 61.9 gives 61 and -0.5 gives 0. The bound lies just under
    // 2^63, about 9.22e18, from which on the cast to qint64 is undefined.
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        return 0;
    return static_cast<qint64>(number);
}

// "Ann", "Ann, Bo, Cy", "Ann, Bo and 2 others"; empty without ids.
QString userList(const LabelReads &reads, const QJsonObject &payload)
{
    QStringList names;
    const QJsonValue users = payload.value(QLatin1String("users"));
    if (users.isArray()) {
        for (const QJsonValue &entry : users.toArray()) {
            if (json::isInteger(entry))
                names.append(labels::nameOf(reads, entry.toInteger()));
        }
    }
    // Three names still show in full, so the shortened form starts at four and its count is at
    // least 2: You, Bo, Cy and Di read "You, Bo and 2 others".
    if (names.size() <= 3)
        return names.join(QLatin1String(", "));
    return names[0] + QLatin1String(", ") + names[1] + QLatin1String(" and ") + QString::number(names.size() - 2)
           + QLatin1String(" others");
}

// "less than a minute", "59 min", "2 h 5 min".
QString liveLength(qint64 minutes)
{
    // Also catches the 0 that payloadWhole gives for a missing length, and negative values.
    if (minutes < 1)
        return QStringLiteral("less than a minute");
    if (minutes < 60)
        return QString::number(minutes) + QLatin1String(" min");
    // 125 minutes give 125 / 60 = 2 and 125 % 60 = 5, so "2 h 5 min"; an exact hour keeps its
    // zero, "1 h 0 min".
    return QString::number(minutes / 60) + QLatin1String(" h ") + QString::number(minutes % 60)
           + QLatin1String(" min");
}

QString liveStartText(const LabelReads &reads, const ChatMessage &message, const QJsonObject &payload)
{
    const Chat *chat = reads.chat ? reads.chat(message.chatId) : nullptr;
    QString start;
    // Channels name no starter. A chat that the lookup does not return takes the other branch and
    // names the sender.
    if (chat && chat->isChannel())
        start = QStringLiteral("A live started");
    else
        start = labels::nameOf(reads, message.senderId) + QLatin1String(" started ")
                + (payloadFlag(payload, "video", false) ? QLatin1String("a voice live") : QLatin1String("a live"));
    QString text = QStringLiteral("🔴 ") + start;
    const QString title = payloadText(payload, "title");
    if (!title.isEmpty())
        text += QStringLiteral(" · ") + title;
    return text;
}

} // namespace

QString toString(Ticks ticks)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when Ticks grows. The return below the switch is for values outside the list.
    switch (ticks) {
    case Ticks::pending:
        return QStringLiteral("Ticks.pending");
    case Ticks::sent:
        return QStringLiteral("Ticks.sent");
    case Ticks::delivered:
        return QStringLiteral("Ticks.delivered");
    case Ticks::read:
        return QStringLiteral("Ticks.read");
    case Ticks::failed:
        return QStringLiteral("Ticks.failed");
    }
    return QStringLiteral("Ticks.?");
}

std::function<const PublicUser *(qint64)> userLookup(const QHash<qint64, UserRef> &users)
{
    return [&users](qint64 id) -> const PublicUser * {
        const auto found = users.constFind(id);
        return found == users.cend() ? nullptr : found->get();
    };
}

// The returned pointer leads into the map's own storage, so use it before the map is next changed:
// an insert can rehash and move the entries.
std::function<const PublicUser *(qint64)> userLookup(const QHash<qint64, PublicUser> &users)
{
    return [&users](qint64 id) -> const PublicUser * {
        const auto found = users.constFind(id);
        return found == users.cend() ? nullptr : &*found;
    };
}

std::function<const Chat *(qint64)> chatLookup(const QHash<qint64, ChatPtr> &chats)
{
    return [&chats](qint64 id) -> const Chat * {
        const auto found = chats.constFind(id);
        return found == chats.cend() ? nullptr : found->get();
    };
}

std::function<const Chat *(qint64)> chatLookup(const QHash<qint64, Chat> &chats)
{
    return [&chats](qint64 id) -> const Chat * {
        const auto found = chats.constFind(id);
        return found == chats.cend() ? nullptr : &*found;
    };
}

namespace labels {

QString nameOf(const LabelReads &reads, qint64 userId, bool you)
{
    // Tested before the cache, so the signed-in user reads as "You" even when not cached. With you
    // false, that user is looked up like any other.
    if (you && userId == reads.myId)
        return kYou;
    if (const PublicUser *user = cachedUser(reads, userId))
        return user->displayName();
    return kSomeone;
}

QString firstNameOf(const LabelReads &reads, qint64 userId)
{
    if (userId == reads.myId)
        return kYou;
    const PublicUser *user = cachedUser(reads, userId);
    return firstPiece(user ? user->displayName() : kSomeone);
}

QString senderName(const LabelReads &reads, const ChatMessage &message, bool you)
{
    // The imported name wins over the sender id, so an imported message whose senderId is the
    // signed-in user shows its author rather than "You", whatever the you argument says.
    if (std::optional<QString> imported = importedNameOf(message))
        return *imported;
    return nameOf(reads, message.senderId, you);
}

QString mediaLabel(const ChatMessage &message)
{
    const QString kind = resolvedKind(message);
    const MediaInfo *media = message.media ? &*message.media : nullptr;
    const LocalAttachment *local = message.local ? &*message.local : nullptr;

    if (kind == QLatin1String("photo"))
        return QStringLiteral("📷 Photo");
    if (kind == QLatin1String("note") || kind == QLatin1String("video")) {
        // Comes before the animated test, so a quick video never reads as a GIF.
        if (message.isQuickVideo()) {
            // The media's length is preferred; the local attachment supplies it when the media is
            // absent or has none. With neither, the brackets are left out.
            std::optional<qint64> duration = media ? media->durationMs : std::nullopt;
            if (!duration && local)
                duration = local->durationMs;
            QString label = QStringLiteral("📹 Quick video");
            if (duration)
                label += QLatin1String(" (") + formatDuration(duration) + QLatin1Char(')');
            return label;
        }
        if (media && media->animated)
            return QStringLiteral("GIF");
        return QStringLiteral("🎬 Video");
    }
    if (kind == QLatin1String("voice")) {
        QString label = QStringLiteral("🎤 Voice message");
        if (media && media->durationMs)
            label += QLatin1String(" (") + formatDuration(media->durationMs) + QLatin1Char(')');
        return label;
    }
    if (kind == QLatin1String("file")) {
        QString name;
        if (media && !media->name.isEmpty())
            name = media->name;
        else if (local && !local->name.isEmpty())
            name = local->name;
        else
            name = QStringLiteral("File");
        return QStringLiteral("📎 ") + name;
    }
    if (kind == QLatin1String("sticker"))
        return (stickerEmoji(message) + QLatin1String(" Sticker")).trimmed();
    if (kind == QLatin1String("poll"))
        return QStringLiteral("📊 Poll");
    // An empty result is an answer, not an error: bodyOf then shows the message text.
    return {};
}

QString callText(const LabelReads &reads, const ChatMessage &message)
{
    const QJsonObject payload = message.service();
    // The call message's sender counts as the caller, so the same message reads "Outgoing" on one
    // side and "Incoming" on the other.
    const bool outgoing = message.senderId == reads.myId;
    const QString word = payloadFlag(payload, "video", true) ? QStringLiteral("video call") : QStringLiteral("voice call");
    const QString reason = payloadText(payload, "reason");

    if (reason == QLatin1String("completed")) {
        // Whole minutes and two-digit seconds; a negative length reads as none.
        const qint64 seconds = std::max<qint64>(0, payloadWhole(payload, "duration"));
        // 65 seconds give "1:05". Hours are not split off: 3605 seconds give "60:05".
        const QString length = QString::number(seconds / 60) + QLatin1Char(':') + two(int(seconds % 60));
        return QStringLiteral("📞 ") + (outgoing ? QLatin1String("Outgoing") : QLatin1String("Incoming"))
               + QLatin1Char(' ') + word + QStringLiteral(" · ") + length;
    }
    // The conditional's last branch takes in the whole sum, so word is added for the incoming side
    // only: "Call declined" against "Declined video call".
    if (reason == QLatin1String("declined"))
        return outgoing ? QStringLiteral("📞 Call declined") : QStringLiteral("📞 Declined ") + word;
    if (reason == QLatin1String("busy"))
        return outgoing ? QStringLiteral("📞 Busy") : QStringLiteral("📞 Missed ") + word;
    if (reason == QLatin1String("failed"))
        return QStringLiteral("📞 Call failed");
    return outgoing ? QStringLiteral("📞 No answer") : QStringLiteral("📞 Missed ") + word;
}

QString serviceText(const LabelReads &reads, const ChatMessage &message)
{
    const QJsonObject payload = message.service();
    const QString action = payloadText(payload, "action");
    // A lambda, so the name is looked up only for actions that mention the actor.
    const auto actor = [&] { return nameOf(reads, message.senderId); };

    if (action == QLatin1String("create"))
        return actor() + QStringLiteral(" created the group «") + payloadText(payload, "title") + QStringLiteral("»");
    if (action == QLatin1String("create_channel"))
        return QStringLiteral("Channel created");
    if (action == QLatin1String("add"))
        return actor() + QLatin1String(" added ") + userList(reads, payload);
    if (action == QLatin1String("remove"))
        return actor() + QLatin1String(" removed ") + userList(reads, payload);
    if (action == QLatin1String("leave"))
        return actor() + QLatin1String(" left the group");
    if (action == QLatin1String("join"))
        return actor() + QLatin1String(" joined using an invite link");
    if (action == QLatin1String("imported"))
        return actor() + QStringLiteral(" brought in this chat's history from WhatsApp");
    if (action == QLatin1String("joined"))
        return actor() + QLatin1String(" joined ") + QLatin1String("Quillmar");
    if (action == QLatin1String("title"))
        return actor() + QStringLiteral(" renamed the group to «") + payloadText(payload, "title") + QStringLiteral("»");
    if (action == QLatin1String("photo")) {
        return actor()
               + (payloadFlag(payload, "removed", true) ? QLatin1String(" removed the group photo")
                                                        : QLatin1String(" changed the group photo"));
    }
    if (action == QLatin1String("live_start"))
        return liveStartText(reads, message, payload);
    if (action == QLatin1String("live_end"))
        return QStringLiteral("The live ended · ") + liveLength(payloadWhole(payload, "minutes"));
    if (action == QLatin1String("call"))
        return callText(reads, message);
    // An action not listed above, or a missing one, still gets a readable line.
    return QStringLiteral("Group updated");
}

QString bodyOf(const LabelReads &reads, const ChatMessage &message)
{
    // Deletion is tested first, so a deleted service or media message shows only the gone label.
    if (message.deleted)
        return message.goneLabel();
    if (message.isService())
        return serviceText(reads, message);

    QString label;
    if (message.media || message.local || message.kind == QLatin1String("sticker")
        || message.kind == QLatin1String("poll"))
        label = mediaLabel(message);
    if (label.isEmpty())
        return message.text;
    if (message.text.isEmpty())
        return label;
    // A voice message's or a quick video's caption never shows in one line.
    if (resolvedKind(message) == QLatin1String("voice") || message.isQuickVideo())
        return label;
    // A poll's text takes the place of the word "Poll"; the kinds that reach the last line keep
    // their label and put the text after it.
    if (message.kind == QLatin1String("poll"))
        return QStringLiteral("📊 ") + message.text;
    return label + QLatin1Char(' ') + message.text;
}

QString previewOf(const LabelReads &reads, const Chat &chat, const ChatMessage &message)
{
    const QString body = bodyOf(reads, message);
    // Service texts name the actor themselves where they need one, and the gone label stands
    // alone, so neither gets a name in front.
    if (!chat.isGroup() || message.deleted || message.isService())
        return body;
    const std::optional<QString> imported = importedNameOf(message);
    const QString first = imported ? firstPiece(*imported) : firstNameOf(reads, message.senderId);
    return first + QLatin1String(": ") + body;
}

Ticks ticksFor(const Chat &chat, const ChatMessage &message)
{
    if (message.status == SendStatus::failed)
        return Ticks::failed;
    // The missing-seq test also protects the comparisons below, which dereference the optional.
    if (message.status == SendStatus::pending || !message.seq)
        return Ticks::pending;
    if (chat.notes)
        return Ticks::read;
    // The peer's marks are high-water numbers that cover earlier messages too. With read at 7 and
    // delivered at 9, seq 7 is read, 8 and 9 are delivered and 10 is sent. Read is tested first,
    // or a message under both marks would show as merely delivered.
    if (chat.peerLastReadSeq >= *message.seq)
        return Ticks::read;
    if (chat.peerLastDeliveredSeq >= *message.seq)
        return Ticks::delivered;
    return Ticks::sent;
}

} // namespace labels

// Narrower than labels::mediaLabel: no lengths, stickers, polls, GIFs or quick videos. A kind that
// is not a string becomes empty text, matches no case and gives an empty label.
QString ChatStoreLabels::media(const QJsonObject &message)
{
    const QJsonValue kindValue = message.value(QLatin1String("media_kind"));
    const QString kind = kindValue.isString() ? kindValue.toString() : QString();
    if (kind == QLatin1String("photo"))
        return QStringLiteral("📷 Photo");
    if (kind == QLatin1String("video"))
        return QStringLiteral("🎬 Video");
    if (kind == QLatin1String("voice"))
        return QStringLiteral("🎤 Voice message");
    if (kind == QLatin1String("file")) {
        const QJsonValue name = message.value(QLatin1String("media_name"));
        return QStringLiteral("📎 ") + (name.isString() ? name.toString() : QStringLiteral("File"));
    }
    return {};
}

} // namespace quillmar
