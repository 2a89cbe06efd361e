// Preparing a photo for sending. One 4000 × 3000 JPEG made at start: the app's preparePhoto (a
// background worker decodes it with its orientation applied, shrinks it to 1600 on its longer
// side and writes a JPEG at quality 80 into the outbox) beside the same work done with bare
// QImageReader, QImage::scaled and QImageWriter on the calling thread; the two should be within
// 1.2x of each other. Then the event loop's latency while ten photos are prepared at once: a
// 4 ms timer's worst lateness, which stays small because the pixel work is off the UI thread
// (the bare baseline shrinks the ten on the UI thread and shows what that would cost).
#include "media/MediaTools.h"

#include "QtBenchMain.h"
#include "support/RunTask.h"
#include "util/Detached.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace quillmar;

namespace {

// The source photo, made once: a gradient, so the encoder has real work.
const QString &sourcePhoto()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        qputenv("QUILLMAR_HOME", folder.path().toUtf8());
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x * 255 / 4000, y * 255 / 3000, (x + y) % 256);
        }
        const QString file = folder.filePath("source.jpg");
        QImageWriter writer(file, "jpeg");
        writer.setQuality(92);
        writer.write(image);
        return file;
    }();
    return path;
}

void PreparePhoto_App(benchmark::State &state)
{
    const QString source = sourcePhoto();
    for (auto _ : state) {
        const LocalAttachment photo = test::run(preparePhoto(source));
        benchmark::DoNotOptimize(photo.width);
        QFile::remove(photo.path);
    }
}
BENCHMARK(PreparePhoto_App)->Unit(benchmark::kMillisecond)->UseRealTime();

void PreparePhoto_Bare(benchmark::State &state)
{
    const QString source = sourcePhoto();
    const QString target = QDir(outboxDir()).filePath("bare.jpg");
    QDir().mkpath(outboxDir());
    for (auto _ : state) {
        QImageReader reader(source);
        reader.setAutoTransform(true);
        const QImage image = reader.read().scaledToWidth(1600, Qt::SmoothTransformation);
        QImageWriter writer(target, "jpeg");
        writer.setQuality(80);
        writer.write(image);
        benchmark::DoNotOptimize(image.width());
    }
    QFile::remove(target);
}
BENCHMARK(PreparePhoto_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worst lateness of a 4 ms repeating timer while `work` runs to its end.
qint64 worstLateness(const std::function<void(std::function<void()> done)> &work)
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(4);
    bool finished = false;
    // Every tick counts, the first one after the work too, so a blocked loop shows its gap.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last - 4);
        last = now;
        if (finished)
            loop.quit();
    });
    clock.start();
    tick.start();
    QTimer::singleShot(0, [&] { work([&] { finished = true; }); });
    loop.exec();
    return worst;
}

void EventLoopWhileTenPrepare_App(benchmark::State &state)
{
    const QString source = sourcePhoto();
    qint64 worst = 0;
    for (auto _ : state) {
        worst = std::max(worst, worstLateness([&](std::function<void()> done) {
            auto left = std::make_shared<int>(10);
            for (int i = 0; i < 10; ++i) {
                auto one = [](QString path, std::shared_ptr<int> left, std::function<void()> done) -> QCoro::Task<> {
                    const LocalAttachment photo = co_await preparePhoto(path);
                    QFile::remove(photo.path);
                    if (--*left == 0)
                        done();
                };
                startDetached(one(source, left, done), QStringLiteral("bench"));
            }
        }));
    }
    state.counters["worst_lateness_ms"] = double(worst);
}
BENCHMARK(EventLoopWhileTenPrepare_App)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void EventLoopWhileTenPrepare_OnTheUiThread(benchmark::State &state)
{
    const QString source = sourcePhoto();
    const QString target = QDir(outboxDir()).filePath("bare.jpg");
    qint64 worst = 0;
    for (auto _ : state) {
        worst = std::max(worst, worstLateness([&](std::function<void()> done) {
            for (int i = 0; i < 10; ++i)
                shrinkPhoto(source, target, 1600, 80);
            done();
        }));
    }
    QFile::remove(target);
    state.counters["worst_lateness_ms"] = double(worst);
}
BENCHMARK(EventLoopWhileTenPrepare_OnTheUiThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

QUILLMAR_QT_BENCHMARK_MAIN()
