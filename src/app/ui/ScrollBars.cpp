#include "ui/ScrollBars.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace quillmar::ui {

namespace {

class KitScrollStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent: return kScrollBarWidth;
        case PM_ScrollBarSliderMin: return 32;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
            return false;
        if (hint == SH_ScrollView_FrameOnlyAroundContents)
            return true;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        if (control != CC_ScrollBar)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (!bar)
            return {};
        const QRect groove = bar->rect;
        const bool vertical = bar->orientation == Qt::Vertical;
        const int length = vertical ? groove.height() : groove.width();
        const int range = bar->maximum - bar->minimum;
        int handle = length;
        if (range > 0)
            handle = std::max(32, int(qint64(length) * bar->pageStep / (range + bar->pageStep)));
        handle = std::min(handle, length);
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle,
                                                  bar->upsideDown);
        const QRect slider = vertical ? QRect(groove.left(), groove.top() + start, groove.width(), handle)
                                      : QRect(groove.left() + start, groove.top(), handle, groove.height());
        switch (sub) {
        case SC_ScrollBarGroove: return groove;
        case SC_ScrollBarSlider: return slider;
        case SC_ScrollBarSubPage:
            return vertical ? QRect(groove.left(), groove.top(), groove.width(), start)
                            : QRect(groove.left(), groove.top(), start, groove.height());
        case SC_ScrollBarAddPage:
            return vertical ? QRect(groove.left(), slider.bottom() + 1, groove.width(), groove.bottom() - slider.bottom())
                            : QRect(slider.right() + 1, groove.top(), groove.right() - slider.right(), groove.height());
        default: return {}; // no arrows, no first or last buttons
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control != CC_ScrollBar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (!bar || bar->maximum <= bar->minimum)
            return;
        const QRect slider = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
        const bool vertical = bar->orientation == Qt::Vertical;
        const bool dragged = (bar->state & State_Sunken) && (bar->activeSubControls & SC_ScrollBarSlider);
        const bool hovered = bar->state & State_MouseOver;
        const double thickness = hovered || dragged ? 6 : 4;
        QRectF handle(slider);
        if (vertical)
            handle = QRectF(handle.right() + 1 - 2 - thickness, handle.top() + 2, thickness, handle.height() - 4);
        else
            handle = QRectF(handle.left() + 2, handle.bottom() + 1 - 2 - thickness, handle.width() - 4, thickness);
        const theme::ColorScheme scheme = widget ? schemeOf(widget) : theme::CurrentTheme::instance().theme().scheme;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(roundedRect(handle, thickness / 2),
                          withOpacity(scheme.onSurfaceVariant, dragged ? 0.7 : hovered ? 0.55 : 0.38));
        painter->restore();
    }

    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        widget->setAttribute(Qt::WA_Hover);
        widget->setAutoFillBackground(false);
    }
};

QStyle *kitScrollStyle()
{
    static KitScrollStyle *style = new KitScrollStyle; // lives for the process
    return style;
}

} // namespace

void useKitScrollBar(QScrollBar *bar)
{
    if (bar->style() == kitScrollStyle())
        return;
    bar->setStyle(kitScrollStyle());
    bar->setAttribute(Qt::WA_TranslucentBackground);
    followTheme(bar);
}

void useKitScrollBars(QAbstractScrollArea *area)
{
    useKitScrollBar(area->verticalScrollBar());
    useKitScrollBar(area->horizontalScrollBar());
}

} // namespace quillmar::ui
