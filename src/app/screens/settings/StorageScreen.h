#pragma once
// Data and storage: how much room the downloaded and outgoing media take on this computer, and
// clearing the downloaded ones after a question. Files waiting in the outbox are never cleared,
// so they still count afterwards. "Clearing…" ends on every path; a failure of measuring or
// clearing is not shown (it goes on to the error reporter).

#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class Services;
class SettingsFrame;

class StorageScreen : public QWidget {
    Q_OBJECT
public:
    explicit StorageScreen(Services &services, QWidget *parent = nullptr);

    const std::optional<qint64> &size() const { return m_size; }
    bool clearing() const { return m_clearing; }
    QCoro::Task<> measure();
    // Asks first.
    QCoro::Task<> clear();

private:
    void rebuild();

    Services &m_services;
    SettingsFrame *m_frame;
    std::optional<qint64> m_size;
    bool m_clearing = false;
};

} // namespace quillmar
