// The request pipeline against the fake service, over real sockets.
#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "platform/DesktopAuth.h"
#include "util/Json.h"
#include "util/TimeLimit.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeService;
using ::testing::UnorderedElementsAreArray;

namespace {

// Headers QNetworkAccessManager adds on its own.
const QList<QByteArray> kTransportHeaders{"host", "connection", "accept-encoding", "accept-language", "user-agent",
                                          "content-length"};

// Names of the request's headers minus those of the transport, so a test can compare the client's
// own set exactly. The list above is lower case and contains() compares exactly, so this relies on
// headerNames() giving lower-case names.
QList<QByteArray> ownHeaders(const test::FakeRequest &request)
{
    QList<QByteArray> names;
    for (const QByteArray &name : request.headerNames()) {
        if (!kTransportHeaders.contains(name))
            names.append(name);
    }
    return names;
}

// Shared ground of the request tests: a fake service, a token source and counters for what the
// client asks and signals. GoogleTest builds a new fixture for each test, so the counters start at
// 0 and no reply set up by one test is left for the next.
class Pipeline : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment belongs to the process, not the fixture, so the address of this test's
        // own service has to be set again before each test.
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        // Client info outlives a test as well. Without the reset, a load() in one test would add
        // the device header to another that expects it to be absent.
        ClientInfo::reset();
    }

    // Counts the client's session answers.
    void listen(ApiClient &api)
    {
        // The client is also the context object, so the connection ends with it.
        QObject::connect(&api, &ApiClient::sessionEnded, &api, [this] { ++sessionEndedCalls; });
        QObject::connect(&api, &ApiClient::passwordNeeded, &api, [this] { ++passwordNeededCalls; });
    }

    // A token source that hands out "t1", "t2", ... and counts refreshes.
    ApiClient::TokenSource countingTokens()
    {
        return [this](bool refresh) -> QCoro::Task<std::optional<QString>> {
            // The number in the token counts calls, not refreshes: a plain call followed by a
            // refresh gives "t1" and then "t2" with `refreshes` at 1. A test can thus tell from
            // the header which call signed a request.
            if (refresh)
                ++refreshes;
            co_return QStringLiteral("t%1").arg(++tokensIssued);
        };
    }

    FakeService service;
    int tokensIssued = 0;
    int refreshes = 0;
    int sessionEndedCalls = 0;
    int passwordNeededCalls = 0;
};

} // namespace

TEST_F(Pipeline, SignedInRequestWithBodyCarriesExactlyTheClientHeaders)
{
    // Loading first matters: it adds the device header and changes the platform value, which is
    // the system's own name until then.
    test::run(ClientInfo::load());
    service.on("POST", "/v1/echo", FakeReply::json(QJsonObject{{"ok", true}}));
    ApiClient api(false, nullptr, countingTokens());

    const QJsonValue answer = test::run(api._request("POST", "/v1/echo?x=1", RequestOptions().withBody(QJsonObject{{"a", 1}})));

    EXPECT_EQ(answer.toObject().value("ok"), QJsonValue(true));
    ASSERT_EQ(service.requests().size(), 1);
    const auto &request = service.requests().first();
    EXPECT_EQ(request.path, "/v1/echo?x=1");
    // The match ignores order but is exact, so an extra header fails the test just as a missing
    // one does.
    EXPECT_THAT(ownHeaders(request), UnorderedElementsAreArray(QList<QByteArray>{
                                         "authorization", "x-app-version", "x-device", "x-platform", "content-type"}));
    EXPECT_EQ(request.header("Authorization"), "Bearer t1");
    EXPECT_EQ(request.header("X-Platform"), "Windows");
    EXPECT_EQ(request.header("X-App-Version"), "1.59.75");
    EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(request.json(), QJsonValue(QJsonObject{{"a", 1}}));
}

