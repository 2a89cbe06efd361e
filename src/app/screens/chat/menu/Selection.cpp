/*
 * Keeps a set of message keys for one chat and shows a bar of actions over the header while some
 * of them match messages. Mouse events on the list reach eventFilter, which passes them to
 * takeSweep for a drag or toggles the message under a click. Both ways end in setKeys, the one
 * place that changes the set and then updates the list, the bar and the listeners. picked() turns
 * the keys back into messages from the room's list, and the actions work on that result, so they
 * take it before clear() empties it.
 */
#include "screens/chat/menu/Selection.h"

#include "api/ApiException.h"
#include "screens/chat/menu/DeleteMessages.h"
#include "screens/chat/menu/ForwardMessages.h"
#include "screens/chat/menu/SaveMedia.h"
#include "screens/chat/list/MessageList.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "platform/Haptics.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"

#include <QClipboard>
#include <QApplication>
#include <cmath>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace quillmar::chat {

namespace {

constexpr int kBarHeight = 56;

bool hasText(const ChatMessage &message)
{
    // A poll fails here even when its text is set, so "Copy" is not offered for it and its text is
    // not joined in.
    return !message.text.isEmpty() && message.kind != QLatin1String("poll");
}

// The header's place while selecting: its buttons are laid out by the selection.
class SelectionBar : public QWidget {
public:
    using QWidget::QWidget;
    // The count of picked messages, set by layoutBar before it asks for a repaint.
    QString title;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &theme = theme::CurrentTheme::instance().theme();
        QPainter painter(this);
        painter.fillRect(rect(), theme.scheme.surfaceContainer);
        // The count starts at x = 64, to the right of the "Cancel" button that layoutBar places
        // from x = 8 to 48.
        ui::drawText(painter, QRectF(64, 0, width() - 64, height()), theme::ChatType::headerTitle(theme.scheme.onSurface),
                     title);
    }
};

// A photo, a file or a video that is no round note, on a message that is no sticker.
bool hasSavableMedia(const ChatMessage &message)
{
    // The media may be absent, so this test has to come before its kind is read.
    if (message.deleted || message.kind == QLatin1String("sticker") || !message.media)
        return false;
    const QString &kind = message.media->kind;
    return kind == QLatin1String("photo") || kind == QLatin1String("file")
        || (kind == QLatin1String("video") && !message.media->note);
}

} // namespace

// Decides the buttons from the picked messages and the chat's rights. The order of the list
// matters: layoutBar places the buttons in it from left to right, and the "More" handler there
// takes the last button as its own.
QStringList selectionActions(const QList<MessagePtr> &picked, const Chat &chat, qint64 myId)
{
    QStringList actions;
    // std::all_of is true for an empty list, so without this return an empty selection would offer
    // saving, forwarding and deleting.
    if (picked.isEmpty())
        return actions;
    if (picked.size() == 1 && picked[0]->seq && chat.canSend())
        actions << QStringLiteral("Reply");
    // One message with a text is enough to copy, while saving and forwarding need every picked
    // message to qualify. A photo without a caption picked together with a plain text gives "Copy"
    // but no "Save to phone".
    if (std::any_of(picked.begin(), picked.end(), [](const MessagePtr &m) { return hasText(*m); }))
        actions << QStringLiteral("Copy");
    if (std::all_of(picked.begin(), picked.end(), [](const MessagePtr &m) { return hasSavableMedia(*m); }))
        actions << QStringLiteral("Save to phone");
    if (std::all_of(picked.begin(), picked.end(), [](const MessagePtr &m) { return m->seq.has_value(); }))
        actions << QStringLiteral("Forward");
    // A message can go for everyone when it has no seq yet, when it is the user's own, or when the
    // chat is a multi chat that grants "delete". One message that fails all three makes the whole
    // selection fail. deleteSelected repeats this test, so the two have to change together.
    const bool forEveryone = std::all_of(picked.begin(), picked.end(), [&](const MessagePtr &m) {
        return !m->seq || m->senderId == myId || (chat.isMulti() && chat.can(QStringLiteral("delete")));
    });
    // Outside a channel the button stays even when forEveryone is false, as deleting just for
    // oneself may still be possible.
    if (forEveryone || !chat.isChannel())
        actions << QStringLiteral("Delete");
    // Stays last in the list, see the "More" handler in layoutBar.
    if (picked.size() == 1)
        actions << QStringLiteral("More");
    return actions;
}

