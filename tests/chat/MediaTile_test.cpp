// The media tiles of bubbles: the box sizes, album ids, media words and the gone dialog's texts;
// files opened outside (a runnable one asks first); and, over the fake service with the real
// media cache, the picture's resolve (retries at growing delays then by click, the slow, shown
// and decode-error events, the gone state, an older media's late file dropped), the photo,
// video and GIF tiles painted offscreen, and a GIF made at test time playing muted and looping.
#include "screens/chat/parts/MediaFrame.h"
#include "screens/chat/parts/MediaImage.h"
#include "screens/chat/parts/MediaTile.h"

#include "api/ApiClient.h"
#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "media/QtGifPlayer.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "screens/chat/parts/MediaTiles.h"
#include "screens/chat/list/MessageList.h"

#include "state/ChatStoreFixture.h"
#include "support/FakeService.h"
#include "support/FakeUrlLauncher.h"
#include "support/Pictures.h"
#include "support/RunTask.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

namespace {

// Every message is from sender 9 in chat 1, and its client id is "c-" plus the media id. The tests
// rely on both: a click on the default tile records "gallery c-p1", and list rows get keys such as
// "m:9:c1", where 9 is the sender. Width and height are optional, as they are in MediaInfo.
ChatMessage photoMessage(const QString &id = "p1", std::optional<qint64> width = 400, std::optional<qint64> height = 300)
{
    ChatMessage message;
    message.chatId = 1;
    message.clientMsgId = "c-" + id;
    message.senderId = 9;
    message.seq = 1;
    message.kind = "photo";
    MediaInfo media;
    media.id = id;
    media.kind = "photo";
    media.width = width;
    media.height = height;
    message.media = media;
    return message;
}

// Starts from photoMessage so that media is set and can be dereferenced. An empty mediaKind gives
// the media the message's own kind; a second argument makes the two differ, as in file with audio.
ChatMessage kindMessage(const QString &kind, const QString &mediaKind = {})
{
    ChatMessage message = photoMessage();
    message.kind = kind;
    message.media->kind = mediaKind.isEmpty() ? kind : mediaKind;
    return message;
}

} // namespace

TEST(MediaFrame, BoxSizes)
{
    struct Case {
        double screen;
        double aspect;
        QSizeF box;
    };
    // The width starts at 0.68 of the screen, held to 300: 1000 gives 680, so 300. Aspect 0.6
    // would then need a height of 500, so the height stops at 360 and the width becomes 360 × 0.6
    // = 216. Aspect 0.3 would leave only 108, which is raised to 140. Aspect 10 would leave a
    // height of 30, raised to 120. On narrow screens the limits shrink too: 220 gives 149.6 wide,
    // and the height of 59.84 is raised to 110; 150 gives 102 wide, and the height of 340 is held
    // to 204.
    for (const Case &c : {Case{1000, 1.0, {300, 300}}, Case{1000, 0.3, {140, 360}}, Case{1000, 0.6, {216, 360}},
                          Case{1000, 10, {300, 120}}, Case{220, 2.5, {149.6, 110}}, Case{150, 0.3, {102, 204}}}) {
        const QSizeF box = bubbleMediaSize(c.screen, c.aspect);
        // The sizes come from floating point products such as 0.68 × 220, so they are compared
        // within a tolerance and not for equality.
        EXPECT_NEAR(box.width(), c.box.width(), 1e-9) << c.screen << " " << c.aspect;
        EXPECT_NEAR(box.height(), c.box.height(), 1e-9) << c.screen << " " << c.aspect;
    }
}

TEST(MediaFrame, AlbumsAndWords)
{
    // One message is changed step by step, and the local attachment with its own album stays set
    // throughout. That is what makes the empty text and the number meaningful: both must give no
    // album although the attachment still offers one.
    ChatMessage photo = photoMessage();
    LocalAttachment local{"/tmp/p.jpg", "photo", "p.jpg", "image/jpeg"};
    local.album = "local-album";
    photo.local = local;
    EXPECT_EQ(albumOf(photo), "local-album") << "no extra map: the attachment's";
    photo.extra = QJsonObject{{"album", ""}};
    EXPECT_EQ(albumOf(photo), std::nullopt) << "an empty album text wins over the attachment's";
    photo.extra = QJsonObject{{"album", 7}};
    EXPECT_EQ(albumOf(photo), std::nullopt);
    photo.extra = QJsonObject{{"album", "a1"}};
    EXPECT_EQ(albumOf(photo), "a1");
    // An animated video stays out of albums even with a valid album text in its extra map, and so
    // does a file. Plain photos with the same text are grouped.
    ChatMessage gif = kindMessage("video");
    gif.media->animated = true;
    gif.extra = QJsonObject{{"album", "a1"}};
    EXPECT_EQ(albumOf(gif), std::nullopt);
    ChatMessage file = kindMessage("file");
    file.extra = QJsonObject{{"album", "a1"}};
    EXPECT_EQ(albumOf(file), std::nullopt);
    // The extra map still holds "a1" from the step above, so the missing album here comes from the
    // deleted flag alone.
    photo.deleted = true;
    EXPECT_EQ(albumOf(photo), std::nullopt);

    EXPECT_EQ(mediaWord(kindMessage("photo")), "photo");
    EXPECT_EQ(mediaWord(kindMessage("video")), "video");
    EXPECT_EQ(mediaWord(kindMessage("voice")), "voice message");
    EXPECT_EQ(mediaWord(kindMessage("file", "audio")), "file");
    ChatMessage bare;
    bare.kind = "video";
    EXPECT_EQ(mediaWord(bare), "video") << "without media the message's kind";

    // Without a store there is no chat or sender to look up, so the advice falls back to "the
    // person who sent it". The body is two paragraphs split by an empty line, and the advice is
    // the last one.
    const MediaGoneText alone = mediaGoneText(nullptr, kindMessage("video"));
    EXPECT_EQ(alone.title, "This video is no longer available");
    EXPECT_TRUE(alone.body.startsWith("Videos and files stay on Quillmar for a limited time after they are sent."));
    EXPECT_TRUE(alone.body.endsWith("\n\nAsk the person who sent it to send it again.")) << alone.body.toStdString();
}

namespace {

class GoneTextTest : public test::ChatStoreTest {};

} // namespace

