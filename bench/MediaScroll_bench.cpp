// Scrolling 2,000 photo messages whose files are in the media cache's folder, beside the same
// message list scrolling 2,000 text messages, by the same steps, in one run: frame times
// (median, 95th percentile) of each, target within 2x. The photos decode off the UI thread as
// they come near; every frame lets the event loop take what has arrived. Run it by hand from the
// build folder.
#include "BenchAccount.h"
#include "BenchScroll.h"
#include "BenchStills.h"

#include "api/ApiClient.h"
#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "screens/chat/parts/MediaTile.h"
#include "screens/chat/parts/MediaTiles.h"
#include "screens/chat/list/MessageList.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

// Photo `seq`: one of three sizes, its file in the cache under "ph<seq>".
ChatMessage photoMessage(qint64 seq)
{
    ChatMessage m = listMessage(seq, 3);
    m.kind = QStringLiteral("photo");
    MediaInfo media;
    media.id = QStringLiteral("ph%1").arg(seq);
    media.kind = QStringLiteral("photo");
    media.width = 320 + (seq % 3) * 80;
    media.height = 240;
    m.media = media;
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const BenchHome home;
    QApplication app(argc, argv);

    // 2,000 cached photos: small JPEGs of a few sizes, one file per media id.
    QDir().mkpath(MediaCache::folderPath());
    QList<QByteArray> pictures;
    for (int i = 0; i < 3; ++i)
        pictures.append(bench::jpegOf(bench::benchStill(i, QSize(320 + i * 80, 240))));
    QList<MessagePtr> photos;
    for (qint64 seq = 1; seq <= 2000; ++seq) {
        photos.append(std::make_shared<const ChatMessage>(photoMessage(seq)));
        QFile file(QDir(MediaCache::folderPath()).filePath(QStringLiteral("ph%1").arg(seq)));
        file.open(QIODevice::WriteOnly);
        file.write(pictures[int(seq % 3)]);
    }

    ApiClient api(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    MediaCache cache;
    PhotoLoader loader(api, QDir(home.path()).filePath("photos"));
    const Chat chat = listChat(QStringLiteral("private"));

    chat::MessageListView textList;
    const Stats text = meetingTextsScroll(textList, chat, 3);

    chat::MessageListView mediaList;
    chat::MediaTileContext context;
    context.cache = &cache;
    context.photos = &loader;
    mediaList.setMediaTiles(context);
    mediaList.setChat(chat, {.myId = 42, .ticks = {}, .name = {}, .repliedTo = {}});
    const std::vector<double> frames = scrollToTop(mediaList, photos, 20000);
    const Stats media = statsOf(frames);

    std::printf("scroll 2,000 cached photos, %zu frames: median %.3f ms p95 %.3f ms; 2,000 texts: median %.3f ms "
                "p95 %.3f ms; ratio median %.2fx p95 %.2fx (target 2x); %d tiles kept at the end\n",
                frames.size(), media.median, media.p95, text.median, text.p95, media.median / text.median,
                media.p95 / text.p95, int(mediaList.mediaTiles()->keys().size()));
    return 0;
}
