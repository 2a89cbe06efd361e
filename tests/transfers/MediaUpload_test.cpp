// The media upload against the fake service, over real sockets: the single multipart request
// and the resumable upload in pieces.
#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "api/UploadResume.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;
using ::testing::ElementsAre;

namespace {

// A file of this size, 3 MiB exactly, is the smallest the tests expect in pieces; one byte less
// goes up in a single request. It has to move together with the client's own limit.
constexpr qint64 kThreshold = 3145728;
constexpr qint64 kPiece = 500000; // kept whole by the fake service, so the pieces can be checked

// The i / 997 term shifts the pattern by one every 997 bytes, so it does not simply repeat every
// 256 bytes as i * 31 alone would. Byte 1 is 31, and byte 997 is (30907 + 1) & 0xff = 188. A piece
// stored at the wrong place therefore shows up when the whole content is compared.
QByteArray content(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 997) & 0xff);
    return bytes;
}

QString resumeFile()
{
    return qEnvironmentVariable("QUILLMAR_HOME") + "/uploads_in_pieces.json";
}

// A missing file and one that does not parse both give an empty object, so isEmpty() holds whether
// nothing was ever written or the last entry was removed.
QJsonObject resumeEntries()
{
    QFile file(resumeFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The size of 1 has nothing to do with the file sent; the tests recognise the answer by its id.
QJsonObject mediaAnswer(const QString &id)
{
    return QJsonObject{{"id", id}, {"kind", "video"}, {"size", 1}};
}

// A resumable upload service as the fake service plays it: it keeps the pieces it accepted and
// answers the client's counts as a real one would. Tests put one-shot answers in front of it.
struct PiecesService {
    // The handlers capture this, so the object has to live as long as requests may arrive.
    // Constructing it registers all four routes, which is why tests that want another standing
    // answer on one of them call service.on after this constructor.
    explicit PiecesService(FakeService &fake, qint64 chunk = kPiece) : service(fake), chunk(chunk)
    {
        service.on("POST", "/v1/media/uploads", [this](const FakeRequest &request) {
            ++created;
            size = request.json().toObject().value("size").toInteger();
            // A new upload starts from nothing. A test that seeds held and still expects a
            // creation has to replace this handler.
            held.clear();
            QJsonObject answer{{"id", id}};
            // A chunk of 0 or less leaves the field out of the answer. The this-> is needed
            // because plain chunk would name the constructor's parameter, which the lambda does
            // not capture.
            if (this->chunk > 0)
                answer.insert("chunk", this->chunk);
            return FakeReply::json(answer);
        });
        service.on("PUT", "/v1/media/uploads/" + id, [this](const FakeRequest &request) {
            const qint64 offset = QUrlQuery(QUrl(request.path).query()).queryItemValue("offset").toLongLong();
            // A scripted failure comes before the offset check and leaves held as it was, so the
            // same piece can be sent again. Each answer is used once; when the list for an offset
            // is empty, the piece is handled normally.
            if (auto failure = failures.find(offset); failure != failures.end() && !failure->second.isEmpty())
                return failure->second.takeFirst();
            // Pieces are taken strictly in sequence. With 500,000 bytes held, offset 0 or
            // 1,000,000 gets a 409 that states 500,000, and nothing is stored.
            if (offset != held.size()) {
                return FakeReply::json(QJsonObject{{"error", "offset_mismatch"}, {"received", held.size()}}, 409);
            }
            held.append(request.body);
            // The count is the total held after this piece, not the length of the piece: the
            // second piece of 500,000 is answered with 1,000,000.
            return FakeReply::json(QJsonObject{{"received", held.size()}});
        });
        service.on("GET", "/v1/media/uploads/" + id, [this](const FakeRequest &) {
            return FakeReply::json(QJsonObject{{"size", size}, {"received", held.size()}, {"finishing", false}});
        });
        // Finishing does not check that every byte arrived, so the tests compare held with the
        // file's content themselves.
        service.on("POST", "/v1/media/uploads/" + id + "/finish",
                   [this](const FakeRequest &) { return FakeReply::json(mediaAnswer("stored-" + id)); });
    }

    // The status query uses the same route as the pieces, hence the filter on the method.
    QList<FakeRequest> puts() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : service.requestsTo("/v1/media/uploads/" + id)) {
            if (request.method == "PUT")
                found.append(request);
        }
        return found;
    }

    FakeService &service;
    qint64 chunk;
    QString id = "up1";
    qint64 size = 0;
    // Tests may fill this beforehand to stand for an upload that got part of the way earlier.
    QByteArray held;
    // Counts over the object's whole life; neither a new upload nor clearRequests sets it back.
    int created = 0;
    std::map<qint64, QList<FakeReply>> failures; // by offset: answers given in place of taking the piece
};

