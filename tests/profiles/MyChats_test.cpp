// The user's own channels and groups: owned, administered and left-but-owned blocks from the
// chat list and the service, their order and second lines; coming back to a left one (it moves to
// "Owner" once the store has it) and deleting one through the owner proof.
#include "people/PeopleFixture.h"

#include "screens/groups/AvatarRow.h"
#include "screens/groups/MyChatsScreen.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "util/Detached.h"
#include "widgets/Opening.h"
#include "widgets/SectionCard.h"

#include <QDir>
#include <QPointer>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The count of 12 is what shows up as "12 subscribers" in the expected rows; more adds the
// username or the archived mark.
QJsonObject ownChat(qint64 id, const QString &type, const QString &title, const QString &role, const QJsonObject &more = {})
{
    QJsonObject chat = shellChat(id, type, title);
    chat.insert("my_role", role);
    chat.insert("member_count", 12);
    return withKeys(chat, more);
}

// chats comes from the base fixture and feeds the chat list, while away is served for the chats
// the user left. Both must be set before the step that loads them.
class MyChatsTest : public PeopleTest {
protected:
    void SetUp() override
    {
        PeopleTest::SetUp();
        // Beyond the three plain owned channels, the entries each test a way to be left out or
        // placed elsewhere: archived, admin, mere member, and a group. Of the seven chats
        // openAll() expects six in the list, all but the archived one.
        chats = QJsonArray{ownChat(20, "channel", "beta", "owner", {{"username", "beta_news"}}),
                           ownChat(21, "channel", "Alpha", "owner"),
                           ownChat(22, "channel", "alpha2", "owner"),
                           ownChat(23, "channel", "Archived One", "owner", {{"archived", true}}),
                           ownChat(24, "channel", "Helpers", "admin"),
                           ownChat(25, "channel", "Just Reading", "member"),
                           ownChat(26, "group", "Team", "owner")};
        // One channel and one group, so a screen for either type has to drop the other.
        away = QJsonArray{ownChat(80, "channel", "Left One", "owner"), ownChat(81, "group", "Left Group", "owner")};
        service.on("GET", "/v1/chats/away", [this](const FakeRequest &) { return FakeReply::json(away); });
    }
    // Signs in; the archived channel is not listed.
    void openAll() { open({1180, 760}, int(chats.size()) - 1); }
    MyChatsScreen *openScreen(const QString &type)
    {
        auto *screen = new MyChatsScreen(*tree->services, type);
        openCompact(shell(), screen);
        EXPECT_TRUE(waitUntil([&] { return shownScreen<MyChatsScreen>() == screen; }, 3s));
        return screen;
    }
    // The rows come in the order of the card's children, so comparing the lists checks order as
    // well as text. A missing card gives an empty list and a failed comparison instead of a crash.
    static QStringList rowsOf(QWidget *card)
    {
        QStringList names;
        if (card)
            for (AvatarRow *row : card->findChildren<AvatarRow *>())
                names << row->name() + " | " + row->line();
        return names;
    }
    QJsonArray away;
};

} // namespace

TEST_F(MyChatsTest, ThreeBlocksInTheirOrder)
{
    openAll();
    MyChatsScreen *screen = openScreen("channel");
    ASSERT_TRUE(waitUntil([&] { return screen->away().size() == 1; }, 3s)) << "only the channel of the left ones";
    settle();
    auto *owner = screen->findChild<widgets::SectionCard *>("my-chats-owner");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->titleText()->text(), "Owner · 3");
    // They are served as beta, Alpha, alpha2, so this order is the screen's own. A public name
    // takes the place of "Private".
    EXPECT_EQ(rowsOf(owner), (QStringList{"Alpha | 12 subscribers  ·  Private", "alpha2 | 12 subscribers  ·  Private",
                                          "beta | 12 subscribers  ·  @beta_news"}));
    auto *admin = screen->findChild<widgets::SectionCard *>("my-chats-admin");
    EXPECT_EQ(admin->titleText()->text(), "Admin · 1");
    auto *left = screen->findChild<widgets::SectionCard *>("my-chats-away");
    EXPECT_EQ(left->titleText()->text(), "Left, still yours · 1");
    EXPECT_EQ(left->footerText()->text(), "You left these, so they are off your chat list, but you are still the owner.");
    EXPECT_EQ(rowsOf(left), QStringList{"Left One | 12 subscribers  ·  Private"});
}

TEST_F(MyChatsTest, NothingOwnedShowsTheEmptyState)
{
    // The chat list isn't empty here; being a mere member must not count as owning.
    chats = QJsonArray{ownChat(25, "group", "Just Reading", "member")};
    away = QJsonArray{};
    open();
    MyChatsScreen *screen = openScreen("group");
    // The screen could look empty before the service has answered, so the checks wait until the
    // left chats were asked for and the answer had time to arrive.
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/chats/away").isEmpty(); }, 3s));
    settle();
    EXPECT_TRUE(screen->findChild<QWidget *>("my-chats-empty"));
    EXPECT_TRUE(screen->findChild<QWidget *>("my-chats-empty-new"));
}

