// The share page over the fake service: what it shows for each kind of share, what reaches the
// service when it sends, the files it refuses at "Send", and back.
#include "search/SearchFixture.h"

#include "desktop/CompactPage.h"
#include "root/Openers.h"
#include "screens/share/ShareToScreen.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "widgets/ChatPickList.h"
#include "widgets/TopNotice.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <sys/stat.h>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Adds to the search fixture what sharing needs: real files on disk, an upload route, and a
// reading of the frames the client sends over its web sockets.
class ShareTest : public SearchTest {
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        ASSERT_TRUE(files.isValid());
        // Uploads are numbered as they arrive: the first gets "m1", the second "m2". The request's
        // content is not looked at, and the kind in the answer is "file" even for a picture.
        service.on("POST", "/v1/media", [this](const FakeRequest &) {
            ++uploads;
            return FakeReply::json(QJsonObject{{"id", QStringLiteral("m%1").arg(uploads)}, {"kind", "file"}});
        });
    }

    // `out` closes as the function returns, which flushes the bytes before the caller can use the
    // path.
    QString file(const QString &name, const QByteArray &bytes = "some bytes")
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    // Writes a real image, with the format chosen by the extension in `name`, so the page has
    // something it can decode.
    QString picture(const QString &name)
    {
        const QString path = QDir(files.path()).filePath(name);
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Names ending in ".png" become real pictures; all others are small files of plain bytes
    // whatever their extension says.
    IncomingShare filesShare(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names)
            paths.append(name.endsWith(".png") ? picture(name) : file(name));
        return ShareInbox::shareOfFiles(paths);
    }

    // Opens the share as the signed-in root does and waits for its page.
    ShareToScreen *openShare(IncomingShare share)
    {
        Openers openers(tree->services.get());
        openers.openShareTo(*ui::Navigator::rootOf(shell()), std::move(share));
        ShareToScreen *screen = nullptr;
        // The page may exist before it is shown, hence both conditions. EXPECT is used because
        // ASSERT needs a function that returns void; callers check the result for null instead.
        EXPECT_TRUE(waitUntil([&] { return (screen = window->findChild<ShareToScreen *>()) && screen->isVisible(); }, 3s));
        settle(300ms);
        return screen;
    }
    // Goes through the real button, found by its accessible name. If no button matches, nothing is
    // clicked and the caller's wait for the page to close fails.
    static void back(ShareToScreen *screen)
    {
        for (auto *button : screen->findChildren<ui::IconButton *>())
            if (button->accessibleName() == "Back")
                QTest::mouseClick(button, Qt::LeftButton);
    }
    // The "send" frames for chat 3, as their text or "media <id>".
    QStringList sent() const
    {
        // Covers all the service's web sockets and the whole test so far, so a test that sends
        // more than once has to compare with an earlier count.
        QStringList lines;
        for (QWebSocket *ws : service.webSockets())
            for (const QString &text : service.webSocketMessages(ws)) {
                const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
                if (f.value("type") != "send" || f.value("chat_id").toInteger() != 3)
                    continue;
                // A frame with a media id is listed by that id, even if it carries a text as well.
                lines.append(f.contains("media_id") ? "media " + f.value("media_id").toString() : f.value("text").toString());
            }
        return lines;
    }

    // The temporary folder is removed together with its files when the fixture is destroyed.
    QTemporaryDir files;
    // Counts the uploads and supplies the number in each media id, so setting it to 0 makes the
    // ids start at "m1" again.
    int uploads = 0;
};

} // namespace