// Runs an ApiClient against a fake service of its own. ClientInfo, UploadResume, the retry wait
// and the transfer limits are static state shared by the whole process, so SetUp puts them in a
// known condition and TearDown restores what would reach the next test.
class Upload : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ClientInfo::reset();
        test::run(ClientInfo::load());
        // The file goes first and the state in memory after it, so an upload kept by an earlier
        // test cannot be picked up from either.
        QFile::remove(resumeFile());
        UploadResume::reset();
        // Records the number of each try, counted from 1, and returns no delay, so tests see how
        // often the client paused without sitting through it.
        ApiClient::retryWait = [this](int attempt) {
            waits.append(attempt);
            return std::chrono::seconds(0);
        };
        ApiClient::transferLimits.finishingWait = 10ms;
    }
    void TearDown() override
    {
        // The replacement holds a pointer to this fixture and would dangle once the test is over.
        ApiClient::retryWait = &ApiClient::defaultRetryWait;
        ApiClient::transferLimits = TransferLimits();
        UploadResume::reset();
    }

    // Every call hands out a new token, t1, t2 and so on, so an Authorization header tells which
    // token a request carried. The refreshes counter grows only when the client asks for a fresh
    // one after a refusal.
    ApiClient::TokenSource tokens()
    {
        return [this](bool refresh) -> QCoro::Task<std::optional<QString>> {
            if (refresh)
                ++refreshes;
            co_return QStringLiteral("t%1").arg(++issued);
        };
    }

    // The file is closed, and its content flushed, when the QFile goes out of scope on return.
    // Calling this again with the same name replaces the earlier content.
    QString makeFile(qint64 size, const QString &name = "clip.mp4")
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content(size));
        return path;
    }

    // The name and media type sent are fixed, whatever the path is called. An onProgress given in
    // the options is overwritten, and progress holds the values of the latest upload alone.
    MediaInfo upload(const QString &path, UploadOptions options = UploadOptions())
    {
        progress.clear();
        options.onProgress = [this](double fraction) { progress.append(fraction); };
        return test::run(api.uploadMedia("video", path, QString("clip.mp4"), QString("video/mp4"), options), 30s);
    }

    // An upload that unexpectedly succeeds yields status -1, which no test expects, so the
    // caller's comparison fails with a readable value. Zero would not do, because it is the status
    // of network errors.
    ApiException failure(const QString &path)
    {
        try {
            upload(path);
        } catch (const ApiException &e) {
            return e;
        }
        return ApiException(-1, "no failure");
    }

    // Lists the requests in order of arrival. The route carries no query, so pieces at different
    // offsets give the same entry and can be counted together.
    QList<QByteArray> methodsAndRoutes() const
    {
        QList<QByteArray> list;
        for (const FakeRequest &request : service.requests())
            list.append(request.method + " " + request.route().toUtf8());
        return list;
    }

    FakeService service;
    QTemporaryDir dir;
    int issued = 0;
    int refreshes = 0;
    QList<int> waits;
    QList<double> progress;
    // Declared last because its token source uses the counters above: they are initialised before
    // it and destroyed after it.
    ApiClient api{false, nullptr, tokens()};
};

} // namespace

