// Attachments from the chat screen: the attach sheet's options by the user's rights, the size
// limits before the review (a refused batch leaves no copy), dropped and pasted files, a review
// backed out of, a photo chosen in the real file dialog, and a mixed batch sent as one album with
// the caption and reply on its first item.
#include "chat/ComposerFixture.h"

#include "screens/chat/CreatePollScreen.h"
#include "ui/TextField.h"
#include "screens/chat/composer/DropFiles.h"
#include "screens/media/ReviewMediaPage.h"
#include "support/FakeFilePicker.h"
#include "support/FakeHaptics.h"
#include "support/FileDialogs.h"
#include "support/Pictures.h"
#include "theme/Theme.h"
#include "util/Detached.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <zlib.h>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Keeps the user's own files in a temporary directory apart from the outbox, where the app puts
// its copies. The tests can then count copies with outboxFiles() and still check that the
// originals are left alone.
class AttachTest : public ComposerTest {
protected:
    // The base goes first, since it sets up what the tests here build on. A fatal failure in SetUp
    // keeps the test's body from running, so no test works with an invalid directory.
    void SetUp() override
    {
        ComposerTest::SetUp();
        ASSERT_TRUE(files.isValid());
    }
    // The QFile closes when it goes out of scope, so the bytes are on disk before a caller uses
    // the path. A name used before is overwritten.
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile out(files.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }
    // Sets the length without writing any data, which makes a file of 26 MB cheap. The content is
    // no valid picture or document, so it suits tests of size.
    QString sized(const QString &name, qint64 bytes)
    {
        QFile out(files.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_TRUE(out.resize(bytes));
        return out.fileName();
    }
    // Makes the original in the temporary directory and hands it to keepFile(), which leaves a
    // copy in the outbox, as if the user had picked it already.
    LocalAttachment inOutbox(const QString &kind, const QString &name, qint64 bytes)
    {
        LocalAttachment a = keepFile(sized(name, bytes), kind, name);
        return a;
    }
    // Looked up anew on each call, since the page comes and goes with the stack. Null means that
    // no review is open or that there is no window yet.
    ReviewMediaPage *review() const { return stackWindow ? stackWindow->findChild<ReviewMediaPage *>() : nullptr; }
    // Also waits for the slide to end, so a caller can click, type or go back at once. After five
    // seconds it records a failure but still returns, possibly null, which is why callers assert
    // on the page before using it.
    ReviewMediaPage *waitForReview()
    {
        ReviewMediaPage *page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = review()) && !stack->isTransitioning(); }, 5s));
        return page;
    }
    QTemporaryDir files;
};

// Unlike the rights of a single user, the denied list belongs to the chat and applies to its plain
// members.
Chat chatOf(const QString &type, const QString &role, QStringList denied)
{
    Chat chat;
    chat.type = type;
    chat.myRole = role;
    chat.memberDenied = std::move(denied);
    return chat;
}

} // namespace

TEST(AttachOptions, FollowTheUsersRights)
{
    const QStringList all{"gallery", "camera", "video", "camvideo", "file", "location"};
    // Without a chat, and in a private one, there is no poll. A member denied media and polls
    // keeps just the location, while an admin with the same denied list gets the full set: the
    // list binds members and not those who run the group.
    struct Case {
        std::optional<Chat> chat;
        QStringList ids;
    } cases[] = {
        {std::nullopt, all},
        {chatOf("private", "", {}), all},
        {chatOf("group", "member", {}), all + QStringList{"poll"}},
        {chatOf("group", "member", {"media", "polls"}), {"location"}},
        {chatOf("group", "admin", {"media", "polls"}), all + QStringList{"poll"}},
        {chatOf("channel", "owner", {}), all + QStringList{"poll"}},
    };
    for (const Case &c : cases) {
        QStringList ids;
        // A null chat is a valid argument and stands for rights that aren't known yet.
        for (const chat::AttachOption &option : chat::ChatSending::attachOptions(c.chat ? &*c.chat : nullptr))
            ids << option.id;
        EXPECT_EQ(ids, c.ids) << (c.chat ? (c.chat->type + " " + c.chat->myRole).toStdString() : "no chat");
    }
    const QList<chat::AttachOption> options = chat::ChatSending::attachOptions(nullptr);
    // Compares a whole option once, so icon, label, colour and id can't be swapped unnoticed; the
    // loop above looks at the ids alone.
    EXPECT_EQ(options[0], (chat::AttachOption{"photo_library", "Photos", 0xFF8B5CF6, "gallery"}));
    EXPECT_EQ(options[3].label, "Record video");
}

