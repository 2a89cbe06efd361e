// Desktop linking, device sessions, push registration, version information and the unread total
// against the fake service.
#include "OperationTable.h"

#include "util/Json.h"

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Each test gets a fresh fixture object, but ApiClient's QR wait limit is a static member that all
// of them share, so it is the one piece of state this fixture has to look after.
class DeviceOps : public OperationTable {
protected:
    // QrWaitHasItsOwnLimit shortens the limit to 300 ms. Google Test calls TearDown after a failed
    // test as well, so the shortened value does not leak into tests that run later in the same
    // process.
    void TearDown() override { ApiClient::desktopQrWaitLimit = ApiClient::kDesktopQrWaitLimit; }
};

// The smallest session that still parses: an id and a last_seen_at. The id is a JSON number on
// purpose of the reading tests, which expect it back as text, and every key left out here shows
// its default.
const QJsonObject kSession{{"id", 42}, {"last_seen_at", "2026-01-01T09:30:00Z"}};

} // namespace

// Each row holds a label, a coroutine that makes the call and checks its result, the HTTP method,
// the path with its query, the JSON body or nullopt for none, and the reply to give. Keep the
// lambdas free of captures: a coroutine lambda's captures live in the closure object and not in
// the coroutine frame, so they dangle if the closure goes away before the coroutine has finished.
TEST_F(DeviceOps, EveryOperationSendsWhatTheServiceExpects)
{
    runTable({
        {"desktopQrStart",
         [](ApiClient &api) -> QCoro::Task<> {
             const DesktopQr qr = co_await api.desktopQrStart("DESK-1");
             // The reply says 59.9, which is cut to 59 and not rounded up to 60.
             EXPECT_EQ(qr.expiresIn, 59);
             EXPECT_EQ(qr.qr, QStringLiteral("quillmar-login://abc"));
             EXPECT_EQ(qr.secret, QStringLiteral("s3"));
         },
         "POST", "/v1/desktop/qr", QJsonObject{{"device", "DESK-1"}, {"platform", "Windows"}},
         answer(QJsonObject{{"qr", "quillmar-login://abc"}, {"secret", "s3"}, {"expires_in", 59.9}}), false},
        {"desktopQrWait without a state reads as expired",
         [](ApiClient &api) -> QCoro::Task<> {
             // An empty object is a valid reply here. With no state the login counts as expired,
             // so a caller is not told it is signed in without a token.
             const DesktopLogin login = co_await api.desktopQrWait("s3");
             EXPECT_TRUE(login.expired());
             EXPECT_FALSE(login.token);
         },
         "POST", "/v1/desktop/qr/wait", QJsonObject{{"secret", "s3"}}, answer(QJsonObject{}), false},
        {"desktopQrInfo",
         [](ApiClient &api) -> QCoro::Task<> {
             const DesktopAsking asking = co_await api.desktopQrInfo("Ab-9_xyzAb-9_xyz");
             // The reply has no device, so the reader supplies this wording. A missing country
             // gets no such text and stays an empty optional.
             EXPECT_EQ(asking.device, QStringLiteral("A computer"));
             EXPECT_EQ(asking.platform, QStringLiteral("Windows"));
             EXPECT_EQ(asking.ip, QStringLiteral("10.0.0.1"));
             EXPECT_FALSE(asking.country);
         },
         "GET", "/v1/desktop/qr/Ab-9_xyzAb-9_xyz", std::nullopt,
         answer(QJsonObject{{"platform", "Windows"}, {"ip", "10.0.0.1"}})},
        {"approveDesktopQr",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.approveDesktopQr("Ab-9_xyzAb-9_xyz"); },
         "POST", "/v1/desktop/qr/Ab-9_xyzAb-9_xyz/approve", std::nullopt, noContent()},
        {"desktopCodeSend",
         [](ApiClient &api) -> QCoro::Task<> {
             // The address goes out under the key "phone" even when it is an e-mail address. The
             // returned text is the reply's request_id, the same value the desktopCodeSignIn rows
             // pass as their first argument.
             EXPECT_EQ(co_await api.desktopCodeSend("ann@example.org", "DESK-1"), QStringLiteral("q7"));
         },
         "POST", "/v1/desktop/code", QJsonObject{{"phone", "ann@example.org"}, {"device", "DESK-1"}, {"platform", "Windows"}},
         answer(QJsonObject{{"request_id", "q7"}}), false},
        {"desktopCodeSignIn without a state is done",
         [](ApiClient &api) -> QCoro::Task<> {
             // The default is the opposite of desktopQrWait's: a reply that has a token but no
             // state means done.
             const DesktopLogin login = co_await api.desktopCodeSignIn("q7", "AB12C");
             EXPECT_TRUE(login.done());
             EXPECT_EQ(login.token, QStringLiteral("desk-token"));
         },
         "POST", "/v1/desktop/code/sign_in", QJsonObject{{"request_id", "q7"}, {"code", "AB12C"}},
         answer(QJsonObject{{"token", "desk-token"}}), false},
        {"desktopCodeSignIn keeps the service's own state",
         [](ApiClient &api) -> QCoro::Task<> {
             // The default applies just when the key is missing; a state that is present is passed
             // on as it came.
             EXPECT_EQ((co_await api.desktopCodeSignIn("q7", "AB12C")).state, QStringLiteral("waiting"));
         },
         "POST", "/v1/desktop/code/sign_in", QJsonObject{{"request_id", "q7"}, {"code", "AB12C"}},
         answer(QJsonObject{{"state", "waiting"}}), false},
        {"desktopLogOut",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.desktopLogOut(); },
         "POST", "/v1/desktop/log_out", std::nullopt, noContent()},
        {"sessions",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<DeviceSession> list = co_await api.sessions();
             // The ASSERT macros cannot be used here, because they expand to a plain return, which
             // a coroutine does not allow. Recording the failure and leaving with co_return keeps
             // list[0] and list[1] from being read out of range.
             if (list.size() != 2) {
                 ADD_FAILURE() << list.size() << " sessions";
                 co_return;
             }
             // The service may send an id as a number or as text. The number 42 becomes "42", and
             // "web-7" further down stays as it is.
             EXPECT_EQ(list[0].id, QStringLiteral("42"));
             EXPECT_EQ(list[0].device, QStringLiteral("Unknown device"));
             EXPECT_FALSE(list[0].current);
             EXPECT_EQ(list[1].id, QStringLiteral("web-7"));
             EXPECT_TRUE(list[1].current);
         },
         "GET", "/v1/me/sessions", std::nullopt,
         answer(QJsonArray{kSession, QJsonObject{{"id", "web-7"}, {"last_seen_at", "2026-01-01T09:30:00Z"},
                                                 {"current", true}}})},
        {"endSession with an integer id",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.endSession("42"); },
         "DELETE", "/v1/me/sessions/42", std::nullopt, noContent()},
        {"endOtherSessions",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ(co_await api.endOtherSessions(), 3); },
         "DELETE", "/v1/me/sessions", std::nullopt, answer(QJsonObject{{"ended", 3}})},
        {"registerDevice",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.registerDevice("push-1"); },
         "POST", "/v1/devices", QJsonObject{{"token", "push-1"}, {"platform", "android"}}, noContent()},
        {"removeDevice",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.removeDevice("push-1"); },
         "POST", "/v1/devices/remove", QJsonObject{{"token", "push-1"}}, noContent()},
        {"appVersionInfo for build 0 has no query",
         [](ApiClient &api) -> QCoro::Task<> {
             // Build 0 means no build to report, so the query is left out altogether; the next row
             // shows 75 turning into build=75.
             EXPECT_EQ((co_await api.appVersionInfo(0)).value("build"), QJsonValue(90));
         },
         "GET", "/v1/app/version", std::nullopt, answer(QJsonObject{{"build", 90}})},
        {"appVersionInfo for a build",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.appVersionInfo(75); },
         "GET", "/v1/app/version?build=75", std::nullopt, answer(QJsonObject{})},
        {"desktopVersionInfo",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.desktopVersionInfo(75); },
         "GET", "/v1/desktop/version?build=75", std::nullopt, answer(QJsonObject{{"url", "https://x"}})},
        {"appHome",
         [](ApiClient &api) -> QCoro::Task<> {
             const QJsonObject home = co_await api.appHome();
             // The reply is handed over as a raw JSON object, so the comparison is between JSON
             // values and not between fields of a record.
             EXPECT_EQ(home.value("tabs"), QJsonValue(QJsonArray{"chats"}));
         },
         "GET", "/v1/app/home", std::nullopt, answer(QJsonObject{{"tabs", QJsonArray{"chats"}}})},
        {"unreadTotal truncates",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ(co_await api.unreadTotal(), 3); },
         "GET", "/v1/me/unread", std::nullopt, answer(QJsonObject{{"messages", 3.7}})},
        {"unreadTotal without messages",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ(co_await api.unreadTotal(), 0); },
         "GET", "/v1/me/unread", std::nullopt, answer(QJsonObject{})},
    });
}

