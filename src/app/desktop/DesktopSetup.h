#pragma once
// The desktop's preparation before anything is shown: one copy per application-support folder
// ("running.lock"), SQLite loaded and the "databases" folder made, the main window (1180 × 760,
// centred, at least 720 × 520, "Quillmar", background the dark window colour (backgroundFor) when dark else white) shown and
// focused, and the stored desktop logins loaded.

#include "platform/RunningLock.h"
#include "util/Brightness.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace quillmar {

class DesktopSetup {
public:
    static constexpr QSize kWindowSize{1180, 760};
    static constexpr QSize kMinimumSize{720, 520};
    static inline const QString kTitle = QStringLiteral("Quillmar");
    static inline const QString kDatabasesFolder = QStringLiteral("databases");
    static QColor backgroundFor(bool dark) { return dark ? QColor(0xFF17212B) : QColor(Qt::white); }

    enum class Result {
        Ready,     // the window is shown and this process holds the lock
        OtherCopy, // another copy runs: end with code 0, nothing shown
        Failed,    // the folder can't be used: `error` says why
    };

    struct Prepared {
        Result result = Result::Failed;
        QString error;
        QString folder;
        std::unique_ptr<RunningLock> lock; // held for the life of the process
        std::unique_ptr<QWidget> window;
    };

    // The steps in order, each finished before the next.
    static QCoro::Task<Prepared> prepare(bool dark);

    // The main window with its size, centring, minimum size, background and title; not shown.
    static std::unique_ptr<QWidget> makeWindow(bool dark);

    // Answers whether this process now holds the lock of `folder`.
    static std::unique_ptr<RunningLock> onlyCopy(const QString &folder) { return RunningLock::take(folder); }
};

// Sets the light or dark look of a window's frame where the platform lets the app choose it;
// the window records the brightness asked for in its "quillmarBrightness" property. Never fails.
void setWindowBrightness(QWidget &window, Brightness brightness);

// Keeps the window's own light or dark look in step with the app's theme while its child is
// shown; tells the window only when the brightness differs from the one it last applied.
class WindowFollowsTheme : public QWidget {
    Q_OBJECT
public:
    explicit WindowFollowsTheme(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    // How the brightness reaches the window; tests count the calls.
    static std::function<void(QWidget &, Brightness)> applyBrightness;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    QWidget *m_child;
    std::optional<Brightness> m_applied;
};

} // namespace quillmar