// Checks both sides of the limit: 3,145,727 bytes go whole, 3,145,728 go in pieces.
TEST_F(Upload, FilesFromThreeMebibytesGoUpInPieces)
{
    PiecesService pieces(service);
    service.on("POST", "/v1/media", FakeReply::json(mediaAnswer("whole")));

    const QString small = makeFile(kThreshold - 1, "small.mp4");
    EXPECT_EQ(upload(small).id, "whole");
    EXPECT_THAT(methodsAndRoutes(), ElementsAre("POST /v1/media"));
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);

    // Forgets the requests of the small file; the registered answers stay in force.
    service.clearRequests();
    const QString large = makeFile(kThreshold, "large.mp4");
    EXPECT_EQ(upload(large).id, "stored-up1");
    EXPECT_EQ(pieces.held, content(kThreshold));
    const QList<QByteArray> routes = methodsAndRoutes();
    EXPECT_EQ(routes.first(), "POST /v1/media/uploads");
    EXPECT_EQ(routes.count("PUT /v1/media/uploads/up1"), 7); // 6 × 500,000 + 145,728
    EXPECT_EQ(routes.last(), "POST /v1/media/uploads/up1/finish");

    // The creation names the file; every piece states its exact length and offset.
    EXPECT_EQ(service.requests().first().json(),
              QJsonValue(QJsonObject{{"kind", "video"}, {"size", kThreshold}, {"name", "clip.mp4"}, {"mime", "video/mp4"}}));
    // Adds up the body lengths so far, so each piece has to start exactly where the one before it
    // ended: 0, 500,000, 1,000,000 and so on.
    qint64 offset = 0;
    for (const FakeRequest &put : pieces.puts()) {
        SCOPED_TRACE(put.path.toStdString());
        EXPECT_EQ(put.path, "/v1/media/uploads/up1?offset=" + QString::number(offset));
        EXPECT_EQ(put.header("Content-Length"), QByteArray::number(put.bodyLength));
        EXPECT_EQ(put.header("Content-Type"), "application/octet-stream");
        EXPECT_TRUE(put.header("Authorization").value_or("").startsWith("Bearer t"));
        EXPECT_EQ(put.header("X-App-Version"), "1.59.75");
        offset += put.bodyLength;
    }

    // Progress grows, and reaches 1.0 only once the service has the whole file.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    // The value before the last is below 1.0, so completion is not reported early, for instance
    // when the last piece has been sent but the finish is still to come.
    EXPECT_LT(progress[progress.size() - 2], 1.0);
    // A finished upload leaves nothing to resume.
    EXPECT_TRUE(resumeEntries().isEmpty());
}

TEST_F(Upload, TheSingleRequestIsAStreamedMultipartWithOnlyTheToken)
{
    // The one-shot refusal is used up by the first request; the second gets the standing answer
    // registered below.
    service.once("POST", "/v1/media", FakeReply::error(401, "invalid_token"));
    service.on("POST", "/v1/media", FakeReply::json(mediaAnswer("m9")));
    const QString path = makeFile(3000, "voice.ogg");

    progress.clear();
    const UploadOptions options = UploadOptions()
                                      .withDuration(1500)
                                      .withMirror(QString("h"))
                                      .withOverlay(QString("ov/1 +x"))
                                      .withWaveform(QList<qint64>{1, 2, 3})
                                      .withProgress([this](double f) { progress.append(f); });
    // Calls the client directly, since the fixture's upload() would force its own kind, name,
    // media type and progress callback.
    const MediaInfo media =
        test::run(api.uploadMedia("voice note", path, QString("a\"b.ogg"), QString("Audio/OGG"), options));
    EXPECT_EQ(media.id, "m9");

    // Refused once for the token: sent again, whole, with a fresh one.
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(refreshes, 1);
    const FakeRequest &request = service.requests().last();
    // A space becomes a plus sign in the query, so a real plus has to be escaped: "ov/1 +x" turns
    // into ov%2F1+%2Bx.
    EXPECT_EQ(request.path, "/v1/media?kind=voice+note&overlay=ov%2F1+%2Bx");
    EXPECT_EQ(request.header("Authorization"), "Bearer t2");
    // Unlike the pieces, this request carries no app headers; header() gives an empty optional for
    // one that was not sent.
    EXPECT_FALSE(request.header("X-App-Version"));
    EXPECT_FALSE(request.header("X-Platform"));
    ASSERT_TRUE(request.header("Content-Type"));
    EXPECT_TRUE(request.header("Content-Type")->startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(request.header("Content-Length"), QByteArray::number(request.bodyLength));

    const QByteArray body = request.body;
    // A raw quote would end the quoted file name early, so it is sent as %22.
    EXPECT_TRUE(body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"a%22b.ogg\""));
    // The media type is lowercased, and the file's bytes stand unchanged between the blank line
    // and the line break that precedes the next boundary.
    EXPECT_TRUE(body.contains("Content-Type: audio/ogg\r\n\r\n" + content(3000) + "\r\n"));
    EXPECT_TRUE(body.contains("name=\"waveform\"\r\n\r\n1,2,3\r\n"));
    EXPECT_TRUE(body.contains("name=\"duration_ms\"\r\n\r\n1500\r\n"));
    EXPECT_TRUE(body.contains("name=\"mirror\"\r\n\r\nh\r\n"));
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);

    // A second refusal is final and keeps the service's words.
    service.on("POST", "/v1/media", FakeReply::error(413, "too_large", QString("Too big")));
    const ApiException e = failure(path);
    EXPECT_EQ(e.status, 413);
    EXPECT_EQ(e.code, "too_large");
    EXPECT_EQ(e.detail, "Too big");
}

