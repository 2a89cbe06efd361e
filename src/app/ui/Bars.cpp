/*
 * Lays out and paints the app bar and the rows of choices, and handles their input. AppBar
 * positions real child widgets and paints its title in the room between them. In ChoiceRow a click
 * or key ends in setCurrent(), which moves the indicator and emits currentChanged; the tab and
 * navigation bars paint from that state. itemRect() serves painting, hit testing and
 * accessibleItems() alike, so all three agree on where an item is.
 */
#include "ui/Bars.h"
#include "ui/Accessible.h"
#include "ui/RowKeys.h"

#include "ui/Badge.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Look.h"
#include "ui/Paint.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace quillmar::ui {

AppBar::AppBar(QString title, QWidget *parent) : QWidget(parent), m_title(std::move(title))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_title);
    followTheme(this);
}

void AppBar::setTitle(const QString &title)
{
    m_title = title;
    setAccessibleName(title);
    update();
}

IconButton *AppBar::setBackLeaving(QWidget *page)
{
    auto *back = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"));
    setLeading(back);
    // `page` is the connection's context, so the connection ends with the page. The route is
    // looked up at the click, so the page need not be on a navigator yet when the arrow is made.
    connect(back, &Control::clicked, page, [page] {
        if (Navigator *navigator = Navigator::of(page))
            if (Route *route = navigator->routeOf(page))
                route->pop();
    });
    return back;
}

void AppBar::setLeading(QWidget *widget)
{
    // deleteLater() keeps the old widget alive until control returns to the event loop, so it can
    // be replaced from its own click handler. Passing the current widget again keeps it.
    if (m_leading && m_leading != widget)
        m_leading->deleteLater();
    m_leading = widget;
    if (widget) {
        // setParent() hides a widget, so show() has to follow it.
        widget->setParent(this);
        widget->show();
    }
    layOut();
}

void AppBar::addAction(QWidget *widget)
{
    widget->setParent(this);
    widget->show();
    m_actions.push_back(widget);
    layOut();
}

void AppBar::resizeEvent(QResizeEvent *)
{
    layOut();
}

void AppBar::layOut()
{
    if (m_leading)
        m_leading->setGeometry(8, (height() - 40) / 2, 40, 40);
    int x = width() - 8;
    // Goes from the right edge inwards in reverse, so the action added first ends up leftmost: in
    // a 360 px bar two 40 px actions land at x 312 (second) and 272 (first). paintEvent() relies
    // on this when it ends the title before m_actions.front().
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it) {
        const QSize size = (*it)->sizeHint();
        x -= size.width();
        (*it)->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
    }
    update();
}

void AppBar::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    const auto s = schemeOf(this);
    QPainter painter(this);
    // The fill callback comes first. Otherwise the address tells whether the look is the
    // application's current theme object, which takes the scheme's surface, or another theme,
    // which brings its own bar colour.
    if (m_fillOf)
        painter.fillRect(rect(), m_fillOf(this));
    else
        painter.fillRect(rect(), &look == &theme::CurrentTheme::instance().theme() ? s.surface : look.appBar.background);
    const double left = m_leading ? 8 + 40 + 8 : 16;
    double right = width() - 16;
    if (!m_actions.empty())
        right = m_actions.front()->geometry().left() - 4;
    drawText(painter, QRectF(left, 0, right - left, height()), look.appBar.title, m_title,
             Qt::AlignLeft | Qt::AlignVCenter, 1, s.onSurface);
}

ChoiceRow::ChoiceRow(QWidget *parent) : QWidget(parent)
{
    installAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
    m_motion = new QVariantAnimation(this);
    m_motion->setDuration(250);
    m_motion->setEasingCurve(theme::motion::standard());
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_indicator = v.toDouble();
        update();
    });
}

void ChoiceRow::setCount(int count)
{
    m_count = count;
    // The inner max keeps the upper bound at 0 for an empty row, as std::clamp requires the bounds
    // to be in order. The indicator then jumps without animation or signal.
    m_current = std::clamp(m_current, 0, std::max(0, count - 1));
    m_indicator = m_current;
}

QRectF ChoiceRow::itemRect(int index) const
{
    // Widths stay fractional, so the items fill the row without a remainder: 360 px over 7 items
    // gives about 51.4 each. An empty row avoids the division by zero.
    const double w = m_count > 0 ? double(width()) / m_count : width();
    return QRectF(index * w, 0, w, height());
}

void ChoiceRow::setCurrent(int index)
{
    // Choosing the current item again does nothing, so currentChanged is emitted only for a real
    // change.
    if (index < 0 || index >= m_count || index == m_current)
        return;
    m_current = index;
    m_focus = index;
    m_motion->stop();
    if (isVisible()) {
        // Starts from where the indicator stands now, not from the old item, so a change in
        // mid-slide carries on without a jump.
        m_motion->setStartValue(m_indicator);
        m_motion->setEndValue(double(index));
        m_motion->start();
    } else {
        m_indicator = index;
    }
    update();
    // Emitted last, so that slots already see the new current item.
    emit currentChanged(index);
}

void ChoiceRow::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_count; ++i)
        if (itemRect(i).contains(event->position()))
            setCurrent(i);
}

void ChoiceRow::focusInEvent(QFocusEvent *event)
{
    // Whatever item the keys had reached earlier, keyboard focus starts again at the chosen one.
    m_focus = m_current;
    QWidget::focusInEvent(event);
}

