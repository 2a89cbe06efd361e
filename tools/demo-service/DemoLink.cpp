// The demo's realtime link, sending and the life of the chats after a message.
#include "DemoService.h"

#include "DemoPictures.h"
#include "DemoReplies.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>

namespace quillmar::demo {

using namespace replies;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

// ---- the realtime link -----------------------------------------------------------------------

void DemoService::onSocket(QWebSocket *socket)
{
    // A message or frame may hold 1 MiB. The socket stays out of m_ready here, as onFrame puts it
    // there once its token is accepted. Dropping it on disconnect keeps broadcast from writing to
    // a socket that is gone.
    socket->setMaxAllowedIncomingMessageSize(1024 * 1024);
    socket->setMaxAllowedIncomingFrameSize(1024 * 1024);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { m_ready.remove(socket); });
}

// Reaches the signed-in sockets held in m_ready. The event is turned into text once and shared by
// them. A socket passed as except is skipped because it caused the event or gets its own answer;
// null skips nobody.
void DemoService::broadcast(const QJsonObject &event, QWebSocket *except)
{
    const QString text = QString::fromUtf8(compact(event));
    for (QWebSocket *socket : std::as_const(m_ready)) {
        if (socket != except)
            socket->sendTextMessage(text);
    }
}

// A connection has two stages: until its socket is in m_ready, an auth frame is the one kind acted
// on and others are dropped without an answer. After that, frames are sorted by type.
void DemoService::onFrame(QWebSocket *socket, const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) {
        std::fprintf(stderr, "demo: a realtime frame that is not a JSON object was ignored\n");
        std::fflush(stderr);
        return;
    }
    const QJsonObject frame = document.object();
    const QString type = frame.value(QLatin1String("type")).toString();
    {
        // Noted before the sign-in check, so frames dropped below are noted as well. An auth frame
        // carries its token, hence withoutSecrets.
        note(QJsonObject{{"kind", "frame"}, {"frame", withoutSecrets(frame)}});
    }
    if (!m_ready.contains(socket)) {
        if (type != QLatin1String("auth"))
            return;
        // The error goes out before the close, since nothing can be sent afterwards. Close codes
        // from 4000 to 4999 are left to applications by the WebSocket standard.
        if (!m_logins.contains(frame.value(QLatin1String("token")).toString())) {
            socket->sendTextMessage(
                QString::fromUtf8(compact(QJsonObject{{"type", "error"}, {"error", "invalid_token"}})));
            socket->close(QWebSocketProtocol::CloseCode(4401), QStringLiteral("invalid token"));
            return;
        }
        m_ready.insert(socket);
        socket->sendTextMessage(QString::fromUtf8(compact(QJsonObject{{"type", "ready"}})));
        m_options.say(QStringLiteral("A signed-in device is online"));
        return;
    }
    const auto reply
        = [socket](const QJsonObject &event) { socket->sendTextMessage(QString::fromUtf8(compact(event))); };
    if (type == QLatin1String("ping")) {
        reply(QJsonObject{{"type", "pong"}});
        return;
    }
    // A missing or unusable chat_id is looked up as 0. A null chat gets an error for "send", which
    // the sender waits on, and silence for the other types.
    Chat *chat = m_world.chat(wholeNumber(frame.value(QLatin1String("chat_id"))).value_or(0));
    if (type == QLatin1String("send")) {
        // The sender's own id is echoed as "ref" in errors, so that it can tell which of its
        // messages failed.
        const QString ref = frame.value(QLatin1String("client_msg_id")).toString();
        if (!chat) {
            reply(QJsonObject{{"type", "error"}, {"error", "chat_not_found"}, {"ref", ref}});
            return;
        }
        // On success sendFromMe has already sent the ack through this socket, which leaves just
        // refusals to answer here.
        const QJsonObject answer = sendFromMe(*chat, frame, socket);
        if (answer.contains(QLatin1String("error")))
            reply(QJsonObject{{"type", "error"}, {"error", answer.value(QLatin1String("error"))}, {"ref", ref}});
        return;
    }
    if (!chat)
        return; // read, received or typing of a chat that is not there: nothing to do
    if (type == QLatin1String("read")) {
        if (const std::optional<qint64> seq = wholeNumber(frame.value(QLatin1String("seq"))))
            markRead(*chat, *seq, socket);
    }
    // "received" and "typing" change nothing the demo shows.
}