TEST_F(DeviceOps, QrWaitHasItsOwnLimit)
{
    // This has to come before the assignment below. It pins the default in force at the start of
    // the test.
    EXPECT_EQ(ApiClient::desktopQrWaitLimit, std::chrono::milliseconds(40s));
    // Shortened so the test runs quickly: a wait longer than the QR limit fails even though it is
    // far below the pipeline's 15 s, and one inside it succeeds.
    ApiClient::desktopQrWaitLimit = 300ms;
    // The reply would be a good 200, but its head comes 800 ms after the request and the limit is
    // 300 ms, so the wait has to give up first.
    service.once("POST", "/v1/desktop/qr/wait", FakeReply{.status = 200, .body = "{}", .headDelay = 800ms});
    const ApiException late = refusal(api.desktopQrWait("s"));
    // No HTTP status was received, which the exception shows as 0. A timeout therefore looks to
    // callers like any other failure with the code network_error.
    EXPECT_EQ(late.status, 0);
    EXPECT_EQ(late.code, QStringLiteral("network_error"));

    // 100 ms is well inside the 300 ms limit. Keep a wide gap on both sides when changing these
    // numbers, or a slow machine will tip the result.
    service.once("POST", "/v1/desktop/qr/wait",
                 FakeReply{.status = 200, .body = R"({"state":"done","token":"t"})", .headDelay = 100ms});
    EXPECT_TRUE(run(api.desktopQrWait("s")).done());
}

