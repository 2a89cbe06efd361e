#pragma once
// The wait of a chat page's route before it slides in: the route's entrance is held until the
// chat's cached messages are in (`arrived`), 220 ms have passed, or the page's window has drawn
// 40 frames, whichever comes first; then one more frame is drawn and the slide starts. Frames
// are the window's update requests. A route popped meanwhile is left alone.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QWidget;

namespace quillmar::ui {
class Route;
}

namespace quillmar {

class ChatPageRoute : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds maxWait{220};
    static constexpr int maxFrames = 40;

    // Holds `route` while it is about to enter (none otherwise); the wait lives with `page`.
    static ChatPageRoute *waitFor(ui::Route *route, QWidget *page);

    // What the page waited for is there (or failed: it starts all the same).
    void arrived();
    bool ready() const { return m_ready; }
    bool released() const { return m_released; }
    int framesWaited() const { return m_frames; }

signals:
    void releasedChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ChatPageRoute(ui::Route *route, QWidget *page);
    void release();

    QPointer<ui::Route> m_route;
    QPointer<QWidget> m_window;
    QTimer m_timer;
    int m_frames = 0;
    bool m_ready = false;
    bool m_released = false;
};

} // namespace quillmar
