// The send-media review: titles and hints by the items, which items offer the editor's tools,
// taking items out (their outbox files go, others stay), an item edited in the editor coming back
// as a new page at its place, Escape equal to Cancel, a caption of spaces, and the still of a
// video made here by GStreamer.
#include "editor/StageFixture.h"

#include "screens/media/EditorKit.h"
#include "screens/media/ReviewMediaPage.h"
#include "ui/Navigator.h"

#include "support/FakeHaptics.h"
#include "support/RunTask.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

// Without a name the file's own name is used, as for a picked file; the other fields keep their
// defaults.
LocalAttachment item(const QString &kind, const QString &path, const QString &name = {})
{
    LocalAttachment a;
    a.kind = kind;
    a.path = path;
    a.name = name.isEmpty() ? QFileInfo(path).fileName() : name;
    return a;
}

// The review runs as a coroutine that ends only when its page closes, so the fixture holds the
// task between open() and outcome(). A test opens, acts on the page, closes it, and then collects
// the result.
class Review : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(outboxDir()).removeRecursively();
        ASSERT_TRUE(host.exposed);
    }

    // Starts the review and waits for its page to stop moving. Emplacing replaces any earlier
    // task, so a test that opens twice collects the first outcome before the second open. The
    // wait's result is not checked here; null comes back if no page was found.
    ReviewMediaPage *open(QList<LocalAttachment> items, bool editing = false, QString caption = {})
    {
        task.emplace(reviewMedia(navigator, QStringLiteral("Sam"), std::move(items), caption, editing));
        ReviewMediaPage *page = nullptr;
        test::waitUntil([&] { return (page = window.findChild<ReviewMediaPage *>()) && !navigator->isTransitioning(); }, 3s);
        return page;
    }
    // Runs the task to its end, so something must have closed the page first. The task is moved
    // out, which allows one call for each open(). An empty result means cancelled.
    std::optional<ReviewOutcome> outcome()
    {
        return test::run(std::move(*task));
    }
    // A real picture, because one of these is later opened in the editor, which has to read its
    // size.
    QString outboxJpeg(int w = 40, int h = 30)
    {
        const QString path = outboxPath(QStringLiteral(".jpg"));
        test::writeFile(path, test::jpegOf(test::quadrants(w, h)));
        return path;
    }

    test::NavigatorWindow host;
    QWidget &window = host.window;
    ui::Navigator *navigator = host.navigator;
    std::optional<QCoro::Task<std::optional<ReviewOutcome>>> task;
    // A folder apart from the outbox, for files that count as the user's own; it is removed with
    // the fixture.
    QTemporaryDir elsewhere;
};

TEST_F(Review, TitlesHintsAndToolsFollowTheItems)
{
    const QString photo = outboxJpeg(), gif = outboxPath(".GIF"), clip = outboxPath(".mp4"), doc = outboxPath(".pdf");
    // One byte is enough: the headings, hints and tools expected below hold for files with no real
    // content.
    for (const QString &path : {gif, clip, doc})
        test::writeFile(path, "x");
    struct Case {
        QList<LocalAttachment> items;
        bool editing;
        QString heading, subtitle, hint;
        QStringList tools; // over the first item
    };
    // The tools found on a page are gathered in this order and compared as a list, so each row
    // must name its tools in the same order.
    const QStringList all = {"review-draw", "review-text", "review-sticker", "review-crop"};
    // A single item is named by its kind, several of one kind are counted by it, and a mixture
    // becomes "items": two photos and a video give "3 items". Editing turns "to Sam" into "in
    // Sam". Only a file on its own asks for a message, a video has no crop, and the .GIF path gets
    // no tools although its kind is photo.
    const Case cases[] = {
        {{item("photo", photo)}, false, "Photo", "to Sam", "Add a caption", all},
        {{item("video", clip)}, true, "Video", "in Sam", "Add a caption", {"review-draw", "review-text", "review-sticker"}},
        {{item("file", doc)}, false, "File", "to Sam", "Add a message", {}},
        {{item("photo", gif)}, false, "Photo", "to Sam", "Add a caption", {}},
        {{item("photo", photo), item("photo", gif), item("photo", photo)}, false, "3 photos", "to Sam", "Add a caption", all},
        {{item("photo", photo), item("photo", photo), item("video", clip)}, false, "3 items", "to Sam", "Add a caption", all},
        {{item("photo", photo), item("file", doc)}, false, "2 items", "to Sam", "Add a caption", all},
    };
    for (const Case &c : cases) {
        ReviewMediaPage *page = open(c.items, c.editing);
        ASSERT_NE(page, nullptr);
        SCOPED_TRACE(c.heading.toStdString());
        EXPECT_EQ(page->heading(), c.heading);
        EXPECT_EQ(page->subtitle(), c.subtitle);
        EXPECT_EQ(page->caption().placeholderText(), c.hint);
        const bool several = c.items.size() > 1;
        // These three are present even for a single item and are only hidden, so visibility is
        // compared.
        EXPECT_EQ(page->findChild<QLabel *>("review-counter")->isVisible(), several);
        EXPECT_EQ(page->findChild<QWidget *>("review-take-out")->isVisible(), several);
        EXPECT_EQ(page->findChild<QWidget *>("review-strip")->isVisible(), several);
        if (several) {
            EXPECT_EQ(page->counter(), QStringLiteral("1 / %1").arg(c.items.size()));
        }
        // Tools are judged by whether they exist, not by visibility: one that the item does not
        // offer is not on the page at all.
        QStringList tools;
        for (const QString &name : all)
            if (page->findChild<QWidget *>(name))
                tools << name;
        EXPECT_EQ(tools, c.tools);
        page->back();
        // Finishes this row's task before the next row replaces it, and checks that going back
        // gives no result.
        EXPECT_FALSE(outcome());
    }
}

