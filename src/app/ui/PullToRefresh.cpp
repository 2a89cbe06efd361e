/*
 * Turns mouse events on a scroll area into a pull distance, and that distance into the place and
 * value of a spinner. A left press at the top starts tracking, moves set the pull, and the release
 * either starts a refresh or puts the spinner away. Every change of pull or refresh state is
 * followed by place(), which derives the spinner from both.
 */
#include "ui/PullToRefresh.h"

#include "ui/ListView.h"
#include "ui/Progress.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace quillmar::ui {

PullToRefresh::PullToRefresh(QAbstractScrollArea *area, std::function<void(std::function<void()>)> refresh)
    : QObject(area), m_area(area), m_refresh(std::move(refresh))
{
    // A child of the area rather than the viewport, so scrolling the content does not carry it
    // along.
    m_spinner = new Progress(Progress::Shape::Circular, area);
    m_spinner->setObjectName(QStringLiteral("pull-to-refresh"));
    m_spinner->hide();
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
}

bool PullToRefresh::atTop() const
{
    if (!m_area)
        return false;
    if (auto *list = qobject_cast<ListView *>(m_area.data()))
        return list->atTop();
    return m_area->verticalScrollBar()->value() <= m_area->verticalScrollBar()->minimum();
}

void PullToRefresh::place()
{
    if (!m_area)
        return;
    const QSize size(36, 36);
    // The spinner moves half the pull and stops at 1.5 times the trigger: a pull of 40 puts its
    // top at 10 and half fills the ring, while a running refresh holds it at 30.
    const double shown = m_refreshing ? kTrigger : std::min(m_pull, kTrigger * 1.5);
    m_spinner->setGeometry((m_area->width() - size.width()) / 2, int(shown / 2) - size.height() / 2 + 8, size.width(),
                           size.height());
    m_spinner->setValue(m_refreshing ? std::nullopt : std::optional<double>(std::min(1.0, m_pull / kTrigger)));
    m_spinner->setVisible(m_refreshing || m_pull > 4);
    m_spinner->raise();
}

void PullToRefresh::refreshNow()
{
    if (m_refreshing)
        return;
    // Set before the callback runs, so that a refresh which finishes at once can clear it. Until
    // the callback's argument is called, further pulls and refreshes are ignored.
    m_refreshing = true;
    m_pull = 0;
    place();
    // The refresh may finish after this object is destroyed.
    QPointer<PullToRefresh> self(this);
    m_refresh([self] {
        if (!self)
            return;
        self->m_refreshing = false;
        self->place();
    });
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize) {
        place();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_tracking = mouse->button() == Qt::LeftButton && atTop() && !m_refreshing;
        m_startY = mouse->position().y();
        m_pull = 0;
        break;
    }
    case QEvent::MouseMove: {
        if (!m_tracking)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const double dy = mouse->position().y() - m_startY;
        // Tracking stays on, so dragging down again resumes the pull, measured from the original
        // press.
        if (dy <= 0 || !atTop()) {
            if (m_pull > 0) {
                m_pull = 0;
                place();
            }
            break;
        }
        // The pull slows as it goes, as a rubber band does.
        m_pull = dy * 0.6;
        place();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_tracking)
            break;
        m_tracking = false;
        // Read before the pull is reset. With the 0.6 slowdown, a drag of about 134 px reaches the
        // trigger of 80.
        const bool pulled = m_pull >= kTrigger;
        const bool swallow = m_pull > 4;
        m_pull = 0;
        if (pulled)
            refreshNow();
        else
            place();
        // After a visible pull the content does not get the release; a smaller movement still
        // reaches it as a click.
        if (swallow)
            return true;
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace quillmar::ui
