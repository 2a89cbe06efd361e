// The unavailable chat's page: its texts by the chat's kind, and leaving it: done, refused for an
// owner, refused with or without a text, and without a connection.
#include "people/PeopleFixture.h"

#include "screens/groups/UnavailableChatScreen.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/Opening.h"

#include <QDir>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// An empty `kind` is taken out of the JSON altogether, so the parser meets a missing key and not
// an empty text. The id is fixed at 60, which the leave path in the tests below relies on.
UnavailableChat unavailable(const QString &type, const QString &title, const QString &kind)
{
    QJsonObject json{{"id", 60}, {"type", type}, {"title", title}, {"kind", kind}};
    if (kind.isEmpty())
        json.remove("kind");
    return UnavailableChat::fromJson(json);
}

class UnavailableTest : public PeopleTest {
protected:
    // Shows the page over the shell and returns once it is on top. openWithContacts has to come
    // first, as the store and the shell are used here.
    UnavailableChatScreen *openScreen(const UnavailableChat &chat)
    {
        auto *screen = new UnavailableChatScreen(store(), chat);
        openCompact(shell(), screen);
        EXPECT_TRUE(waitUntil([&] { return shownScreen<UnavailableChatScreen>() == screen; }, 3s));
        return screen;
    }
    // Answers the confirmation that leave() opens, by closing its route with yes or no as the
    // result. The action must already be running, or there is no popup to wait for and the helper
    // ends with a failure.
    void answer(QWidget *from, bool yes)
    {
        ui::Navigator *navigator = ui::Navigator::rootOf(from);
        ASSERT_TRUE(waitUntil([&] { return navigator->topRoute() && navigator->topRoute()->isPopup(); }, 3s));
        settle(200ms);
        navigator->topRoute()->pop(QVariant(yes));
    }
};

} // namespace

TEST_F(UnavailableTest, SaysWhyByItsKind)
{
    openWithContacts();
    struct Case {
        const char *what;
        UnavailableChat chat;
        QString title, headline, note, leave, avatarInitial;
    };
    const QList<Case> cases{
        {"a channel blocked in the country", unavailable("channel", "World News", "country"), "World News",
         "Not available in your country", "This goes by the country of your phone number.", "Leave this channel", "W"},
        {"a suspended group", unavailable("group", "Deals", "rules"), "Deals", "This group is unavailable",
         "Its messages cannot be opened while it is suspended.", "Leave this group", "D"},
        {"another kind counts as suspended", unavailable("channel", "Odd", "copyright"), "Odd", "This channel is unavailable",
         "Its messages cannot be opened while it is suspended.", "Leave this channel", "O"},
        {"no title and no kind", unavailable("group", "", ""), "Unavailable", "This group is unavailable",
         "Its messages cannot be opened while it is suspended.", "Leave this group", "?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UnavailableChatScreen *screen = openScreen(c.chat);
        EXPECT_EQ(screen->findChild<ui::AppBar *>()->title(), c.title);
        EXPECT_EQ(screen->findChild<ui::Text *>("unavailable-headline")->text(), c.headline);
        EXPECT_EQ(screen->findChild<ui::Text *>("unavailable-note")->text(), c.note);
        // This line is the same for every kind, so it is not part of the cases.
        EXPECT_EQ(screen->findChild<ui::Text *>("unavailable-text")->text(), "This chat is unavailable.");
        EXPECT_EQ(screen->leaveButton()->label(), c.leave);
        // Takes the initial from the name given to the avatar: "World News" gives "W". The last
        // case shows that the fallback title does not reach it, as that would give "U".
        EXPECT_EQ(widgets::Avatar::initialOf(screen->findChild<widgets::Avatar *>("unavailable-avatar")->name()), c.avatarInitial);
        ui::Navigator::of(screen)->routeOf(screen)->pop();
        settle(300ms);
    }
}

// Every refusal must leave the page open and ready for another try; only a successful leave closes
// it.
TEST_F(UnavailableTest, LeavingClosesOrSaysWhyNot)
{
    openWithContacts();
    struct Case {
        const char *what;
        FakeReply reply;
        QString chatType;
        std::optional<QString> notice; // none: the page closes
    };
    // Made as a normal reply and then marked to drop the connection before any of it is sent, so
    // the app sees a network failure and not an error status.
    FakeReply dropped = FakeReply::json(QJsonObject{});
    dropped.dropBeforeHead = true;
    // For the owner the page uses its own sentence, not the service's "Transfer first". Another
    // refusal shows the service's text if there is one, here "Not now", and otherwise the code in
    // brackets, as in "Couldn't leave (internal)."
    const QList<Case> cases{
        {"an owner with others in it", FakeReply::error(409, "owner_must_transfer", QStringLiteral("Transfer first")), "channel",
         "You own this channel, so you can't leave it while others are in it."},
        {"a refusal with a text", FakeReply::error(403, "forbidden", QStringLiteral("Not now")), "group", "Not now"},
        {"a refusal without one", FakeReply::error(500, "internal"), "group", "Couldn't leave (internal)."},
        {"no connection", dropped, "group", "No connection. Try again."},
        {"left", FakeReply::json(QJsonObject{}), "group", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Registered again in each round, so the page opened next gets this case's reply.
        service.on("POST", "/v1/chats/60/leave", c.reply);
        UnavailableChatScreen *screen = openScreen(unavailable(c.chatType, "", "rules"));
        // Runs detached, because it waits for the confirmation that the next line gives.
        startDetached(screen->leave(), "test.leave");
        answer(screen, true);
        if (c.notice) {
            // On a timeout the notice that was shown instead is printed.
            EXPECT_TRUE(waitUntil([&] { return noticeText() == *c.notice; }, 5s)) << noticeText().toStdString();
            // The page has to be out of its leaving state with the button enabled again, or a
            // second try would be impossible.
            EXPECT_FALSE(screen->leaving());
            EXPECT_TRUE(screen->leaveButton()->isEnabled());
            EXPECT_EQ(shownScreen<UnavailableChatScreen>(), screen);
            ui::Navigator::of(screen)->routeOf(screen)->pop();
            settle(300ms);
        } else {
            // Here the page closes by itself, so unlike the other branch nothing is popped.
            EXPECT_TRUE(waitUntil([&] { return shownScreen<UnavailableChatScreen>() == nullptr; }, 3s));
        }
    }
}

// Saves the page of a channel blocked by country in both themes; the pictures are written but not
// compared.
TEST_F(UnavailableTest, PicturesOfTheUnavailableChat)
{
    const QString shots = QStringLiteral(QUILLMAR_PROFILE_SHOTS);
    ASSERT_TRUE(QDir().mkpath(shots));
    openWithContacts();
    for (const auto brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        // Waits until the colours have settled, so that no blend of two themes is grabbed.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
        const QString suffix = brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png";
        UnavailableChatScreen *screen = openScreen(unavailable("channel", "World News", "country"));
        settle(400ms);
        EXPECT_TRUE(card()->grab().save(QDir(shots).filePath("unavailable" + suffix)));
        // Closed in each round, so that the dark picture comes from a page opened under the dark
        // theme.
        ui::Navigator::of(screen)->routeOf(screen)->pop();
        settle(300ms);
    }
    // Puts the shared theme back for the tests that follow.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}
