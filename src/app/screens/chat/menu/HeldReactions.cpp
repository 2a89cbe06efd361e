/*
 * Keeps a pill of quick reactions under the bubble of the one selected message. Changes of the
 * selection, scrolling and changes of a message in the room all lead to refresh, which works out
 * from scratch whether the pill shows, for which message and where. A tap on the pill clears the
 * selection and starts the reaction as a detached task. m_shownFor remembers what the pill was
 * built for, so scrolling moves it instead of building it again.
 */
#include "screens/chat/menu/HeldReactions.h"

#include "screens/chat/menu/MessageActions.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/menu/MessageMenu.h"
#include "screens/chat/menu/Selection.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "ui/FadeScale.h"
#include "util/Detached.h"

#include <QTimer>

namespace quillmar::chat {

namespace {

constexpr int kAbove = 4;
constexpr int kIndent = 42; // beside others' messages in groups: the avatar column and its gap
constexpr std::chrono::milliseconds kFade(180);

} // namespace

HeldReactions::HeldReactions(ChatStore &store, qint64 chatId, MessageSelection &selection, MessageListView &list,
                             MessageActions &actions, QObject *parent)
    : QObject(parent), m_store(store), m_chatId(chatId), m_room(store.room(chatId)), m_selection(selection), m_list(list), m_actions(actions)
{
    connect(&selection, &MessageSelection::changed, this, &HeldReactions::refresh);
    connect(&list, &ui::ListView::scrolled, this, &HeldReactions::refresh);
    connect(m_room.get(), &ChatRoom::messageChanged, this, [this] {
        QTimer::singleShot(0, this, &HeldReactions::refresh); // after the list took the change
    });
}

ReactionsPill *HeldReactions::pill() const { return m_pill && m_pill->isVisible() ? m_pill.data() : nullptr; }

void HeldReactions::refresh()
{
    const ChatPtr chat = m_store.chat(m_chatId);
    const QList<MessagePtr> picked = m_selection.picked();
    MessagePtr message = picked.size() == 1 ? picked.first() : MessagePtr();
    const QStringList reactions = message && chat && message->seq ? reactionsFor(*message, *chat) : QStringList();
    const int row = message ? m_list.rows().rowOfKey(QStringLiteral("m:") + messageKey(*message)) : -1;
    const QRect bubble = row >= 0 ? m_list.bubbleRect(row) : QRect();
    // The row is tested for -1 before it is looked up, so the order of these conditions matters.
    if (reactions.isEmpty() || row < 0 || m_list.rows().row(row).leaving || bubble.isEmpty()) {
        m_message.reset();
        if (m_pill && m_pill->isVisible()) {
            // Ended by the selection or the reactions (not by scrolling out of view): it fades,
            // and it arrives anew next time.
            if (!message || reactions.isEmpty()) {
                fadeOut();
                // Forgetting the key makes the next refresh build a new pill. After scrolling out
                // of view the key stays, and the same pill returns without a fade.
                m_shownFor.clear();
            }
            m_pill->hide();
        }
        return;
    }
    m_message = message;
    // The user's own reaction is part of the key because the pill receives it only when built;
    // changing it calls for a new pill.
    const QString shownFor = messageKey(*message) + QLatin1Char('|') + message->myReaction.value_or(QString());
    const qint64 myId = m_store.myId().value_or(0);
    const bool mine = message->senderId == myId && !chat->isChannel();
    m_corner = mine ? Qt::TopRightCorner : Qt::TopLeftCorner;
    bool arriving = false;
    if (!m_pill || shownFor != m_shownFor) {
        if (m_pill) {
            if (m_pill->isVisible())
                fadeOut();
            m_pill->deleteLater();
        }
        arriving = true;
        m_shownFor = shownFor;
        const bool any = !chat->isMulti();
        std::function<void()> onAny;
        if (any)
            onAny = [this] {
                // Taken before the selection is cleared: clearing runs refresh, which resets
                // m_message. The reaction callback below keeps the same order.
                MessagePtr target = m_message;
                m_selection.clear();
                if (target)
                    startDetached(m_actions.reactWithAny(std::move(target)), QStringLiteral("held reactions"));
            };
        m_pill = new ReactionsPill(reactions, message->myReaction, [this](const QString &emoji) {
            MessagePtr target = m_message;
            m_selection.clear();
            if (target)
                startDetached(m_actions.reactTo(std::move(target), emoji), QStringLiteral("held reactions"));
        }, onAny, m_list.viewport());
        m_pill->setObjectName(QStringLiteral("held-reactions"));
    }
    const int indent = chat->isGroup() && !mine ? kIndent : 0;
    const QSize size = m_pill->sizeHint();
    // Leaves at least 30 px free on the far side. In a viewport of 400, another's message in a
    // group has an indent of 42, so the pill starts at 72 and is at most 328 wide.
    const int width = std::min(size.width(), m_list.viewport()->width() - indent - 30);
    const int x = mine ? m_list.viewport()->width() - width : indent + 30;
    // QRect's bottom is the last row inside it, hence the 1: a bubble at 100 with height 40 has
    // bottom 139, and the pill starts at 144.
    m_pill->setGeometry(x, bubble.bottom() + 1 + kAbove, width, size.height());
    m_pill->show();
    m_pill->raise();
    if (arriving)
        fadeIn();
}

void HeldReactions::fadeIn()
{
    if (m_pill)
        ui::fadeScaleIn(m_pill, kFade, 0.9, m_corner);
}

void HeldReactions::fadeOut()
{
    if (m_pill)
        ui::fadeOutPicture(m_pill, kFade, 0.9, m_corner);
}

} // namespace quillmar::chat