QString selectedText(const QList<MessagePtr> &picked)
{
    QStringList texts;
    for (const MessagePtr &message : picked)
        if (hasText(*message))
            texts << message->text;
    // The separator goes between texts, so a single text is copied without trailing line breaks.
    return texts.join(QStringLiteral("\n\n"));
}

// The screen is the parent of both this object and the bar, so it deletes them. The viewport's
// events give the clicks and sweeps, the screen's events the resizes.
MessageSelection::MessageSelection(Services &services, qint64 chatId, MessageListView &list, QWidget *screen)
    : QObject(screen), m_services(services), m_chatId(chatId), m_room(services.store().room(chatId)), m_list(list), m_screen(screen)
{
    auto *bar = new SelectionBar(screen);
    bar->hide();
    m_bar = bar;
    m_viewport = list.viewport();
    m_viewport->installEventFilter(this);
    screen->installEventFilter(this);

    m_edgeTimer.setInterval(kEdgeTickMs);
    connect(&m_edgeTimer, &QTimer::timeout, this, &MessageSelection::edgeTick);
    // While a drag is on, a scroll moves other rows under the pointer: the run follows them once
    // the list has been laid out for the new offset.
    connect(&list, &ui::ListView::scrolled, this, [this] {
        // The call waits for the event loop because the rows are not yet laid out when the signal
        // comes. The drag may end before it runs; dragApply then finds no anchor and does nothing.
        if (dragging())
            QTimer::singleShot(0, this, [this] { dragApply(); });
    });
    connect(m_room.get(), &ChatRoom::messagesRemoved, this, &MessageSelection::prune);
    // A change can alter what the bar offers without touching the keys: a message that gets its
    // seq, for example, can bring "Forward" to the bar.
    connect(m_room.get(), &ChatRoom::messageChanged, this, &MessageSelection::prune);
}

// Looked up anew at each call and may be null, which layoutBar and deleteSelected check before
// they use it.
ChatPtr MessageSelection::chat() const
{
    return m_services.store().chat(m_chatId);
}

// Walks the room's list rather than the keys, so the result has the list's order whatever order
// the messages were picked in. A key with no message in the list is passed over.
QList<MessagePtr> MessageSelection::picked() const
{
    if (m_keys.isEmpty())
        return {};
    // Kept while the keys and the store's list stay: the list is shared, so any change the store
    // makes to it gives it other data.
    const QList<MessagePtr> all = m_room->messages();
    // m_pickedFrom holds a copy of the list, not just its address. The copy keeps the old data
    // alive, so a changed list can't turn up at the same address and pass for the old one.
    if (m_pickedFrom && m_pickedFrom->constData() == all.constData() && m_pickedFrom->size() == all.size())
        return m_picked;
    QList<MessagePtr> out;
    for (const MessagePtr &message : all)
        if (!message->deleted && m_keys.contains(messageKey(*message)))
            out.append(message);
    m_pickedFrom = all;
    m_picked = out;
    return out;
}

// Toggles, clears and drags all come through here. A set equal to the current one stops at once,
// with no repaint and no signal, so callers may pass an unchanged set.
void MessageSelection::setKeys(QSet<QString> keys)
{
    if (keys == m_keys)
        return;
    m_keys = std::move(keys);
    // Has to come before layoutBar, which calls picked() and would otherwise get the messages of
    // the old keys.
    m_pickedFrom.reset();
    m_list.setSelectedKeys(m_keys);
    layoutBar();
    emit changed();
}

// The state of the given message decides for its whole album. If two of three album messages are
// selected and the third is toggled, all three end up selected; toggling one of the two instead
// removes all three.
void MessageSelection::toggle(const MessagePtr &message)
{
    if (!message || message->deleted || message->isService())
        return;
    // With no album function set, or an empty answer from it, the message counts as an album of
    // one.
    QList<MessagePtr> album = m_albumOf ? m_albumOf(message) : QList<MessagePtr>{};
    if (album.isEmpty())
        album.append(message);
    // Works on a copy, because setKeys compares the new set with m_keys to see whether anything
    // changed.
    QSet<QString> keys = m_keys;
    const bool wasSelected = keys.contains(messageKey(*message));
    for (const MessagePtr &each : album) {
        if (wasSelected)
            keys.remove(messageKey(*each));
        else
            keys.insert(messageKey(*each));
    }
    setKeys(std::move(keys));
}

