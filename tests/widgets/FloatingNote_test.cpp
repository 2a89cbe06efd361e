// The floating note and its layer against a toy player: when notices go out, what ends a held
// note, pausing, the place of the round player, what its circle shows and how dragging, a tap and
// its close disc act.

#include "media/FloatingNote.h"
#include "widgets/FloatingNoteLayer.h"

#include "support/RunTask.h"
#include "support/ToyVideoPlayer.h"

#include <QLineF>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

// A toy whose report() also fails the test if the player did not survive its own signal. A note
// that closes on a report therefore has to put off deleting the player.
class Toy : public test::PlayingToyVideo {
public:
    void report(qint64 ms, bool playing)
    {
        EXPECT_TRUE(PlayingToyVideo::report(ms, playing)) << "the player was deleted inside its own signal";
    }
};

// Each test builds its own note, so a player held in one test cannot carry over into the next.
class Note : public FloatingNote {
public:
    Note() = default;
};

// Ownership goes to the caller and from there to the note. The QPointer lets the test go on
// driving the player and see when it is deleted.
std::unique_ptr<Toy> toy(QPointer<Toy> *seen = nullptr)
{
    auto made = std::make_unique<Toy>();
    if (seen)
        *seen = made.get();
    return made;
}

TEST(FloatingNote, AdoptAndTakeBackNotifyOnlyAfterTheCallThatMadeThem)
{
    Note note;
    QStringList heard;
    // A listener that reaches back into the note, as a layer or a tile being removed would.
    QObject::connect(&note, &FloatingNote::changed, [&] { heard << (note.isOpen() ? "open " + note.key() : "empty"); });
    QPointer<Toy> player;
    note.adopt("n1", toy(&player));
    EXPECT_TRUE(heard.isEmpty()) << "adopt notified from inside the removal of the tile";
    EXPECT_TRUE(note.isOpen());
    // The notice waits in the event loop, so this pass delivers it, and the list then holds
    // exactly one entry.
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, QStringList{"open n1"});

    EXPECT_EQ(note.takeBack("n2"), nullptr) << "another note's key takes nothing";
    EXPECT_TRUE(note.isOpen());
    // Ownership comes back with the pointer, so the player now lives until the end of this test.
    std::unique_ptr<VideoPlayer> back = note.takeBack("n1");
    EXPECT_EQ(back.get(), player.data());
    EXPECT_TRUE(heard.size() == 1) << "takeBack notified from inside the making of the tile";
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.last(), "empty");
    EXPECT_TRUE(player->playing()) << "handed back as it was";
    back->disconnect();
    player->report(9000, false);
    EXPECT_FALSE(note.isOpen()) << "a player handed back is no longer heard";
}

// A close needs both the end position and a stopped player: 8000 while playing stays open, and so
// does 3000 while paused. An error closes at any position, here at 2000 while still playing.
TEST(FloatingNote, TheEndAnErrorAndANewNoteCloseAndDisposeTheHeldOne)
{
    struct Case {
        const char *name;
        qint64 position;
        bool playing;
        QString error;
        bool closes;
    };
    const Case cases[] = {
        {"a tick while it plays", 3000, true, "", false},
        {"paused before its end", 3000, false, "", false},
        {"at the end, still playing", 8000, true, "", false},
        {"ended", 8000, false, "", true},
        {"an error", 2000, true, "decoder gone", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Note note;
        QPointer<Toy> player;
        note.adopt("n1", toy(&player));
        // Delivers the notice from adopt before the spy starts listening; otherwise it would be
        // counted along with the one from the report.
        QCoreApplication::processEvents();
        QSignalSpy changed(&note, &FloatingNote::changed);
        // Set before the report, since the report is what makes the note look at the player again.
        player->error = c.error;
        player->report(c.position, c.playing);
        EXPECT_EQ(note.isOpen(), !c.closes);
        EXPECT_EQ(changed.count(), 1) << "a tick redraws; a close says so once";
        // Objects given to deleteLater() are not removed by an ordinary processEvents() call here,
        // so their events are sent explicitly before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(player.isNull(), c.closes);
    }

    // An unknown duration never counts as the end.
    Note note;
    QPointer<Toy> first;
    note.adopt("n1", toy(&first));
    // With a duration of 0, position 0 would already count as the end if the two were merely
    // compared, and a stopped player would be closed.
    first->dur = 0;
    first->report(0, false);
    EXPECT_TRUE(note.isOpen());
    // A second note drops the first.
    QPointer<Toy> second;
    // The note holds one player at a time, so adopting n2 has to dispose of n1's.
    note.adopt("n2", toy(&second));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(note.player(), second.data());
    note.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_FALSE(note.isOpen());
}

TEST(FloatingNote, ToggleFlipsPausedAndThePlayer)
{
    Note note;
    note.toggle(); // nothing held: nothing happens
    QPointer<Toy> player;
    note.adopt("n1", toy(&player));
    // The flag and the player are checked separately because toggle() has to change both together.
    note.toggle();
    EXPECT_TRUE(note.paused());
    EXPECT_FALSE(player->playing());
    note.toggle();
    EXPECT_FALSE(note.paused());
    EXPECT_TRUE(player->playing());
}

// Shows a layer of 800 by 600 over a plain child, with a note of its own. A test calls float_() to
// let a player float and then works on the round player through the layer.
class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        child = new QWidget;
        layer = std::make_unique<FloatingNoteLayer>(child, nullptr, &note);
        layer->resize(800, 600);
        layer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(layer.get()));
    }
    // Adopts a toy with a plain green picture and waits for the round player. The wait is needed
    // because the note announces the adoption only from the event loop, so layer->player() is
    // still null right after adopt.
    void float_()
    {
        note.adopt("n1", toy(&player));
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(QColor(40, 160, 90));
        player->picture = frame;
        ASSERT_TRUE(test::waitUntil([&] { return layer->player() != nullptr; }, 1s));
    }
    // Drags the round player by `by` in steps.
    void drag(QPoint by)
    {
        // The pointer moves on the screen; the player follows it.
        FloatingPlayer *p = layer->player();
        // Kept in screen coordinates because the player moves under the pointer. Each step is
        // converted afresh, since a local position would be wrong after the first move.
        const QPoint start = p->mapToGlobal(p->circle().center());
        QTest::mousePress(p, Qt::LeftButton, {}, p->mapFromGlobal(start));
        // Four steps of a quarter each; the last one is the full distance, so rounding in between
        // does not change where the drag ends.
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(p, p->mapFromGlobal(start + by * i / 4));
        QTest::mouseRelease(p, Qt::LeftButton, {}, p->mapFromGlobal(start + by));
    }

    // Declared before the layer, so it is destroyed after it and the layer never outlives the note
    // it was given.
    Note note;
    QWidget *child = nullptr;
    std::unique_ptr<FloatingNoteLayer> layer;
    QPointer<Toy> player;
};

