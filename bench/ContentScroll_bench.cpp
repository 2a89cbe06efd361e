// Scrolling 2,000 messages that mix voice messages, audio tracks, files and albums of three
// cached photos (with some replies quoting them), beside the same message list scrolling 2,000
// text messages, by the same steps, in one run: frame times (median, 95th percentile) of each,
// target within 2x. Run it by hand from the build folder.
#include "BenchAccount.h"
#include "BenchScroll.h"

#include "api/ApiClient.h"
#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "media/VoicePlayer.h"
#include "screens/chat/parts/ContentTiles.h"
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

// Fills only the fields that all the kinds here share. contentMessages adds the duration, waveform
// or picture size afterwards, and puts a numbered name on the tracks and reports in place of the
// one passed in.
MediaInfo mediaOf(const QString &id, const QString &kind, const QString &name, const QString &mime, qint64 size)
{
    MediaInfo media;
    media.id = id;
    media.kind = kind;
    media.name = name;
    media.mime = mime;
    media.size = size;
    return media;
}

// Voice, audio, file and album messages in turn (an album takes three messages).
QList<MessagePtr> contentMessages(int count)
{
    QList<MessagePtr> out;
    qint64 seq = 1;
    // Six values of seq make one round of eight messages: a track, a report, three photos, two
    // texts and a voice message. So a count of 2,000 is 250 full rounds, with seq running from 1
    // to 1500.
    while (out.size() < count) {
        ChatMessage m = listMessage(seq, 5);
        switch (seq % 6) {
        case 0: {
            m.kind = QStringLiteral("voice");
            m.media = mediaOf(QStringLiteral("v%1").arg(seq), "voice", "voice.m4a", "audio/mp4", 30000);
            // Durations run from 4 to 53 seconds; seq 6 gives 10000 ms.
            m.media->durationMs = 4000 + seq % 50 * 1000;
            // Forty bars between 0 and 31, shifted by seq so that neighbouring voice messages
            // differ: seq 6 starts 6, 13, 20, 27, 2.
            QList<qint64> wave;
            for (int i = 0; i < 40; ++i)
                wave << (i * 7 + seq) % 32;
            m.media->waveform = wave;
            break;
        }
        case 1:
            m.kind = QStringLiteral("file");
            m.media = mediaOf(QStringLiteral("a%1").arg(seq), "file", "Track %1.mp3", "audio/mpeg", 3'500'000);
            m.media->name = QStringLiteral("Track %1.mp3").arg(seq);
            m.media->durationMs = 185000;
            break;
        case 2:
            m.kind = QStringLiteral("file");
            m.media = mediaOf(QStringLiteral("f%1").arg(seq), "file", "report.pdf", "application/pdf", 2'500'000);
            m.media->name = QStringLiteral("Quarterly report %1.pdf").arg(seq);
            break;
        case 3:
            // The size is checked again for each photo, because the outer loop checks it only once
            // per album. With a count of 4, the album stops after two photos.
            for (int i = 0; i < 3 && out.size() < count; ++i) {
                ChatMessage photo = listMessage(seq, 5);
                photo.clientMsgId = QStringLiteral("c%1-%2").arg(seq).arg(i);
                photo.seq = seq * 10 + i;
                photo.kind = QStringLiteral("photo");
                // The ids depend only on i, so every album shows the same three pictures. They
                // must match the names of the files that main writes into the cache folder.
                photo.media = mediaOf(QStringLiteral("ph%1").arg(i), "photo", "p.jpg", "image/jpeg", 40000);
                photo.media->width = 400;
                photo.media->height = i == 0 ? 300 : 400;
                // The album key comes from seq alone, so the three photos share it and no other
                // album has it.
                photo.extra = QJsonObject{{QStringLiteral("album"), QStringLiteral("al%1").arg(seq)}};
                out.append(std::make_shared<const ChatMessage>(photo));
            }
            // The album has already appended its messages, so it moves seq on itself and skips the
            // shared append below.
            ++seq;
            continue;
        default:
            m.text = QStringLiteral("about the track above, %1").arg(seq);
            // Only seq % 6 of 4 and 5 get here, so the quoted message is a track or a report: seq
            // 4 quotes 1 and seq 5 quotes 2.
            m.replyToSeq = seq - 3;
            break;
        }
        out.append(std::make_shared<const ChatMessage>(m));
        ++seq;
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared first and so destroyed last, after the loader that is given a folder under its
    // path.
    const BenchHome home;
    QApplication app(argc, argv);

    // The album photos are cached: three small JPEGs.
    QDir().mkpath(MediaCache::folderPath());
    for (int i = 0; i < 3; ++i) {
        // The sizes repeat the width and height that contentMessages declares: 400 x 300 for the
        // first photo, 400 x 400 for the others.
        QImage image(400, i == 0 ? 300 : 400, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor::fromHsv(i * 100, 160, 220));
        painter.end();
        // The format is named because the file name has no suffix for QImage to tell it from.
        image.save(QDir(MediaCache::folderPath()).filePath(QStringLiteral("ph%1").arg(i)), "JPEG", 80);
    }
    const QList<MessagePtr> content = contentMessages(2000);

    ApiClient api(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    MediaCache cache;
    PhotoLoader loader(api, QDir(home.path()).filePath("photos"));
    VoicePlayer player;
    const Chat chat = listChat(QStringLiteral("private"));

    chat::MessageListView textList;
    const Stats text = meetingTextsScroll(textList, chat, 5);

    chat::MessageListView contentList;
    chat::ContentTileContext context;
    context.cache = &cache;
    context.photos = &loader;
    context.player = &player;
    // The cache, loader and player are passed as plain pointers, so they are declared before the
    // list and outlive it.
    contentList.setContentTiles(context);
    QHash<qint64, MessagePtr> bySeq;
    for (const MessagePtr &m : content)
        bySeq.insert(*m->seq, m);
    chat::MessageListView::Inputs inputs{.myId = 42, .ticks = {}, .name = {}, .repliedTo = {}};
    // Replies find their quoted message in this hash; a number that isn't in it gives a null
    // pointer.
    inputs.repliedTo = [&bySeq](qint64 seq) { return bySeq.value(seq); };
    contentList.setChat(chat, std::move(inputs));
    const std::vector<double> frames = scrollToTop(contentList, content, 20000);
    const Stats media = statsOf(frames);

    std::printf("scroll 2,000 voice, audio, file and album messages, %zu frames: median %.3f ms p95 %.3f ms; "
                "2,000 texts: median %.3f ms p95 %.3f ms; ratio median %.2fx p95 %.2fx (target 2x)\n",
                frames.size(), media.median, media.p95, text.median, text.p95, media.median / text.median,
                media.p95 / text.p95);
    // The exit code is 0 whatever the ratios are, so the target has to be checked by reading the
    // printed line.
    return 0;
}
