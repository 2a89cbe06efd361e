// Stickers and reactions against bare baselines, in one run:
// - 20 animated stickers shown at 60 frames a second for 3 s: the UI thread's CPU time per frame
//   (the frame clock renders each animation in place, then the view paints them) beside a view
//   painting 20 still pictures of the same size at the same rate (target: within 1.5x);
// - scrolling 2,000 message rows with stickers (still and animated, read from the fake service)
//   and reaction chips, frame times (median, 95th percentile) beside the same list of plain text
//   rows, scrolled by the same steps (target: within 2x).
// Run it by hand from the build folder.
#include "BenchScroll.h"

#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "media/LottieAnimation.h"
#include "media/PhotoLoader.h"
#include "screens/chat/list/MessageList.h"

#include "support/FakeService.h"
#include "support/MadeBytes.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace quillmar;
using namespace quillmar::bench;
using quillmar::test::FakeReply;
using quillmar::test::FakeService;
using quillmar::test::gzipped;

namespace {


// A two-second, 60-frame animation: a rounded square sliding and turning, and a circle pulsing.
QByteArray lottie(int variant)
{
    const QByteArray x = QByteArray::number(20 + variant % 5);
    return R"({"v":"5.5.2","fr":60,"ip":0,"op":120,"w":512,"h":512,"nm":"b","ddd":0,"assets":[],"layers":[
{"ddd":0,"ind":1,"ty":4,"nm":"a","sr":1,"ks":{"o":{"a":0,"k":100},
"r":{"a":1,"k":[{"t":0,"s":[0],"e":[360],"i":{"x":[0.5],"y":[0.5]},"o":{"x":[0.5],"y":[0.5]}},{"t":119,"s":[360]}]},
"p":{"a":1,"k":[{"t":0,"s":[)" + x + R"(0,256,0],"e":[400,256,0],"i":{"x":[0.5],"y":[0.5]},"o":{"x":[0.5],"y":[0.5]}},{"t":119,"s":[400,256,0]}]},
"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,
"shapes":[{"ty":"rc","d":1,"s":{"a":0,"k":[180,180]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":30},"nm":"r"},
{"ty":"fl","c":{"a":0,"k":[0.9,0.3,0.2,1]},"o":{"a":0,"k":100},"r":1,"nm":"f"}],"ip":0,"op":120,"st":0,"bm":0},
{"ddd":0,"ind":2,"ty":4,"nm":"c","sr":1,"ks":{"o":{"a":0,"k":80},"r":{"a":0,"k":0},"p":{"a":0,"k":[256,256,0]},
"a":{"a":0,"k":[0,0,0]},"s":{"a":1,"k":[{"t":0,"s":[60,60,100],"e":[120,120,100],"i":{"x":[0.5],"y":[0.5]},"o":{"x":[0.5],"y":[0.5]}},{"t":119,"s":[60,60,100]}]}},"ao":0,
"shapes":[{"ty":"el","d":1,"s":{"a":0,"k":[300,300]},"p":{"a":0,"k":[0,0]},"nm":"e"},
{"ty":"fl","c":{"a":0,"k":[0.2,0.5,0.9,1]},"o":{"a":0,"k":100},"r":1,"nm":"f"}],"ip":0,"op":120,"st":0,"bm":0}]})";
}

QByteArray png(int variant)
{
    QImage image(512, 512, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromHsv(variant * 36 % 360, 200, 230));
    painter.drawEllipse(QRect(40, 40, 432, 432));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

constexpr int kSide = 160;
constexpr int kCount = 20;

// 20 cells of kSide, five to a line.
class Grid : public QWidget {
public:
    std::vector<std::shared_ptr<LottieAnimation>> animations;
    std::vector<QImage> stills;
    Grid() { resize(5 * kSide, 4 * kSide); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < kCount; ++i) {
            const QRectF box(i % 5 * kSide, i / 5 * kSide, kSide, kSide);
            if (!animations.empty())
                painter.drawImage(box, animations[std::size_t(i)]->paintedAt(QSize(kSide, kSide)));
            else
                painter.drawImage(box, stills[std::size_t(i)]);
        }
    }
};

// The UI thread's CPU time per frame over 3 s at 60 frames a second.
double perFrame(Grid &grid)
{
    grid.show();
    if (!QTest::qWaitForWindowExposed(&grid))
        std::printf("the grid was never shown\n");
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frames, &QTimer::timeout, &grid, [&] { grid.repaint(); });
    frames.start(16);
    QTest::qWait(300); // settled
    const double start = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(3000);
    const double spent = threadCpuMs() - start;
    const double count = double(wall.elapsed()) / (1000.0 / 60);
    frames.stop();
    grid.hide();
    return spent / count;
}

