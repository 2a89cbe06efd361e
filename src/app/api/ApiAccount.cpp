// Account deletion.
#include "api/ApiClient.h"

#include "util/Json.h"

namespace quillmar {

// Sends the POST without a body and hands back just the string under "url" in the answer.
QCoro::Task<QString> ApiClient::deletionLink()
{
    const QJsonValue answer = co_await _request(QStringLiteral("POST"), QStringLiteral("/v1/me/deletion-link"));
    co_return json::requireString(json::asObject(answer), "url");
}

} // namespace quillmar
