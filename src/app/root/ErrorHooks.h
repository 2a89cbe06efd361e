#pragma once
// The two error hooks of start-up. The framework hook catches what an event handler (building,
// layout, painting, input) throws: it is reported with where = the event's kind and its
// receiver's details on a "QUILLMAR WHERE " line, and the program goes on. The platform hook
// takes what no code caught: work started without waiting reports through startDetached; an
// exception that would end the process is reported with where = "async" first.

#include <QApplication>

#include <exception>
#include <optional>

namespace quillmar {

class QuillmarApplication : public QApplication {
    Q_OBJECT
public:
    QuillmarApplication(int &argc, char **argv);

    // Until installed, exceptions from event handlers pass as they would without the hook.
    void installFrameworkHook() { m_hooked = true; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    bool m_hooked = false;
};

// Reports an exception caught by the framework hook (also used by tests).
void reportFrameworkError(std::exception_ptr error, const QObject *receiver, const QEvent *event);
void installPlatformHook();

} // namespace quillmar