TEST_F(LayerTest, ThePlayerFloatsAtTwelveByOneHundredEighteenAndStaysInsideSmallWindows)
{
    EXPECT_EQ(layer->player(), nullptr);
    float_();
    EXPECT_EQ(child->geometry(), layer->rect());
    // The place is measured from the right and the top: 800 - 12 - 132 = 656 across and 118 down.
    EXPECT_EQ(layer->circleRect(), QRect(800 - 12 - 132, 118, 132, 132));
    // The widget is larger than its circle, so the circle's local corner has to be added to the
    // widget's position.
    EXPECT_EQ(layer->player()->geometry().topLeft() + layer->player()->circle().topLeft(), layer->circleRect().topLeft());
    player->frameChanged();
    EXPECT_EQ(layer->player()->currentFrame().pixelColor(5, 5), QColor(40, 160, 90)) << "frames reach the circle";

    struct Case {
        QSize window;
        QMargins padding;
        QRect circle;
    };
    // The top is 118, limited to between top padding + 6 and height - bottom padding - 132 - 6.
    // For 400 by 220 the upper limit is 62. For 400 by 100 it is -58, below the lower limit of 46,
    // and then the lower one wins. The distance from the right follows the same rule.
    const Case cases[] = {
        {{200, 200}, {}, {200 - 12 - 132, 62, 132, 132}},   // the top clamped to 200 - 132 - 6
        {{100, 100}, {}, {100 - 6 - 132, 6, 132, 132}},      // no band at all: the lower bounds
        {{400, 300}, {0, 40, 0, 20}, {400 - 12 - 132, 118, 132, 132}},
        {{400, 220}, {0, 40, 0, 20}, {400 - 12 - 132, 62, 132, 132}}, // 220 - 20 - 132 - 6
        {{400, 100}, {0, 40, 0, 20}, {400 - 12 - 132, 46, 132, 132}}, // below the top padding
    };
    for (const Case &c : cases) {
        layer->resize(c.window);
        layer->setSystemPadding(c.padding);
        EXPECT_EQ(layer->circleRect(), c.circle) << c.window.width() << "x" << c.window.height();
        // Only the shown place is limited. That is why the third window has its circle at 118
        // again after the second had pushed it up to 6.
        EXPECT_EQ(layer->offset(), QPointF(12, 118)) << "the stored place is kept";
    }
}