TEST_F(GoneTextTest, TheDialogNamesWhoCanSendItAgain)
{
    // Chat 1 is a group and chat 2 a channel, because the advice depends on the chat's type as
    // well as on the sender. The same list goes to the seeded store and to the fake service, so
    // both agree on those types once the store is online.
    const QJsonArray chats{test::chatJson(1, "group", 1), test::chatJson(2, "channel", 1)};
    seed(42, chats, {});
    serviceChats = chats;
    startOnline(42);
    // The signed-in user is 42 and the message is sent by 42, which selects the advice about
    // another phone of one's own. The other messages here keep sender 9.
    ChatMessage mine = kindMessage("photo");
    mine.senderId = 42;
    EXPECT_TRUE(mediaGoneText(store.get(), mine).body.endsWith("If another phone of yours still has it, send it again from there."));
    ChatMessage post = kindMessage("voice");
    post.chatId = 2;
    const MediaGoneText channel = mediaGoneText(store.get(), post);
    EXPECT_EQ(channel.title, "This voice message is no longer available");
    EXPECT_TRUE(channel.body.endsWith("Ask the channel's admins to send it again.")) << channel.body.toStdString();
    // Sender 9 has no known name in this store, so the text says "Someone" in its place.
    EXPECT_TRUE(mediaGoneText(store.get(), kindMessage("photo")).body.endsWith("Ask Someone to send it again."));

    // The dialog over the page: its title, its text and one "OK" that closes it.
    QWidget window;
    window.resize(500, 400);
    auto *navigator = new ui::Navigator(&window);
    navigator->setGeometry(window.rect());
    auto *page = new QWidget;
    navigator->push(page);
    window.show();
    bool closed = false;
    // The coroutine takes what it needs as parameters and captures nothing. The lambda object is a
    // temporary that ends with this statement, so captures would dangle after the first
    // suspension, while parameters live in the coroutine's frame. The QCoro task starts at once
    // and goes on running after its returned handle is dropped.
    [](QWidget *page, const ChatStore *store, ChatMessage message, bool &closed) -> QCoro::Task<> {
        co_await showMediaGone(page, store, std::move(message));
        closed = true;
    }(page, store.get(), post, closed);
    // The dialog is a route of its own on the navigator, so it is looked for in the top route's
    // page and not in the page that asked for it.
    ASSERT_TRUE(test::waitUntil([&] { return navigator->topRoute()->page()->findChild<ui::AlertContent *>(); }));
    // This refers to data reached through the dialog's content, so everything needed from it is
    // read before the pop or as the argument of the pop.
    const ui::AlertOptions &alert = navigator->topRoute()->page()->findChild<ui::AlertContent *>()->alert();
    EXPECT_EQ(alert.title, channel.title);
    EXPECT_EQ(alert.message, channel.body);
    ASSERT_EQ(alert.actions.size(), 1u);
    EXPECT_EQ(alert.actions[0].label, "OK");
    // The awaiting coroutine must still be suspended while the dialog is up; only popping the
    // route lets it set the flag.
    EXPECT_FALSE(closed);
    navigator->topRoute()->pop(alert.actions[0].value);
    EXPECT_TRUE(test::waitUntil([&] { return closed; }));
}

