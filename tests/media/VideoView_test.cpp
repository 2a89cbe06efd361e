// The full-screen video view against the fake service's media and a toy player (and one real
// Qt player on a made WebM): where the file comes from, the failure texts, playing only while
// the page is current, skips clamped at both ends with the badge timer restarted, the speed
// cycle and mute, and a page never made current that asks for nothing.
#include "media/MediaTools.h"
#include "screens/media/VideoOverlay.h"
#include "screens/media/VideoView.h"

#include "api/ApiClient.h"
#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "media/QtVideoPlayer.h"
#include "ui/Control.h"
#include "platform/FrameSink.h"
#include "ui/Tooltip.h"
#include "widgets/FrameView.h"

#include "support/FakeHaptics.h"
#include "support/FakeService.h"
#include "support/RunTask.h"
#include "support/ToyVideoPlayer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

namespace {

// A player that plays nothing: the test sets its duration and reads what the view asked.
class ToyPlayer : public test::ToyVideoPlayer {
public:
    // The 60000 handed to the base is the clip's length, which the skip test uses as the end that
    // a forward skip must not pass. The fails flag is fixed here, so whether loading succeeds is
    // settled before the view ever sees the player.
    explicit ToyPlayer(QString path, bool fails) : ToyVideoPlayer(60000), file(std::move(path)), fails(fails) {}
    // The co_return below makes this a coroutine, so the throw does not leave the call directly:
    // it is kept in the task and comes out where the view awaits it. That is how the undecodable
    // case reaches the view's error text.
    QCoro::Task<> initialise() override
    {
        if (fails)
            throw std::runtime_error("cannot decode");
        ready = true;
        co_return;
    }
    // Speed and volume store the value before emitting changed, so a listener that reads the
    // getter from its slot sees the new value, not the one before.
    void setSpeed(double value) override { rate = value; Q_EMIT changed(); }
    void setVolume(double value) override { vol = value; Q_EMIT changed(); }
    double speed() const override { return rate; }
    double volume() const override { return vol; }
    // 64 by 48 is 4:3, the same shape that videoMedia() reports. The overlay test works out its
    // pixel positions from that ratio, so changing it here moves the video's box there.
    QSize size() const override { return {64, 48}; }