TEST_F(LayerTest, DraggingMovesItWithinSixOfTheEdgesAndATapPausesAndPlays)
{
    float_();
    drag(QPoint(-100, 50));
    // Moving 100 to the left raises the distance from the right from 12 to 112, and 118 + 50 gives
    // the top of 168.
    EXPECT_EQ(layer->circleRect().topLeft(), QPoint(800 - 112 - 132, 168));
    EXPECT_TRUE(player->playing()) << "a drag is no tap";
    drag(QPoint(2000, -2000));
    // A drag far past the corner stops 6 pixels from both edges. The next one goes the opposite
    // way and ends at 600 - 6 - 132 = 462 from the top.
    EXPECT_EQ(layer->circleRect().topLeft(), QPoint(800 - 6 - 132, 6));
    drag(QPoint(-2000, 2000));
    EXPECT_EQ(layer->circleRect().topLeft(), QPoint(6, 600 - 6 - 132));

    FloatingPlayer *p = layer->player();
    QTest::mouseClick(p, Qt::LeftButton, {}, p->circle().center());
    EXPECT_TRUE(note.paused());
    EXPECT_FALSE(player->playing());
    QTest::mouseClick(p, Qt::LeftButton, {}, p->circle().center());
    EXPECT_FALSE(note.paused());
    EXPECT_TRUE(player->playing());
    // The bottom left corner belongs to the widget but not to the circle, so the click must not
    // pause the note.
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(1, p->height() - 1)); // outside the circle
    EXPECT_FALSE(note.paused());
}

TEST_F(LayerTest, TheCloseButtonAndTheEndTakeThePlayerAway)
{
    float_();
    QTest::mouseClick(layer->player(), Qt::LeftButton, {}, layer->player()->closeRect().center());
    EXPECT_FALSE(note.isOpen());
    // Closing puts off the deletion, so the pointers are checked only after these events have been
    // sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(player.isNull()) << "the closed note's player is disposed";
    EXPECT_EQ(layer->player(), nullptr);

    // The same layer has to take a new note after a close. This one ends through its player's
    // report instead of the disc.
    float_();
    player->report(8000, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(layer->player(), nullptr) << "a note that ended closes by itself";
    EXPECT_TRUE(player.isNull());
}

TEST_F(LayerTest, TheCloseDiscTakesItsOwnPressesAndIsReadOutAsAButton)
{
    float_();
    FloatingPlayer *p = layer->player();
    const QRect disc = p->closeRect();
    // Pressed on the disc, let go on the circle: neither a close nor a tap.
    QTest::mousePress(p, Qt::LeftButton, {}, disc.center());
    QTest::mouseRelease(p, Qt::LeftButton, {}, p->circle().center());
    EXPECT_TRUE(note.isOpen());
    EXPECT_FALSE(note.paused());

    const std::vector<ui::AccessibleItem> items = p->accessibleItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "Close");
    EXPECT_EQ(items[0].rect, disc);
    EXPECT_EQ(items[0].role, QAccessible::Button);

    // The disc lies over the circle's edge: a press there closes, it does not pause.
    const QPoint overCircle = disc.bottomLeft() + QPoint(1, -1);
    // Makes sure the chosen point lies inside the circle as well as the disc. If it didn't, the
    // click below would not show which of the two goes first.
    ASSERT_LT(QLineF(overCircle, QRectF(p->circle()).center()).length(), FloatingPlayer::side / 2.0);
    QTest::mouseClick(p, Qt::LeftButton, {}, overCircle);
    EXPECT_FALSE(note.isOpen());
    EXPECT_FALSE(note.paused());
}

TEST_F(LayerTest, ANewFrameRepaintsTheCircleOverItsShadowAndThePageBeneath)
{
    // Blue is 8 above red here. A grey shadow roughly keeps that difference, while a tinted one
    // would shift it.
    const QColor page(236, 240, 244);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, page);
    child->setPalette(palette);
    child->setAutoFillBackground(true);
    float_();
    player->frameChanged();
    const QRect c = layer->circleRect();
    // Only the circle's square, as a new frame repaints it, over a ground that shows what was
    // left unpainted.
    QImage shot(layer->size(), QImage::Format_ARGB32_Premultiplied);
    // No widget here paints magenta, so any pixel left unpainted stands out in the checks below.
    shot.fill(Qt::magenta);
    // The region is drawn with its corner at the given offset. Using the circle's own corner keeps
    // the layer's coordinates valid in the picture.
    layer->render(&shot, c.topLeft(), QRegion(c));
    const QPointF centre = QRectF(c).center();
    EXPECT_EQ(shot.pixelColor(centre.toPoint()), QColor(40, 160, 90)) << "the frame";
    EXPECT_EQ(shot.pixelColor(c.topLeft() + QPoint(1, 1)), page) << "the square's corner, beyond the shadow";
    // Just outside the circle: the shadow over the page, grey and a little darker than it.
    const QColor shadow = shot.pixelColor((centre + QPointF(-1, -1) * (69 / std::sqrt(2.0))).toPoint());
    // The sample lies 69 pixels from the centre on the diagonal, 3 beyond the radius of 66. Red
    // must be below 236 but above 196, so there is a shadow, and a light one.
    EXPECT_LT(shadow.red(), page.red());
    EXPECT_GT(shadow.red(), page.red() - 40);
    EXPECT_LE(std::abs(shadow.red() - shadow.blue() - (page.red() - page.blue())), 6) << "grey, not a colour";
}

} // namespace
