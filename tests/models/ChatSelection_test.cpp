// The chat list's multi-selection and its change notification.
#include "models/ChatSelection.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillmar;

// Each toggle flips one id and emits changed once, whether it adds or removes: five toggles give
// five signals, and three more that empty the selection give eight.
TEST(ChatSelection, ToggleAddsAndRemovesAndAlwaysNotifies)
{
    ChatSelection selection;
    QSignalSpy changes(&selection, &ChatSelection::changed);
    EXPECT_FALSE(selection.active());

    selection.toggle(5);
    // A negative id too wide for 32 bits checks that ids stay qint64 throughout.
    selection.toggle(-100200300400LL);
    selection.toggle(7);
    EXPECT_TRUE(selection.active());
    EXPECT_TRUE(selection.has(-100200300400LL));
    EXPECT_EQ(selection.ids(), (QList<qint64>{5, -100200300400LL, 7}));

    selection.toggle(-100200300400LL);
    EXPECT_FALSE(selection.has(-100200300400LL));
    selection.toggle(-100200300400LL);
    EXPECT_EQ(selection.ids(), (QList<qint64>{5, 7, -100200300400LL})); // back at the end
    EXPECT_EQ(changes.size(), 5);

    selection.toggle(5);
    selection.toggle(7);
    selection.toggle(-100200300400LL);
    EXPECT_FALSE(selection.active());
    EXPECT_EQ(changes.size(), 8);
}

TEST(ChatSelection, SetAllReplacesInOrderWithoutRepeats)
{
    ChatSelection selection;
    selection.toggle(1);
    // The spy starts after toggle(1), so its count covers the setAll calls alone.
    QSignalSpy changes(&selection, &ChatSelection::changed);

    // The first occurrence fixes the place: {3, 3, 5, 3} becomes {3, 5}, the earlier 1 is dropped,
    // and the whole replacement emits once.
    selection.setAll({3, 3, 5, 3});
    EXPECT_EQ(selection.ids(), (QList<qint64>{3, 5}));
    EXPECT_FALSE(selection.has(1));
    EXPECT_TRUE(selection.has(5));
    EXPECT_EQ(changes.size(), 1);

    selection.setAll({3, 5}); // unchanged, still notifies
    EXPECT_EQ(changes.size(), 2);
    selection.setAll({});
    EXPECT_FALSE(selection.active());
    EXPECT_EQ(changes.size(), 3);
}

TEST(ChatSelection, ClearNotifiesOnlyWhenSomethingWasSelected)
{
    ChatSelection selection;
    QSignalSpy changes(&selection, &ChatSelection::changed);
    selection.clear();
    EXPECT_EQ(changes.size(), 0);

    // One signal for setAll and one for clear make the two counted below; the second clear adds
    // none.
    selection.setAll({4, 2});
    selection.clear();
    EXPECT_FALSE(selection.active());
    EXPECT_FALSE(selection.has(4));
    EXPECT_TRUE(selection.ids().isEmpty());
    EXPECT_EQ(changes.size(), 2);
    selection.clear();
    EXPECT_EQ(changes.size(), 2);
}

TEST(ChatSelection, ListenersSeeTheNewStateSynchronously)
{
    ChatSelection selection;
    QList<bool> seen;
    // The lambda queries the selection during emission. Were changed emitted before the update,
    // seen would be {false, true}.
    QObject::connect(&selection, &ChatSelection::changed, [&] { seen.append(selection.has(9)); });
    selection.toggle(9);
    selection.toggle(9);
    EXPECT_EQ(seen, (QList<bool>{true, false}));
}
