#pragma once
// The demo's sample world: the signed-in user, the people, the chats with their messages and the
// media, all in memory. It is built from a seed (the JSON file beside this one, or --seed FILE):
// the people and chats are listed there, the messages of a chat are mostly generated from a short
// description (how many, from which phrase pools, a photo every so often, files, the last few
// written out) so the seed stays small and the history long.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace quillmar::demo {

class SeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct User {
    qint64 id = 0;
    QString name;
    QString username;
    QString bio;
    std::optional<QString> photoId; // a media id in World::media
    bool bot = false;
    bool verified = false;
    bool online = false;
    QDateTime lastSeen;
};

struct Media {
    QString id;
    QString kind; // "photo", "video", "file", "avatar", or what an upload said
    QString mime;
    QString name;
    QByteArray bytes;
    QByteArray preview; // a smaller picture, served for "?variant=preview"
    int width = 0;
    int height = 0;
    qint64 durationMs = 0; // videos, GIFs, voice messages and audio tracks
    bool animated = false; // a silent looping video shown as a GIF
    bool note = false;     // a round quick video
    QString mirror;        // a quick video's front-camera stretches, "0-2000,..."
    QList<qint64> waveform; // voice messages: levels 0..31
};

struct Message {
    qint64 seq = 0;
    qint64 senderId = 0;
    QString clientMsgId;
    QString kind = QStringLiteral("text");
    QString text;
    std::optional<qint64> replyToSeq;
    std::optional<QString> mediaId;
    QDateTime createdAt;
    qint64 views = 0;
    QJsonArray entities; // sent inside "extra" when not empty
    std::optional<QString> album; // sent inside "extra"
    std::optional<QDateTime> editedAt;
    bool deleted = false;
    std::optional<QString> myReaction; // the user's reaction
    QList<QPair<QString, qint64>> othersReactions; // emoji and who reacted, besides the user
    std::optional<QJsonObject> sticker;            // sent inside "extra"
    std::optional<qint64> forwardChatId, forwardSeq, forwardSenderId; // where a forward came from
    QString forwardName; // the name shown for the forward's first author
    QJsonObject botExtra; // more keys for "extra" (a bot's reply keyboard)
    QJsonValue markup;    // a bot's inline keyboard
    std::optional<QJsonObject> poll;   // sent inside "extra" (DemoPolls)
    QList<qint64> myVotes;             // the user's answers to the poll
    std::optional<qint64> quizRight;   // a quiz's right answer, told once the user answered
    QString quizExplanation;
};

// A made-up custom emoji: an animation ("tgs", gzip-compressed Lottie) or a still picture ("webp").
struct CustomEmoji {
    QString id;
    QString format;
    QString emoji;
    QByteArray bytes;
};

struct Chat {
    qint64 id = 0;
    QString type; // "private", "group", "channel"
    QString title;
    QString description;
    std::optional<qint64> peerId; // private chats
    bool notes = false;           // the user's own notes (saved messages)
    std::optional<QString> photoId;
    QList<qint64> memberIds;      // without the user
    QString myRole = QStringLiteral("member");
    std::optional<QString> username;
    bool verified = false;
    bool live = false;            // a live stream is on in the group or channel
    QString refuses;              // every message sent here is refused with this error ("blocked")
    qint64 memberCount = 0;       // as shown: the members listed and the user unless the seed says
    QList<Message> messages;      // by seq, from 1
    qint64 clearedSeq = 0; // the user cleared the history up to here
    qint64 myLastReadSeq = 0;
    qint64 peerLastReadSeq = 0;
    qint64 peerLastDeliveredSeq = 0;
    std::optional<QDateTime> mutedUntil;
    bool pinned = false;
    bool archived = false;
    bool markedUnread = false;
    QList<qint64> pinnedSeqs;
    QSet<qint64> hiddenSeqs; // deleted for the user only
    std::optional<QStringList> reactions; // the reactions members may use; none: the default set

    qint64 lastSeq() const { return messages.isEmpty() ? 0 : messages.last().seq; }
    bool isMulti() const { return type != QLatin1String("private"); }
    qint64 unreadFor(qint64 me) const;
};

struct Folder {
    qint64 id = 0;
    QString name;
    QList<qint64> chatIds;
};

// A call of the history the seed starts with.
struct PastCall {
    qint64 peerId = 0; // 0: the person's account is gone
    bool outgoing = false;
    bool video = false;
    QString endReason;   // "ended", "missed", "busy", "declined", "failed"
    qint64 duration = 0; // seconds
    QDateTime at;
};

struct World {
    User me;
    QHash<qint64, User> users; // everyone but the user
    QList<Chat> chats;         // in the seed's order
    QSet<qint64> blocked;      // the users the user has blocked
    QList<Folder> folders;
    QHash<QString, Media> media;
    QHash<QString, CustomEmoji> customEmoji;
    // The friend who types and answers, and the group that hears from someone every 20 s.
    std::optional<qint64> friendChatId;
    QStringList friendAnswers;
    QList<PastCall> pastCalls; // oldest first
    std::optional<qint64> livelyChatId;
    QStringList livelyLines;

    // Reads a seed; a seed that is not of the expected shape throws SeedError saying where.
    static World fromSeed(const QByteArray &json, const QDateTime &now);

    Chat *chat(qint64 id);
    // Takes the chat out of the user's list and folders.
    void remove(qint64 chatId);
    const User *user(qint64 id) const; // the user or one of the people
    // A new message of `senderId` at the end of the chat, with the next seq.
    Message &append(Chat &chat, qint64 senderId, const QString &text, const QDateTime &at);

    // The service's JSON forms.
    QJsonObject userJson(const User &user, bool withPresence = false) const;
    QJsonObject meJson() const;
    QJsonObject messageJson(const Chat &chat, const Message &message) const;
    QJsonObject mediaJson(const Media &media) const;
    QJsonObject customEmojiJson(const CustomEmoji &emoji) const;
    QJsonObject chatJson(const Chat &chat) const;
    QJsonObject foldersJson() const;
};

QString isoTime(const QDateTime &time);
QString mediaUrl(const QString &id);
// Where a custom emoji's file is served, without sign-in: "/v1/emoji/files/" + id + "." + format.
QString customEmojiPath(const CustomEmoji &emoji);

// A poll as the service sends it inside a message's "extra": its answers with their vote counts.
QJsonObject pollRecord(const QString &question, const QStringList &answers, const QList<int> &votes, bool anonymous,
                       bool multiple, bool quiz);

} // namespace quillmar::demo
