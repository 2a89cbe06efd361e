#pragma once
// Telling a single click on a message from a double click, which puts the quick reaction on it
// (or takes it back). The two clicks must land on the same message (by its key, not by where
// they fell) within 400 ms. Ctrl+click toggles the selection instead. On a touch screen a single
// tap waits 220 ms for a second one and then opens the message menu; a message without a quick
// reaction opens it at once.

#include "models/Chat.h"
#include "models/ChatMessage.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace quillmar::chat {

class MessageActions;
class MessageListView;

class QuickReactionTaps : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDoubleClick{400};
    static constexpr std::chrono::milliseconds kTouchWait{220};

    QuickReactionTaps(MessageActions &actions, QWidget *screen);

    // The screen's parts it calls: the selection toggle, whether anything is selected, the pressed
    // highlight's end, the message menu, and the reaction burst.
    std::function<void(MessagePtr)> toggleSelect;
    std::function<bool()> selecting;
    std::function<void()> release;
    std::function<void(MessagePtr, QPointF at)> openMenu;
    std::function<void(const QString &emoji, QPointF at)> burst;

    // The quick reaction allowed on `message`: none for an unsent, deleted or service message and
    // in a channel preview not joined.
    static std::optional<QString> doubleTapReaction(const ChatMessage &message, const Chat &chat);

    // A tap on `message` at the window point `at`.
    void quickReact(MessagePtr message, const Chat &chat, QPointF at, Qt::KeyboardModifiers modifiers,
                    bool desktop = true);
    void likeByDoubleTap(MessagePtr message, const QString &emoji, QPointF at);

    // Clicks on the message rows of `list` (without Ctrl and while nothing is selected) come here.
    void watch(MessageListView &list, std::function<ChatPtr()> chat);

    std::optional<QString> tapKey() const { return m_tapKey; }
    bool waiting() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MessageActions &m_actions;
    QPointer<QWidget> m_screen;
    QTimer m_timer;
    std::optional<QString> m_tapKey;
    std::function<void()> m_onTimeout;
    MessageListView *m_list = nullptr;
    std::function<ChatPtr()> m_chat;
    int m_pressRow = -1;
};

} // namespace quillmar::chat