void MessageSelection::clear()
{
    setKeys({});
}

// Runs when the room reports removed or changed messages. The set is emptied once none of its keys
// gives a message. Until then keys without a message may stay in it, so count with picked() and
// not with keys().
void MessageSelection::prune()
{
    if (!m_keys.isEmpty() && picked().isEmpty())
        clear();
    else
        layoutBar();
}

void MessageSelection::copySelected()
{
    // The messages with a text are gathered first, so that the notice counts what was copied:
    // three picked messages of which one is a bare photo give "Copied 2 messages".
    const QList<MessagePtr> texts = [&] {
        QList<MessagePtr> list;
        for (const MessagePtr &m : picked())
            if (hasText(*m))
                list.append(m);
        return list;
    }();
    // Nothing to copy leaves both the clipboard and the selection as they were.
    if (texts.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(selectedText(texts));
    clear();
    emit snacked(texts.size() == 1 ? QStringLiteral("Copied")
                                   : QStringLiteral("Copied ") + QString::number(texts.size()) + QStringLiteral(" messages"));
}

// Asks first, then deletes. The messages and the chat are held in locals, because the selection is
// cleared and this object may be destroyed while the coroutine waits.
QCoro::Task<> MessageSelection::deleteSelected()
{
    const QList<MessagePtr> messages = picked();
    const ChatPtr chat = this->chat();
    if (messages.isEmpty() || !chat || !m_screen)
        co_return;
    const qint64 myId = m_services.store().myId().value_or(0);
    const bool forEveryone = std::all_of(messages.begin(), messages.end(), [&](const MessagePtr &m) {
        return !m->seq || m->senderId == myId || (chat->isMulti() && chat->can(QStringLiteral("delete")));
    });
    // A channel and a notes chat offer no deletion just for oneself.
    const bool forMe = !chat->isChannel() && !chat->notes;
    // The guard is tested after a wait, before a member is touched or a signal is emitted.
    QPointer<MessageSelection> self(this);
    const std::optional<QString> answer =
        co_await askDeleteMessages(m_screen, forEveryone, forMe, chat, int(messages.size()));
    if (!self || !self->m_screen || !answer)
        co_return; // the selection stays
    // The bar closes before the deleting starts. From here on the loop uses locals, so it goes on
    // even if this object is destroyed meanwhile.
    self->clear();
    ChatStore &store = self->m_services.store();
    const QString total = QString::number(messages.size());
    int done = 0;
    try {
        if (*answer == QLatin1String("me")) {
            co_await store.room(chat->id)->deleteForMe(messages);
        } else if (*answer == QLatin1String("all")) {
            // One request after another, and the first failure ends the loop. With five messages
            // and an error on the third, done is 2 and the notice begins "Deleted 2 of 5".
            for (const MessagePtr &message : messages) {
                co_await store.room(message->chatId)->deleteForEveryone(message);
                ++done;
            }
        }
    } catch (const ApiException &error) {
        // The error's detail is shown when there is one that isn't empty, otherwise its code.
        if (self)
            emit self->snacked(QStringLiteral("Deleted ") + QString::number(done) + QStringLiteral(" of ") + total
                               + QStringLiteral(": ") + (error.detail && !error.detail->isEmpty() ? *error.detail : error.code));
    } catch (const std::exception &) {
        if (self)
            emit self->snacked(QStringLiteral("Deleted ") + QString::number(done) + QStringLiteral(" of ") + total
                               + QStringLiteral(". Check your connection."));
    }
}

QCoro::Task<> MessageSelection::forwardSelected()
{
    QList<MessagePtr> sendable;
    // A message without a seq is left out here as well, so the method doesn't depend on the bar
    // having checked it.
    for (const MessagePtr &message : picked())
        if (message->seq)
            sendable.append(message);
    if (sendable.isEmpty() || !m_screen)
        co_return;
    QPointer<MessageSelection> self(this);
    // Emptied once the chats are picked; backing out keeps the selection.
    std::function<void()> onPicked = [self] {
        if (self && self->m_screen)
            self->clear();
    };
    co_await forwardMessages(m_screen, m_services.store(), sendable, onPicked);
}

// Brings the bar in line with the current selection: hides it when nothing is picked, refreshes
// the count when the buttons can stay, and rebuilds the buttons otherwise. It is called again for
// key changes, room changes and resizes, so it must be cheap to repeat.
void MessageSelection::layoutBar()
{
    // The cast holds because the constructor sets m_bar to a SelectionBar and nothing here
    // replaces it.
    auto *bar = static_cast<SelectionBar *>(m_bar);
    const QList<MessagePtr> now = picked();
    const ChatPtr chat = this->chat();
    if (now.isEmpty() || !chat || !m_screen) {
        bar->hide();
        for (ui::IconButton *button : std::as_const(m_buttons))
            button->deleteLater();
        m_buttons.clear();
        m_barActions.clear();
        return;
    }
    const QStringList actions = selectionActions(now, *chat, m_services.store().myId().value_or(0));
    bar->title = QString::number(now.size());
    // The test for no buttons is needed because m_barActions starts out empty, and an empty list
    // of actions would match it before "Cancel" was ever made. The width is compared because the
    // buttons are placed from the right edge.
    if (!m_buttons.isEmpty() && actions == m_barActions && bar->width() == m_screen->width()) {
        // The same buttons: a sweep changes the count on every frame, rarely the actions.
        bar->show();
        bar->raise();
        bar->update();
        return;
    }
    m_barActions = actions;
    // Deleted later: the button that asked for this may still be in its click.
    for (ui::IconButton *button : std::as_const(m_buttons)) {
        // Hidden at once, since the old buttons live on until the event loop deletes them and
        // would show beneath the new ones.
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    bar->setGeometry(0, 0, m_screen->width(), kBarHeight);
    // Makes a button and appends it to m_buttons; the caller sets its place. The handler is tied
    // to this object, so it is disconnected when this object goes.
    const auto add = [&](const QString &icon, const QString &tip, auto action) {
        auto *button = new ui::IconButton(icon, tip, bar);
        ui::Tooltip::attach(button, tip);
        connect(button, &ui::Control::clicked, this, action);
        button->show();
        m_buttons.append(button);
        return button;
    };
    add(QStringLiteral("close"), QStringLiteral("Cancel"), [this] { clear(); })->setGeometry(8, 8, 40, 40);
    // The actions sit against the right edge with 8 px to spare. On a 400 px bar four of them
    // start at 400 - 8 - 160 = 232 and end at 392.
    int x = bar->width() - 8 - 40 * int(actions.size());
    for (const QString &action : actions) {
        // Each string selectionActions can return needs a branch below, as the button is used
        // without a null check after them.
        ui::IconButton *button = nullptr;
        if (action == QLatin1String("Reply")) {
            button = add(QStringLiteral("reply"), action, [this] {
                // Taken before clear(), after which picked() is empty. The selection closes first,
                // so whoever handles the signal finds it already gone.
                const QList<MessagePtr> one = picked();
                clear();
                if (one.size() == 1)
                    emit replyAsked(one[0]);
            });
        } else if (action == QLatin1String("Copy")) {
            button = add(QStringLiteral("content_copy"), action, [this] { copySelected(); });
        } else if (action == QLatin1String("Save to phone")) {
            button = add(QStringLiteral("download"), action, [this] {
                const QList<MessagePtr> saving = picked();
                clear();
                startDetached(saveAllToPhone(m_screen, &m_services.media(), saving),
                              QStringLiteral("MessageSelection.saveAll"));
            });
        } else if (action == QLatin1String("Forward")) {
            button = add(QStringLiteral("forward"), action, [this] {
                startDetached(forwardSelected(), QStringLiteral("MessageSelection.forwardSelected"));
            });
        } else if (action == QLatin1String("Delete")) {
            button = add(QStringLiteral("delete_outline"), action, [this] {
                startDetached(deleteSelected(), QStringLiteral("MessageSelection.deleteSelected"));
            });
        } else if (action == QLatin1String("More")) {
            button = add(QStringLiteral("more_vert"), action, [this] {
                const QList<MessagePtr> one = picked();
                if (one.size() != 1 || m_buttons.isEmpty())
                    return;
                // "More" is the last action, so its button is the last in m_buttons. The point,
                // the middle of its lower edge, is worked out before clear() empties that list.
                const QWidget *more = m_buttons.last();
                const QPoint at = more->mapTo(more->window(), QPoint(more->width() / 2, more->height()));
                clear();
                emit moreAsked(one[0], at);
            });
        }
        button->setGeometry(x, 8, 40, 40);
        x += 40;
    }
    bar->show();
    bar->raise();
    bar->update();
}

void MessageSelection::setKeyTarget(QWidget *field)
{
    m_keysFrom = field;
}

void MessageSelection::takeFocus()
{
    // Typing after a click in the list goes to the composer, unless the focus is already in the
    // chat's own parts.
    QWidget *focus = QApplication::focusWidget();
    // The list itself and its viewport don't count as such parts: focus there moves on to the
    // field, while another focused widget inside the screen keeps it.
    if (focus && m_screen && (focus == m_screen || m_screen->isAncestorOf(focus)) && focus != m_viewport &&
        focus != m_viewport->parentWidget())
        return;
    // The field may have been deleted, hidden or disabled; the focus then stays where it is.
    if (m_keysFrom && m_keysFrom->isVisible() && m_keysFrom->isEnabled())
        m_keysFrom->setFocus(Qt::MouseFocusReason);
}

// Sets the anchor and the base from which dragApply rebuilds the selection. On empty space or a
// row that can't be selected it returns without an anchor, and takeSweep tries again at the next
// move.
void MessageSelection::dragStart(QPoint pos, bool sweep)
{
    const int row = m_list.rowAtPoint(pos);
    if (row < 0)
        return;
    const MessageRow &shown = m_list.rows().row(row);
    if (!shown.message || shown.leaving || shown.message->deleted || shown.message->isService())
        return;
    haptics().selectionClick();
    const QString key = messageKey(*shown.message);
    // The anchor is the row's key, not its number, so it still finds its row when rows are added
    // or removed during the drag. The selection itself holds message keys.
    m_anchor = shown.key;
    m_dragPos = pos;
    // A sweep never deselects: one that starts on a selected message keeps it and extends the run
    // from there.
    const bool deselect = m_keys.contains(key) && !sweep;
    m_dragBase = m_keys;
    m_dragBase.remove(key);
    QSet<QString> keys = m_dragBase;
    if (!deselect)
        keys.insert(key);
    setKeys(std::move(keys));
    // Without an anchor the following dragMove calls do nothing, so the press ends as a plain
    // deselect.
    if (deselect)
        m_anchor.reset();
}

// Updates the run and switches the edge timer. The timer is needed because a pointer held still
// near the edge sends no further moves.
void MessageSelection::dragMove(QPoint pos)
{
    if (!m_anchor)
        return;
    m_dragPos = pos;
    dragApply();
    if (edgeStep() != 0) {
        if (!m_edgeTimer.isActive())
            m_edgeTimer.start();
    } else {
        m_edgeTimer.stop();
    }
}

// Rebuilds the selection from the base and the rows between anchor and pointer, in either
// direction. With the anchor at row 5 and the pointer at row 8, rows 5 to 8 are added; back at row
// 6, rows 7 and 8 drop out unless the base had them.
void MessageSelection::dragApply()
{
    if (!m_anchor || !m_dragPos)
        return;
    const int at = m_list.rowAtPoint(*m_dragPos);
    const int from = m_list.rows().rowOfKey(*m_anchor);
    // Over empty space, or when the anchor's row is gone, the last run stays as it is.
    if (at < 0 || from < 0)
        return;
    QSet<QString> keys = m_dragBase;
    for (int i = std::min(at, from); i <= std::max(at, from); ++i) {
        const MessageRow &shown = m_list.rows().row(i);
        if (!shown.message || shown.leaving || shown.message->deleted || shown.message->isService())
            continue;
        keys.insert(messageKey(*shown.message));
    }
    // Moves within one row end here, so the haptic click marks a real change of the run.
    if (keys == m_keys)
        return;
    haptics().selectionClick();
    setKeys(std::move(keys));
}

// Gives the scroll per tick, negative towards the top. In a viewport 600 px high, y below 70 gives
// -14, y above 530 gives 14, and 70 to 530 gives 0. A pointer dragged out beyond the edge still
// counts as near it.
int MessageSelection::edgeStep() const
{
    if (!m_dragPos || !m_viewport)
        return 0;
    // Near the top the list goes towards older messages (up), near the bottom towards newer.
    if (m_dragPos->y() < kEdgeBand)
        return -kEdgeStep;
    if (m_dragPos->y() > m_viewport->height() - kEdgeBand)
        return kEdgeStep;
    return 0;
}

void MessageSelection::edgeTick()
{
    if (!m_dragPos || !m_anchor) {
        m_edgeTimer.stop();
        return;
    }
    const int step = edgeStep();
    if (step == 0)
        return;
    QScrollBar *bar = m_list.verticalScrollBar();
    const int before = bar->value();
    m_list.scrollByPixels(step);
    // At the end of the list the bar doesn't move, and the run needs no update. The timer runs on
    // until the pointer leaves the band or the drag ends.
    if (bar->value() != before)
        dragApply();
}

// Ends the drag and keeps the selection it made. m_dragBase may stay filled, as the next dragStart
// overwrites it.
void MessageSelection::dragEnd()
{
    m_edgeTimer.stop();
    m_anchor.reset();
    m_dragPos.reset();
}

// Returns true when the sweep uses up the event. A press gives false even though it is noted here,
// because it may still turn out to be a click.
bool MessageSelection::takeSweep(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        takeFocus();
        // Another button held down at the same time rules out a sweep.
        if (mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton)
            m_sweepStart = pos;
        else
            m_sweepStart.reset();
        m_sweeping = false;
        return false;
    case QEvent::MouseMove: {
        if (!m_sweepStart || !(mouse->buttons() & Qt::LeftButton))
            return false;
        if (!m_sweeping) {
            const QPoint d = pos - *m_sweepStart;
            // The straight distance counts: a move by (12, 12) is about 17 px and still a click,
            // one by (15, 10) is just over 18 and starts the sweep.
            if (std::hypot(d.x(), d.y()) < kSweepThreshold)
                return false;
            m_sweeping = true;
            m_pressRow = -1;
            // Starts at the press point, not at the pointer, which may already be over another
            // row.
            dragStart(*m_sweepStart, true);
        }
        // A sweep that began on a day chip or empty space starts at the first row it reaches.
        if (!m_anchor)
            dragStart(pos, true);
        dragMove(pos);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_sweepStart)
            return false;
        m_sweepStart.reset();
        if (!m_sweeping)
            return false;
        m_sweeping = false;
        dragEnd();
        return true; // the sweep's release is no click
    default:
        return false;
    }
}

bool MessageSelection::eventFilter(QObject *watched, QEvent *event)
{
    // The bar has no layout to follow the screen's width, so it is placed again here. The event
    // goes on to the screen.
    if (watched == m_screen && event->type() == QEvent::Resize && m_bar->isVisible()) {
        layoutBar();
        return false;
    }
    if (!m_viewport || watched != m_viewport)
        return false;
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
         || event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)
        && madeFromTouch(*static_cast<QMouseEvent *>(event)))
        return false; // the touch path has it
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
         event->type() == QEvent::MouseButtonRelease) && takeSweep(event))
        return true;
    // Moves that are part of no sweep go on to the list.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
        && event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // Ctrl+click toggles; while selecting any click does, and the row's own taps wait.
    const bool takes = (mouse->modifiers() & Qt::ControlModifier) || selecting();
    if (!takes)
        return false;
    const int row = m_list.rowAtPoint(mouse->position().toPoint());
    // In a quick second click Qt sends a double click in place of the press. Noting the row for it
    // too lets the second release toggle again.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        m_pressRow = row;
        return true;
    }
    // Press and release must hit the same row: pressed on row 4 and released on row 5 toggles
    // nothing, yet the release is still used up.
    const bool same = row >= 0 && row == m_pressRow;
    m_pressRow = -1;
    if (same) {
        const MessageRow &shown = m_list.rows().row(row);
        if (shown.message && !shown.leaving)
            toggle(shown.message);
    }
    return true;
}

} // namespace quillmar::chat
