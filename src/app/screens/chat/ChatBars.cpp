/*
 * Decides the texts and kinds of the chat's bars from plain inputs, without widgets or stored
 * state. Each choice is a chain of early returns, so the order of the tests is the order of
 * precedence. The screen asks again on each refresh and compares or hands on the result.
 */
#include "screens/chat/ChatBars.h"

#include "screens/chat/list/MessageList.h"
#include "screens/chat/list/MessageRules.h"
#include "util/TextUtils.h"

#include <QLocale>

namespace quillmar::chat {

Subtitle chatSubtitle(const SubtitleInputs &in)
{
    const Chat &chat = in.chat;
    if (in.connecting)
        return {QStringLiteral("connecting\u2026")};
    if (in.typing && !in.typing->isEmpty())
        return {*in.typing, true};
    // Above the lines for a single peer, so a group or channel shows its size and not a presence.
    if (chat.isChannel() || chat.isGroup())
        return {chat.sizeLine()};
    if (chat.notes)
        return {QStringLiteral("only you see this")};
    if (isOfficial(chat))
        return {QStringLiteral("service notifications")};
    if (chat.isBotChat())
        return {QStringLiteral("bot")};
    if (!chat.peer)
        return {};
    // The colour leaves out a hidden presence, as presenceText does, so "last seen recently" is
    // not drawn as online.
    return {presenceText(*chat.peer, in.now), chat.peer->online && !chat.peer->presenceHidden};
}

BottomBar bottomBarOf(const BottomBarInputs &in)
{
    using Kind = BottomBar::Kind;
    const Chat &chat = in.chat;
    if (chat.iBlocked)
        return {Kind::blocked, QStringLiteral("You blocked this person \u00B7 UNBLOCK")};
    if (isOfficial(chat))
        return {Kind::official, QStringLiteral("Official Quillmar notifications. Replies are not read here.")};
    // A waiting start parameter brings the button back even after the user has written here, and
    // it then says "Start". "Restart" needs messages in the chat, none of them the user's, and no
    // parameter waiting.
    if (chat.isBotChat() && (in.startPending || !in.sentHere))
        return {Kind::botStart,
                in.hasMessages && !in.startPending ? QStringLiteral("Restart") : QStringLiteral("Start")};
    // An admin of a channel skips this block and gets the composer or the no-sending bar by the
    // permission test below.
    if (chat.isChannel() && !chat.isAdmin()) {
        if (chat.preview)
            return {Kind::join, in.joining ? QStringLiteral("JOINING\u2026") : QStringLiteral("JOIN CHANNEL")};
        return {Kind::mute, chat.muted() ? QStringLiteral("UNMUTE") : QStringLiteral("MUTE")};
    }
    // An edit keeps the composer even without the right to send.
    if (!chat.canSend() && !in.editing) {
        // The text about being stopped is for a restricted user in a chat where others may send;
        // when only admins may send, that reason is given instead.
        if (!chat.restricted || chat.onlyAdminsSend)
            return {Kind::noSending,
                    chat.isAdmin() ? QStringLiteral("You are an admin here, but sending messages is not one of your permissions")
                                   : QStringLiteral("Only admins can send messages in this group")};
        return {Kind::noSending, QStringLiteral("An admin has stopped you from sending messages here")};
    }
    return {};
}

std::optional<ReplyKeyboard> replyKeyboardIn(const QList<MessagePtr> &messages, qint64 myId,
                                             const std::function<bool(qint64)> &knownBot, const QString &dismissedKey)
{
    // With 250 messages the scan covers indexes 249 down to 50; with 30 the difference is negative
    // and the bound becomes 0.
    const qsizetype stop = std::max<qsizetype>(0, messages.size() - replyKeyboardScan);
    for (qsizetype i = messages.size(); i-- > stop;) {
        const ChatMessage &m = *messages[i];
        if (m.senderId == myId || m.deleted || !m.extra)
            continue;
        const QJsonValue keyboard = m.extra->value(QLatin1String("reply_keyboard"));
        if (!keyboard.isObject())
            continue;
        // Only a bot may put keys under the user's composer: anyone else's is passed over.
        if (!knownBot || !knownBot(m.senderId))
            continue;
        const QJsonObject object = keyboard.toObject();
        const QJsonValue rows = object.value(QLatin1String("rows"));
        // Ends the whole scan rather than passing on, so a dismissed keyboard does not uncover an
        // older one.
        if (!rows.isArray() || (!dismissedKey.isEmpty() && messageKey(m) == dismissedKey))
            return std::nullopt;
        ReplyKeyboard out;
        out.message = messages[i];
        out.oneTime = object.value(QLatin1String("one_time")).toBool();
        for (const QJsonValue &row : rows.toArray()) {
            if (!row.isArray())
                continue;
            QJsonArray keys;
            for (const QJsonValue &key : row.toArray())
                if (key.isObject())
                    keys.append(key);
            out.rows.append(keys);
        }
        return out;
    }
    return std::nullopt;
}

QString presenceText(const Peer &peer, const QDateTime &now)
{
    if (peer.presenceHidden)
        return QStringLiteral("last seen recently");
    if (peer.online)
        return QStringLiteral("online");
    if (!peer.lastSeenAt)
        return QStringLiteral("last seen recently");
    const QDateTime seen = peer.lastSeenAt->dateTime();
    // Whole minutes, rounded down: 59 min 59 s gives 59. A time slightly ahead of `now` gives zero
    // or less and reads "just now". Being under an hour comes before the day, so 23:50 seen at
    // 0:10 is "20 min ago", not yesterday.
    const qint64 minutes = seen.msecsTo(now) / 60000;
    if (minutes < 1)
        return QStringLiteral("last seen just now");
    if (minutes < 60)
        return QStringLiteral("last seen %1 min ago").arg(minutes);
    const QString label = dayLabel(seen, now);
    if (label == QLatin1String("Today"))
        return QStringLiteral("last seen today at ") + clock12(seen.toLocalTime());
    if (label == QLatin1String("Yesterday"))
        return QStringLiteral("last seen yesterday at ") + clock12(seen.toLocalTime());
    return QStringLiteral("last seen ") + label;
}

QString shortDate(const QDateTime &time, const QDateTime &now)
{
    const QDate day = time.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return clock12(time.toLocalTime());
    // The month name is English whatever the system's locale.
    if (day.year() == today.year())
        return QString::number(day.day()) + QLatin1Char(' ') + QLocale(QLocale::English).monthName(day.month(), QLocale::ShortFormat);
    // The year is not padded: 2025 gives 25, 2009 gives 9.
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year() % 100);
}

} // namespace quillmar::chat
