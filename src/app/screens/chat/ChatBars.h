#pragma once
// What the chat screen's bars say, as functions of the chat and the screen's state: the header's
// subtitle, the bar that stands in the composer's place, the reply keyboard found in the newest
// messages, and the presence and date texts the header and lists use.

#include "models/Chat.h"
#include "models/ChatMessage.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace quillmar::chat {

// The header's second line; empty when there is none.
struct Subtitle {
    QString text;
    bool primary = false; // typing, or a peer online: drawn in the primary colour
    bool operator==(const Subtitle &) const = default;
};

struct SubtitleInputs {
    const Chat &chat;
    bool connecting = false;
    std::optional<QString> typing; // the store's typing text
    QDateTime now = QDateTime::currentDateTime();
};

Subtitle chatSubtitle(const SubtitleInputs &in);

// The composer, or the bar in its place.
struct BottomBar {
    enum class Kind { blocked, official, botStart, join, mute, noSending, composer };
    Kind kind = Kind::composer;
    QString text;
    bool operator==(const BottomBar &) const = default;
};

struct BottomBarInputs {
    const Chat &chat;
    bool startPending = false; // a bot start parameter waits to be sent
    bool sentHere = false;     // the user has sent a message in this chat
    bool hasMessages = false;
    bool joining = false;
    bool editing = false;
};

BottomBar bottomBarOf(const BottomBarInputs &in);

// The keyboard a bot left under its message for the user to answer with.
struct ReplyKeyboard {
    QList<QJsonArray> rows; // each a list of key objects
    MessagePtr message;
    bool oneTime = false;
};

inline constexpr int replyKeyboardScan = 200;

// Scans the newest 200 messages (oldest first in `messages`) from the newest down, passing over
// the user's own: the first message from a bot the store knows that carries a "reply_keyboard"
// decides. Its keyboard shows when its rows are a list and it was not dismissed; any other
// sender's keyboard is passed over.
std::optional<ReplyKeyboard> replyKeyboardIn(const QList<MessagePtr> &messages, qint64 myId,
                                             const std::function<bool(qint64 userId)> &knownBot,
                                             const QString &dismissedKey = {});

// "online", "last seen 5 min ago", "last seen today at 9:05 AM", "last seen 2 January", ...
QString presenceText(const Peer &peer, const QDateTime &now = QDateTime::currentDateTime());
// The clock today, "9 Jul" this year, else "9/7/9".
QString shortDate(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());

} // namespace quillmar::chat