    // The path the view gave to the factory, kept so that a test can tell a local file from a
    // downloaded one.
    QString file;
    bool fails = false;
    double rate = 1.0;
    double vol = 1.0;
};

MediaInfo videoMedia(const QString &id)
{
    // The media has an id but no overlay. Its size of 2048 is only a default: the progress test
    // overwrites it, because the share shown there is worked out against the stated size.
    MediaInfo media;
    media.id = id;
    media.kind = QStringLiteral("video");
    media.size = 2048;
    media.width = 64;
    media.height = 48;
    return media;
}

// A two-second 64×48 video from GStreamer's test sources: VP8 in WebM without sound, VP8 with Opus
// sound in WebM, or H.264 with AAC sound in MP4 (as phones send). None when the tool or an
// encoder is missing.
std::optional<QString> madeVideo(const QString &folder, const QString &format)
{
    // Looks through PATH and gives an empty string when the tool is absent, which becomes nullopt
    // so that the caller can skip instead of failing.
    const QString tool = QStandardPaths::findExecutable("gst-launch-1.0");
    if (tool.isEmpty())
        return std::nullopt;
    const bool mp4 = format == "mp4";
    const QString path = QDir(folder).filePath("made-" + format + (mp4 ? ".mp4" : ".webm"));
    // 20 frames at 10 per second make the two seconds. The bounded count also ends the stream by
    // itself, which lets the muxer finish the file and the process exit.
    QStringList args = {"-q", "-e", "videotestsrc", "num-buffers=20", "pattern=ball", "!",
                        "video/x-raw,width=64,height=48,framerate=10/1", "!"};
    // The muxer is named mux so that the sound branch, appended further down, can link into it as
    // "mux." after the video branch has already been closed by the filesink.
    args += mp4 ? QStringList{"x264enc", "!", "h264parse", "!", "mp4mux", "name=mux"}
                : QStringList{"vp8enc", "!", "webmmux", "name=mux"};
    args += {"!", "filesink", "location=" + path};
    // 20 buffers of 4800 samples are 96000 samples: two seconds at 48 kHz, slightly more at 44.1
    // kHz, so sound and picture end at about the same time. Plain "webm" is the one format left
    // silent.
    if (format != "webm")
        args += {"audiotestsrc", "num-buffers=20", "samplesperbuffer=4800", "!", "audioconvert", "!",
                 mp4 ? "voaacenc" : "opusenc", "!", "mux."};
    QProcess process;
    process.start(tool, args);
    // waitForFinished() is false both when the tool could not start and when 30 seconds pass. A
    // missing encoder makes the pipeline exit with a non-zero code, so it ends in nullopt as well.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::nullopt;
    return path;
}

// Shared setup for the view tests. Member order matters: api must exist before cache and photos,
// which are built from it, and it is destroyed after them. Views are locals of the tests, so they
// are gone before the members they refer to.
class VideoViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment is switched to the temporary home and the fake service before a test
        // builds its first view. The fallback handler notes the path and answers 500, so in a test
        // that registers no route an empty asked list means that nothing was requested.
        previousHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        service.otherwise([this](const FakeRequest &request, FakeService::Answer answer) {
            asked.append(request.path);
            answer(FakeReply::error(500, "down"));
        });
    }
    void TearDown() override { qputenv("QUILLMAR_HOME", previousHome); }
    static ApiClient::TokenSource tokens()
    {
        // Static because it is called from api's member initialiser. It hands out the same token
        // whatever the flag says, so requests carry a token without a sign-in.
        return [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t1"); };
    }
    std::unique_ptr<VideoView> view(bool failing = false)
    {
        // The factory notes the raw pointer before ownership moves to the view. Entries in players
        // therefore dangle once their view is gone; the tests use the list only for its size and
        // reach a living player through toy().
        auto made = std::make_unique<VideoView>(cache, photos, [this, failing](const QString &path) {
            auto player = std::make_unique<ToyPlayer>(path, failing);
            players.append(player.get());
            return std::unique_ptr<VideoPlayer>(std::move(player));
        });
        // The skip test's click points are fractions of this width: 80 of 400 is 20 %, 360 is 90 %
        // and 200 is the middle.
        made->resize(400, 300);
        return made;
    }
    // The cast holds only for views made by view(), whose factory builds a ToyPlayer, and only
    // once controller() is not null. Wait for the controller before calling it.
    ToyPlayer &toy(VideoView &view) { return *static_cast<ToyPlayer *>(view.controller()); }
    QString localFile()
    {
        // The file is closed, and so flushed, when the local QFile goes out of scope, before the
        // path is used. Repeated calls rewrite the same file.
        const QString path = home.filePath("local.webm");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not decoded by the toy");
        return path;
    }
    std::unique_ptr<VideoView> ready(bool active = true)
    {
        auto shown = view();
        VideoView::Inputs inputs;
        inputs.path = localFile();
        inputs.active = active;
        shown->setInputs(inputs);
        // The player appears asynchronously, after initialise() has finished. EXPECT is used
        // because gtest's ASSERT needs a function returning void, so after a timeout the test goes
        // on with a null controller.
        EXPECT_TRUE(test::waitUntil([&] { return shown->controller() != nullptr; }));
        return shown;
    }

    QTemporaryDir home;
    QByteArray previousHome;
    FakeService service;
    ApiClient api{false, nullptr, tokens()};
    MediaCache cache{api};
    PhotoLoader photos{api, home.filePath("photos")};
    QStringList asked;
    QList<ToyPlayer *> players;
};

} // namespace

