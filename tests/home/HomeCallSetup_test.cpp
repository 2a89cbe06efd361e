// The compact home offers the call set-up checklist 2.5 s after its other start-up offers, and
// only while it stands on top.
#include "HomeFixture.h"

#include "screens/calls/CallSetup.h"
#include "ui/Navigator.h"
#include "ui/Route.h"

#include <QElapsedTimer>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Swaps the call set-up reader for one that counts its reads, so a test can tell "not asked"
// (reads is 0) from "asked, but no sheet shown". The answer leaves only notifications off, and
// that alone is enough for the sheet to be offered.
class HomeCallSetup : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        CallSetup::setReader([this]() -> QCoro::Task<std::optional<CallSetup>> {
            ++reads;
            co_return CallSetup{.notifications = false, .fullScreen = true, .popUp = true, .battery = true};
        });
    }
    void TearDown() override
    {
        // The reader captures this fixture, so it is taken out before the fixture goes.
        CallSetup::setReader({});
        HomeTest::TearDown();
    }
    bool sheetShown() const { return window && window->findChild<QWidget *>("call-setup-sheet") != nullptr; }

    int reads = 0;
};

TEST_F(HomeCallSetup, TheChecklistIsOfferedAfterTheWaitWhileTheHomeIsOnTop)
{
    chats = QJsonArray{shellChat(1, "private", "Ann")};
    QElapsedTimer clock;
    clock.start();
    openHome();
    ASSERT_TRUE(waitUntil([&] { return sheetShown(); }, 8s));
    // 1800 + 2500 = 4300 ms; 5 % early makes 4085 ms, which still passes 4000.
    EXPECT_GE(clock.elapsed(), 4000) << "1.8 s for the contacts offer, then 2.5 s (coarse timers may end 5 % early)";
    EXPECT_EQ(reads, 1);
}

TEST_F(HomeCallSetup, NothingIsOfferedOverACoveredOrAGoneHome)
{
    chats = QJsonArray{shellChat(1, "private", "Ann")};
    openHome();
    auto *cover = new QWidget;
    ui::Navigator::rootOf(home())->push(cover, ui::PageOptions{.name = QStringLiteral("cover")});
    // Outlasts the 4.3 s after which an uncovered home would have read the set-up.
    settle(5000ms);
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(sheetShown());

    // The window goes before the tree, because the App in it was built from the tree's services.
    window.reset();
    tree.reset();
    openHome();
    window.reset(); // the home goes before its wait ends
    tree.reset();
    settle(5000ms);
    EXPECT_EQ(reads, 0);
}

} // namespace
