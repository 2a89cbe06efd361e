#include "screens/chat/list/DustField.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWindow>

namespace quillmar::chat {

DustField::DustField(DustController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_painter(&controller, [this] { return clock(); })
{
    m_clock.start();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(&controller, &DustController::changed, this, &DustField::arrived);
}

void DustField::arrived()
{
    // The row's place on screen becomes its place on this layer.
    const QPointF origin = mapToGlobal(QPointF(0, 0));
    for (const std::shared_ptr<DustCloud> &cloud : m_controller.clouds())
        if (cloud->paintRect.isEmpty())
            cloud->paintRect = cloud->rowRect.translated(-origin);
    if (!m_controller.isEmpty() && !m_ticking) {
        m_ticking = true;
        askFrame();
    }
}

void DustField::askFrame()
{
    QWindow *window = this->window()->windowHandle();
    if (window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window)
            m_window->installEventFilter(this);
    }
    if (m_window && isVisible())
        // Asked after the frame being delivered, so the request is not folded into it.
        QMetaObject::invokeMethod(
            this, [this] {
                if (m_window)
                    m_window->requestUpdate();
            },
            Qt::QueuedConnection);
    else
        QTimer::singleShot(16, this, &DustField::tick); // no window to follow yet
}

bool DustField::eventFilter(QObject *watched, QEvent *event)
{
    // The window is about to draw a frame: the dust moves on first, and is drawn in it.
    if (watched == m_window && event->type() == QEvent::UpdateRequest && m_ticking)
        tick();
    return QWidget::eventFilter(watched, event);
}

void DustField::tick()
{
    if (!m_ticking)
        return;
    ++m_ticks;
    const double now = clock();
    // Only where dust can be: a cell flies at most 80 px up, 90 px right and 26 px left of its
    // place (the clouds that go now included, so their last frame is wiped).
    QRegion dirty;
    for (const std::shared_ptr<DustCloud> &cloud : m_controller.clouds()) {
        if (!cloud->start)
            cloud->start = now;
        dirty += cloud->paintRect.adjusted(-dust::reach, -dust::reach - 20, dust::reach + 20, 20).toAlignedRect();
    }
    m_controller.removeOld(now);
    update(dirty);
    if (m_controller.isEmpty())
        m_ticking = false;
    else
        askFrame();
}

void DustField::paintEvent(QPaintEvent *)
{
    if (m_controller.isEmpty())
        return;
    QPainter painter(this);
    m_painter.paint(painter, size());
}

} // namespace quillmar::chat
