// The keyboard space under the composer with an injected keyboard inset and an injected scheduler
// for its 700 ms fallback: the panel's height from the keyboard last seen, opening with the
// keyboard up and down, closing towards the keyboard and otherwise, reopening during the wait,
// and the small panel of a search over the keyboard.

#include "screens/chat/composer/KeyboardSpace.h"

#include "support/RunTask.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;
using namespace std::chrono_literals;

namespace {

class KeyboardSpaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(400, 900);
        space = new KeyboardSpace(&host);
        space->setInsetSource([this] { return inset; });
        space->setScheduler([this](int ms, std::function<void()> then) {
            waits.append(ms);
            pending.append(std::move(then));
        });
        space->resize(400, 0);
        host.show();
        panel = new QWidget;
    }
    void keyboardAt(double height)
    {
        inset = height;
        space->measure();
    }
    void settle() { ASSERT_TRUE(test::waitUntil([&] { return !space->moving(); }, 1s)); }
    void firePending()
    {
        auto fire = std::move(pending);
        pending.clear();
        for (auto &then : fire)
            then();
    }

    QWidget host;
    KeyboardSpace *space = nullptr;
    QWidget *panel = nullptr;
    double inset = 0;
    QList<int> waits;
    QList<std::function<void()>> pending;
};

TEST_F(KeyboardSpaceTest, ThePanelIsAFifthTallerThanTheLastKeyboardWithinLimits)
{
    struct Case {
        const char *name;
        QList<double> insets;
        double height;
    };
    const Case cases[] = {
        {"a keyboard of 300", {300, 0}, 360},
        {"of 250", {250, 0}, 320},
        {"of 400", {400, 0}, 460},
        {"no keyboard seen", {}, 380},
        {"only an accessory bar", {120, 150, 0}, 380},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardSpace fresh(&host);
        fresh.setInsetSource([this] { return inset; });
        for (double at : c.insets) {
            inset = at;
            fresh.measure();
        }
        QWidget shown;
        fresh.setPanel(&shown);
        EXPECT_EQ(fresh.panelHeight(), c.height);
        fresh.setPanel(nullptr);
        shown.setParent(nullptr);
    }
}

TEST_F(KeyboardSpaceTest, OpeningWithTheKeyboardUpStandsInItsPlaceAndWithItDownSlidesIn)
{
    keyboardAt(300);
    EXPECT_EQ(space->height(), 300) << "closed, the space is the keyboard's room";
    space->setPanel(panel);
    EXPECT_EQ(space->openness(), 1) << "at once, no slide";
    EXPECT_EQ(space->height(), 360);
    keyboardAt(120);
    keyboardAt(0);
    EXPECT_EQ(space->height(), 360) << "the composer does not jump while the keyboard goes down";
    EXPECT_EQ(panel->height(), 360);

    space->setPanel(nullptr);
    settle();
    EXPECT_EQ(space->height(), 0);
    EXPECT_EQ(space->shown(), nullptr);

    // The keyboard down: the panel slides in over 240 ms.
    space->setPanel(panel);
    EXPECT_LT(space->openness(), 1);
    EXPECT_LT(space->height(), 360);
    QTest::qWait(120);
    EXPECT_GT(space->height(), 0);
    settle();
    EXPECT_EQ(space->height(), 360);
}

TEST_F(KeyboardSpaceTest, ClosingTowardsTheKeyboardWaitsForItOrForTheFallback)
{
    keyboardAt(300);
    keyboardAt(0);
    space->setPanel(panel);
    settle();

    // The keyboard rises to 298 of its 300: that counts as up, and the panel glides away.
    space->setPanel(nullptr, true);
    EXPECT_TRUE(space->awaitingKeyboard());
    EXPECT_EQ(waits, QList<int>{700});
    EXPECT_EQ(space->height(), 360) << "the panel stays while the keyboard rises";
    keyboardAt(200);
    EXPECT_TRUE(space->awaitingKeyboard());
    EXPECT_EQ(space->keyboard(), 300) << "heights seen while waiting are not the keyboard's";
    keyboardAt(298);
    EXPECT_FALSE(space->awaitingKeyboard());
    settle();
    EXPECT_EQ(space->height(), 298);
    EXPECT_EQ(space->shown(), nullptr);
    firePending(); // the fallback after the keyboard came: nothing more
    EXPECT_EQ(space->height(), 298);

    // Closed in another way (the back action): at once.
    keyboardAt(0);
    space->setPanel(panel);
    settle();
    waits.clear();
    space->setPanel(nullptr, false);
    EXPECT_TRUE(waits.isEmpty());
    EXPECT_FALSE(space->awaitingKeyboard());
    settle();
    EXPECT_EQ(space->height(), 0);
}

TEST_F(KeyboardSpaceTest, OnADesktopThePanelButtonWaitsSevenHundredMillisecondsBeforeTheGlide)
{
    space->setPanel(panel);
    settle();
    ASSERT_EQ(space->height(), 380);
    space->setPanel(nullptr, true);
    EXPECT_EQ(space->height(), 380) << "no keyboard rises: the panel stays for the wait";
    EXPECT_EQ(space->shown(), panel);
    ASSERT_EQ(waits, QList<int>{700});
    firePending();
    EXPECT_FALSE(space->awaitingKeyboard());
    QTest::qWait(100);
    EXPECT_GT(space->height(), 0) << "gliding over 200 ms";
    EXPECT_LT(space->height(), 380);
    settle();
    EXPECT_EQ(space->height(), 0);
    EXPECT_EQ(space->shown(), nullptr);

    // With the real clock, too.
    KeyboardSpace real(&host);
    QWidget shown;
    real.setPanel(&shown);
    ASSERT_TRUE(test::waitUntil([&] { return real.height() == 380; }, 1s));
    real.setPanel(nullptr, true);
    QTest::qWait(500);
    EXPECT_EQ(real.height(), 380);
    EXPECT_TRUE(test::waitUntil([&] { return real.height() == 0; }, 1s));
    shown.setParent(nullptr);
}

TEST_F(KeyboardSpaceTest, ReopeningDuringTheWaitCancelsItWithoutAGlide)
{
    space->setPanel(panel);
    settle();
    space->setPanel(nullptr, true);
    space->setPanel(panel);
    EXPECT_FALSE(space->awaitingKeyboard());
    EXPECT_EQ(space->openness(), 1);
    firePending(); // the old wait ends: the panel stays
    QTest::qWait(250);
    EXPECT_EQ(space->height(), 380);
    EXPECT_EQ(space->shown(), panel);
}

TEST_F(KeyboardSpaceTest, ASearchOverTheKeyboardLaysThePanelOutSmall)
{
    keyboardAt(300);
    space->setPanel(panel);
    space->setSearchHeight(108);
    EXPECT_EQ(space->height(), 300 + 108);
    EXPECT_EQ(panel->height(), 108);
    space->setSearchHeight(196);
    EXPECT_EQ(space->height(), 300 + 196);
    // The keyboard down: the search height no longer counts.
    keyboardAt(0);
    EXPECT_EQ(space->height(), 360);
    EXPECT_EQ(panel->height(), 360);
}

} // namespace
