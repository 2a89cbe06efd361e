/*
 * Keeps a stack of pages and popups over one widget and animates the moves between them. Each
 * route carries a value from 0 (away) to 1 (in place); pushing, taking back and dragging change
 * that value, and every change reaches the navigator through `routeMoved`. While something moves,
 * a stage widget paints pictures of the visible routes over the live pages. A route taken back or
 * replaced turns inactive at once, so the logical stack changes immediately, but it stays in
 * `m_routes` until its part of the transition is over. `routeSettled` then drops what has gone,
 * takes the stage down and returns the focus to the top page.
 */
#include "ui/Navigator.h"

#include "platform/ReduceMotion.h"

#include "ui/GlideTransition.h"
#include "ui/HorizontalDrag.h"
#include "ui/Motion.h"
#include "ui/NavigatorObserver.h"
#include "ui/Snapshot.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace quillmar::ui {

// The scale grows in a straight line from `scaleFrom` to 1: with `scaleFrom` 0.9 and t 0.5 it is
// 0.95. With reduced motion the answer is the identity, so a FadeScale popup just fades.
QTransform popupScaleTransform(const PopupOptions &options, const QRect &place, QWidget *content, double t)
{
    if (motionReduced())
        return {};
    const double scale = options.scaleFrom + (1 - options.scaleFrom) * t;
    // `scaleAbout` answers a point in the content's own coordinates, so the place's corner is
    // added; without it the popup grows from its centre.
    const QPointF origin = options.scaleAbout && content ? QPointF(place.topLeft()) + options.scaleAbout(content)
                                                         : QRectF(place).center();
    QTransform transform;
    // QTransform applies the last call first: the origin is moved to zero, the scaling happens
    // there, and then the origin goes back. In another order the popup would drift while it grows.
    transform.translate(origin.x(), origin.y());
    transform.scale(scale, scale);
    transform.translate(-origin.x(), -origin.y());
    return transform;
}

// ---------------------------------------------------------------------------------------------
// Route

Route::Route(Navigator *navigator, QWidget *page, Kind kind)
    : QObject(navigator), m_kind(kind), m_navigator(navigator), m_page(page)
{
    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::Linear); // curves are applied where the value is drawn
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setValue(v.toDouble()); });
    // Stopping the animation midway does not emit `finished`, so an interrupted run does not
    // settle the route; just a run that reached its end does.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_swipeSettling = false;
        emit settled();
        if (m_navigator)
            m_navigator->routeSettled(this);
    });
}

Navigator *Route::navigator() const
{
    return m_navigator.data();
}

QString Route::name() const
{
    return isPopup() ? m_popupOptions.name : m_pageOptions.name;
}

bool Route::popOnEscape() const
{
    return isPopup() ? m_popupOptions.popOnEscape : m_pageOptions.popOnEscape;
}

// First means the lowest active route, not index 0: a replaced route can still lie under it in
// `m_routes` until the new page covers it.
bool Route::isFirst() const
{
    if (!m_navigator || !m_active)
        return false;
    for (Route *route : m_navigator->m_routes)
        if (route->m_active)
            return route == this;
    return false;
}

bool Route::isCurrent() const
{
    return m_navigator && m_navigator->topRoute() == this;
}

// A value between 0 and 1 counts as moving even when no animation runs, as does an entrance held
// at 0. Both keep the stage up, since the live pages can't show a half-way state.
bool Route::isAnimating() const
{
    return m_fingerDriven || m_held || m_animation->state() == QAbstractAnimation::Running
           || (m_value > 0 && m_value < 1);
}

// Does nothing for a route that is leaving, fully in place or already held. The hold ends with
// `releaseEntrance` or with any `animateTo`.
void Route::holdEntrance()
{
    if (!m_active || m_leaving || m_value >= 1 || m_held)
        return;
    m_animation->stop(); // stopped where it is, not cancelled: release goes on from here
    m_held = true;
    if (m_navigator)
        m_navigator->routeMoved();
}

void Route::setPopGuard(std::function<bool()> mayPop, std::function<void(bool)> heard)
{
    m_mayPop = std::move(mayPop);
    m_popHeard = std::move(heard);
}

// Setting a rule also turns swipe-back on for the page, so the navigator has to decide again
// whether it watches for drags.
void Route::setSwipeBackRule(SwipeBackRule rule)
{
    m_swipeRule = std::move(rule);
    m_pageOptions.swipeBack = true;
    if (m_navigator)
        m_navigator->updateSwipeDrag();
}

// Asked when a drag begins. The page must be the top one with another under it, at rest and fully
// in place; then the pop guard and last the route's own `mayStart` can still refuse.
bool Route::canSwipeBack() const
{
    if (!m_navigator || isPopup() || !m_pageOptions.swipeBack || !isCurrent() || isFirst())
        return false;
    if (m_navigator->userGestureInProgress() || isAnimating() || m_value < 1)
        return false;
    if (!mayPop())
        return false;
    return !m_swipeRule.mayStart || m_swipeRule.mayStart();
}