void ChoiceRow::keyPressEvent(QKeyEvent *event)
{
    if (!handleRowKeys(event, m_focus, m_count, [this](int index) { setCurrent(index); })) {
        // QWidget ignores a key it has no use for, which lets it travel on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    update();
    event->accept();
}

TabBar::TabBar(QStringList labels, QWidget *parent) : ChoiceRow(parent), m_labels(std::move(labels))
{
    setCount(int(m_labels.size()));
}

void TabBar::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    const auto s = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), s.surface);
    for (int i = 0; i < count(); ++i) {
        const QRectF item = itemRect(i);
        const bool selected = i == current();
        if (hasFocus() && i == focusedItem())
            painter.fillRect(item, withOpacity(s.onSurface, 0.12));
        const theme::TextStyle &style = selected ? look.tabBar.selectedLabel : look.tabBar.unselectedLabel;
        drawText(painter, item.adjusted(8, 0, -8, -3), style, m_labels[i], Qt::AlignCenter, 1,
                 selected ? s.primary : s.onSurfaceVariant);
    }
    painter.fillRect(QRectF(0, height() - 1, width(), 1), s.surfaceContainerHighest);
    // The indicator slides between tabs: as wide as the label, rounded on top.
    const double position = indicator();
    // The whole part of the position names the tab being left, the fraction the share of the next.
    // At 1.25, with labels 40 and 60 px wide on tabs 1 and 2, the bar is 40 * 0.75 + 60 * 0.25 =
    // 45 px wide. On the last tab both ends are the same.
    const int from = int(std::floor(position));
    const int to = std::min(count() - 1, from + 1);
    // The range check matters for a bar without labels, where `from` is 0 and `to` is -1.
    auto labelWidth = [&](int i) {
        return i >= 0 && i < count() ? textSize(look.tabBar.selectedLabel, m_labels[i]).width() : 0.0;
    };
    const double f = position - from;
    const double width = labelWidth(from) * (1 - f) + labelWidth(to) * f;
    const double centre = itemRect(from).center().x() * (1 - f) + itemRect(to).center().x() * f;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(centre - width / 2, height() - 3, width, 3), 1.5, 1.5);
    painter.fillPath(bar, s.primary);
}

NavigationBar::NavigationBar(std::vector<Destination> destinations, QWidget *parent)
    : ChoiceRow(parent), m_destinations(std::move(destinations))
{
    setCount(int(m_destinations.size()));
}

void NavigationBar::setBadge(int index, int count)
{
    if (index >= 0 && index < int(m_destinations.size())) {
        m_destinations[std::size_t(index)].badge = count;
        update();
    }
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    const auto s = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), s.surfaceContainer);
    for (int i = 0; i < count(); ++i) {
        const Destination &d = m_destinations[std::size_t(i)];
        const QRectF item = itemRect(i);
        const bool selected = i == current();
        const QRectF pill(item.center().x() - 32, 12, 64, 32);
        // 1 on the indicator's own item, falling to 0 one item away. At indicator 0.25, item 0 has
        // 0.75 and a 56 px pill, item 1 has 0.25 and a 40 px pill, so one fades out as the other
        // grows.
        const double closeness = std::max(0.0, 1 - std::abs(indicator() - i));
        if (closeness > 0) {
            const double w = 64 * (0.5 + 0.5 * closeness);
            painter.fillPath(roundedRect(QRectF(pill.center().x() - w / 2, pill.top(), w, pill.height()), 16),
                             withOpacity(s.secondaryContainer, closeness));
        }
        if (hasFocus() && i == focusedItem())
            painter.fillPath(roundedRect(pill, 16), withOpacity(s.onSurface, 0.12));
        drawIcon(painter, pill, d.icon, selected ? s.onSecondaryContainer : s.onSurfaceVariant, 24);
        // Only counts above 0 are drawn, so the dot that Badge paints for a negative count does
        // not appear here.
        if (d.badge > 0)
            Badge::paint(painter, QPointF(pill.center().x() + 12, pill.top() + 2), d.badge, s);
        const theme::TextStyle &style = selected ? look.navigationBar.selectedLabel : look.navigationBar.unselectedLabel;
        drawText(painter, QRectF(item.left() + 4, 48, item.width() - 8, 20), style, d.label, Qt::AlignCenter, 1);
    }
}


std::vector<AccessibleItem> TabBar::accessibleItems() const
{
    std::vector<AccessibleItem> items;
    // toAlignedRect() rounds outwards to whole pixels, so neighbours may overlap by a pixel when
    // the widths are fractional.
    for (int i = 0; i < int(m_labels.size()); ++i)
        items.push_back({m_labels[i], {}, itemRect(i).toAlignedRect(), QAccessible::PageTab, i == current(),
                         hasFocus() && i == focusedItem()});
    return items;
}

std::vector<AccessibleItem> NavigationBar::accessibleItems() const
{
    std::vector<AccessibleItem> items;
    for (int i = 0; i < int(m_destinations.size()); ++i)
        items.push_back({m_destinations[std::size_t(i)].label, {}, itemRect(i).toAlignedRect(), QAccessible::PageTab,
                         i == current(), hasFocus() && i == focusedItem()});
    return items;
}

} // namespace quillmar::ui