// ---- sending and the life of the chats -------------------------------------------------------

QJsonObject DemoService::sendFromMe(Chat &chat, const QJsonObject &body, QWebSocket *from)
{
    // Returns the stored message as JSON, or an object with "error". The refusals all come before
    // the append, so a refused request leaves the chat as it was. With a null from there is no
    // ack, and the broadcast goes to all signed-in sockets.
    const auto refuse = [](const char *code) { return QJsonObject{{"error", QLatin1String(code)}}; };
    const QJsonValue clientMsgId = body.value(QLatin1String("client_msg_id"));
    // The id is required because the resend check below finds an earlier copy by it.
    if (!clientMsgId.isString() || clientMsgId.toString().isEmpty() || clientMsgId.toString().size() > 100)
        return refuse("bad_request");
    const QJsonValue textValue = body.value(QLatin1String("text"));
    // Missing or null text is fine at this point and becomes an empty string; whether the message
    // may go without words is settled further down.
    if (!textValue.isUndefined() && !textValue.isNull() && !textValue.isString())
        return refuse("bad_request");
    const QString text = textValue.toString();
    if (chat.type == QLatin1String("channel") && chat.myRole == QLatin1String("member"))
        return refuse("admins_only");
    if (!chat.refuses.isEmpty())
        return QJsonObject{{"error", chat.refuses}};
    std::optional<QString> mediaId;
    // A media_id that is not a string is passed over rather than refused; a string has to name
    // known media.
    if (const QJsonValue media = body.value(QLatin1String("media_id")); media.isString()) {
        if (!m_world.media.contains(media.toString()))
            return refuse("invalid_media");
        mediaId = media.toString();
    }
    // A forward copies what its source holds.
    const Message *source = nullptr;
    const std::optional<qint64> fromChat = wholeNumber(body.value(QLatin1String("forward_from_chat_id")));
    const std::optional<qint64> fromSeq = wholeNumber(body.value(QLatin1String("forward_from_seq")));
    // Both numbers are needed: one without the other leaves source null and ends in not_found, as
    // does a message that is deleted or hidden in its chat.
    if (fromChat || fromSeq) {
        const Chat *origin = fromChat ? m_world.chat(*fromChat) : nullptr;
        if (origin && fromSeq)
            for (const Message &m : origin->messages)
                if (m.seq == *fromSeq && !m.deleted && !origin->hiddenSeqs.contains(m.seq))
                    source = &m;
        if (!source)
            return refuse("not_found");
    }
    // A sticker is named by its id in the panel's sets; it needs no words.
    std::optional<QJsonObject> sticker;
    // The key being present is enough to demand a sticker, so an unusable value is refused here,
    // unlike a media_id of the wrong type.
    if (body.contains(QLatin1String("sticker_id"))) {
        const std::optional<qint64> stickerId = wholeNumber(body.value(QLatin1String("sticker_id")));
        sticker = stickerId ? stickerById(*stickerId) : std::nullopt;
        if (!sticker)
            return refuse("sticker_not_found");
    }
    // Spaces alone count as empty, though text that passes is stored untrimmed.
    if (text.trimmed().isEmpty() && !mediaId && !source && !sticker)
        return refuse("empty_message");

    // The same message sent again (a resend after a lost ack) is the one already stored.
    for (const Message &message : std::as_const(chat.messages)) {
        // A match is acked again but neither broadcast nor passed to lifeAfterSend, so other
        // devices see one message and the friend answers once. The search covers this chat alone,
        // and the stored message is returned even if the resend carries other text.
        if (message.senderId == m_world.me.id && message.clientMsgId == clientMsgId.toString()) {
            const QJsonObject json = m_world.messageJson(chat, message);
            if (from)
                from->sendTextMessage(QString::fromUtf8(compact(QJsonObject{{"type", "ack"}, {"message", json}})));
            return json;
        }
    }
    // Copied by value before the append: source points into a chat's message list, and when a
    // message is forwarded within its own chat, growing that list could leave the pointer
    // dangling.
    const Message copied = source ? *source : Message();
    Message &message = m_world.append(chat, m_world.me.id, source ? copied.text : text, QDateTime::currentDateTimeUtc());
    message.clientMsgId = clientMsgId.toString();
    // A forward takes text, media and entities from its source; the request's own are ignored.
    message.mediaId = source ? copied.mediaId : mediaId;
    if (message.mediaId)
        message.kind = messageKindOf(m_world.media.value(*message.mediaId).kind);
    if (sticker) {
        message.kind = QStringLiteral("sticker");
        message.text.clear();
        message.sticker = sticker;
    }
    message.entities = source ? copied.entities : entitiesOf(body.value(QLatin1String("entities")));
    // Example: message 5 of chat 1 is forwarded to chat 2, and from there to chat 3. The copy in
    // chat 3 still names chat 1 and message 5. With forward_plain true neither branch runs and no
    // origin is kept.
    if (source && copied.forwardChatId && !body.value(QLatin1String("forward_plain")).toBool()) {
        // A forward of a forward names where it first came from.
        message.forwardChatId = copied.forwardChatId;
        message.forwardSeq = copied.forwardSeq;
        message.forwardSenderId = copied.forwardSenderId;
        message.forwardName = copied.forwardName;
    } else if (source && !body.value(QLatin1String("forward_plain")).toBool()) {
        // fromChat and fromSeq surely hold values here, since source is found through both. A
        // channel's post is credited to the channel's title, other messages to their author's
        // name.
        message.forwardChatId = fromChat;
        message.forwardSeq = fromSeq;
        message.forwardSenderId = copied.senderId;
        const Chat *origin = m_world.chat(*fromChat);
        const User *author = m_world.user(copied.senderId);
        message.forwardName = origin && origin->type == QLatin1String("channel") ? origin->title
                              : author                                          ? author->name
                                                                                : QString();
    }
    if (const QJsonValue album = body.value(QLatin1String("album")); album.isString() && !album.toString().isEmpty())
        message.album = album.toString().left(64);
    // A reply has to point at an earlier message: for message 8, 1 to 7 are kept. Other values are
    // dropped and the message is sent as a plain one.
    if (const std::optional<qint64> reply = wholeNumber(body.value(QLatin1String("reply_to_seq")));
        reply && *reply >= 1 && *reply < message.seq)
        message.replyToSeq = *reply;
    // Sending counts as having read the chat up to one's own message.
    chat.myLastReadSeq = message.seq;
    const QJsonObject json = m_world.messageJson(chat, message);
    if (from)
        from->sendTextMessage(QString::fromUtf8(compact(QJsonObject{{"type", "ack"}, {"message", json}})));
    broadcast(QJsonObject{{"type", "message"}, {"message", json}}, from);
    lifeAfterSend(chat.id, message.seq);
    return json;
}