MessagePtr rowMessage(qint64 seq, bool rich, const QString &base)
{
    auto m = std::make_shared<ChatMessage>(listMessage(seq, 3));
    m->text = QStringLiteral("message number %1 with a few words").arg(seq);
    if (!rich)
        return m;
    const QByteArray only = qgetenv("BENCH_ONLY"); // "stickers" or "reactions", to see each part's cost
    if (seq % 4 == 0 && only != "reactions") {
        const bool animated = seq % 8 == 0;
        const int variant = int(seq / 8 % 10);
        m->kind = QStringLiteral("sticker");
        m->text.clear();
        m->extra = QJsonObject{{"sticker", QJsonObject{{"id", seq}, {"emoji", "😀"},
                                                      {"url", base + QStringLiteral("/s/%1.%2").arg(variant).arg(animated ? "tgs" : "png")},
                                                      {"format", animated ? "tgs" : "webp"}}}};
    }
    if (only == "stickers")
        return m;
    if (seq % 3 == 0)
        m->reactions = {{"👍", seq % 7 + 1}, {"🔥", 2}, {"😂", 1}};
    if (seq % 6 == 0)
        m->myReaction = QStringLiteral("🔥");
    return m;
}

Stats scroll(chat::MessageListView &view, std::vector<double> *frames = nullptr)
{
    view.resize(480, 760);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        std::printf("the list was never shown\n");
    view.setSlid(true);
    view.scrollToBottom();
    QCoreApplication::processEvents();
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < 3000 && !view.atTop(); ++i) {
        clock.start();
        view.scrollByPixels(-40);
        view.viewport()->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (i % 25 == 0)
            QCoreApplication::processEvents(); // loads and decodes land
    }
    if (frames)
        *frames = times;
    return statsOf(times);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // 1. 20 animated stickers at 60 frames a second beside 20 still pictures.
    Grid animated;
    for (int i = 0; i < kCount; ++i)
        animated.animations.push_back(LottieAnimation::fromGzip(gzipped(lottie(i))));
    Grid still;
    for (int i = 0; i < kCount; ++i)
        still.stills.push_back(QImage::fromData(png(i)).scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const double a = perFrame(animated), s = perFrame(still);
    std::printf("20 animated stickers at 60 fps: UI thread %.3f ms a frame; 20 still pictures %.3f ms; ratio %.2fx (target 1.5x)\n",
                a, s, a / s);

    // 2. Scrolling 2,000 rows with stickers and reactions beside 2,000 plain text rows.
    FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    ClientInfo::reset();
    for (int v = 0; v < 10; ++v) {
        service.on("GET", QStringLiteral("/s/%1.tgs").arg(v), FakeReply::raw(200, gzipped(lottie(v)), "application/octet-stream"));
        service.on("GET", QStringLiteral("/s/%1.png").arg(v), FakeReply::raw(200, png(v), "image/png"));
    }
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); }};
    QTemporaryDir folder;
    PhotoLoader photos(api, folder.path());
    const Chat chat = listChat(QStringLiteral("group"));
    const chat::MessageListView::Inputs inputs{
        .myId = 42, .ticks = {}, .name = [](const ChatMessage &) { return QStringLiteral("Ann"); }, .repliedTo = {}};
    QList<MessagePtr> rich, plainRows;
    for (qint64 seq = 1; seq <= 2000; ++seq) {
        rich.append(rowMessage(seq, true, service.baseUrl()));
        plainRows.append(rowMessage(seq, false, service.baseUrl()));
    }
    // A first pass reads and decodes what the rows show; the measured pass scrolls the same way.
    Stats withStickers;
    {
        chat::MessageListView warm;
        warm.setChat(chat, inputs);
        warm.setStickers(&api, &photos);
        warm.setMessages(rich);
        scroll(warm);
        QTest::qWait(500);
    }
    {
        chat::MessageListView view;
        view.setChat(chat, inputs);
        view.setStickers(&api, &photos);
        view.setMessages(rich);
        withStickers = scroll(view);
    }
    chat::MessageListView plain;
    plain.setChat(chat, inputs);
    plain.setMessages(plainRows);
    const Stats text = scroll(plain);
    std::printf("scroll 2,000 rows: with stickers and reactions median %.3f ms p95 %.3f ms; plain text rows median %.3f ms "
                "p95 %.3f ms; ratio median %.2fx p95 %.2fx (target 2x)\n",
                withStickers.median, withStickers.p95, text.median, text.p95, withStickers.median / text.median,
                withStickers.p95 / text.p95);
    return 0;
}
