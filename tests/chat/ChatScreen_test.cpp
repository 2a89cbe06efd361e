// The chat screen over the real store and the fake service, in the desktop shell: its page waits
// at the edge for the cached messages, at most 220 ms; the messages show oldest first with the end
// in view and count as read; the unsent text comes back with the caret after it and an emptied field drops it; a
// screen whose chat is deleted elsewhere closes.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/backgrounds/ChatBackgroundScreen.h"
#include "screens/chat/ChatScreen.h"
#include "screens/text/OpenAnyLink.h"
#include "ui/Button.h"
#include "ui/Menu.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/ChatBottomBar.h"
#include "screens/chat/composer/ChatSending.h"
#include "models/ChannelPreview.h"
#include "ui/ListRow.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"

#include <QUrlQuery>

#include <QLineEdit>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Runs the chat screen against a fake service with a ten-message group (chat 2) and a private chat
// (chat 3). Tests that need another chat add it to `chats` and register its replies before open(),
// then build a screen, push it and poll for what the store and the list become.
class ChatScreenTest : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        chats = QJsonArray{shellChat(2, "group", "Family", 3), shellChat(3, "private", "Ann Lee")};
        service.on("GET", "/v1/chats/2/messages", [](const FakeRequest &) {
            QJsonArray page;
            // Senders alternate between users 101 and 100, seq 1 being from 101. The query is
            // ignored, so a request for older messages gets the same ten again.
            for (qint64 seq = 1; seq <= 10; ++seq)
                page.append(messageJson(2, seq, 100 + seq % 2, QStringLiteral("m%1").arg(seq)));
            return FakeReply::json(page);
        });
    }
    // Chat 4, a group of 600 messages served by key: pages below `before_seq` or above
    // `after_seq`, the newest without either. The catch-up brings the newest 100 only.
    void serveLongChat()
    {
        QJsonObject chat = shellChat(4, "group", "Long");
        // The chat's last seq, its last message and the read position all say 600, so the list
        // entry agrees with the history served below and nothing counts as unread.
        chat.insert("last_seq", 600);
        QJsonObject last = chat.value("last_message").toObject();
        last.insert("seq", 600);
        chat.insert("last_message", last);
        chat.insert("my_last_read_seq", 600);
        chats.append(chat);
        service.on("GET", "/v1/chats/4/messages", [](const FakeRequest &request) {
            // The request's path still has its query string attached, so it is parsed as a URL to
            // get at the parameters.
            const QUrlQuery query(QUrl(request.path).query());
            const qint64 limit = query.queryItemValue("limit").toLongLong();
            // With a limit of 100 the newest page is 501 to 600, before_seq=501 gives 401 to 500,
            // and after_seq=400 gives 401 to 500 as well.
            qint64 from = 600 - limit + 1, to = 600;
            if (query.hasQueryItem("before_seq")) {
                to = query.queryItemValue("before_seq").toLongLong() - 1;
                from = to - limit + 1;
            } else if (query.hasQueryItem("after_seq")) {
                from = query.queryItemValue("after_seq").toLongLong() + 1;
                // Clamped to the last message. after_seq=600 makes the range 601 to 600, so the
                // loop below adds nothing and the page is empty.
                to = std::min<qint64>(600, from + limit - 1);
            }
            QJsonArray page;
            // Starts no lower than 1, so the oldest page may be short. before_seq=1 sets the end
            // to 0 and yields an empty page, which tells the client that the history has run out.
            for (qint64 seq = std::max<qint64>(1, from); seq <= to; ++seq)
                page.append(messageJson(4, seq, 100 + seq % 3, QStringLiteral("m%1").arg(seq), int(seq % 50)));
            return FakeReply::json(page);
        });
    }
};

} // namespace