TEST_F(Review, TakingOutAnItemDeletesItsOutboxFilesAndShowsTheOneBefore)
{
    test::HapticsScope haptics;
    const QString mine = elsewhere.filePath("mine.jpg");
    test::writeFile(mine, test::jpegOf(test::quadrants(40, 30)));
    LocalAttachment edited = item("video", outboxPath(".mp4"));
    test::writeFile(edited.path, "video");
    // An edited video owns two outbox files, the clip and its overlay, and taking it out must
    // delete both.
    edited.overlayPath = outboxPath(".png");
    test::writeFile(*edited.overlayPath, "overlay");
    const QString first = outboxJpeg();
    ReviewMediaPage *page = open({item("photo", first), item("photo", mine), edited});
    // show() counts from 0 and the counter from 1, so index 2 reads "3 / 3".
    page->show(2);
    EXPECT_EQ(page->counter(), "3 / 3");
    page->findChild<RoundIconButton *>("review-take-out")->tap();
    EXPECT_EQ(page->attachments().size(), 2);
    EXPECT_EQ(page->index(), 1) << "the one before";
    EXPECT_EQ(page->counter(), "2 / 2");
    // The heading is worked out again from what is left: without the video, both remaining items
    // are photos.
    EXPECT_EQ(page->heading(), "2 photos");
    EXPECT_EQ(haptics.fake->clicks, 1);
    // Waits because the files may go a little after the tap. The user's own photo is not in the
    // listing, as it lies outside the outbox.
    ASSERT_TRUE(test::waitUntil([&] { return test::outboxFiles() == QStringList{test::nameOf(first)}; }, 2s))
        << "the video and its overlay went";
    // The user's own file taken out stays where it is.
    page->remove(1);
    // A file that should stay gives nothing to wait for, so a mistaken deletion gets a moment to
    // happen before the check.
    QTest::qWait(100);
    EXPECT_TRUE(QFile::exists(mine));
    EXPECT_EQ(page->attachments().size(), 1);
    // The last one: the page closes with nothing, and the caller deletes what is left.
    page->remove(0);
    EXPECT_FALSE(outcome());
    EXPECT_TRUE(QFile::exists(first));
}

TEST_F(Review, EscapeIsCancelAndSendTrimsTheCaption)
{
    ReviewMediaPage *page = open({item("photo", outboxJpeg())});
    // Sent to the caption field, so Escape must cancel even while the user is typing there.
    QTest::keyClick(&page->caption(), Qt::Key_Escape);
    EXPECT_FALSE(outcome());

    page = open({item("photo", outboxJpeg())}, false, QStringLiteral("   "));
    QWidget *send = page->findChild<QWidget *>("review-send");
    QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
    // A sent review has a value even when its caption is empty, which sets it apart from the
    // cancelled one above.
    const std::optional<ReviewOutcome> sent = outcome();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->caption, "") << "spaces only still send, without a caption";
    EXPECT_EQ(sent->attachments.size(), 1);
}

