#pragma once
// The chat screen's desktop keys. The screen and the composer's field form the chat's focus
// region: the keys the focused control does not take reach `key`, which runs the first matching
// row of its table (Escape closing the emoji panel, Escape and Delete for a selection, Ctrl+F search, Ctrl+C copy of the picked
// messages, Ctrl+Up and Ctrl+Down stepping the reply target, Ctrl+End to the newest message, Page
// Up and Page Down paging the list). The field would eat Page Up and Page Down, so they are taken
// before it; so are the other rows, except Ctrl+C and Delete while the field has selected words.
// Nothing is bound to the window: with the focus outside the chat, none of this applies.

#include "models/ChatMessage.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace quillmar {
class ChatStore;
}

namespace quillmar::chat {

class ChatSending;
class MessageListView;
class MessageSelection;

class ChatKeys : public QObject {
    Q_OBJECT
public:
    ChatKeys(ChatStore &store, qint64 chatId, MessageSelection &selection, ChatSending &sending, MessageListView &list,
             QWidget *screen);

    // Where Ctrl+F and a stepped reply target go.
    std::function<void()> searchChat;
    std::function<void(qint64 seq)> jumpTo;

    // Watches `widget` (the composer's field) as part of the region, ahead of its own handling.
    void watch(QWidget *widget);

    // The table: true when the key was handled. `act` false only asks (for a shortcut override).
    bool key(QObject *watched, const QKeyEvent &event, bool act = true);
    // Moves the reply target one message older (`up`) or newer, among the loaded messages that
    // have a seq, are not service messages and are not deleted; off either end it is cleared.
    void stepReply(bool up);

    static constexpr double kPageFraction = 0.85;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void page(bool older);

    ChatStore &m_store;
    qint64 m_chatId;
    MessageSelection &m_selection;
    ChatSending &m_sending;
    MessageListView &m_list;
    QPointer<QWidget> m_screen;
};

} // namespace quillmar::chat
