#pragma once
// A one-shot gate that coroutines wait on: closed until `open`, then open for good. Waiting on an
// open gate still lets the event loop turn once, so work queued behind a finished step runs as
// a step of its own, after the code that queued it.

#include <QObject>
#include <QCoro/QCoroTask>

#include <memory>

namespace quillmar {

class Gate : public QObject {
    Q_OBJECT
public:
    Gate() = default;

    bool isOpen() const { return m_open; }
    void open();

    // Completes once the gate is open. Holds the gate while it waits.
    static QCoro::Task<> wait(std::shared_ptr<Gate> gate);

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

} // namespace quillmar