// The read mark moves forward and not back, whatever order the devices' read frames arrive in.
void DemoService::markRead(Chat &chat, qint64 seq, QWebSocket *from)
{
    // With a last message of 10, a seq of 99 becomes 10 and -5 becomes 0, so a device can't mark
    // messages as read before they exist.
    const qint64 upTo = std::clamp<qint64>(seq, 0, chat.lastSeq());
    // A chat marked unread by hand goes on even without progress: with the mark at 8 and a request
    // for 5, the flag is cleared and 8 is broadcast again.
    if (upTo <= chat.myLastReadSeq && !chat.markedUnread)
        return;
    chat.myLastReadSeq = std::max(chat.myLastReadSeq, upTo);
    chat.markedUnread = false;
    broadcast(
        QJsonObject{{"type", "read"}, {"chat_id", chat.id}, {"user_id", m_world.me.id}, {"seq", chat.myLastReadSeq}},
        from);
}

// Plays the other side's reaction through timers. It takes ids rather than references because the
// timers fire later and have to look the chat up afresh. In a group the reader follows from the
// seq: message 7 among 3 members gives index 1.
void DemoService::lifeAfterSend(qint64 chatId, qint64 seq)
{
    const Chat *chat = m_world.chat(chatId);
    if (!chat || chat->notes || chat->type == QLatin1String("channel"))
        return;
    // Who sees it: the peer of a private chat, or someone of the group.
    const qint64 reader = chat->peerId ? *chat->peerId : chat->memberIds.value(int(seq % chat->memberIds.size()));
    const User *user = m_world.user(reader);
    const bool friendChat = m_world.friendChatId == chatId;
    // When nobody is awake, the message is delivered after 2.5 seconds and no read mark is
    // scheduled.
    const bool awake = friendChat || (user && (user->online || user->bot)) || chat->isMulti();
    using std::chrono::milliseconds;
    const milliseconds delivered = friendChat ? milliseconds(250) : milliseconds(awake ? 600 : 2500);
    // Timers of different messages can overtake each other: if the peer was offline for message 5
    // and online for 6, then 6 is delivered first and the late mark for 5 does nothing. Reading
    // implies delivery, so a read mark raises the delivered one too.
    const auto mark = [this, chatId, seq, reader](bool read) {
        Chat *target = m_world.chat(chatId);
        if (!target)
            return;
        qint64 &mark = read ? target->peerLastReadSeq : target->peerLastDeliveredSeq;
        if (mark >= seq)
            return;
        mark = seq;
        if (read)
            target->peerLastDeliveredSeq = std::max(target->peerLastDeliveredSeq, seq);
        broadcast(
            QJsonObject{{"type", read ? "read" : "delivered"}, {"chat_id", chatId}, {"user_id", reader}, {"seq", seq}});
    };
    QTimer::singleShot(delivered, this, [mark] { mark(false); });
    // Later than the delivery delay in both cases: 400 against 250 ms for the friend, 3000 against
    // 600 ms otherwise.
    if (awake)
        QTimer::singleShot(friendChat ? milliseconds(400) : milliseconds(3000), this, [mark] { mark(true); });
    botAnswersCommand(chatId, seq);
    if (!friendChat)
        return;
    // The friend reads, types for a moment and answers.
    QTimer::singleShot(milliseconds(450), this, [this, chatId, reader] {
        broadcast(QJsonObject{{"type", "typing"}, {"chat_id", chatId}, {"user_id", reader}});
    });
    // The answer is picked when the timer fires, and the modulo starts the list over at its end.
    // friendAnswers needs at least one entry, as its size is the divisor.
    QTimer::singleShot(m_options.answerAfter, this, [this, chatId, reader] {
        const QString text = m_world.friendAnswers.value(m_nextAnswer++ % m_world.friendAnswers.size());
        postFrom(chatId, reader, text);
    });
}

