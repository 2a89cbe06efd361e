#pragma once
// The chat screen's selected messages: kept as message keys (sender id, ":", client id), so a
// message is selectable before the service numbers it. A message is selected with its whole
// album; Ctrl+click on a message toggles it, and while anything is selected a click toggles the
// message under it. The selection bar takes the header's place meanwhile: "Cancel", the count and
// the actions the picked messages allow. Escape, Delete and Ctrl+C reach it
// through the chat's keys (ChatKeys).

#include "models/Chat.h"
#include "models/ChatMessage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>

class QKeyEvent;

namespace quillmar {
class Services;
}

namespace quillmar::ui {
class IconButton;
}

namespace quillmar::chat {

class MessageListView;

// The bar's buttons (by tooltip, in order) for the picked messages.
QStringList selectionActions(const QList<MessagePtr> &picked, const Chat &chat, qint64 myId);
// The texts of the picked messages with a text (polls left out), a blank line between them.
QString selectedText(const QList<MessagePtr> &picked);

class MessageSelection : public QObject {
    Q_OBJECT
public:
    MessageSelection(Services &services, qint64 chatId, MessageListView &list, QWidget *screen);

    // The album a message's row shows, or the message alone.
    void setAlbumOf(std::function<QList<MessagePtr>(const MessagePtr &)> albumOf) { m_albumOf = std::move(albumOf); }
    // The selected messages the store holds, oldest first, deleted ones left out.
    QList<MessagePtr> picked() const;
    bool selecting() const { return !picked().isEmpty(); }
    const QSet<QString> &keys() const { return m_keys; }
    void toggle(const MessagePtr &message);
    void clear();
    // Drops keys of messages that are gone.
    void prune();

    void copySelected();
    QCoro::Task<> deleteSelected();

    // The bar shown over the header while selecting (owned by the screen).
    QWidget &bar() const { return *m_bar; }

signals:
    void changed();
    void snacked(const QString &text);
    // "Reply" on the bar, for the one picked message.
    void replyAsked(MessagePtr message);
    // "More" on the bar: the one picked message's menu, at a point of the screen's window.
    void moreAsked(MessagePtr message, QPoint windowPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setKeys(QSet<QString> keys);
    void layoutBar();
    ChatPtr chat() const;

    Services &m_services;
    qint64 m_chatId;
    MessageListView &m_list;
    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_viewport; // the list's, gone before the screen's other parts
    QSet<QString> m_keys;
    std::function<QList<MessagePtr>(const MessagePtr &)> m_albumOf;
    QWidget *m_bar = nullptr;
    QList<ui::IconButton *> m_buttons;
    int m_pressRow = -1;
};

} // namespace quillmar::chat