TEST_F(Pipeline, SignedOutRequestCarriesOnlyClientHeaders)
{
    service.on("GET", "/v1/auth/options", FakeReply::json(QJsonObject{{"phone", true}}));
    ApiClient api(false, nullptr, countingTokens());

    // Before ClientInfo::load only two headers exist, and the platform is the system's own name.
    EXPECT_TRUE(test::run(api.authOptions()).phone);
    EXPECT_THAT(ownHeaders(service.requests().last()),
                UnorderedElementsAreArray(QList<QByteArray>{"x-app-version", "x-platform"}));
    EXPECT_EQ(service.requests().last().header("X-Platform"), "linux");

    test::run(ClientInfo::load());
    test::run(api.authOptions());
    EXPECT_THAT(ownHeaders(service.requests().last()),
                UnorderedElementsAreArray(QList<QByteArray>{"x-app-version", "x-device", "x-platform"}));
    // The client had a token source throughout; 0 shows that signed-out calls don't even ask it,
    // rather than asking and dropping the token.
    EXPECT_EQ(tokensIssued, 0);
}

// Error answers become an ApiException whatever their body looks like. The service's own code is
// used when the body is a JSON object with an "error" text; otherwise the code is made from the
// status, so the 502 with an HTML page gives "http_502". The detail is kept on its own: the 500
// with just a "detail" gives "http_500" together with that text.
TEST_F(Pipeline, AnswersBecomeValuesOrApiExceptions)
{
    struct Case {
        const char *name;
        FakeReply reply;
        int status;        // expected ApiException status, or -1 for a value
        QString code;
        std::optional<QString> detail;
    };
    const Case cases[] = {
        {"json error with detail", FakeReply::error(403, "forbidden", QString("No entry")), 403, "forbidden", QString("No entry")},
        {"json error without detail", FakeReply::error(409, "taken"), 409, "taken", std::nullopt},
        {"html body", FakeReply::raw(502, "<html><body>Bad gateway</body></html>", "text/html"), 502, "http_502", std::nullopt},
        {"json list", FakeReply::json(QJsonArray{1, 2}, 400), 400, "http_400", std::nullopt},
        {"object without error", FakeReply::json(QJsonObject{{"detail", "only detail"}}, 500), 500, "http_500", QString("only detail")},
        {"empty error body", FakeReply::raw(404, ""), 404, "http_404", std::nullopt},
        {"malformed utf-8", FakeReply::raw(500, "{\"error\":\"x\xff\"}"), 500, "http_500", std::nullopt},
    };
    ApiClient api(false, nullptr, countingTokens());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the route's earlier reply, so one path serves the whole table.
        service.on("GET", "/v1/thing", c.reply);
        try {
            test::run(api._request("GET", "/v1/thing"));
            // ADD_FAILURE records the failure without leaving the test, so the remaining cases
            // still run.
            ADD_FAILURE() << "no exception";
        } catch (const ApiException &e) {
            EXPECT_EQ(e.status, c.status);
            EXPECT_EQ(e.code, c.code);
            EXPECT_EQ(e.detail, c.detail);
        }
    }
}

// A success status with a body that can't be read as JSON gives a null value, not an exception;
// callers that need a record have to reject the null themselves.
TEST_F(Pipeline, SuccessfulAnswersWithoutJsonYieldNone)
{
    ApiClient api(false, nullptr, countingTokens());
    for (const FakeReply &reply : {FakeReply::raw(200, ""), FakeReply::raw(204, ""), FakeReply::raw(200, "not json {"),
                                   FakeReply::raw(200, "\xc3\x28")}) {
        service.on("GET", "/v1/thing", reply);
        EXPECT_TRUE(test::run(api._request("GET", "/v1/thing")).isNull());
    }
    // A bare text or number is a complete JSON answer too, and must come through as a value
    // instead of falling into the null case above.
    service.on("GET", "/v1/thing", FakeReply::raw(200, "\"just text\""));
    EXPECT_EQ(test::run(api._request("GET", "/v1/thing")), QJsonValue("just text"));
    service.on("GET", "/v1/thing", FakeReply::raw(200, "42"));
    EXPECT_EQ(test::run(api._request("GET", "/v1/thing")).toInteger(), 42);
}

// A field that is absent falls back to the status code, but one of the wrong type is reported as a
// json::TypeError. The second reply has a valid "error" and an array as "detail", which shows that
// the detail is checked as well.
TEST_F(Pipeline, ErrorFieldsOfAnotherTypeAreATypeError)
{
    ApiClient api(false, nullptr, countingTokens());
    service.on("GET", "/v1/thing", FakeReply::json(QJsonObject{{"error", 7}}, 400));
    EXPECT_THROW(test::run(api._request("GET", "/v1/thing")), json::TypeError);
    service.on("GET", "/v1/thing", FakeReply::json(QJsonObject{{"error", "x"}, {"detail", QJsonArray{}}}, 400));
    EXPECT_THROW(test::run(api._request("GET", "/v1/thing")), json::TypeError);
}