TEST_F(ChatScreenTest, APageWaitsForItsCachedMessagesThenShowsTheEnd)
{
    open();
    auto *screen = new ChatScreen(*tree->services, 2);
    root().push(screen, {.name = "chat"});
    ui::Route *route = root().topRoute();
    ASSERT_EQ(route->page(), screen);
    // Held at the edge until primed (or 220 ms), then slides in.
    EXPECT_TRUE(route->entranceHeld() || screen->primed());
    // The value runs to 1 as the page slides into place; checking the animation as well makes sure
    // it has come to rest.
    ASSERT_TRUE(waitUntil([&] { return route->value() >= 1 && !route->isAnimating(); }, 3s));
    EXPECT_EQ(screen->title(), "Family");
    EXPECT_EQ(screen->subtitle(), "2 members");
    EXPECT_EQ(screen->emptyText(), QString());

    ASSERT_TRUE(waitUntil([&] { return screen->loaded(); }, 3s));
    // What the page shows counts as read: the count goes and the service hears it.
    ASSERT_TRUE(waitUntil([&] { return tree->services->store().chat(2)->unreadCount == 0; }, 3s));
    ASSERT_TRUE(waitUntil([&] { return framesOfType("read").contains(2); }, 3s));
    ASSERT_TRUE(waitUntil([&] { return screen->list().rows().rowOfSeq(10) >= 0; }, 3s));
    EXPECT_LT(screen->list().rows().rowOfSeq(1), screen->list().rows().rowOfSeq(10)) << "oldest first";
    EXPECT_TRUE(screen->list().atBottom());
    EXPECT_FALSE(screen->newestButton().isVisible());
    // This second screen for the same chat is never pushed, so no navigator owns it and the
    // unique_ptr has to delete it.
    std::unique_ptr<ChatScreen> fresh(screen->fresh());
    EXPECT_EQ(fresh->chatId(), 2);

    // A message that arrives over the live link comes in at the end, in view.
    push(QJsonObject{{"type", "message"}, {"message", messageJson(2, 11, 101, "just now")}});
    ASSERT_TRUE(waitUntil([&] { return screen->list().rows().rowOfSeq(11) >= 0; }, 3s));
    // The row is looked up by position, not by seq, to show that the new message was added after
    // all the others.
    const int last = screen->list().rows().rowCount() - 1;
    EXPECT_EQ(screen->list().rows().row(last).message->text, "just now");
    // QRect::bottom() is the last pixel inside the rectangle, one less than top plus height, so 1
    // is added before comparing with the viewport's height. Equality means the last row ends
    // exactly at the lower edge.
    EXPECT_EQ(screen->list().rowRect(last).bottom() + 1, screen->list().viewport()->height());
}

TEST_F(ChatScreenTest, TheUnsentTextIsKeptAndAnEmptiedFieldDropsIt)
{
    open();
    auto *screen = new ChatScreen(*tree->services, 3);
    root().push(screen);
    screen->composer().setText("half a thought");
    // The draft is checked only after the screen is really destroyed, so the text must outlive the
    // page. The QPointer turns null at that moment.
    QPointer<ChatScreen> leaving(screen);
    EXPECT_TRUE(root().pop());
    ASSERT_TRUE(waitUntil([&] {
        // A page dropped with deleteLater() goes only when its deferred delete is delivered.
        // Sending those events here makes the deletion happen within the poll.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !leaving;
    }, 3s)) << "the page goes";
    ASSERT_TRUE(waitUntil([&] { return store().draftOf(3) == "half a thought"; }, 3s)) << "kept on leaving";

    auto *again = new ChatScreen(*tree->services, 3);
    root().push(again);
    EXPECT_EQ(again->composer().text(), "half a thought");
    // "half a thought" has 14 characters, so position 14 is just past the last one.
    EXPECT_EQ(again->composer().cursorPosition(), 14) << "the caret after the text";
    EXPECT_EQ(store().draftOf(2), QString()) << "another chat keeps its own";
    again->composer().clear();
    // Checked with no wait, unlike the save above: clearing the field must reach the store before
    // clear() returns.
    EXPECT_EQ(store().draftOf(3), QString()) << "an emptied field drops the draft at once";

    // The open chat's marker: a screen leaving after another chat's screen took over leaves it.
    EXPECT_EQ(store().openChatId, 3);
    auto other = std::make_unique<ChatScreen>(*tree->services, 2); // as the desktop pane shows it
    // Building the screen is enough to move the marker; it is neither pushed nor shown.
    EXPECT_EQ(store().openChatId, 2);
    QPointer<ChatScreen> closing(again);
    // Chat 3's screen goes while the marker names chat 2. A screen that cleared the marker without
    // comparing it with its own chat would lose it here.
    EXPECT_TRUE(root().pop());
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !closing;
    }, 3s));
    EXPECT_EQ(store().openChatId, 2) << "another chat's marker stays";
    other.reset();
    // The screen that does own the marker clears it as it is destroyed, so no chat counts as open.
    EXPECT_EQ(store().openChatId, std::nullopt);
}

