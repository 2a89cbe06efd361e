// The loader of pictures by address against the fake service, over real sockets, with its files
// in a temporary folder: one fetch per address, one decoded picture per address and size, bad
// pictures that leave nothing behind, the disk cache across a restart, the token's origin, and
// local files that are read from disk, never asked of the service.
#include "media/PhotoLoader.h"

#include "api/ApiClient.h"

#include "support/FakeService.h"
#include "support/Pictures.h"
#include "support/RunTask.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeService;
using test::encoded;
using test::solid;

namespace {

// Noise does not compress: the file is about as large as the picture.
QByteArray noise(int side, quint32 seed)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate());
    return encoded(image, "PNG");
}

FakeReply picture(QByteArray bytes, QByteArray type = "image/png")
{
    return FakeReply::raw(200, std::move(bytes), std::move(type));
}

class Photos : public ::testing::Test {
protected:
    void SetUp() override { qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8()); }

    ApiClient::TokenSource tokens()
    {
        return [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t1"); };
    }
    QString folder() const { return dir.filePath("photos"); }
    QString address(const QString &route) const { return service.baseUrl() + route; }

    // Asks as a painter would, then waits for the load to end; the picture or a null one.
    static QPixmap loadedPhoto(PhotoLoader &photos, const QString &address, QSize size = {52, 52})
    {
        const QPixmap now = photos.photo(address, size);
        if (!now.isNull())
            return now;
        EXPECT_TRUE(test::waitUntil([&] { return !photos.loading(address); }, 10s));
        return photos.photo(address, size);
    }

    qint64 folderBytes() const
    {
        qint64 total = 0;
        for (const QFileInfo &file : QDir(folder()).entryInfoList(QDir::Files))
            total += file.size();
        return total;
    }

    FakeService service;
    QTemporaryDir dir;
    ApiClient api{false, nullptr, tokens()};
};

} // namespace

TEST_F(Photos, OneAddressIsFetchedOnceAndDecodedOncePerSize)
{
    service.on("GET", "/v1/media/p1", picture(solid(Qt::red, 300, 200)));
    const QString p1 = address("/v1/media/p1");
    PhotoLoader photos(api, folder());
    QSignalSpy arrived(&photos, &PhotoLoader::loaded);

    // Fifty rows show the same address before it has arrived: one fetch, one decode.
    for (int row = 0; row < 50; ++row)
        EXPECT_TRUE(photos.photo(p1, {52, 52}).isNull());
    ASSERT_TRUE(test::waitUntil([&] { return !photos.loading(p1); }, 10s));
    const QPixmap first = photos.photo(p1, {52, 52});
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(78, 52)) << "decoded no larger than needed to cover the box";
    EXPECT_EQ(first.toImage().pixelColor(39, 26), QColor(Qt::red));
    for (int row = 0; row < 50; ++row)
        EXPECT_EQ(photos.photo(p1, {52, 52}).cacheKey(), first.cacheKey()) << "one decoded picture, shared";
    EXPECT_EQ(arrived.size(), 1);
    ASSERT_EQ(service.requestsTo("/v1/media/p1").size(), 1);
    EXPECT_EQ(service.requestsTo("/v1/media/p1").first().header("Authorization"), "Bearer t1");

    // Another size is decoded again from the kept file, without another fetch.
    const QPixmap large = loadedPhoto(photos, p1, {104, 104});
    ASSERT_FALSE(large.isNull());
    EXPECT_EQ(large.height(), 104);
    EXPECT_NE(large.cacheKey(), first.cacheKey());
    EXPECT_EQ(photos.photo(p1, {52, 52}).cacheKey(), first.cacheKey());
    EXPECT_EQ(service.requestsTo("/v1/media/p1").size(), 1);
}

