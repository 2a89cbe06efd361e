// Stickers against the fake service: one read and one renderer per animated sticker address,
// frames that move, what gives no animation (too large, a gzip past its cap, JSON nested too
// deep) with the UI thread free meanwhile, a failed read tried again, and the shapes of still
// stickers learnt once and clamped.
#include "StickerFixture.h"

#include "config/AppConfig.h"
#include "media/LottieAnimation.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/parts/StickerView.h"

#include "support/RunTask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Scripted files are read, decoded and drawn here as chat stickers, at three levels: a bare
// LottieSticker, a StickerBox or StickerView around one sticker, and a whole message list. A test
// puts bytes or an error under a path, paints the sticker into an image, then runs the event loop
// until the cache reaches the expected state. The paint has to come before the wait, because it is
// what asks for the file. Results are read from pixels, box sizes and the number of fetches.
// Finished reads and learnt shapes outlive the sticker that asked, so the tests give each scenario
// its own path.
QImage painted(LottieSticker &sticker, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    sticker.paint(painter, QRectF(0, 0, side, side), 1);
    return image;
}

// The address stays a bare path here, while tests that build a LottieSticker directly pass
// full(path). With id and setId fixed, two of these stickers differ in nothing but address and
// emoji.
StickerInfo animated(const QString &url, const QString &emoji = "🐱")
{
    return {.id = 1, .setId = 1, .emoji = emoji, .url = url, .lottie = true};
}

} // namespace

TEST(StickerUrl, PathsGetTheServiceOriginAndFullAddressesStay)
{
    // The base has to be in place before stickerUrl() is called, since the first check expects it
    // in front of the path. The other two addresses bring their own origin and must come back
    // unchanged, with https and with plain http.
    qputenv("QUILLMAR_API_BASE", "https://api.example.test");
    EXPECT_EQ(stickerUrl("/v1/media/s1"), "https://api.example.test/v1/media/s1");
    EXPECT_EQ(stickerUrl("https://cdn.example.test/s.tgs"), "https://cdn.example.test/s.tgs");
    EXPECT_EQ(stickerUrl("http://other.test/s.webp"), "http://other.test/s.webp");
}

TEST(LottieNesting, DeepJsonIsRefusedBeforeParsingAndStringsDoNotCount)
{
    // Both texts are balanced, so depth is all that separates them: one level over the limit
    // fails, exactly the limit passes. The second is a run of braces that is not valid JSON, yet
    // it must pass, because the check measures nesting and leaves syntax to the parser.
    const QByteArray deep = QByteArray(LottieAnimation::kNestingLimit + 1, '[') + QByteArray(LottieAnimation::kNestingLimit + 1, ']');
    const QByteArray atLimit = QByteArray(LottieAnimation::kNestingLimit, '{') + QByteArray(LottieAnimation::kNestingLimit, '}');
    EXPECT_FALSE(LottieAnimation::nestsWithin(deep));
    EXPECT_TRUE(LottieAnimation::nestsWithin(atLimit));
    // Brackets inside strings, escaped quotes included, are text.
    EXPECT_TRUE(LottieAnimation::nestsWithin("{\"nm\":\"" + QByteArray(500, '[') + "\\\"" + QByteArray(500, '{') + "\"}"));
    EXPECT_TRUE(LottieAnimation::nestsWithin(kSliding));
    // The shared decoder refuses it, so custom emoji do too.
    EXPECT_FALSE(LottieAnimation::decodes(gzipped("{\"layers\":" + deep + "}")));
}

TEST_F(StickerTest, TwoStickersOfOneAddressShareOneReadAndOneRenderer)
{
    serveLottie("/files/cat.tgs", kSliding);
    // The count covers the whole process, so the test compares against the value before it rather
    // than against 1.
    const int before = LottieAnimation::liveCount();
    StickerBox first(animated("/files/cat.tgs"), &api, &photos);
    StickerBox second(animated("/files/cat.tgs"), &api, &photos);
    // Both stickers are painted before the event loop is run again, so the second asks for the
    // address while the first read is still open. That is the case where a second fetch could slip
    // in.
    painted(*first.lottie());
    painted(*second.lottie());
    ASSERT_TRUE(waitUntil([&] { return first.lottie()->composition() && second.lottie()->composition(); }, 5s));
    // These are pointers, so equality means one shared composition object and not just two equal
    // animations.
    EXPECT_EQ(first.lottie()->composition(), second.lottie()->composition());
    EXPECT_EQ(fetches("/files/cat.tgs"), 1);
    EXPECT_EQ(LottieAnimation::liveCount(), before + 1);
    // A view made later takes the finished read at once.
    StickerView later(animated("/files/cat.tgs"), 96, &api, &photos);
    later.resize(96, 96);
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    // render() paints at once, without the widget being shown. The composition is checked straight
    // after it with no wait, so it has to come from the read that is already finished.
    later.render(&image);
    EXPECT_EQ(later.art().lottie()->composition(), first.lottie()->composition());
    EXPECT_EQ(fetches("/files/cat.tgs"), 1);
    EXPECT_EQ(first.boxFor(160), QSizeF(160, 160)) << "animated stickers stay square";
}