TEST_F(Review, AnEditedItemComesBackAsANewPageAtItsPlace)
{
    // The same photo stands at places 0 and 2, around the one to be edited, so the checks can tell
    // that only place 1 changed.
    const QString a = outboxJpeg(), b = outboxJpeg(60, 80);
    ReviewMediaPage *page = open({item("photo", a), item("photo", b), item("photo", a)});
    page->show(1);
    // Collects the keys of the pager's pages. For a photo without an overlay the key is its path
    // and a space, so an edit that changes the path gives a new key and with it a new page. Only
    // direct children count; those without the property are skipped.
    auto keys = [&] {
        QStringList out;
        for (QWidget *w : page->pager()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->property("pageKey").isValid())
                out << w->property("pageKey").toString();
        return out;
    };
    ASSERT_TRUE(keys().contains(b + " "));
    page->findChild<RoundIconButton *>("review-sticker")->tap();
    // The editor opens with its sticker sheet; pick nothing there, put an emoji on and press Done.
    MediaEditorScreen *editor = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (editor = window.findChild<MediaEditorScreen *>()) && editor->state().aspect(); }, 5s));
    ASSERT_TRUE(test::waitUntil([&] { return window.findChild<QWidget *>("editor-sticker-sheet") != nullptr; }, 3s))
        << "the start tool opens";
    // Closes the topmost route, the sticker sheet, and leaves the editor under it open.
    navigator->pop();
    ASSERT_TRUE(test::waitUntil([&] { return !window.findChild<QWidget *>("editor-sticker-sheet"); }, 3s));
    // Without an edit Done would hand back the same photo, and the path awaited below would never
    // change.
    editor->state().addEmoji(QStringLiteral("😀"));
    QWidget *done = editor->findChild<QWidget *>("editor-done");
    QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
    // The click only starts the export; the review swaps the item when the editor's result
    // arrives.
    ASSERT_TRUE(test::waitUntil([&] { return page->attachments()[1].path != b; }, 5s));
    EXPECT_EQ(page->attachments()[0].path, a);
    EXPECT_EQ(page->attachments()[2].path, a);
    EXPECT_EQ(page->index(), 1);
    EXPECT_TRUE(keys().contains(page->attachments()[1].path + " ")) << "a page under the new key";
    EXPECT_FALSE(keys().contains(b + " ")) << "the old page went";
    page->back();
    EXPECT_FALSE(outcome());
}

// A short MJPEG video made here; none without GStreamer's tools.
std::optional<QString> madeVideo(const QString &folder)
{
    const QString tool = QStandardPaths::findExecutable("gst-launch-1.0");
    if (tool.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath("made.avi");
    QProcess gst;
    // Ten frames at ten a second make one second of plain red at 64 × 48, the size and colour that
    // the still is checked for.
    gst.start(tool, {"-q", "-e", "videotestsrc", "num-buffers=10", "pattern=red", "!",
                     "video/x-raw,width=64,height=48,framerate=10/1", "!", "jpegenc", "!", "avimux", "!",
                     "filesink", "location=" + path});
    // A timeout after 20 seconds, an error code, or a missing file all count as no video, and the
    // test is then skipped instead of failing.
    if (!gst.waitForFinished(20000) || gst.exitCode() != 0 || !QFile::exists(path))
        return std::nullopt;
    return path;
}

TEST_F(Review, AVideoShowsItsFirstFrameAsAStill)
{
    const std::optional<QString> video = madeVideo(elsewhere.path());
    if (!video)
        GTEST_SKIP() << "gst-launch-1.0 could not make a video";
    LocalAttachment clip = item("video", *video);
    // 75500 ms is 75.5 seconds, shown as 1:15 with the half second dropped. The clip itself lasts
    // about a second, so the label must come from this field and not from the file.
    clip.durationMs = 75500;
    ReviewMediaPage *page = open({clip});
    VideoStill *still = page->findChild<VideoStill *>();
    ASSERT_NE(still, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return still->loaded(); }, 20s));
    ASSERT_FALSE(still->thumb().isEmpty());
    const QImage picture = QImage::fromData(still->thumb(), "JPEG");
    ASSERT_EQ(picture.size(), QSize(64, 48));
    // The frame has been through JPEG more than once, so the red is checked within bounds instead
    // of exactly.
    const QColor middle = picture.pixelColor(32, 24);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
    EXPECT_TRUE(still->label().startsWith("1:15  ·  ")) << still->label().toStdString();
    page->back();
    EXPECT_FALSE(outcome());
}

// Needs no window or page: the still is made by a static function, run here directly. A file that
// cannot be opened gives empty bytes, not an exception.
TEST(ReviewStill, AVideoThatDoesNotOpenGivesNoStill)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.mp4");
    test::writeFile(path, "not a video");
    EXPECT_TRUE(test::run(VideoStill::stillOf(path, {})).isEmpty());
}

} // namespace
