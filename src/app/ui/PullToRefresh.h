#pragma once
// Pull-to-refresh over a scroll area: a mouse or touch drag down past the top of the content
// pulls an indicator in; let go past the trigger distance, it asks for a refresh and spins
// until the refresh is done. Anywhere else in the content the drag scrolls as before.

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillmar::ui {

class Progress;

class PullToRefresh : public QObject {
    Q_OBJECT
public:
    // Watches `area`'s viewport; `refresh` is called on a pull and calls its argument when done.
    PullToRefresh(QAbstractScrollArea *area, std::function<void(std::function<void()> done)> refresh);

    static constexpr double kTrigger = 80; // logical pixels of pull
    double pulled() const { return m_pull; }
    bool refreshing() const { return m_refreshing; }
    // Starts a refresh as a pull would (F5).
    void refreshNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool atTop() const;
    void place();

    QPointer<QAbstractScrollArea> m_area;
    std::function<void(std::function<void()>)> m_refresh;
    Progress *m_spinner = nullptr;
    bool m_tracking = false;
    double m_startY = 0;
    double m_pull = 0;
    bool m_refreshing = false;
};

} // namespace quillmar::ui