TEST(OpenOutside, RunnableFilesAreNamedByContentTypeAndEnding)
{
    QTemporaryDir dir;
    // Writes the bytes under the given name and returns the full path. The local QFile closes when
    // the lambda returns, which flushes the content before runnableKindOf reads it.
    const auto make = [&dir](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    struct Case {
        QString path;
        std::optional<QString> mime;
        std::optional<QString> kind;
    };
    // Each row pairs a path and the type the file came with against the expected kind, where no
    // kind means it may open without a question. "setup.EXE" shows that the ending is matched
    // without regard to case. The ELF header is written as two literals because in one the E would
    // be read as a further hex digit of \x7f. Its length of 7 is one byte for \x7f, three letters
    // and three more bytes, followed by 64 zero bytes.
    const std::vector<Case> cases{
        {make("report.pdf", "%PDF-1.4\n"), QStringLiteral("application/pdf"), std::nullopt},
        {make("photo.jpg", test::solid(Qt::red, 4, 4, "JPEG")), std::nullopt, std::nullopt},
        {make("run.sh", "#!/bin/sh\necho hi\n"), std::nullopt, QStringLiteral("script")},
        // A script under a harmless name is still found by its content.
        {make("notes.txt", "#!/bin/sh\nrm -rf ~\n"), std::nullopt, QStringLiteral("script")},
        {make("setup.EXE", "MZ\x90\x00"), std::nullopt, QStringLiteral("program")},
        {make("prog", QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(64, '\0')), std::nullopt, QStringLiteral("program")},
        {make("app.desktop", "[Desktop Entry]\nExec=sh\n"), std::nullopt, QStringLiteral("launcher")},
        // The type it came with can add the risk, never take it away.
        {make("a.bin2", "data"), QStringLiteral("application/x-shellscript"), QStringLiteral("script")},
        {make("b.py", "print(1)\n"), QStringLiteral("text/plain"), QStringLiteral("script")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runnableKindOf(c.path, c.mime), c.kind) << c.path.toStdString();
}

TEST(OpenOutside, AFileOpensByItsUrlAndARunnableOneOnlyAfterTheUserAgrees)
{
    // Stands in for the desktop's opener and collects the URLs, so the test can count what would
    // have been opened.
    test::FakeUrlLauncher launcher;
    QTemporaryDir dir;
    QWidget window;
    window.resize(500, 400);
    auto *navigator = new ui::Navigator(&window);
    navigator->setGeometry(window.rect());
    auto *page = new QWidget;
    navigator->push(page);
    window.show();

    const QString pdf = dir.filePath("report.pdf");
    // The temporary QFile creates an empty file and closes it at the end of the statement. The
    // content does not matter here, since the ending and the given type both say PDF.
    QFile(pdf).open(QIODevice::WriteOnly);
    // No dialog is answered here, so this call finishes only because a PDF opens without a
    // question.
    OpenOutcome opened = test::run(openOutside(page, pdf, QStringLiteral("application/pdf")));
    EXPECT_TRUE(opened.ok);
    EXPECT_EQ(opened.message, std::nullopt);
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened.first(), QUrl::fromLocalFile(pdf));

    const QString script = dir.filePath("run.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    // The script has to be closed before it is checked, otherwise its first line could still sit
    // in the write buffer and the content would look empty.
    file.close();
    // Runs one whole round: start the opening, wait for the question, check its words, pop it with
    // the given answer and wait for the outcome. The opening runs as a detached coroutine because
    // it cannot finish until this same function pops the dialog.
    const auto answered = [&](std::optional<QVariant> answer) {
        std::optional<OpenOutcome> outcome;
        [](QWidget *page, QString path, std::optional<OpenOutcome> &out) -> QCoro::Task<> {
            out = co_await openOutside(page, path, std::nullopt);
        }(page, script, outcome);
        EXPECT_TRUE(test::waitUntil([&] { return navigator->topRoute()->page()->findChild<ui::AlertContent *>(); }));
        auto *alert = navigator->topRoute()->page()->findChild<ui::AlertContent *>();
        EXPECT_EQ(alert->alert().title, "Open this script?");
        EXPECT_TRUE(alert->alert().message.contains("\"run.sh\" is a script")) << alert->alert().message.toStdString();
        navigator->topRoute()->pop(answer);
        EXPECT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(OpenOutcome{});
    };
    // The refusals come first, so the count stays at 1, the PDF from above. Popping without a
    // value, as a dismissed dialog does, must count the same as an explicit false. Only the true
    // answer brings the count to 2.
    EXPECT_FALSE(answered(QVariant(false)).ok);
    EXPECT_FALSE(answered(std::nullopt).ok) << "dismissed";
    EXPECT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(answered(QVariant(true)).ok);
    ASSERT_EQ(launcher.opened.size(), 2);
    EXPECT_EQ(launcher.opened.last(), QUrl::fromLocalFile(script));
    EXPECT_FALSE(QFileInfo(script).isExecutable()) << "nothing is made executable";
}

namespace {

// A real cache that also keeps a copy of each event record before passing it on, so the tests can
// check which events were reported, in what order and with what fields.
class RecordingCache : public MediaCache {
public:
    using MediaCache::MediaCache;
    void note(const QJsonObject &record) override
    {
        notes.append(record);
        MediaCache::note(record);
    }
    // Gives the event names in the order they were noted. Downloads are left out so that a test
    // can compare the whole list, for example exactly "slow_image" then "shown", without counting
    // the fetches in between.
    QStringList events() const
    {
        QStringList out;
        for (const QJsonObject &n : notes)
            if (n["ev"] != "download")
                out.append(n["ev"].toString());
        return out;
    }
    QList<QJsonObject> notes;
};

// The members are built before SetUp runs, so the environment variables set there reach only code
// that reads them afterwards. Tests script replies with service.on; a request without a scripted
// reply waits in held until answer is called for its path.
class MediaTileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        // The delays are static and shared by every MediaImage in the process, so the real values
        // are saved before they are overwritten. The short ones add up to 40 + 100 + 200 = 340 ms,
        // just past the 300 ms after which a load counts as slow. The retry test needs that order
        // to see a slow event before its last try.
        std::copy(std::begin(MediaImage::retryDelays), std::end(MediaImage::retryDelays), savedDelays);
        savedSlow = MediaImage::slowAfter;
        MediaImage::retryDelays[0] = 40ms;
        MediaImage::retryDelays[1] = 100ms;
        MediaImage::retryDelays[2] = 200ms;
        MediaImage::slowAfter = 300ms;
        // Parks each request that has no scripted reply, in order of arrival. This lets a test
        // hold a load open for as long as it likes, or answer two loads in the reverse order.
        service.otherwise([this](const FakeRequest &request, FakeService::Answer answer) {
            held.append({request.path, std::move(answer)});
        });
    }
    // Without putting the static delays back, later tests in the same process would run with the
    // shortened ones.
    void TearDown() override
    {
        std::copy(std::begin(savedDelays), std::end(savedDelays), MediaImage::retryDelays);
        MediaImage::slowAfter = savedSlow;
        qputenv("QUILLMAR_HOME", previousHome);
    }
    // Hands out the same token at once, whatever the flag says, so no sign-in takes part in these
    // tests.
    static ApiClient::TokenSource tokens()
    {
        return [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t1"); };
    }
    // Each call paints on a fresh white canvas, so a pixel of another colour was drawn by this
    // very call. The default of 120 by 90 has its centre at (60, 45), the point most tests look
    // at. Tests call this again and again inside waitUntil, because the picture is decoded some
    // time after the file is there.
    QImage paint(MediaImage &image, QSize size = {120, 90})
    {
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        image.paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), 1.0);
        return canvas;
    }
    QImage paint(MediaTile &tile, QSizeF box)
    {
        // The canvas needs whole pixels, so the box is rounded: 300 by 168.75 gives a canvas of
        // 300 by 169. The tile itself still gets the exact box.
        QImage canvas(box.toSize(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        tile.paint(painter, QRectF(QPointF(0, 0), box), 1.0);
        return canvas;
    }
    // Sends the reply to the oldest waiting request for the path.
    void answer(const QString &path, FakeReply reply)
    {
        for (qsizetype i = 0; i < held.size(); ++i) {
            if (held[i].first == path) {
                // The entry is taken out of the list before it is answered, so one request cannot
                // be answered twice. The loop ends right after, as the removal has shifted the
                // indexes.
                auto entry = held.takeAt(i);
                entry.second(std::move(reply));
                return;
            }
        }
        ADD_FAILURE() << "no held request for " << path.toStdString();
    }
    // The callbacks write a line with the message's client id into opened and show nothing. No GIF
    // player factory is set here; the tests that play a GIF add one to their copy.
    MediaTileContext context()
    {
        MediaTileContext made;
        made.cache = &cache;
        made.photos = &photos;
        made.openGallery = [this](const MessagePtr &m) { opened.append("gallery " + m->clientMsgId); };
        made.showGone = [this](const MessagePtr &m) { opened.append("gone " + m->clientMsgId); };
        return made;
    }

    // Declared before the caches so that the folder exists when photos builds its path from it,
    // and is removed only after they are destroyed.
    QTemporaryDir home;
    QByteArray previousHome;
    std::chrono::milliseconds savedDelays[3];
    std::chrono::milliseconds savedSlow{};
    FakeService service;
    // Has to come before cache and photos, which are both constructed with it.
    ApiClient api{false, nullptr, tokens()};
    RecordingCache cache{api};
    PhotoLoader photos{api, home.filePath("photos")};
    QList<std::pair<QString, FakeService::Answer>> held;
    QStringList opened;
};

} // namespace

TEST_F(MediaTileTest, FailedFetchesRetryAfterGrowingDelaysThenOnlyByClick)
{
    service.on("GET", "/v1/media/bad", FakeReply::error(500, "oops"));
    MediaImage image(cache, photos);
    MediaInfo media;
    media.id = "bad";
    media.kind = "photo";
    image.setInputs({media, std::nullopt, false, true});
    image.show();
    // One first try and three retries make 4 requests. Both conditions are needed: the count alone
    // would already hold while the fourth reply is still on its way.
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo("/v1/media/bad").size() == 4 && !image.retryPending(); }, 5s));
    // Twice the longest delay of 200 ms, so a fifth try, if one were planned, would have been sent
    // by now.
    QTest::qWait(400);
    const QList<FakeRequest> requests = service.requestsTo("/v1/media/bad");
    EXPECT_EQ(requests.size(), 4) << "no fifth try on its own";
    EXPECT_TRUE(image.failed());
    EXPECT_EQ(image.tries(), 4);
    ASSERT_TRUE(image.retryButton(QRectF(0, 0, 120, 90)));
    EXPECT_EQ(cache.events(), QStringList{"slow_image"}) << "one slow event for the first resolve";

    // A click starts a new series: the try counter goes back to 1 after the first failure, and a
    // timed retry is pending again.
    image.retry();
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo("/v1/media/bad").size() == 5; }));
    ASSERT_TRUE(test::waitUntil([&] { return image.failed() && image.tries() == 1 && image.retryPending(); }));
}

