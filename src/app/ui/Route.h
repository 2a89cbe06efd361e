#pragma once
// One entry of a Navigator's stack: the page widget, how it moves in and out, and the result it
// hands back to whoever pushed it. A route's animation value runs from 0 (off screen) to 1 (in
// place); a push runs it forward, a pop in reverse, and a drag (swipe-back, a sheet pulled down)
// sets it directly.

#include "ui/RouteResult.h"

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace quillmar::ui {

class Navigator;

// A full page: opaque, slides in with the glide transition.
struct PageOptions {
    QString name;                  // what observers and popUntil see besides the page's type
    bool fullscreenDialog = false; // rises from below instead of sliding in, casts no edge shadow
    bool popOnEscape = false;      // the page binds Escape to going back
    bool swipeBack = false;        // a rightward horizontal drag goes back
    // The page comes in at 0 and waits there until Route::releaseEntrance (a page that must be
    // built and drawn, or its data loaded, before it slides in).
    bool holdEntrance = false;
    std::chrono::milliseconds duration{320};
    std::chrono::milliseconds reverseDuration{320};
};

// How a popup's content moves while its route animates.
// SlideFromLeft: in from one content width left of its place (a panel at the window's left edge).
enum class PopupMotion { Fade, FadeScale, SlideUp, SlideFromLeft, None };

// A popup over the page below it: a barrier that dims what lies under it, and the popup's content
// placed inside the navigator.
struct PopupOptions {
    QString name;
    QColor barrierColor = QColor(0, 0, 0);
    double barrierOpacity = 0.54;   // the barrier's opacity when the popup is fully in
    QString barrierLabel;           // what assistive technology reads for the barrier
    bool barrierDismissible = true; // a click on the barrier closes the popup
    bool popOnEscape = true;
    PopupMotion motion = PopupMotion::FadeScale;
    double scaleFrom = 0.92; // FadeScale: the content's scale as it starts to come in
    // FadeScale: the point of the content it grows from, in the content's own coordinates (the
    // corner of a card that sits by its anchor); by default its centre.
    std::function<QPointF(QWidget *content)> scaleAbout;
    std::chrono::milliseconds duration{150};
    std::chrono::milliseconds reverseDuration{150};
    // Where the content goes in the navigator's rectangle; by default centred at its size hint.
    std::function<QRect(const QRect &area, QWidget *content)> place;
};

// FadeScale's drawing of `content` placed at `place` at eased progress `t`: the scale about
// `scaleAbout`'s point, none while the system asks for less motion (the popup only fades).
QTransform popupScaleTransform(const PopupOptions &options, const QRect &place, QWidget *content, double t);

// How a swipe-back that ends goes on: pop or settle, and the animation that finishes it.
struct SwipeBackEnding {
    bool pop = false;
    std::chrono::milliseconds duration{0};
    QEasingCurve curve = QEasingCurve::Linear;
};

// A route's own swipe-back: when a drag may start (besides the navigator's own conditions) and how
// it ends, given the route's value and the release velocity in page widths per second.
struct SwipeBackRule {
    std::function<bool()> mayStart;
    std::function<SwipeBackEnding(double value, double velocity)> end;
};

class Route : public QObject {
    Q_OBJECT
public:
    enum class Kind { Page, Popup };

    Kind kind() const { return m_kind; }
    bool isPopup() const { return m_kind == Kind::Popup; }
    QWidget *page() const { return m_page.data(); }
    // The field of the page that had the keys last (or that the page asked for while it was
    // built), given them again when the route is on top.
    QWidget *lastFocus() const { return m_lastFocus.data(); }
    QString name() const;
    Navigator *navigator() const;
    const PageOptions &pageOptions() const { return m_pageOptions; }
    const PopupOptions &popupOptions() const { return m_popupOptions; }

    bool popOnEscape() const;
    bool isFirst() const;   // the bottom route of its navigator: it refuses to be popped
    bool isCurrent() const; // the top route of its navigator
    bool isActive() const { return m_active; }

    // The route's animation value and whether a drag is setting it.
    double value() const { return m_value; }
    bool isAnimating() const;
    bool fingerDriven() const { return m_fingerDriven; }
    bool swipeSettling() const { return m_swipeSettling; }

    // Pops this route with a result when it is on top, otherwise removes it without animation.
    void pop(std::optional<QVariant> result = std::nullopt);

    // The entrance: held, the page stays at 0 (the page below in view) until released, when the
    // push animation runs forward from where it stopped.
    void holdEntrance();
    void releaseEntrance();
    bool entranceHeld() const { return m_held; }

    // A page may refuse to be popped by the user (Back, Escape, a swipe): `mayPop` answers whether
    // it may go now, `heard` is told of every attempt and whether it popped. Code that pops the
    // route itself (Route::pop, popUntil, removeRoute) is not asked.
    void setPopGuard(std::function<bool()> mayPop, std::function<void(bool popped)> heard = {});
    bool mayPop() const { return !m_mayPop || m_mayPop(); }

    // The route's own swipe-back (implies swipeBack); see SwipeBackRule.
    void setSwipeBackRule(SwipeBackRule rule);
    // True when a swipe-back may start now: the top page, not the first, no gesture running, fully
    // in place, swipe-back allowed and the page allows popping.
    bool canSwipeBack() const;

    // A drag that moves the route by hand (a sheet pulled down): dragTo sets the value directly;
    // endDrag either pops the route from where it is or springs it back into place.
    void dragTo(double value);
    void endDrag(bool close);

    RouteResult result() const { return RouteResult(m_result, const_cast<Route *>(this)); }

    // The content's rectangle inside `area` (the navigator's rectangle).
    QRect placeIn(const QRect &area) const;

signals:
    void valueChanged(double value);
    void settled(); // the animation came to rest

private:
    friend class Navigator;
    Route(Navigator *navigator, QWidget *page, Kind kind);

    void animateTo(double target);
    void animateTo(double target, std::chrono::milliseconds duration, const QEasingCurve &curve);
    void stopAnimation();
    void setValue(double value);
    std::chrono::milliseconds durationTo(double target) const;

    Kind m_kind;
    QPointer<Navigator> m_navigator;
    QPointer<QWidget> m_page;
    PageOptions m_pageOptions;
    PopupOptions m_popupOptions;
    std::shared_ptr<detail::RouteResultState> m_result = std::make_shared<detail::RouteResultState>();
    QVariantAnimation *m_animation = nullptr;
    double m_value = 0;
    bool m_fingerDriven = false;
    bool m_active = true;  // false once popped or removed
    bool m_leaving = false; // popped, animating out
    bool m_held = false;    // the entrance waits for releaseEntrance
    bool m_swipeSettling = false; // a swipe-back's own ending animation runs
    std::function<bool()> m_mayPop;
    std::function<void(bool)> m_popHeard;
    SwipeBackRule m_swipeRule;
    QPointer<QWidget> m_lastFocus;
    QWidget *m_barrier = nullptr;
};

} // namespace quillmar::ui
