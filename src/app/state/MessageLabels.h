#pragma once
// The one-line texts the client shows for a message: the chat-list preview, the body of a
// desktop notice, the quote and reply strips, the text of a service message, the delivery
// ticks, and the names of users and senders.
//
// Every function here is pure: it reads the message, its chat, the user cache and the
// signed-in user's id, and changes nothing. The chat store offers them as its own members by
// handing in what it holds (LabelReads). Nothing is cached: the chat list asks for every
// visible row on every rebuild, and a service message's payload is decoded on each call.

#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "models/PublicUser.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace quillmar {

// The delivery state drawn beside an outgoing message.
enum class Ticks { pending, sent, delivered, read, failed };

// "Ticks.read", ... for diagnostics and test output.
QString toString(Ticks ticks);

// What the labels read of the chat store.
struct LabelReads {
    qint64 myId = 0;                           // the signed-in user
    // A cached user, or null when not cached. An unset lookup reads as an empty cache.
    std::function<const PublicUser *(qint64)> user;
    // A chat the store holds (joined or only previewed), or null. Unset: no chat is held.
    std::function<const Chat *(qint64)> chat;
};

// Lookups over plain maps, for a store (or a test) that keeps its users and chats in them. The
// maps are read by reference: they must outlive the lookup.
std::function<const PublicUser *(qint64)> userLookup(const QHash<qint64, UserRef> &users);
std::function<const PublicUser *(qint64)> userLookup(const QHash<qint64, PublicUser> &users);
std::function<const Chat *(qint64)> chatLookup(const QHash<qint64, ChatPtr> &chats);
std::function<const Chat *(qint64)> chatLookup(const QHash<qint64, Chat> &chats);

namespace labels {

// "You" for the signed-in user when `you` is true; otherwise the cached user's display name;
// "Someone" when the user is not cached.
QString nameOf(const LabelReads &reads, qint64 userId, bool you = true);
// "You" for the signed-in user; otherwise the first blank-separated piece of the user's name.
QString firstNameOf(const LabelReads &reads, qint64 userId);
// The imported author's name of an imported message, else nameOf the sender.
QString senderName(const LabelReads &reads, const ChatMessage &message, bool you = true);

// "📷 Photo", "🎬 Video", "🎤 Voice message (0:42)", "📎 report.pdf", "Sticker", "📊 Poll", ...;
// empty for a message without any of these.
QString mediaLabel(const ChatMessage &message);
// The text of a service message: "Ann added You, Bo and 2 others", "Channel created", ...
QString serviceText(const LabelReads &reads, const ChatMessage &message);
// The text of a call service message: "📞 Outgoing video call · 1:05", "📞 Missed voice call", ...
QString callText(const LabelReads &reads, const ChatMessage &message);
// The one-line body: the deleted text, the service text, or media label and text together.
QString bodyOf(const LabelReads &reads, const ChatMessage &message);
// The body, in groups with the sender's first name and ": " in front.
QString previewOf(const LabelReads &reads, const Chat &chat, const ChatMessage &message);

// The delivery state of a message in its chat.
Ticks ticksFor(const Chat &chat, const ChatMessage &message);

} // namespace labels

// Labels of a message given as JSON, the form in which the staff console receives a reported
// message.
class ChatStoreLabels {
public:
    // By "media_kind": "📷 Photo", "🎬 Video", "🎤 Voice message", "📎 " + "media_name" (else
    // "File"); empty for anything else.
    static QString media(const QJsonObject &message);
};

} // namespace quillmar