TEST_F(ChatScreenTest, AnEmptyPrivateChatInvitesAHello)
{
    chats.append(shellChat(5, "private", "Bo Park")); // listed by its last message, since cleared
    service.on("GET", "/v1/chats/5/messages", FakeReply::json(QJsonArray()));
    open();
    // The chat must be in the store before its screen is built, since the title, the name in the
    // greeting and the kind of chat come from there.
    ASSERT_TRUE(waitUntil([&] { return bool(store().chat(5)); }, 3s));
    auto *screen = new ChatScreen(*tree->services, 5);
    root().push(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->loaded(); }, 3s));
    EXPECT_EQ(screen->emptyText(), "Say hi to Bo Park 👋");
    EXPECT_EQ(screen->subtitle(), "last seen recently");
}

TEST_F(ChatScreenTest, ThePrivateChatsMenuOpensItsOwnBackground)
{
    open();
    auto *group = new ChatScreen(*tree->services, 2);
    root().push(group);
    EXPECT_FALSE(group->menuEntries().contains("Chat background")) << "groups and channels use the common background";
    auto *screen = new ChatScreen(*tree->services, 3);
    root().push(screen);
    // Depth 3 is the root page, the group and the private chat. The click has to wait for the
    // slide to end, or the button would still be moving.
    ASSERT_TRUE(waitUntil([&] { return root().depth() == 3 && !root().isTransitioning(); }, 3s));
    // Without a name, findChild returns the first IconButton it meets, so a button added ahead of
    // this one would take the click instead.
    auto *more = screen->findChild<ui::IconButton *>();
    ASSERT_NE(more, nullptr);
    QTest::mouseClick(more, Qt::LeftButton);
    ui::PopupMenu *menu = nullptr;
    // The pointer is fetched again on each poll and kept once the menu is visible; the lines below
    // rely on it.
    ASSERT_TRUE(waitUntil([&] { return (menu = stackWindow->findChild<ui::PopupMenu *>()) && menu->isVisible(); }, 3s));
    // The entry is found by its label, so the test survives a change in the menu's order. It stays
    // at -1 if the label is missing, which the assertion catches before itemRect() is asked.
    int background = -1;
    for (int i = 0; i < int(menu->items().size()); ++i)
        if (menu->items()[std::size_t(i)].label == "Chat background")
            background = i;
    ASSERT_GE(background, 0);
    // The entries are areas of the one menu widget, so the click goes to the menu at the centre of
    // the entry's rectangle.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemRect(background).center());
    ChatBackgroundScreen *backgrounds = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        // Searches the whole application, because the page need not open inside the stack that
        // holds the chat.
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *found = qobject_cast<ChatBackgroundScreen *>(widget))
                backgrounds = found;
        return backgrounds != nullptr;
    }, 3s)) << "a compact page, wherever the app opens those";
    // EXPECT_TRUE above does not stop the test, so the pointer may still be null here.
    if (backgrounds) {
        EXPECT_TRUE(backgrounds->explanation().contains("Ann Lee")) << backgrounds->explanation().toStdString();
    }
}

