/*
 * Fits the child to the frame at each resize, then masks the frame, and the child with it, to a
 * rounded polygon of that size.
 */
#include "widgets/RoundedClip.h"

#include <QPainterPath>
#include <QRegion>

namespace quillmar::widgets {

RoundedClip::RoundedClip(QWidget *child, double radius, QWidget *parent)
    : QWidget(parent), m_child(child), m_radius(radius)
{
    child->setParent(this);
}

void RoundedClip::resizeEvent(QResizeEvent *)
{
    m_child->setGeometry(rect());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace quillmar::widgets