// A usable type is lowercased and may keep its parameters. No value, an empty string, a word
// without a slash and a value with a line break all fall back.
TEST_F(Upload, MediaTypeFallsBackToOctetStream)
{
    EXPECT_EQ(ApiClient::_mediaType(QString("image/JPEG")), "image/jpeg");
    EXPECT_EQ(ApiClient::_mediaType(QString("text/plain; charset=utf-8")), "text/plain; charset=utf-8");
    EXPECT_EQ(ApiClient::_mediaType(std::nullopt), "application/octet-stream");
    EXPECT_EQ(ApiClient::_mediaType(QString("")), "application/octet-stream");
    EXPECT_EQ(ApiClient::_mediaType(QString("jpeg")), "application/octet-stream");
    // Passed on as it is, the line break would start a header line of its own.
    EXPECT_EQ(ApiClient::_mediaType(QString("image/jpeg\r\nX-Evil: 1")), "application/octet-stream");
}

// These three statuses on the creation count as "no uploads in pieces here", and the same file
// then goes out as one request.
TEST_F(Upload, WithoutPiecesOnTheServiceTheFileGoesWhole)
{
    const QString path = makeFile(kThreshold);
    service.on("POST", "/v1/media", FakeReply::json(mediaAnswer("whole")));
    for (int status : {404, 405, 503}) {
        SCOPED_TRACE(status);
        service.clearRequests();
        service.on("POST", "/v1/media/uploads", FakeReply::error(status, "nope"));
        EXPECT_EQ(upload(path).id, "whole");
        EXPECT_THAT(methodsAndRoutes(), ElementsAre("POST /v1/media/uploads", "POST /v1/media"));
        // The multipart framing and fields come on top of the file, so the body is longer than the
        // file itself.
        EXPECT_GT(service.requests().last().bodyLength, kThreshold);
    }
    // Any other refusal of the creation ends the upload.
    for (int status : {400, 403, 500}) {
        SCOPED_TRACE(status);
        service.clearRequests();
        service.on("POST", "/v1/media/uploads", FakeReply::error(status, "refused"));
        const ApiException e = failure(path);
        EXPECT_EQ(e.status, status);
        EXPECT_EQ(e.code, "refused");
        // The single request would still be answered with success here, so its absence shows that
        // the client did not fall back.
        EXPECT_THAT(methodsAndRoutes(), ElementsAre("POST /v1/media/uploads"));
    }
}

// Each case spoils the second piece in another way, and each has to end with the complete content,
// after at least one wait, within the same upload.
TEST_F(Upload, APieceThatFailsIsRetriedAfterAStatusQuery)
{
    const FakeReply dropped{.dropBeforeHead = true};
    struct Case {
        const char *name;
        QList<FakeReply> replies; // given in turn to the second piece
        int refreshes;
    };
    const Case cases[] = {
        // The HTTP client itself sends again when a kept-alive connection closes before any
        // answer; a connection that keeps dropping reaches the upload's own retry.
        {"connection dropped before the answer", {dropped, dropped, dropped}, 0},
        {"connection dropped during the answer", {FakeReply{.body = "{\"received\": 1}", .dropMidBody = true}}, 0},
        {"answer later than the limit", {FakeReply{.status = 200, .body = "{}", .headDelay = 900ms}}, 0},
        {"server error", {FakeReply::error(503, "down")}, 0},
        {"busy", {FakeReply::error(409, "busy")}, 0},
        {"expired token", {FakeReply::error(401, "invalid_token")}, 1},
    };
    // Shorter than the 900 ms delay of the late answer, so that case runs into the limit; TearDown
    // restores the default.
    ApiClient::transferLimits.pieceHead = 300ms;
    const QString path = makeFile(kThreshold + 1000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        waits.clear();
        refreshes = 0;
        PiecesService pieces(service);
        // The second piece starts at offset 500,000. The first is already held by then, so the
        // status query reports 500,000 and the client sends from there again.
        pieces.failures[kPiece] = c.replies;

        EXPECT_EQ(upload(path).id, "stored-up1");
        EXPECT_EQ(pieces.held, content(kThreshold + 1000));
        // The number of waits is left open, because it depends on how many drops the HTTP client
        // absorbs by itself.
        ASSERT_FALSE(waits.isEmpty());
        EXPECT_EQ(waits.first(), 1);
        // A token refused to a piece also goes through the wait and the status query, with one
        // refresh on top. Calls without a body are repeated at once instead.
        EXPECT_EQ(refreshes, c.refreshes);
        const QList<QByteArray> routes = methodsAndRoutes();
        // One status query for each wait: the client asks where the service stands before it sends
        // a piece again.
        EXPECT_EQ(routes.count("GET /v1/media/uploads/up1"), waits.size());
        EXPECT_EQ(routes.count("POST /v1/media/uploads"), 1);
        EXPECT_TRUE(resumeEntries().isEmpty());
    }
}