TEST_F(ChatScreenTest, ClearedMessagesLeaveTogetherUpToFortyAndAtOnceBeyond)
{
    serveLongChat();
    open();
    auto *small = new ChatScreen(*tree->services, 2);
    root().push(small);
    ASSERT_TRUE(waitUntil([&] { return small->loaded() && small->list().rows().rowOfSeq(10) >= 0; }, 3s));
    // Ten messages cleared elsewhere: shown, leaving, for half a second, their day chip with them.
    push(QJsonObject{{"type", "chat_cleared"}, {"chat_id", 2}, {"seq", 10}});
    // The store empties at once while the list keeps its rows for the animation, so the rows are
    // looked at only after the room is empty.
    ASSERT_TRUE(waitUntil([&] { return store().room(2)->messages().isEmpty(); }, 3s));
    const int row = small->list().rows().rowOfSeq(10);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(small->list().rows().row(row).leaving);
    // Row 0 is the day chip above the first message. It has no seq, so it is reached by its index.
    EXPECT_TRUE(small->list().rows().row(0).leaving) << "the day chip goes with its day";
    EXPECT_TRUE(waitUntil([&] { return small->list().rows().rowCount() == 0; }, 2s));

    auto *big = new ChatScreen(*tree->services, 4);
    root().push(big);
    // More than 40 messages must be loaded, or the clearing would take the animated path like the
    // small chat's ten.
    ASSERT_TRUE(waitUntil([&] { return big->loaded() && store().room(4)->messages().size() > 40; }, 3s));
    push(QJsonObject{{"type", "chat_cleared"}, {"chat_id", 4}, {"seq", 600}});
    ASSERT_TRUE(waitUntil([&] { return store().room(4)->messages().isEmpty(); }, 3s));
    // Read straight after the room empties, with no wait: there must be no leaving rows, not
    // merely rows that go soon.
    EXPECT_EQ(big->list().rows().rowCount(), 0) << "more than forty vanish at once";
}

TEST_F(ChatScreenTest, AScreenWhoseChatIsDeletedElsewhereCloses)
{
    open();
    auto *screen = new ChatScreen(*tree->services, 3);
    root().push(screen);
    ASSERT_TRUE(waitUntil([&] { return root().depth() == 2 && !root().isTransitioning(); }, 3s));
    QPointer<ChatScreen> watched(screen);
    // The removal arrives over the live link, so there has to be a connected socket before it is
    // pushed.
    ASSERT_NE(socket(), nullptr);
    push(QJsonObject{{"type", "chat_removed"}, {"chat_id", 3}});
    // Waiting for the store first separates the two steps: the chat goes from the store, then the
    // screen pops itself and only the root page is left.
    ASSERT_TRUE(waitUntil([&] { return !store().chat(3); }, 3s));
    EXPECT_TRUE(waitUntil([&] { return root().depth() == 1; }, 3s));
}

TEST_F(ChatScreenTest, JumpsLoadOlderPagesCentreTheirMessageAndReportOneThatIsNotThere)
{
    serveLongChat();
    open();
    auto *screen = new ChatScreen(*tree->services, 4);
    root().push(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->loaded(); }, 3s));
    chat::MessageListView &list = screen->list();
    // 380 must be absent and 510 present at the start; otherwise the jump would find its row
    // already loaded and no older page would be needed.
    ASSERT_LT(list.rows().rowOfSeq(380), 0) << "three pages back";
    ASSERT_GE(list.rows().rowOfSeq(510), 0);

    screen->jumpTo(380);
    // jumpTo() returns before the pages have arrived, so both the row and the highlight are waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return list.rows().rowOfSeq(380) >= 0 && !list.highlightedKey().isEmpty(); }, 5s));
    const int row = list.rows().rowOfSeq(380);
    EXPECT_EQ(list.highlightedKey(), list.rows().row(row).key);
    // Half of an odd height is rounded down, so the centres may differ by one pixel.
    EXPECT_NEAR(list.visualRect(row).center().y(), list.viewport()->height() / 2, 1);

    // A later jump takes the highlight; the earlier one's timer leaves it alone.
    QTest::qWait(1000);
    screen->jumpTo(390);
    ASSERT_TRUE(waitUntil([&] { return list.highlightedKey() == list.rows().row(list.rows().rowOfSeq(390)).key; }, 3s));
    // The two waits add up to 2300 ms, past the first highlight's 2000 ms, while the second, begun
    // about 1000 ms in, still has some 700 ms to run. If the first timer cleared whatever was
    // highlighted, the key would be empty now.
    QTest::qWait(1300); // past the first jump's 2 s
    EXPECT_EQ(list.highlightedKey(), list.rows().row(list.rows().rowOfSeq(390)).key);
    EXPECT_TRUE(waitUntil([&] { return list.highlightedKey().isEmpty(); }, 3s));

    // Twice at once, the second wins.
    screen->jumpTo(400);
    screen->jumpTo(420);
    // The previous highlight has gone by now, so a key that is set belongs to one of these two
    // jumps. Waiting for jumping() to reach 0 lets a late finish of the jump to 400 show itself.
    ASSERT_TRUE(waitUntil([&] { return screen->jumping() == 0 && !list.highlightedKey().isEmpty(); }, 3s));
    EXPECT_EQ(list.highlightedKey(), list.rows().row(list.rows().rowOfSeq(420)).key);

    // Far from the end the "Newest messages" button shows and brings the end back.
    ASSERT_TRUE(screen->newestButton().isVisible());
    QTest::mouseClick(&screen->newestButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return list.atBottom() && !screen->newestButton().isVisible(); }, 2s));

    // A seq the history does not hold: the pages run out, then the notice.
    screen->jumpTo(5000);
    EXPECT_TRUE(waitUntil([&] { return snackHost->currentText() == "Couldn't find that message"; }, 5s));
}