TEST_F(VideoViewTest, ALocalFilePlaysBeforeTheCacheAndFailuresShowTheirTexts)
{
    {
        auto shown = view();
        VideoView::Inputs inputs;
        // Both a media record and a path are given. The player must receive the path, and no
        // request for v1 may reach the fallback handler.
        inputs.media = videoMedia("v1");
        inputs.path = localFile();
        inputs.active = true;
        shown->setInputs(inputs);
        ASSERT_TRUE(test::waitUntil([&] { return shown->controller() != nullptr; }));
        EXPECT_EQ(toy(*shown).file, *inputs.path);
        EXPECT_TRUE(toy(*shown).playing());
        EXPECT_TRUE(asked.isEmpty()) << "the cache is never asked for a local file";
    }
    struct Case {
        const char *name;
        std::optional<int> status; // the media download's answer; none: no media at all
        bool decodes;
        QString text;
    };
    const Case cases[] = {
        {"no media", std::nullopt, true, "Video not available"},
        {"gone", 410, true, "This video is no longer available. Ask for it to be sent again."},
        {"failed download", 403, true, "Couldn't download the video"},
        {"undecodable", 200, false, "This video can't be played on this computer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The status names the media, so each download has its own route and cache entry: m410,
        // m403 and m200. Without a status the inputs carry neither media nor path, and the view
        // has nothing to load.
        const QString id = QString("m%1").arg(c.status.value_or(0));
        if (c.status)
            service.on("GET", "/v1/media/" + id,
                       *c.status == 200 ? FakeReply::raw(200, "webm bytes", "video/webm")
                                        : FakeReply::error(*c.status, "no"));
        // In the 200 row the download succeeds and it is the player's initialise() that throws,
        // which separates "can't be played" from "Couldn't download".
        auto shown = view(!c.decodes);
        VideoView::Inputs inputs;
        if (c.status)
            inputs.media = videoMedia(id);
        inputs.active = true;
        shown->setInputs(inputs);
        ASSERT_TRUE(test::waitUntil([&] { return shown->error().has_value(); }));
        EXPECT_EQ(*shown->error(), c.text);
        EXPECT_EQ(shown->controller(), nullptr);
    }
}

TEST_F(VideoViewTest, ADownloadShowsItsShareOfTheSizeUntilThePlayerTakesIt)
{
    // 20 pieces of 2,000 bytes, one every 40 ms.
    FakeReply slow = FakeReply::raw(200, QByteArray(40000, 'v'), "video/webm");
    slow.chunkSize = 2000;
    slow.chunkDelay = std::chrono::milliseconds(40);
    service.on("GET", "/v1/media/slow", slow);
    auto shown = view();
    VideoView::Inputs inputs;
    inputs.media = videoMedia("slow");
    // Must equal the body's length, since the text names this size and the share is measured
    // against it: one piece of 2000 is 5 %.
    inputs.media->size = 40000;
    inputs.active = true;
    shown->setInputs(inputs);
    // The formatted size is escaped because it may hold characters such as a dot that mean
    // something else in a pattern.
    const QRegularExpression form(QStringLiteral("^(\\d+)%  of ") + QRegularExpression::escape(formatBytes(40000)) + "$");
    QList<int> seen;
    // The predicate doubles as a sampler: on each poll it notes the percentage if it differs from
    // the last one noted. A share that jumped back would be kept too, and the sorted check below
    // would catch it.
    ASSERT_TRUE(test::waitUntil([&] {
        const QRegularExpressionMatch match = form.match(shown->progressText());
        if (match.hasMatch() && (seen.isEmpty() || seen.last() != match.captured(1).toInt()))
            seen.append(match.captured(1).toInt());
        return shown->controller() != nullptr;
    }, 10s));
    // The share grew while the bytes came and stops showing once the file is the player's.
    ASSERT_GE(seen.size(), 2);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.last(), seen.first());
    EXPECT_LE(seen.last(), 100);
    EXPECT_TRUE(shown->progressText().isEmpty());
}

