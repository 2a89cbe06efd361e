#pragma once
// The Chats page's tab pages and the motion between them. A switch of tab slides the page that
// was shown out and the chosen one in beside it (300 ms on the ease curve), and the strip's
// indicator follows the same value; under reduced motion, or when the tabs themselves changed,
// the chosen page stands at once. The motion reads a steady clock in milliseconds that tests step.

#include "ui/Tween.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillmar::home {

// Where a switch of tab stands: from one index to another, `progress` eased 0 .. 1.
class TabSwitch {
public:
    static constexpr int kDurationMs = 300;

    int from() const { return m_from; }
    int to() const { return m_to; }
    // Moves to `to`, gliding from where the switch stands now when `animate` (and motion is not
    // reduced), else standing there at once.
    void start(int to, qint64 now, bool animate);
    double progress(qint64 now) const;
    bool running(qint64 now) const { return m_t.running(now); }
    // The strip's animation value: an index, fractional while the switch runs.
    double value(qint64 now) const;

private:
    int m_from = 0;
    int m_to = 0;
    ui::Tween m_t{1};
};

// The pages side by side: while a switch runs the page it leaves and the page it goes to are
// shown, offset by the progress; otherwise only the current page, filling the pager.
class TabPager : public QWidget {
    Q_OBJECT
public:
    explicit TabPager(QWidget *parent = nullptr);

    void setPages(const QList<QWidget *> &pages);
    int count() const { return int(m_pages.size()); }
    QWidget *page(int index) const { return m_pages.value(index); }
    // Shows the pages at a switch from `from` to `to` at eased progress `t`.
    void place(int from, int to, double t);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QPointer<QWidget>> m_pages;
    int m_from = 0;
    int m_to = 0;
    double m_t = 1;
};

} // namespace quillmar::home