TEST_F(ChatScreenTest, ATappedBotCommandIsSentToTheChat)
{
    open();
    auto *screen = new ChatScreen(*tree->services, 2);
    root().push(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->loaded(); }, 3s));
    // A sender the store does not know as a bot: the command goes as it is, unaddressed.
    screen->tapCommand(999, "/help");
    // The whole list is compared, so a command sent twice or with a bot's name added would fail.
    EXPECT_TRUE(waitUntil([&] { return sentTexts(service) == QStringList{"/help"}; }, 3s)) << sentTexts(service).join(",").toStdString();
}

// Here value is how far the page is in place, 1 being fully in and 0 gone. The times in the table
// grow with the distance left: a pop takes 60 + 240 × value, so 0.8 gives 252 ms, and a settle
// takes 60 + 260 × (1 − value), so 0.5 gives 190 ms. A speed of 1.0 already counts as a fling: at
// 0.8 the position alone would settle.
TEST(ChatSwipeBack, FlingsDecideByDirectionSlowReleasesByPosition)
{
    const ui::SwipeBackRule rule = ChatScreen::swipeBackRule();
    struct Case {
        double value, velocity;
        bool pop;
        int ms;
    } cases[] = {
        {0.8, 1.0, true, 252},   // a rightward fling pops, however little it moved
        {0.2, -1.0, false, 268}, // a leftward fling settles, however far it moved
        {0.4, 0.5, true, 156},   // slow, past half way: pops
        {0.5, 0.0, false, 190},  // exactly half: settles
        {0.7, -0.99, false, 138},
    };
    for (const Case &c : cases) {
        const ui::SwipeBackEnding ending = rule.end(c.value, c.velocity);
        EXPECT_EQ(ending.pop, c.pop) << c.value << " " << c.velocity;
        EXPECT_EQ(ending.duration.count(), c.ms) << c.value << " " << c.velocity;
        EXPECT_EQ(ending.curve.type(), QEasingCurve::OutCubic);
    }
}

TEST_F(ChatScreenTest, AMessageLinksPageOpensAtItsMessage)
{
    // The link openers' chat page: the page opens where the link points.
    serveLongChat();
    open();
    const text::LinkPlaces places = text::linkPlacesOf(*tree->services);
    // chatPage() returns a general widget, so it is cast to reach the list; a page of another type
    // would give nullptr and stop the test.
    auto *screen = qobject_cast<ChatScreen *>(places.chatPage(4, 380, std::nullopt));
    ASSERT_NE(screen, nullptr);
    root().push(screen);
    chat::MessageListView &list = screen->list();
    // Nothing calls jumpTo() here: the page was given 380 when it was made and has to load older
    // messages by itself, as 380 is outside the newest 100.
    ASSERT_TRUE(waitUntil([&] { return list.rows().rowOfSeq(380) >= 0 && !list.highlightedKey().isEmpty(); }, 5s));
    EXPECT_EQ(list.highlightedKey(), list.rows().row(list.rows().rowOfSeq(380)).key);
}

