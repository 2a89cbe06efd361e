#pragma once
// The devices signed in to the account, this one first under "This device", the others each with
// its last activity; one other device or all of them can be signed out after a question. Every
// visit loads anew; a reload keeps the list shown while it runs, and a failure says why.

#include "models/DeviceSession.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class Services;
class SettingsFrame;

class DevicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit DevicesScreen(Services &services, QWidget *parent = nullptr);

    const std::optional<QList<DeviceSession>> &sessions() const { return m_sessions; }
    const std::optional<QString> &error() const { return m_error; }
    const QSet<QString> &ending() const { return m_ending; }

    QCoro::Task<> load();
    // Both ask first.
    QCoro::Task<> end(DeviceSession session);
    QCoro::Task<> endOthers();

    // "just now", "<n> minutes ago", "today, <clock>", "<day> <Mon>[ <year>], <clock>".
    static QString when(const QDateTime &time, const QDateTime &now);

private:
    QCoro::Task<bool> ask(QString title, QString text, QString action);
    void rebuild();

    Services &m_services;
    SettingsFrame *m_frame;
    std::optional<QList<DeviceSession>> m_sessions;
    std::optional<QString> m_error;
    QSet<QString> m_ending;
};

} // namespace quillmar