TEST_F(Pipeline, InvalidTokenIsRetriedOnceWithAFreshToken)
{
    ApiClient api(false, nullptr, countingTokens());
    // The one-time reply is used up by the first attempt; the standing reply below then answers
    // the retry.
    service.once("POST", "/v1/thing", FakeReply::error(401, "invalid_token"));
    service.on("POST", "/v1/thing", FakeReply::json(QJsonObject{{"ok", 1}}));

    const QJsonValue answer = test::run(api._request("POST", "/v1/thing", RequestOptions().withBody(QJsonObject{{"n", 5}})));

    EXPECT_EQ(answer.toObject().value("ok").toInt(), 1);
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[0].header("Authorization"), "Bearer t1");
    EXPECT_EQ(service.requests()[1].header("Authorization"), "Bearer t2");
    // The retry has to send the body again, not just the path and a new token.
    EXPECT_EQ(service.requests()[1].json(), QJsonValue(QJsonObject{{"n", 5}}));
    // The first token came from a plain call and the second from a refresh, so two tokens were
    // issued but one refresh was counted.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(Pipeline, RetryLimits)
{
    ApiClient api(false, nullptr, countingTokens());

    // A second refusal after the refresh is final, with the second answer's status, and calls no hook.
    service.once("GET", "/v1/a", FakeReply::error(401, "email_not_verified"));
    // The two one-time replies are used in order: 401 "email_not_verified" brings the refresh and
    // the retry, and 403 "invalid_token" answers that retry. The exception must carry the 403, not
    // the first 401.
    service.once("GET", "/v1/a", FakeReply::error(403, "invalid_token"));
    try {
        test::run(api._request("GET", "/v1/a"));
        ADD_FAILURE() << "no exception";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.status, 403);
        EXPECT_EQ(e.code, "invalid_token");
    }
    EXPECT_EQ(service.requestsTo("/v1/a").size(), 2);
    EXPECT_EQ(sessionEndedCalls + passwordNeededCalls, 0);

    // Signed-out requests are never retried.
    service.on("GET", "/v1/b", FakeReply::error(401, "invalid_token"));
    EXPECT_THROW(test::run(api._request("GET", "/v1/b", RequestOptions().signedOut())), ApiException);
    EXPECT_EQ(service.requestsTo("/v1/b").size(), 1);

    // A request that asked for a fresh token already is not retried either.
    EXPECT_THROW(test::run(api._request("GET", "/v1/b", RequestOptions().withFreshToken())), ApiException);
    // The count covers both calls on this route: 1 from the signed-out request and 1 from this
    // one. A retry would have made it 3.
    EXPECT_EQ(service.requestsTo("/v1/b").size(), 2);
}

// Two codes raise a signal on the client besides failing the request. The exceptions are the
// session check, which keeps "password_needed" to itself, and a client built as quiet, which
// raises neither.
TEST_F(Pipeline, HooksFireForTheirCodesAndNeverForAQuietClient)
{
    ApiClient api(false, nullptr, countingTokens());
    listen(api);
    service.on("GET", "/v1/ended", FakeReply::error(401, "session_ended"));
    service.on("POST", "/v1/auth/session", FakeReply::error(403, "password_needed"));
    service.on("GET", "/v1/locked", FakeReply::error(403, "password_needed"));

    // The caller still receives the failure after the hook ran.
    EXPECT_THROW(test::run(api._request("GET", "/v1/ended", RequestOptions().signedOut())), ApiException);
    EXPECT_EQ(sessionEndedCalls, 1);
    EXPECT_THROW(test::run(api._request("GET", "/v1/locked")), ApiException);
    EXPECT_EQ(passwordNeededCalls, 1);
    // The session check reads "password_needed" from its own failure: no hook.
    EXPECT_THROW(test::run(api.startSession()), ApiException);
    EXPECT_EQ(passwordNeededCalls, 1);

    ApiClient quiet(true, nullptr, countingTokens());
    // The quiet client is connected to the same counters, so a signal from it would show up as a 2
    // in the checks below.
    listen(quiet);
    EXPECT_THROW(test::run(quiet._request("GET", "/v1/ended")), ApiException);
    EXPECT_THROW(test::run(quiet._request("GET", "/v1/locked")), ApiException);
    EXPECT_EQ(sessionEndedCalls, 1);
    EXPECT_EQ(passwordNeededCalls, 1);
}

