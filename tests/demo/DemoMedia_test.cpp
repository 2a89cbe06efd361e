// The demo service's seeded videos and GIFs: messages carry them with their length, size, preview
// and GIF mark, and the client's media cache downloads the files and their previews from it;
// the seeded voice messages and audio tracks and an uploaded voice recording keep their length
// and levels.
#include "api/ApiClient.h"
#include "media/MediaCache.h"
#include "media/PlayQueue.h"
#include "api/TransferOptions.h"

#include "DemoHome.h"
#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// A file that can't be opened reads as empty, which the callers notice when they compare the size
// and the first bytes.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(DemoMedia, SeededPhotosVideosAndGifsDownloadThroughTheMediaCache)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    // Declared before the cache, so it is destroyed after it: locals go in reverse order.
    TemporaryHome home;

    // The notes chat carries a photo, a video and a GIF among its messages.
    const QList<ChatMessage> messages = run(api.getMessages(1, 100));
    std::optional<MediaInfo> photo, video, gif;
    for (const ChatMessage &m : messages) {
        if (!m.media)
            continue;
        // The first message of each sort is kept. A GIF has the media kind "video" too, so only
        // the animated flag separates the two; without it a GIF could be taken for the video.
        if (m.media->kind == "photo" && !photo)
            photo = m.media;
        else if (m.media->kind == "video" && !m.media->animated && !video)
            video = m.media;
        else if (m.media->kind == "video" && m.media->animated && !gif)
            gif = m.media;
    }
    // All three are dereferenced below, so the test has to stop here if one is missing.
    ASSERT_TRUE(photo && video && gif);
    EXPECT_GT(video->durationMs.value_or(0), 0);
    EXPECT_TRUE(video->hasPreview);
    EXPECT_TRUE(video->width && video->height);
    EXPECT_GT(video->size, 0);

    MediaCache cache(api);
    // Both files must open with these four bytes, since a GIF here is stored as a WebM video as
    // well.
    const QByteArray webm("\x1A\x45\xDF\xA3", 4);
    for (const MediaInfo &media : {*video, *gif}) {
        // The still first: once the whole file is known it serves as the preview too.
        const std::optional<QString> still = run(cache.get(media, true));
        ASSERT_TRUE(still);
        EXPECT_TRUE(still->endsWith(".p8"));
        // QImage finds the format from the content here, as .p8 is not an image suffix.
        EXPECT_FALSE(QImage(*still).isNull());
        const std::optional<QString> file = run(cache.get(media));
        ASSERT_TRUE(file) << media.id.toStdString();
        const QByteArray bytes = read(*file);
        // Comparing with the size the message states catches a download that was cut short.
        EXPECT_EQ(bytes.size(), media.size);
        EXPECT_TRUE(bytes.startsWith(webm)) << media.id.toStdString();
    }
    const std::optional<QString> picture = run(cache.get(*photo, true));
    ASSERT_TRUE(picture);
    EXPECT_FALSE(QImage(*picture).isNull());
}

TEST(DemoMedia, TheSharedMediaOfAChatPagesBothWaysAndMatchesItsCount)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    const QList<ChatMessage> messages = run(api.getMessages(1, 100));
    QList<qint64> media;
    // The filter goes by the message's kind, and the seqs keep the history's order, oldest first.
    // The count below covers the whole chat, so it matches only while the shared media fits in the
    // 100 messages fetched.
    for (const ChatMessage &m : messages)
        if (m.media && (m.kind == "photo" || m.kind == "video"))
            media.append(*m.seq);
    // Two are the least the test can work with: it reads media[1] and the last but one.
    ASSERT_GE(media.size(), 2) << "the notes chat has photos and videos";
    const QMap<QString, qint64> counts = run(api.sharedCounts(1));
    EXPECT_EQ(counts.value("media"), media.size());

    const QList<ChatMessage> newest = run(api.sharedMessages(1, "media", std::nullopt, 40));
    ASSERT_FALSE(newest.isEmpty());
    EXPECT_EQ(*newest.first().seq, media.last()) << "newest first, as the section shows them";
    // The next older page starts below the last item this one holds: nothing twice.
    const QList<ChatMessage> first = run(api.sharedMessages(1, "media", std::nullopt, 1));
    // The bound itself is left out. If the media had seqs 4, 9 and 12, the first page of one would
    // hold 12, and asking below 12 would give 9, the last but one.
    const QList<ChatMessage> next = run(api.sharedMessages(1, "media", *first.last().seq, 1));
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(*next.first().seq, media[media.size() - 2]);
    const QList<ChatMessage> older = run(api.sharedMessages(1, "media", media.last(), 1));
    ASSERT_EQ(older.size(), 1);
    EXPECT_EQ(*older.first().seq, media[media.size() - 2]) << "the one right below the bound";
    // The fifth argument is a lower bound and turns the order round: with 4, 9 and 12, asking
    // above 4 gives 9 first, then 12.
    const QList<ChatMessage> newer = run(api.sharedMessages(1, "media", std::nullopt, 40, media.first()));
    ASSERT_FALSE(newer.isEmpty());
    EXPECT_EQ(*newer.first().seq, media[1]) << "ascending, right above the bound";
}

