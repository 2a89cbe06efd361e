// Joining and muting from the chat screen over the fake service: each mute duration's request
// body and the sheet dismissed, a join's failure texts, a join that ends after its screen closed,
// and the join-requests bar after a dismissal.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "models/ChannelPreview.h"
#include "screens/chat/ChatBottomBar.h"
#include "screens/chat/ChatScreen.h"
#include "screens/chat/JoinMute.h"
#include "state/ThemeSettings.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Route.h"
#include "ui/ListRow.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "util/Detached.h"

#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// A body that is not a JSON object comes out as an empty object, so a comparison with the expected
// body fails instead of crashing.
QJsonObject bodyOf(const FakeRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

class JoinMuteTest : public ChatStackTest {
protected:
    // Returns once the history is loaded and the push transition is over, so that later clicks
    // land on a screen at rest. A timeout is recorded with EXPECT_TRUE because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    ChatScreen *openScreen(qint64 chatId)
    {
        auto *screen = new ChatScreen(*tree->services, chatId);
        root().push(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->loaded() && !root().isTransitioning(); }, 3s));
        return screen;
    }
    // Puts channel 50 into the store as a preview, the state from which the bottom bar offers to
    // join. Call it after open() and before openScreen(50).
    void openPreview(qint64 lastSeq)
    {
        ChannelPreview preview;
        preview.id = 50;
        preview.title = "News";
        preview.lastSeq = lastSeq;
        run(store().openPreview(preview));
    }
};

} // namespace

TEST_F(JoinMuteTest, EachDurationSendsItsHoursAndADismissedSheetSendsNothing)
{
    chats.append(shellChat(6, "channel", "News"));
    service.on("GET", "/v1/chats/6/messages", FakeReply::json(QJsonArray{messageJson(6, 10, 9, "post")}));
    service.on("POST", "/v1/chats/6/mute", FakeReply::json(shellChat(6, "channel", "News")));
    open();
    ChatScreen *screen = openScreen(6);
    // Waits for a row of the sheet by its object name. After a timeout the pointer may be null, so
    // callers check it before clicking.
    const auto sheetRow = [&](const QString &name) {
        ui::ListRow *row = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (row = stackWindow->findChild<ui::ListRow *>(name)) && row->isVisible() && !root().isTransitioning(); }, 3s));
        return row;
    };
    const std::pair<const char *, QJsonObject> choices[] = {
        {"mute-8", {{"muted", true}, {"for_hours", 8}}},
        {"mute-168", {{"muted", true}, {"for_hours", 168}}},
        {"mute-0", {{"muted", true}}}, // "Always": no end, so no hours
    };
    // Serves as both the count of requests so far and the index of the next: in the second round
    // it is 1, so the test waits for two requests and reads element 1.
    qsizetype sent = 0;
    for (const auto &[name, body] : choices) {
        // The header's "Mute notifications" calls the same operation as the bar.
        startDetached(screen->joinMute().mute(), QStringLiteral("test.mute"));
        ui::ListRow *row = sheetRow(name);
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/6/mute").size() == sent + 1; }, 3s)) << name;
        EXPECT_EQ(bodyOf(service.requestsTo("/v1/chats/6/mute")[sent]), body) << name;
        ++sent;
        // Waits for the old sheet to be gone, since the next one has rows of the same names and a
        // lookup could otherwise find a row that is closing.
        ASSERT_TRUE(waitUntil([&] { return !root().isTransitioning() && !stackWindow->findChild<ui::ListRow *>(name); }, 3s));
    }

    // Dismissed without a choice: nothing is sent.
    QTest::mouseClick(&screen->bottomBar(), Qt::LeftButton);
    ASSERT_TRUE(sheetRow("mute-8"));
    auto *sheet = stackWindow->findChild<ui::BottomSheet *>();
    ASSERT_TRUE(sheet && root().routeOf(sheet));
    // Pops the sheet's own route, which closes it without any row being chosen.
    root().routeOf(sheet)->pop();
    ASSERT_TRUE(waitUntil([&] { return !stackWindow->findChild<ui::ListRow *>("mute-8"); }, 3s));
    // A request that must not come cannot be waited for, so a late one is given 200 ms to show up
    // before the count is compared.
    settle(200ms);
    EXPECT_EQ(service.requestsTo("/v1/chats/6/mute").size(), sent);

    // A refusal says why; the chat keeps its state.
    service.once("POST", "/v1/chats/6/mute", FakeReply::error(403, "forbidden", QString("Not allowed here")));
    QTest::mouseClick(&screen->bottomBar(), Qt::LeftButton);
    QTest::mouseClick(sheetRow("mute-168"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return snackHost->currentText() == "Not allowed here"; }, 3s)) << snackHost->currentText().toStdString();
    // The bar still offers to mute, so the refused request has not switched the chat to muted.
    EXPECT_EQ(screen->bottomBar().bar().text, "MUTE");
}