// Closes this route wherever it lies in the stack. Unlike `Navigator::pop` it does not consult the
// pop guard. The top route animates out, unless it is the first, which stays; a route under others
// is removed at once, without a transition.
void Route::pop(std::optional<QVariant> result)
{
    if (!m_navigator || !m_active)
        return;
    if (isCurrent()) {
        if (!isFirst())
            m_navigator->takeBack(this, std::move(result));
        return;
    }
    // The result is given before `removeRoute`, which completes the route with none.
    m_result->complete(std::move(result));
    m_navigator->removeRoute(this);
}

// For a drag the route's own content drives. Marking it finger-driven makes the route count as
// animating, so the change of value brings up the stage, which then draws a popup without its
// easing curve.
void Route::dragTo(double value)
{
    if (!m_active)
        return;
    m_animation->stop();
    m_fingerDriven = true;
    setValue(value);
}

// A close is honoured just for the active top route with another one under it; in the other cases
// the route glides back into place.
void Route::endDrag(bool close)
{
    m_fingerDriven = false;
    if (close && m_active && isCurrent() && !isFirst())
        m_navigator->takeBack(this, std::nullopt);
    else
        animateTo(1);
}

// Pages fill the area. A popup goes where its `place` function says, or else is centred at its
// size hint, or at its present size when it has no valid hint.
QRect Route::placeIn(const QRect &area) const
{
    if (!isPopup() || !m_page)
        return area;
    if (m_popupOptions.place)
        return m_popupOptions.place(area, m_page);
    QSize size = m_page->sizeHint();
    if (!size.isValid())
        size = m_page->size();
    // The area wins over the minimum size because it is applied last. The height is then worked
    // out again for the final width: a hint 500 wide in an area 400 wide takes
    // `heightForWidth(400)`, capped at the area's height.
    size = size.expandedTo(m_page->minimumSize()).boundedTo(area.size());
    if (m_page->hasHeightForWidth())
        size.setHeight(std::min(area.height(), m_page->heightForWidth(size.width())));
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(area.center());
    return rect;
}

// The time is the full duration's share for the distance left, so a half-way route doesn't slow
// down: with 300 ms for the whole way, going from 0.4 to 0 takes 120 ms.
std::chrono::milliseconds Route::durationTo(double target) const
{
    const bool forward = target > m_value;
    const auto full = isPopup() ? (forward ? m_popupOptions.duration : m_popupOptions.reverseDuration)
                                : (forward ? m_pageOptions.duration : m_pageOptions.reverseDuration);
    return std::chrono::milliseconds(qint64(std::llround(double(full.count()) * std::abs(target - m_value))));
}

void Route::animateTo(double target)
{
    animateTo(target, durationTo(target), QEasingCurve::Linear);
}

// Takes over from whatever moved the route before: a running animation, a finger or a held
// entrance. The run starts at the present value, so there is no jump.
void Route::animateTo(double target, std::chrono::milliseconds duration, const QEasingCurve &curve)
{
    m_animation->stop();
    m_fingerDriven = false;
    m_held = false;
    m_animation->setEasingCurve(curve);
    // Without a duration, as for a route already at its target, the route settles inside this
    // call. The navigator may drop it here; that deletes it later, from the event loop, so callers
    // can still use the pointer on return.
    if (duration.count() <= 0) {
        setValue(target);
        m_swipeSettling = false;
        emit settled();
        if (m_navigator)
            m_navigator->routeSettled(this);
        return;
    }
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(target);
    m_animation->setDuration(int(duration.count()));
    m_animation->start();
}

void Route::stopAnimation()
{
    m_animation->stop();
}

// Clamping cuts off a curve that overshoots, so the rest of the code can rely on 0 to 1. The value
// is stored before the signal goes out, and an unchanged value causes no repaint.
void Route::setValue(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(value);
    if (m_navigator)
        m_navigator->routeMoved();
}

// ---------------------------------------------------------------------------------------------
// Stage: while anything moves, one widget over the whole navigator draws every visible route from
// a picture of itself; at rest it is hidden and the pages are drawn live.

namespace detail {

// The stage is a sibling of the pages, raised above them, and takes no focus. It caches one
// picture per route, keyed by the route's address.
class NavigatorStage : public QWidget {
public:
    explicit NavigatorStage(Navigator *navigator) : QWidget(navigator), m_navigator(navigator)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    // Old pictures are discarded even when the stage is already up, so a transition that starts
    // during another one shows the pages as they are now. The geometry is set just when hidden;
    // while shown, the navigator's `resizeEvent` keeps it right.
    void begin()
    {
        m_pictures.clear();
        if (isHidden()) {
            setGeometry(m_navigator->rect());
            show();
        }
        raise();
        update();
    }

    void end()
    {
        hide();
        m_pictures.clear();
    }

