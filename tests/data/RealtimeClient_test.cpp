// The realtime link against the fake service's WebSocket, over real loopback sockets, with every
// time limit shortened.
#include "data/RealtimeClient.h"

#include "api/ApiException.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QWebSocket>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <ostream>

namespace quillmar {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the enum's own
// namespace and not in the anonymous one below. Failed status checks then print the toString()
// name.
void PrintTo(ConnectionStatus status, std::ostream *os)
{
    *os << toString(status);
}
} // namespace quillmar

using namespace quillmar;
using namespace std::chrono_literals;
using std::chrono::milliseconds;
using test::FakeReply;
using test::FakeService;
using test::waitUntil;
using ::testing::ElementsAre;

namespace {

constexpr auto offline = ConnectionStatus::offline;
constexpr auto connecting = ConnectionStatus::connecting;
constexpr auto online = ConnectionStatus::online;

// Slack for the event loop on a busy machine, on top of a delay that must have passed.
constexpr qint64 kSlackMs = 150;

// Text that is no JSON object gives an empty object, so callers may test value("type") without
// checking the parse first. Comparing parsed objects also keeps the tests independent of key order
// and spacing.
QJsonObject frame(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

const QString kReady = QStringLiteral(R"({"type":"ready"})");

// What the token source was asked, and how it answers.
struct TokenLog {
    // `fail` throws a 401 ApiException, while `hang` sleeps for an hour, far past the 300 ms
    // tokenTimeout, so that the client's own limit has to end the wait.
    enum class Mode { give, fail, hang };
    Mode mode = Mode::give;
    milliseconds delay{0};
    QList<bool> refreshes; // one entry per request
    QList<qint64> askedAt; // ms on the fixture's clock
    // The token source dereferences this on each request, so it must be set before connect().
    // SetUp does it for the first log, and a test that swaps in a new log must do it again.
    const QElapsedTimer *clock = nullptr;
};

// The returned callable shares ownership of the log, so a client keeps writing to the log it was
// made with even after the fixture's `tokens` points to another one.
RealtimeClient::TokenSource tokenSource(std::shared_ptr<TokenLog> log)
{
    return [log](bool refresh) -> QCoro::Task<QString> {
        log->refreshes.append(refresh);
        log->askedAt.append(log->clock->elapsed());
        // Number, mode and delay are copied before the first co_await. A test may change the log
        // while a request sleeps, and the lambda's captures live in the lambda object, not in the
        // coroutine frame, so nothing after a suspension may reach for `log`. Counting after the
        // append makes the first token "secret-1".
        const auto number = log->refreshes.size();
        const TokenLog::Mode mode = log->mode;
        const milliseconds delay = log->delay;
        if (mode == TokenLog::Mode::hang)
            co_await QCoro::sleepFor(1h);
        if (delay > 0ms)
            co_await QCoro::sleepFor(delay);
        if (mode == TokenLog::Mode::fail)
            throw ApiException(401, QStringLiteral("not_signed_in"));
        co_return QStringLiteral("secret-%1").arg(number);
    };
}

// The production delays divided by five; jitter pinned to the middle (factor 1.0).
RealtimeSettings fastSettings()
{
    RealtimeSettings s;
    s.backoff = {100ms, 200ms, 400ms, 400ms, 600ms, 600ms, 1000ms, 1000ms, 1600ms, 2000ms};
    s.tokenTimeout = 300ms;
    s.openTimeout = 300ms;
    // This limit, the ping interval and the stale limit stay at 5 s so that they don't interfere
    // with tests about something else. A test of one of them shortens it in its own copy.
    s.readyTimeout = 5s;
    s.pingInterval = 5s;
    s.staleAfter = 5s;
    // Limits are noticed on a watchdog tick, so a link may live up to one tick longer than its
    // limit. The upper bounds that add 50 to a limit allow for this.
    s.watchInterval = 50ms;
    s.closeTimeout = 300ms;
    // With jitter at 0.5 the wait after a service restart is 200 + 0.5 x 600 = 500 ms, the gap
    // expected for close code 1012.
    s.restartRetryMin = 200ms;
    s.restartRetrySpan = 600ms;
    s.jitter = [] { return 0.5; };
    return s;
}

// Every line Qt or the app logged during a test.
QStringList loggedLines;
// Captured lines are passed on to this handler so that they still show up in the test output, and
// TearDown puts it back.
QtMessageHandler previousHandler = nullptr;

// qInstallMessageHandler takes a plain function pointer, which can't carry a fixture, so the
// captured lines and the previous handler are globals.
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    loggedLines.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

class Realtime : public ::testing::Test {
protected:
    void SetUp() override
    {
        loggedLines.clear();
        previousHandler = qInstallMessageHandler(captureLog);
        // wsUrl() takes its origin from this variable, so it must name the fake service before a
        // client connects. Tests that use a second service set it again.
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        clock.start();
        tokens->clock = &clock;
        QObject::connect(&service, &FakeService::webSocketConnected, &service, [this](QWebSocket *socket) {
            acceptedAt.append(clock.elapsed());
            // Both lists grow together, so one index names the same socket in each. The -1
            // reserves the slot that the disconnected handler fills in later.
            closedAt.append(-1);
            // Captured by value, because each socket's handler must write to its own slot however
            // many sockets have followed by then.
            const qsizetype index = closedAt.size() - 1;
            QObject::connect(socket, &QWebSocket::disconnected, &service,
                             [this, index] { closedAt[index] = clock.elapsed(); });
        });
    }

    void TearDown() override
    {
        // The client goes while captureLog is still installed, so lines logged during its teardown
        // are searched for tokens too. Every token the fake source gives out starts with
        // "secret-", which makes the search below sufficient for them.
        client.reset();
        qInstallMessageHandler(previousHandler);
        for (const QString &line : std::as_const(loggedLines))
            EXPECT_FALSE(line.contains(QLatin1String("secret-"))) << "a token was logged: " << line.toStdString();
    }

    // Replaces any earlier client and binds the new one to the current `tokens`, so a test that
    // wants a fresh log must swap it in first. The recorders are attached before the caller can
    // connect(), which is how the first `connecting` gets recorded. `statuses` and `events` are
    // not cleared here; tests that make several clients do that themselves.
    RealtimeClient &makeClient(RealtimeSettings settings = fastSettings())
    {
        client = std::make_unique<RealtimeClient>(tokenSource(tokens), std::move(settings));
        QObject::connect(client.get(), &RealtimeClient::statusChanges,
                         [this](ConnectionStatus status) { statuses.push_back(status); });
        QObject::connect(client.get(), &RealtimeClient::events,
                         [this](const QJsonObject &event) { events.append(event); });
        return *client;
    }

    // Runs `action(index, socket)` for every "auth" frame the service receives, just after it.
    void onAuth(std::function<void(qsizetype, QWebSocket *)> action)
    {
        QObject::connect(&service, &FakeService::webSocketMessage, &service,
                         [this, action](QWebSocket *socket, const QString &message) {
                             if (frame(message).value("type") != QLatin1String("auth"))
                                 return;
                             const qsizetype index = service.webSockets().indexOf(socket);
                             // The action waits for the next turn of the event loop, so an abort()
                             // doesn't tear the socket down inside its own message signal. With
                             // the socket as context, the call is dropped if the socket is
                             // destroyed first.
                             QTimer::singleShot(0, socket, [action, index, socket] { action(index, socket); });
                         });
    }

    void answerReadyToEveryAuth()
    {
        onAuth([](qsizetype, QWebSocket *socket) { socket->sendTextMessage(kReady); });
    }

    // Gives nullptr for an index that doesn't exist yet, so a wait condition can poll it before
    // the socket has arrived.
    QWebSocket *socket(qsizetype index) const { return service.webSockets().value(index); }
    bool waitForSockets(qsizetype count, milliseconds limit = 5s)
    {
        return waitUntil([&] { return service.webSockets().size() >= count; }, limit);
    }
    // Returns at once if the status already holds. After a drop, a test therefore waits for the
    // next socket first; otherwise the old `online` could satisfy the wait.
    bool waitForStatus(ConnectionStatus status, milliseconds limit = 5s)
    {
        return waitUntil([&] { return client->status() == status; }, limit);
    }
    // Processes events for a while, for checks that nothing happens.
    static void idle(milliseconds span) { waitUntil([] { return false; }, span); }

    // Declared before the client and so destroyed after it: the service is still there while the
    // client closes its link.
    FakeService service;
    QElapsedTimer clock;
    std::shared_ptr<TokenLog> tokens = std::make_shared<TokenLog>();
    QList<qint64> acceptedAt; // by socket index, ms on `clock`
    QList<qint64> closedAt;   // by socket index; -1 while open
    std::vector<ConnectionStatus> statuses;
    QList<QJsonObject> events;
    std::unique_ptr<RealtimeClient> client; // last: it goes first, before what its slots touch
};

} // namespace

// Covers the scheme mapping, https to wss and http to ws, and a base with a trailing slash, which
// must not lead to a double slash before "v1".
TEST(RealtimeAddress, FollowsTheApiOriginWithoutAQuery)
{
    const struct {
        const char *base;
        const char *url;
    } cases[] = {
        {"https://chat.example.com", "wss://chat.example.com/v1/ws"},
        {"http://127.0.0.1:8080/", "ws://127.0.0.1:8080/v1/ws"},
    };
    for (const auto &c : cases) {
        qputenv("QUILLMAR_API_BASE", c.base);
        EXPECT_EQ(RealtimeClient::wsUrl(), QString::fromLatin1(c.url)) << c.base;
    }
}

TEST_F(Realtime, AuthFrameGoesFirstAndNothingElseBeforeReady)
{
    RealtimeClient &rt = makeClient();
    rt.connect();
    rt.connect(); // a second call opens no second socket
    ASSERT_TRUE(waitUntil([&] { return socket(0) && !service.webSocketMessages(socket(0)).isEmpty(); }));
    QWebSocket *server = socket(0);

    EXPECT_EQ(server->requestUrl().path(), "/v1/ws");
    EXPECT_FALSE(server->requestUrl().hasQuery());
    EXPECT_FALSE(server->request().hasRawHeader("Authorization"));
    EXPECT_EQ(frame(service.webSocketMessages(server).first()),
              (QJsonObject{{"type", "auth"}, {"token", "secret-1"}}));
    EXPECT_THAT(tokens->refreshes, ElementsAre(false));

    EXPECT_EQ(rt.status(), connecting);
    // A refused frame must be dropped, not queued. The count stays at 1 during the pause, and the
    // second frame that finally arrives is the one with a chat_id, which this one lacks.
    EXPECT_FALSE(rt.send(QJsonObject{{"type", "typing"}}));
    idle(200ms);
    EXPECT_EQ(service.webSocketMessages(server).size(), 1);
    EXPECT_EQ(service.webSockets().size(), 1);

    // Both frames go out back to back, so the client must already be online when it handles the
    // second. "ready" is itself reported as an event, hence two events.
    server->sendTextMessage(kReady);
    server->sendTextMessage(R"({"type":"message","chat_id":7})");
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(rt.status(), online);
    EXPECT_EQ(events[0], frame(kReady));
    EXPECT_EQ(events[1], (QJsonObject{{"type", "message"}, {"chat_id", 7}}));

    EXPECT_TRUE(rt.send(QJsonObject{{"type", "typing"}, {"chat_id", 7}}));
    ASSERT_TRUE(waitUntil([&] { return service.webSocketMessages(server).size() == 2; }));
    EXPECT_EQ(frame(service.webSocketMessages(server)[1]), (QJsonObject{{"type", "typing"}, {"chat_id", 7}}));
    EXPECT_THAT(statuses, ElementsAre(connecting, online));
}

TEST_F(Realtime, PingsOnlyWhileOnline)
{
    RealtimeSettings settings = fastSettings();
    settings.pingInterval = 100ms;
    RealtimeClient &rt = makeClient(settings);
    rt.connect();
    ASSERT_TRUE(waitForSockets(1));
    // Three and a half ping intervals: a ping timer running since the socket opened would have
    // added three frames to the auth frame.
    idle(350ms);
    EXPECT_EQ(service.webSocketMessages(socket(0)).size(), 1) << "only the auth frame before ready";

    socket(0)->sendTextMessage(kReady);
    ASSERT_TRUE(waitForStatus(online));
    idle(450ms);
    // Skips the auth frame. In 450 ms at one ping per 100 ms about four are due, and the bounds of
    // 3 and 5 leave room for timer drift.
    const QStringList after = service.webSocketMessages(socket(0)).mid(1);
    EXPECT_GE(after.size(), 3);
    EXPECT_LE(after.size(), 5);
    for (const QString &ping : after)
        EXPECT_EQ(frame(ping), (QJsonObject{{"type", "ping"}}));

    rt.disconnect();
    // Counted right after disconnect() and compared after two and a half more intervals, so a ping
    // timer that outlived the link would show.
    const qsizetype sent = service.webSocketMessages(socket(0)).size();
    idle(250ms);
    EXPECT_EQ(service.webSocketMessages(socket(0)).size(), sent);
}

// No handler answers the auth frame here, so each socket opens normally and then waits in vain.
TEST_F(Realtime, ServiceThatNeverSaysReadyIsDroppedAndRetried)
{
    RealtimeSettings settings = fastSettings();
    settings.readyTimeout = 300ms;
    RealtimeClient &rt = makeClient(settings);
    rt.connect();
    ASSERT_TRUE(waitForSockets(2, 3s));

    // Measured at the service from accept to close. The upper bound is the 300 ms limit plus one
    // 50 ms watchdog tick plus the slack, 500 ms in all.
    const qint64 held = closedAt[0] - acceptedAt[0];
    EXPECT_GE(closedAt[0], 0);
    EXPECT_GE(held, 300);
    EXPECT_LT(held, 300 + 50 + kSlackMs);
    EXPECT_GE(acceptedAt[1] - closedAt[0], 100 - 5); // the first back-off step
    EXPECT_EQ(rt.status(), connecting);
    // The failed attempt and its retry count as one stretch of connecting: the status is signalled
    // when it changes, not once per attempt.
    EXPECT_THAT(statuses, ElementsAre(connecting));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(Realtime, SilentLinkIsNoticedAfterTheStaleLimit)
{
    RealtimeSettings settings = fastSettings();
    settings.staleAfter = 300ms;
    settings.pingInterval = 100ms; // the client's own pings are not signs of life
    RealtimeClient &rt = makeClient(settings);
    answerReadyToEveryAuth();
    rt.connect();
    ASSERT_TRUE(waitForStatus(online));
    QWebSocket *server = socket(0);

    // Messages the client cannot use still count as life: the link outlives the stale limit.
    const QList<QString> junk{"not json", "[1,2]", "42", "\"text\"", "{\"type\":"};
    // Five texts and a binary frame, each after 120 ms, span 720 ms. That is more than twice the
    // stale limit, while each single pause stays well under it.
    qint64 lastSent = 0;
    for (const QString &text : junk) {
        idle(120ms);
        server->sendTextMessage(text);
        lastSent = clock.elapsed();
    }
    idle(120ms);
    // Binary data counts as life as well. If it didn't, the silence would run from the last text,
    // 120 ms earlier, and the link would close some 180 to 230 ms after this frame, short of the
    // 300 ms required below.
    server->sendBinaryMessage("\x01\x02");
    lastSent = clock.elapsed();
    EXPECT_EQ(closedAt[0], -1) << "closed while the service kept talking";

    ASSERT_TRUE(waitUntil([&] { return closedAt[0] >= 0; }, 2s));
    const qint64 silence = closedAt[0] - lastSent;
    EXPECT_GE(silence, 300);
    EXPECT_LT(silence, 300 + 50 + kSlackMs);

    ASSERT_TRUE(waitForSockets(2));
    ASSERT_TRUE(waitForStatus(online));
    EXPECT_THAT(statuses, ElementsAre(connecting, online, connecting, online));
    // The two events are the "ready" of the first link and that of its successor.
    ASSERT_EQ(events.size(), 2) << "undecodable messages are not events";
    EXPECT_EQ(events[0], frame(kReady));
}

TEST_F(Realtime, DroppedSocketsReconnectWithTheJitteredBackoff)
{
    RealtimeSettings settings = fastSettings();
    // r for each retry: the lowest jitter, nearly the highest, the middle, the middle.
    auto jitters = std::make_shared<std::deque<double>>(std::deque<double>{0.0, 0.999, 0.5, 0.5});
    // The queue sits behind a shared_ptr because the settings, and this callable with them, get
    // copied; all copies must draw from one sequence. Each retry takes one value, and an empty
    // queue falls back to the middle.
    settings.jitter = [jitters] {
        const double r = jitters->empty() ? 0.5 : jitters->front();
        if (!jitters->empty())
            jitters->pop_front();
        return r;
    };
    RealtimeClient &rt = makeClient(settings);
    // Sockets 0 to 2 are cut off before "ready"; 3 gets "ready" and is cut off once online.
    onAuth([](qsizetype index, QWebSocket *socket) {
        // Socket 4 gets "ready" too, so the test ends on a steady link and no further retry
        // disturbs the counts below.
        if (index == 3 || index == 4)
            socket->sendTextMessage(kReady);
        else
            socket->abort();
    });
    rt.connect();
    ASSERT_TRUE(waitForSockets(4, 5s));
    ASSERT_TRUE(waitForStatus(online));
    socket(3)->abort();
    ASSERT_TRUE(waitForSockets(5, 3s));
    ASSERT_TRUE(waitForStatus(online));

    // 100 ms x 0.7, 200 ms x 1.2994, 400 ms x 1.0; then, after "ready", the back-off starts again.
    const qint64 expected[] = {70, 260, 400, 100};
    for (int i = 0; i < 4; ++i) {
        // The wait runs from the loss of one socket to the arrival of the next, both seen by the
        // service. The jitter factor is 0.7 + 0.6 x r, so r = 0.999 gives 1.2994 and 200 ms
        // becomes about 260.
        const qint64 gap = acceptedAt[i + 1] - closedAt[i];
        EXPECT_GE(gap, expected[i] - 5) << "retry " << i;
        EXPECT_LT(gap, expected[i] + kSlackMs) << "retry " << i;
    }
    EXPECT_THAT(statuses, ElementsAre(connecting, online, connecting, online));
    // A connection lost without a close code says nothing about the token, so no retry asks for a
    // refreshed one.
    EXPECT_THAT(tokens->refreshes, ElementsAre(false, false, false, false, false));
}

TEST_F(Realtime, CloseCodesAndErrorFramesSteerTheNextAttempt)
{
    struct Case {
        const char *name;
        int closeCode;
        const char *errorFrame; // sent before the close, when set
        bool refreshes;         // the next open asks for a fresh token
        qint64 gap;             // until the next socket; -1: none follows
        // Used for the restart case: the failure after it waits 400 ms, not the 100 or 200 ms of
        // the first two steps, although "ready" had reset the back-off earlier.
        qint64 followingGap;    // when >= 0, the next socket is cut off before "ready" and this follows
    };
    const Case cases[] = {
        {"normal close", 1000, nullptr, false, 100, -1},
        {"4401 token expired", 4401, nullptr, true, 100, -1},
        {"1012 service restart", 1012, nullptr, false, 500, 400},
        {"1002 protocol error", 1002, nullptr, false, 100, -1},
        {"invalid_token error", 1000, R"({"type":"error","error":"invalid_token"})", true, 100, -1},
        {"email_not_verified error", 1000, R"({"type":"error","error":"email_not_verified"})", true, 100, -1},
        {"other error", 1000, R"({"type":"error","error":"rate_limited"})", false, 100, -1},
        {"4403 forbidden", 4403, nullptr, false, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeService fresh; // a new service per case keeps socket indexes simple
        qputenv("QUILLMAR_API_BASE", fresh.baseUrl().toUtf8());
        // Has to come before makeClient(), which hands the current log to the new client. The
        // request counts then start from zero in each case.
        tokens = std::make_shared<TokenLog>();
        tokens->clock = &clock;
        statuses.clear();
        events.clear();
        QList<qint64> accepted, closed;
        QObject::connect(&fresh, &FakeService::webSocketConnected, &fresh, [&](QWebSocket *socket) {
            accepted.append(clock.elapsed());
            closed.append(-1);
            const qsizetype index = closed.size() - 1;
            QObject::connect(socket, &QWebSocket::disconnected, &fresh, [&, index] { closed[index] = clock.elapsed(); });
        });
        QObject::connect(&fresh, &FakeService::webSocketMessage, &fresh, [&](QWebSocket *socket, const QString &text) {
            if (frame(text).value("type") != QLatin1String("auth"))
                return;
            // Picks the second socket, and only in the case with a following gap. Its loss sets
            // closed[1], from which that gap is measured.
            const bool cutOff = c.followingGap >= 0 && fresh.webSockets().indexOf(socket) == 1;
            QTimer::singleShot(0, socket, [socket, cutOff] {
                if (cutOff)
                    socket->abort();
                else
                    socket->sendTextMessage(kReady);
            });
        });

        RealtimeClient &rt = makeClient();
        rt.connect();
        ASSERT_TRUE(waitForStatus(online));
        QWebSocket *server = fresh.webSockets().first();
        if (c.errorFrame) {
            server->sendTextMessage(QString::fromLatin1(c.errorFrame));
            // Waits until the client has reported the error frame, the second event after "ready".
            // The close that follows is a plain 1000, so a refresh in these cases can only come
            // from the error frame.
            ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
        }
        server->close(QWebSocketProtocol::CloseCode(c.closeCode));

        if (c.gap < 0) {
            ASSERT_TRUE(waitForStatus(offline));
            idle(400ms); // the watchdog runs eight times meanwhile
            EXPECT_EQ(fresh.webSockets().size(), 1);
            EXPECT_EQ(rt.status(), offline);
            EXPECT_THAT(statuses, ElementsAre(connecting, online, offline));
            rt.connect(); // only the owner starts it again
            ASSERT_TRUE(waitForStatus(online));
            EXPECT_EQ(fresh.webSockets().size(), 2);
            // `continue` skips the reset at the end of the loop body, so the client must be
            // dropped here, ahead of the service it is connected to.
            client.reset();
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return accepted.size() >= 2; }, 3s));
        ASSERT_GE(closed[0], 0);
        EXPECT_GE(accepted[1] - closed[0], c.gap - 5);
        EXPECT_LT(accepted[1] - closed[0], c.gap + kSlackMs);
        // Exactly two requests: the first connect and the one retry. The second one's flag shows
        // whether the close or the error frame called for a new token.
        ASSERT_EQ(tokens->refreshes.size(), 2);
        EXPECT_EQ(tokens->refreshes[1], c.refreshes);
        if (c.followingGap >= 0) {
            ASSERT_TRUE(waitUntil([&] { return accepted.size() >= 3; }, 3s));
            EXPECT_GE(accepted[2] - closed[1], c.followingGap - 5);
            EXPECT_LT(accepted[2] - closed[1], c.followingGap + kSlackMs);
        } else {
            ASSERT_TRUE(waitForStatus(online));
            EXPECT_THAT(statuses, ElementsAre(connecting, online, connecting, online));
        }
        client.reset(); // before `fresh` goes
    }
}

TEST_F(Realtime, FailedTokensAndOpensAreRetried)
{
    struct Case {
        const char *name;
        TokenLog::Mode tokenMode;
        bool upgrade;       // the service upgrades "/v1/ws"
        milliseconds answerDelay; // of the refused upgrade
        // Measured between token requests because these attempts may never produce a socket. Where
        // nothing answers, the 300 ms token or open timeout runs out before the first 100 ms
        // back-off step, which makes 400.
        qint64 gap;         // between the first two token requests
    };
    const Case cases[] = {
        {"token source throws", TokenLog::Mode::fail, true, 0ms, 100},
        {"token source never answers", TokenLog::Mode::hang, true, 0ms, 300 + 100},
        {"upgrade refused", TokenLog::Mode::give, false, 0ms, 100},
        {"upgrade never answered", TokenLog::Mode::give, false, 2000ms, 300 + 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tokens = std::make_shared<TokenLog>();
        tokens->clock = &clock;
        tokens->mode = c.tokenMode;
        statuses.clear();
        service.setWebSocketUpgrade(c.upgrade);
        service.clearRequests();
        service.on("GET", "/v1/ws", FakeReply{.status = 404, .headDelay = c.answerDelay});
        // The service is shared by all the cases and keeps its earlier sockets, so counts and
        // indexes are taken relative to this number.
        const qsizetype socketsBefore = service.webSockets().size();

        RealtimeClient &rt = makeClient();
        rt.connect();
        ASSERT_TRUE(waitUntil([&] { return tokens->askedAt.size() >= 2; }, 3s));
        const qint64 gap = tokens->askedAt[1] - tokens->askedAt[0];
        EXPECT_GE(gap, c.gap - 5);
        EXPECT_LT(gap, c.gap + kSlackMs);
        EXPECT_EQ(rt.status(), connecting);
        EXPECT_THAT(statuses, ElementsAre(connecting));
        EXPECT_EQ(service.webSockets().size(), socketsBefore);
        for (const auto &request : service.requests())
            EXPECT_EQ(request.path, "/v1/ws"); // no token in the address

        // Once the service and the token source work again, the link comes up.
        tokens->mode = TokenLog::Mode::give;
        service.setWebSocketUpgrade(true);
        // In the hanging case the second request has already read its mode and still sleeps. It
        // must time out after 300 ms and sit through the 200 ms back-off before a third request
        // gets a token, so the link needs about half a second to come up.
        ASSERT_TRUE(waitForSockets(socketsBefore + 1, 3s));
        socket(socketsBefore)->sendTextMessage(kReady);
        ASSERT_TRUE(waitForStatus(online));
        client.reset();
    }
}

TEST_F(Realtime, AnOpenOvertakenByDisconnectTakesNoSocketIntoUse)
{
    struct Case {
        const char *name;
        milliseconds tokenDelay; // 0: the token is there at once and the handshake is under way
        bool connectAgain;
    };
    const Case cases[] = {
        {"disconnect while the token is on its way", 200ms, false},
        {"disconnect during the handshake", 0ms, false},
        {"connect again while the token is on its way", 200ms, true},
        {"connect again during the handshake", 0ms, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeService fresh;
        qputenv("QUILLMAR_API_BASE", fresh.baseUrl().toUtf8());
        tokens = std::make_shared<TokenLog>();
        tokens->clock = &clock;
        tokens->delay = c.tokenDelay;
        statuses.clear();
        events.clear();
        // Greets each socket before any auth frame. If the client still listened to an abandoned
        // one, an extra "hello" would appear among the events.
        QObject::connect(&fresh, &FakeService::webSocketConnected, &fresh, [](QWebSocket *socket) {
            socket->sendTextMessage(R"({"type":"hello"})"); // a socket left behind must not report this
        });
        QObject::connect(&fresh, &FakeService::webSocketMessage, &fresh, [](QWebSocket *socket, const QString &text) {
            if (frame(text).value("type") == QLatin1String("auth"))
                socket->sendTextMessage(kReady);
        });

        RealtimeClient &rt = makeClient();
        rt.connect();
        // Called without returning to the event loop, so the open is certain to be unfinished:
        // either its token is still delayed or its handshake has only just begun.
        rt.disconnect();
        EXPECT_EQ(rt.status(), offline);
        if (c.connectAgain)
            rt.connect();
        // Longer than the token delay, the open timeout and the first back-off step together (200
        // + 300 + 100 ms), so a stray retry would have shown itself by now.
        idle(900ms);

        // Exactly one socket (the one of the renewed connect) ever received a frame: the auth frame
        // with the second token.
        qsizetype used = 0;
        for (QWebSocket *socket : fresh.webSockets()) {
            const QStringList got = fresh.webSocketMessages(socket);
            if (got.isEmpty()) {
                EXPECT_NE(socket->state(), QAbstractSocket::ConnectedState) << "a left-behind socket stays open";
                continue;
            }
            ++used;
            // The first token belongs to the overtaken attempt. Seeing "secret-2" shows that the
            // renewed connect() asked for its own and that the late first answer wasn't used.
            EXPECT_EQ(frame(got.first()), (QJsonObject{{"type", "auth"}, {"token", "secret-2"}}));
        }
        if (c.connectAgain) {
            EXPECT_EQ(used, 1);
            EXPECT_EQ(rt.status(), online);
            EXPECT_THAT(statuses, ElementsAre(connecting, offline, connecting, online));
            ASSERT_EQ(events.size(), 2);
            EXPECT_EQ(events[0].value("type"), "hello");
            EXPECT_EQ(events[1].value("type"), "ready");
        } else {
            EXPECT_EQ(used, 0);
            EXPECT_EQ(rt.status(), offline);
            EXPECT_THAT(statuses, ElementsAre(connecting, offline));
            EXPECT_TRUE(events.isEmpty());
            EXPECT_EQ(tokens->refreshes.size(), 1) << "no retry follows";
        }
        client.reset();
    }
}

TEST_F(Realtime, DisconnectSilencesTheSocketInUse)
{
    RealtimeClient &rt = makeClient();
    answerReadyToEveryAuth();
    rt.connect();
    ASSERT_TRUE(waitForStatus(online));
    QWebSocket *old = socket(0);
    rt.disconnect();
    EXPECT_EQ(rt.status(), offline);
    EXPECT_FALSE(rt.send(QJsonObject{{"type", "typing"}}));

    // Whatever the old socket still carries reaches nobody and schedules nothing.
    old->sendTextMessage(R"({"type":"message","chat_id":1})");
    // On a live link this code makes the next open ask for a refreshed token. The two `false`
    // entries checked at the end show that it left no trace once the client had disconnected.
    old->close(QWebSocketProtocol::CloseCode(4401));
    idle(400ms);
    EXPECT_EQ(events.size(), 1);
    EXPECT_EQ(service.webSockets().size(), 1);
    EXPECT_THAT(statuses, ElementsAre(connecting, online, offline));

    rt.connect();
    ASSERT_TRUE(waitForStatus(online));
    EXPECT_THAT(tokens->refreshes, ElementsAre(false, false));
    EXPECT_EQ(service.webSocketMessages(old).size(), 1) << "the old socket got only its auth frame";
}

TEST_F(Realtime, RetryNowOpensAtOnceAndRestartsTheBackoffUnlessOnline)
{
    RealtimeSettings settings = fastSettings();
    // With each later step at 3 s and only the first at 100 ms, an immediate open or a restarted
    // back-off can't be mistaken for the normal wait.
    settings.backoff.fill(3s);
    settings.backoff[0] = 100ms;
    RealtimeClient &rt = makeClient(settings);
    // Sockets 0 to 2 are cut off before "ready"; 3 gets it.
    onAuth([](qsizetype index, QWebSocket *socket) {
        if (index < 3)
            socket->abort();
        else
            socket->sendTextMessage(kReady);
    });
    rt.connect();
    ASSERT_TRUE(waitUntil([&] { return closedAt.size() == 2 && closedAt[1] >= 0; }));
    idle(100ms); // the client has noticed and waits three seconds
    EXPECT_EQ(service.webSockets().size(), 2);

    rt.retryNow();
    ASSERT_TRUE(waitForSockets(3, 1s));
    EXPECT_LT(acceptedAt[2] - closedAt[1], 100 + kSlackMs);
    // Socket 2 is cut off as well. Without the restart the client would now wait 3 s and miss this
    // one-second limit.
    ASSERT_TRUE(waitForSockets(4, 1s));
    const qint64 gap = acceptedAt[3] - closedAt[2];
    EXPECT_GE(gap, 100 - 5) << "the back-off starts again at its first step";
    EXPECT_LT(gap, 100 + kSlackMs);
    ASSERT_TRUE(waitForStatus(online));

    // While online the call must neither replace nor close the link: still four sockets, and the
    // last one open.
    rt.retryNow();
    idle(200ms);
    EXPECT_EQ(service.webSockets().size(), 4);
    EXPECT_EQ(closedAt[3], -1);
    EXPECT_EQ(rt.status(), online);
}

TEST_F(Realtime, DisposedClientGoesOfflineAndStaysSilent)
{
    RealtimeClient &rt = makeClient();
    answerReadyToEveryAuth();
    rt.connect();
    ASSERT_TRUE(waitForStatus(online));
    rt.dispose();
    EXPECT_EQ(rt.status(), offline);
    EXPECT_THAT(statuses, ElementsAre(connecting, online, offline));

    // Unlike disconnect(), dispose() is final: a later connect() opens no socket and signals no
    // status, so the three recorded changes stay the last.
    rt.connect();
    EXPECT_FALSE(rt.send(QJsonObject{{"type", "typing"}}));
    ASSERT_TRUE(waitUntil([&] { return closedAt[0] >= 0; }, 1s)) << "the socket is closed";
    idle(300ms);
    EXPECT_EQ(service.webSockets().size(), 1);
    EXPECT_EQ(rt.status(), offline);
    EXPECT_EQ(statuses.size(), 3);
}
