#pragma once
// The application's life cycle as the services react to it: resumed (in the foreground),
// inactive, hidden, paused, detached. An interface, so services never reach the GUI
// application themselves; start-up picks the implementation (QtAppLifecycle).

#include <QObject>

namespace quillmar {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

class AppLifecycle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void stateChanged(quillmar::AppLifecycleState state);
};

// Follows QGuiApplication's application state; hears nothing without a GUI application.
class QtAppLifecycle final : public AppLifecycle {
    Q_OBJECT
public:
    explicit QtAppLifecycle(QObject *parent = nullptr);
};

} // namespace quillmar
