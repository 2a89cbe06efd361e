#include "screens/chat/ChatPageRoute.h"

#include "ui/Route.h"

#include <QEvent>
#include <QWidget>

namespace quillmar {

ChatPageRoute *ChatPageRoute::waitFor(ui::Route *route, QWidget *page)
{
    if (!route || !page || route->value() > 0 || !route->isAnimating())
        return nullptr; // in place already, or moving: nothing to hold
    return new ChatPageRoute(route, page);
}

ChatPageRoute::ChatPageRoute(ui::Route *route, QWidget *page) : QObject(page), m_route(route), m_window(page->window())
{
    route->holdEntrance();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ChatPageRoute::arrived);
    m_timer.start(maxWait);
    if (m_window)
        m_window->installEventFilter(this);
}

void ChatPageRoute::arrived()
{
    if (m_ready)
        return;
    m_ready = true;
    m_timer.stop();
    // One more frame with the page as it now is, then the slide.
    if (m_window) {
        m_window->update();
        QTimer::singleShot(std::chrono::milliseconds(32), this, &ChatPageRoute::release);
    } else {
        release();
    }
}

bool ChatPageRoute::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::UpdateRequest && !m_released) {
        if (m_ready) {
            QTimer::singleShot(0, this, &ChatPageRoute::release); // after this frame is drawn
        } else if (++m_frames >= maxFrames) {
            arrived();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ChatPageRoute::release()
{
    if (m_released)
        return;
    m_released = true;
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_route) // a popped route stays popped
        m_route->releaseEntrance();
    emit releasedChanged();
}

} // namespace quillmar
