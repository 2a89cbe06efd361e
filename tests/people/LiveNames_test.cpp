// A contact renamed on another device: the fake service changes the nickname and says
// "contacts_changed", and the chat list, an open picker and an open chat's title show the new
// name at once.
#include "people/PeopleFixture.h"

#include "models/PeopleNames.h"
#include "screens/contacts/PeoplePickerScreen.h"
#include "screens/home/ChatListView.h"
#include "widgets/Opening.h"

using namespace quillmar;
using namespace quillmar::test;

TEST_F(PeopleTest, ARenamedContactShowsItsNewNameEverywhereAtOnce)
{
    openWithContacts();
    openChat(shell(), new ChatScreen(*tree->services, 4));
    ASSERT_TRUE(waitUntil([&] { return paneChat() && paneChat()->title() == "Bob Stone"; }, 3s));
    auto *picker = new PeoplePickerScreen(*tree->services, {.title = "Add members", .actionLabel = "Add"});
    openCompact(shell(), picker);
    ASSERT_TRUE(waitUntil([&] { return shownScreen<PeoplePickerScreen>() == picker; }, 3s));
    const auto pickerName = [&] {
        for (const UserRef &user : picker->candidates())
            if (user->id == 104)
                return user->displayName();
        return QString();
    };
    ASSERT_EQ(pickerName(), "Bob Stone");

    contactList[0] = contactOf(104, "Bob Stone", {}, "Bobby");
    push(QJsonObject{{"type", "contacts_changed"}});
    ASSERT_TRUE(waitUntil([&] { return PeopleNames::of(104) == QString("Bobby"); }, 3s));
    QApplication::processEvents();
    EXPECT_EQ(shell()->chatList()->tileLook(4).name, "Bobby");
    EXPECT_EQ(pickerName(), "Bobby");
    EXPECT_EQ(paneChat()->title(), "Bobby");
    // The picker recomputed, it was not made again.
    EXPECT_EQ(shownScreen<PeoplePickerScreen>(), picker);
}
