/*
 * Decides whether a click or tap stands alone or completes a pair. Mouse events on the watched
 * list pass the event filter, which accepts a press and release on one row and hands the message
 * to quickReact. One timer and one remembered key serve both mouse and touch: a second tap with
 * the same key while the timer runs goes on to likeByDoubleTap. The screen's callbacks are
 * optional and each is tested before it is called.
 */
#include "screens/chat/list/QuickReactionTaps.h"

#include "screens/chat/menu/MessageActions.h"
#include "screens/chat/list/MessageList.h"
#include "state/QuickReaction.h"
#include "util/Detached.h"

#include <QMouseEvent>

namespace quillmar::chat {

QuickReactionTaps::QuickReactionTaps(MessageActions &actions, QWidget *screen)
    : QObject(screen), m_actions(actions), m_screen(screen)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The key is forgotten before the waiting action runs, and the action is moved out of its
        // member first, so whatever it calls may start a new wait without having it overwritten
        // here.
        m_tapKey.reset();
        if (auto run = std::exchange(m_onTimeout, {}))
            run();
    });
}

std::optional<QString> QuickReactionTaps::doubleTapReaction(const ChatMessage &message, const Chat &chat)
{
    if (!message.seq || message.deleted || message.isService() || chat.preview)
        return std::nullopt;
    return QuickReaction::forChat(chat);
}

void QuickReactionTaps::quickReact(MessagePtr message, const Chat &chat, QPointF at, Qt::KeyboardModifiers modifiers,
                                   bool desktop)
{
    if (!message)
        return;
    const QString key = messageKey(*message);
    if (desktop) {
        if (modifiers & Qt::ControlModifier) {
            if (toggleSelect)
                toggleSelect(message);
            return;
        }
        const std::optional<QString> emoji = doubleTapReaction(*message, chat);
        if (!emoji)
            return;
        // Read before the timer stops, because a stopped timer no longer tells whether this click
        // came in time.
        const bool running = m_timer.isActive();
        m_timer.stop();
        m_onTimeout = {};
        if (running && m_tapKey == key) {
            m_tapKey.reset();
            likeByDoubleTap(message, *emoji, at);
            return;
        }
        // A click on another message starts a new pair: after A then B, only a further click on B
        // within the time counts as double.
        m_tapKey = key;
        m_timer.start(kDoubleClick);
        return;
    }
    const std::optional<QString> emoji = doubleTapReaction(*message, chat);
    const bool running = m_timer.isActive();
    m_timer.stop();
    m_onTimeout = {};
    // With no reaction to wait for, the menu opens at once. Any wait for an earlier tap was
    // cancelled above, so its menu does not open as well.
    if (!emoji) {
        if (openMenu)
            openMenu(message, at);
        return;
    }
    if (running && m_tapKey == key) {
        m_tapKey.reset();
        likeByDoubleTap(message, *emoji, at);
        return;
    }
    m_tapKey = key;
    QPointer<QuickReactionTaps> self(this);
    // The lambda keeps the message pointer through the wait. Selection is asked for again when the
    // time is up, since it may have begun after the tap.
    m_onTimeout = [self, message, at] {
        if (!self || !self->m_screen)
            return;
        if (self->selecting && self->selecting())
            return;
        if (self->openMenu)
            self->openMenu(message, at);
    };
    m_timer.start(kTouchWait);
}

void QuickReactionTaps::likeByDoubleTap(MessagePtr message, const QString &emoji, QPointF at)
{
    if (release)
        release();
    // Taking the reaction back shows no burst.
    if (message->myReaction != emoji && burst)
        burst(emoji, at);
    startDetached(m_actions.reactTo(message, emoji), QStringLiteral("QuickReactionTaps.react"));
}

void QuickReactionTaps::watch(MessageListView &list, std::function<ChatPtr()> chat)
{
    m_list = &list;
    m_chat = std::move(chat);
    // A Qt item view receives its mouse events on the viewport, so the filter has to sit there and
    // not on the list itself.
    list.viewport()->installEventFilter(this);
}

bool QuickReactionTaps::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_list || watched != m_list->viewport())
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Ctrl+click and clicks while selecting are the selection's; touches come as taps (ListTouch).
    if (madeFromTouch(*mouse) || mouse->button() != Qt::LeftButton || (mouse->modifiers() & Qt::ControlModifier)
        || (selecting && selecting()))
        return false;
    const int row = m_list->rowAtPoint(mouse->position().toPoint());
    // Qt sends a double-click event in place of the second press. It must record the row too, or
    // the second release would find no pressed row and the pair would never complete.
    if (type != QEvent::MouseButtonRelease) {
        m_pressRow = row;
        return false;
    }
    // Both rows can be -1 when the press and release fall on empty space, hence the separate test
    // for a real row.
    const bool same = row >= 0 && row == m_pressRow;
    m_pressRow = -1;
    // The side panel of a sticker or note has taps of its own.
    if (!same || m_list->sideRect(row).contains(mouse->position().toPoint()))
        return false;
    const MessageRow &shown = m_list->rows().row(row);
    const ChatPtr chat = m_chat ? m_chat() : nullptr;
    if (!chat || !shown.message || shown.leaving || shown.message->deleted || shown.message->isService())
        return false;
    const QPointF at = m_list->viewport()->mapTo(m_list->window(), mouse->position().toPoint());
    quickReact(shown.message, *chat, at, mouse->modifiers(), true);
    return false; // the list still handles its own taps (links, media)
}

} // namespace quillmar::chat