TEST_F(AttachTest, AnOversizedPhotoStopsTheReviewAndItsBatchLeavesNoCopy)
{
    open();
    screenFor(3);
    const LocalAttachment small = inOutbox("file", "notes.txt", 100);
    // 26 × 1048576 bytes, one step over the limit. It stands between two acceptable files so that
    // the cleanup is seen to reach both the one already checked and the one still to come.
    const LocalAttachment big = inOutbox("photo", "big.jpg", 26 * 1048576);
    const LocalAttachment after = inOutbox("photo", "after.jpg", 100);
    EXPECT_EQ(outboxFiles(), 3);
    // Ends by itself because no page opens. Tests that expect a review start the call detached
    // instead, since they have to work the page while it waits.
    run(sending().review({small, big, after}));
    EXPECT_EQ(snacks, QStringList{"big.jpg is too big (max 25 MB)"});
    EXPECT_EQ(review(), nullptr);
    EXPECT_EQ(outboxFiles(), 0) << "the whole batch's copies are deleted";
}

TEST_F(AttachTest, TenDroppedFilesAtMostAndMissingOnesSkipped)
{
    open();
    screenFor(3);
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths << file(QStringLiteral("f%1.txt").arg(i), "text");
    // Replaces a path inside the first ten. The limit is applied first and keeps f0 to f9, then
    // the missing f3 drops out and nine are left, ending with f9. Skipping missing files first
    // would have let f10 in and given ten.
    paths[3] = files.filePath("gone.txt");
    // Detached because the call stays pending while the review is open, and the test closes that
    // page itself.
    startDetached(sending().sendDropped(paths), "test");
    ReviewMediaPage *page = waitForReview();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(snacks, QStringList{"Up to 10 files at a time."});
    ASSERT_EQ(page->attachments().size(), 9);
    EXPECT_EQ(page->attachments()[0].name, "f0.txt");
    EXPECT_EQ(page->attachments()[8].name, "f9.txt");
    EXPECT_EQ(outboxFiles(), 9);

    // Taking one out deletes its copy; backing out deletes the rest.
    page->remove(0);
    EXPECT_EQ(page->attachments().size(), 8);
    ASSERT_TRUE(waitUntil([&] { return outboxFiles() == 8; }, 2s));
    page->back();
    ASSERT_TRUE(waitUntil([&] { return outboxFiles() == 0 && !review(); }, 3s));
    // Chat 3 starts with four messages, so four means that backing out added none.
    EXPECT_TRUE(store().room(3)->messages().size() == 4) << "nothing sent";
    // Just the first three, because the fourth path was swapped for one that doesn't exist.
    for (const QString &path : paths.mid(0, 3))
        EXPECT_TRUE(QFile::exists(path)) << "the user's own files stay";
}

TEST_F(AttachTest, TheClipboardOffersFilesBeforeAPictureAndTextLast)
{
    open();
    screenFor(3);
    // The clipboard takes ownership with setMimeData(), so the test doesn't delete this object and
    // must not touch it after the next one is set.
    auto *both = new QMimeData;
    both->setUrls({QUrl::fromLocalFile(file("doc.pdf", "%PDF"))});
    // File managers and browsers may offer a picture along with a file. Both are present here, and
    // the document must win.
    both->setData("image/png", solid(Qt::red, 4, 4));
    QApplication::clipboard()->setMimeData(both);
    press(Qt::Key_V, Qt::ControlModifier);
    ReviewMediaPage *page = waitForReview();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->attachments().size(), 1);
    EXPECT_EQ(page->attachments()[0].name, "doc.pdf");
    page->back();
    ASSERT_TRUE(waitUntil([&] { return !review(); }, 3s));

    auto *picture = new QMimeData;
    // 6 by 4 and not square, so the width checked below can't be the height by mistake.
    picture->setData("image/png", solid(Qt::blue, 6, 4));
    QApplication::clipboard()->setMimeData(picture);
    press(Qt::Key_V, Qt::ControlModifier);
    page = waitForReview();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->attachments()[0].name, "keyboard.png");
    EXPECT_EQ(page->attachments()[0].width, 6);
    page->back();
    ASSERT_TRUE(waitUntil([&] { return !review() && outboxFiles() == 0; }, 3s));

    auto *huge = new QMimeData;
    // 20 × 1048576 + 1, a single byte over the limit. The bytes are no picture either, yet the
    // notice speaks of the size, so the size is checked before anything tries to read the image.
    huge->setData("image/png", QByteArray(20971521, '\0'));
    QApplication::clipboard()->setMimeData(huge);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(snacks.last(), "That picture is too big (max 20 MB).");
    // A refused picture must not fall through to pasting as text.
    EXPECT_EQ(field().toPlainText(), "");
    EXPECT_EQ(outboxFiles(), 0);
}