// Posts for someone other than the user. It doesn't call lifeAfterSend, so an answer sets off no
// further answers.
void DemoService::postFrom(qint64 chatId, qint64 senderId, const QString &text)
{
    Chat *chat = m_world.chat(chatId);
    if (!chat)
        return;
    const Message &message = m_world.append(*chat, senderId, text, QDateTime::currentDateTimeUtc());
    broadcast(QJsonObject{{"type", "message"}, {"message", m_world.messageJson(*chat, message)}});
}

// The checks for members and lines also keep zero out of the random bound and the modulo below.
void DemoService::livelyTick()
{
    Chat *chat = m_world.livelyChatId ? m_world.chat(*m_world.livelyChatId) : nullptr;
    if (!chat || chat->memberIds.isEmpty() || m_world.livelyLines.isEmpty())
        return;
    const qint64 chatId = chat->id;
    const qint64 sender = chat->memberIds.value(QRandomGenerator::global()->bounded(int(chat->memberIds.size())));
    // Sender and text are fixed now and captured by value, so the member shown typing is the one
    // who posts.
    const QString text = m_world.livelyLines.value(m_nextLine++ % m_world.livelyLines.size());
    broadcast(QJsonObject{{"type", "typing"}, {"chat_id", chatId}, {"user_id", sender}});
    QTimer::singleShot(m_options.livelyTyping, this, [this, chatId, sender, text] { postFrom(chatId, sender, text); });
}

} // namespace quillmar::demo
