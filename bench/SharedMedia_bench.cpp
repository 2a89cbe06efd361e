// Scrolling the shared-media grid of 600 photos (paged in from the fake service, their files in
// the media cache's folder) beside a plain QListView in icon mode over the same thumbnails, by
// the same pixel steps, in one run: frame times (median, 95th percentile) of each, target within
// 2x. A toy grid with one widget per cell (a label holding its ready-scaled thumbnail, in a plain
// scroll area) is measured beside them by the same steps, as a third figure. Run it by hand from
// the build folder.
#include "BenchAccount.h"
#include "BenchScroll.h"
#include "BenchStills.h"

#include "api/ApiClient.h"
#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "screens/media/SharedMedia.h"
#include "state/ChatStore.h"
#include "ui/ScrollPage.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QUrlQuery>

#include <cstdio>
#include <vector>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

constexpr int kItems = 600;

// Down and up twice by `step` pixels, one repaint a frame; the time of each frame in ms.
std::vector<double> scrollFrames(QScrollBar *bar, QWidget *viewport, int step)
{
    std::vector<double> times;
    for (int pass = 0; pass < 4; ++pass) {
        const bool down = pass % 2 == 0;
        for (int v = down ? 0 : bar->maximum(); down ? v <= bar->maximum() : v >= 0; v += down ? step : -step) {
            QElapsedTimer clock;
            clock.start();
            bar->setValue(v);
            viewport->repaint();
            QCoreApplication::processEvents();
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const BenchHome home;
    QApplication app(argc, argv);

    QDir().mkpath(MediaCache::folderPath());
    QList<QImage> pictures;
    QList<QByteArray> files;
    for (int i = 0; i < 3; ++i) {
        const QImage image = bench::benchStill(i, QSize(320, 240));
        pictures.append(image);
        files.append(bench::jpegOf(image));
    }
    QJsonArray all;
    for (qint64 seq = kItems; seq >= 1; --seq) {
        const QString id = QStringLiteral("sh%1").arg(seq);
        QFile file(QDir(MediaCache::folderPath()).filePath(id));
        file.open(QIODevice::WriteOnly);
        file.write(files[int(seq % 3)]);
        all.append(QJsonObject{{"chat_id", 1}, {"seq", seq}, {"sender_id", 9}, {"kind", "photo"}, {"text", ""},
                               {"client_msg_id", QStringLiteral("c%1").arg(seq)}, {"created_at", iso(baseTime())},
                               {"media", QJsonObject{{"id", id}, {"kind", "photo"}, {"width", 320}, {"height", 240}}}});
    }

    test::FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    service.on("GET", "/v1/chats/1/shared/counts", test::FakeReply::json(QJsonObject{{"media", kItems}}));
    service.on("GET", "/v1/chats/1/shared", [&all](const test::FakeRequest &request) {
        const QUrlQuery query(QUrl(request.path).query());
        const qint64 before = query.hasQueryItem("before_seq") ? query.queryItemValue("before_seq").toLongLong() : kItems + 1;
        const int limit = query.queryItemValue("limit").toInt();
        QJsonArray page;
        for (const QJsonValue &m : all)
            if (m.toObject().value("seq").toInteger() < before && page.size() < limit)
                page.append(m);
        return test::FakeReply::json(page);
    });
    ApiClient api(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    MediaCache cache;
    PhotoLoader loader(api, QDir(home.path()).filePath("photos"));
    ChatStore store(api, cache);

    ui::ScrollPage page;
    auto *section = new SharedMedia(SharedMedia::Deps{store, api, cache, loader}, 1);
    page.addSection(section);
    page.resize(420, 800);
    page.show();
    runUntil([&] { return section->hasItems("media") && !section->loading("media"); });
    while (section->more("media"))
        test::run(section->load(QStringLiteral("media"), true));
    // Every picture decoded once, as a person scrolling back over them sees them.
    QScrollBar *bar = page.scrollArea()->verticalScrollBar();
    scrollFrames(bar, page.scrollArea()->viewport(), 400);
    idleFor(500);
    const std::vector<double> shared = scrollFrames(bar, page.scrollArea()->viewport(), 40);

    QStandardItemModel model;
    const int cell = (420 - 4) / 3;
    for (int i = 0; i < kItems; ++i)
        model.appendRow(new QStandardItem(QIcon(QPixmap::fromImage(pictures[i % 3].scaled(cell, cell,
                                                   Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation))), {}));
    QListView plain;
    plain.setViewMode(QListView::IconMode);
    plain.setUniformItemSizes(true);
    plain.setIconSize(QSize(cell, cell));
    plain.setGridSize(QSize(cell + 2, cell + 2));
    plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain.setModel(&model);
    plain.resize(420, 800);
    plain.show();
    idleFor(200);
    const std::vector<double> baseline = scrollFrames(plain.verticalScrollBar(), plain.viewport(), 40);

    // The toy: a widget per cell.
    QScrollArea toy;
    auto *cells = new QWidget;
    auto *grid = new QGridLayout(cells);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    for (int i = 0; i < kItems; ++i) {
        auto *label = new QLabel;
        label->setFixedSize(cell, cell);
        label->setPixmap(QPixmap::fromImage(pictures[i % 3].scaled(cell, cell, Qt::KeepAspectRatioByExpanding,
                                                                   Qt::SmoothTransformation)));
        grid->addWidget(label, i / 3, i % 3);
    }
    toy.setWidget(cells);
    toy.resize(420, 800);
    toy.show();
    idleFor(200);
    const std::vector<double> perWidget = scrollFrames(toy.verticalScrollBar(), toy.viewport(), 40);

    const Stats a = statsOf(shared), b = statsOf(baseline), c = statsOf(perWidget);
    std::printf("shared-media grid, %d photos, %zu frames: median %.3f ms p95 %.3f ms; QListView icon mode: median "
                "%.3f ms p95 %.3f ms; ratio median %.2fx p95 %.2fx (target 2x); %d items loaded\n",
                kItems, shared.size(), a.median, a.p95, b.median, b.p95, a.median / b.median, a.p95 / b.p95,
                int(section->items("media").size()));
    std::printf("toy with a widget per cell: median %.3f ms p95 %.3f ms; ratio to QListView median %.2fx p95 %.2fx\n",
                c.median, c.p95, c.median / b.median, c.p95 / b.p95);
    return 0;
}
