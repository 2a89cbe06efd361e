// Pictures of the composer for a person to look at (build/test/composer-shots): empty with the
// record button, with a link and the send button, replying, editing, with the emoji panel's place
// open, the attach sheet, and the review of three items.
#include "chat/ComposerFixture.h"

#include "screens/media/ReviewMediaPage.h"
#include "support/Pictures.h"
#include "util/Detached.h"

#include <QDir>

using namespace quillmar;
using namespace quillmar::test;

// One screen passes through all the states in turn, so each step first undoes or replaces what the
// previous picture needed.
TEST_F(ComposerTest, PicturesOfTheComposersStates)
{
    open();
    ChatScreen &screen = screenFor(3);
    const QString folder = QStringLiteral(QUILLMAR_COMPOSER_SHOTS_DIR);
    QDir().mkpath(folder);
    const auto shot = [&](const QString &name) {
        // The pause lets movement on the screen end before the window is grabbed.
        settle(350ms);
        const QImage image = stackWindow->grab().toImage();
        EXPECT_TRUE(image.save(folder + "/" + name + ".png"));
        return image;
    };
    shot("01-empty");
    type("Have a look at https://example.com/ridge-loop");
    shot("02-text-with-link");
    field().clear();
    sending().startReply(message(3, 4));
    type("Sounds good");
    shot("03-replying");
    sending().startEdit(message(3, 2));
    EXPECT_EQ(composer().bannerTitle(), "Edit message");
    shot("04-editing");
    sending().cancel();
    sending().togglePanel();
    shot("05-panel-open");
    sending().togglePanel();

    // Attaching runs detached, as it goes on while the sheet is open; the test waits for the sheet
    // itself and for the transition to finish.
    startDetached(sending().attach(), "test");
    ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<QWidget *>("attach-sheet") && !stack->isTransitioning(); }, 3s));
    shot("06-attach-sheet");
    stack->pop();
    ASSERT_TRUE(waitUntil([&] { return !stack->isTransitioning(); }, 3s));

    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(QColor(0x3B, 0x82, 0xF6));
    const LocalAttachment one = keepKeyboardImage(encoded(photo, "JPEG"), "image/jpeg");
    // The first attachment was already encoded from the blue pixels, so refilling the same image
    // only affects the second.
    photo.fill(QColor(0xF5, 0x9E, 0x0B));
    const LocalAttachment two = keepKeyboardImage(encoded(photo, "JPEG"), "image/jpeg");
    // The helper takes any bytes here; kind and name are then overwritten so the review shows a
    // document beside the two photos.
    LocalAttachment doc = keepKeyboardImage("%PDF-1.4 plan", "application/pdf");
    doc.kind = "file";
    doc.name = "ridge-loop-plan.pdf";
    startDetached(sending().review({one, two, doc}), "test");
    ReviewMediaPage *page = nullptr;
    // The condition assigns page on each poll, and ASSERT stops the test before a null page could
    // be used below.
    ASSERT_TRUE(waitUntil([&] { return (page = stackWindow->findChild<ReviewMediaPage *>()) && !stack->isTransitioning(); }, 3s));
    page->caption().setText("Sunday's route");
    shot("07-review");
    page->back();
    ASSERT_TRUE(waitUntil([&] { return !stackWindow->findChild<ReviewMediaPage *>(); }, 3s));
    (void)screen;
}
