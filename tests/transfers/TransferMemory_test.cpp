// Uploads and downloads stream: moving a 200 MB file raises the process's peak memory by far
// less than the file's size.
#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "api/UploadResume.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <iostream>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

namespace {

constexpr qint64 kBig = 200LL * 1024 * 1024;
constexpr qint64 kFlat = 48LL * 1024 * 1024; // what "flat" allows: buffers, not the file

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
qint64 statusBytes(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon keeps a field from matching a longer name. A line such as "VmRSS:   5124 kB" gives
    // 5124 * 1024 = 5,246,976; a field that is not found gives -1.
    const QByteArray prefix = QByteArray(field) + ":";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// The growth of the peak resident size over what is resident when it starts.
class PeakGrowth {
public:
    PeakGrowth()
    {
        // "5" resets the peak (VmHWM) to the current resident size.
        QFile clear("/proc/self/clear_refs");
        // If the reset is not possible, the peak keeps earlier highs of the process, so the growth
        // can come out too large but not too small.
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        // The write is buffered and takes effect at the latest here, so it has to come before the
        // base is read.
        clear.close();
        m_base = statusBytes("VmRSS");
    }
    // Reads the peak at the moment of the call, so take it right after the transfer, before other
    // work can raise it.
    qint64 bytes() const { return statusBytes("VmHWM") - m_base; }

private:
    qint64 m_base = 0;
};

// The fake service runs in this same process, so its memory counts towards the measured growth
// too.
class BigTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ClientInfo::reset();
        UploadResume::reset();
        // A sparse file: quick to make, read back as zeros.
        path = dir.filePath("big.bin");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kBig));
    }

    static void report(const char *what, qint64 growth)
    {
        std::cout << "peak resident growth during " << what << ": " << growth / 1024 << " KiB" << std::endl;
        ::testing::Test::RecordProperty(what, QString::number(growth / 1024).toStdString() + " KiB");
    }

    FakeService service;
    QTemporaryDir dir;
    QString path;
    // Gives the same token whether or not a refresh is asked for; the service here does not check
    // it.
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QString("t"); }};
};

} // namespace

TEST_F(BigTransfer, UploadInPiecesStreamsTheFile)
{
    qint64 held = 0;
    // The answer names no chunk, so the client uses its own piece size: 209,715,200 / 4,194,304 =
    // 50 requests.
    service.on("POST", "/v1/media/uploads", FakeReply::json(QJsonObject{{"id", "big"}}));
    service.on("PUT", "/v1/media/uploads/big", [&held](const FakeRequest &request) {
        EXPECT_EQ(QUrlQuery(QUrl(request.path).query()).queryItemValue("offset").toLongLong(), held);
        // Counts lengths instead of keeping bodies, which would spoil the measurement.
        held += request.bodyLength;
        return FakeReply::json(QJsonObject{{"received", held}});
    });
    service.on("POST", "/v1/media/uploads/big/finish",
               FakeReply::json(QJsonObject{{"id", "m"}, {"kind", "file"}, {"size", kBig}}));

    // Constructed right before the transfer, so the preparation above is part of the base and not
    // of the growth.
    const PeakGrowth peak;
    const MediaInfo media = test::run(api.uploadMedia("file", path, QString("big.bin"), std::nullopt), 60s);
    const qint64 growth = peak.bytes();
    report("upload in pieces", growth);

    EXPECT_EQ(media.id, "m");
    EXPECT_EQ(held, kBig);
    EXPECT_EQ(service.requestsTo("/v1/media/uploads/big").size(), 50); // 4 MiB pieces
    EXPECT_LT(growth, kFlat);
}

TEST_F(BigTransfer, SingleUploadStreamsTheFile)
{
    // A 404 on the creation makes the client send the whole file in one request in spite of its
    // size.
    service.on("POST", "/v1/media/uploads", FakeReply::error(404, "not_found"));
    service.on("POST", "/v1/media", FakeReply::json(QJsonObject{{"id", "m"}, {"kind", "file"}, {"size", kBig}}));

    const PeakGrowth peak;
    test::run(api.uploadMedia("file", path, QString("big.bin"), std::nullopt), 60s);
    const qint64 growth = peak.bytes();
    report("single upload", growth);

    EXPECT_GT(service.requestsTo("/v1/media").last().bodyLength, kBig);
    EXPECT_LT(growth, kFlat);
}

TEST_F(BigTransfer, DownloadStreamsTheBody)
{
    FakeReply reply;
    // The service produces the body from the repeated pattern. Its 8 bytes divide the length
    // evenly, so the file also ends with a complete "quillmar".
    reply.generatedLength = kBig;
    reply.generatedPattern = "quillmar";
    service.on("GET", "/v1/media/big", reply);
    // The test does not create the "down" directory; the download has to do that.
    const QString target = dir.filePath("down/big.bin");
    double last = 0;

    const PeakGrowth peak;
    test::run(api.download("/v1/media/big", target, [&last](double f) { last = f; }, nullptr), 60s);
    const qint64 growth = peak.bytes();
    report("download", growth);

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), kBig);
    EXPECT_EQ(file.read(16), "quillmarquillmar");
    ASSERT_TRUE(file.seek(kBig - 8));
    EXPECT_EQ(file.read(8), "quillmar");
    EXPECT_DOUBLE_EQ(last, 1.0);
    EXPECT_LT(growth, kFlat);
}