TEST(DemoMedia, SeededVoiceMessagesAndAudioTracksPlayAndAVoiceUploadKeepsItsLevels)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    TemporaryHome home;

    // The notes chat carries voice messages with their length and levels, and audio tracks.
    const QList<ChatMessage> messages = run(api.getMessages(1, 100));
    std::optional<ChatMessage> voice, audio;
    for (const ChatMessage &m : messages) {
        // The play kind is used because an audio track's message has the kind "file", which alone
        // would not mark it as playable.
        if (playKindOf(m) == PlayKind::voice && !voice)
            voice = m;
        else if (playKindOf(m) == PlayKind::audio && !audio)
            audio = m;
    }
    ASSERT_TRUE(voice && audio);
    EXPECT_EQ(voice->kind, "voice");
    ASSERT_TRUE(voice->media->waveform);
    EXPECT_EQ(voice->media->waveform->size(), 40);
    // One level above 20 is enough to rule out a waveform that is all zeros.
    EXPECT_TRUE(std::any_of(voice->media->waveform->begin(), voice->media->waveform->end(), [](qint64 l) { return l > 20; }));
    EXPECT_GT(voice->media->durationMs.value_or(0), 1000);
    EXPECT_EQ(audio->kind, "file");
    EXPECT_EQ(audio->media->mime, "audio/wav");
    EXPECT_GT(audio->media->durationMs.value_or(0), 1000);

    MediaCache cache(api);
    for (const ChatMessage &m : {*voice, *audio}) {
        // The path is a local file fetched through the cache, so its bytes can be read and
        // measured directly.
        const std::optional<QString> path = run(playablePath(m, cache));
        ASSERT_TRUE(path) << m.media->id.toStdString();
        const QByteArray bytes = read(*path);
        EXPECT_EQ(bytes.size(), m.media->size);
        EXPECT_TRUE(bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE");
        // 16 kHz, 16-bit mono: the length in the message matches the samples.
        EXPECT_NEAR(double(bytes.size() - 44) / 32.0, double(*m.media->durationMs), 2.0);
    }

    // A recorded voice message goes up with its length and levels, and comes back with them.
    const QString recording = home.filePath("rec.m4a");
    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is filler and not real audio, so the length and levels that come back can only
    // be those sent in the upload options.
    file.write(QByteArray(2048, 'a'));
    // Closing flushes the bytes to disk before the upload reads the file by its path.
    file.close();
    const QList<qint64> levels{0, 5, 31, 12};
    const MediaInfo sent = run(api.uploadMedia("voice", recording, QStringLiteral("rec.m4a"), QStringLiteral("audio/mp4"),
                                               UploadOptions().withDuration(2400).withWaveform(levels)));
    EXPECT_EQ(sent.kind, "voice");
    EXPECT_EQ(sent.durationMs, 2400);
    // The whole list is compared, so the levels must return unscaled and in the same order.
    EXPECT_EQ(sent.waveform, levels);
}

TEST(DemoMedia, AQuickVideoUploadedWithItsMirrorSpansComesBackAsARoundNote)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    TemporaryHome home;
    const QString recording = home.filePath("note.mp4");
    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Filler again: no length or picture size could be read from this file.
    file.write(QByteArray(4096, 'v'));
    file.close();
    // The second span starts and ends at 3000, a number above the duration of 2500, and the upload
    // is still accepted.
    const MediaInfo sent = run(api.uploadMedia("note", recording, QStringLiteral("quick-video.mp4"), QStringLiteral("video/mp4"),
                                               UploadOptions().withDuration(2500).withMirror(QStringLiteral("0-2000,3000-3000"))));
    EXPECT_TRUE(sent.note) << "drawn as a round note";
    // No width or height was sent, so the square 480 by 480 is the service's own answer for a
    // note.
    EXPECT_EQ(sent.width, 480);
    EXPECT_EQ(sent.height, 480);
    EXPECT_EQ(sent.durationMs, 2500);
}
