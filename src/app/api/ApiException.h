#pragma once
// The error of every operation of the service.

#include "util/Refusal.h"

#include <QString>

#include <exception>
#include <optional>

namespace quillmar {

class ApiException : public std::exception, public Refusal {
public:
    static inline const QString kNetworkError = QStringLiteral("network_error");
    static inline const QString kCantReach = QStringLiteral("Can't reach the server. Check your internet.");

    ApiException(int status, QString code, std::optional<QString> detail = std::nullopt);

    // status 0, "network_error", with the given text (by default "Can't reach the server…").
    static ApiException network(const QString &detail = kCantReach);

    const int status;                  // HTTP status; 0 when no answer arrived
    const QString code;                // the service's "error", or the client's own code
    const std::optional<QString> detail;

    // "ApiException(status, code, detail)", an absent detail as null.
    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }
    // Status 0: "Can't reach…"; else the detail, or "Something went wrong (code)."
    QString userText() const override;

private:
    QByteArray m_what;
};

} // namespace quillmar