TEST_F(StickerTest, ARealAnimationDrawsFramesThatMoveWhileShown)
{
    serveLottie("/files/slide.tgs", kSliding);
    LottieSticker sticker(&api, full("/files/slide.tgs"), "🐱");
    // Nothing has arrived yet at this first paint, so the picture holds the emoji and serves as
    // the reference that the first real frame must differ from.
    const QImage emoji = painted(sticker);
    ASSERT_TRUE(waitUntil([&] { return sticker.composition(); }, 5s));
    const QImage first = painted(sticker);
    EXPECT_NE(first, emoji);
    EXPECT_EQ(first.pixelColor(14, 32), QColor(Qt::red)) << "the square starts on the left";
    // Shown (painted) on every frame for a while: the square moves right.
    QElapsedTimer clock;
    clock.start();
    // The wait inside the loop matters as much as the paint: qWait() runs the event loop, without
    // which timers could not move the animation on between two paints.
    while (clock.elapsed() < 500) {
        painted(sticker);
        QTest::qWait(10);
    }
    const QImage later = painted(sticker);
    EXPECT_NE(later, first);
    EXPECT_NE(later.pixelColor(14, 32), QColor(Qt::red));
    // Not shown: the clock stops.
    QTest::qWait(200);
    // No paint has come for 200 ms, and nobody told the composition to stop; it has to notice by
    // itself that it is no longer drawn.
    EXPECT_FALSE(sticker.composition()->running());
}

