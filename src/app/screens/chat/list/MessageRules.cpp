/*
 * Stateless rules that read a message, a chat, an event or a number and return an answer, keeping
 * nothing between calls except constant tables and compiled patterns. Run grouping rests on
 * sender, imported author and creation time. The reply and official-account checks combine flags
 * of the chat. The text helpers return an empty optional when there is nothing to show, so callers
 * must test the result before using it.
 */
#include "screens/chat/list/MessageRules.h"

#include <QMouseEvent>
#include <QRegularExpression>

#include <array>

namespace quillmar::chat {

QString messageKey(const ChatMessage &message)
{
    return QString::number(message.senderId) + QLatin1Char(':') + message.clientMsgId;
}

bool madeFromTouch(const QMouseEvent &event)
{
    return event.source() != Qt::MouseEventNotSynthesized;
}

namespace {

// The author's name in the other messenger of an imported message, whoever imported it.
std::optional<QString> importedAuthor(const ChatMessage &message)
{
    // Only the name leaves the note. Two messages that were not imported both give an empty
    // optional, which compares equal, so ordinary messages of one sender still join.
    if (auto note = message.imported())
        return note->name;
    return std::nullopt;
}

} // namespace

bool together(const Neighbour &neighbour, const ChatMessage &message)
{
    const ChatMessage *other = neighbour.message;
    if (!other || neighbour.isDayLabel)
        return false;
    if (other->isService() || message.isService())
        return false;
    if (other->senderId != message.senderId || importedAuthor(*other) != importedAuthor(message))
        return false;
    // Microseconds: 300 s joins, 300 s and 1 µs does not.
    const qint64 apart = std::abs(other->createdAt.microsSinceEpoch() - message.createdAt.microsSinceEpoch());
    return apart <= 300'000'000;
}

bool canReplyTo(const Chat &chat, const ChatMessage &message)
{
    if (!message.seq || message.deleted || message.isService())
        return false;
    return chat.canSend() && !chat.iBlocked && !chat.preview;
}

std::optional<QString> firstLink(const QString &text)
{
    static const QRegularExpression link(QStringLiteral("(?:https?://|www\\.)[^\\s<>]+"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trailing(QStringLiteral("[.,;:!?)\\]]+$"));
    const QRegularExpressionMatch match = link.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString found = match.captured(0);
    found.remove(trailing);
    if (found.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        found.prepend(QLatin1String("https://"));
    if (found.size() < 10)
        return std::nullopt;
    return found;
}

bool isOfficial(const Chat &chat)
{
    // The username is compared in lower case; a missing one becomes an empty string and cannot
    // match.
    return chat.type == QLatin1String("private") && chat.peer && chat.peer->isVerified
           && chat.peer->username.value_or(QString()).toLower() == QLatin1String("quillmar");
}

QString compact(qint64 n)
{
    if (n < 1000)
        return QString::number(n);
    // One decimal is kept below 10,000 and none from there on: 1234 gives "1.2K", 12,345 gives
    // "12K".
    if (n < 1'000'000)
        return QString::number(double(n) / 1000, 'f', n < 10'000 ? 1 : 0) + QLatin1Char('K');
    return QString::number(double(n) / 1'000'000, 'f', 1) + QLatin1Char('M');
}

QColor senderColor(qint64 senderId, bool dark)
{
    static constexpr std::array<QRgb, 8> darkColors{0xFFEF9A9A, 0xFFCE93D8, 0xFF90CAF9, 0xFF80CBC4,
                                                    0xFFFFCC80, 0xFFBCAAA4, 0xFFF48FB1, 0xFFA5D6A7};
    static constexpr std::array<QRgb, 8> lightColors{0xFFD32F2F, 0xFF7B1FA2, 0xFF1976D2, 0xFF00897B,
                                                     0xFFF57C00, 0xFF5D4037, 0xFFC2185B, 0xFF388E3C};
    // The remainder in C++ takes the sign of the dividend, so a negative id needs the second step:
    // -3 gives -3, then 5, then 5. Without it the array index would be out of range.
    const auto index = std::size_t(((senderId % 8) + 8) % 8);
    return QColor::fromRgba(dark ? darkColors[index] : lightColors[index]);
}

const ChatMessage *albumRepresentative(std::span<const ChatMessage *const> run)
{
    for (const ChatMessage *message : run)
        if (!message->text.isEmpty())
            return message;
    // A run without any text falls back to its first message, and an empty run gives null.
    return run.empty() ? nullptr : run.front();
}

} // namespace quillmar::chat
