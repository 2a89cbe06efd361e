#pragma once
// A fake service that the app's service address points at while it lives (the address before it
// is put back when it goes), and a token source that always answers the same token.

#include "api/ApiClient.h"
#include "support/FakeService.h"

#include <QByteArray>

namespace quillmar::test {

class PointedService : public FakeService {
public:
    PointedService() : m_previous(qgetenv("QUILLMAR_API_BASE"))
    {
        qputenv("QUILLMAR_API_BASE", baseUrl().toUtf8());
    }
    ~PointedService() override { qputenv("QUILLMAR_API_BASE", m_previous); }

private:
    QByteArray m_previous;
};

inline ApiClient::TokenSource fixedToken()
{
    return [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t1"); };
}

} // namespace quillmar::test
