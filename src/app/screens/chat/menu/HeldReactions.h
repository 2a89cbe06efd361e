#pragma once
// The pill of quick reactions under the one message picked in selection mode: shown while exactly
// one message is picked, that message has a sequence number, is not deleted or leaving, and the
// chat takes reactions. A pick ends the selection and toggles the reaction through the one
// reaction path; "All emoji" (private chats) opens the picker. The pill lies over the list just
// under the message's bubble, at its side, and follows it as the list scrolls; it fades in and out.

#include "models/ChatMessage.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace quillmar {
class ChatRoom;
class ChatStore;
}

namespace quillmar::chat {

class MessageActions;
class MessageListView;
class MessageSelection;
class ReactionsPill;

class HeldReactions : public QObject {
    Q_OBJECT
public:
    HeldReactions(ChatStore &store, qint64 chatId, MessageSelection &selection, MessageListView &list,
                  MessageActions &actions, QObject *parent = nullptr);

    // The pill while it shows, else null.
    ReactionsPill *pill() const;
    // The message it is for.
    const MessagePtr &message() const { return m_message; }
    // Shows, moves or hides the pill for the selection and the list as they are now.
    void refresh();

private:
    // A change between the pill and nothing cross-fades, the arriving pill growing from 90 %.
    void fadeIn();
    void fadeOut();

    ChatStore &m_store;
    qint64 m_chatId;
    std::shared_ptr<ChatRoom> m_room; // the chat's, whose changed messages move the pill
    MessageSelection &m_selection;
    MessageListView &m_list;
    MessageActions &m_actions;
    MessagePtr m_message;
    QString m_shownFor; // the key and reaction the pill was made for
    QPointer<ReactionsPill> m_pill;
    Qt::Corner m_corner = Qt::TopLeftCorner; // the side's top corner it grows from
};

} // namespace quillmar::chat