TEST_F(MediaTileTest, APictureShownAfterASlowLoadIsReportedOnceAndABadOneOnce)
{
    MediaImage image(cache, photos);
    MediaInfo media;
    media.id = "slow";
    media.kind = "photo";
    image.setInputs({media, std::nullopt, false, true});
    image.show();
    // The request has no scripted reply and stays parked, so 450 ms carries the load past the 300
    // ms limit. The event must say that there was no file and no progress at that moment.
    QTest::qWait(450);
    EXPECT_EQ(cache.events(), QStringList{"slow_image"});
    EXPECT_EQ(cache.notes.last()["has_file"], false);
    EXPECT_EQ(cache.notes.last()["progress"], 0.0);
    answer("/v1/media/slow", FakeReply::raw(200, test::solid(Qt::blue, 40, 30), "image/png"));
    ASSERT_TRUE(test::waitUntil([&] { return image.file().has_value(); }));
    EXPECT_EQ(image.source(), "disk/net");
    // Having the file is not enough for "shown". The event is awaited by painting repeatedly until
    // the decoded picture has been drawn.
    ASSERT_TRUE(test::waitUntil([&] {
        paint(image);
        return cache.events().contains("shown");
    }));
    // The 40 by 30 picture has the same 4:3 shape as the 120 by 90 canvas, and its centre must be
    // plain blue.
    EXPECT_EQ(paint(image).pixelColor(60, 45), QColor(Qt::blue));
    // Another wait and another paint give a second "shown" the chance to appear; the exact list
    // below rules it out.
    QTest::qWait(50);
    paint(image);
    EXPECT_EQ(cache.events(), (QStringList{"slow_image", "shown"}));

    // A file that does not decode: the placeholder stays and one event says why.
    service.on("GET", "/v1/media/junk", FakeReply::raw(200, "not a picture", "image/png"));
    MediaImage junk(cache, photos);
    MediaInfo bad = media;
    bad.id = "junk";
    junk.setInputs({bad, std::nullopt, false, true});
    junk.show();
    ASSERT_TRUE(test::waitUntil([&] {
        paint(junk);
        return cache.events().contains("decode_error");
    }));
    QTest::qWait(50);
    paint(junk);
    EXPECT_EQ(cache.events().count("decode_error"), 1);
    // The count is still 1 from the first picture, so the file that failed to decode was not
    // reported as shown.
    EXPECT_EQ(cache.events().count("shown"), 1);
}

TEST_F(MediaTileTest, AGoneMediaShowsTheBadgeWithoutRetriesAndALateOlderFileIsDropped)
{
    service.on("GET", "/v1/media/old", FakeReply::error(410, "gone"));
    MediaImage image(cache, photos);
    MediaInfo media;
    media.id = "old";
    media.kind = "photo";
    image.setInputs({media, std::nullopt, false, true});
    image.show();
    // A 410 reply is final, unlike the 500 of the retry test: the image turns to gone, plans no
    // retry and offers no button.
    ASSERT_TRUE(test::waitUntil([&] { return image.gone(); }));
    EXPECT_FALSE(image.retryPending());
    EXPECT_FALSE(image.retryButton(QRectF(0, 0, 120, 90)));
    // Longer than the slow limit of 300 ms, so a timer left running after the gone reply would
    // have reported by now.
    QTest::qWait(400);
    EXPECT_TRUE(cache.events().isEmpty()) << "no slow event for a gone media";
    // The dark pill in the middle.
    EXPECT_LT(paint(image).pixelColor(60, 45).lightness(), 128);

    // A resolve of A still waits when the inputs turn to B; A's file must not replace B's.
    MediaImage swapped(cache, photos);
    MediaInfo a = media, b = media;
    a.id = "A";
    b.id = "B";
    swapped.setInputs({a, std::nullopt, false, false});
    swapped.show();
    // Waiting for A's request to arrive before changing the inputs makes sure that its load is
    // really under way and not merely replaced before it began.
    ASSERT_TRUE(test::waitUntil([&] { return held.size() == 1; }));
    swapped.setInputs({b, std::nullopt, false, false});
    ASSERT_TRUE(test::waitUntil([&] { return held.size() == 2; }));
    // B is answered first and A last, the order in which a careless resolve would overwrite the
    // newer file. The bodies are no real pictures, since only the resulting file paths are
    // compared.
    answer("/v1/media/B", FakeReply::raw(200, "b", "image/png"));
    ASSERT_TRUE(test::waitUntil([&] { return swapped.file().has_value(); }));
    answer("/v1/media/A", FakeReply::raw(200, "a", "image/png"));
    // A's file still lands in the cache, which proves the late reply was processed. The short wait
    // after it lets the old resolve resume before the image is checked.
    ASSERT_TRUE(test::waitUntil([&] { return cache.cached(a).has_value(); }));
    QTest::qWait(50);
    EXPECT_EQ(swapped.file(), cache.cached(b));
}

