// The staff moderation console: service counts, abuse reports and their handling, the user
// search and bans.
#include "api/ApiClient.h"
#include "api/HttpMethods.h"

#include "util/UrlParts.h"
#include "util/Json.h"

namespace quillmar {

namespace {


// Serves the moderation calls by sending requests under "/v1/admin" and parsing the answers into
// records. Reports and found users both go through readList, which works for a type with a static
// fromJson that takes a JSON object; the type must be named at the call, as it cannot be deduced
// from the arguments. Handling a report returns its new state, while a ban returns nothing.
template<typename Record>
QList<Record> readList(const QJsonValue &answer, const char *what)
{
    QList<Record> list;
    for (const QJsonValue &entry : json::asArray(answer))
        list.append(Record::fromJson(json::asObject(entry, what)));
    return list;
}

} // namespace

QCoro::Task<AdminStats> ApiClient::adminStats()
{
    co_return AdminStats::fromJson(json::asObject(co_await _request(kGet, QStringLiteral("/v1/admin/stats"))));
}

QCoro::Task<QList<AdminReport>> ApiClient::adminReports(QString status)
{
    const QString path = QStringLiteral("/v1/admin/reports?status=") + url::formValue(status);
    co_return readList<AdminReport>(co_await _request(kGet, path), "a report");
}

QCoro::Task<AdminReport> ApiClient::resolveReport(qint64 reportId, QString action, QString note)
{
    // The note is always in the body, even when it is empty.
    const QJsonObject body{{QStringLiteral("action"), action}, {QStringLiteral("note"), note}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QString path = QStringLiteral("/v1/admin/reports/%1/resolve").arg(reportId);
    co_return AdminReport::fromJson(json::asObject(co_await _request(kPost, path, options)));
}

QCoro::Task<QList<AdminUser>> ApiClient::adminFindUsers(QString query)
{
    const QString path = QStringLiteral("/v1/admin/users?q=") + url::formValue(query);
    co_return readList<AdminUser>(co_await _request(kGet, path), "a user");
}

QCoro::Task<> ApiClient::adminBan(qint64 userId, bool banned)
{
    // One path serves both directions: adminBan(42, false) posts "banned" as false to
    // "/v1/admin/users/42/ban" and so lifts the ban.
    const RequestOptions options = RequestOptions().withBody(QJsonObject{{QStringLiteral("banned"), banned}});
    co_await _request(kPost, QStringLiteral("/v1/admin/users/%1/ban").arg(userId), options);
}

} // namespace quillmar
