// The ranged download against the fake service, over real sockets.
#include "api/ApiClient.h"
#include "api/ClientInfo.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeService;
using ::testing::ElementsAre;

namespace {

// Makes test content that shows when a piece is missing, doubled or misplaced. i * 7 alone would
// repeat every 256 bytes, and i / 251 breaks that: byte 0 is 0, byte 256 is 1 and byte 1000 is 91
// (7003 & 0xff).
QByteArray media(qsizetype size)
{
    // Leaving the buffer unfilled is fine because the loop writes every byte before it is read.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// A file that can't be opened reads as empty, so a missing file and an empty one look alike. Tests
// that care about the difference ask QFile::exists() as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE leaves the function with a bare return. It ends only this
// helper, and the calling test carries on. The folder must already exist, as QFile does not create
// it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Builds a range answer whose body starts at one offset while the header may claim another. With
// 5000 bytes and 1000 for both, the body has 4000 bytes and the header reads "bytes
// 1000-4999/5000".
FakeReply partial(const QByteArray &whole, qsizetype from, qsizetype claimedFrom)
{
    FakeReply reply = FakeReply::raw(206, whole.mid(from), "application/octet-stream");
    reply.headers.append({"Content-Range", QByteArray("bytes ") + QByteArray::number(claimedFrom) + "-"
                                               + QByteArray::number(whole.size() - 1) + "/"
                                               + QByteArray::number(whole.size())});
    return reply;
}

// Gives each test its own service, folder, client and counters, since googletest builds a new
// fixture per test. The limits and the environment variable are shared by the process, so SetUp
// has to set them every time.
class Download : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The api member is already constructed when SetUp runs, so the base address has to be
        // looked up later, at the time of a request. Another test relies on the same thing when it
        // changes the variable midway.
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ClientInfo::reset();
        test::run(ClientInfo::load());
        ApiClient::transferLimits.downloadHead = 1s;
        ApiClient::transferLimits.downloadChunkGap = 1s;
        // The media folder does not exist yet. The download has to create it, while tests that
        // plant a partial file must make it first.
        target = dir.filePath("media/m1.jpg");
    }
    // transferLimits is static and outlives the fixture, so a test's shortened limits would
    // otherwise leak into the next one.
    void TearDown() override { ApiClient::transferLimits = TransferLimits(); }

    // Hands out t1, t2 and so on, a new one for each call, so an Authorization header shows which
    // call it came from. The lambda captures the fixture, which owns the client that uses it.
    ApiClient::TokenSource tokens()
    {
        return [this](bool refresh) -> QCoro::Task<std::optional<QString>> {
            if (refresh)
                ++refreshes;
            co_return QStringLiteral("t%1").arg(++issued);
        };
    }

    void download(const QString &url, bool fromStart = false)
    {
        // Cleared per call, so a test that downloads several times sees only the last run's
        // entries.
        progress.clear();
        log.clear();
        test::run(api.download(
            url, target, [this](double fraction) { progress.append(fraction); },
            [this](const QString &text) { log.append(text); }, fromStart));
    }

    // Runs the download and hands back its failure.
    ApiException failure(const QString &url)
    {
        try {
            download(url);
        } catch (const ApiException &e) {
            return e;
        }
        // Reached when nothing was thrown. No test expects status -1 or this code, so an
        // unexpected success shows up as a plain mismatch in the caller.
        return ApiException(-1, "no failure");
    }

    FakeService service;
    QTemporaryDir dir;
    QString target;
    int issued = 0;
    int refreshes = 0;
    // Declared after issued, service and dir, so the counter is set before the client is built and
    // the client is destroyed before the service and folder it works with.
    ApiClient api{false, nullptr, tokens()};
    QList<double> progress;
    QStringList log;
};

} // namespace