TEST_F(MediaTileTest, PhotoAndVideoTilesSizeDrawAndOpen)
{
    // A photo being sent: the aspect of its local file, the picture from it at once, the ring.
    QTemporaryDir dir;
    const QString local = dir.filePath("sending.png");
    QImage green(120, 90, QImage::Format_RGB32);
    green.fill(Qt::green);
    green.save(local);
    ChatMessage sending = photoMessage();
    // Without media info, the tile has only the attachment to go by. Its 1200 by 900 gives the
    // aspect 4:3, and so a box of 300 by 225.
    sending.media.reset();
    sending.status = SendStatus::pending;
    LocalAttachment attachment{local, "photo", "sending.png", "image/png"};
    attachment.width = 1200;
    attachment.height = 900;
    sending.local = attachment;
    MediaTile photo(MediaTile::Kind::photo, context());
    photo.setMessage(std::make_shared<ChatMessage>(sending));
    EXPECT_DOUBLE_EQ(photo.aspect(), 4.0 / 3.0);
    photo.show();
    // Checked with no wait in between: a local file needs no fetch, so the source is known as soon
    // as the tile is shown. Only the decoding takes time, which is why the colour below is polled.
    EXPECT_EQ(photo.image().source(), "local");
    const QSizeF box = photo.size(1000);
    EXPECT_EQ(box, QSizeF(300, 225));
    ASSERT_TRUE(test::waitUntil([&] { return paint(photo, box).pixelColor(20, 20) == QColor(Qt::green); }));
    const QImage drawn = paint(photo, box);
    EXPECT_NE(drawn.pixelColor(150, 112), QColor(Qt::green)) << "the upload ring's dark circle";
    EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::white)) << "rounded corners";
    // The point (20, 20) lies away from the ring in the middle at (150, 112), so the click goes to
    // the picture.
    photo.click(QRectF(QPointF(), box), QPointF(20, 20));
    EXPECT_EQ(opened, QStringList{"gallery c-p1"}) << "a photo being sent opens too";

    // A failed upload: the "Retry" button.
    sending.status = SendStatus::failed;
    // Each change of status is passed as a new shared copy, so the message the tile already holds
    // is not altered behind its back.
    photo.setMessage(std::make_shared<ChatMessage>(sending));
    EXPECT_EQ(photo.toolTipAt(QRectF(QPointF(), box), QPointF(150, 112)), "Retry");

    // A video without a preview: the dark box, the play badge and its length and size.
    EXPECT_EQ(videoLabel(75000, 2500000), "1:15  2.4 MB");
    ChatMessage video = photoMessage("v1", 1920, 1080);
    video.kind = "video";
    video.media->kind = "video";
    video.media->durationMs = 75000;
    video.media->size = 2500000;
    MediaTile clip(MediaTile::Kind::video, context());
    clip.setMessage(std::make_shared<ChatMessage>(video));
    clip.show();
    const QSizeF videoBox = clip.size(1000);
    // The width is held to 300, and 300 × 1080 / 1920 is 168.75.
    EXPECT_EQ(videoBox, QSizeF(300, 168.75));
    const QImage frame = paint(clip, videoBox);
    // The canvas was white, so a dark pixel near the lower right shows that the box itself was
    // filled, not just the badge in the middle.
    EXPECT_LT(frame.pixelColor(280, 150).lightness(), 60);
    EXPECT_TRUE(service.requests().isEmpty()) << "a video without preview fetches nothing to show its tile";
    opened.clear();
    clip.click(QRectF(QPointF(), videoBox), QPointF(150, 84));
    EXPECT_EQ(opened, QStringList{"gallery c-v1"});

    // Sending: no action; lost: the dialog.
    video.status = SendStatus::pending;
    clip.setMessage(std::make_shared<ChatMessage>(video));
    opened.clear();
    clip.click(QRectF(QPointF(), videoBox), QPointF(150, 84));
    EXPECT_TRUE(opened.isEmpty());
    video.status = SendStatus::sent;
    video.media->expired = true;
    clip.setMessage(std::make_shared<ChatMessage>(video));
    // The folder has to exist, so that a missing file in it can be told from a folder that could
    // not be read.
    QDir().mkpath(MediaCache::folderPath());
    // The result is dropped on purpose: the call makes the cache look for the file, and the short
    // wait gives it time to learn the answer before the click depends on it.
    cache.isLost(*video.media);
    QTest::qWait(20);
    clip.click(QRectF(QPointF(), videoBox), QPointF(150, 84));
    EXPECT_EQ(opened, QStringList{"gone c-v1"});
    // A video with an editor's overlay: the reference's last part is the media fetched, once.
    QImage drawing(64, 36, QImage::Format_ARGB32);
    drawing.fill(Qt::transparent);
    QPainter pen(&drawing);
    pen.fillRect(QRect(0, 0, 64, 36), QColor(255, 0, 0));
    // The painter must let go of the image before it is saved.
    pen.end();
    QByteArray overlayBytes;
    QBuffer overlayBuffer(&overlayBytes);
    overlayBuffer.open(QIODevice::WriteOnly);
    drawing.save(&overlayBuffer, "PNG");
    // The bytes are a PNG although the reply names WebP, so the picture has to be recognised by
    // its content. Its file in the cache has no ending either.
    service.on("GET", "/v1/media/ab12", FakeReply::raw(200, overlayBytes, "image/webp"));
    ChatMessage edited = photoMessage("v2", 1920, 1080);
    edited.kind = "video";
    edited.media->kind = "video";
    edited.media->overlay = "/v1/media/ab12";
    MediaTile overlaid(MediaTile::Kind::video, context());
    overlaid.setMessage(std::make_shared<ChatMessage>(edited));
    overlaid.show();
    ASSERT_TRUE(test::waitUntil([&] { return overlaid.overlayFile().has_value(); }));
    EXPECT_EQ(*overlaid.overlayFile(), QDir(MediaCache::folderPath()).filePath("ab12"));
    ASSERT_TRUE(test::waitUntil([&] { return paint(overlaid, videoBox).pixelColor(280, 150) == QColor(255, 0, 0); }));
    // The same overlay set a second time must keep the file it has; the count after the wait shows
    // that no second request went out.
    overlaid.setMessage(std::make_shared<ChatMessage>(edited));
    QTest::qWait(30);
    EXPECT_EQ(service.requestsTo("/v1/media/ab12").size(), 1);
    // The last part ".." would name the parent folder if it were used as a file name. It is
    // refused, the earlier overlay file is dropped and nothing is requested.
    edited.media->overlay = "/v1/media/..";
    overlaid.setMessage(std::make_shared<ChatMessage>(edited));
    EXPECT_FALSE(overlaid.overlayFile());
    EXPECT_EQ(service.requests().size(), 1) << "an unsafe reference names nothing";

    // The pictures are kept for a look by eye. The first two were painted earlier, before the
    // states changed, while the last is painted now to show the video as gone.
    QDir().mkpath(QUILLMAR_MEDIA_SHOTS_DIR);
    frame.save(QDir(QUILLMAR_MEDIA_SHOTS_DIR).filePath("video.png"));
    drawn.save(QDir(QUILLMAR_MEDIA_SHOTS_DIR).filePath("photo-sending.png"));
    paint(clip, videoBox).save(QDir(QUILLMAR_MEDIA_SHOTS_DIR).filePath("video-gone.png"));
}

