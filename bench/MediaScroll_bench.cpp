// Scrolling 2,000 photo messages whose files are in the media cache's folder, beside the same
// message list scrolling 2,000 text messages, by the same steps, in one run: frame times
// (median, 95th percentile) of each, target within 2x. The photos decode off the UI thread as
// they come near; every frame lets the event loop take what has arrived. Run it by hand from the
// build folder.
#include "api/ApiClient.h"
#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "screens/chat/MediaTile.h"
#include "screens/chat/MediaTiles.h"
#include "screens/chat/MessageList.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmar;

namespace {

struct Stats {
    double median = 0, p95 = 0;
};

Stats statsOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 95 / 100)]};
}

ChatMessage messageOf(qint64 seq, bool photo)
{
    ChatMessage m;
    m.chatId = 1;
    m.seq = seq;
    m.senderId = (seq / 3) % 2 == 0 ? 42 : 7;
    m.clientMsgId = QStringLiteral("c%1").arg(seq);
    m.createdAt = Timestamp::fromMsecs(1'700'000'000'000 + seq * 45'000);
    if (photo) {
        m.kind = QStringLiteral("photo");
        MediaInfo media;
        media.id = QStringLiteral("ph%1").arg(seq);
        media.kind = QStringLiteral("photo");
        media.width = 320 + (seq % 3) * 80;
        media.height = 240;
        m.media = media;
    } else {
        m.text = QStringLiteral("message %1 about the meeting at noon, see you soon").arg(seq);
    }
    return m;
}

// Scrolls the list from the bottom to the top in steps of 40 px; one frame per step.
std::vector<double> scroll(chat::MessageListView &view, const QList<MessagePtr> &messages, int frames)
{
    view.resize(480, 760);
    view.show();
    view.setSlid(true);
    view.setMessages(messages);
    QCoreApplication::processEvents();
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < frames && !view.atTop(); ++i) {
        clock.start();
        QCoreApplication::processEvents();
        view.scrollByPixels(-40);
        view.viewport()->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("QUILLMAR_HOME", home.path().toUtf8());
    QApplication app(argc, argv);

    // 2,000 cached photos: small JPEGs of a few sizes, one file per media id.
    QDir().mkpath(MediaCache::folderPath());
    QList<QByteArray> pictures;
    for (int i = 0; i < 3; ++i) {
        QImage image(320 + i * 80, 240, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor::fromHsv(i * 100, 160, 220));
        painter.drawEllipse(image.rect().adjusted(20, 20, -20, -20));
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        pictures.append(bytes);
    }
    QList<MessagePtr> photos, texts;
    for (qint64 seq = 1; seq <= 2000; ++seq) {
        photos.append(std::make_shared<const ChatMessage>(messageOf(seq, true)));
        texts.append(std::make_shared<const ChatMessage>(messageOf(seq, false)));
        QFile file(QDir(MediaCache::folderPath()).filePath(QStringLiteral("ph%1").arg(seq)));
        file.open(QIODevice::WriteOnly);
        file.write(pictures[int(seq % 3)]);
    }

    ApiClient api(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    MediaCache cache;
    PhotoLoader loader(api, QDir(home.path()).filePath("photos"));
    Chat chat;
    chat.id = 1;
    chat.type = "private";

    chat::MessageListView textList;
    textList.setChat(chat, {.myId = 42, .ticks = {}, .name = {}, .repliedTo = {}});
    const Stats text = statsOf(scroll(textList, texts, 4000));

    chat::MessageListView mediaList;
    chat::MediaTileContext context;
    context.cache = &cache;
    context.photos = &loader;
    mediaList.setMediaTiles(context);
    mediaList.setChat(chat, {.myId = 42, .ticks = {}, .name = {}, .repliedTo = {}});
    const std::vector<double> frames = scroll(mediaList, photos, 20000);
    const Stats media = statsOf(frames);

    std::printf("scroll 2,000 cached photos, %zu frames: median %.3f ms p95 %.3f ms; 2,000 texts: median %.3f ms "
                "p95 %.3f ms; ratio median %.2fx p95 %.2fx (target 2x); %d tiles kept at the end\n",
                frames.size(), media.median, media.p95, text.median, text.p95, media.median / text.median,
                media.p95 / text.p95, int(mediaList.mediaTiles()->keys().size()));
    return 0;
}
