#pragma once
// The chat screen's selected messages: kept as message keys (sender id, ":", client id), so a
// message is selectable before the service numbers it. A message is selected with its whole
// album; Ctrl+click on a message toggles it, and while anything is selected a click toggles the
// message under it. The selection bar takes the header's place meanwhile: "Cancel", the count and
// the actions the picked messages allow. Escape, Delete and Ctrl+C reach it through the chat's keys
// (ChatKeys).
//
// A mouse sweep selects a run: the primary button pressed on the list and moved 18 px selects the
// message under the press and every message between it and the pointer (messages selected before
// stay); within 70 px of the list's top or bottom the list scrolls by itself, 14 px every 16 ms,
// and the run follows the rows that come under the pointer. A press that moves less is a click.
// Touches (ListTouch) long-press into the same drag; mouse events made from touches start no
// sweep and toggle nothing here.

#include "models/Chat.h"
#include "models/ChatMessage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace quillmar {
class ChatRoom;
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
    static constexpr int kSweepThreshold = 18;
    static constexpr int kEdgeBand = 70;
    static constexpr int kEdgeStep = 14;
    static constexpr int kEdgeTickMs = 16;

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
    // The picked messages with a seq to chats the user picks.
    QCoro::Task<> forwardSelected();

    // A press on the list gives `field` (the composer's) the keyboard focus.
    void setKeyTarget(QWidget *field);

    // The drag-select (a mouse sweep; the positions are the list viewport's). A start on a
    // selected message that is no sweep deselects it and starts no run.
    void dragStart(QPoint pos, bool sweep);
    void dragMove(QPoint pos);
    void dragEnd();
    bool dragging() const { return m_anchor.has_value(); }
    bool sweeping() const { return m_sweeping; } // a mouse sweep is on
    bool edgeScrolling() const { return m_edgeTimer.isActive(); }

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
    bool takeSweep(QEvent *event);
    void dragApply();
    int edgeStep() const;
    void edgeTick();
    void takeFocus();

    Services &m_services;
    qint64 m_chatId;
    std::shared_ptr<ChatRoom> m_room; // the chat's, whose changes prune the keys
    MessageListView &m_list;
    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_viewport; // the list's, gone before the screen's other parts
    QSet<QString> m_keys;
    std::function<QList<MessagePtr>(const MessagePtr &)> m_albumOf;
    QWidget *m_bar = nullptr;
    QList<ui::IconButton *> m_buttons;
    QStringList m_barActions; // what m_buttons (after "Cancel") offer
    // The last picked() and the store's list it was taken from.
    mutable std::optional<QList<MessagePtr>> m_pickedFrom;
    mutable QList<MessagePtr> m_picked;
    int m_pressRow = -1;
    QPointer<QWidget> m_keysFrom; // the composer's field
    // The drag: the anchor row's key, the pointer, and the selection it began with (without the
    // anchor's message).
    std::optional<QString> m_anchor;
    std::optional<QPoint> m_dragPos;
    QSet<QString> m_dragBase;
    QTimer m_edgeTimer;
    std::optional<QPoint> m_sweepStart;
    bool m_sweeping = false;
};

} // namespace quillmar::chat