    void forget(Route *route) { m_pictures.erase(route); }
    void invalidate() { m_pictures.clear(); }

protected:
    // Routes are painted from the bottom up. Pages get their offset, shadow and shade from
    // `glideFrame`; popups get their barrier first and then their picture, moved by their kind of
    // motion.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect area = rect();
        const auto routes = m_navigator->visibleRoutes();
        const bool finger = m_navigator->userGestureInProgress();
        const QEasingCurve curve = motion::easeOutCubic();
        for (Route *route : routes) {
            QWidget *page = route->page();
            if (!page)
                continue;
            // The index is the one in the whole stack, not in the visible list, because
            // `secondaryFor` looks up the neighbour above in `m_routes`.
            const int index = int(std::find(m_navigator->m_routes.begin(), m_navigator->m_routes.end(), route)
                                  - m_navigator->m_routes.begin());
            const double p = route->value();
            const double s = m_navigator->secondaryFor(index);
            const QPixmap &picture = pictureOf(route, area);
            if (!route->isPopup()) {
                const GlideFrame frame = glideFrame(p, s, finger || route->fingerDriven() || route->swipeSettling(),
                                                    route->pageOptions().fullscreenDialog, QSizeF(area.size()));
                const QRectF at(frame.offset, QSizeF(area.size()));
                // The shadow goes down before the page's picture, which is then drawn over the
                // part that reaches under the page.
                if (frame.shadowOpacity > 0)
                    paintEdgeShadow(painter, at, frame.shadowOpacity);
                painter.drawPixmap(frame.offset, picture);
                if (frame.shadeOpacity > 0)
                    painter.fillRect(at, QColor(0, 0, 0, int(std::lround(frame.shadeOpacity * 255))));
            } else {
                const auto &options = route->popupOptions();
                // The route's value runs linearly and is eased here, for drawing. Under a finger
                // the raw value is used, so the popup keeps pace with the hand.
                const double t = route->fingerDriven() ? p : curve.valueForProgress(p);
                QColor barrier = options.barrierColor;
                // The dimming follows the raw value, not the eased one: an opaque colour with
                // opacity 0.5 at p 0.5 is painted with alpha 0.25.
                barrier.setAlphaF(float(std::clamp(options.barrierOpacity * barrier.alphaF() * p, 0.0, 1.0)));
                if (barrier.alpha() > 0)
                    painter.fillRect(area, barrier);
                const QRect place = route->placeIn(area);
                painter.save();
                switch (options.motion) {
                case PopupMotion::Fade:
                    painter.setOpacity(t);
                    painter.drawPixmap(place.topLeft(), picture);
                    break;
                case PopupMotion::FadeScale: {
                    painter.setOpacity(t);
                    // The scaling is combined with the transform the painter already has instead
                    // of replacing it.
                    painter.setTransform(popupScaleTransform(options, place, page, t), true);
                    painter.drawPixmap(place.topLeft(), picture);
                    break;
                }
                case PopupMotion::SlideUp:
                    // `QRect::bottom()` is one less than the true edge, hence the + 1. In an area
                    // 800 high, a popup with its top at 500 starts at 500 + 300 = 800, just out of
                    // sight, and rises to 500.
                    painter.drawPixmap(QPointF(place.left(), place.top() + (1 - t) * (area.bottom() + 1 - place.top())),
                                       picture);
                    break;
                case PopupMotion::SlideFromLeft:
                    // The popup starts its own width to the left of its place: one 300 wide at x 0
                    // enters from -300.
                    painter.drawPixmap(QPointF(place.left() - (1 - t) * place.width(), place.top()), picture);
                    break;
                // The popup itself stands in place from the first frame; its barrier still fades
                // with the value.
                case PopupMotion::None:
                    painter.drawPixmap(place.topLeft(), picture);
                    break;
                }
                painter.restore();
            }
        }
    }

    void mousePressEvent(QMouseEvent *event) override { event->accept(); } // nothing is pressed mid-move
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

private:
    // The edge shadow of a sliding page: a black edge offset to the left and blurred.
    static void paintEdgeShadow(QPainter &painter, const QRectF &page, double alpha)
    {
        const double blur = glideShadowBlur;
        const double edge = page.left() + glideShadowOffsetX;
        // The gradient imitates a blur: clear one blur radius left of the edge, half strength on
        // the edge and full strength one radius to its right.
        QLinearGradient gradient(edge - blur, 0, edge + blur, 0);
        gradient.setColorAt(0, QColor(0, 0, 0, 0));
        gradient.setColorAt(0.5, QColor(0, 0, 0, int(alpha * 255 * 0.5)));
        gradient.setColorAt(1, QColor(0, 0, 0, int(alpha * 255)));
        painter.fillRect(QRectF(edge - blur, page.top(), 2 * blur, page.height()), gradient);
    }