TEST_F(Pipeline, HeadTimeLimitAndBrokenConnections)
{
    ApiClient api(false, nullptr, countingTokens());
    // Runs one request that must fail below the HTTP level. Whatever the cause, the caller sees
    // one shape: status 0, code "network_error" and the same text for the user.
    const auto expectNetworkError = [&](const char *route, std::chrono::milliseconds limit) {
        SCOPED_TRACE(route);
        try {
            test::run(api._request("GET", route, RequestOptions().withTimeout(limit)));
            ADD_FAILURE() << "no exception";
        } catch (const ApiException &e) {
            EXPECT_EQ(e.status, 0);
            EXPECT_EQ(e.code, "network_error");
            EXPECT_EQ(e.detail, "Can't reach the server. Check your internet.");
        }
    };

    // The head comes after 600 ms and the limit is 150 ms, so the limit ends the wait.
    service.on("GET", "/v1/late", FakeReply{.status = 200, .body = "{}", .headDelay = 600ms});
    expectNetworkError("/v1/late", 150ms);

    service.on("GET", "/v1/drop", FakeReply{.dropBeforeHead = true});
    expectNetworkError("/v1/drop", 2s);

    // Here the head arrives and the connection breaks within the body; the part received must not
    // pass for an answer.
    service.on("GET", "/v1/half", FakeReply{.body = QByteArray(4000, 'x'), .dropMidBody = true});
    expectNetworkError("/v1/half", 2s);

    // A timely head with a slow body is read to the end, however long the body takes.
    QJsonArray items;
    for (int i = 0; i < 200; ++i)
        items.append(i);
    FakeReply slow = FakeReply::json(QJsonObject{{"items", items}});
    slow.chunkSize = 64;
    slow.chunkDelay = 10ms;
    service.on("GET", "/v1/slow", slow);
    const QJsonValue answer = test::run(api._request("GET", "/v1/slow", RequestOptions().withTimeout(150ms)));
    EXPECT_EQ(answer.toObject().value("items").toArray().size(), 200);

    // Nothing listening at all.
    qputenv("QUILLMAR_API_BASE", "http://127.0.0.1:1");
    // The same client now goes to the new address, so the base isn't fixed when the client is
    // built. SetUp() puts a working address back for the next test.
    expectNetworkError("/v1/nowhere", 2s);
}

TEST_F(Pipeline, ATimeLimitNeverEndsAWaitEarly)
{
    // Limits that are no multiple of a coarse timer's step: such a timer wakes up to 5 % early.
    ApiClient api(false, nullptr, countingTokens());
    // The head is held back for 3 s, longer than the limits tried against it, so the limit is what
    // ends the wait.
    service.on("GET", "/v1/late", FakeReply{.status = 200, .body = "{}", .headDelay = 3s});
    // With 5 % taken off, a wait of 1030 ms could end after about 978 ms and fail the lower bound
    // below. The upper bound is looser, with a second to spare for a busy machine.
    for (const std::chrono::milliseconds limit : {230ms, 470ms, 1030ms}) {
        SCOPED_TRACE(limit.count());
        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(test::run(api._request("GET", "/v1/late", RequestOptions().withTimeout(limit))), ApiException);
        EXPECT_GE(clock.elapsed(), limit.count());
        EXPECT_LT(clock.elapsed(), limit.count() + 1000);
    }

    // A limit around a whole request (the other accounts' totals, the desktop's log-out).
    {
        QElapsedTimer clock;
        clock.start();
        // The outer limit ends with an exception type of its own, so a caller can tell it from a
        // failed request.
        EXPECT_THROW(test::run(withTimeLimit(api._request("GET", "/v1/late"), 1490ms)), TimeLimitExceeded);
        EXPECT_GE(clock.elapsed(), 1490);
    }

    // The silence allowed between the chunks of a download's body.
    QTemporaryDir dir;
    // The 4096 bytes go out as two chunks of 2048 with 3 s between them, so the silence after the
    // first one outlasts the 1030 ms allowed below.
    FakeReply stalled = FakeReply::raw(200, QByteArray(4096, 'x'), "application/octet-stream");
    stalled.chunkSize = 2048;
    stalled.chunkDelay = 3s;
    service.on("GET", "/media/stalled", stalled);
    // The limits are static and so shared by the clients of the whole process; they are put back
    // right after the download. EXPECT_THROW doesn't leave the test when it fails, so that line is
    // still reached.
    ApiClient::transferLimits.downloadChunkGap = 1030ms;
    QElapsedTimer clock;
    // Holds -1 until the download notes its headers, which tells "no head seen" from a head at 0
    // ms.
    const auto headAt = std::make_shared<qint64>(-1);
    clock.start();
    EXPECT_THROW(test::run(api.download(service.baseUrl() + "/media/stalled", dir.filePath("m"), {},
                                        [&clock, headAt](const QString &note) {
                                            if (note.startsWith("headers"))
                                                *headAt = clock.elapsed();
                                        })),
                 ApiException);
    ApiClient::transferLimits = TransferLimits();
    // Stops the test if no head was noted: with -1 the subtraction below would count the time
    // before the head as silence. It stands after the limits are restored, because a failed ASSERT
    // returns at once.
    ASSERT_GE(*headAt, 0);
    EXPECT_GE(clock.elapsed() - *headAt, 1030);
}

