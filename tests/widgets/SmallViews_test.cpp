// Shared small views: the avatar's initial, photo address and colours; the invite star; RiseIn's
// delay; Pressable; the direction-gated drag.
#include "widgets/Avatar.h"
#include "widgets/Badges.h"
#include "widgets/DirectionalDrag.h"
#include "widgets/Motion.h"

#include "config/AppConfig.h"
#include "theme/Theme.h"

#include "support/RunTask.h"

#include <QPainter>
#include <QPointingDevice>
#include <QTest>

using namespace quillmar;
using namespace quillmar::widgets;

TEST(Avatar, InitialOfTheName)
{
    // The initial is the first character as a reader sees it, in upper case, with outer spaces
    // dropped. The last two names start with a character made of several code points, which taking
    // the first QChar alone would break.
    const struct {
        QString name, initial;
    } cases[] = {
        {"  élise  ", "É"},
        {"", "?"},
        {"   ", "?"},
        {"bob", "B"},
        {QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok"), QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")},
        {QString::fromUtf8("e\xCC\x81mile"), QString::fromUtf8("E\xCC\x81")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Avatar::initialOf(c.name), c.initial) << c.name.toStdString();
}

TEST(Avatar, PhotoAddressAsksForThePreviewOfSmallServiceMedia)
{
    const QString base = apiBase();
    // The preview is asked for only up to radius 40, and only for a service path without a query
    // of its own. A full address passes unchanged, and a missing or empty one gives no address.
    const struct {
        std::optional<QString> url;
        double radius;
        std::optional<QString> address;
    } cases[] = {
        {"/v1/media/42", 40, base + "/v1/media/42?variant=preview"},
        {"/v1/media/42", 41, base + "/v1/media/42"},
        {"/v1/media/42?size=1", 20, base + "/v1/media/42?size=1"},
        {"https://cdn.example/p.jpg", 20, "https://cdn.example/p.jpg"},
        {std::nullopt, 20, std::nullopt},
        {"", 20, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Avatar::photoAddressFor(c.url, c.radius), c.address) << c.url.value_or("(none)").toStdString();
}

TEST(Avatar, ColoursWithAndWithoutATint)
{
    // Both schemes are built directly, so the test does not depend on the app's current theme.
    const auto dark = theme::buildTheme(theme::Brightness::Dark).scheme;
    const auto light = theme::buildTheme(theme::Brightness::Light).scheme;
    EXPECT_EQ(Avatar::fillColour(dark, std::nullopt), dark.primaryContainer);
    EXPECT_EQ(Avatar::inkColour(light, std::nullopt), light.onPrimaryContainer);
    const QColor tint(0xFF1E9E86);
    const QColor fill = Avatar::fillColour(dark, tint);
    // The fill lies 0.34 of the way from the surface to the tint. The slack of 0.003 is less than
    // one step of an 8-bit channel (1/255, about 0.0039).
    EXPECT_NEAR(fill.redF(), dark.surface.redF() + (tint.redF() - dark.surface.redF()) * 0.34, 0.003);
    const QColor ink = Avatar::inkColour(light, tint);
    // The tint's green is 0x9E, or 158, so the ink's green is about 158 * 0.65 = 103 of 255.
    EXPECT_NEAR(ink.greenF(), tint.greenF() * 0.65, 0.003) << "toward black by 0.35";
    const QColor darkInk = Avatar::inkColour(dark, tint);
    // The tint's blue is 0x86, or 134, so the ink's blue is about 134 + 121 * 0.55 = 201 of 255.
    EXPECT_NEAR(darkInk.blueF(), tint.blueF() + (1 - tint.blueF()) * 0.55, 0.003) << "toward white by 0.55";
}

TEST(InviteStar, LevelsColoursAndText)
{
    InviteStar none(0);
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));
    InviteStar seven(7);
    EXPECT_EQ(seven.accessibleName(), "Gold star");
    EXPECT_EQ(seven.tooltipText(), "Gold star: brought friends to Quillmar");
    // 0 has a colour here too, even though a star built with 0 takes no room.
    EXPECT_EQ(InviteStar::colorOf(0), QColor(0xFFB87333));
    EXPECT_EQ(InviteStar::colorOf(2), QColor(0xFF8E9AA6));
    EXPECT_EQ(InviteStar::colorOf(9), QColor(0xFFF2A900));
}

TEST(RiseIn, ADelayedRiseRemovedBeforeItsDelayNeverStarts)
{
    QWidget window;
    window.show();
    QPointer<RiseIn> removed = new RiseIn(new QWidget, {.delay = std::chrono::milliseconds(90)}, &window);
    removed->show();
    auto *kept = new RiseIn(new QWidget, {.delay = std::chrono::milliseconds(30), .duration = std::chrono::milliseconds(60)}, &window);
    kept->show();
    auto *hidden = new RiseIn(new QWidget, {.delay = std::chrono::milliseconds(40)}, &window);
    hidden->show();
    // At 20 ms the delays of 30, 40 and 90 ms should all still be running, so the removal and the
    // hide both come before a start.
    QTest::qWait(20);
    delete removed.data(); // its timer goes with it
    hidden->hide();
    EXPECT_TRUE(test::waitUntil([&] { return kept->progress() == 1.0; }, std::chrono::seconds(2)));
    // Together with the first 20 ms this passes the longest delay, 90 ms. The deleted rise has no
    // check of its own: a timer left behind would fire into a deleted object by now.
    QTest::qWait(120);
    EXPECT_FALSE(hidden->hasStarted()) << "no longer shown when its delay ran out";
    EXPECT_TRUE(kept->hasStarted());
    EXPECT_EQ(kept->child()->graphicsEffect(), nullptr) << "at rest the child is drawn live";
}