namespace {

QJsonObject bodyOf(const FakeRequest &request)
{
    // A body that is not valid JSON gives an empty object, so a comparison fails instead of
    // crashing.
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

TEST_F(ChatScreenTest, AChannelReaderMutesFromTheBarInTheComposersPlace)
{
    chats.append(shellChat(6, "channel", "News"));
    service.on("GET", "/v1/chats/6/messages", FakeReply::json(QJsonArray{messageJson(6, 10, 9, "post")}));
    QJsonObject muted = shellChat(6, "channel", "News", 0, true);
    service.on("POST", "/v1/chats/6/mute", [&](const FakeRequest &request) {
        // Answers with the chat in the state the request asked for, so one handler serves both the
        // muting and the unmuting.
        return FakeReply::json(bodyOf(request).value("muted").toBool() ? muted : shellChat(6, "channel", "News"));
    });
    open();
    auto *screen = new ChatScreen(*tree->services, 6);
    root().push(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->loaded() && !root().isTransitioning(); }, 3s));
    // A reader cannot post to the channel, so the composer is hidden and the bar stands in its
    // place.
    EXPECT_TRUE(screen->composer().isHidden());
    ASSERT_TRUE(screen->bottomBar().isVisible());
    EXPECT_EQ(screen->bottomBar().bar().text, "MUTE");

    // Muting asks for how long; "8 hours" goes as 8 hours.
    QTest::mouseClick(&screen->bottomBar(), Qt::LeftButton);
    ui::ListRow *eight = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (eight = stackWindow->findChild<ui::ListRow *>("mute-8")) && eight->isVisible(); }, 3s));
    QTest::mouseClick(eight, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->bottomBar().bar().text == "UNMUTE"; }, 3s));
    ASSERT_EQ(service.requestsTo("/v1/chats/6/mute").size(), 1);
    // Comparing the whole object also proves that no other field is sent.
    EXPECT_EQ(bodyOf(service.requestsTo("/v1/chats/6/mute")[0]), (QJsonObject{{"muted", true}, {"for_hours", 8}}));

    // Unmuting goes at once.
    ASSERT_TRUE(waitUntil([&] { return !root().isTransitioning(); }, 3s));
    QTest::mouseClick(&screen->bottomBar(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->bottomBar().bar().text == "MUTE"; }, 3s));
    // The service keeps each request, so the count includes the muting and the unmuting is at
    // index 1.
    ASSERT_EQ(service.requestsTo("/v1/chats/6/mute").size(), 2);
    // Unmuting has no duration, so for_hours must be absent rather than zero.
    EXPECT_EQ(bodyOf(service.requestsTo("/v1/chats/6/mute")[1]), (QJsonObject{{"muted", false}}));
}

TEST_F(ChatScreenTest, JoiningAPreviewFromItsBarOnceShowsTheJoinedTexts)
{
    service.on("GET", "/v1/chats/50/messages", FakeReply::json(QJsonArray()));
    open();
    ChannelPreview preview;
    preview.id = 50;
    preview.title = "News";
    // Zero means that the channel has no posts, which leads to the "No posts yet" text below.
    preview.lastSeq = 0;
    // run() finishes the task before going on, so the previewed channel is in the store when the
    // screen is built for it.
    run(store().openPreview(preview));
    auto *screen = new ChatScreen(*tree->services, 50);
    root().push(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->loaded() && !root().isTransitioning(); }, 3s));
    EXPECT_EQ(screen->bottomBar().bar().text, "JOIN CHANNEL");
    EXPECT_EQ(screen->emptyText(), "No posts yet");

    // A refusal says why and gives the bar back.
    service.once("POST", "/v1/chats/50/join", FakeReply::error(403, "private_channel", QString("This channel is private")));
    QTest::mouseClick(&screen->bottomBar(), Qt::LeftButton);
    // The refusal's own text is shown here, since the service sent one along with its code.
    ASSERT_TRUE(waitUntil([&] { return snackHost->currentText() == "This channel is private"; }, 3s));
    EXPECT_EQ(screen->bottomBar().bar().text, "JOIN CHANNEL");
    EXPECT_FALSE(screen->joinedHere());

    // A second tap while joining does nothing.
    QJsonObject joined = shellChat(50, "channel", "News");
    // With no last seq and no last message the joined channel is still empty, so the screen shows
    // its joined text and not a post.
    joined.insert("last_seq", 0);
    joined.remove("last_message");
    service.on("POST", "/v1/chats/50/join", FakeReply::json(joined));
    QTest::mouseClick(&screen->bottomBar(), Qt::LeftButton);
    // Read without a wait: the label must change within the click itself, so that the second tap
    // arrives while the request is still on its way.
    EXPECT_EQ(screen->bottomBar().bar().text, "JOINING…");
    QTest::mouseClick(&screen->bottomBar(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->joinedHere(); }, 3s));
    // One request was refused and one joined. A third would mean that the tap during "JOINING…"
    // went through.
    EXPECT_EQ(service.requestsTo("/v1/chats/50/join").size(), 2);
    EXPECT_EQ(screen->bottomBar().bar().text, "MUTE");
    EXPECT_EQ(screen->emptyText(), "You joined this channel. New posts will show here.");

    // With a post, the chip under it says so.
    push(QJsonObject{{"type", "message"}, {"message", messageJson(50, 1, 9, "first post")}});
    ASSERT_TRUE(waitUntil([&] { return screen->list().rows().rowOfSeq(1) >= 0; }, 3s));
    // The chip is a row of its own without a seq, so it is found by its key. It takes over from
    // the empty text, which is gone once there is a post.
    EXPECT_GE(screen->list().rows().rowOfKey("joined"), 0);
    EXPECT_EQ(screen->emptyText(), QString());
}