TEST_F(Photos, DecodedPicturesAreBoundedAndTheLeastRecentlyUsedGoesFirst)
{
    for (const char *name : {"a", "b", "c"})
        service.on("GET", QStringLiteral("/v1/media/%1").arg(name), picture(solid(Qt::cyan, 52, 52)));
    PhotoLoader::Limits limits;
    limits.memoryBytes = 25 * 1024; // two pictures of 52 × 52
    PhotoLoader photos(api, folder(), limits);
    const QString a = address("/v1/media/a"), b = address("/v1/media/b"), c = address("/v1/media/c");
    const qint64 keyA = loadedPhoto(photos, a).cacheKey();
    ASSERT_FALSE(loadedPhoto(photos, b).isNull());
    EXPECT_EQ(photos.photo(a, {52, 52}).cacheKey(), keyA); // a is used again: b is now the oldest
    ASSERT_FALSE(loadedPhoto(photos, c).isNull());

    EXPECT_EQ(photos.photo(a, {52, 52}).cacheKey(), keyA);
    EXPECT_TRUE(photos.photo(b, {52, 52}).isNull()) << "the least recently used went";
    // It comes back from its file, without another fetch.
    EXPECT_FALSE(loadedPhoto(photos, b).isNull());
    EXPECT_EQ(service.requestsTo("/v1/media/b").size(), 1);

    // A picture larger than the whole cache is a failure, not a load that starts again at every
    // paint.
    const QString big = address("/v1/media/big");
    service.on("GET", "/v1/media/big", picture(solid(Qt::cyan, 400, 400)));
    EXPECT_TRUE(loadedPhoto(photos, big, {400, 400}).isNull());
    EXPECT_TRUE(photos.photo(big, {400, 400}).isNull());
    EXPECT_FALSE(photos.loading(big));
}

TEST_F(Photos, APictureThatFailsLeavesNothingAndIsAskedForAgainOnlyAfterAWhile)
{
    // Real pictures of one bit a pixel, so the test stays small: 40 megapixels, and one just
    // over the pixel limit of this test that Qt itself would decode. Their headers' sizes are
    // refused before anything is decoded.
    const auto monochrome = [](int width, int height) {
        QImage image(width, height, QImage::Format_Mono);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        image.fill(1);
        return encoded(image, "PNG");
    };
    const QByteArray png = solid(Qt::blue, 400, 400);
    const QByteArray jpeg = solid(Qt::green, 400, 400, "JPEG");
    const struct {
        const char *name;
        FakeReply reply;
    } cases[] = {
        {"40 megapixels", picture(monochrome(8000, 5000))},
        {"over the pixel limit", picture(monochrome(1100, 1000))},
        {"a truncated PNG", picture(png.left(png.size() / 2))},
        {"a truncated JPEG", picture(jpeg.left(jpeg.size() * 2 / 3), "image/jpeg")},
        {"not a picture", picture("<html>hello</html>", "text/html")},
        {"larger than allowed", picture(noise(200, 1))},
        {"gone", FakeReply::error(404, "not_found")},
        {"a body that breaks off", FakeReply{.body = png, .dropMidBody = true}},
    };
    PhotoLoader::Limits limits;
    limits.maxBytes = 64 * 1024;
    limits.maxPixels = 1'000'000;
    limits.retryAfter = 400ms;
    PhotoLoader photos(api, folder(), limits);
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString route = QStringLiteral("/v1/media/bad%1").arg(++n);
        service.on("GET", route, c.reply);
        EXPECT_TRUE(loadedPhoto(photos, address(route)).isNull());
        const qsizetype fetched = service.requestsTo(route).size();
        EXPECT_GE(fetched, 1);
        EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(PhotoLoader::fileNameOf(address(route)))));

        // Asked again at once: nothing is fetched; after the quiet time it is tried again.
        EXPECT_TRUE(photos.photo(address(route), {52, 52}).isNull());
        EXPECT_FALSE(photos.loading(address(route)));
        EXPECT_EQ(service.requestsTo(route).size(), fetched);
        test::waitUntil([] { return false; }, 450ms);
        EXPECT_TRUE(loadedPhoto(photos, address(route)).isNull());
        EXPECT_GT(service.requestsTo(route).size(), fetched);
    }
    // The loader still works for a good picture.
    service.on("GET", "/v1/media/good", picture(png));
    EXPECT_FALSE(loadedPhoto(photos, address("/v1/media/good")).isNull());
}