    // Takes the picture on first use and again when the route's size has changed. Sizes are
    // compared in logical pixels, so a high-density pixmap still matches. The answered reference
    // survives later insertions, but not `forget` or `invalidate`.
    const QPixmap &pictureOf(Route *route, const QRect &area)
    {
        auto it = m_pictures.find(route);
        const QSize size = route->isPopup() ? route->placeIn(area).size() : area.size();
        if (it == m_pictures.end() || it->second.deviceIndependentSize().toSize() != size) {
            QWidget *page = route->page();
            // The page is laid out at its final size before the picture is taken, or the picture
            // would show the old layout.
            if (page->size() != size)
                page->resize(size);
            it = m_pictures.insert_or_assign(route, pictureOfWidget(page, !route->isPopup())).first;
        }
        return it->second;
    }

    Navigator *m_navigator;
    std::unordered_map<Route *, QPixmap> m_pictures;
};

} // namespace detail

// The hold is cleared even when the route is already on its way out, but then no entrance starts.
// Otherwise the value runs to 1 from where it was held.
void Route::releaseEntrance()
{
    if (!m_held)
        return;
    m_held = false;
    if (!m_active || m_leaving)
        return;
    if (m_navigator)
        m_navigator->m_stage->forget(this); // the page was built meanwhile: take a new picture
    animateTo(1);
}

// ---------------------------------------------------------------------------------------------
// Barrier

namespace {

// The layer between a popup and what lies under it. It dims the pages while they are drawn live
// and catches clicks beside the popup. The route is held by a QPointer since it can be deleted
// before this widget.
class Barrier : public QWidget {
public:
    Barrier(QWidget *parent, Route *route) : QWidget(parent), m_route(route)
    {
        setFocusPolicy(Qt::NoFocus);
        const auto &options = route->popupOptions();
        setAccessibleName(options.barrierLabel);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_route)
            return;
        const auto &options = m_route->popupOptions();
        QColor colour = options.barrierColor;
        // The same formula as the stage uses, so the dimming does not jump when one hands over to
        // the other.
        colour.setAlphaF(float(std::clamp(options.barrierOpacity * colour.alphaF() * m_route->value(), 0.0, 1.0)));
        QPainter(this).fillRect(rect(), colour);
    }

    // Accepted even when the barrier can't dismiss the popup, so the press does not travel on to
    // the navigator and its parents.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // The popup closes on release, and just when the pointer is still over the barrier, so a
        // press can be taken back by dragging out. The result is then none.
        if (m_route && m_route->popupOptions().barrierDismissible && rect().contains(event->position().toPoint()))
            m_route->pop();
    }

private:
    QPointer<Route> m_route;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Navigator

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    m_stage = new detail::NavigatorStage(this);
    // The predicate decides whether a drag becomes a swipe: it has to go right, and the top page
    // must allow it at that moment.
    m_drag = new HorizontalDrag(this, [this](double dx) {
        Route *top = topRoute();
        return dx > 0 && top && top->canSwipeBack();
    });
    connect(m_drag, &HorizontalDrag::started, this, [this] {
        // The on-screen keyboard closes: whatever holds the focus lets it go.
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
        startUserGesture();
    });
    // Pixels become a share of the navigator's width: 100 px in a width of 400 gives 0.25. A width
    // of zero would divide by zero, so it counts as no movement.
    connect(m_drag, &HorizontalDrag::updated, this,
            [this](double dx) { updateUserGesture(width() > 0 ? dx / width() : 0); });
    connect(m_drag, &HorizontalDrag::finished, this,
            [this](double velocity) { endUserGesture(width() > 0 ? velocity / width() : 0); });
    connect(m_drag, &HorizontalDrag::cancelled, this, [this] { endUserGesture(0); });
    // Touches are watched only while the top page asks for swipe-back; otherwise they go to the
    // pages untouched.
    updateSwipeDrag();
    connect(this, &Navigator::routesChanged, this, &Navigator::updateSwipeDrag);
    // Focus that lands in a route under a popup is sent back to the popup. While the popup moves
    // this is skipped, since `routeSettled` calls `focusTop` at the end. The call can't loop:
    // focus inside the top route passes the check.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Keyboard focus stays inside the top popup: the pages under it are dimmed, not usable.
        Route *top = topRoute();
        if (!now || !top || !top->isPopup() || top->isAnimating() || !isAncestorOf(now))
            return;
        Route *owner = routeOf(now);
        if (owner && owner != top)
            focusTop();
    });
}

// Has to run whenever the top route, the number of active routes or the page's swipe setting
// changes; `routesChanged` covers the first two and `setSwipeBackRule` the last.
void Navigator::updateSwipeDrag()
{
    Route *top = topRoute();
    m_drag->setEnabled(top && !top->isPopup() && top->pageOptions().swipeBack && canPop());
}