TEST_F(Upload, AnOffsetMismatchMovesToTheServiceCountWithoutAWait)
{
    const QString path = makeFile(kThreshold);
    PiecesService pieces(service);
    // The service took the first piece, but its answer was lost: it says so at the next PUT.
    pieces.failures[kPiece] = {FakeReply::json(QJsonObject{{"error", "offset_mismatch"}, {"received", 2 * kPiece}}, 409)};
    // Replaces the creation handler with one that leaves held alone; the usual one would clear the
    // two pieces seeded below.
    service.on("POST", "/v1/media/uploads", [&pieces](const FakeRequest &request) {
        pieces.size = request.json().toObject().value("size").toInteger();
        return FakeReply::json(QJsonObject{{"id", "up1"}, {"chunk", kPiece}});
    });
    pieces.held = content(2 * kPiece); // as if it already held two pieces

    // The first PUT, at offset 0, is refused with a count of 1,000,000, and the next one starts
    // there. The mismatch itself tells where to go on, so neither a wait nor a status query is
    // needed.
    EXPECT_EQ(upload(path).id, "stored-up1");
    EXPECT_TRUE(waits.isEmpty());
    EXPECT_EQ(pieces.held, content(kThreshold));
    EXPECT_EQ(pieces.puts()[0].path, "/v1/media/uploads/up1?offset=0");
    EXPECT_EQ(pieces.puts()[1].path, "/v1/media/uploads/up1?offset=1000000");
}