TEST_F(AttachTest, APastedPictureIsCaptionedAndSentFromTheKeyboard)
{
    open();
    screenFor(3);
    // Counted beforehand, so the test relies on one message being added and not on how many the
    // chat starts with.
    const qsizetype before = store().room(3)->messages().size();
    auto *picture = new QMimeData;
    picture->setData("image/png", solid(Qt::blue, 6, 4));
    QApplication::clipboard()->setMimeData(picture);
    press(Qt::Key_V, Qt::ControlModifier);
    ReviewMediaPage *page = waitForReview();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == &page->caption(); }, 2s))
        << "the review's keys go to its caption, not its Back button";
    // Typed into whatever has the focus and not into the caption directly; keys sent to the
    // caption itself would pass even with the focus in the wrong place.
    QTest::keyClicks(QApplication::focusWidget(), "at the beach");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return store().room(3)->messages().size() == before + 1; }, 5s)) << "Enter sends";
    const MessagePtr sent = store().room(3)->messages().last();
    // The attachment still hangs on the message locally, so the message is in the list without
    // waiting for the upload to finish.
    ASSERT_TRUE(sent->local);
    EXPECT_EQ(sent->text, "at the beach");
    EXPECT_TRUE(waitUntil([&] { return !review(); }, 3s));
}

TEST_F(AttachTest, PhotosAndADocumentGoAsOneAlbumWithTheCaptionAndReplyOnTheFirst)
{
    open();
    screenFor(3);
    // The reply is set before the review opens and has to survive until the page sends.
    sending().startReply(message(3, 1));
    const LocalAttachment one = keepKeyboardImage(solid(Qt::red, 8, 8), "image/png");
    const LocalAttachment two = keepKeyboardImage(solid(Qt::green, 8, 8), "image/png");
    const LocalAttachment doc = inOutbox("file", "plan.pdf", 64);
    // The order given here is the order expected in the chat: two pictures, then the document.
    startDetached(sending().review({one, two, doc}), "test");
    ReviewMediaPage *page = waitForReview();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Ann Lee");
    page->caption().setText("our trip");
    page->send();
    // The four messages already in chat 3 and three new ones, one per attachment. mid(4) below
    // takes just the new ones.
    ASSERT_TRUE(waitUntil([&] { return store().room(3)->messages().size() == 7; }, 5s));
    const QList<MessagePtr> list = store().room(3)->messages().mid(4);
    ASSERT_TRUE(list[0]->local && list[1]->local && list[2]->local);
    EXPECT_EQ(list[0]->local->path, one.path) << "in the list's order";
    EXPECT_EQ(list[2]->local->path, doc.path);
    ASSERT_TRUE(list[0]->local->album);
    // The pictures share one album value, which groups them. Checking that it is set comes first,
    // since two missing values would also be equal.
    EXPECT_EQ(list[0]->local->album, list[1]->local->album);
    EXPECT_FALSE(list[2]->local->album) << "a document is no album's";
    EXPECT_EQ(list[0]->text, "our trip");
    EXPECT_EQ(list[1]->text, "");
    // The first item alone carries the caption and the reply; repeated on the others, one reply
    // would show up several times.
    EXPECT_EQ(list[0]->replyToSeq, 1);
    EXPECT_FALSE(list[1]->replyToSeq);
    // The reply is used up, so the next message doesn't answer the same one again.
    EXPECT_FALSE(sending().replyTo());
}

