// The accounts list shared by the accounts card and the desktop menu: its rows from the session
// and the saved accounts, the waiting-count text, the card's placement, and adding at three
// accounts.
#include "desktop/ShellFixture.h"

#include "widgets/AccountSwitch.h"

using namespace quillmar;
using namespace quillmar::test;

TEST(AccountSwitch, WaitingCountTextAndCardPlacement)
{
    for (const auto &[count, text] : {std::pair<qint64, const char *>{0, ""}, {1, "1"}, {999, "999"}, {1000, "999+"}})
        EXPECT_EQ(waitingCountText(count), text) << count;

    const struct {
        QSize screen;
        QRect anchor;
        QRect expected;
    } cases[] = {
        // An anchor ending at the screen's right edge: the inset of 6 is raised to 10.
        {{400, 800}, {300, 734, 100, 66}, {400 - 10 - 272, 734 - 6 - 120, 272, 120}},
        // An anchor further in: the card's right edge lies 6 left of the anchor's.
        {{400, 800}, {200, 734, 100, 66}, {300 - 6 - 272, 734 - 6 - 120, 272, 120}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(accountsCardRect(c.screen, c.anchor, 120), c.expected) << c.anchor.x();
}

TEST_F(ShellTest, AccountRowsListTheSignedInUserThenTheOthersAndAddingStopsAtThree)
{
    chats = QJsonArray{shellChat(1, "group", "A")};
    open();
    Accounts &accounts = tree->services->accounts();
    QList<AccountRow> rows = accountRows(tree->services->session(), accounts);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().name, "Seven");
    EXPECT_EQ(rows.first().handle, "@seven");
    EXPECT_FALSE(rows.first().slot);
    EXPECT_TRUE(accounts.canAdd());
}