TEST_F(Download, FreshDownloadCarriesOnlyTheTokenAndEndsUnderItsName)
{
    const QByteArray body = media(200000);
    FakeReply reply = FakeReply::raw(200, body, "image/jpeg");
    // 200000 bytes in pieces of 50000 make four pieces, spread out a little so that progress can
    // be reported along the way and not just at the end.
    reply.chunkSize = 50000;
    reply.chunkDelay = 5ms;
    service.on("GET", "/v1/media/m1", reply);

    download("/v1/media/m1");

    EXPECT_EQ(readFile(target), body);
    EXPECT_FALSE(QFile::exists(target + ".part"));
    const test::FakeRequest &request = service.requests().last();
    EXPECT_EQ(request.header("Authorization"), "Bearer t1");
    EXPECT_FALSE(request.header("Range"));
    EXPECT_FALSE(request.header("X-App-Version"));
    EXPECT_FALSE(request.header("X-Device"));
    EXPECT_THAT(log, ElementsAre("token", "headers 200"));
    // Asserted because first() and last() below need a non-empty list.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.first(), 0.0);
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
}

TEST_F(Download, AnExistingPartialFileIsContinuedOrStartedOver)
{
    const QByteArray whole = media(5000);
    struct Case {
        const char *name;
        FakeReply first;       // the answer to the range request
        qsizetype requests;    // 2: the download started over without a range
        // Empty means the row makes no claim about the first value, not that no progress is
        // expected.
        std::optional<double> firstProgress;
        QStringList log;
    };
    const Case cases[] = {
        {"206 from the offset is appended", partial(whole, 1000, 1000), 1, 0.2,
         {"token", "headers 206 from 1000"}},
        {"200 is the whole media", FakeReply::raw(200, whole), 1, std::nullopt,
         {"token", "headers 200 from 1000"}},
        {"206 from elsewhere starts over", partial(whole, 0, 0), 2, std::nullopt,
         {"token", "headers 206 from 1000", "token", "headers 200"}},
        {"206 without a range starts over", FakeReply::raw(206, whole.mid(1000)), 2, std::nullopt,
         {"token", "headers 206 from 1000", "token", "headers 200"}},
        {"416 starts over", FakeReply::raw(416, "no such range"), 2, std::nullopt,
         {"token", "headers 416 from 1000", "token", "headers 200"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder and service. Without this and the next line, the file and
        // requests of the previous row could satisfy the checks of this one.
        QFile::remove(target);
        service.clearRequests();
        QDir().mkpath(dir.filePath("media"));
        // What arrived before: the first 1000 bytes, or junk where the answer is the whole media.
        writeFile(target + ".part", whole.left(1000));
        // The queued answer goes to the range request and the standing one to whatever follows, so
        // a client that starts over gets the whole media on its second try.
        service.once("GET", "/v1/media/m1", c.first);
        service.on("GET", "/v1/media/m1", FakeReply::raw(200, whole));

        download("/v1/media/m1");

        EXPECT_EQ(readFile(target), whole);
        EXPECT_FALSE(QFile::exists(target + ".part"));
        ASSERT_EQ(service.requests().size(), c.requests);
        EXPECT_EQ(service.requests().first().header("Range"), "bytes=1000-");
        if (c.requests == 2) {
            EXPECT_FALSE(service.requests().last().header("Range"));
        }
        if (c.firstProgress) {
            // The bytes already on disk count: 1000 of 5000 gives 0.2 as the first report, not 0.
            EXPECT_DOUBLE_EQ(progress.first(), *c.firstProgress);
        }
        EXPECT_DOUBLE_EQ(progress.last(), 1.0);
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(Download, FromStartIgnoresThePartialFile)
{
    QDir().mkpath(dir.filePath("media"));
    writeFile(target + ".part", "stale");
    service.on("GET", "/v1/media/m1", FakeReply::raw(200, "fresh"));
    download("/v1/media/m1", true);
    // Without the flag, the five stale bytes would lead to a request for "bytes=5-".
    EXPECT_FALSE(service.requests().last().header("Range"));
    EXPECT_EQ(readFile(target), "fresh");
}

TEST_F(Download, ErrorAnswersKeepThePartialFile)
{
    struct Case {
        int status;
        QString code;
    };
    // 404 has a code of its own, and the others are made from the status. The code and detail in
    // the service's answer are expected to be disregarded.
    const Case cases[] = {{404, "not_found"}, {410, "http_410"}, {500, "http_500"}, {403, "http_403"}};
    QDir().mkpath(dir.filePath("media"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        writeFile(target + ".part", "kept");
        service.on("GET", "/v1/media/m1", FakeReply::error(c.status, "ignored", QString("ignored too")));
        const ApiException e = failure("/v1/media/m1");
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.detail, std::nullopt);
        // Shows both that the earlier bytes survive and that the error's body was not written
        // behind them.
        EXPECT_EQ(readFile(target + ".part"), "kept");
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(Download, StalledOrBrokenBodiesStayPartialAndTheNextCallResumes)
{
    const QByteArray whole = media(40000);

    // Silent for longer than the limit between chunks.
    ApiClient::transferLimits.downloadChunkGap = 200ms;
    FakeReply slow = FakeReply::raw(200, whole);
    slow.chunkSize = 10000;
    // Three times the limit between chunks, so the client gives up while waiting for one of the
    // four pieces, well after the headers have arrived.
    slow.chunkDelay = 600ms;
    service.once("GET", "/v1/media/m1", slow);
    ApiException stalled = failure("/v1/media/m1");
    EXPECT_EQ(stalled.status, 0);
    EXPECT_EQ(stalled.code, "network_error");
    EXPECT_EQ(stalled.detail, "Download interrupted");
    EXPECT_FALSE(QFile::exists(target));

    // Broken off half way: what arrived stays in the partial file.
    FakeReply broken = FakeReply::raw(200, whole);
    broken.dropMidBody = true;
    service.once("GET", "/v1/media/m1", broken);
    EXPECT_EQ(failure("/v1/media/m1").detail, "Download interrupted");
    const QByteArray kept = readFile(target + ".part");
    // Where the connection breaks is not fixed, so the test asserts a real middle part. With
    // nothing kept, or everything, the resume below would prove nothing.
    ASSERT_GT(kept.size(), 0);
    ASSERT_LT(kept.size(), whole.size());
    EXPECT_EQ(kept, whole.left(kept.size()));
    EXPECT_FALSE(QFile::exists(target));

    // The answer is cut to the size really found on disk, so its range matches the one the client
    // asks for next.
    service.on("GET", "/v1/media/m1", partial(whole, kept.size(), kept.size()));
    download("/v1/media/m1");
    EXPECT_EQ(service.requests().last().header("Range"), "bytes=" + QByteArray::number(kept.size()) + "-");
    EXPECT_EQ(readFile(target), whole);
}

TEST_F(Download, LateHeadsAndMissingServicesAreNetworkErrors)
{
    // The service holds its headers back for 600 ms, four times this limit, so the wait for the
    // head runs out and no status is logged.
    ApiClient::transferLimits.downloadHead = 150ms;
    service.on("GET", "/v1/media/late", FakeReply{.status = 200, .body = "x", .headDelay = 600ms});
    const ApiException late = failure("/v1/media/late");
    EXPECT_EQ(late.status, 0);
    EXPECT_EQ(late.detail, "Can't reach the server. Check your internet.");
    EXPECT_THAT(log, ElementsAre("token", "error TimeoutError"));

    // Relies on nothing listening on port 1, which gets the connection refused at once and needs
    // no timeout.
    qputenv("QUILLMAR_API_BASE", "http://127.0.0.1:1");
    EXPECT_EQ(failure("/v1/media/m1").code, "network_error");
    EXPECT_THAT(log, ElementsAre("token", "error ConnectionRefusedError"));
}

TEST_F(Download, ABodyWithoutLengthIsWrittenWithoutProgress)
{
    FakeReply reply = FakeReply::raw(200, media(3000));
    // With the total unknown no fraction can be worked out, so the list stays empty even at the
    // end, though the file is still completed.
    reply.noContentLength = true;
    service.on("GET", "/v1/media/m1", reply);
    download("/v1/media/m1");
    EXPECT_EQ(readFile(target), media(3000));
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(Download, NoTokenNoDownload)
{
    // A token source that yields nothing, as opposed to one that throws. The two null callbacks
    // further down also show that progress and log are optional.
    ApiClient nobody(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    try {
        test::run(nobody.download("/v1/media/m1", target, nullptr, nullptr));
        ADD_FAILURE() << "no exception";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.code, "not_signed_in");
    }
    // The missing token has to stop the download before anything is sent.
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(Download, RangeStartReadsTheFirstNumberAfterBytes)
{
    EXPECT_EQ(ApiClient::_rangeStart(QString("bytes 1000-1999/2000")), 1000);
    EXPECT_EQ(ApiClient::_rangeStart(QString("bytes 0-0/*")), 0);
    EXPECT_EQ(ApiClient::_rangeStart(QString("bytes */2000")), std::nullopt);
    EXPECT_EQ(ApiClient::_rangeStart(QString("")), std::nullopt);
    EXPECT_EQ(ApiClient::_rangeStart(std::nullopt), std::nullopt);
    // Twenty-three digits don't fit in 64 bits. The result must be empty and not a wrapped number,
    // which could by chance match the expected offset.
    EXPECT_EQ(ApiClient::_rangeStart(QString("bytes 99999999999999999999999-")), std::nullopt);
}

TEST_F(Download, TheTokenGoesOnlyToTheServiceOrigin)
{
    // Plain http to another host (here the same socket under another name) is not fetched.
    const QString elsewhere = QStringLiteral("http://localhost:%1/v1/media/m1").arg(service.port());
    EXPECT_EQ(failure(elsewhere).code, "network_error");
    // The host name leads to the same socket, so a request would have been seen here. The log
    // shows that a token was fetched, but the address was turned down before anything was sent.
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_THAT(log, ElementsAre("token", "error InsecureUrl"));

    // A redirect within the service is followed with the token; one that leaves it is not followed.
    FakeService other;
    service.on("GET", "/v1/media/m1", FakeReply::raw(200, "photo"));
    service.on("GET", "/v1/media/here",
               FakeReply{.status = 302, .headers = {{"Location", "/v1/media/m1"}}});
    service.on("GET", "/v1/media/away",
               FakeReply{.status = 302, .headers = {{"Location", other.baseUrl().toUtf8() + "/v1/media/m1"}}});
    download("/v1/media/here");
    EXPECT_EQ(readFile(target), "photo");
    // The refused download above used up t1. One token serves both hops of the redirect; fetching
    // another for the second would show t3.
    EXPECT_EQ(service.requests().last().header("Authorization"), "Bearer t2");

    // The redirect that worked left this file behind, and the last check of the test would find
    // it.
    QFile::remove(target);
    EXPECT_EQ(failure("/v1/media/away").code, "network_error");
    EXPECT_TRUE(other.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

TEST(TokenUse, FollowsSchemeHostAndPortOfTheApiBase)
{
    using Use = ApiClient::TokenUse;
    struct Case {
        const char *base;
        const char *url;
        Use use;
    };
    // The default port and the case of the host make no difference, so API.example:443 still gets
    // the token. Another https origin is fetched without it, and plain http is refused unless it
    // is exactly the base's own origin, port included: 8081 against 8080 is not.
    const Case cases[] = {
        {"https://api.example", "https://api.example/v1/media/1", Use::send},
        {"https://api.example", "https://API.example:443/v1/media/1", Use::send},
        {"https://api.example", "https://api.example:8443/v1/media/1", Use::omit},
        {"https://api.example", "https://cdn.example/m/1", Use::omit},
        {"https://api.example", "http://api.example/v1/media/1", Use::refuse},
        {"https://api.example", "http://cdn.example/m/1", Use::refuse},
        {"https://api.example", "ftp://api.example/m/1", Use::refuse},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/v1/media/1", Use::send},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8081/v1/media/1", Use::refuse},
        {"http://127.0.0.1:8080", "https://127.0.0.1:8080/v1/media/1", Use::omit},
    };
    // The variable belongs to the whole process, and the loop overwrites it once per row.
    const QByteArray saved = qgetenv("QUILLMAR_API_BASE");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        qputenv("QUILLMAR_API_BASE", c.base);
        EXPECT_EQ(ApiClient::tokenUseFor(QUrl(c.url)), c.use);
    }
    qputenv("QUILLMAR_API_BASE", saved);
}