Navigator::~Navigator()
{
    // The list is emptied before the results are completed, so a look at the navigator during that
    // finds no routes. Each waiting caller gets none, and the cleared back pointers turn later
    // calls on the routes into no-ops.
    auto routes = m_routes;
    m_routes.clear();
    for (Route *route : routes) {
        route->m_result->complete(std::nullopt);
        route->m_navigator = nullptr;
    }
    // The routes go before the pages, so no page's destruction reaches back into this navigator
    // once its members are gone.
    qDeleteAll(routes);
}

// The search begins with the widget itself, so a navigator answers itself; `rootOf` goes on to the
// outermost one.
Navigator *Navigator::of(const QWidget *widget)
{
    for (auto *w = const_cast<QWidget *>(widget); w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    return nullptr;
}

Navigator *Navigator::rootOf(const QWidget *widget)
{
    Navigator *found = nullptr;
    for (auto *w = const_cast<QWidget *>(widget); w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<Navigator *>(w))
            found = navigator;
    return found;
}

// Makes the route and puts it into the stack, nothing more: the caller still sets its options and
// geometry, shows the page and starts any animation.
Route *Navigator::addRoute(QWidget *page, Route::Kind kind, int at)
{
    auto *route = new Route(this, page, kind);
    // A field the page focused while it was built: moving the page into the navigator's window
    // clears it, so the route keeps it to give it the focus once shown.
    if (QWidget *asked = page->focusWidget(); asked && asked != page && page->isAncestorOf(asked))
        route->m_lastFocus = asked;
    page->setParent(this);
    if (kind == Route::Kind::Popup) {
        // Created before the caller has set the popup's options, which is why `pushPopup` sets the
        // accessible name again.
        route->m_barrier = new Barrier(this, route);
        route->m_barrier->setGeometry(rect());
    }
    at = std::clamp(at, 0, int(m_routes.size()));
    m_routes.insert(m_routes.begin() + at, route);
    // The page pointer is cleared first, so `dropRoute` doesn't touch a widget in destruction. A
    // page that `dropRoute` itself deletes also ends up here, but its route has left the list by
    // then and nothing happens.
    connect(page, &QObject::destroyed, route, [this, route] {
        // A page deleted by its owner takes its route with it.
        if (std::find(m_routes.begin(), m_routes.end(), route) == m_routes.end())
            return;
        route->m_page = nullptr;
        if (route->m_active)
            route->m_result->complete(std::nullopt);
        route->m_active = false;
        dropRoute(route, false);
    });
    return route;
}

// Call it before the new page is added and shown, while the focus is still in the old one.
void Navigator::rememberFocus(Route *previous)
{
    // The page that loses the top keeps its focused widget, to give it back when it returns.
    QWidget *focused = QApplication::focusWidget();
    if (previous && focused && previous->page() && previous->page()->isAncestorOf(focused))
        previous->m_lastFocus = focused;
}

RouteResult Navigator::announcePush(Route *route, Route *previous)
{
    relayout();
    // The loop runs over a copy, so an observer may add or remove observers during the call
    // without invalidating the iteration.
    for (auto *observer : std::vector(m_observers))
        observer->didPush(*this, route, previous);
    focusTop();
    emit routesChanged();
    return route->result();
}

// The first page appears in place at once, as there is nothing to move over. A later page slides
// in, or waits at 0 behind the stage when its entrance is held until `releaseEntrance`.
RouteResult Navigator::push(QWidget *page, PageOptions options)
{
    Route *previous = topRoute();
    rememberFocus(previous);
    Route *route = addRoute(page, Route::Kind::Page, int(m_routes.size()));
    route->m_pageOptions = std::move(options);
    page->setGeometry(rect());
    page->show();
    if (!previous) {
        route->m_value = 1;
    } else if (route->m_pageOptions.holdEntrance) {
        route->m_held = true;
        m_stage->begin();
    } else {
        // The stage has to come up first: with a zero duration `animateTo` settles at once and
        // takes it down again, and in the other order it would stay up.
        m_stage->begin();
        route->animateTo(1);
    }
    return announcePush(route, previous);
}

RouteResult Navigator::pushPopup(QWidget *content, PopupOptions options)
{
    Route *previous = topRoute();
    rememberFocus(previous);
    Route *route = addRoute(content, Route::Kind::Popup, int(m_routes.size()));
    route->m_popupOptions = std::move(options);
    route->m_barrier->setAccessibleName(route->m_popupOptions.barrierLabel);
    // `placeIn` reads the popup options, so they must be set before this line.
    content->setGeometry(route->placeIn(rect()));
    content->show();
    m_stage->begin();
    route->animateTo(1);
    return announcePush(route, previous);
}

// The old route turns inactive and gives its result now, but remains under the new one so that it
// can be seen during the slide. Replacing B in [A, B] by C leaves [A, inactive B, C] until C
// reaches 1, when `routeSettled` drops B.
RouteResult Navigator::pushReplacement(QWidget *page, PageOptions options, std::optional<QVariant> resultForOld)
{
    Route *old = topRoute();
    if (!old)
        return push(page, std::move(options));
    Route *route = addRoute(page, Route::Kind::Page, int(m_routes.size()));
    route->m_pageOptions = std::move(options);
    page->setGeometry(rect());
    page->show();
    old->m_active = false; // leaves once the new page is in place
    old->m_result->complete(std::move(resultForOld));
    m_stage->begin();
    route->animateTo(1);
    relayout();
    for (auto *observer : std::vector(m_observers))
        observer->didReplace(*this, route, old);
    focusTop();
    emit routesChanged();
    return route->result();
}

// Swaps a page at any depth without a transition. When `old` is not an active route of this
// navigator, the page is pushed on top instead.
RouteResult Navigator::replace(Route *old, QWidget *page, PageOptions options)
{
    auto it = std::find(m_routes.begin(), m_routes.end(), old);
    if (!old || it == m_routes.end() || !old->m_active)
        return push(page, std::move(options));
    // The index is taken before the insertion, which invalidates `it`. The new route lands
    // directly under the old one and is left in its position once that is dropped.
    Route *route = addRoute(page, Route::Kind::Page, int(it - m_routes.begin()));
    route->m_pageOptions = std::move(options);
    // Already in place, so no animation runs; `relayout` shows the page if nothing opaque covers
    // it.
    route->m_value = 1;
    page->setGeometry(rect());
    old->m_active = false;
    old->m_result->complete(std::nullopt);
    for (auto *observer : std::vector(m_observers))
        observer->didReplace(*this, route, old);
    dropRoute(old, false);
    relayout();
    focusTop();
    emit routesChanged();
    return route->result();
}

// Counts active routes, since leaving and replaced ones still lie in the list: [A, leaving B]
// can't be popped.
bool Navigator::canPop() const
{
    int active = 0;
    for (Route *route : m_routes)
        active += route->m_active ? 1 : 0;
    return active > 1;
}

// The guarded way back. The last active route stays, and the first-pop callback runs instead. A
// refusing guard is told false, a completed pop true; the answer says whether a route was taken
// back.
bool Navigator::pop(std::optional<QVariant> result)
{
    Route *top = topRoute();
    if (!top || !canPop()) {
        if (top && m_onFirstPop)
            m_onFirstPop();
        return false;
    }
    if (!top->mayPop()) {
        if (top->m_popHeard)
            top->m_popHeard(false);
        return false;
    }
    // Copied out first, because `takeBack` may already drop the route when its duration is zero.
    auto heard = top->m_popHeard;
    takeBack(top, std::move(result));
    if (heard)
        heard(true);
    return true;
}

void Navigator::takeBack(Route *route, std::optional<QVariant> result)
{
    takeBack(route, std::move(result), route->durationTo(0), QEasingCurve::Linear);
}

// The common end of the animated ways back. The result is completed right away, not when the
// animation ends, and the route stays in the list, inactive, until its value reaches 0.
void Navigator::takeBack(Route *route, std::optional<QVariant> result, std::chrono::milliseconds duration,
                         const QEasingCurve &curve)
{
    route->m_active = false;
    route->m_leaving = true;
    route->m_result->complete(std::move(result));
    if (m_gestureRoute == route)
        m_gestureRoute = nullptr;
    // The route is inactive by now, so this finds the one that comes to the top.
    Route *now = topRoute();
    m_stage->begin();
    // With no duration the route is dropped within this call. The observers below can still be
    // given it, as its deletion waits for the event loop.
    route->animateTo(0, duration, curve);
    for (auto *observer : std::vector(m_observers))
        observer->didPop(*this, route, now);
    relayout();
    focusTop();
    emit routesChanged();
}

// Takes back routes from the top down to the first that `keep` accepts, or to the first active
// one, which stays regardless. In [A, B, C, D] with B kept, C is dropped and D slides away over B.
// Pop guards are not asked.
void Navigator::popUntil(const std::function<bool(Route *)> &keep)
{
    std::vector<Route *> leaving;
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        Route *route = *it;
        if (!route->m_active)
            continue;
        if (keep(route) || route->isFirst())
            break;
        leaving.push_back(route);
    }
    if (leaving.empty())
        return;
    // Only the top one animates; the ones under it go at once, unseen.
    for (std::size_t i = 1; i < leaving.size(); ++i) {
        Route *route = leaving[i];
        route->m_active = false;
        route->m_result->complete(std::nullopt);
        for (auto *observer : std::vector(m_observers))
            observer->didPop(*this, route, nullptr);
        dropRoute(route, false);
    }
    takeBack(leaving.front(), std::nullopt);
}

