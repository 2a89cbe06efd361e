/*
 * Keeps the newest frame under a lock and uses an atomic flag to fold many pushes into one queued
 * delivery.
 */
#include "platform/FrameSink.h"

#include <QMetaObject>
#include <QMutexLocker>

namespace quillmar {

void FrameSink::push(QImage frame)
{
    {
        QMutexLocker locker(&m_lock);
        m_frame = std::move(frame);
    }
    ++m_pushed;
    if (!m_pending.exchange(true))
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void FrameSink::deliver()
{
    // Cleared before the signal: a push during frameReady then queues another wake-up instead of
    // being missed.
    m_pending.store(false);
    ++m_wakeUps;
    Q_EMIT frameReady();
}

QImage FrameSink::frame() const
{
    QMutexLocker locker(&m_lock);
    return m_frame;
}

void FrameSink::setMirrored(bool mirrored)
{
    if (mirrored == m_mirrored)
        return;
    m_mirrored = mirrored;
    Q_EMIT mirroredChanged();
}

} // namespace quillmar