TEST_F(AttachTest, TheAttachSheetPicksAndFailuresAreTold)
{
    open();
    screenFor(3);
    FakeFilePicker picker;
    // The answer is set before the sheet opens, because the picker is asked as soon as the tile is
    // tapped.
    picker.answer(QStringList{file("list.txt", "milk")});
    startDetached(sending().attach(), "test");
    QWidget *tile = nullptr;
    // The tile exists while the sheet is still sliding, so its presence isn't enough: the click
    // waits until the sheet stands still.
    ASSERT_TRUE(waitUntil([&] { return (tile = stackWindow->findChild<QWidget *>("attach-press-file")) && !stack->isTransitioning(); }, 3s));
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    ReviewMediaPage *page = waitForReview();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->attachments()[0].name, "list.txt");
    page->back();
    ASSERT_TRUE(waitUntil([&] { return !review(); }, 3s));

    // The picker fails instead of returning nothing. An empty answer means that the user
    // cancelled, which is silent; a failure has to be told.
    picker.answer(FakeFilePicker::Fail{});
    startDetached(sending().attach(), "test");
    ASSERT_TRUE(waitUntil([&] { return (tile = stackWindow->findChild<QWidget *>("attach-press-camera")) && !stack->isTransitioning(); }, 3s));
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    // Nothing has been reported so far in this test, so the first notice to arrive is the one
    // about the camera.
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 3s));
    EXPECT_EQ(snacks.last(), "Couldn't open that (no camera found)");
    EXPECT_EQ(picker.asked, (QStringList{"file", "photo"}));
}

TEST_F(AttachTest, EachTilesTapClosesTheSheetWithItsValue)
{
    open();
    screenFor(3);
    HapticsScope haptics;
    FakeFilePicker picker;
    // Each tile's id reaches the picker it stands for; the picker is cancelled.
    const struct {
        const char *id;
        QString picker;
    } tiles[] = {
        {"gallery", "images 10"}, {"camera", "photo"}, {"video", "video"}, {"camvideo", "record"}, {"file", "file"},
    };
    int taps = 0;
    for (const auto &tile : tiles) {
        SCOPED_TRACE(tile.id);
        // An empty list is a cancelled picker: the attach call then ends without a review or a
        // notice.
        picker.answer(QStringList{});
        // The call is held and not yet waited for: the sheet opens while it is pending, and run()
        // below finishes it after the tap.
        auto attached = sending().attach();
        QWidget *press = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (press = stackWindow->findChild<QWidget *>(QStringLiteral("attach-press-") + tile.id)) &&
                   !stack->isTransitioning();
        }, 3s));
        QTest::mouseClick(press, Qt::LeftButton, {}, press->rect().center());
        run(std::move(attached));
        // value() gives an empty string past the end, so a tile that asked for nothing fails the
        // comparison instead of crashing. taps is still the index of this tile here; the next line
        // raises it.
        EXPECT_EQ(picker.asked.value(taps), tile.picker);
        // One haptic click per tap: the count must match the taps made so far, so a double or a
        // missing one shows at once.
        EXPECT_EQ(haptics.fake->clicks, ++taps);
        // The next round searches by name again, so the old sheet has to be gone first, or its
        // tiles could be found in place of the new ones.
        ASSERT_TRUE(waitUntil([&] { return !stackWindow->findChild<QWidget *>("attach-sheet"); }, 3s));
    }
    EXPECT_EQ(picker.asked.size(), taps);
    EXPECT_FALSE(review());
}

TEST_F(AttachTest, APhotoChosenInTheFileDialogReachesTheReviewAndANonPictureSaysWhy)
{
    open();
    screenFor(3);
    // Uses the real file dialog, since no fake picker exists in this test. If the tile doesn't
    // appear, the failure is recorded and the click is left out, so that no null widget is used.
    const auto chooseFromPhotos = [&](const QString &path) {
        startDetached(sending().attach(), "test");
        QWidget *tile = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (tile = stackWindow->findChild<QWidget *>("attach-press-gallery")) && !stack->isTransitioning(); }, 3s));
        if (tile)
            QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        EXPECT_TRUE(chooseInFileDialog(path));
    };
    chooseFromPhotos(file("beach.png", solid(Qt::blue, 40, 30)));
    ReviewMediaPage *page = waitForReview();
    ASSERT_NE(page, nullptr) << "snacks: " << snacks.join(" | ").toStdString();
    ASSERT_EQ(page->attachments().size(), 1);
    EXPECT_EQ(page->attachments()[0].kind, "photo");
    EXPECT_EQ(page->attachments()[0].width, 40);
    // The condition is never true, so this simply lets events run for 400 ms. The focus could
    // still move after the dialog closes, and looking too early might miss that.
    waitUntil([] { return false; }, 400ms); // the page has slid in
    // May be null when nothing has the focus, so the failure text checks it before asking for its
    // class and name.
    QWidget *focus = QApplication::focusWidget();
    EXPECT_EQ(focus, &page->caption()) << "the keys go to the caption once the dialog has gone, not to "
                                       << (focus ? focus->metaObject()->className() : "nothing") << " "
                                       << (focus ? focus->objectName().toStdString() : "");
    QDir().mkpath(QUILLMAR_COMPOSER_SHOTS_DIR);
    EXPECT_TRUE(stackWindow->grab().save(QDir(QUILLMAR_COMPOSER_SHOTS_DIR).filePath("review-from-the-file-dialog.png")));
    page->back();
    ASSERT_TRUE(waitUntil([&] { return !review() && outboxFiles() == 0; }, 3s));

    // Words under a picture's name: refused in words, nothing to review, no copy left.
    chooseFromPhotos(file("notes.png", "only words in here"));
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 3s));
    EXPECT_EQ(snacks.last(), "Couldn't open that (notes.png is not a picture)");
    EXPECT_FALSE(review());
    EXPECT_EQ(outboxFiles(), 0);
}

