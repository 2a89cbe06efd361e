/*
 * Lays a veil over a target widget while files are dragged across it and hands the dropped files'
 * local paths to a callback. An event filter on the target does the work; the overlay itself only
 * paints. An accepted drag enter sets the over flag, and moves and the drop are taken only while
 * it is set.
 */
#include "screens/chat/composer/DropFiles.h"

#include "theme/Theme.h"
#include "ui/Paint.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace quillmar::chat {

DropFiles::DropFiles(QWidget *target, std::function<bool()> enabled, std::function<void(QStringList)> onDrop,
                     QString hint)
    : QWidget(target), m_target(target), m_enabled(std::move(enabled)), m_onDrop(std::move(onDrop)),
      m_hint(std::move(hint))
{
    setObjectName(QStringLiteral("drop-files"));
    // The veil lies on top of the target, so it must let the pointer through for the target to
    // stay the widget under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

QStringList DropFiles::localPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl &url : data->urls()) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

void DropFiles::setOver(bool over)
{
    m_over = over;
    if (over) {
        // Resizes are ignored while the veil is hidden, so its geometry is taken afresh each time
        // it shows.
        setGeometry(m_target->rect());
        raise();
    }
    setVisible(over);
}

bool DropFiles::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        if (m_over)
            setGeometry(m_target->rect());
        // The resize is passed on, since the target still has its own layout to do.
        return false;
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        if (!m_enabled() || !drag->mimeData()->hasUrls()) {
            drag->ignore();
            return true;
        }
        drag->acceptProposedAction();
        setOver(true);
        return true;
    }
    case QEvent::DragMove:
        if (m_over)
            static_cast<QDragMoveEvent *>(event)->acceptProposedAction();
        return m_over;
    case QEvent::DragLeave:
        setOver(false);
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // setOver(false) clears the flag, so its value is kept first to tell whether this drag was
        // accepted on entry.
        const bool was = m_over;
        setOver(false);
        if (!was || !m_enabled()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        const QStringList paths = localPaths(drop->mimeData());
        if (!paths.isEmpty() && m_onDrop)
            m_onDrop(paths);
        return true;
    }
    default:
        return false;
    }
}

void DropFiles::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF veil = QRectF(rect()).adjusted(12, 12, -12, -12);
    QColor fill = theme.scheme.surface;
    fill.setAlphaF(0.9);
    painter.setBrush(fill);
    painter.setPen(QPen(theme.scheme.primary, 1.5));
    painter.drawRoundedRect(veil, 16, 16);
    // The icon and the hint are placed about the centre: in a 400 by 300 target that is (200,
    // 150), with the icon from y 115 to 155 and the text from 165 to 189.
    const QPointF centre = veil.center();
    ui::drawIcon(painter, QRectF(centre.x() - 20, centre.y() - 35, 40, 40), QStringLiteral("file_upload"),
                 theme.scheme.primary, 40);
    ui::drawText(painter, QRectF(veil.left(), centre.y() + 15, veil.width(), 24),
                 theme.textTheme.bodyLarge.withWeight(500).withColor(theme.scheme.onSurface),
                 m_hint, Qt::AlignHCenter | Qt::AlignVCenter, 1);
}

} // namespace quillmar::chat