TEST_F(Upload, UploadsThatCannotGoOnEnd)
{
    const QString interrupted = "The upload was interrupted. It will start again.";
    const QString cantReach = "Can't reach the server. Check your internet.";
    const FakeReply mismatchAtZero = FakeReply::json(QJsonObject{{"error", "offset_mismatch"}, {"received", 0}}, 409);
    struct Case {
        const char *name;
        QList<FakeReply> putReplies; // to the first piece, the last one standing
        // Without a value, the status route keeps the answer of PiecesService.
        std::optional<FakeReply> statusReply;
        int status;
        QString code;
        std::optional<QString> detail;
        // Whether the upload can still be resumed later. In the cases below the entry outlives an
        // unreachable service and an ended session, and is dropped when the service refuses the
        // piece, no longer knows the upload or gives counts that make no sense.
        bool entryKept;
        // The numbers passed to retryWait; an empty list means the upload ended without pausing.
        QList<int> waits;
    };
    const Case cases[] = {
        {"six failed retries", {FakeReply::error(503, "down")}, FakeReply::error(502, "gateway"), 0, "network_error",
         cantReach, true, {1, 2, 3, 4, 5, 6}},
        {"upload gone during a retry", {FakeReply::error(500, "oops")}, FakeReply::error(404, "not_found"), 0,
         "network_error", interrupted, false, {1}},
        {"offset mismatches without end", {mismatchAtZero}, std::nullopt, 0, "network_error", interrupted, false, {}},
        {"a count beyond the file", {FakeReply::json(QJsonObject{{"received", kThreshold + 1}})}, std::nullopt, 0,
         "network_error", interrupted, false, {}},
        {"a negative count", {FakeReply::json(QJsonObject{{"error", "offset_mismatch"}, {"received", -5}}, 409)},
         std::nullopt, 0, "network_error", interrupted, false, {}},
        {"a refusal", {FakeReply::error(400, "bad_piece", QString("No"))}, std::nullopt, 400, "bad_piece", QString("No"),
         false, {}},
        {"signed out", {FakeReply::error(401, "session_ended")}, std::nullopt, 401, "session_ended", std::nullopt, true, {}},
        {"an answer that is not an object", {FakeReply::raw(200, "[1]")}, std::nullopt, 200, "http_200", std::nullopt,
         false, {}},
    };
    const QString path = makeFile(kThreshold);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same file, so an entry kept by one of them would make the next begin
        // with a status query in place of a creation.
        QFile::remove(resumeFile());
        UploadResume::reset();
        waits.clear();
        PiecesService pieces(service);
        QList<FakeReply> replies;
        // Repeats the answers often enough that the first piece is never accepted, even where the
        // client keeps trying.
        for (int i = 0; i < 20; ++i)
            replies += c.putReplies;
        pieces.failures[0] = replies;
        // Has to follow the construction of PiecesService, which registers its own answer on this
        // route.
        if (c.statusReply)
            service.on("GET", "/v1/media/uploads/up1", *c.statusReply);

        const ApiException e = failure(path);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.detail, c.detail);
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(resumeEntries().size(), c.entryKept ? 1 : 0);
        // However the upload ends, the client must not ask the service to assemble an incomplete
        // file.
        EXPECT_EQ(service.requestsTo("/v1/media/uploads/up1/finish").size(), 0);
    }
}

TEST_F(Upload, AKeptUploadContinuesWithItsPieceSize)
{
    const QString path = makeFile(kThreshold + 10);
    {
        // The first attempt gets two pieces across, then the service stays down.
        PiecesService pieces(service, 700000);
        // Offset 1,400,000 is the third piece, after two of 700,000. Seven failures cover the
        // first try and the six retries.
        pieces.failures[1400000] = QList<FakeReply>(7, FakeReply::error(503, "down"));
        service.on("GET", "/v1/media/uploads/up1", FakeReply::error(503, "down"));
        EXPECT_EQ(failure(path).code, "network_error");
        const QJsonObject entry = resumeEntries().begin()->toObject();
        EXPECT_EQ(entry.value("id"), "up1");
        EXPECT_EQ(entry.value("chunk").toInteger(), 700000);
        EXPECT_EQ(pieces.held.size(), 1400000);

        // After a restart the next attempt at the same file asks where the service stands and
        // goes on from there, in pieces of the size the service gave.
        UploadResume::reset();
        service.clearRequests();
        // Takes over the routes, including the status route that answered 503 until now.
        PiecesService again(service, 700000);
        // The size has to equal the file's: the client drops a kept upload when the two differ, as
        // the last part of this test shows.
        again.size = kThreshold + 10;
        again.held = pieces.held;
        EXPECT_EQ(upload(path).id, "stored-up1");
        EXPECT_EQ(again.held, content(kThreshold + 10));
        EXPECT_EQ(again.created, 0);
        EXPECT_EQ(service.requests().first().method, "GET");
        EXPECT_EQ(again.puts().first().path, "/v1/media/uploads/up1?offset=1400000");
        for (const FakeRequest &put : again.puts())
            EXPECT_LE(put.bodyLength, 700000);
        // Progress counts what the service already holds, so it starts at about 0.445 and not at
        // zero.
        EXPECT_GE(progress.first(), 1400000.0 / (kThreshold + 10));
        EXPECT_TRUE(resumeEntries().isEmpty());
    }

    // A kept upload whose size the service no longer agrees with is dropped for a new one.
    const QString key = QStringList{"video", path, QString::number(kThreshold + 10),
                                    QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()), "", ""}
                            .join('|');
    UploadResume::remember(key, "up1", 700000);
    service.clearRequests();
    PiecesService third(service);
    service.on("GET", "/v1/media/uploads/up1",
               FakeReply::json(QJsonObject{{"size", 99}, {"received", 0}, {"finishing", false}}));
    EXPECT_EQ(upload(path).id, "stored-up1");
    EXPECT_EQ(third.created, 1);
    // The client first asks about the kept upload, sees 99 bytes where the file has 3,145,738, and
    // then creates another.
    EXPECT_EQ(methodsAndRoutes().mid(0, 2), (QList<QByteArray>{"GET /v1/media/uploads/up1", "POST /v1/media/uploads"}));
    EXPECT_EQ(third.held, content(kThreshold + 10));
}

