#pragma once
// Small rules the chat screen's list and its bubbles share: which neighbours form one run, which
// messages may be replied to, the first link of a text, the official notifications chat, the
// short view count, the sender colours and the representative of an album row.

#include "models/Chat.h"
#include "models/ChatMessage.h"

#include <QColor>
#include <QString>

#include <optional>
#include <span>

class QMouseEvent;

namespace quillmar::chat {

// The message's stable key: sender id, ":", client message id.
QString messageKey(const ChatMessage &message);
// A mouse event that no mouse made: made from a touch by the system, by Qt or by ListTouch.
bool madeFromTouch(const QMouseEvent &event);

// A neighbour in the list: a message, or a day label (nullptr with isDayLabel), or nothing.
struct Neighbour {
    const ChatMessage *message = nullptr;
    bool isDayLabel = false;
};

// True when `neighbour` is a message of the same run as `message`: neither is a service
// message, same sender, same imported author, created at most 300 s apart either way.
bool together(const Neighbour &neighbour, const ChatMessage &message);
// Whether `message` may be replied to in `chat` (it has a seq, is not deleted nor a service
// message, and the chat lets the user write: not blocked, not a channel preview).
bool canReplyTo(const Chat &chat, const ChatMessage &message);
// The first web address in `text`, trailing punctuation dropped and "https://" put before
// "www."; none when there is none or it is shorter than 10 characters.
std::optional<QString> firstLink(const QString &text);
// The service's own verified notifications account.
bool isOfficial(const Chat &chat);
// A view count as the meta row shows it: 999, 1.2K, 12K, 1.2M.
QString compact(qint64 n);
// One of eight colours by sender id, for names, block quotes and accents in groups.
QColor senderColor(qint64 senderId, bool dark);
// The message an album row stands for: the first of the run with text, else the first.
const ChatMessage *albumRepresentative(std::span<const ChatMessage *const> run);

} // namespace quillmar::chat
