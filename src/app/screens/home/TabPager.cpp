/*
 * Turns a change of tab index into a timed value and lays pages out by it. TabSwitch holds the two
 * ends and a tween, with the time passed in by its caller. TabPager knows no time: it places pages
 * for the ends and progress last given, and repeats that when resized or given new pages.
 */
#include "screens/home/TabPager.h"

#include "platform/ReduceMotion.h"
#include "theme/MotionCurves.h"

#include <cmath>

namespace quillmar::home {

void TabSwitch::start(int to, qint64 now, bool animate)
{
    if (animate && !motionReduced() && to != m_to) {
        // A switch that starts while another runs leaves from the page it was going to.
        m_from = m_to;
        m_to = to;
        m_t.jump(0);
        m_t.moveTo(1, now, kDurationMs, theme::motion::ease());
        return;
    }
    m_from = m_to = to;
    m_t.jump(1);
}

double TabSwitch::progress(qint64 now) const { return m_t.at(now); }

// From 1 to 3 at progress 0.5 this is 2.
double TabSwitch::value(qint64 now) const { return m_from + (m_to - m_from) * progress(now); }

TabPager::TabPager(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("home-tab-pages"));
}

void TabPager::setPages(const QList<QWidget *> &pages)
{
    // Dropped pages are hidden here, not deleted, because place() visits only the new list.
    for (const QPointer<QWidget> &old : std::as_const(m_pages))
        if (old && !pages.contains(old.data()))
            old->hide();
    m_pages.clear();
    for (QWidget *page : pages) {
        if (page->parentWidget() != this)
            page->setParent(this);
        m_pages.append(page);
    }
    place(m_from, m_to, m_t);
}

void TabPager::place(int from, int to, double t)
{
    m_from = from;
    m_to = to;
    m_t = t;
    const bool moving = from != to && t < 1 && from >= 0 && from < count();
    const int w = width();
    // At width 400, going from 0 to 1 with t = 0.25 puts the old page at -100 and the new one at
    // 300, edge to edge; going back mirrors both.
    const int direction = to > from ? 1 : -1;
    for (int i = 0; i < count(); ++i) {
        QWidget *page = m_pages.at(i);
        if (!page)
            continue;
        int x = 0;
        bool shown = i == to;
        if (moving && i == from) {
            x = int(std::lround(-direction * t * w));
            shown = true;
        } else if (moving && i == to) {
            x = int(std::lround(direction * (1 - t) * w));
        }
        page->setGeometry(x, 0, w, height());
        page->setVisible(shown);
    }
}

void TabPager::resizeEvent(QResizeEvent *) { place(m_from, m_to, m_t); }

} // namespace quillmar::home