// An entry 19 hours old is still good and one of 21 hours is not, so the age limit lies between
// the two.
TEST_F(Upload, TheResumeFileDropsOldAndDamagedEntries)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 hour = 3600 * 1000;
    QFile file(resumeFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{
                                 {"fresh", QJsonObject{{"id", "u1"}, {"at", double(now - 19 * hour)}, {"chunk", 1000}}},
                                 {"old", QJsonObject{{"id", "u2"}, {"at", double(now - 21 * hour)}}},
                                 {"other old", QJsonObject{{"id", "u3"}, {"at", double(now - 21 * hour)}}},
                                 {"no time", QJsonObject{{"id", "u4"}}},
                                 {"not an object", "u5"},
                             })
                   .toJson());
    // Closing writes the buffered content out, and the reset after it makes the next lookup read
    // this file.
    file.close();
    UploadResume::reset();

    const auto fresh = UploadResume::find("fresh");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->id, "u1");
    EXPECT_EQ(fresh->chunk, 1000);
    EXPECT_FALSE(UploadResume::find("old"));
    EXPECT_FALSE(UploadResume::find("no time"));
    EXPECT_FALSE(UploadResume::find("not an object"));
    // find forgot "old"; remembering drops every other old entry.
    EXPECT_TRUE(resumeEntries().contains("other old"));
    UploadResume::remember("new", "u6", 4096);
    // The entries without a time or without an object are gone as well. QJsonObject returns its
    // keys sorted, so the order here does not depend on when they were added.
    EXPECT_EQ(resumeEntries().keys(), (QStringList{"fresh", "new"}));

    // A damaged file reads as empty and is replaced by the next change.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();
    UploadResume::reset();
    EXPECT_FALSE(UploadResume::find("fresh"));
    UploadResume::remember("k", "u7", std::nullopt);
    EXPECT_EQ(resumeEntries().keys(), QStringList{"k"});
}

// The refused finish leads to a retry, and the status query then says the service is still
// assembling. The client pauses for finishingWait and finishes successfully on the second request.
TEST_F(Upload, TheFinishWaitsWhileTheServiceAssembles)
{
    const QString path = makeFile(kThreshold);
    PiecesService pieces(service);
    service.once("POST", "/v1/media/uploads/up1/finish", FakeReply::error(409, "busy"));
    service.once("GET", "/v1/media/uploads/up1",
                 FakeReply::json(QJsonObject{{"size", kThreshold}, {"received", kThreshold}, {"finishing", true}}));
    // Raised from the fixture's 10 ms so that the pause can be measured. The retry wait is zero
    // here, so the 300 ms can only come from this limit.
    ApiClient::transferLimits.finishingWait = 300ms;
    QElapsedTimer clock;
    clock.start();

    EXPECT_EQ(upload(path).id, "stored-up1");
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_THAT(waits, ElementsAre(1));
    EXPECT_EQ(service.requestsTo("/v1/media/uploads/up1/finish").size(), 2);
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
}

// Seven finish requests are the first one and six retries, the same bound as for pieces.
TEST_F(Upload, AFinishThatKeepsFailingWhileTheServiceAssemblesEnds)
{
    const QString path = makeFile(kThreshold);
    PiecesService pieces(service);
    service.on("POST", "/v1/media/uploads/up1/finish", FakeReply::error(503, "down"));
    service.on("GET", "/v1/media/uploads/up1",
               FakeReply::json(QJsonObject{{"size", kThreshold}, {"received", kThreshold}, {"finishing", true}}));

    // Every failed finish is followed by "finishing": the waits are bounded like the retries.
    const ApiException e = failure(path);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.code, "network_error");
    EXPECT_EQ(service.requestsTo("/v1/media/uploads/up1/finish").size(), 7);
    EXPECT_EQ(resumeEntries().size(), 1);

    // The entry stays, so trying again later finishes without sending the file again.
    service.clearRequests();
    service.on("POST", "/v1/media/uploads/up1/finish", FakeReply::json(mediaAnswer("stored-up1")));
    service.on("GET", "/v1/media/uploads/up1",
               FakeReply::json(QJsonObject{{"size", kThreshold}, {"received", kThreshold}, {"finishing", false}}));
    EXPECT_EQ(upload(path).id, "stored-up1");
    // The service reports every byte as received, so nothing is left to send. The count of one
    // creation below is still that of the first attempt.
    EXPECT_TRUE(pieces.puts().isEmpty());
    EXPECT_EQ(pieces.created, 1);
    EXPECT_TRUE(resumeEntries().isEmpty());
}

