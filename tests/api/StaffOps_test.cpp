// The staff console operations against the fake service, and their records.
#include "OperationTable.h"

#include "util/Json.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Checks the staff calls: the requests they send, how reports, users and counts are read, and how
// a refusal comes back. Two builders make the smallest valid records. The table uses them as
// answers, and the reading test adds or removes single fields to find what is required and what
// has a default. As the fixture is otherwise empty, service and api are those of the base.
class StaffOps : public OperationTable {};

// All five fields are required, and the reading test removes each in turn. An optional field added
// here would break the checks on the bare report.
QJsonObject reportJson(qint64 id)
{
    return {{"id", id},           {"target_type", "message"}, {"reason", "spam"},
            {"status", "open"},   {"created_at", "2026-01-01T08:00:00Z"}};
}

// These four fields are required too; email, last_seen_at and the number of reports may be
// missing.
QJsonObject adminUserJson(qint64 id, bool banned)
{
    return {{"user", userJson(id)}, {"banned", banned}, {"deleted", false}, {"created_at", "2025-06-01T00:00:00Z"}};
}

} // namespace

TEST_F(StaffOps, EveryOperationSendsWhatTheServiceExpects)
{
    runTable({
        {"adminStats",
         [](ApiClient &api) -> QCoro::Task<> {
             const AdminStats stats = co_await api.adminStats();
             // Counts are looked up by the name the service sent, and a name it did not send gives
             // 0.
             EXPECT_EQ(stats.count("users"), 120);
             EXPECT_EQ(stats.count("open_reports"), 0); // not sent
         },
         "GET", "/v1/admin/stats", std::nullopt, answer(QJsonObject{{"users", 120}, {"banned", 2}})},
        {"adminReports open",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<AdminReport> reports = co_await api.adminReports("open");
             EXPECT_EQ(reports.size(), 2);
             // QList::value returns a default record when the index is out of range, so a short
             // list fails the comparison and does not crash.
             EXPECT_EQ(reports.value(1).id, 4);
         },
         "GET", "/v1/admin/reports?status=open", std::nullopt, answer(QJsonArray{reportJson(3), reportJson(4)})},
        {"adminReports resolved",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.adminReports("resolved"); },
         "GET", "/v1/admin/reports?status=resolved", std::nullopt, answer(QJsonArray{})},
        {"resolveReport",
         [](ApiClient &api) -> QCoro::Task<> {
             // The report id goes into the path. The empty note is still written to the body as
             // "".
             EXPECT_EQ((co_await api.resolveReport(3, "ban_user", "")).id, 3);
         },
         "POST", "/v1/admin/reports/3/resolve", QJsonObject{{"action", "ban_user"}, {"note", ""}}, answer(reportJson(3))},
        {"adminFindUsers: a blank and an ampersand stay inside q",
         [](ApiClient &api) -> QCoro::Task<> {
             // A bare ampersand would end q after "Tom" and start another parameter, so it is sent
             // as %26 and the blanks as +.
             const QList<AdminUser> users = co_await api.adminFindUsers("Tom & Jerry");
             EXPECT_EQ(users.value(0).user.id, 6);
             EXPECT_TRUE(users.value(0).banned);
         },
         "GET", "/v1/admin/users?q=Tom+%26+Jerry", std::nullopt, answer(QJsonArray{adminUserJson(6, true)})},
        {"adminBan lifting a ban",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.adminBan(6, false); },
         "POST", "/v1/admin/users/6/ban", QJsonObject{{"banned", false}}, noContent()},
    });
}

TEST_F(StaffOps, RecordReading)
{
    const AdminReport bare = AdminReport::fromJson(reportJson(3));
    // An absent count reads as 1 here, while reportsAgainst of a user further down reads as 0.
    EXPECT_EQ(bare.reportsOnTarget, 1);
    EXPECT_TRUE(bare.evidence.isEmpty());
    EXPECT_TRUE(bare.comment.isEmpty());
    EXPECT_FALSE(bare.targetUserBanned || bare.targetChatSuspended);
    EXPECT_FALSE(bare.reporter || bare.targetUser || bare.action || bare.note || bare.targetChatTitle);
    // QDateTime compares moments, so 08:00 UTC matches in whatever time zone the test runs.
    EXPECT_EQ(bare.createdAt, QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).toLocalTime());

    QJsonObject full = reportJson(3);
    full.insert("target_user_id", 6);
    full.insert("target_seq", 12);
    full.insert("evidence", QJsonObject{{"text", "buy now"}, {"deleted", true}});
    full.insert("reporter", userJson(2, "Ann"));
    full.insert("target_user_banned", true);
    full.insert("reports_on_target", 4);
    const AdminReport report = AdminReport::fromJson(full);
    EXPECT_EQ(report.targetUserId, 6);
    // The evidence stays a JSON object and is read by key.
    EXPECT_EQ(report.evidence.value("text"), QJsonValue("buy now"));
    EXPECT_EQ(report.reporter->name, QStringLiteral("Ann"));
    EXPECT_TRUE(report.targetUserBanned);
    EXPECT_EQ(report.reportsOnTarget, 4);

    const AdminUser found = AdminUser::fromJson(adminUserJson(6, false));
    EXPECT_EQ(found.reportsAgainst, 0);
    EXPECT_FALSE(found.email);

    // Takes the object by value, so the caller's record keeps the field.
    const auto without = [](QJsonObject object, const char *key) {
        object.remove(QLatin1String(key));
        return object;
    };
    // insert replaces a value that exists and adds one that does not: created_at is overwritten
    // below, target_seq is new.
    const auto with = [](QJsonObject object, const char *key, const QJsonValue &value) {
        object.insert(QLatin1String(key), value);
        return object;
    };
    // One field is removed at a time, so a failure names the field that was not required.
    for (const char *key : {"id", "target_type", "reason", "status", "created_at"})
        EXPECT_THROW(AdminReport::fromJson(without(reportJson(3), key)), json::TypeError) << key;
    EXPECT_THROW(AdminReport::fromJson(with(reportJson(3), "target_seq", 1.5)), json::TypeError);
    EXPECT_THROW(AdminReport::fromJson(with(reportJson(3), "created_at", "not a time")), json::TypeError);
    for (const char *key : {"user", "banned", "deleted", "created_at"})
        EXPECT_THROW(AdminUser::fromJson(without(adminUserJson(6, false), key)), json::TypeError) << key;
    // last_seen_at may be absent, as in the record read above, but a present one has to be a valid
    // time.
    EXPECT_THROW(AdminUser::fromJson(with(adminUserJson(6, false), "last_seen_at", "later")), json::TypeError);
    // One count that is not a number fails the whole record, although users is valid.
    EXPECT_THROW(AdminStats::fromJson(QJsonObject{{"users", 1}, {"groups", "many"}}), json::TypeError);

    // One bad entry fails the whole list.
    service.on("GET", "/v1/admin/reports", answer(QJsonArray{reportJson(3), without(reportJson(4), "reason")}));
    EXPECT_THROW(run(api.adminReports("open")), json::TypeError);
}

TEST_F(StaffOps, RefusalReachesTheCallerAsApiException)
{
    // The refusal is given without a detail text, so only status and code are compared.
    service.on("GET", "/v1/admin/stats", FakeReply::error(403, "staff_only"));
    const ApiException error = refusal(api.adminStats());
    EXPECT_EQ(error.status, 403);
    EXPECT_EQ(error.code, QStringLiteral("staff_only"));
}