TEST_F(AttachTest, NewMediaForAnEditIsCheckedAndAFailedSaveKeepsOrDropsIt)
{
    open();
    screenFor(3);
    FakeFilePicker picker;
    // An ASSERT inside a lambda leaves the lambda and not the test, so after a failure here the
    // test goes on to its own waits.
    const auto pickFor = [&](const char *row) {
        startDetached(sending().attachWhileEditing(), "test");
        QWidget *button = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (button = stackWindow->findChild<QWidget *>(row)) && !stack->isTransitioning(); }, 3s));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    // This message has no attachment, so the label offers to add one.
    sending().startEdit(message(3, 2));
    EXPECT_TRUE(composer().state().editAttach);
    EXPECT_EQ(composer().state().editAttachLabel, "Add a photo, video or file");

    // A photo over 25 MB is refused and its copy deleted: a picture by its header, too large in
    // pixels to be read and shrunk, so it goes unchanged.
    const QString huge = sized("huge.png", 26 * 1048576);
    {
        // A valid PNG of one pixel whose width, at byte 16, and height, at byte 20, are replaced.
        // 30000 is 0x7530, and PNG stores it high byte first. At four bytes a pixel the picture
        // would take 3.6 GB in memory.
        QByteArray png = solid(Qt::red, 1, 1);
        const uchar side[4] = {0, 0, 0x75, 0x30}; // 30000, big-endian, as both sides
        png.replace(16, 4, reinterpret_cast<const char *>(side), 4);
        png.replace(20, 4, reinterpret_cast<const char *>(side), 4);
        // The header chunk's checksum covers its type and data, 4 + 13 = 17 bytes from byte 12,
        // and is stored at byte 29. It has to be worked out again after the new sizes, or a reader
        // would reject the header.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17));
        const uchar sum[4] = {uchar(crc >> 24), uchar(crc >> 16), uchar(crc >> 8), uchar(crc)};
        png.replace(29, 4, reinterpret_cast<const char *>(sum), 4);
        QFile out(huge);
        // ReadWrite keeps the existing length. WriteOnly would cut the file down to the few bytes
        // of the small PNG, which is far below the limit.
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        out.write(png);
    }
    picker.answer(QStringList{huge});
    pickFor("edit-pick-photo");
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 5s));
    EXPECT_EQ(snacks.last(), "photo.jpg is too big (max 25 MB)");
    EXPECT_FALSE(sending().editMedia());
    EXPECT_EQ(outboxFiles(), 0);

    picker.answer(QStringList{file("plan.txt", "the plan")});
    pickFor("edit-pick-file");
    ASSERT_TRUE(waitUntil([&] { return sending().editMedia().has_value(); }, 3s));
    EXPECT_EQ(composer().bannerSubtitle(), "plan.txt");
    // Remembered so that the steps below can tell whether the edit comes back with this very copy,
    // and whether it is deleted in the end.
    const QString copy = sending().editMedia()->path;

    // The upload fails while the composer is still empty: the edit comes back with its file.
    service.on("POST", "/v1/media", FakeReply::error(500, "boom"));
    snacks.clear();
    press(Qt::Key_Return);
    // Two notices: one when the upload begins and one when it fails. Waiting for both means the
    // edit has been restored by then.
    ASSERT_TRUE(waitUntil([&] { return snacks.size() == 2; }, 5s));
    EXPECT_EQ(snacks, (QStringList{"Saving the file…", "Couldn't save (boom)"}));
    ASSERT_TRUE(sending().editing());
    ASSERT_TRUE(sending().editMedia());
    EXPECT_EQ(sending().editMedia()->path, copy);
    // The text is back too, in its markup form, so the user can press Return again without losing
    // anything.
    EXPECT_EQ(field().toPlainText(), "**bold** words");
    EXPECT_TRUE(QFile::exists(copy));

    // Failing after the user wrote something new: the words stay, the file goes.
    FakeReply slow = FakeReply::error(500, "boom");
    // Holds the answer back for 300 ms, which leaves time to type after Return and before the
    // failure arrives.
    slow.headDelay = 300ms;
    service.on("POST", "/v1/media", slow);
    press(Qt::Key_Return);
    type("something else");
    // Two more notices on top of the first two, since the list wasn't cleared in between.
    ASSERT_TRUE(waitUntil([&] { return snacks.size() == 4; }, 5s));
    // Restoring the edit would overwrite the new words, so it is given up, and its copy goes with
    // it because nothing refers to it any more.
    EXPECT_FALSE(sending().editing());
    EXPECT_EQ(field().toPlainText(), "something else");
    EXPECT_FALSE(QFile::exists(copy));

    // An edit dropped while the picker was open leaves no file behind.
    sending().startEdit(message(3, 2));
    picker.answer(QStringList{file("late.txt", "late")});
    startDetached(sending().attachWhileEditing(), "test");
    QWidget *row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = stackWindow->findChild<QWidget *>("edit-pick-file")) && !stack->isTransitioning(); }, 3s));
    // Cancelled with the sheet still open; the tap after it makes the picker answer for an edit
    // that is gone.
    sending().cancel();
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    // Nothing visible marks the end of this path, so the test gives a late file time to arrive
    // before it checks that none did.
    settle(300ms);
    EXPECT_FALSE(sending().editMedia());
    EXPECT_EQ(outboxFiles(), 0);
}