TEST_F(Upload, ATokenRefusedToACallWithoutBodyIsRepeatedAtOnce)
{
    const QString path = makeFile(kThreshold);
    PiecesService pieces(service);
    service.once("POST", "/v1/media/uploads", FakeReply::error(401, "invalid_token"));
    service.once("POST", "/v1/media/uploads/up1/finish", FakeReply::error(401, "invalid_token"));

    EXPECT_EQ(upload(path).id, "stored-up1");
    EXPECT_TRUE(waits.isEmpty());
    // One refresh for the creation and one for the finish; each call has its own second try.
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(service.requestsTo("/v1/media/uploads").size(), 2);
    EXPECT_EQ(service.requestsTo("/v1/media/uploads/up1/finish").size(), 2);

    // Refused again after the refresh: the upload ends with the service's refusal.
    service.once("POST", "/v1/media/uploads", FakeReply::error(401, "invalid_token"));
    service.once("POST", "/v1/media/uploads", FakeReply::error(401, "invalid_token"));
    const ApiException e = failure(path);
    EXPECT_EQ(e.status, 401);
    EXPECT_EQ(e.code, "invalid_token");
}

// Each case checks that the upload ends with UploadCancelled, ends quickly and sends nothing
// afterwards.
TEST_F(Upload, ACancelledUploadStopsAtOnceAndEndsAsCancelled)
{
    // The single request waits for an answer the service holds back; the upload in pieces
    // waits between tries; a token raised before the start sends nothing.
    enum class When { beforeStart, duringRequest, duringPause };
    const struct {
        const char *name;
        qint64 size;
        When when;
        qsizetype requests; // what the service got in all
    } cases[] = {
        {"before the start", 1000, When::beforeStart, 0},
        {"while the single request waits", 1000, When::duringRequest, 1},
        {"while the pieces pause between tries", kThreshold + 1000, When::duringPause, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        UploadResume::reset();
        QFile::remove(resumeFile());
        const auto cancel = std::make_shared<UploadCancel>();
        // The timer fires 50 ms later from the event loop, so the cancel arrives while the upload
        // is suspended and not from inside a callback it is running. The token is captured by
        // value and stays alive until then.
        const auto cancelSoon = [cancel] { QTimer::singleShot(50ms, [cancel] { cancel->cancel(); }); };
        // Longer than the 4 seconds allowed below, so an upload that waited for this answer would
        // fail the test.
        service.on("POST", "/v1/media", FakeReply{.status = 200, .body = "{}", .headDelay = 5s});
        PiecesService pieces(service);
        // The refused first piece brings on the pause. The creation and this piece are the two
        // requests expected in that case.
        pieces.failures[0] = {FakeReply::error(503, "down")};
        QMetaObject::Connection watch;
        if (c.when == When::beforeStart)
            cancel->cancel();
        // The lambda refers to cancelSoon of this round of the loop, which is why the connection
        // is cut before the round ends.
        if (c.when == When::duringRequest)
            watch = QObject::connect(&service, &FakeService::requestReceived, &service, [&] { cancelSoon(); });
        if (c.when == When::duringPause) {
            // Stays in place until TearDown, so a case added after this one would inherit the
            // 30-second pause.
            ApiClient::retryWait = [cancelSoon](int) {
                cancelSoon();
                return std::chrono::seconds(30);
            };
        }
        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(upload(makeFile(c.size), UploadOptions().withCancel(cancel)), UploadCancelled);
        EXPECT_LT(clock.elapsed(), 4000);
        QObject::disconnect(watch);
        // The condition never holds, so this spends the full 200 ms, in which a stray request
        // would still arrive and be counted.
        test::waitUntil([] { return false; }, 200ms);
        EXPECT_EQ(service.requests().size(), c.requests) << "nothing more goes out";
    }
}