TEST_F(MyChatsTest, ComingBackMovesItToOwner)
{
    // The answer is the full chat with its role, which is what the owner block needs to show it.
    service.on("POST", "/v1/chats/80/return", FakeReply::json(ownChat(80, "channel", "Left One", "owner")));
    service.on("GET", "/v1/chats/80/messages", FakeReply::json(QJsonArray()));
    openAll();
    // The chat it came back to opens in the pane, which closes the compact pages: the page may go
    // at any point after the come-back.
    QPointer<MyChatsScreen> screen = openScreen("channel");
    ASSERT_TRUE(waitUntil([&] { return screen->away().size() == 1; }, 3s));
    startDetached(screen->comeBack(screen->away().first()), "test.back");
    ASSERT_TRUE(waitUntil([&] {
        // A page that has closed also ends the wait, since opening the chat may close it first.
        // The pointer must be tested before it is used below.
        if (!screen)
            return true;
        auto *owner = screen->findChild<widgets::SectionCard *>("my-chats-owner");
        // The three owned channels plus the returned one make 4, and the block for left chats must
        // be gone altogether, not just empty.
        return screen->away().isEmpty() && owner && owner->titleText()->text() == "Owner · 4" &&
               !screen->findChild<widgets::SectionCard *>("my-chats-away");
    }, 3s)) << "the chat moved to the owner's block";
    EXPECT_TRUE(waitUntil([&] { return paneChat() && paneChat()->chatId() == 80; }, 3s));

    // A refused come-back says why and keeps the chat in its block.
    away = QJsonArray{ownChat(81, "channel", "Left Again", "owner")};
    service.on("POST", "/v1/chats/81/return", FakeReply::error(403, "banned"));
    // A new screen is needed: the first may be closed, and this one loads the changed list of left
    // chats.
    MyChatsScreen *again = openScreen("channel");
    ASSERT_TRUE(waitUntil([&] { return again->away().size() == 1; }, 3s));
    startDetached(again->comeBack(again->away().first()), "test.back");
    EXPECT_TRUE(waitUntil([&] { return noticeText() == "Couldn't open it (banned)"; }, 3s));
    EXPECT_EQ(again->away().size(), 1);
}

TEST_F(MyChatsTest, DeletingGoesThroughTheOwnerProof)
{
    QList<QJsonObject> deletes;
    service.on("DELETE", "/v1/chats/80", [&](const FakeRequest &request) {
        deletes << request.json().toObject();
        return FakeReply::json(QJsonObject{});
    });
    openAll();
    MyChatsScreen *screen = openScreen("channel");
    ASSERT_TRUE(waitUntil([&] { return screen->away().size() == 1; }, 3s));
    // The refused round goes first because it leaves the chat in place; after the proven one
    // away() is empty and first() would have nothing to return.
    for (const bool proven : {false, true}) {
        SCOPED_TRACE(proven);
        QString asked;
        screen->setProveOwner([&asked, proven](QWidget *, signin::OwnerProof proof) -> QCoro::Task<bool> {
            // The danger flag is folded into the text as a final "!", so a single comparison
            // covers it too.
            asked = proof.title + " / " + proof.message + " / " + proof.action + (proof.danger ? "!" : "");
            if (!proven)
                co_return false;
            signin::OwnerSecret secret;
            secret.password = QStringLiteral("hunter2");
            // run() carries out the deletion with the secret; the refused round returns before
            // reaching it, so no request is made.
            co_await proof.run(secret);
            co_return true;
        });
        startDetached(screen->deleteAway(screen->away().first()), "test.delete");
        ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }, 3s));
        EXPECT_EQ(asked, "Delete «Left One»? / The channel and all its messages are removed for everyone. This can't be undone. / Delete!");
        settle(300ms);
        // After the refusal the chat must still be listed, after the proof it must be gone.
        EXPECT_EQ(screen->away().isEmpty(), proven);
    }
    ASSERT_EQ(deletes.size(), 1) << "only the proven one reaches the service";
    // The whole body is compared, so the password is all that may be sent from the secret.
    EXPECT_EQ(deletes[0], (QJsonObject{{"password", "hunter2"}}));
}

TEST_F(MyChatsTest, PicturesOfMyChats)
{
    const QString shots = QStringLiteral(QUILLMAR_PROFILE_SHOTS);
    ASSERT_TRUE(QDir().mkpath(shots));
    openAll();
    for (const auto brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
        const QString suffix = brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png";
        MyChatsScreen *screen = openScreen("channel");
        waitUntil([&] { return screen->away().size() == 1; }, 3s);
        settle(400ms);
        EXPECT_TRUE(card()->grab().save(QDir(shots).filePath("my-channels" + suffix)));
        // The page is closed before the next theme, so the second picture is of a newly built one.
        ui::Navigator::of(screen)->routeOf(screen)->pop();
        settle(300ms);
    }
    // Later tests in the same process share this theme object, so it goes back to light.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}
