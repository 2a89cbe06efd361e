/*
 * Sets up QScroller drag scrolling on a widget and tunes how stiffly and how far it runs past its
 * ends. The scroll area overload passes its viewport to the widget overload and then adds the
 * scroll bars, so a plain widget gets the gesture alone.
 */
#include "ui/Scrolling.h"

#include "ui/ScrollBars.h"

#include <QAbstractScrollArea>
#include <QScroller>
#include <QScrollerProperties>

namespace quillmar::ui {

void enableBounce(QWidget *target, bool mouseDrag)
{
    QScroller::grabGesture(target, mouseDrag ? QScroller::LeftMouseButtonGesture : QScroller::TouchGesture);
    QScroller *scroller = QScroller::scroller(target);
    // This is a copy: no metric below takes effect until it is handed back with
    // setScrollerProperties.
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn));
    // Sideways the overshoot needs something to scroll, while vertically even content that fits
    // gives a little.
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootWhenScrollable));
    properties.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.35);
    properties.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, 0.18);
    properties.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.08);
    properties.setScrollMetric(QScrollerProperties::OvershootScrollTime, 0.4);
    properties.setScrollMetric(QScrollerProperties::DecelerationFactor, 0.12);
    scroller->setScrollerProperties(properties);
}

void enableBounce(QAbstractScrollArea *area, bool mouseDrag)
{
    enableBounce(area->viewport(), mouseDrag);
    useKitScrollBars(area);
}

} // namespace quillmar::ui