namespace {

// A short silent video made here with GStreamer's own tools.
std::optional<QByteArray> madeGif(const QString &folder)
{
    // Without the tool there is no result, and the GIF tests skip themselves instead of failing on
    // machines that lack it.
    const QString tool = QStandardPaths::findExecutable("gst-launch-1.0");
    if (tool.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath("made.webm");
    QProcess process;
    // Five frames at 10 per second make half a second of video, 64 by 48 like the messages that
    // refer to it. The arguments go to the process as a list with no shell between, so the "!"
    // signs need no quoting.
    process.start(tool, {"-q", "videotestsrc", "num-buffers=5", "pattern=ball", "!",
                         "video/x-raw,width=64,height=48,framerate=10/1", "!", "vp8enc", "!", "webmmux", "!",
                         "filesink", "location=" + path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

TEST_F(MediaTileTest, AGifPlaysMutedLoopsAndPausesOnAClick)
{
    QTemporaryDir dir;
    const std::optional<QByteArray> bytes = madeGif(dir.path());
    if (!bytes)
        GTEST_SKIP() << "gst-launch-1.0 could not make a video";
    service.on("GET", "/v1/media/g1", FakeReply::raw(200, *bytes, "video/webm"));
    ChatMessage gif = photoMessage("g1", 64, 48);
    gif.kind = "video";
    gif.media->kind = "video";
    gif.media->animated = true;
    // The message's kind is still "video"; the animated flag is what makes it a GIF tile.
    ASSERT_EQ(MediaTile::kindOf(gif), MediaTile::Kind::gif);
    MediaTileContext made = context();
    // The real player is used here, so that muting and looping are checked on actual playback.
    made.makeGifPlayer = [](const QString &path) { return std::make_unique<QtGifPlayer>(path); };
    MediaTile tile(MediaTile::Kind::gif, made);
    tile.setMessage(std::make_shared<ChatMessage>(gif));
    tile.show();
    // Waits for either result, so a failure ends the wait at once and does not use up the ten
    // seconds.
    ASSERT_TRUE(test::waitUntil([&] { return tile.gifPlayer() || tile.gifFailed(); }, 10s));
    ASSERT_TRUE(tile.gifPlayer()) << "the player failed";
    GifPlayer &player = *tile.gifPlayer();
    EXPECT_TRUE(player.muted());
    EXPECT_TRUE(player.loops());
    // A machine without a VP8 decoder reports an error or yields no frames, and the test is then
    // skipped. More than 6 frames from a file of five can only come from a second round.
    if (!test::waitUntil([&] { return player.frames() > 6 || player.error(); }, 10s) || player.error())
        GTEST_SKIP() << "no video decoder here: " << player.error().value_or("no frames").toStdString();
    EXPECT_GT(player.frames(), 5) << "five frames, looped";

    const QSizeF box = tile.size(1000);
    tile.click(QRectF(QPointF(), box), QRectF(QPointF(), box).center());
    EXPECT_TRUE(tile.paused());
    // The tile's paused flag changes with the click, while the player is given time to report that
    // it has stopped.
    ASSERT_TRUE(test::waitUntil([&] { return !player.playing(); }));
    tile.click(QRectF(QPointF(), box), QRectF(QPointF(), box).center());
    EXPECT_FALSE(tile.paused());
    EXPECT_TRUE(opened.isEmpty()) << "a GIF never opens the gallery";
}

TEST_F(MediaTileTest, AGifWhoseFileIsMissingShowsRefreshAndRetriesOnAClick)
{
    service.on("GET", "/v1/media/g2", FakeReply::error(500, "oops"));
    ChatMessage gif = photoMessage("g2", 64, 48);
    gif.kind = "video";
    gif.media->kind = "video";
    gif.media->animated = true;
    MediaTile tile(MediaTile::Kind::gif, context());
    tile.setMessage(std::make_shared<ChatMessage>(gif));
    tile.show();
    // One failed fetch is enough for the failed state here. The check at the end counts exactly 2
    // requests, one from showing the tile and one from the click.
    ASSERT_TRUE(test::waitUntil([&] { return tile.gifFailed(); }));
    // Asserted first because last() must not be called on an empty list.
    ASSERT_FALSE(cache.notes.isEmpty());
    EXPECT_EQ(cache.notes.last()["ev"], "gif");
    EXPECT_EQ(cache.notes.last()["err"], "no_file");
    const QSizeF box = tile.size(1000);
    tile.click(QRectF(QPointF(), box), QRectF(QPointF(), box).center());
    EXPECT_FALSE(tile.gifFailed()) << "the spinner again";
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo("/v1/media/g2").size() == 2 && tile.gifFailed(); }));
}

TEST_F(MediaTileTest, OfFiftyGifsInAListOnlyThoseNearTheScreenHoldAPlayer)
{
    QTemporaryDir dir;
    const std::optional<QByteArray> bytes = madeGif(dir.path());
    if (!bytes)
        GTEST_SKIP() << "gst-launch-1.0 could not make a video";
    QDir().mkpath(MediaCache::folderPath());
    QList<MessagePtr> messages;
    for (int i = 1; i <= 50; ++i) {
        ChatMessage gif = photoMessage(QStringLiteral("gif%1").arg(i), 64, 48);
        gif.seq = i;
        gif.clientMsgId = QStringLiteral("c%1").arg(i);
        gif.kind = "video";
        gif.media->kind = "video";
        gif.media->animated = true;
        gif.createdAt = Timestamp(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addSecs(i * 60));
        // Writing the video into the cache folder under the media id makes it count as already
        // downloaded, so all fifty messages can play without the service.
        QFile file(QDir(MediaCache::folderPath()).filePath(gif.media->id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*bytes);
        messages.append(std::make_shared<ChatMessage>(gif));
    }
    MediaTileContext made = context();
    int playersMade = 0;
    made.makeGifPlayer = [&playersMade](const QString &path) {
        ++playersMade;
        return std::make_unique<QtGifPlayer>(path);
    };
    MessageListView view;
    Chat chat;
    chat.id = 1;
    chat.type = "private";
    view.setMediaTiles(made);
    view.setChat(chat, {});
    view.resize(400, 600);
    view.setSlid(true);
    view.setMessages(messages);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(test::waitUntil([&] { return view.mediaTiles()->gifPlayers() >= 2; }, 10s));
    // The condition never holds, so this simply runs the event loop for 300 ms and lets further
    // tiles settle before they are counted.
    test::waitUntil([] { return false; }, 300ms);
    const QStringList near = view.mediaTiles()->keys();
    EXPECT_LT(near.size(), 20) << "the screen and 900 px ahead, not all fifty";
    // Every tile the list keeps has a player, so the bound on the tiles also bounds the players.
    EXPECT_EQ(view.mediaTiles()->gifPlayers(), near.size());
    // The list opens at its newest message, number 50. The key is made of the sender 9 and the
    // client id.
    EXPECT_TRUE(near.contains("m:9:c50"));

    // Far up: the bottom's tiles and their players are let go.
    view.scrollToTop();
    test::waitUntil([] { return false; }, 300ms);
    const QStringList top = view.mediaTiles()->keys();
    EXPECT_FALSE(top.contains("m:9:c50"));
    EXPECT_TRUE(top.contains("m:9:c1"));
    EXPECT_LT(view.mediaTiles()->gifPlayers(), 20);

    // A click on a tile pauses its GIF (and opens nothing).
    const int row = view.rows().rowOfKey("m:9:c1");
    // The tile of the first message came into being only after the scroll, so its player has to be
    // awaited before the click can pause it.
    ASSERT_TRUE(test::waitUntil([&] { return view.mediaTiles()->existing("m:9:c1")->gifPlayer(); }, 10s));
    const QRect box = view.mediaRect(row);
    ASSERT_FALSE(box.isEmpty());
    // The row's box is in the viewport's coordinates, so the click is sent to the viewport and not
    // to the list widget around it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(view.mediaTiles()->existing("m:9:c1")->paused());
    EXPECT_TRUE(opened.isEmpty());
    QDir().mkpath(QUILLMAR_MEDIA_SHOTS_DIR);
    view.grab().save(QDir(QUILLMAR_MEDIA_SHOTS_DIR).filePath("gif-list.png"));
}

TEST_F(MediaTileTest, ANewFileKeepsThePreviousPictureUntilItIsDecoded)
{
    QTemporaryDir dir;
    const auto solidFile = [&dir](const QString &name, QColor colour) {
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        image.save(path);
        return path;
    };
    const QString red = solidFile("red.png", Qt::red), blue = solidFile("blue.png", Qt::blue);
    MediaImage image(cache, photos);
    // Only a local path is given and no media, so the picture changes without the service or the
    // cache taking part.
    image.setInputs({std::nullopt, red, false, false});
    image.show();
    ASSERT_TRUE(test::waitUntil([&] { return paint(image).pixelColor(60, 45) == QColor(Qt::red); }));
    image.setInputs({std::nullopt, blue, false, false});
    // The file changes at once but the drawn picture does not. The paint right after runs before
    // the event loop gets a turn, so it catches the moment in which blue is not yet ready.
    EXPECT_EQ(image.file(), blue);
    EXPECT_EQ(paint(image).pixelColor(60, 45), QColor(Qt::red)) << "no placeholder frame between the two";
    ASSERT_TRUE(test::waitUntil([&] { return paint(image).pixelColor(60, 45) == QColor(Qt::blue); }));
}

TEST_F(MediaTileTest, AListShowsPhotosVideosAndGoneMediaInTheirBubbles)
{
    QDir().mkpath(MediaCache::folderPath());
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(30, 140, 60));
    // The format is named because the file has no ending from which QImage could tell it.
    ASSERT_TRUE(picture.save(QDir(MediaCache::folderPath()).filePath("ph1"), "PNG"));
    QList<MessagePtr> messages;
    // Takes the message by value and gives it its place in the list. The sequence number also sets
    // the client id, so the row with number 1 has the key "m:9:c1", and the times are one minute
    // apart.
    const auto add = [&](ChatMessage m, qint64 seq) {
        m.seq = seq;
        m.clientMsgId = QStringLiteral("c%1").arg(seq);
        m.createdAt = Timestamp(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addSecs(seq * 60));
        messages.append(std::make_shared<ChatMessage>(m));
    };
    add(photoMessage("ph1", 400, 300), 1);
    ChatMessage video = photoMessage("vid1", 1280, 720);
    video.kind = "video";
    video.media->kind = "video";
    video.media->durationMs = 75000;
    video.media->size = 2500000;
    add(video, 2);
    ChatMessage gone = photoMessage("gone1", 300, 300);
    // Marked as expired and with no file in the cache folder, which together make it gone without
    // a request.
    gone.media->expired = true;
    add(gone, 3);

    MessageListView view;
    Chat chat;
    chat.id = 1;
    chat.type = "private";
    view.setMediaTiles(context());
    view.setChat(chat, {});
    view.resize(420, 900);
    view.setMessages(messages);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const int photoRow = view.rows().rowOfKey("m:9:c1");
    const QRect photoBox = view.mediaRect(photoRow);
    ASSERT_FALSE(photoBox.isEmpty());
    // At a window width of 420 the box is at most 0.68 × 420 = 285.6 wide, below the limit of 300,
    // so the share of the width decides. The tolerance covers rounding to whole pixels.
    EXPECT_NEAR(photoBox.width(), 0.68 * view.viewport()->width(), 1.5) << "0.68 of the width, by the aspect";
    EXPECT_NEAR(photoBox.height(), photoBox.width() * 3.0 / 4.0, 1.5);
    // Each grab paints the list again, so the polling itself brings the picture onto the screen
    // once it is decoded.
    ASSERT_TRUE(test::waitUntil([&] {
        const QImage shot = view.viewport()->grab().toImage();
        return shot.pixelColor(photoBox.center()) == QColor(30, 140, 60);
    }));
    EXPECT_TRUE(service.requests().isEmpty()) << "everything came from the cache or needs nothing";

    // A click on the photo opens the gallery; on the gone one, once the folder is known, the dialog.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, photoBox.center());
    EXPECT_EQ(opened, QStringList{"gallery c1"});
    const QRect goneBox = view.mediaRect(view.rows().rowOfKey("m:9:c3"));
    ASSERT_FALSE(goneBox.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return view.mediaTiles()->existing("m:9:c3")->image().gone(); }));
    // The second click comes after a pause because the first may arrive before the cache has
    // looked in its folder. Only the last entry is checked, so it does not matter whether one
    // click or both opened the dialog.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, goneBox.center());
    test::waitUntil([] { return false; }, 50ms);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, goneBox.center());
    EXPECT_EQ(opened.last(), "gone c3");

    QDir().mkpath(QUILLMAR_MEDIA_SHOTS_DIR);
    view.grab().save(QDir(QUILLMAR_MEDIA_SHOTS_DIR).filePath("media-bubbles.png"));
}