TEST_F(AttachTest, AFailedGifOrStickerSendSaysWhy)
{
    open();
    screenFor(3);
    // Three sources for the notice: a code alone is shown in brackets, a text from the server is
    // shown as it is, and a connection dropped before any answer gives general advice.
    struct Case {
        FakeReply reply;
        QString notice;
    } cases[] = {
        {FakeReply::error(400, "slow_down"), "Couldn't send (slow_down)"},
        {FakeReply::error(403, "no_gifs", QStringLiteral("GIFs are off here")), "GIFs are off here"},
        {FakeReply{.dropBeforeHead = true}, "Couldn't send. Check your connection."},
    };
    MediaInfo gif;
    gif.id = "gif-1";
    gif.kind = "video";
    for (const Case &c : cases) {
        // Cleared per case, so the comparison below proves exactly one notice for each failure.
        snacks.clear();
        service.on("POST", "/v1/chats/3/messages", c.reply);
        run(sending().sendGif(gif));
        EXPECT_EQ(snacks, QStringList{c.notice});
    }
    // Stickers take the same route to the server, and a failure there must be told in the same
    // words.
    service.on("POST", "/v1/chats/3/messages", FakeReply::error(400, "slow_down"));
    snacks.clear();
    StickerInfo sticker;
    sticker.id = 5;
    run(sending().sendSticker(sticker));
    EXPECT_EQ(snacks, QStringList{"Couldn't send (slow_down)"});
}