TEST_F(ChatScreenTest, ABotChatStartsFromItsBarAndItsReplyKeysSendTheirText)
{
    chats.append(shellChat(8, "private", "Helper", 0, false, true));
    service.on("GET", "/v1/chats/8/messages", FakeReply::json(QJsonArray()));
    service.on("GET", "/v1/users", FakeReply::json(QJsonArray{QJsonObject{{"id", 108}, {"name", "Helper"}, {"is_bot", true}}}));
    open();
    // The last argument is the start parameter; it comes out after the command as "/start ref1"
    // when the bar is tapped.
    auto *screen = new ChatScreen(*tree->services, 8, nullptr, std::nullopt, "ref1");
    root().push(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->loaded() && !root().isTransitioning(); }, 3s));
    EXPECT_EQ(screen->bottomBar().bar().text, "Start");
    EXPECT_TRUE(screen->composer().isHidden());
    QTest::mouseClick(&screen->bottomBar(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sentTexts(service) == QStringList{"/start ref1"}; }, 3s))
        << sentTexts(service).join(",").toStdString();
    EXPECT_TRUE(waitUntil([&] { return screen->composer().isVisible() && screen->bottomBar().isHidden(); }, 3s))
        << "the user has a message here now";

    // The bot's one-time keyboard: a plain key sends its text and the keyboard goes; a key that
    // asks for the phone number sends nothing.
    QJsonObject message = messageJson(8, 1, 108, "Pick one");
    // Two rows, Yes and No side by side and Share below. keys() lists them flat in reading order,
    // so Share is index 2.
    const QJsonArray rows{QJsonArray{QJsonObject{{"text", "Yes"}}, QJsonObject{{"text", "No"}}},
                          QJsonArray{QJsonObject{{"text", "Share"}, {"request", "contact"}}}};
    message.insert("extra", QJsonObject{{"reply_keyboard", QJsonObject{{"rows", rows}, {"one_time", true}}}});
    push(QJsonObject{{"type", "message"}, {"message", message}});
    ASSERT_TRUE(waitUntil([&] { return screen->replyKeys().isVisible(); }, 3s));
    const auto keys = screen->replyKeys().keys();
    // An assertion, because the indexes below would run past the end of a shorter list.
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[0]->label(), "Yes");
    EXPECT_EQ(keys[0]->y(), keys[1]->y()) << "one row";
    EXPECT_LT(keys[1]->y(), keys[2]->y());
    // The emoji panel takes the keys' place while it is open.
    screen->sending().togglePanel();
    EXPECT_TRUE(screen->replyKeys().isHidden());
    screen->sending().togglePanel();
    EXPECT_TRUE(screen->replyKeys().isVisible());
    // Share is pressed first on purpose. It must send nothing and leave the one-time keyboard up,
    // or the press on Yes that follows would have nothing to hit.
    QTest::mouseClick(keys[2], Qt::LeftButton);
    QTest::mouseClick(keys[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sentTexts(service).size() == 2; }, 3s));
    // The size of 2 is made up of the start command and Yes; comparing the texts and their order
    // shows that Share added none.
    EXPECT_EQ(sentTexts(service), (QStringList{"/start ref1", "Yes"}));
    EXPECT_TRUE(waitUntil([&] { return screen->replyKeys().isHidden(); }, 3s)) << "a one-time keyboard goes once used";
}