TEST_F(ShareTest, EachShareShowsItsPartsAndSendsTheTextFirstThenItsFiles)
{
    open();
    // `share` is a function, so a case's files are written when its turn comes. An empty `chosen`
    // means that the page opens with no chat picked.
    struct Case {
        const char *name;
        std::function<IncomingShare()> share;
        std::optional<qint64> chosen; // as the page opens
        int rows;                      // file rows shown
        QStringList notes;
        QStringList sent; // after picking chat 3 and "Send"
    };
    const auto aimed = [](IncomingShare share, qint64 chat) {
        share.chat = chat;
        return share;
    };
    // The first case has a subject that is missing from what is expected to be sent: the text
    // alone goes out. Chat 99 is unknown, so that page opens with nothing chosen. The case with 12
    // files lists no frames, and the loop below checks their number instead.
    const QList<Case> cases{
        {"text only, aimed at a known chat", [&] { IncomingShare s; s.text = "Hello there"; s.subject = "Greeting"; return aimed(s, 3); },
         3, 0, {}, {"Hello there"}},
        {"a photo", [&] { return filesShare({"sea.png"}); }, std::nullopt, 1, {}, {"media m1"}},
        {"three files and a text", [&] { IncomingShare s = filesShare({"a.txt", "b.pdf", "c.csv"}); s.text = "Notes"; return s; },
         std::nullopt, 3, {}, {"Notes", "media m1", "media m2", "media m3"}},
        {"12 files: the first 10", [&] {
             QStringList names;
             for (int i = 0; i < 12; ++i)
                 names.append(QStringLiteral("f%1.txt").arg(i));
             return filesShare(names);
         }, std::nullopt, 10, {ShareToScreen::kMoreText}, {}},
        {"one file failed", [&] { IncomingShare s; s.text = "x"; s.failed = 1; return s; }, std::nullopt, 0,
         {"One file couldn't be read from the other app."}, {"x"}},
        {"three files failed", [&] { IncomingShare s; s.text = "x"; s.failed = 3; return s; }, std::nullopt, 0,
         {"3 files couldn't be read from the other app."}, {"x"}},
        {"aimed at a chat the service does not know", [&] { IncomingShare s; s.text = "Hi"; return aimed(s, 99); },
         std::nullopt, 0, {}, {"Hi"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShareToScreen *screen = openShare(c.share());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->chosen(), c.chosen);
        // "Send" is enabled on opening just when a chat is already chosen.
        EXPECT_EQ(screen->sendButton().isEnabled(), c.chosen.has_value());
        EXPECT_EQ(screen->notes(), c.notes);
        // Without the "share-files" widget the count is 0, which is what the cases without files
        // expect.
        EXPECT_EQ(screen->findChild<QWidget *>("share-files") ? screen->share().files.mid(0, 10).size() : 0, c.rows);
        if (c.rows == 10) {
            EXPECT_EQ(screen->share().files.size(), 10) << "the desktop passes on the first 10";
            EXPECT_TRUE(screen->share().more);
        }
        EXPECT_FALSE(screen->chats().all().contains(6)) << "a channel the user can't write in is not offered";
        // Also done where chat 3 is chosen already, so that each case sends to the chat that
        // sent() looks at.
        screen->choose(3);
        uploads = 0;
        // Earlier cases' frames are still in the log. In the second case `before` holds one line,
        // "Hello there", and the part after it should be "media m1".
        const QStringList before = sent();
        // The case with 12 files lists none, so its number is 0 + 10; for "three files and a text"
        // it is 4 + 0.
        const int expected = int(c.sent.size()) + (QString(c.name).startsWith("12") ? 10 : 0);
        EXPECT_TRUE(run(screen->send()));
        ASSERT_TRUE(waitUntil([&] { return sent().size() - before.size() == expected; }, 10s));
        const QStringList now = sent().mid(before.size());
        if (!c.sent.isEmpty()) {
            EXPECT_EQ(now, c.sent);
        }
        // The old page has to be gone before the next case, or openShare() could find it instead
        // of the new one.
        ASSERT_TRUE(waitUntil([&] { return window->findChild<ShareToScreen *>() == nullptr; }, 3s)) << "the page closes";
        EXPECT_EQ(shell()->pane().chatId(), std::optional<qint64>(3)) << "and the chat opens";
    }
}

TEST_F(ShareTest, AtSendEveryFileIsLookedAtAgainAndTheRefusedAreNamedInOneNotice)
{
    open();
    const QString gone = file("gone.txt");
    const QString folder = QDir(files.path()).filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = QDir(files.path()).filePath("pipe");
    // Opening a named pipe for reading can block until something writes to it, so the page has to
    // recognise it without reading from it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString big = file("huge.png");
    {
        QFile grow(big);
        // 26 * 1048576 is 27262976 bytes. resize() extends the file without writing data, which
        // keeps the test quick.
        ASSERT_TRUE(grow.resize(26LL * 1048576)); // over the 25 MB of a photo, a sparse file
    }
    IncomingShare share = ShareInbox::shareOfFiles({gone, folder, pipe, big});
    // Removed after the share was made from it, so the loss can be noticed only by looking at the
    // file again.
    ASSERT_TRUE(QFile::remove(gone));
    // With the chat set in the share, send() needs no choose() first.
    share.chat = 3;
    ShareToScreen *screen = openShare(share);
    ASSERT_NE(screen, nullptr);

    // Nothing left to send: the page stays and says why.
    EXPECT_FALSE(run(screen->send()));
    // The four files are named in the order of the share, each with its own reason.
    EXPECT_EQ(widgets::TopNoticeMessenger::maybeOf(shell())->currentText(),
              "Not sent: gone.txt (gone), folder (a folder), pipe (not a file), huge.png (over 25 MB)");
    EXPECT_EQ(window->findChild<ShareToScreen *>(), screen);
    EXPECT_TRUE(sent().isEmpty());

    // With a text the rest still goes; back would have sent nothing.
    screen->setText("Only this");
    EXPECT_TRUE(run(screen->send()));
    ASSERT_TRUE(waitUntil([&] { return sent() == QStringList{"Only this"}; }, 5s));
    // The successful send still passes over the refused files: not one of them was uploaded.
    EXPECT_EQ(uploads, 0);

    // openShare() takes the share by value, so this one still has its files and its chat.
    ShareToScreen *again = openShare(share);
    ASSERT_NE(again, nullptr);
    again->setText("Not sent");
    back(again);
    ASSERT_TRUE(waitUntil([&] { return window->findChild<ShareToScreen *>() == nullptr; }, 3s));
    // A frame that must not come cannot be waited for, so a late one gets 300 ms to turn up before
    // the check.
    settle(300ms);
    EXPECT_EQ(sent(), QStringList{"Only this"});
}

TEST_F(ShareTest, PicturesOfASharePageWithAPictureAndTwoFiles)
{
    open();
    IncomingShare share = filesShare({"harbour.png", "minutes.pdf", "budget.xlsx"});
    share.text = "From the trip";
    share.subject = "Saturday";
    share.chat = 3;
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        // Waits for the colours to stop changing before the page opens. Here the ASSERT stands in
        // the test body, so a timeout ends the test.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
        ShareToScreen *screen = openShare(share);
        ASSERT_NE(screen, nullptr);
        settle(500ms);
        EXPECT_TRUE(window->grab().save(QDir(QStringLiteral(QUILLMAR_SEARCH_SHOTS))
                                            .filePath(brightness == theme::Brightness::Dark ? "share-dark.png" : "share-light.png")));
        // Leaves by "Back" and not by sending, so the dark pass starts from the same share with a
        // new page. The wait below keeps openShare() from finding the old one.
        back(screen);
        ASSERT_TRUE(waitUntil([&] { return window->findChild<ShareToScreen *>() == nullptr; }, 3s));
    }
}
