/*
 * Turns key presses in the chat into actions on the selection, the reply target and the list,
 * through the one table in `key`. The event filter asks the table on ShortcutOverride without
 * acting, then runs the matching row when the KeyPress comes. Rows are tried from the top, so
 * their order is part of the behaviour: with the emoji panel open over a selection, the first
 * Escape closes the panel and the second clears the selection.
 */
#include "screens/chat/ChatKeys.h"

#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/menu/Selection.h"
#include "state/ChatStore.h"
#include "util/Detached.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

#include <algorithm>

namespace quillmar::chat {

ChatKeys::ChatKeys(ChatStore &store, qint64 chatId, MessageSelection &selection, ChatSending &sending,
                   MessageListView &list, QWidget *screen)
    : QObject(screen), m_store(store), m_chatId(chatId), m_selection(selection), m_sending(sending), m_list(list),
      m_screen(screen)
{
    // The screen is also the parent, so Qt deletes this object with it.
    screen->installEventFilter(this);
}

void ChatKeys::watch(QWidget *widget)
{
    widget->installEventFilter(this);
}

bool ChatKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // A window shortcut on the same keys must not take them from the chat.
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (key(watched, *keyEvent, false)) {
            // An accepted override makes Qt deliver the key as an ordinary KeyPress instead of
            // firing the shortcut. The answer must therefore be the same as the later one with
            // `act` true.
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress)
        return key(watched, *static_cast<QKeyEvent *>(event), true);
    return false;
}

bool ChatKeys::key(QObject *watched, const QKeyEvent &event, bool act)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride)
        return false;
    const ChatPtr chat = m_store.chat(m_chatId);
    if (!chat)
        return false;
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier, shift = mods & Qt::ShiftModifier;
    const bool selecting = m_selection.selecting();
    // A field with selected words keeps its own copy and delete.
    const auto *field = qobject_cast<const QPlainTextEdit *>(watched);
    const bool fieldSelection = field && field->textCursor().hasSelection();
    const int k = event.key();
    // Makes each row claim its key in both modes but run its action only when acting.
    auto done = [act](auto &&run) {
        if (act)
            run();
        return true;
    };
    // Escape with the emoji panel open closes the panel, before anything else it would do.
    if (!ctrl && !alt && k == Qt::Key_Escape && m_sending.panelOpen())
        return done([this] { m_sending.closePanel(); });
    if (selecting && !ctrl && !alt && k == Qt::Key_Escape)
        return done([this] { m_selection.clear(); });
    if (selecting && !ctrl && !alt && k == Qt::Key_Delete && !fieldSelection)
        return done([this] { startDetached(m_selection.deleteSelected(), QStringLiteral("ChatKeys.delete")); });
    // Shift is excluded too, so Ctrl+Shift+C, for one, stays free for others.
    const bool ctrlOnly = ctrl && !alt && !shift;
    if (ctrlOnly && k == Qt::Key_F)
        return done([this] {
            // The key is claimed even with no handler set; calling an empty std::function would
            // throw.
            if (searchChat)
                searchChat();
        });
    if (ctrlOnly && k == Qt::Key_C && selecting && !fieldSelection)
        return done([this] { m_selection.copySelected(); });
    if (ctrlOnly && (k == Qt::Key_Up || k == Qt::Key_Down) && chat->canSend())
        return done([this, k] { stepReply(k == Qt::Key_Up); });
    if (ctrlOnly && k == Qt::Key_End)
        return done([this] { m_list.toBottom(); });
    if (ctrl || alt)
        return false;
    if (k == Qt::Key_PageUp || k == Qt::Key_PageDown) {
        if (m_list.rows().rowCount() == 0)
            return false; // nothing to scroll
        return done([this, k] { page(k == Qt::Key_PageUp); });
    }
    return false;
}

void ChatKeys::page(bool older)
{
    const double step = kPageFraction * m_list.viewport()->height();
    // Clamped to the list's extent: never past the oldest loaded row or the newest end.
    const int limit = int(std::ceil(step));
    const double room = older ? m_list.distanceToStart(limit) : m_list.distanceToEnd(limit);
    const double by = std::min(step, room);
    if (by <= 0)
        return;
    m_list.animateScrollBy(older ? -by : by, std::chrono::milliseconds(220));
}

void ChatKeys::stepReply(bool up)
{
    QList<MessagePtr> candidates;
    // Messages without a seq are left out here, and the sort and search below dereference it
    // unchecked.
    for (const MessagePtr &message : m_store.room(m_chatId)->messages())
        if (message && message->seq && !message->isService() && !message->deleted)
            candidates.append(message);
    if (candidates.isEmpty())
        return;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const MessagePtr &a, const MessagePtr &b) { return *a->seq > *b->seq; }); // newest first
    qsizetype at = -1;
    if (const MessagePtr current = m_sending.replyTo(); current && current->seq)
        for (qsizetype i = 0; i < candidates.size(); ++i)
            if (*candidates[i]->seq == *current->seq) {
                at = i;
                break;
            }
    // With no target `at` is -1, so up picks index 0, the newest, and down gives -2, which clears.
    // From the newest, down gives -1 and clears as well; up from the oldest runs past the end with
    // the same result. A current target that is no longer a candidate counts as none.
    const qsizetype next = at + (up ? 1 : -1);
    const MessagePtr target = next >= 0 && next < candidates.size() ? candidates[next] : MessagePtr();
    // Leaves an edit (dropping its picked media), sets the target or clears it, focuses the field.
    m_sending.startReply(target);
    if (target && jumpTo)
        jumpTo(*target->seq);
}

} // namespace quillmar::chat
