#pragma once
// A stack of pages. Each page fills the navigator; popups sit over the page below them behind a
// barrier. Pages come in with the glide transition (from the right, the page below moving a
// quarter to the left under a light shade) and are drawn from a picture of themselves while they
// move. Navigators nest: a pane of the window can hold its own.
//
// Keys: Escape and Alt+Left pop the top route only when that route binds going back
// (PageOptions::popOnEscape, or a popup); otherwise the key is ignored here and travels on to the
// navigator's parent, so an outer navigator or the window's own shortcuts still receive it. The
// mouse's back button reaches `goBack` through the app root.

#include "ui/Route.h"
#include "ui/RouteResult.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace quillmar::ui {

class NavigatorObserver;
class HorizontalDrag;

namespace detail {
class NavigatorStage;
}

class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The nearest navigator that holds `widget` (the navigator itself when `widget` is one), and the
    // outermost one.
    static Navigator *of(const QWidget *widget);
    static Navigator *rootOf(const QWidget *widget);

    // The navigator takes ownership of the page. The first route comes in without animation.
    RouteResult push(QWidget *page, PageOptions options = {});
    RouteResult pushPopup(QWidget *content, PopupOptions options = {});
    // Pushes `page` and drops the current top route, which completes with `resultForOld`.
    RouteResult pushReplacement(QWidget *page, PageOptions options = {},
                                std::optional<QVariant> resultForOld = std::nullopt);
    // Puts `page` in the place of `old` without animation.
    RouteResult replace(Route *old, QWidget *page, PageOptions options = {});

    bool canPop() const;
    // The user's back (Escape, Alt+Left, the mouse's back button): pops the top route when it
    // binds going back and nothing else moves the stack; true when it did.
    bool goBack();
    // Pops the top route with `result`. The first route refuses: nothing happens and false is
    // returned (after calling the first-pop hook, when one is set). This is the user's pop (Back,
    // Escape): a route's pop guard may refuse it, and hears of it either way.
    bool pop(std::optional<QVariant> result = std::nullopt);
    // Called when something tries to pop the first route: a host that shows the navigator can
    // close it instead (a search in a column ends the search).
    void setOnFirstPop(std::function<void()> hook) { m_onFirstPop = std::move(hook); }
    // Pops routes from the top until `keep` holds for the top one (the first route always stays).
    void popUntil(const std::function<bool(Route *)> &keep);
    // Takes `route` out of the stack at once, without animation. Its pusher receives no result.
    void removeRoute(Route *route);

    QList<Route *> routes() const;
    Route *topRoute() const;
    int depth() const { return int(routes().size()); } // routes still leaving do not count
    Route *routeOf(const QWidget *widget) const;

    void addObserver(NavigatorObserver *observer);
    void removeObserver(NavigatorObserver *observer);

    // Back swipe driven from outside (the built-in one drives these too): fraction is how far the
    // top page is dragged out (0 in place, 1 gone); velocity in page widths per second, positive
    // toward going back.
    // True from the gesture's start until the route's own swipe-back ending has come to rest.
    bool userGestureInProgress() const;
    bool startUserGesture();
    void updateUserGesture(double fraction);
    void endUserGesture(double velocity);

    bool isTransitioning() const;

signals:
    void routesChanged();
    void transitionFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class Route;
    friend class detail::NavigatorStage;

    Route *addRoute(QWidget *page, Route::Kind kind, int at);
    void rememberFocus(Route *previous);
    RouteResult announcePush(Route *route, Route *previous); // layout, observers, focus, signal
    void finishRoute(Route *route); // deletes the page and the route once it has left
    void routeMoved();
    void routeSettled(Route *route);
    void dropRoute(Route *route, bool notifyRemoved);
    void relayout();
    void updateVisibility();
    void updateSwipeDrag();
    void focusTop();
    void takeBack(Route *route, std::optional<QVariant> result);
    void takeBack(Route *route, std::optional<QVariant> result, std::chrono::milliseconds duration,
                  const QEasingCurve &curve);
    std::vector<Route *> visibleRoutes() const;
    double secondaryFor(int index) const;

    std::vector<Route *> m_routes; // bottom first; routes leaving stay until their animation ends
    std::vector<NavigatorObserver *> m_observers;
    detail::NavigatorStage *m_stage = nullptr;
    Route *m_gestureRoute = nullptr;
    HorizontalDrag *m_drag = nullptr;
    std::function<void()> m_onFirstPop;
};

} // namespace quillmar::ui