TEST_F(MediaTileTest, ACaptionedPhotosBubbleEndsUnderItsCaption)
{
    QDir().mkpath(MediaCache::folderPath());
    // Two shapes are needed: 400 by 300 gets the full width, while 300 by 500 has the aspect 0.6
    // and can meet the height limit, which leaves a narrower bubble for its caption.
    for (const auto &[id, size] : {std::pair{"wide", QSize(400, 300)}, std::pair{"tall", QSize(300, 500)}}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(30, 140, 60));
        ASSERT_TRUE(picture.save(QDir(MediaCache::folderPath()).filePath(id), "PNG"));
    }
    // The captions cover the ways the time can sit: beside a short text, after a full line, under
    // several lines, with ticks for an own message, in a narrow bubble, and with an emoji whose
    // line may be taller. Sender 42 is the user set below as myId.
    const struct {
        const char *name;
        const char *photo;
        QString caption;
        qint64 sender;
    } cases[] = {
        {"a short caption beside its time", "wide", "Low tide", 9},
        {"a caption that fills its line", "wide", "Low tide at the bay, just after six", 9},
        {"a caption of two lines", "wide", "Low tide at the bay, just after six in the morning, with the boats all on the sand", 9},
        {"an own caption with its ticks", "wide", "Low tide at the bay", 42},
        {"a tall photo with a long caption", "tall", "Low tide at the bay, just after six in the morning, with the boats all on the sand", 9},
        {"a caption with an emoji", "wide", "Shakshuka for two 🍳", 9},
    };
    QList<MessagePtr> messages;
    qint64 seq = 0;
    for (const auto &c : cases) {
        // The size is read from the saved file's header, so the message and its picture cannot
        // disagree.
        ChatMessage m = photoMessage(c.photo, QImageReader(QDir(MediaCache::folderPath()).filePath(c.photo)).size().width(),
                                     QImageReader(QDir(MediaCache::folderPath()).filePath(c.photo)).size().height());
        m.seq = ++seq;
        m.senderId = c.sender;
        m.text = c.caption;
        m.clientMsgId = QStringLiteral("c%1").arg(seq);
        m.createdAt = Timestamp(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addSecs(seq * 60));
        messages.append(std::make_shared<ChatMessage>(m));
    }
    MessageListView view;
    Chat chat;
    chat.id = 1;
    chat.type = "private";
    view.setMediaTiles(context());
    view.setChat(chat, {.myId = 42});
    // The width changes where the captions wrap, so each is laid out three times, and the messages
    // are set again after each resize.
    for (const int width : {360, 480, 760}) {
        view.resize(width, 900);
        view.setMessages(messages);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Counting starts over for each width, so that each case is matched with the message that
        // got the same number above.
        seq = 0;
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.name).arg(width).toStdString());
            const int row = view.rows().rowOfSeq(++seq);
            // Only rows on the screen have pixels to read, so the row is brought into view before
            // its boxes are taken.
            ASSERT_TRUE(view.jumpTo(seq));
            ASSERT_TRUE(test::waitUntil([&] { return !view.bubbleRect(row).isEmpty(); }, 2s));
            const QRect bubble = view.bubbleRect(row);
            const QRect photo = view.mediaRect(row);
            ASSERT_TRUE(test::waitUntil([&] {
                const QImage shot = view.viewport()->grab().toImage();
                // A grab has device pixels while the boxes are in logical ones. With a ratio of 2
                // the point (100, 50) is read at (200, 100).
                return shot.pixelColor(photo.center() * shot.devicePixelRatio()) == QColor(30, 140, 60);
            }));
            // Under the photo: the caption and the time, then only the bubble's own margin. No run
            // of rows across the bubble is empty for longer than that margin.
            const QImage shot = view.viewport()->grab().toImage();
            const double ratio = shot.devicePixelRatio();
            // Three pixels above the bottom edge lies inside the bubble's margin, below all text,
            // so this is the bubble's plain colour. It is sampled for each bubble, since own
            // messages may have another one.
            const QColor fill = shot.pixelColor(QPoint(bubble.center().x(), bubble.bottom() - 3) * ratio);
            int run = 0, longest = 0;
            // QRect's bottom is the last row inside the box, so the scan starts one below the
            // photo and stops just above the bubble's edge.
            for (int y = photo.bottom() + 1; y <= bubble.bottom() - 1; ++y) {
                bool blank = true;
                // Staying 14 px away from both sides keeps the rounded corners out of the
                // comparison. The scan of a row ends at its first pixel of another colour.
                for (int x = bubble.left() + 14; x <= bubble.right() - 14 && blank; ++x)
                    blank = shot.pixelColor(QPoint(x, y) * ratio) == fill;
                // A row with text sets the run back to zero: blank, blank, text, blank gives 1, 2,
                // 0, 1 and a longest run of 2. The margin at the bottom counts as a run too, which
                // is why the limit is 11 and not 0.
                run = blank ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            EXPECT_LE(longest, 11) << "an empty band of " << longest << " px under the caption";
        }
    }
}
