#pragma once
// The message list under a finger. The list's viewport takes the touch itself (so no mouse events
// are made from it, and the page's swipe-back sees it as a child's), and tells the gestures apart:
// - a tap on a message opens its menu after 220 ms unless a second tap on it comes first, which
//   puts the quick reaction on it (QuickReactionTaps); while selecting, a tap toggles the message;
// - a touch on something in a bubble that takes taps (a link, a tile, a chip, a note, a key) goes
//   to it as a click, pressed and let go with the finger;
// - a long press (500 ms without moving 18 px) selects the message, or deselects a selected one,
//   and the finger moved on extends the run, scrolling at the list's edges as the mouse sweep does;
// - a finger that moves 18 px before that scrolls the list and is no tap, unless it moved left
//   more than up or down on a message that takes replies: then it pulls the row to reply
//   (SwipeToReply); a rightward move is left to the page's swipe-back;
// - a touch that lands within 120 ms of a scroll stops the scroll and is nothing else.
// While the finger is down on a message (not while selecting) its bubble dims; a tap lets it go
// 420 ms later, anything else at once.
//
// Mouse events the system or Qt made from touches never reach the list's other handlers; the
// clicks this class hands to the bubble's parts are marked as made by the application, and the
// mouse's own gestures (the sweep, Ctrl+click, double click) leave them alone.

#include "models/Chat.h"
#include "models/ChatMessage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

class QMouseEvent;
class QTouchEvent;

namespace quillmar::chat {

class MessageListView;
class MessageSelection;
class QuickReactionTaps;
class SwipeToReply;

class ListTouch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLongPress{500};
    static constexpr std::chrono::milliseconds kStopsScroll{120};
    static constexpr std::chrono::milliseconds kTapRelease{420};
    static constexpr double kSlop = 18;

    ListTouch(MessageListView &list, MessageSelection &selection, QuickReactionTaps &taps, std::function<ChatPtr()> chat,
              QObject *parent);

    // Ends the press highlight now, or after `after` (a later call replaces a pending one).
    void release(std::chrono::milliseconds after = std::chrono::milliseconds(0));
    // The last touch began within 120 ms of a scroll: it stopped the scroll.
    bool tapStopsScroll() const { return m_tapStopsScroll; }
    // The rows pulled to reply; its `replied` starts the reply.
    SwipeToReply &swipe() const { return *m_swipe; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Mode { none, pending, content, dragging, scrolling, stopped, swiping };
    bool touch(QTouchEvent *event);
    void begin(QPointF pos);
    void update(QPointF pos);
    void end(QPointF pos);
    void cancel();
    void longPress();
    void toScroll();
    // The finger moved past the slop: a pull to reply or a scroll.
    void decide(QPointF pos);
    void toSwipe(QPointF pos);
    double releaseVelocity(QPointF pos);
    void tap(QPointF pos);
    void sendMouse(QEvent::Type type, QPointF pos, Qt::MouseButtons buttons);
    MessagePtr messageAt(QPointF pos) const;

    MessageListView &m_list;
    MessageSelection &m_selection;
    QuickReactionTaps &m_taps;
    std::function<ChatPtr()> m_chat;
    QPointer<QWidget> m_viewport;
    Mode m_mode = Mode::none;
    QPointF m_start;
    QPointF m_last;
    QTimer m_hold;
    QTimer m_releaseTimer;
    QElapsedTimer m_sinceScroll;
    bool m_tapStopsScroll = false;
    bool m_tracking = false; // the current touch is this list's
    SwipeToReply *m_swipe = nullptr;
    QString m_swipeKey;        // the row a leftward move would pull; empty when it takes no reply
    MessagePtr m_swipeMessage;
    bool m_scrollerTook = false; // the scroller began a drag before the slop decided
    QElapsedTimer m_moveClock;
    std::vector<std::pair<qint64, double>> m_moves; // the pull's last moves: ms and x
};

} // namespace quillmar::chat
