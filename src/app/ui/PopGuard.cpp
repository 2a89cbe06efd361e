/*
 * Ties a page's leave check to its route, which may not exist yet when the check is given. A
 * helper owned by the page watches its events, hands both callbacks to the route at the first show
 * that finds one, then deletes itself.
 */
#include "ui/PopGuard.h"

#include "ui/Navigator.h"
#include "ui/Route.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quillmar::ui {

namespace {

// Waits for the page's first show inside a route, puts the guard on that route and goes.
class GuardOnShow : public QObject {
public:
    GuardOnShow(QWidget *page, std::function<bool()> mayLeave, std::function<void()> refused)
        : QObject(page), m_page(page), m_mayLeave(std::move(mayLeave)), m_refused(std::move(refused))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_page || event->type() != QEvent::Show)
            return false;
        Navigator *navigator = Navigator::of(m_page);
        Route *route = navigator ? navigator->routeOf(m_page) : nullptr;
        // Without a route the filter stays on, so a later show tries again.
        if (!route)
            return false;
        m_page->removeEventFilter(this);
        // The route's callbacks hold copies, as this object is gone by the time they run. Once the
        // page is destroyed, the pop is allowed.
        QPointer<QWidget> page(m_page);
        route->setPopGuard([page, mayLeave = m_mayLeave] { return !page || mayLeave(); },
                           [page, refused = m_refused](bool popped) {
                               if (!popped && page && refused)
                                   refused();
                           });
        // Deferred because this object's own event filter is still running.
        deleteLater();
        return false;
    }

private:
    QWidget *m_page;
    std::function<bool()> m_mayLeave;
    std::function<void()> m_refused;
};

} // namespace

void guardUserPops(QWidget *page, std::function<bool()> mayLeave, std::function<void()> refused)
{
    new GuardOnShow(page, std::move(mayLeave), std::move(refused));
}

} // namespace quillmar::ui