TEST_F(JoinMuteTest, AFailedJoinSaysWhyAndGivesTheBarBack)
{
    service.on("GET", "/v1/chats/50/messages", FakeReply::json(QJsonArray()));
    open();
    openPreview(0);
    ChatScreen *screen = openScreen(50);
    // The service's own message is shown as it stands; without one, the error code goes into a
    // general text, as in "Couldn't join (banned)".
    const std::pair<FakeReply, const char *> failures[] = {
        {FakeReply::error(403, "private_channel", QString("This channel is private")), "This channel is private"},
        {FakeReply::error(409, "banned", QString()), "Couldn't join (banned)"},
        {FakeReply::error(500, "server_error"), "Couldn't join (server_error)"},
        // An answer that is no chat is not the service's refusal: the bar must not stay "JOINING…".
        {FakeReply::json(QJsonObject{{"id", "fifty"}}), "Couldn't join. Check your connection."},
    };
    // All four failures run on one screen, so each click also depends on the bar having recovered
    // from the failure before. The texts differ from one another, so a snack bar left from the
    // previous round cannot satisfy the wait.
    for (const auto &[reply, text] : failures) {
        service.once("POST", "/v1/chats/50/join", reply);
        QTest::mouseClick(&screen->bottomBar(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return snackHost->currentText() == text; }, 3s)) << snackHost->currentText().toStdString();
        EXPECT_EQ(screen->bottomBar().bar().text, "JOIN CHANNEL");
        EXPECT_TRUE(screen->bottomBar().acts());
        EXPECT_FALSE(screen->joinedHere());
    }
}

TEST_F(JoinMuteTest, AJoinThatEndsAfterItsScreenClosedMarksNothingRead)
{
    service.on("GET", "/v1/chats/50/messages", FakeReply::json(QJsonArray{messageJson(50, 5, 9, "post")}));
    // Holds the reply to the join request, which keeps the join in flight until the test calls it,
    // after the screen is gone.
    FakeService::Answer answer;
    service.otherwise([&](const FakeRequest &request, FakeService::Answer reply) {
        if (request.path.startsWith("/v1/chats/50/join"))
            answer = std::move(reply);
        else
            reply(FakeReply::error(404, "not_found"));
    });
    open();
    openPreview(5);
    ChatScreen *screen = openScreen(50);
    QTest::mouseClick(&screen->bottomBar(), Qt::LeftButton);
    // The stored reply becomes callable only when the request has reached the service, so from
    // here the join is known to be under way.
    ASSERT_TRUE(waitUntil([&] { return bool(answer); }, 3s));
    EXPECT_EQ(screen->bottomBar().bar().text, "JOINING\u2026");
    // Turns null when the screen is destroyed, so the wait below proves that it is deleted and not
    // merely hidden.
    QPointer<ChatScreen> gone(screen);
    root().routeOf(screen)->pop();
    ASSERT_TRUE(waitUntil([&] { return !gone; }, 3s));

    // The joined chat has one unread message: last seq 5, read up to 0. Marking it read would
    // therefore show, both as a changed read position and as a request to the read path.
    QJsonObject joined = shellChat(50, "channel", "News");
    joined.insert("last_seq", 5);
    joined.insert("my_last_read_seq", 0);
    joined.insert("unread_count", 1);
    answer(FakeReply::json(joined));
    // The store still takes in the joined chat although its screen no longer exists: the entry
    // stops being a preview.
    ASSERT_TRUE(waitUntil([&] { return store().chat(50) && !store().chat(50)->preview; }, 3s));
    settle(300ms);
    EXPECT_EQ(store().chat(50)->myLastReadSeq, 0);
    EXPECT_TRUE(service.requestsTo("/v1/chats/50/read").isEmpty());
}

TEST_F(JoinMuteTest, TheJoinRequestsBarComesBackOnlyWithMoreRequests)
{
    QJsonObject group = shellChat(2, "group", "Family");
    group.insert("my_role", "admin");
    group.insert("pending_requests", 3);
    chats.append(group);
    service.on("GET", "/v1/chats/2/messages", FakeReply::json(QJsonArray{messageJson(2, 10, 9, "hi")}));
    open();
    ChatScreen *screen = openScreen(2);
    chat::JoinRequestsBar &bar = screen->requestsBar();
    ASSERT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.text(), "3 join requests");
    // The bar is visible before it has its full height, so the height is waited for separately.
    EXPECT_TRUE(waitUntil([&] { return bar.height() == bar.sizeHint().height(); }, 3s)) << "it grows in";

    // Dismissed at 3: gone, and still gone while there are 3.
    QTest::mouseClick(&bar.closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return bar.isHidden(); }, 3s));
    // The dismissal is kept in the settings, not only in the bar: asked directly, with 3 requests
    // still pending, the function also says no.
    EXPECT_FALSE(chat::requestsShown(&theme(), *store().chat(2)));
    // Repeats the count that was dismissed. An update alone must not bring the bar back; only a
    // number above 3 does.
    push(QJsonObject{{"type", "join_requests"}, {"chat_id", 2}, {"pending", 3}});
    settle(200ms);
    EXPECT_TRUE(bar.isHidden());

    // A fourth brings it back.
    push(QJsonObject{{"type", "join_requests"}, {"chat_id", 2}, {"pending", 4}});
    ASSERT_TRUE(waitUntil([&] { return bar.isVisible(); }, 3s));
    EXPECT_EQ(bar.text(), "4 join requests");

    // One request reads in the singular; without the settings service the bar may always show.
    Chat one = *store().chat(2);
    // Changes a copy, so the chat in the store keeps its 4 requests.
    one.pendingRequests = 1;
    bar.setChat(2, 1);
    EXPECT_EQ(bar.text(), "1 join request");
    EXPECT_TRUE(chat::requestsShown(nullptr, one));
}