// Takes a route out without a transition. `didRemove` is announced just for a route that was still
// active; one already popped or replaced has had its own notice.
void Navigator::removeRoute(Route *route)
{
    if (!route || std::find(m_routes.begin(), m_routes.end(), route) == m_routes.end())
        return;
    const bool wasActive = route->m_active;
    route->m_active = false;
    route->m_result->complete(std::nullopt);
    dropRoute(route, wasActive);
    relayout();
    focusTop();
    emit routesChanged();
}

// The last step for every route that goes, except in the destructor. It neither completes the
// result nor emits `routesChanged`; the callers see to those. A route no longer in the list is
// ignored.
void Navigator::dropRoute(Route *route, bool notifyRemoved)
{
    auto it = std::find(m_routes.begin(), m_routes.end(), route);
    if (it == m_routes.end())
        return;
    m_routes.erase(it);
    if (m_gestureRoute == route)
        m_gestureRoute = nullptr;
    // Pictures are keyed by address, and a new route could be given the same one.
    m_stage->forget(route);
    route->stopAnimation();
    if (notifyRemoved)
        for (auto *observer : std::vector(m_observers))
            observer->didRemove(*this, route);
    if (route->m_barrier) {
        route->m_barrier->hide();
        // Deleted later, not now: a click on the barrier can lead here from its own event handler
        // when the popup closes without a duration.
        route->m_barrier->deleteLater();
        route->m_barrier = nullptr;
    }
    if (QWidget *page = route->page()) {
        page->hide();
        page->deleteLater();
    }
    route->m_navigator = nullptr;
    route->deleteLater();
    routeMoved();
}