TEST_F(Pipeline, TokenSourceOutcomes)
{
    // A source with no token means that nobody is signed in. The client then makes the 401 itself,
    // with the code "not_signed_in" and no detail, which what() prints as null.
    ApiClient nobody(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    try {
        test::run(nobody.getMe());
        ADD_FAILURE() << "no exception";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.status, 401);
        EXPECT_EQ(e.code, "not_signed_in");
        EXPECT_EQ(e.detail, std::nullopt);
        EXPECT_STREQ(e.what(), "ApiException(401, not_signed_in, null)");
    }

    // A failure of the token source itself passes through unchanged, before anything is sent.
    ApiClient broken(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> {
        // The co_return after the throw can't be reached, but it makes the lambda a coroutine: the
        // exception is kept in the task and comes out when the task is awaited. Without it the
        // lambda would be a plain function that throws during the call.
        throw std::logic_error("provider down");
        co_return std::nullopt;
    });
    EXPECT_THROW(test::run(broken.getMe()), std::logic_error);
    // Covers both clients above: neither a missing token nor a failing source lets a request reach
    // the service.
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(Pipeline, StartUpTokenFollowsTheCurrentAuthObject)
{
    DesktopAuth &slot = DesktopAuth::forSlot("account2");
    Auth *current = &slot;
    // The client gets a function that returns the present object, not the object itself. `current`
    // is captured by reference, so the assignments further down take effect without a new client.
    ApiClient api(false, nullptr, ApiClient::tokensOf([&current] { return current; }));

    slot.setStoredToken(std::nullopt);
    EXPECT_THROW(test::run(api.idToken()), ApiException);

    slot.setStoredToken(QString("desk-token"));
    EXPECT_EQ(test::run(api.idToken()), "desk-token");
    // A refresh on the desktop gives the same stored token.
    EXPECT_EQ(test::run(api.idToken(true)), "desk-token");
    // The slot's object isn't owned by this test, so the token is cleared rather than left behind
    // in it; the other slot gets the same treatment at the end.
    slot.setStoredToken(std::nullopt);

    // Switching the account switches the token; with no authentication object nobody signs.
    DesktopAuth &other = DesktopAuth::forSlot("account3");
    other.setStoredToken(QString("other-token"));
    current = &other;
    EXPECT_EQ(test::run(api.idToken()), "other-token");
    current = nullptr;
    EXPECT_THROW(test::run(api.idToken()), ApiException);
    other.setStoredToken(std::nullopt);
}

TEST_F(Pipeline, SessionOperationsReadTheirRecords)
{
    ApiClient api(false, nullptr, countingTokens());
    // One record serves both routes: the session answer wraps it in "user", while the "me" answer
    // is the record itself. Both must therefore read to equal values.
    const QJsonObject user{{"id", 77}, {"name", "Ada"}, {"profile_complete", true}};
    service.on("POST", "/v1/auth/session", FakeReply::json(QJsonObject{{"user", user}}));
    service.on("GET", "/v1/me", FakeReply::json(user));
    service.on("GET", "/v1/auth/options", FakeReply::json(QJsonObject{{"google", true}}));

    const Me fromSession = test::run(api.startSession());
    EXPECT_EQ(fromSession.id, 77);
    EXPECT_TRUE(fromSession.profileComplete);
    EXPECT_EQ(test::run(api.getMe()), fromSession);
    // The answer names another option and leaves "phone" out; a missing flag reads as false.
    EXPECT_FALSE(test::run(api.authOptions()).phone);
    EXPECT_EQ(service.requestsTo("/v1/auth/session").first().method, "POST");

    // Malformed answers are type errors, not service errors.
    service.on("POST", "/v1/auth/session", FakeReply::json(QJsonObject{{"user", "nobody"}}));
    EXPECT_THROW(test::run(api.startSession()), json::TypeError);
    service.on("GET", "/v1/auth/options", FakeReply::json(QJsonObject{{"email", "yes"}}));
    EXPECT_THROW(test::run(api.authOptions()), json::TypeError);
    // The empty body passes the request pipeline as null, and it is getMe() that refuses it
    // instead of returning a blank record.
    service.on("GET", "/v1/me", FakeReply::raw(200, ""));
    EXPECT_THROW(test::run(api.getMe()), json::TypeError);
}

TEST_F(Pipeline, DebugLogEventsCarryTheVersionFirst)
{
    ApiClient api(false, nullptr, countingTokens());
    service.on("POST", "/v1/debug/log", FakeReply::raw(204, ""));
    // The first event lacks a version and gets the client's; the second brings its own "v", which
    // must win over the added one. ClientInfo::load() isn't called here, as the version is known
    // without it.
    const QList<QJsonObject> sent{QJsonObject{{"ev", "error"}}, QJsonObject{{"ev", "x"}, {"v", "own"}}};
    test::run(api.sendDebugLog(sent));

    const QJsonArray events = service.requests().last().json().toObject().value("events").toArray();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].toObject(), (QJsonObject{{"v", "1.59.75"}, {"ev", "error"}}));
    EXPECT_EQ(events[1].toObject().value("v"), QJsonValue("own"));
}