TEST(RiseIn, AFadeDrawsOnePictureOfItsChildNotOneAFrame)
{
    // A child that counts how often it is rendered (into the fade's picture or live).
    struct Counting : QWidget {
        // Goes up on every paint of the child, whether into a picture or onto the screen.
        int paints = 0;
        void paintEvent(QPaintEvent *) override
        {
            ++paints;
            QPainter(this).fillRect(rect(), Qt::red);
        }
    };
    QWidget window;
    window.resize(200, 200);
    window.show();
    auto *child = new Counting;
    auto *rise = new RiseIn(child, {.duration = std::chrono::milliseconds(300)}, &window);
    rise->setGeometry(0, 0, 200, 200);
    rise->show();
    int frames = 0;
    double last = -1;
    while (rise->progress() < 1.0 && frames < 1000) {
        QTest::qWait(5);
        // Only a changed progress counts as a frame; last starts at -1 so that the first value
        // counts too.
        if (rise->progress() != last) {
            last = rise->progress();
            // repaint() paints at once, where update() could merge several frames into one and
            // hide extra paints of the child.
            window.repaint(); // a frame of the fade, as the screen would show it
            ++frames;
        }
    }
    // With only a few frames the limit below would prove nothing: a child painted in each of more
    // than 5 frames would exceed 3.
    ASSERT_GT(frames, 5);
    EXPECT_LE(child->paints, 3) << frames << " frames";
    EXPECT_EQ(child->graphicsEffect(), nullptr);
}

TEST(Pressable, ShrinksOnlyWithAnAction)
{
    QWidget window;
    int taps = 0;
    auto *inert = new Pressable(new QWidget, nullptr, 0.9, &window);
    auto *live = new Pressable(new QWidget, [&] { ++taps; }, 0.9, &window);
    inert->setGeometry(0, 0, 50, 50);
    live->setGeometry(60, 0, 50, 50);
    window.show();
    QTest::mousePress(inert, Qt::LeftButton, {}, QPoint(25, 25));
    EXPECT_FALSE(inert->isPressed());
    QTest::mousePress(live, Qt::LeftButton, {}, QPoint(25, 25));
    EXPECT_TRUE(live->isPressed());
    // The shrink is animated, so the scale is waited for, while isPressed() changes with the press
    // itself. The 1e-9 allows for floating-point rounding.
    EXPECT_TRUE(test::waitUntil([&] { return live->currentScale() <= 0.9 + 1e-9; }, std::chrono::seconds(1)));
    QTest::mouseRelease(live, Qt::LeftButton, {}, QPoint(25, 25));
    // The press alone is not the tap; the count is read after a release inside the widget.
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(live->isPressed());
}

TEST(DirectionalDrag, StartsOnlyInItsDirectionFromTouchAndCountsFromEachPress)
{
    QWidget window;
    window.resize(300, 200);
    auto *area = new QWidget(&window);
    area->setGeometry(window.rect());
    window.show();
    // The predicate gets the horizontal movement and decides whether that direction may start the
    // drag.
    DirectionalDrag drag(area, [](double dx) { return dx < 0; }); // leftward only
    QSignalSpy started(&drag, &DirectionalDrag::started);
    std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
    // Moves the finger in eight steps; each touchEvent sends its events when the temporary ends
    // with its statement. Multiplying before dividing makes the last step land on the end point:
    // -50 * 8 / 8 is -50, while -50 / 8 rounds to -6 and would end at -48. Without the release the
    // finger stays down, so the drag can be read midway.
    auto swipe = [&](QPoint from, QPoint to, bool release = true) {
        QTest::touchEvent(&window, touch.get()).press(0, from);
        for (int step = 1; step <= 8; ++step)
            QTest::touchEvent(&window, touch.get()).move(0, from + (to - from) * step / 8);
        if (release)
            QTest::touchEvent(&window, touch.get()).release(0, to);
    };

    swipe({150, 100}, {250, 100});
    EXPECT_EQ(started.count(), 0) << "a rightward drag does not start a leftward-only drag";
    // This goes 10 to the left, the allowed direction, but 140 down.
    swipe({150, 50}, {140, 190});
    EXPECT_EQ(started.count(), 0) << "a vertical movement wins over it";
    // The sum starts again at the press: a leftward drag right after a long rightward one starts.
    swipe({150, 100}, {100, 100}, false);
    // The first swipe went 100 to the right. If that sum were kept, this one would reach only 100
    // - 50 = 50, still rightward, and would not start.
    EXPECT_EQ(started.count(), 1);
    EXPECT_NEAR(drag.dx(), -50, 0.5);
    // Lifts the finger that the last swipe left down, before the mouse is tried.
    QTest::touchEvent(&window, touch.get()).release(0, {100, 100});

    // A mouse never starts it.
    QTest::mousePress(area, Qt::LeftButton, {}, {200, 100});
    QTest::mouseMove(area, {50, 100});
    QTest::mouseRelease(area, Qt::LeftButton, {}, {50, 100});
    // Still the one start from the touch swipe, though the mouse went 150 to the left.
    EXPECT_EQ(started.count(), 1);
}