TEST_F(ChatScreenTest, UnblockingFromTheBlockedBarBringsTheComposerBackAndAFailureKeepsTheBar)
{
    QJsonObject blocked = shellChat(9, "private", "Cy");
    // This flag alone turns an ordinary private chat into a blocked one, and the bar takes the
    // composer's place. The reply for the single chat below leaves it out, as the service would
    // after the unblocking.
    blocked.insert("i_blocked", true);
    chats.append(blocked);
    service.on("GET", "/v1/chats/9/messages", FakeReply::json(QJsonArray()));
    service.on("GET", "/v1/chats/9", FakeReply::json(shellChat(9, "private", "Cy")));
    // The lasting reply is success, while the one-time failure set next is used up by the first
    // request. The first tap therefore fails and the second works. The person's id is 109, 100
    // plus the chat's id, as with Ann's 103 in chat 3.
    service.on("DELETE", "/v1/users/109/block", FakeReply::json(QJsonObject()));
    service.once("DELETE", "/v1/users/109/block", FakeReply::error(500, "server_error"));
    open();
    auto *screen = new ChatScreen(*tree->services, 9);
    root().push(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->loaded() && !root().isTransitioning(); }, 3s));
    EXPECT_EQ(screen->bottomBar().bar().text, "You blocked this person · UNBLOCK");
    EXPECT_TRUE(screen->composer().isHidden());

    QTest::mouseClick(&screen->bottomBar(), Qt::LeftButton);
    // This error has a code but no text of its own, so the notice falls back to a general sentence
    // with the code in brackets.
    ASSERT_TRUE(waitUntil([&] { return snackHost->currentText() == "Something went wrong (server_error)"; }, 3s))
        << snackHost->currentText().toStdString();
    EXPECT_TRUE(screen->bottomBar().isVisible());

    QTest::mouseClick(&screen->bottomBar(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return screen->composer().isVisible() && screen->bottomBar().isHidden(); }, 3s));
    // Two requests for two taps: the failed one is not repeated until the user taps again.
    EXPECT_EQ(service.requestsTo("/v1/users/109/block").size(), 2);
}

TEST_F(ChatScreenTest, ASendTheServiceRefusesSaysWhyAsANotice)
{
    // Plays the service's side of the live link by answering each send frame with a refusal. It is
    // connected before the chat opens, so no frame can slip past it.
    QObject::connect(&service, &FakeService::webSocketMessage, &service, [](QWebSocket *socket, const QString &text) {
        const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
        // Other frames, such as those that report reading, use the same socket and must not be
        // refused.
        if (frame.value("type") != QLatin1String("send"))
            return;
        // The ref repeats the message's own client_msg_id, which is how the client can tell which
        // message was refused.
        const QJsonObject refusal{{"type", "error"}, {"ref", frame.value("client_msg_id")}, {"error", "blocked"}};
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(refusal).toJson(QJsonDocument::Compact)));
    });
    ChatScreen &screen = pushChat(3);
    ASSERT_TRUE(waitUntil([&] { return screen.loaded() && !root().isTransitioning(); }, 3s));
    // Sends through the room and not the composer. True here does not mean delivered: the refusal
    // comes back later as a separate frame.
    ASSERT_TRUE(run(tree->services->store().room(3)->send(QStringLiteral("are you there?"))));
    EXPECT_TRUE(waitUntil([&] { return snackHost->currentText() == "You can't message this person."; }, 3s))
        << snackHost->currentText().toStdString();
    // The refused message is not removed; it stays last in the room, marked as failed.
    EXPECT_EQ(tree->services->store().room(3)->messages().last()->status, SendStatus::failed);
}
