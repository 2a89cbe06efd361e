#include "screens/chat/list/ListTouch.h"

#include "screens/chat/list/MessageList.h"
#include "screens/chat/list/MessageRules.h"
#include "screens/chat/list/SwipeToReply.h"
#include "screens/chat/list/QuickReactionTaps.h"
#include "screens/chat/menu/Selection.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScroller>
#include <QTouchEvent>

#include <cmath>

namespace quillmar::chat {

ListTouch::ListTouch(MessageListView &list, MessageSelection &selection, QuickReactionTaps &taps,
                     std::function<ChatPtr()> chat, QObject *parent)
    : QObject(parent), m_list(list), m_selection(selection), m_taps(taps), m_chat(std::move(chat)),
      m_viewport(list.viewport()), m_swipe(new SwipeToReply(list.transitions(), this))
{
    list.setSwipe(m_swipe);
    m_moveClock.start();
    m_viewport->setAttribute(Qt::WA_AcceptTouchEvents);
    // Installed after the list's own handlers, so this filter sees the viewport's events first.
    m_viewport->installEventFilter(this);
    m_hold.setSingleShot(true);
    m_hold.setInterval(kLongPress);
    connect(&m_hold, &QTimer::timeout, this, &ListTouch::longPress);
    m_releaseTimer.setSingleShot(true);
    connect(&m_releaseTimer, &QTimer::timeout, this, [this] { m_list.setPressed({}); });
    connect(&list, &ui::ListView::scrolled, this, [this] { m_sinceScroll.start(); });
    // The list's scroller took the finger: the touch is a scroll, not a tap or a hold.
    connect(QScroller::scroller(m_viewport), &QScroller::stateChanged, this, [this](QScroller::State state) {
        if (state != QScroller::Dragging)
            return;
        if (m_mode == Mode::swiping)
            QScroller::scroller(m_viewport)->stop(); // the finger pulls a row, the list stays
        else if ((m_mode == Mode::pending || m_mode == Mode::content) && m_swipeKey.isEmpty())
            toScroll();
        else if (m_mode == Mode::pending || m_mode == Mode::content)
            m_scrollerTook = true; // the finger's next move tells a pull from a scroll
    });
}

void ListTouch::release(std::chrono::milliseconds after)
{
    m_releaseTimer.stop();
    if (after.count() <= 0)
        m_list.setPressed({});
    else
        m_releaseTimer.start(after);
}

MessagePtr ListTouch::messageAt(QPointF pos) const
{
    const int row = m_list.rowAtPoint(pos.toPoint());
    if (row < 0)
        return nullptr;
    const MessageRow &shown = m_list.rows().row(row);
    return shown.leaving ? nullptr : shown.message;
}

void ListTouch::sendMouse(QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    if (!m_viewport)
        return;
    const QPointF global = m_viewport->mapToGlobal(pos);
    // As the mouse's (a touch device's event would carry the finger's point state), marked as
    // made by the application.
    QMouseEvent mouse(type, pos, m_viewport->window()->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                      Qt::NoModifier, Qt::MouseEventSynthesizedByApplication);
    QApplication::sendEvent(m_viewport, &mouse);
}

void ListTouch::begin(QPointF pos)
{
    m_start = m_last = pos;
    m_hold.stop();
    // A finger that lands on a list still moving (or just stopped) only stops it.
    m_tapStopsScroll = m_sinceScroll.isValid() && m_sinceScroll.elapsed() < kStopsScroll.count();
    if (m_tapStopsScroll) {
        m_mode = Mode::stopped;
        return;
    }
    const bool selecting = m_selection.selecting();
    const MessagePtr message = messageAt(pos);
    const ChatPtr chat = m_chat ? m_chat() : nullptr;
    m_scrollerTook = false;
    m_swipeMessage = !selecting && message && chat && canReplyTo(*chat, *message) ? message : nullptr;
    m_swipeKey = m_swipeMessage ? QStringLiteral("m:") + messageKey(*message) : QString();
    if (!selecting && message && !message->deleted && !message->isService()) {
        m_releaseTimer.stop();
        m_list.setPressed(QStringLiteral("m:") + messageKey(*message));
    }
    if (!selecting && m_list.takesTap(pos.toPoint())) {
        m_mode = Mode::content;
        sendMouse(QEvent::MouseButtonPress, pos, Qt::LeftButton);
        return;
    }
    m_mode = Mode::pending;
    m_hold.start();
}

void ListTouch::update(QPointF pos)
{
    m_last = pos;
    switch (m_mode) {
    case Mode::pending:
    case Mode::content:
        if (m_scrollerTook || std::hypot(pos.x() - m_start.x(), pos.y() - m_start.y()) > kSlop)
            decide(pos);
        else if (m_mode == Mode::content)
            sendMouse(QEvent::MouseMove, pos, Qt::LeftButton);
        break;
    case Mode::dragging:
        if (!m_selection.sweeping())
            m_selection.dragMove(pos.toPoint());
        break;
    case Mode::swiping:
        m_swipe->update(m_swipeKey, pos.x() - m_moves.back().second);
        m_moves.emplace_back(m_moveClock.elapsed(), pos.x());
        if (m_moves.size() > 6)
            m_moves.erase(m_moves.begin());
        break;
    default:
        break;
    }
}

void ListTouch::decide(QPointF pos)
{
    const double dx = pos.x() - m_start.x(), dy = pos.y() - m_start.y();
    if (!m_swipeKey.isEmpty() && dx < 0 && std::abs(dx) > std::abs(dy))
        toSwipe(pos);
    else
        toScroll();
}

void ListTouch::toSwipe(QPointF pos)
{
    m_hold.stop();
    release();
    if (m_mode == Mode::content)
        sendMouse(QEvent::MouseButtonRelease, QPointF(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX), Qt::NoButton);
    if (m_viewport)
        QScroller::scroller(m_viewport)->stop();
    m_mode = Mode::swiping;
    // The pull counts from where the finger came down.
    m_swipe->start(m_swipeKey, m_swipeMessage);
    m_moves.assign(1, {m_moveClock.elapsed(), m_start.x()});
    m_swipe->update(m_swipeKey, pos.x() - m_start.x());
    m_moves.emplace_back(m_moveClock.elapsed(), pos.x());
}

double ListTouch::releaseVelocity(QPointF pos)
{
    // Over the pull's last moves, up to 100 ms back; a finger that rested lets go still.
    const qint64 now = m_moveClock.elapsed();
    m_moves.emplace_back(now, pos.x());
    auto first = m_moves.begin();
    while (now - first->first > 100 && first + 1 != m_moves.end())
        ++first;
    const double ms = std::max<double>(1, double(now - first->first));
    return (pos.x() - first->second) / ms * 1000;
}

void ListTouch::toScroll()
{
    m_hold.stop();
    release();
    // What the finger pressed in a bubble is let go far away, so it does not act.
    if (m_mode == Mode::content)
        sendMouse(QEvent::MouseButtonRelease, QPointF(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX), Qt::NoButton);
    m_mode = Mode::scrolling;
}

void ListTouch::longPress()
{
    if (m_mode != Mode::pending)
        return;
    m_mode = Mode::dragging;
    release();
    // The finger now selects: the list stops following it.
    if (m_viewport)
        QScroller::scroller(m_viewport)->stop();
    if (!m_selection.sweeping() && !m_selection.dragging())
        m_selection.dragStart(m_last.toPoint(), false);
}

void ListTouch::end(QPointF pos)
{
    m_hold.stop();
    const Mode mode = std::exchange(m_mode, Mode::none);
    switch (mode) {
    case Mode::pending:
        tap(pos);
        break;
    case Mode::content:
        release();
        sendMouse(QEvent::MouseButtonRelease, pos, Qt::NoButton);
        break;
    case Mode::dragging:
        if (!m_selection.sweeping())
            m_selection.dragEnd();
        break;
    case Mode::swiping:
        m_swipe->end(m_swipeKey, releaseVelocity(pos));
        break;
    default:
        break;
    }
}

void ListTouch::cancel()
{
    m_hold.stop();
    const Mode mode = std::exchange(m_mode, Mode::none);
    release();
    if (mode == Mode::content)
        sendMouse(QEvent::MouseButtonRelease, QPointF(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX), Qt::NoButton);
    else if (mode == Mode::dragging && !m_selection.sweeping())
        m_selection.dragEnd();
    else if (mode == Mode::swiping)
        m_swipe->cancel(m_swipeKey);
}

void ListTouch::tap(QPointF pos)
{
    const MessagePtr message = messageAt(pos);
    if (m_selection.selecting()) {
        release();
        if (message)
            m_selection.toggle(message); // deleted and service messages do not react
        return;
    }
    const ChatPtr chat = m_chat ? m_chat() : nullptr;
    if (!chat || !message || message->deleted || message->isService()) {
        release();
        return;
    }
    const QPointF at = m_viewport ? QPointF(m_viewport->mapTo(m_viewport->window(), pos.toPoint())) : pos;
    m_taps.quickReact(message, *chat, at, Qt::NoModifier, false);
    if (m_releaseTimer.isActive() || !m_list.pressedKey().isEmpty())
        release(kTapRelease);
}

bool ListTouch::touch(QTouchEvent *event)
{
    const QList<QEventPoint> &points = event->points();
    if (event->type() == QEvent::TouchBegin) {
        // A touch on a widget over the list (the held reactions) is that widget's: left to go on
        // as it would without this class. A touchpad moves the pointer, which makes mouse events
        // of its own.
        m_tracking = event->device()->type() == QInputDevice::DeviceType::TouchScreen && !points.isEmpty()
                     && !m_viewport->childAt(points.first().position().toPoint());
        if (!m_tracking)
            return false;
    }
    if (!m_tracking)
        return false;
    event->accept();
    if (event->type() == QEvent::TouchCancel || event->type() == QEvent::TouchEnd)
        m_tracking = false;
    if (event->type() == QEvent::TouchCancel) {
        cancel();
        return true;
    }
    if (points.isEmpty())
        return true;
    // A second finger is no tap, hold or drag of this list.
    if (points.size() > 1) {
        if (m_mode != Mode::none && m_mode != Mode::stopped)
            cancel();
        m_mode = Mode::stopped;
        if (event->type() == QEvent::TouchEnd)
            m_mode = Mode::none;
        return true;
    }
    const QPointF pos = points.first().position();
    switch (event->type()) {
    case QEvent::TouchBegin:
        begin(pos);
        break;
    case QEvent::TouchUpdate:
        update(pos);
        break;
    case QEvent::TouchEnd:
        end(pos);
        break;
    default:
        break;
    }
    return true;
}

bool ListTouch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // Taken here: a touch left unaccepted would come back as mouse events, and would be the
        // page's swipe-back alone.
        return touch(static_cast<QTouchEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        // The system's or Qt's mouse copies of a touch: this class has the touch itself.
        const auto source = static_cast<QMouseEvent *>(event)->source();
        return source == Qt::MouseEventSynthesizedBySystem || source == Qt::MouseEventSynthesizedByQt;
    }
    default:
        return false;
    }
}

} // namespace quillmar::chat