TEST(RetryWait, DoublesFromOneSecondAndStopsAboveSixtyFour)
{
    using std::chrono::seconds;
    // The wait for attempt n is 2 to the power n - 1 seconds: 1 for the first, 2 for the second
    // and 32 for the sixth. Attempt 65 gives 0, where the formula would need 2 to the power 64,
    // more than a 64-bit count can hold.
    EXPECT_EQ(ApiClient::retryWait(1), seconds(1));
    EXPECT_EQ(ApiClient::retryWait(2), seconds(2));
    EXPECT_EQ(ApiClient::retryWait(6), seconds(32));
    EXPECT_EQ(ApiClient::retryWait(65), seconds(0));
}

TEST_F(Pipeline, AClientDestroyedMidRequestFailsItsRequestsCleanly)
{
    // The quiet clients of other accounts and background handlers are short-lived: a request
    // still on its way when its client goes must end as a network failure, not touch freed memory.
    service.on("GET", "/v1/slow-head", FakeReply{.body = "{}", .headDelay = 400ms});
    // The two routes catch the client in different phases when it is deleted after 150 ms. The
    // first still waits for its head, due at 400 ms. The second is within its body: over 4000
    // bytes in chunks of 100, 20 ms apart, take about 800 ms.
    FakeReply slowBody = FakeReply::json(QJsonObject{{"x", QString(4000, 'x')}});
    slowBody.chunkSize = 100;
    slowBody.chunkDelay = 20ms;
    service.on("GET", "/v1/slow-body", slowBody);

    for (const char *route : {"/v1/slow-head", "/v1/slow-body"}) {
        SCOPED_TRACE(route);
        auto *api = new ApiClient(true, nullptr, countingTokens());
        // A QCoro task starts running when it is called, not when it is awaited, so the request is
        // under way before the timer is set.
        QCoro::Task<QJsonValue> pending = api->_request("GET", route);
        // The timer is the one owner of the client and fires in the event loop that test::run()
        // turns, so the deletion happens while the task is being awaited.
        QTimer::singleShot(150ms, [api] { delete api; });
        try {
            test::run(std::move(pending));
            ADD_FAILURE() << "no exception";
        } catch (const ApiException &e) {
            EXPECT_EQ(e.status, 0);
            EXPECT_EQ(e.code, "network_error");
        }
    }
}