TEST_F(VideoViewTest, TheEditorsDrawingLiesOverTheVideo)
{
    QImage red(32, 24, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    service.on("GET", "/v1/media/ov1", FakeReply::raw(200, png, "image/png"));
    auto shown = view();
    VideoView::Inputs inputs;
    inputs.media = videoMedia("v9");
    inputs.media->overlay = QStringLiteral("/v1/media/ov1");
    inputs.path = localFile();
    inputs.active = true;
    shown->resize(600, 300); // the 4:3 video's box: 400 wide in the middle
    shown->setInputs(inputs);
    shown->show();
    ASSERT_TRUE(test::waitUntil([&] { return shown->overlay().file().has_value(); }, 5s));
    // A predicate that is never true simply runs the event loop for 50 ms, giving the overlay time
    // to be decoded and painted after its file arrived.
    test::waitUntil([] { return false; }, 50ms);
    const QImage shot = shown->grab().toImage();
    // In 600 by 300 the 4:3 box spans x from 100 to 500, so x = 150 lies inside it and x = 50 in
    // the band beside it.
    EXPECT_EQ(QColor(shot.pixel(150, 80)), QColor(Qt::red)); // clear of the play button and bar
    // Outside the video's box nothing is drawn over.
    EXPECT_NE(QColor(shot.pixel(50, 80)), QColor(Qt::red));
}

TEST_F(VideoViewTest, APageNeverMadeCurrentAsksForNothingAndLeavingPausesInPlace)
{
    auto idle = view();
    VideoView::Inputs inputs;
    inputs.media = videoMedia("v9");
    idle->setInputs(inputs);
    // Gives an unwanted load time to start; checking at once would pass even if the view asked a
    // moment later.
    QTest::qWait(50);
    EXPECT_FALSE(idle->started());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(players.isEmpty());

    auto shown = ready();
    ToyPlayer &player = toy(*shown);
    ASSERT_TRUE(player.playing());
    player.seek(12000);
    // Starts from the view's own inputs and changes only active, so the same file stays set and
    // the effect seen is that of leaving the page.
    VideoView::Inputs left = shown->inputs();
    left.active = false;
    shown->setInputs(left);
    EXPECT_FALSE(player.playing());
    left.active = true;
    shown->setInputs(left);
    EXPECT_FALSE(player.playing()) << "coming back does not resume";
    EXPECT_EQ(player.position(), 12000);
    // The idle view added no player and the second activation built none, so the single entry
    // belongs to ready().
    EXPECT_EQ(players.size(), 1) << "loading happens once per view";
}

TEST_F(VideoViewTest, SkipsClampAtBothEndsAndRestartTheBadgeTimer)
{
    test::HapticsScope haptics;
    // The badge time is a static shared by all views, so it is shortened for this test and put
    // back at the end.
    const auto saved = VideoView::skipBadgeTime;
    VideoView::skipBadgeTime = 300ms;
    auto shown = ready();
    shown->show();
    ToyPlayer &player = toy(*shown);
    player.seek(4000);
    // A double click at 20 % of the width skips back, at 90 % forward, in the middle toggles.
    QTest::mouseDClick(shown.get(), Qt::LeftButton, {}, QPoint(80, 150));
    EXPECT_EQ(player.position(), 0) << "not below zero";
    EXPECT_EQ(shown->skipShown(), -1);
    player.seek(55000);
    QTest::mouseDClick(shown.get(), Qt::LeftButton, {}, QPoint(360, 150));
    EXPECT_EQ(player.position(), 60000) << "not past the end";
    EXPECT_EQ(shown->skipShown(), 1);
    QTest::qWait(200);
    // The forward badge would run out 300 ms after its skip. This skip comes at 200 ms and the
    // check at about 400 ms: had the old timer kept running, the badge would already be 0.
    shown->skip(-1);
    QTest::qWait(200);
    EXPECT_EQ(shown->skipShown(), -1) << "the second skip restarted the timer";
    EXPECT_TRUE(test::waitUntil([&] { return shown->skipShown() == 0; }, 1s));
    // Two skipping double clicks and one direct skip() make three. The count is read before the
    // double click in the middle, which is a toggle and not a skip.
    EXPECT_EQ(haptics.fake->clicks, 3);
    const bool wasPlaying = player.playing();
    QTest::mouseDClick(shown.get(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_NE(player.playing(), wasPlaying);
    VideoView::skipBadgeTime = saved;
}

TEST_F(VideoViewTest, SpeedCyclesFromAnySpeedAndSoundMutes)
{
    auto shown = ready();
    ToyPlayer &player = toy(*shown);
    struct Case {
        double from, to;
        QString label;
    };
    // The cycle is 1, 1.5, 2 and back to 1. A speed outside it, such as 1.25, goes to 1 and not to
    // the next higher step.
    for (const Case &c : {Case{1.0, 1.5, "1.5×"}, Case{1.5, 2.0, "2×"}, Case{2.0, 1.0, "1×"}, Case{1.25, 1.0, "1×"}}) {
        player.setSpeed(c.from);
        shown->nextSpeed();
        EXPECT_DOUBLE_EQ(player.speed(), c.to) << c.from;
        EXPECT_EQ(VideoView::speedLabel(player.speed()), c.label);
    }
    auto *sound = shown->findChild<ui::Control *>("video-sound");
    ASSERT_NE(sound, nullptr);
    shown->toggleSound();
    EXPECT_EQ(player.volume(), 0);
    // The tooltip names what the next press will do, not the present state: muted shows "Sound
    // on".
    EXPECT_EQ(ui::Tooltip::textOf(sound), "Sound on");
    shown->toggleSound();
    EXPECT_EQ(player.volume(), 1);
    EXPECT_EQ(ui::Tooltip::textOf(sound), "Sound off");
}

TEST_F(VideoViewTest, TheQtPlayerPlaysMadeVideosWithoutASoundDeviceAndACutFileFails)
{
    std::optional<QString> first;
    for (const QString format : {"webm", "webm-opus", "mp4"}) {
        SCOPED_TRACE(format.toStdString());
        const std::optional<QString> path = madeVideo(home.path(), format);
        if (!path)
            GTEST_SKIP() << "gst-launch-1.0 could not make a " << format.toStdString() << " video";
        // Keeps the path of the first format made; later rounds leave it unchanged. It is set by
        // the time the loop is over, because a format that cannot be made ends the whole test
        // there.
        first = first.value_or(*path);
        VideoView shown(cache, photos, makeQtVideoPlayer);
        shown.resize(320, 240);
        VideoView::Inputs inputs;
        inputs.path = path;
        inputs.active = true;
        shown.setInputs(inputs);
        // Waits for either outcome, so a player that fails is reported at once with its text and
        // does not use up the 15 seconds.
        ASSERT_TRUE(test::waitUntil([&] { return shown.controller() || shown.error(); }, 15s));
        ASSERT_FALSE(shown.error()) << shown.error()->toStdString();
        VideoPlayer &player = *shown.controller();
        ASSERT_TRUE(test::waitUntil([&] { return !player.frame().isNull(); }, 10s)) << "a frame arrives";
        EXPECT_FALSE(shown.frameView()->currentFrame().isNull());
        // The duration is checked as well because a player that has not started is also not
        // playing; only both together stand for a clip that ran to its end.
        ASSERT_TRUE(test::waitUntil([&] { return player.duration() > 0 && !player.playing(); }, 15s)) << "it ends";
        player.play();
        EXPECT_TRUE(test::waitUntil([&] { return player.playing() && player.position() < player.duration(); }, 5s))
            << "playing from the end starts again";
    }
    // The first file cut short cannot be played.
    QFile whole(*first);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString cut = home.filePath("cut.webm");
    QFile part(cut);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    // 120 bytes keep the beginning of the container but no playable video. The file is closed
    // before the view opens it, so the player finds those bytes on disk.
    part.write(whole.read(120));
    part.close();
    VideoView truncated(cache, photos, makeQtVideoPlayer);
    VideoView::Inputs inputs;
    inputs.path = cut;
    inputs.active = true;
    truncated.setInputs(inputs);
    ASSERT_TRUE(test::waitUntil([&] { return truncated.error().has_value(); }, 20s));
    EXPECT_EQ(*truncated.error(), "This video can't be played on this computer");
}