TEST_F(StickerTest, WhatGivesNoAnimationShowsTheEmojiWithTheUiThreadFree)
{
    // Inflates past the 8 MiB cap; nests past the bound; and one byte over the file limit.
    const QByteArray bomb = gzipped(QByteArray(9 * 1024 * 1024, ' '));
    // The fields before the layers are those of an ordinary animation, so the 100,000 nested
    // brackets are the reason for the refusal.
    const QByteArray nested = gzipped("{\"v\":\"5.5.2\",\"fr\":30,\"ip\":0,\"op\":30,\"w\":64,\"h\":64,\"layers\":"
                                      + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
    // This starts as the same animation that plays in the other tests and is padded with zero
    // bytes to one byte over the limit, so size alone decides. If the gzip were 400 bytes,
    // 1,048,177 zeros would bring it to 1,048,577.
    QByteArray large = gzipped(kSliding);
    large.append(QByteArray(kStickerFileLimit + 1 - large.size(), '\0'));
    const struct {
        const char *name;
        QString path;
        QByteArray bytes;
    } cases[] = {{"gzip past its cap", "/files/bomb.tgs", bomb},
                 {"nested too deep", "/files/nested.tgs", nested},
                 {"over 1,048,576 bytes", "/files/large.tgs", large}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        serveRaw(c.path, c.bytes);
        LottieSticker sticker(&api, full(c.path), "🐱");
        const QImage emoji = painted(sticker);
        // The UI thread keeps ticking while the file is read and refused.
        qint64 worstGap = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer ticker;
        // The ticker runs on this thread, and restart() returns the time since the previous tick.
        // If refusing a file blocked the thread for 300 ms, the next tick would record a gap of at
        // least 300 and break the 250 ms bound below.
        QObject::connect(&ticker, &QTimer::timeout, [&] { worstGap = std::max(worstGap, sinceTick.restart()); });
        ticker.start(5);
        // Both halves are needed: the fetch count shows that the service was asked, and holds()
        // turning false shows that the cache has let the address go after the refusal.
        ASSERT_TRUE(waitUntil([&] { return fetches(c.path) == 1 && !LottieCache::instance().holds(full(c.path)); }, 10s));
        // A gap is recorded when the tick after it arrives, so the ticker gets a little longer to
        // close the last one.
        QTest::qWait(50);
        ticker.stop();
        EXPECT_LT(worstGap, 250);
        EXPECT_EQ(sticker.composition(), nullptr);
        EXPECT_EQ(painted(sticker), emoji) << "the emoji stays";
    }
}

TEST_F(StickerTest, AFailedReadIsTriedAgainByALaterSticker)
{
    service.once("GET", "/files/later.tgs", FakeReply::error(500, "server_error"));
    LottieSticker first(&api, full("/files/later.tgs"), "🐱");
    painted(first);
    ASSERT_TRUE(waitUntil([&] { return fetches("/files/later.tgs") == 1 && !LottieCache::instance().holds(full("/files/later.tgs")); }, 5s));
    // Painting is what asks for a file, so this second paint would raise the fetch count if the
    // failed sticker tried again.
    painted(first);
    QTest::qWait(50);
    EXPECT_EQ(fetches("/files/later.tgs"), 1) << "the sticker that failed does not ask again itself";
    EXPECT_EQ(first.composition(), nullptr);

    serveLottie("/files/later.tgs", kSliding);
    // The cache no longer holds the address, so a new sticker starts a fresh read: the second
    // fetch in all.
    LottieSticker second(&api, full("/files/later.tgs"), "🐱");
    painted(second);
    ASSERT_TRUE(waitUntil([&] { return second.composition(); }, 5s));
    EXPECT_EQ(fetches("/files/later.tgs"), 2);
}

TEST_F(StickerTest, WithoutAnApiClientOnlyTheEmojiShows)
{
    // With no client there is nothing to read through, and painting must cope with the null
    // pointer. The short wait gives a stray request time to reach the service.
    LottieSticker sticker(nullptr, full("/files/none.tgs"), "🐱");
    painted(sticker);
    QTest::qWait(50);
    EXPECT_EQ(fetches("/files/none.tgs"), 0);
}

TEST_F(StickerTest, AStillStickersShapeIsLearntOncePerAddressAndClamped)
{
    // The longer side takes the full 160 and the other follows from the ratio, held between 0.25
    // and 4. For 512 × 256 the ratio is 2, giving 160 × 80; for 1000 × 100 it is 10, used as 4,
    // giving 160 × 40.
    const struct {
        QString path;
        QSize picture;
        QSizeF box; // at size 160
    } cases[] = {{"/files/wide.png", {512, 256}, {160, 80}},
                 {"/files/ten.png", {1000, 100}, {160, 40}},   // ratio 10 is used as 4
                 {"/files/tenth.png", {100, 1000}, {40, 160}}, // ratio 0.1 as 0.25
                 {"/files/tall.png", {256, 512}, {80, 160}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        serveRaw(c.path, png(c.picture, Qt::blue));
        const StickerInfo info{.id = 2, .setId = 1, .emoji = "🙂", .url = c.path, .lottie = false};
        StickerBox box(info, &api, &photos);
        EXPECT_EQ(box.boxFor(160), QSizeF(160, 160)) << "square until the shape is known";
        // The spy exists before the paint that starts the load, so the signal cannot be missed.
        QSignalSpy reshaped(&box, &StickerBox::reshaped);
        QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        box.paint(painter, QRectF(0, 0, 160, 160), 1, Qt::black);
        ASSERT_TRUE(reshaped.wait(5000));
        EXPECT_EQ(box.boxFor(160), c.box);
        EXPECT_FALSE(box.watching());
        // The picture was decoded 160 wide (the box's side in device pixels; never enlarged), not
        // at its own size.
        EXPECT_EQ(photos.photo(full(c.path), QSize(160, 1)).width(), std::min(160, c.picture.width()));
        // Every later box of the address starts with its shape, and nothing is fetched again.
        StickerBox later(info, &api, &photos);
        EXPECT_EQ(later.boxFor(160), c.box);
        // Painting is the step that would start a load or a watch, so the checks after it show
        // that a known shape needs neither.
        later.paint(painter, QRectF(QPointF(0, 0), c.box), 1, Qt::black);
        EXPECT_FALSE(later.watching());
        EXPECT_EQ(fetches(c.path), 1);
    }
}

TEST_F(StickerTest, AStillStickerThatCannotLoadStaysSquareWithItsEmoji)
{
    service.on("GET", "/files/gone.png", FakeReply::error(404, "not_found"));
    StickerBox box({.id = 3, .setId = 1, .emoji = "🙂", .url = "/files/gone.png", .lottie = false}, &api, &photos);
    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    box.paint(painter, QRectF(0, 0, 160, 160), 1, Qt::black);
    ASSERT_TRUE(waitUntil([&] { return fetches("/files/gone.png") == 1 && !photos.loading(full("/files/gone.png")); }, 5s));
    // The second paint comes after the load has failed, which gives the box the chance to see the
    // failure and stop watching.
    box.paint(painter, QRectF(0, 0, 160, 160), 1, Qt::black);
    EXPECT_FALSE(box.watching());
    // No shape is stored for a failed address. The square below is the default for an unknown
    // shape, not one that was learnt.
    EXPECT_FALSE(stickerShape(full("/files/gone.png")));
    EXPECT_EQ(box.boxFor(160), QSizeF(160, 160));
}

TEST_F(StickerTest, PicturesOfStillAnimatedAndFallbackStickersInTheList)
{
    serveRaw("/files/still.png", png({512, 256}, QColor(0x3A, 0x7B, 0xD5)));
    serveLottie("/files/moving.tgs", kSliding);
    service.on("GET", "/files/missing.png", FakeReply::error(404, "not_found"));
    // The sequence number also sets the minute of the time and the client id, so the messages are
    // in order and each has its own key. Sender 42 is the user, as myId below says.
    auto sticker = [](qint64 seq, qint64 sender, const QString &url, bool lottie) {
        auto m = std::make_shared<ChatMessage>();
        m->chatId = 5;
        m->seq = seq;
        m->senderId = sender;
        m->clientMsgId = "c" + QString::number(seq);
        m->kind = "sticker";
        m->createdAt = Timestamp(QDateTime(QDate(2026, 1, 1), QTime(12, int(seq))));
        m->extra = QJsonObject{{"sticker", QJsonObject{{"id", seq}, {"emoji", "🐱"}, {"url", url},
                                                      {"format", lottie ? "tgs" : "webp"}}}};
        return MessagePtr(m);
    };
    Chat chat;
    chat.id = 5;
    chat.type = "private";
    MessageListView view;
    view.setChat(chat, {.myId = 42, .ticks = {}, .name = {}, .repliedTo = {}});
    view.setStickers(&api, &photos);
    view.resize(480, 900);
    view.setMessages({sticker(1, 7, "/files/still.png", false), sticker(2, 42, "/files/moving.tgs", true),
                      sticker(3, 7, "/files/missing.png", false)});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const int still = view.rows().rowOfSeq(1);
    // One wait covers three different ends: a shape learnt, an animation decoded, and a load given
    // up.
    ASSERT_TRUE(waitUntil([&] {
        return stickerShape(full("/files/still.png")) && LottieCache::instance().ready(full("/files/moving.tgs"))
               && !photos.loading(full("/files/missing.png"));
    }, 5s));
    QTest::qWait(100); // laid out again with the shape
    // Half of the list's 480 px gives the 240, and the 512 × 256 picture has ratio 2, so the
    // height is 120.
    EXPECT_NEAR(view.bubbleRect(still).height(), 120, 1) << "240 wide at ratio 2";
    QDir().mkpath("stickers");
    for (const auto &[seq, name] : {std::pair{1, "still"}, std::pair{2, "animated"}, std::pair{3, "fallback"}})
        EXPECT_TRUE(view.rowImage(view.rows().rowOfSeq(seq)).save(QString("stickers/%1.png").arg(name)));
    // A tap on a sticker asks for its set; while messages are selected it does not.
    QSignalSpy taps(&view, &MessageListView::stickerTapped);
    const QRect box = view.stickerRect(still);
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.takeFirst().at(0).value<MessagePtr>()->seq, 1);
    // The key is sender 7 and client id c3, so message 3 is selected while the click lands on
    // message 1: a selection elsewhere in the list is enough to hold the tap back.
    view.setSelectedKeys({"7:c3"});
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(taps.isEmpty());
    view.setSelectedKeys({});

    // A low list sizes stickers by its height: half of 300 is the side.
    view.resize(480, 300);
    QTest::qWait(50);
    EXPECT_NEAR(view.bubbleRect(view.rows().rowOfSeq(3)).width(), 150, 1) << "the newest, square";
}
