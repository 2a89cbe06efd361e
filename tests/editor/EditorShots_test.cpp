// Pictures of the editor for a person to look at, light and dark: a photo with strokes, a text,
// an emoji, a sticker and the bin showing; story mode with a link and a poll; the review of three
// items.
#include "editor/StageFixture.h"

#include "screens/media/MediaEditorScreen.h"
#include "screens/media/ReviewMediaPage.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"

#include "support/RunTask.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

// Drives the media editor and the media review in a real window and saves a PNG of each state,
// once per brightness. push() opens an editor page over a fresh photo and returns when it has
// settled; the test then changes the page's EditorState directly, and save() grabs the window.
// Every page leaves the navigator before the next opens, so one picture never shows through
// another. The checks cover little more than the files being written and the review ending without
// a result; how the pictures look is left to the viewer.
class Shots : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(outboxDir()).removeRecursively();
        // Saving an image does not create missing folders, so the target has to exist before the
        // first save().
        QDir().mkpath(shots);
        // A fatal failure here keeps the test body from running against a window that never came
        // up.
        ASSERT_TRUE(host.exposed);
    }
    // The theme is one instance for the whole process and the loop ends on dark. This also runs
    // when an ASSERT leaves the body early.
    void TearDown() override { theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light); }

    MediaEditorScreen *push(bool story)
    {
        auto *page = new MediaEditorScreen(test::outboxPhoto(600, 800), std::nullopt, story, {});
        ui::PopupOptions options;
        options.barrierOpacity = 0;
        // Returning the whole area makes the popup fill the window like a full screen.
        options.place = [](const QRect &area, QWidget *) { return area; };
        navigator->pushPopup(page, options);
        test::waitUntil([&] { return page->state().aspect() && !navigator->isTransitioning(); }, 5s);
        QTest::qWait(150); // the photo decodes in a worker
        return page;
    }
    void save(const QString &name)
    {
        // EXPECT rather than ASSERT, so one failed file does not stop the remaining pictures.
        EXPECT_TRUE(window.grab().save(QDir(shots).filePath(name)));
    }

    const QString shots = QStringLiteral(QUILLMAR_EDITOR_SHOTS);
    // Must stay above window and navigator, which are initialised from it.
    test::NavigatorWindow host;
    QWidget &window = host.window;
    ui::Navigator *navigator = host.navigator;
};

TEST_F(Shots, TheEditorTheStoryEditorAndTheReview)
{
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        const QString tone = brightness == theme::Brightness::Dark ? "dark" : "light";

        MediaEditorScreen *page = push(false);
        EditorState &state = page->state();
        const QSizeF stage = state.stageSize();
        state.setColor(0xFF34C759);
        state.drawDown({stage.width() * 0.1, stage.height() * 0.2}, 1);
        // Twenty steps run x from 0.1 to 0.9 of the width, while y swings 0.1 of the height around
        // 0.2 for slightly more than one full wave (20 ÷ 3 ≈ 6.7 radians).
        for (int i = 1; i <= 20; ++i)
            state.drawMove({stage.width() * (0.1 + 0.04 * i), stage.height() * (0.2 + 0.1 * std::sin(i / 3.0))}, 1);
        state.drawUp(1);
        Item text;
        text.kind = ItemKind::text;
        text.look.text = "Sunday ride";
        text.look.background = 1;
        text.centre = {0.5, 0.42};
        text.angle = -0.12;
        state.add(text);
        state.addEmoji(QString::fromUtf8("\xF0\x9F\x98\x8E"))->centre = {0.25, 0.65};
        StickerInfo sticker;
        sticker.emoji = QString::fromUtf8("\xF0\x9F\x90\xB1");
        state.addSticker(sticker)->centre = {0.72, 0.66};
        // A drag under way shows the bin.
        state.scaleStart();
        state.scaleUpdate({0, 30}, QPointF(stage.width() / 2, stage.height() * 0.7), 1, 0);
        QTest::qWait(250);
        save("editor-" + tone + ".png");
        state.scaleEnd();
        navigator->removeRoute(navigator->topRoute());

        page = push(true);
        StoryWidget link;
        link.url = "https://example.com/menu";
        link.label = "See the menu";
        link.w = 0.5;
        page->state().putLink(link);
        StoryWidget poll;
        poll.question = "Tea or coffee?";
        poll.options = {"Tea", "Coffee"};
        poll.w = 0.72;
        page->state().putPoll(poll);
        page->update();
        QTest::qWait(50);
        save("story-" + tone + ".png");
        navigator->removeRoute(navigator->topRoute());

        LocalAttachment photo = test::outboxPhoto(600, 800), wide = test::outboxPhoto(800, 500);
        LocalAttachment doc;
        doc.kind = "file";
        doc.name = "Route notes.pdf";
        doc.path = outboxPath(".pdf");
        test::writeFile(doc.path, QByteArray(23456, 'x'));
        // The page opens from this call alone; the task is only run to its end below, once back()
        // has closed the review.
        auto review = reviewMedia(navigator, "Tamsin", {photo, wide, doc}, "Sunday");
        ReviewMediaPage *shown = nullptr;
        // The task hands back a result, not the page, so the page is looked up in the window.
        // ASSERT, because shown is dereferenced next.
        ASSERT_TRUE(test::waitUntil([&] { return (shown = window.findChild<ReviewMediaPage *>()) && !navigator->isTransitioning(); }, 3s));
        QTest::qWait(500); // the tools rise in, the photo decodes
        save("review-" + tone + ".png");
        shown->back();
        EXPECT_FALSE(test::run(std::move(review)));
    }
}

} // namespace