TEST_F(DeviceOps, SessionAndQrReading)
{
    const DeviceSession session = DeviceSession::fromJson(kSession);
    // QDateTime compares instants, so a local time equals the same moment in UTC. That is why the
    // next line checks separately that the value was converted to local time.
    EXPECT_EQ(session.lastSeenAt, QDateTime(QDate(2026, 1, 1), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(session.lastSeenAt.timeSpec(), Qt::LocalTime);
    // Qt treats a null and an empty QString as equal, so this shows that the platform has no text,
    // not which of the two it is.
    EXPECT_EQ(session.platform, QString());
    EXPECT_FALSE(session.country || session.location);
    // Only a JSON true marks the current device.
    EXPECT_FALSE(DeviceSession::fromJson(QJsonObject{{"id", "a"}, {"last_seen_at", "2026-01-01T09:30:00Z"},
                                                     {"current", "true"}})
                     .current);

    // Apart from the one fault named in the label, each object has what kSession has, so the
    // exception can be traced to that fault.
    const QList<std::pair<const char *, QJsonObject>> brokenSessions{
        {"no id", QJsonObject{{"last_seen_at", "2026-01-01T09:30:00Z"}}},
        {"no last_seen_at", QJsonObject{{"id", 1}}},
        {"last_seen_at not a time", QJsonObject{{"id", 1}, {"last_seen_at", "yesterday"}}},
    };
    for (const auto &[name, object] : brokenSessions)
        EXPECT_THROW(DeviceSession::fromJson(object), json::TypeError) << name;

    // All three keys are required, and the text "60" is not converted to a number.
    const QList<std::pair<const char *, QJsonObject>> brokenQr{
        {"no qr", QJsonObject{{"secret", "s"}, {"expires_in", 60}}},
        {"no secret", QJsonObject{{"qr", "q"}, {"expires_in", 60}}},
        {"no expires_in", QJsonObject{{"qr", "q"}, {"secret", "s"}}},
        {"expires_in as text", QJsonObject{{"qr", "q"}, {"secret", "s"}, {"expires_in", "60"}}},
    };
    for (const auto &[name, object] : brokenQr)
        EXPECT_THROW(DesktopQr::fromJson(object), json::TypeError) << name;

    // A count of 2.5 is refused here, unlike expires_in and the unread total, which cut 59.9 to 59
    // and 3.7 to 3.
    service.on("DELETE", "/v1/me/sessions", answer(QJsonObject{{"ended", 2.5}}));
    EXPECT_THROW(run(api.endOtherSessions()), json::TypeError);
    // The first entry is valid and the second is a bare number. The whole call throws; it does not
    // return the one session that could be read.
    service.on("GET", "/v1/me/sessions", answer(QJsonArray{kSession, 7}));
    EXPECT_THROW(run(api.sessions()), json::TypeError);
}

TEST_F(DeviceOps, RefusalReachesTheCallerAsApiException)
{
    service.on("POST", "/v1/desktop/code/sign_in", FakeReply::error(400, "code_invalid", "Wrong code"));
    // refusal gives back the ApiException the call ended with, so its parts can be checked one by
    // one: the HTTP status, then the service's code and its wording.
    const ApiException error = refusal(api.desktopCodeSignIn("q7", "XXXXX"));
    EXPECT_EQ(error.status, 400);
    EXPECT_EQ(error.code, QStringLiteral("code_invalid"));
    EXPECT_EQ(error.detail, QStringLiteral("Wrong code"));
}
