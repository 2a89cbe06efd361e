// Panning a map over tiles already decoded in memory: a 1280 × 800 map moved 24 px a frame
// through paintMap (tile maths, the loader's memory lookups, the attribution) beside drawing the
// same pictures at the same places with bare QPainter::drawImage. The tiles come from files in a
// temporary folder named as the loader names them, so no request is made. Run it by hand; the map
// should stay within 1.5 times the bare drawing.
#include "api/ApiClient.h"
#include "media/PhotoLoader.h"
#include "widgets/MapBase.h"

#include "QtBenchMain.h"
#include "support/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quillmar;

namespace {

constexpr QSize kScreen(1280, 800);
constexpr int kStep = 24;
const QString kBase = QStringLiteral("https://tiles.bench.invalid");
const geo::LatLng kStart{51.5, -0.12};
constexpr int kZoom = 14;

struct CachedTiles {
    QTemporaryDir dir;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
    std::unique_ptr<PhotoLoader> photos;
    QHash<QString, QImage> pictures; // the same pictures for the bare drawing

    CachedTiles()
    {
        photos = std::make_unique<PhotoLoader>(api, dir.filePath("tiles"));
        QDir().mkpath(dir.filePath("tiles"));
        const QPointF middle = mercator::project(kStart, kZoom);
        const int x0 = int(middle.x() / 256) - 8, y0 = int(middle.y() / 256) - 5;
        for (int y = y0; y <= y0 + 10; ++y)
            for (int x = x0; x <= x0 + 40; ++x) {
                const QString address = tileAddress(kBase, {kZoom, x, y});
                QImage tile(256, 256, QImage::Format_RGB32);
                tile.fill(QColor::fromHsv((x * 37 + y * 11) % 360, 40, 230));
                QFile file(dir.filePath("tiles/" + PhotoLoader::fileNameOf(address)));
                file.open(QIODevice::WriteOnly);
                file.write(test::encoded(tile, "PNG"));
                pictures.insert(address, tile.convertToFormat(QImage::Format_ARGB32_Premultiplied));
            }
        // Decode every tile a pan crosses before timing.
        QImage frame(kScreen, QImage::Format_ARGB32_Premultiplied);
        for (int frameNo = 0; frameNo < 120; ++frameNo) {
            const MapCamera camera = cameraAt(frameNo);
            QElapsedTimer wait;
            wait.start();
            bool complete = false;
            while (!complete && wait.elapsed() < 3000) {
                QPainter painter(&frame);
                complete = paintMap(painter, QRectF(QPointF(), kScreen), camera, *photos, kBase, {});
                painter.end();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
        }
    }

    static MapCamera cameraAt(int frame)
    {
        const QPointF middle = mercator::project(kStart, kZoom) + QPointF((frame % 120) * kStep, 0);
        return MapCamera{mercator::unproject(middle, kZoom), kZoom, 0};
    }
};

CachedTiles &tiles()
{
    static CachedTiles cached;
    return cached;
}

void BM_MapPan(benchmark::State &state)
{
    CachedTiles &cached = tiles();
    QImage frame(kScreen, QImage::Format_ARGB32_Premultiplied);
    int frameNo = 0;
    for (auto _ : state) {
        QPainter painter(&frame);
        paintMap(painter, QRectF(QPointF(), kScreen), CachedTiles::cameraAt(frameNo++), *cached.photos, kBase, {});
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_MapPan)->Unit(benchmark::kMicrosecond);

void BM_BareTiles(benchmark::State &state)
{
    CachedTiles &cached = tiles();
    QImage frame(kScreen, QImage::Format_ARGB32_Premultiplied);
    int frameNo = 0;
    for (auto _ : state) {
        const QPointF centre = mercator::project(CachedTiles::cameraAt(frameNo++).centre, kZoom);
        const QPointF origin = centre - QPointF(kScreen.width() / 2.0, kScreen.height() / 2.0);
        QPainter painter(&frame);
        for (int y = int(std::floor(origin.y() / 256)); y * 256 < origin.y() + kScreen.height(); ++y)
            for (int x = int(std::floor(origin.x() / 256)); x * 256 < origin.x() + kScreen.width(); ++x)
                painter.drawImage(QPointF(x * 256 - origin.x(), y * 256 - origin.y()),
                                  cached.pictures.value(tileAddress(kBase, {kZoom, x, y})));
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_BareTiles)->Unit(benchmark::kMicrosecond);

} // namespace

QUILLMAR_QT_BENCHMARK_MAIN()
