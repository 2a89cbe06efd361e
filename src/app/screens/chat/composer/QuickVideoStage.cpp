#include "screens/chat/composer/QuickVideoStage.h"

#include "theme/Theme.h"
#include "ui/Paint.h"
#include "util/Duration.h"

#include <QPainter>

namespace quillmar {

QuickVideoStage::QuickVideoStage(QuickVideoRecorder &recorder, std::function<void(const QString &)> notice,
                                 QWidget *parent)
    : QWidget(parent), m_recorder(recorder), m_notice(std::move(notice))
{
    setObjectName(QStringLiteral("quick-video-stage"));
}

void QuickVideoStage::setLocked(bool locked)
{
    m_locked = locked;
    update();
}

QString QuickVideoStage::line() const
{
    return m_locked ? QStringLiteral("Recording hands-free · tap send when you are done")
                    : QStringLiteral("Let go to send · slide left to cancel · slide up to keep recording");
}

void QuickVideoStage::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 200));
    const double side = std::min(width() * 0.7, height() * 0.6);
    const QRectF circle((width() - side) / 2, (height() - side) / 2 - 24, side, side);
    painter.setPen(QPen(QColor(255, 255, 255, 120), 3));
    painter.setBrush(QColor(30, 30, 30));
    painter.drawEllipse(circle);
    const qint64 ms = m_recorder.elapsed().count();
    const QString time = ms > 0 ? formatDuration(ms) : QStringLiteral("Starting the camera…");
    ui::drawText(painter, QRectF(0, circle.bottom() + 12, width(), 24),
                 theme.textTheme.titleMedium.withColor(Qt::white), time, Qt::AlignCenter, 1);
    ui::drawText(painter, QRectF(16, circle.bottom() + 40, width() - 32, 40),
                 theme.textTheme.bodyMedium.withColor(QColor(255, 255, 255, 200)), line(), Qt::AlignCenter, 2);
}

} // namespace quillmar
