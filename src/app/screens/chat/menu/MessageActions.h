#pragma once
// What a message offers and what its actions do. `menuGroups` decides the rows of a message's
// menu (three groups: everyday, management, and report, retry and delete) from the message, the
// chat, the signed-in user and the message's album; `MessageActions` carries out a chosen id over
// the store and the composer's sending state, and shows the desktop's context menu at the pointer
// with the chat's quick reactions above it. Notices go out through `snacked` (the chat screen
// shows them).

#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "util/Time.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <optional>

namespace quillmar {
class Services;
}

namespace quillmar::chat {

class ChatSending;

struct MessageMenuItem {
    QString id;
    QString icon;
    QString label;
    bool destructive = false;
    bool operator==(const MessageMenuItem &) const = default;
};

using MenuGroups = std::array<QList<MessageMenuItem>, 3>;

// The rows `message` offers in `chat` for the user `myId`; `albumSize` is how many messages its
// row shows (1 outside an album).
MenuGroups menuGroups(const ChatMessage &message, const Chat &chat, qint64 myId, int albumSize = 1,
                      const Timestamp &now = Timestamp::now());
// The reactions offered above the menu: seven fixed ones in a private chat, else the chat's own.
QStringList quickReactions(const Chat &chat);
// None for a message that cannot be reacted to (unsent, service, deleted) or a chat without reactions.
QStringList reactionsFor(const ChatMessage &message, const Chat &chat);

// "Join the channel to react to, forward or save its posts"
extern const QString kJoinToAct;

class MessageActions : public QObject {
    Q_OBJECT
public:
    // `screen` is the chat screen: menus open over it and work that outlives it stops.
    MessageActions(Services &services, qint64 chatId, ChatSending &sending, QWidget *screen);

    // The album a message's row shows (oldest first), or the message alone.
    void setAlbumOf(std::function<QList<MessagePtr>(const MessagePtr &)> albumOf) { m_albumOf = std::move(albumOf); }
    QList<MessagePtr> withAlbum(const MessagePtr &message) const;

    // Runs one action of the menu vocabulary on `message`.
    QCoro::Task<> doAction(QString id, MessagePtr message);
    // The desktop's context menu for `message` at `windowPos` (the screen's window coordinates).
    QCoro::Task<> rightClick(MessagePtr message, QPoint windowPos);
    // The context menu's groups: the menu's rows with "Copy link address" and "Select".
    QList<QList<MessageMenuItem>> contextGroups(const ChatMessage &message) const;
    // Reacts with `emoji`; the one the user already has is taken back.
    QCoro::Task<> reactTo(MessagePtr message, QString emoji);
    // The whole emoji picker, then a reaction with what it answered.
    QCoro::Task<> reactWithAny(MessagePtr message);

signals:
    void snacked(const QString &text);
    // The context menu's "Select".
    void selectAsked(MessagePtr message);

private:
    // Runs `work` (false: it found nothing to do), then shows `done`, or why it failed: the
    // service's answer under `failed`, else `failed` with "Check your connection.".
    QCoro::Task<> reported(std::function<QCoro::Task<bool>()> work, QString done, QString verb);
    ChatPtr chat() const;
    bool mounted() const { return !m_screen.isNull(); }
    void snack(const QString &text) { emit snacked(text); }
    void copyText(const QString &text);

    Services &m_services;
    qint64 m_chatId;
    ChatSending &m_sending;
    QPointer<QWidget> m_screen;
    std::function<QList<MessagePtr>(const MessagePtr &)> m_albumOf;
};

} // namespace quillmar::chat