TEST(DropFiles, ShowsItsVeilWhileFilesHoverAndHandsOverTheirPaths)
{
    QWidget target;
    target.resize(400, 300);
    bool enabled = true;
    QList<QStringList> drops;
    // Made as a child of the target, so the target deletes it. The first function is asked again
    // on each drag, which lets the test switch dropping off later without making a new object.
    auto *drop = new chat::DropFiles(&target, [&] { return enabled; }, [&](QStringList paths) { drops << paths; });
    target.show();
    QMimeData data;
    // The web address stands between the two local files, so leaving it out must not disturb the
    // order of the rest.
    data.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl("https://example.com/x"), QUrl::fromLocalFile("/tmp/b.png")});
    // The event goes to the target and not to the veil, as a real drag would. The result tells
    // whether it was accepted, and that decides if a drop may follow.
    const auto enter = [&] {
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(enter());
    EXPECT_TRUE(drop->over());
    EXPECT_TRUE(drop->isVisible());
    // Pictures of the veil in both themes, for a person to look at.
    QDir().mkpath(QUILLMAR_COMPOSER_SHOTS_DIR);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        EXPECT_TRUE(target.grab().save(QDir(QUILLMAR_COMPOSER_SHOTS_DIR).filePath("drop-veil-" + look + ".png")));
    }
    // The theme is one shared object, so it is set back; otherwise later checks in this process
    // would run in the dark theme.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    QDragLeaveEvent leave;
    QApplication::sendEvent(&target, &leave);
    EXPECT_FALSE(drop->isVisible());
    EXPECT_TRUE(drops.isEmpty()) << "hovering sends nothing";

    // The leave ended the first hover, so the drag has to enter again before it can drop.
    enter();
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &dropped);
    EXPECT_FALSE(drop->over());
    EXPECT_EQ(drops, (QList<QStringList>{{"/tmp/a.txt", "/tmp/b.png"}})) << "once, in order, only local paths";

    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/x")});
    QDragEnterEvent remoteEnter(QPoint(10, 10), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &remoteEnter);
    QDropEvent remoteDrop(QPointF(10, 10), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &remoteDrop);
    EXPECT_EQ(drops.size(), 1) << "a drop without a path calls nothing";

    // Switched off after earlier drags had worked, which shows that the setting is read at the
    // time of the drag. A refused drag must not show the veil either.
    enabled = false;
    EXPECT_FALSE(enter());
    EXPECT_FALSE(drop->isVisible());
}

TEST_F(AttachTest, LocationAndPollOpenTheirPlaces)
{
    open();
    screenFor(2); // a group: "Poll" is offered, media are not
    startDetached(sending().attach(), "test");
    QWidget *tile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tile = stackWindow->findChild<QWidget *>("attach-press-poll")) && !stack->isTransitioning(); }, 3s));
    // Looked for while the sheet is open and still, so a missing tile means it isn't offered and
    // not that it hasn't been built yet.
    EXPECT_EQ(stackWindow->findChild<QWidget *>("attach-press-file"), nullptr);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<QWidget *>("attach-poll-page") && !stack->isTransitioning(); }, 3s));
    stack->pop();
    // Waits until the page has really gone, so the test doesn't end in the middle of its way out.
    ASSERT_TRUE(waitUntil([&] { return !stackWindow->findChild<QWidget *>("attach-poll-page"); }, 3s));
}

TEST_F(AttachTest, TheOpeningPollFormTakesTheKeysWhileItSlidesIn)
{
    // Typing straight after the tap, with the form still sliding in: the words are the question,
    // not the composer's, and neither a space nor Return closes the form.
    open();
    screenFor(2);
    // The composer has the focus first. If the form failed to take it, the words would land in the
    // composer and the check at the end would catch them.
    field().setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == &field(); }, 2s));
    startDetached(sending().attach(), "test");
    QWidget *tile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tile = stackWindow->findChild<QWidget *>("attach-press-poll")) && !stack->isTransitioning(); }, 3s));
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    chat::CreatePollScreen *form = nullptr;
    // Unlike the other waits, this one doesn't ask for the slide to be over, since the keys have
    // to arrive during it.
    ASSERT_TRUE(waitUntil([&] { return (form = stackWindow->findChild<chat::CreatePollScreen *>("attach-poll-page")); }, 2s));
    // Without this the test could pass on a form that had already come to rest, and prove nothing
    // about the slide.
    ASSERT_TRUE(stack->isTransitioning()) << "the keys come while the form is still moving";
    QTest::keyClicks(QApplication::focusWidget(), "Lunch at one");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !stack->isTransitioning(); }, 3s));
    // Lets through events still waiting, so that a close set off by one of the keys would have
    // happened before the next check.
    QCoreApplication::processEvents();
    // Searched for again instead of trusting the pointer: had a key closed the form, the old
    // pointer would be dangling when the next line uses it.
    ASSERT_TRUE(stackWindow->findChild<chat::CreatePollScreen *>("attach-poll-page")) << "the form stays";
    EXPECT_EQ(form->questionField().text(), "Lunch at one");
    EXPECT_TRUE(field().toPlainText().isEmpty());
    stack->pop();
    ASSERT_TRUE(waitUntil([&] { return !stackWindow->findChild<QWidget *>("attach-poll-page"); }, 3s));
}