// Leaves out routes that are still sliding away or waiting to be covered.
QList<Route *> Navigator::routes() const
{
    QList<Route *> list;
    for (Route *route : m_routes)
        if (route->m_active)
            list.append(route);
    return list;
}

Route *Navigator::topRoute() const
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it)
        if ((*it)->m_active)
            return *it;
    return nullptr;
}

// Climbs to the direct child of the navigator that holds the widget. A widget outside, the
// navigator itself, the stage and a barrier give null.
Route *Navigator::routeOf(const QWidget *widget) const
{
    const QWidget *child = widget;
    while (child && child->parentWidget() != this)
        child = child->parentWidget();
    if (!child)
        return nullptr;
    for (Route *route : m_routes)
        if (route->page() == child)
            return route;
    return nullptr;
}

void Navigator::addObserver(NavigatorObserver *observer)
{
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Navigator::removeObserver(NavigatorObserver *observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

// Takes hold of the top page at its present value. It refuses for a popup, for the last active
// route and while another gesture holds a page.
bool Navigator::startUserGesture()
{
    Route *top = topRoute();
    if (!top || top->isPopup() || !canPop() || m_gestureRoute)
        return false;
    m_gestureRoute = top;
    top->stopAnimation();
    top->m_fingerDriven = true;
    m_stage->begin();
    return true;
}

void Navigator::updateUserGesture(double fraction)
{
    if (!m_gestureRoute)
        return;
    // The drag counts from the left and the value from the page's place: a quarter of the width
    // dragged gives 0.75. Dragging back beyond the start stays at 1.
    m_gestureRoute->setValue(1 - std::clamp(fraction, 0.0, 1.0));
    m_stage->update();
}

// Hands the page from the finger to an animation. The route's own rule decides if it has one;
// otherwise speed and position do.
void Navigator::endUserGesture(double velocity)
{
    Route *route = m_gestureRoute;
    if (!route)
        return;
    m_gestureRoute = nullptr;
    route->m_fingerDriven = false;
    if (route->m_swipeRule.end) {
        // The route's own ending; the gesture lasts until its animation stops, so the pages keep
        // following the value without the transition's curve.
        const SwipeBackEnding ending = route->m_swipeRule.end(route->value(), velocity);
        if (ending.pop && route->m_active) {
            auto heard = route->m_popHeard;
            // Set before the animation starts, because settling clears it, and a zero duration
            // settles within the next call.
            route->m_swipeSettling = ending.duration.count() > 0;
            takeBack(route, std::nullopt, ending.duration, ending.curve);
            if (heard)
                heard(true);
        } else {
            route->m_swipeSettling = ending.duration.count() > 0;
            route->animateTo(1, ending.duration, ending.curve);
        }
        return;
    }
    // A fling toward the back, or a page dragged past half way, goes back.
    const bool back = velocity > 1.0 || (velocity > -1.0 && route->value() < 0.5);
    if (back && route->m_active)
        takeBack(route, std::nullopt);
    else
        route->animateTo(1);
}

// Includes the run after a release under the route's own rule, so the pages go on being drawn as
// under the finger, and `goBack` refuses until it ends.
bool Navigator::userGestureInProgress() const
{
    return m_gestureRoute != nullptr
           || std::any_of(m_routes.begin(), m_routes.end(), [](Route *route) { return route->m_swipeSettling; });
}

bool Navigator::isTransitioning() const
{
    return std::any_of(m_routes.begin(), m_routes.end(), [](Route *route) { return route->isAnimating(); });
}

// Collects from the top down to the first page that is fully in place and at rest. Popups and
// moving pages let the search go on, and inactive routes count while they remain in the list.
std::vector<Route *> Navigator::visibleRoutes() const
{
    std::vector<Route *> visible;
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        Route *route = *it;
        visible.push_back(route);
        if (!route->isPopup() && route->value() >= 1 && !route->isAnimating() && route->page())
            break; // an opaque page in place hides everything under it
    }
    std::reverse(visible.begin(), visible.end());
    return visible;
}

// Tells how far the route directly above has come in, which moves the page under it. A popup above
// leaves the page where it is, so it gives 0.
double Navigator::secondaryFor(int index) const
{
    if (index + 1 >= int(m_routes.size()))
        return 0;
    Route *above = m_routes[std::size_t(index) + 1];
    return above->isPopup() ? 0 : above->value();
}

// Called for each change of value. The stage is brought up here if a move started without it, as
// when a route is dragged with `dragTo`.
void Navigator::routeMoved()
{
    if (isTransitioning()) {
        if (m_stage->isHidden())
            m_stage->begin();
        m_stage->update();
    }
    for (Route *route : m_routes)
        if (route->m_barrier && route->m_barrier->isVisible())
            route->m_barrier->update();
}

// Cleans up after a route that has stopped. One that left and reached 0 is dropped; one that
// reached 1 releases the replaced routes under it.
void Navigator::routeSettled(Route *route)
{
    if (route->m_leaving && route->value() <= 0) {
        dropRoute(route, false);
    } else if (route->value() >= 1) {
        // Pages replaced by this one leave now that it covers them.
        std::vector<Route *> replaced;
        // Gathered first and dropped afterwards, as `dropRoute` erases from the list being walked.
        // Leaving routes are passed over, since their own animation ends them.
        for (Route *other : m_routes) {
            if (other == route)
                break;
            if (!other->m_active && !other->m_leaving)
                replaced.push_back(other);
        }
        for (Route *other : replaced)
            dropRoute(other, false);
    }
    // With several routes in motion, the last one to stop takes the stage down and brings the live
    // pages back.
    if (!isTransitioning()) {
        m_stage->end();
        relayout();
        focusTop();
        emit transitionFinished();
    }
}

void Navigator::relayout()
{
    const QRect area = rect();
    for (Route *route : m_routes) {
        if (route->m_barrier)
            route->m_barrier->setGeometry(area);
        if (QWidget *page = route->page())
            page->setGeometry(route->placeIn(area));
    }
    updateVisibility();
}

// Raising from the bottom up gives the widgets the stack's order, with each barrier just under its
// own popup. The stage goes last, or the live pages would cover the transition.
void Navigator::updateVisibility()
{
    const auto visible = visibleRoutes();
    for (Route *route : m_routes) {
        const bool shown = std::find(visible.begin(), visible.end(), route) != visible.end();
        if (route->m_barrier) {
            route->m_barrier->setVisible(shown);
            if (shown)
                route->m_barrier->raise();
        }
        if (QWidget *page = route->page()) {
            page->setVisible(shown);
            if (shown)
                page->raise();
        }
    }
    if (m_stage->isVisible())
        m_stage->raise();
}

// Leaves focus alone when it is already inside the top page. Otherwise it tries the remembered
// widget, then the first enabled, visible child that takes Tab, and finally the page itself.
void Navigator::focusTop()
{
    Route *top = topRoute();
    if (!top || !top->page() || top->m_leaving)
        return;
    QWidget *page = top->page();
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == page || page->isAncestorOf(focus)))
        return;
    if (top->m_lastFocus && page->isAncestorOf(top->m_lastFocus) && top->m_lastFocus->isVisibleTo(page)) {
        top->m_lastFocus->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget *child : page->findChildren<QWidget *>()) {
        // A nested navigator is passed over as a target, but the widgets inside it are found by
        // the same search.
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && child->isVisibleTo(page)
            && !qobject_cast<Navigator *>(child)) {
            child->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    page->setFocus(Qt::OtherFocusReason);
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_stage->setGeometry(rect());
    // The cached pictures belong to the old size and are taken again at the next paint.
    m_stage->invalidate();
    relayout();
}

// Answers true even when the pop guard refuses, so the key counts as handled and does not close
// something further out. During a swipe it does nothing.
bool Navigator::goBack()
{
    Route *top = topRoute();
    if (!top || !top->popOnEscape() || !canPop() || userGestureInProgress())
        return false;
    pop();
    return true;
}

void Navigator::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys can carry the keypad flag, on macOS for one; with it the exact comparison with
    // Alt would fail.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool back = (event->key() == Qt::Key_Escape && mods == Qt::NoModifier)
                      || (event->key() == Qt::Key_Left && mods == Qt::AltModifier);
    if (back && goBack()) {
        event->accept();
        return;
    }
    event->ignore(); // travels on to the parent
}

} // namespace quillmar::ui