TEST_F(Photos, TheDiskCacheSurvivesARestartAndStaysUnderItsCap)
{
    QList<QByteArray> files;
    for (int i = 0; i < 6; ++i) {
        files.append(noise(48, quint32(i + 10)));
        service.on("GET", QStringLiteral("/v1/media/d%1").arg(i), picture(files.last()));
    }
    PhotoLoader::Limits limits;
    limits.diskBytes = files[0].size() * 3 + files[0].size() / 2; // room for three
    {
        PhotoLoader photos(api, folder(), limits);
        for (int i = 0; i < 6; ++i)
            ASSERT_FALSE(loadedPhoto(photos, address(QStringLiteral("/v1/media/d%1").arg(i))).isNull());
        EXPECT_LE(photos.bytesOnDisk(), limits.diskBytes);
        EXPECT_LE(folderBytes(), limits.diskBytes);
        // Files are named by the hash of their address, never by the address itself.
        for (const QString &name : QDir(folder()).entryList(QDir::Files)) {
            EXPECT_EQ(name.size(), 64);
            EXPECT_FALSE(name.contains("media"));
        }
        EXPECT_TRUE(QFile::exists(QDir(folder()).filePath(PhotoLoader::fileNameOf(address("/v1/media/d5")))));
        EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(PhotoLoader::fileNameOf(address("/v1/media/d0")))));
    }
    // A fetch that never ended leaves a ".part" behind; the next run clears it.
    const QString stale = QDir(folder()).filePath(PhotoLoader::fileNameOf(address("/v1/media/x")) + ".part");
    QFile part(stale);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write("half");
    part.close();

    // After a restart the kept pictures come from disk; the evicted one is fetched again.
    service.clearRequests();
    PhotoLoader again(api, folder(), limits);
    EXPECT_TRUE(again.photo(address("/v1/media/d5"), {52, 52}).isNull()) << "decoded later, off this thread";
    const QPixmap kept = loadedPhoto(again, address("/v1/media/d5"));
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(loadedPhoto(again, address("/v1/media/d0")).isNull());
    EXPECT_EQ(service.requestsTo("/v1/media/d0").size(), 1);
    EXPECT_LE(folderBytes(), limits.diskBytes);
}

namespace {

// Sends what is asked of "https://photos.test" to a second fake service over plain loopback,
// so a picture of another origin can be watched on its way. The client still sees the https
// address and applies its rules to it.
class OtherOrigin : public QNetworkAccessManager {
public:
    explicit OtherOrigin(quint16 port) : m_port(port) {}

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *body) override
    {
        QNetworkRequest routed = request;
        if (request.url().host() == QLatin1String("photos.test")) {
            QUrl url = request.url();
            url.setScheme("http");
            url.setHost("127.0.0.1");
            url.setPort(m_port);
            routed.setUrl(url);
        }
        return QNetworkAccessManager::createRequest(op, routed, body);
    }

private:
    quint16 m_port;
};

} // namespace

TEST_F(Photos, APhotoOfAnotherOriginGoesWithoutTheToken)
{
    FakeService cdn;
    cdn.on("GET", "/u/7.png", picture(solid(Qt::yellow, 64, 64)));
    OtherOrigin network(cdn.port());
    ApiClient client(false, &network, tokens());
    PhotoLoader photos(client, folder());

    EXPECT_FALSE(loadedPhoto(photos, "https://photos.test/u/7.png").isNull());
    ASSERT_EQ(cdn.requests().size(), 1);
    EXPECT_FALSE(cdn.requests().first().header("Authorization"));

    // Plain http to another host (here the service under another name) is not fetched at all.
    const QString plain = QStringLiteral("http://localhost:%1/v1/media/p1").arg(service.port());
    service.on("GET", "/v1/media/p1", picture(solid(Qt::red, 64, 64)));
    EXPECT_TRUE(loadedPhoto(photos, plain).isNull());
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(Photos, ALocalFileIsReadFromDiskAndNeverAskedOfTheService)
{
    // The outbox copy of a photo being sent, named by its path or a file URL, and one whose copy
    // is gone already (sent and cleaned away).
    ASSERT_TRUE(QDir().mkpath(dir.filePath("outbox")));
    const QString path = dir.filePath("outbox/sending.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(solid(Qt::magenta, 80, 40));
    file.close();
    const QString gone = dir.filePath("outbox/sent.jpg");
    PhotoLoader photos(api, folder());
    QSignalSpy arrived(&photos, &PhotoLoader::loaded);
    const struct {
        const char *name;
        QString address;
        QSize size;
        bool shows;
    } cases[] = {
        {"a path", path, {40, 40}, true},
        {"a file URL", QUrl::fromLocalFile(path).toString(), {60, 60}, true},
        {"a copy that is gone", gone, {40, 40}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        arrived.clear();
        QPixmap shown = photos.photo(c.address, c.size);
        if (c.shows) {
            if (shown.isNull()) {
                // Decoded off this thread: the painter hears of it by the address it asked with.
                ASSERT_TRUE(test::waitUntil([&] { return !arrived.isEmpty(); }, 5s));
                EXPECT_EQ(arrived.first().first().toString(), c.address);
                shown = photos.photo(c.address, c.size);
            }
            ASSERT_FALSE(shown.isNull());
            const QImage image = shown.toImage();
            EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::magenta));
        } else {
            EXPECT_TRUE(test::waitUntil([&] { return photos.fileError(gone).has_value(); }, 5s));
            EXPECT_TRUE(photos.photo(c.address, c.size).isNull());
        }
    }
    EXPECT_TRUE(service.requests().isEmpty()) << service.requests().first().path.toStdString();
}
