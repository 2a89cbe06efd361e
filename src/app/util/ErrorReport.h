#pragma once
// The reporter of unexpected errors: every report is logged; the first 30 of a process also go
// to the service's debug log through the sink that start-up installs once the API client exists.

#include <QJsonObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace quillmar {

// Logs "QUILLMAR ERROR [" + where + "] " + error + "\n" + stack (a missing where prints null)
// and, for the first 30 reports of the process, hands an "error" event to the sink.
void reportError(const QString &error, const QString &stack, const std::optional<QString> &where);
void reportException(std::exception_ptr error, const std::optional<QString> &where);
// A failure of work nobody waited for: reported with where = "async", as every uncaught error of
// asynchronous work is; the printed line names the task ("QUILLMAR ERROR [async] task: error").
void reportAsyncFailure(std::exception_ptr error, const QString &task);

// The sink sends one event; it is called without waiting and must not throw. Empty until set.
void setErrorReportSink(std::function<void(QJsonObject event)> sink);
// How many reports this process has made (sent or not).
int errorReportCount();
void resetErrorReportsForTesting();

} // namespace quillmar
