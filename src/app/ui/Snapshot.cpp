/*
 * Renders a widget and its children into a pixmap; a widget without area gives a null one.
 */
#include "ui/Snapshot.h"

#include <QWidget>

namespace quillmar::ui {

QPixmap pictureOfWidget(QWidget *widget, bool opaque)
{
    if (widget->size().isEmpty())
        return QPixmap();
    const qreal dpr = widget->devicePixelRatioF();
    // At a ratio of 1.5 a widget of 100 by 40 gets 150 by 60 pixels.
    QPixmap picture(widget->size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QWidget::RenderFlags flags = QWidget::DrawChildren;
    if (opaque)
        flags |= QWidget::DrawWindowBackground;
    widget->render(&picture, QPoint(), QRegion(), flags);
    return picture;
}

} // namespace quillmar::ui
