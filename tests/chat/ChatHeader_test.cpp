// The chat header and where messages point: the chat menu's entries as one table over the kinds of
// chat and the user's place in them; over the fake service the block flow, deleting the chat,
// forward sources, an expired story reply, "command:" links, the in-chat search and the admin pages.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/backgrounds/ChatBackgroundScreen.h"
#include "screens/chat/header/ChatHeader.h"
#include "screens/chat/header/ChatHeaderFade.h"
#include "screens/chat/header/ChatLiveBanner.h"
#include "screens/chat/header/Reveal.h"
#include "screens/chat/menu/MessageMenu.h"
#include "screens/chat/menu/Selection.h"
#include "screens/chat/ChatScreen.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/parts/RowHeads.h"
#include "screens/chat/parts/StoryThumb.h"
#include "screens/groups/ChannelPreviewScreen.h"
#include "screens/groups/GroupInfoScreen.h"
#include "screens/insights/InsightsScreen.h"
#include "screens/profile/UserProfileScreen.h"
#include "screens/search/ChatSearchScreen.h"
#include "screens/stickers/StickerSetScreen.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/SearchLine.h"
#include "ui/TextField.h"
#include "ui/Toggles.h"
#include "util/Detached.h"

#include <QBuffer>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;

namespace {

// Builds chat 9 with the defaults the tests lean on: a peer (42, Ann Lee) for a private chat
// alone, and a last message whatever the kind. The change runs last, so it can undo a default, as
// the notes row that resets lastMessage does. A change that goes through c.peer-> needs the type
// "private", since the other kinds leave the peer unset.
Chat chatOf(const QString &type, const std::function<void(Chat &)> &change = {})
{
    Chat chat;
    chat.id = 9;
    chat.type = type;
    chat.title = QStringLiteral("Crew");
    if (type == QLatin1String("private")) {
        Peer peer;
        peer.id = 42;
        peer.name = QStringLiteral("Ann Lee");
        chat.peer = peer;
    }
    // An empty message is enough to make the chat count as having messages. That is what brings
    // the "clear" entry: the notes chat has it, and the same chat with lastMessage reset ends at
    // "background".
    chat.lastMessage = std::make_shared<const ChatMessage>();
    if (change)
        change(chat);
    return chat;
}

// The user id is that of the peer chatOf gives a private chat, so the contact and the chat stand
// for one person. The flag decides between "hidenumber" (sharing) and "sharenumber" (not sharing).
SyncedContact contactSharing(bool share)
{
    SyncedContact contact;
    contact.user.id = 42;
    contact.sharePhone = share;
    return contact;
}

} // namespace

// Walks the table in three passes per row: the entry ids in their exact order, the labels named in
// the row, and the destructive mark of the entries. The ids come from chatMenuValues and the
// labels from chatMenuGroups, so the two functions have to agree on which entries a chat has.
TEST(ChatMenu, EntriesByChatKindAndPlace)
{
    struct Case {
        const char *what;
        Chat chat;
        // Empty stands for a peer who is not in the contacts: the entry then reads "Add to
        // contacts" and the number can be shared, but there is no sharing to stop.
        std::optional<SyncedContact> contact;
        const char *values;
        const char *labels; // "value=Label" pairs that must hold
    };
    // A named list because the row that uses it takes it by reference; chatOf calls the change
    // before it returns, so the reference is not held beyond the row.
    const QStringList live{QStringLiteral("live")};
    const Case cases[] = {
        {"notes", chatOf("private", [](Chat &c) { c.notes = true; }), {}, "search background clear", ""},
        {"notes without messages", chatOf("private", [](Chat &c) { c.notes = true; c.lastMessage.reset(); }), {},
         "search background", ""},
        {"a channel preview", chatOf("channel", [](Chat &c) { c.preview = true; }), {}, "info search report",
         "info=Channel info"},
        {"a private chat, no contact", chatOf("private"), {},
         "info search mute background contact sharenumber star archive clear block report deletechat",
         "info=View profile;contact=Add to contacts;sharenumber=Share my number;block=Block;mute=Mute notifications"},
        {"a private chat with a contact sharing the number", chatOf("private", [](Chat &c) {
             // In milliseconds since 1970 this falls in the year 2100, so the mute is still
             // running whenever the test runs and the entry has to offer to lift it.
             c.mutedUntil = Timestamp::fromMsecs(4102444800000);
             c.starred = true;
             c.archived = true;
         }),
         contactSharing(true),
         "info search mute background contact hidenumber star archive clear block report deletechat",
         "contact=Edit contact;hidenumber=Stop sharing my number;mute=Unmute notifications;"
         "star=Remove from favourites;archive=Unarchive"},
        {"a contact not sharing", chatOf("private"), contactSharing(false),
         "info search mute background contact sharenumber star archive clear block report deletechat",
         "contact=Edit contact"},
        {"a blocked peer", chatOf("private", [](Chat &c) { c.iBlocked = true; }), {},
         "info search mute background contact sharenumber star archive clear unblock report deletechat", "unblock=Unblock"},
        {"a bot: no contact entries", chatOf("private", [](Chat &c) { c.peer->isBot = true; }), {},
         "info search mute background star archive clear block report deletechat", ""},
        {"a group's owner", chatOf("group", [](Chat &c) { c.myRole = "owner"; }), {},
         "info search mute live insights activity star archive clear", "info=Group info;live=Start a live"},
        {"a group's admin without the live right",
         chatOf("group", [](Chat &c) { c.myRole = "admin"; c.myRights = QStringList{"delete"}; }), {},
         "info search mute insights activity star archive clear report", "insights=Insights;activity=Activity"},
        {"a group's member", chatOf("group"), {}, "info search mute star archive clear report", "report=Report"},
        {"a member with the live right", chatOf("group", [&](Chat &c) { c.myRights = live; }), {},
         "info search mute live star archive clear report", "live=Start a live"},
        {"a member while a live runs", chatOf("group", [](Chat &c) { c.live = true; }), {},
         "info search mute live star archive clear report", "live=Join the live"},
        {"a channel", chatOf("channel"), {}, "info search mute star archive clear report", "info=Channel info"},
    };
    // The ids are compared as one string joined by spaces, so a missing, extra or moved entry
    // fails alike. The labels are a partial check: a row lists those that tell its case apart, and
    // an empty string checks none.
    for (const Case &c : cases) {
        EXPECT_EQ(chatMenuValues(c.chat, c.contact).join(' '), QString::fromUtf8(c.values)) << c.what;
        const std::vector<ui::MenuItem> items = ui::menuGroups(chatMenuGroups(c.chat, c.contact));
        for (const QString &pair : QString::fromUtf8(c.labels).split(';', Qt::SkipEmptyParts)) {
            // "info=Group info" gives the value "info" and the label "Group info". The label is
            // whatever follows the first "=", spaces included.
            const QString value = pair.section('=', 0, 0), label = pair.section('=', 1);
            const auto it = std::find_if(items.begin(), items.end(), [&](const ui::MenuItem &i) { return i.id == value; });
            // An ASSERT, because the next line reads through the iterator; a label listed for an
            // entry the menu lacks ends the test here instead of reading past the end.
            ASSERT_NE(it, items.end()) << c.what << " " << value.toStdString();
            EXPECT_EQ(it->label, label) << c.what;
        }
        // Checked in both directions: the three listed ids must carry the mark and the others must
        // not. So "clear" and "unblock" are expected to look like ordinary entries.
        for (const ui::MenuItem &item : items)
            EXPECT_EQ(item.destructive, QStringList({"block", "report", "deletechat"}).contains(item.id.toString()))
                << c.what << " " << item.id.toString().toStdString();
    }
    // No divider before the first entry; one before each later non-empty group.
    const std::vector<ui::MenuItem> notes = ui::menuGroups(chatMenuGroups(cases[0].chat, {}));
    // These two lines rest on the first row of the table being the notes chat, whose entries start
    // with "search" and end with "clear". A row put before it changes what is tested here.
    EXPECT_FALSE(notes.front().separatorBefore);
    EXPECT_TRUE(notes.back().separatorBefore) << "clear stands in the last group";
}

namespace {

// Chat 3 with Ann Lee (user 103, two messages), chat 4 a joined channel; the screen of chat 3
// stands in a window of its own with a notice host.
class HeaderTest : public ChatStackTest {
protected:
    // The base fixture is set up first and its chat list is then replaced. The replies that depend
    // on test data are lambdas, so they read the members when a request comes in, not when the
    // route is set.
    void SetUp() override
    {
        ChatStackTest::SetUp();
        chats = QJsonArray{shellChat(3, "private", "Ann Lee"), shellChat(4, "channel", "Daily News")};
        history = QJsonArray{messageJson(3, 1, 103, "first", 0), messageJson(3, 2, 7, "second", 1)};
        // Reads history at the time of the request, so a test can append messages to it as long as
        // it does so before the chat is shown.
        service.on("GET", "/v1/chats/3/messages", [this](const FakeRequest &) { return FakeReply::json(history); });
        service.on("GET", "/v1/chats/4/messages", FakeReply::json(QJsonArray()));
        // Blocking is kept as one flag on the service's side: this route sets it and the route of
        // chat 3 reports it as i_blocked. A test can thus tell a request that arrived from a
        // change made in the store alone.
        service.on("POST", "/v1/users/103/block", [this](const FakeRequest &) {
            blocked = true;
            return FakeReply::json(QJsonObject{{"ok", true}});
        });
        service.on("GET", "/v1/chats/3", [this](const FakeRequest &) {
            QJsonObject chat = shellChat(3, "private", "Ann Lee");
            chat.insert("i_blocked", blocked);
            return FakeReply::json(chat);
        });
    }
    // Returns once the messages are loaded and the push has ended, so positions and stack depth
    // can be relied on afterwards. It uses EXPECT because an ASSERT cannot stand in a function
    // that returns a value; a screen that fails to load is reported, but the test goes on.
    ChatScreen &showChat(qint64 chatId = 3)
    {
        pushChat(chatId);
        EXPECT_TRUE(waitUntil([&] { return screen->loaded() && !stack->isTransitioning(); }, 5s));
        return *screen;
    }
    template<typename T>
    T *shown(const QString &name = {}) const
    {
        // Skips hidden widgets, since a dialog that was closed may still exist as a child of the
        // window. The search covers the stack's own window; for pages that may open in another one
        // there is anywhere() further down.
        for (T *found : stackWindow->findChildren<T *>(name))
            if (found->isVisible())
                return found;
        return nullptr;
    }
    void click(QWidget *widget)
    {
        // The pause lets a dialog that has just appeared finish moving before its centre is
        // clicked. The widget has to outlive these 350 ms. The ASSERT below leaves this helper,
        // not the calling test, so a null widget is reported as a failure and the test then
        // carries on without the click.
        settle(350ms);
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    QString notice() const { return snackHost->currentText(); }

    QJsonArray history;
    bool blocked = false;
};

} // namespace

TEST_F(HeaderTest, BlockingWithAndWithoutAlsoReportingThem)
{
    // Both rounds run on one screen, which the first of them opens. The unticked round goes first,
    // and the service's flag is lowered at the start of each, so that waiting for it to rise
    // proves a new request.
    for (const bool alsoReport : {false, true}) {
        blocked = false;
        if (!screen)
            showChat();
        // Started detached because the flow waits for an answer to its dialog, and it is this test
        // that has to give the answer.
        startDetached(screen->header().block(), "test.block");
        QWidget *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = shown<QWidget>("block-dialog")) != nullptr; }, 3s));
        if (alsoReport)
            click(dialog->findChild<ui::Checkbox *>("block-report"));
        click(dialog->findChild<QWidget *>("block-confirm"));
        // Waits for both ends: the service has received the block and the store's copy of the chat
        // shows it.
        ASSERT_TRUE(waitUntil([&] { return blocked && store().chat(3)->iBlocked; }, 3s)) << alsoReport;
        // Gives a report dialog the time to come up. Without the pause the unticked round would
        // find none simply by looking too early.
        settle(400ms);
        QWidget *report = shown<QWidget>("report-dialog");
        EXPECT_EQ(report != nullptr, alsoReport) << "the report dialog only when ticked, after the block";
        if (report)
            for (ui::Button *button : report->findChildren<ui::Button *>())
                if (button->label() == "Cancel")
                    click(button);
        // The old report dialog has to be gone before the next round, which would otherwise find
        // it and take it for its own.
        ASSERT_TRUE(waitUntil([&] { return !shown<QWidget>("report-dialog"); }, 3s));
        // Back to unblocked for the next round.
        ChatStoreTestAccess::editChat(store(), 3, [](Chat &c) { c.iBlocked = false; });
    }
    // Cancel blocks nothing.
    const int before = int(service.requestsTo("/v1/users/103/block").size());
    startDetached(screen->header().block(), "test.block");
    QWidget *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shown<QWidget>("block-dialog")) != nullptr; }, 3s));
    click(dialog->findChild<QWidget *>("block-cancel"));
    settle(400ms);
    // Compared with a count taken before the dialog, not with zero, because the two rounds above
    // have already sent block requests.
    EXPECT_EQ(service.requestsTo("/v1/users/103/block").size(), before);
}

TEST_F(HeaderTest, DeletingTheChatClosesTheScreenAndCancellingKeepsIt)
{
    service.on("POST", "/v1/chats/3/clear", FakeReply::json(QJsonObject{{"ok", true}}));
    showChat();
    // Turns null if the screen is destroyed, which lets the cancelled round check that the screen
    // is still alive as well as still on the stack.
    QPointer<ChatScreen> kept(screen);
    // The order matters: cancelling has to leave a chat and a screen that the second round can
    // still delete.
    for (const char *answer : {"cancel", "delete"}) {
        startDetached(screen->header().select("deletechat"), "test.delete");
        QWidget *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = shown<QWidget>("choice-sheet")) != nullptr; }, 3s));
        // The confirming button is found by its name; the cancelling one is taken as the last
        // ui::Button in the sheet, so a button added after it would break this round.
        if (QString(answer) == "delete")
            click(sheet->findChild<QWidget *>("choice-delete"));
        else
            click(sheet->findChildren<ui::Button *>().last());
        settle(600ms);
        if (QString(answer) == "cancel") {
            EXPECT_TRUE(kept && stack->depth() == 2) << "cancelled: the screen stays";
            EXPECT_TRUE(service.requestsTo("/v1/chats/3/clear").isEmpty());
        }
    }
    // Depth 2 is the root page with the chat on top, so depth 1 means that the chat's page has
    // left the stack. The single request to the clear route then shows that deleting goes through
    // that route and that the cancelled round sent nothing.
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 1; }, 3s)) << "deleted: the screen closes";
    EXPECT_EQ(service.requestsTo("/v1/chats/3/clear").size(), 1);
}

// Goes through the outcomes of a forward source in turn: a person, a private channel, no
// connection, an open channel and a chat already in the list. The failures come first, so one
// check of the stack's depth covers them together.
TEST_F(HeaderTest, ForwardSourcesAndAnExpiredStoryReply)
{
    service.on("GET", "/v1/channels/77", FakeReply::json(QJsonObject{{"id", 77}, {"title", "Open Channel"}}));
    service.on("GET", "/v1/channels/78", FakeReply::error(403, "forbidden"));
    service.on("GET", "/v1/channels/79", [](const FakeRequest &) {
        FakeReply reply;
        // The connection ends without so much as a status line. That is how the test gets the
        // notice about the internet, as opposed to the refusal of channel 78, which is a proper
        // 403 answer.
        reply.dropBeforeHead = true;
        return reply;
    });
    showChat();
    ChatHeaderActions &header = screen->header();
    // Without a chat id the source is a person, known by name alone; with one it is a channel, and
    // seq names the post to open it at.
    auto forward = [](std::optional<qint64> chatId, std::optional<qint64> seq = {}) {
        ForwardInfo info;
        info.chatId = chatId;
        info.seq = seq;
        info.name = QStringLiteral("Bo Park");
        return info;
    };
    run(header.openForwardSource(forward(std::nullopt)));
    EXPECT_EQ(notice(), "Bo Park sent this. Profiles are not opened from forwarded messages.");
    run(header.openForwardSource(forward(78)));
    EXPECT_EQ(notice(), "This channel is private");
    run(header.openForwardSource(forward(79)));
    EXPECT_EQ(notice(), "Can't reach the server. Check your internet.");
    EXPECT_EQ(stack->depth(), 2) << "nothing opened";

    run(header.openForwardSource(forward(77)));
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 3; }, 3s));
    // The cast yields null for a page of another kind, so this checks which screen was opened and
    // not just that the stack grew.
    auto *preview = qobject_cast<ChannelPreviewScreen *>(stack->topRoute()->page());
    ASSERT_NE(preview, nullptr) << "an unjoined public channel opens its preview";
    EXPECT_EQ(preview->reference(), "77");
    stack->pop();
    // Waits out the closing as well as the depth, so the next opening does not start in the middle
    // of a transition.
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2 && !stack->isTransitioning(); }, 3s));

    // A known chat opens at the forwarded post, without asking the service about it.
    const qsizetype asked = service.requestsTo("/v1/channels/4").size();
    header.openForwardSource(forward(4, 10));
    ASSERT_TRUE(waitUntil([&] {
        // Looks through the widgets of the whole application, because the chat may open outside
        // this test's own stack.
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *chat = qobject_cast<ChatScreen *>(widget); chat && chat->chatId() == 4)
                return true;
        return false;
    }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/channels/4").size(), asked);

    // An expired story asks nothing.
    StoryRef story;
    story.id = 5;
    story.ownerId = 103;
    // One second in the past is enough to count as expired. The request count taken next shows
    // that the screen decides this from the story's own time, without asking the service.
    story.expiresAt = Timestamp::fromMsecs(QDateTime::currentMSecsSinceEpoch() - 1000);
    const qsizetype storiesAsked = service.requestsTo("/v1/stories").size();
    run(header.openStory(story));
    EXPECT_EQ(notice(), "This story is no longer available");
    EXPECT_EQ(service.requestsTo("/v1/stories").size(), storiesAsked);
}

TEST_F(HeaderTest, AStickerTappedInTheChatOpensItsPack)
{
    const QJsonObject pack{{"id", 12}, {"name", "cats"}, {"title", "Cats"}, {"installed", false},
                           {"stickers", QJsonArray{QJsonObject{{"id", 1201}, {"set_id", 12}, {"url", "/v1/media/s1"}}}}};
    service.on("GET", "/v1/stickers/sets/12", FakeReply::json(pack));
    showChat();
    // The signal is sent by hand, so this covers what the chat screen does with a tap on a
    // sticker, not how the list recognises one.
    emit screen->list().stickerTapped(nullptr, 12);
    StickerSetScreen *opened = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *page = qobject_cast<StickerSetScreen *>(widget); page && page->isVisible())
                opened = page;
        return opened != nullptr;
    }, 3s));
    EXPECT_EQ(opened->setId(), "12");
    // The page is visible before its pack has arrived, and the button's label is built from the
    // pack: one sticker, not installed, gives "Add 1 stickers". Hence the wait before the button
    // is read.
    ASSERT_TRUE(waitUntil([&] { return opened->pack().has_value(); }, 3s));
    ASSERT_TRUE(opened->installButton());
    EXPECT_EQ(opened->installButton()->label(), "Add 1 stickers");
}

// Puts three special bubbles in the chat, checks where their tappable parts lie, then that a press
// and release on different parts does nothing, and last that proper clicks act. The misses come
// before the clicks because the spies must still be empty after them.
TEST_F(HeaderTest, TapsOnTheForwardLineAndTheStoryQuoteOfBubbles)
{
    service.on("GET", "/v1/chats/4", FakeReply::json(shellChat(4, "channel", "Daily News")));
    // 3: forwarded from a person and answering 1; 4: forwarded from the known channel 4; 5: a
    // reply to an expired story of Ann's.
    QJsonObject fromPerson = messageJson(3, 3, 103, "passed on", 2);
    fromPerson.insert("forward", QJsonObject{{"name", "Bo Park"}, {"sender_id", 55}});
    // Being a reply as well gives this bubble both a forward line and a quote, which is what lets
    // their order be checked below.
    fromPerson.insert("reply_to_seq", 1);
    QJsonObject fromChannel = messageJson(3, 4, 103, "a post", 3);
    fromChannel.insert("forward", QJsonObject{{"chat_id", 4}, {"seq", 10}, {"name", "Daily News"}});
    QJsonObject storyReply = messageJson(3, 5, 7, "nice view", 4);
    storyReply.insert("extra", QJsonObject{{"story", QJsonObject{{"id", 5}, {"owner_id", 103},
                                                                 {"expires_at", "2020-01-01T00:00:00Z"}}}});
    // Added before the chat is shown, since the messages route hands out the list as it stands
    // when the screen asks.
    history.append(fromPerson);
    history.append(fromChannel);
    history.append(storyReply);
    showChat();
    MessageListView &list = screen->list();
    // rowOfSeq gives a negative number while a message has no row. Message 5 is the newest, so
    // once it has one the three rows read below are expected to be there too.
    ASSERT_TRUE(waitUntil([&] { return list.rows().rowOfSeq(5) >= 0; }, 3s));
    settle(300ms);
    const int person = list.rows().rowOfSeq(3), channel = list.rows().rowOfSeq(4), story = list.rows().rowOfSeq(5);
    QDir().mkpath(QStringLiteral(QUILLMAR_MENU_SHOTS_DIR));
    EXPECT_TRUE(screen->grab().save(QStringLiteral(QUILLMAR_MENU_SHOTS_DIR "/forward-and-story.png")));

    // The forward line under the bubble's top, then the reply quote, then the text.
    const QRect line = list.forwardRect(person), quote = list.quoteRect(person);
    ASSERT_FALSE(line.isEmpty());
    ASSERT_FALSE(quote.isEmpty());
    EXPECT_TRUE(list.bubbleRect(person).contains(line));
    EXPECT_LE(line.bottom(), quote.top());
    QPointF textAt;
    ASSERT_NE(list.textOf(person, &textAt), nullptr);
    // The text's position is relative to its row while the quote's rectangle is in the list's
    // viewport, so the top of the row is added before the two are compared.
    EXPECT_GE(textAt.y() + list.visualRect(person).top(), quote.bottom());
    EXPECT_TRUE(list.forwardRect(list.rows().rowOfSeq(1)).isEmpty()) << "only forwarded messages have the line";
    EXPECT_TRUE(list.storyQuoteRect(person).isEmpty());
    const QRect storyBox = list.storyQuoteRect(story);
    ASSERT_FALSE(storyBox.isEmpty());
    EXPECT_TRUE(list.bubbleRect(story).contains(storyBox));

    // A tap acts only when let go over the part it went down on.
    QSignalSpy forwards(&list, &MessageListView::forwardTapped), stories(&list, &MessageListView::storyTapped);
    // A point near the bottom left corner of the story's bubble, 14 to the right and 10 up: still
    // inside the bubble but away from the quote.
    const QPoint elsewhere = list.bubbleRect(story).bottomLeft() + QPoint(14, -10);
    // Three ways to miss: leaving the quote, arriving on it from elsewhere, and going from one
    // tappable part to another. The last would slip through if the release were merely checked for
    // being over something tappable.
    for (const auto &[down, up] : {std::pair{storyBox.center(), elsewhere}, std::pair{elsewhere, storyBox.center()},
                                   std::pair{line.center(), storyBox.center()}}) {
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, down);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, up);
        settle(450ms); // past the double-click time
    }
    EXPECT_TRUE(forwards.isEmpty() && stories.isEmpty());

    // Clicks go to the viewport because the rectangles are in its coordinates. They were measured
    // earlier, so the list must not scroll or change its layout in between.
    auto clickAt = [&](const QRect &box) { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center()); };
    clickAt(line);
    ASSERT_TRUE(waitUntil([&] { return notice() == "Bo Park sent this. Profiles are not opened from forwarded messages."; }, 3s));
    const qsizetype storiesAsked = service.requestsTo("/v1/stories").size();
    clickAt(storyBox);
    ASSERT_TRUE(waitUntil([&] { return notice() == "This story is no longer available"; }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/stories").size(), storiesAsked) << "an expired story asks nothing";
    EXPECT_EQ(stack->depth(), 2);

    clickAt(list.forwardRect(channel));
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *chat = qobject_cast<ChatScreen *>(widget); chat && chat->chatId() == 4)
                return true;
        return false;
    }, 3s)) << "the known channel opens";
}

// For owner 42 the private chat and the group differ on purpose. With Ann the peer's name is used
// and cut to "Ann"; the group has no peer, so nameOf is asked, gives "Cy Dunn Jr", and the label
// becomes "Cy's story". The 7 passed to storyLabel is the viewer's own id, hence "Your story" for
// that owner.
TEST(StoryLabel, WhoseStoryTheQuoteNames)
{
    const Chat withAnn = chatOf("private");
    const Chat group = chatOf("group");
    const auto nameOf = [](qint64 id) { return id == 50 ? QStringLiteral("Bo") : QStringLiteral("Cy Dunn Jr"); };
    struct Case {
        qint64 owner;
        const Chat *chat;
        const char *label;
    } cases[] = {
        {7, &withAnn, "Your story"},
        {42, &withAnn, "Ann's story"},  // the peer's name, first word
        {51, &withAnn, "Cy's story"},   // someone else in a private chat
        {50, &group, "Bo's story"},     // a one-word name
        {42, &group, "Cy's story"},     // in a group the store's name, not a peer's
    };
    for (const Case &c : cases) {
        StoryRef story;
        story.id = 1;
        story.ownerId = c.owner;
        EXPECT_EQ(storyLabel(story, 7, *c.chat, nameOf), c.label) << c.owner;
    }
}

// The heading and the preview are independent: the heading follows the expiry time alone and the
// preview the thumb alone. An expired story therefore keeps its picture, and a story without a
// known expiry is not called expired.
TEST(StoryQuote, HeadingPreviewAndWidth)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    picture.save(&buffer, "PNG");
    const QString good = QString::fromLatin1(png.toBase64());
    // Past the text cap: never read, whatever it holds.
    QString huge = good;
    // Whole copies are added until the text is longer than the cap, so it is the length that rules
    // the picture out and not a broken beginning.
    while (huge.size() <= chat::kStoryThumbTextCap)
        huge += good;
    const Timestamp past = Timestamp::fromMsecs(QDateTime::currentMSecsSinceEpoch() - 60000);
    const Timestamp later = Timestamp::fromMsecs(QDateTime::currentMSecsSinceEpoch() + 3600000);
    struct Case {
        const char *name;
        std::optional<QString> thumb;
        std::optional<Timestamp> expires;
        const char *heading;
        bool preview;
    } cases[] = {
        {"expired with a picture", good, past, "Expired story", true},
        {"live with a picture", good, later, "Story", true},
        {"no expiry known", good, std::nullopt, "Story", true},
        {"no picture", std::nullopt, past, "Expired story", false},
        {"a picture that does not decode", QStringLiteral("%%not base64%%"), later, "Story", false},
        {"a thumb past the length cap", huge, later, "Story", false},
    };
    for (const Case &c : cases) {
        StoryRef story;
        story.id = 1;
        story.ownerId = 2;
        story.kind = QStringLiteral("video");
        story.thumb = c.thumb;
        story.expiresAt = c.expires;
        const StoryQuoteView quote(story, QStringLiteral("Ann's story"), Qt::blue, Qt::black, 300, 2);
        EXPECT_EQ(quote.heading(), c.heading) << c.name;
        EXPECT_EQ(quote.hasPreview(), c.preview) << c.name;
        // There is no check on the pixels. Painting the rows without a picture, or with one that
        // does not decode, simply has to get through.
        QImage canvas(320, 60, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&canvas);
        quote.paint(painter, QPointF(0, 0)); // paints whatever it holds
    }
    StoryRef story;
    // Sixty wide letters cannot fit, so the quote takes exactly the 160 it is allowed. The short
    // label below may use 300 and has to stay under 160, which shows that the given width is a
    // limit and not a size.
    const StoryQuoteView narrow(story, QString(60, QLatin1Char('w')), Qt::blue, Qt::black, 160, 1);
    EXPECT_EQ(narrow.width(), 160) << "a long label is cut, the quote stays within the bubble";
    const StoryQuoteView wide(story, QStringLiteral("Bo's story"), Qt::blue, Qt::black, 300, 1);
    EXPECT_LT(wide.width(), 160) << "as narrow as its content";
}

TEST(StoryQuote, ALargePictureDecodesAtThePreviewSizeOnly)
{
    const auto encoded = [](QSize size, const char *format) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // The low quality keeps the encoded text short. The picture has to stay below the text
        // cap, or it would be turned down for its length before its size in pixels came into play.
        picture.save(&buffer, format, 10);
        return QString::fromLatin1(bytes.toBase64());
    };
    // 2400 × 1800 decodes straight at the size that covers the box (17 MB whole, over the limit).
    for (const char *format : {"JPEG", "PNG"}) {
        const QString text = encoded(QSize(2400, 1800), format);
        ASSERT_LT(text.size(), chat::kStoryThumbTextCap) << format;
        // Covering a box of 60 × 84 with a 4:3 picture is decided by the height: 84 high gives 112
        // wide, which is enough, while 60 wide would give a height of just 45.
        const QImage decoded = chat::decodeStoryThumb(text, QSize(60, 84));
        ASSERT_FALSE(decoded.isNull()) << format;
        EXPECT_EQ(decoded.size(), QSize(112, 84)) << format << ": it covers the box";
    }
    EXPECT_EQ(chat::decodeStoryThumb(encoded(QSize(40, 30), "PNG"), QSize(60, 84)).size(), QSize(40, 30))
        << "a small one is never blown up";
}

// Tries a link with the peer's own id and one whose id is not a number, then goes through the
// recorded requests for a message posted to chat 3. The pause before that gives a request sent
// late the time to be recorded.
TEST_F(HeaderTest, ACommandLinkSendsNothing)
{
    showChat();
    run(screen->header().openLink("command:103:/start"));
    run(screen->header().openLink("command:abc:/help"));
    settle(200ms);
    for (const FakeRequest &request : service.requests())
        EXPECT_FALSE(request.method == "POST" && request.route().startsWith("/v1/chats/3/messages"))
            << "a command: link sends nothing";
}

namespace {

// The first widget of class T anywhere in the app (compact pages open in the shell's window).
template<typename T>
T *anywhere(const std::function<bool(T *)> &accept = {})
{
    // Takes in the windows of the whole application, unlike shown(). Since qobject_cast also
    // accepts subclasses, accept is there to turn down a match that is too broad, such as an
    // ActivityScreen when the insights page is wanted.
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible() && (!accept || accept(found)))
            return found;
    return nullptr;
}

} // namespace

TEST_F(HeaderTest, TheSearchJumpsToTheChosenMessageAndTheAdminPagesLoad)
{
    service.on("GET", "/v1/chats/3/search", FakeReply::json(QJsonArray{messageJson(3, 1, 103, "first", 0)}));
    service.on("GET", "/v1/chats/4/insights", FakeReply::json(QJsonObject{{"views", 120}, {"members", 8}}));
    service.on("GET", "/v1/chats/4/activity", FakeReply::error(403, "forbidden", "Only admins see this"));
    showChat();
    startDetached(screen->header().searchChat(), "test.search");
    ChatSearchScreen *search = nullptr;
    // The search opens as a compact page, in the shell's window when there is one.
    ASSERT_TRUE(waitUntil([&] { return (search = anywhere<ChatSearchScreen>()) != nullptr; }, 3s));
    search->line().setText("first");
    run(search->search());
    ASSERT_EQ(search->results().size(), 1);
    // The path is compared by its beginning, so further query parameters may follow the search
    // text.
    EXPECT_TRUE(service.requestsTo("/v1/chats/3/search").last().path.startsWith("/v1/chats/3/search?q=first"));
    search->choose(0);
    // The highlight is a passing flash, so it is polled for from the moment of the choice instead
    // of being read after a fixed pause.
    ASSERT_TRUE(waitUntil([&] { return !screen->list().highlightedKey().isEmpty(); }, 3s))
        << "the chosen message is jumped to and flashed";

    // The two pages are made directly, without a navigator or a show, and nothing here asks them
    // to load: being created with the api and the chat has to be enough. A refusal also counts as
    // loaded, and its message becomes the page's single line.
    InsightsScreen insights(tree->services->api(), store().chat(4));
    ActivityScreen activity(tree->services->api(), store().chat(4));
    ASSERT_TRUE(waitUntil([&] { return insights.loaded() && activity.loaded(); }, 3s));
    EXPECT_EQ(insights.shownLines(), (QStringList{"members: 8", "views: 120"}));
    EXPECT_EQ(activity.shownLines(), QStringList{"Only admins see this"});
}

// Sends the ids of the menu's entries through select() and checks what follows: a page, a sheet or
// a request. The entries share one screen and one service, so the request counts build up and the
// steps depend on their order.
TEST_F(HeaderTest, EachEntryDoesWhatItSays)
{
    QJsonObject group = shellChat(6, "group", "Weekend Hikers");
    group.insert("my_role", "admin");
    chats.append(group);
    service.on("GET", "/v1/chats/6/messages", FakeReply::json(QJsonArray()));
    service.on("GET", "/v1/chats/6/insights", FakeReply::json(QJsonObject{{"views", 3}}));
    service.on("GET", "/v1/chats/6/activity", FakeReply::json(QJsonArray()));
    // Answers with the chat plus whatever flags were sent, as a service that accepted them would:
    // {"starred": true} comes back as chat 3 with starred set.
    service.on("PUT", "/v1/chats/3/flags", [](const FakeRequest &request) {
        QJsonObject chat = shellChat(3, "private", "Ann Lee");
        for (const QString &key : request.json().toObject().keys())
            chat.insert(key, request.json().toObject().value(key));
        return FakeReply::json(chat);
    });
    // Echoes the contact in the same way. A request without a name, as sharing the number may
    // send, is answered with "Ann Lee".
    service.on("PUT", "/v1/contacts/103", [](const FakeRequest &request) {
        return FakeReply::json(QJsonObject{{"user", QJsonObject{{"id", 103}, {"name", "Ann Lee"}}},
                                           {"name", request.json().toObject().value("name").toString("Ann Lee")},
                                           {"share_phone", request.json().toObject().value("share_phone")}});
    });
    showChat();
    ChatHeaderActions &header = screen->header();
    auto pick = [&](const char *value) { startDetached(header.select(value), "test.select"); };

    pick("info");
    EXPECT_TRUE(waitUntil([&] { return anywhere<UserProfileScreen>() != nullptr; }, 3s)) << "the person's profile";
    EXPECT_EQ(anywhere<UserProfileScreen>()->chatId(), 3);
    // Its "Search in chat" is the chat's.
    startDetached(anywhere<UserProfileScreen>()->choose("search"), "test.search");
    EXPECT_TRUE(waitUntil([&] { return anywhere<ChatSearchScreen>() != nullptr; }, 3s));
    // The search page may stand in another window than the test's stack, so it is closed through
    // the navigator it belongs to. The other branch closes the profile if the search did not
    // appear.
    if (ChatSearchScreen *search = anywhere<ChatSearchScreen>())
        ui::Navigator::of(search)->routeOf(search)->pop();
    else
        stack->topRoute()->pop();
    settle(400ms);

    pick("background");
    EXPECT_TRUE(waitUntil([&] { return anywhere<ChatBackgroundScreen>() != nullptr; }, 3s));
    pick("star");
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/chats/3/flags").isEmpty(); }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/chats/3/flags").last().json().toObject().value("starred"), true);
    pick("archive");
    // The second request in all, as the star entry sent the first; waiting for a non-empty list
    // would be satisfied by the old one.
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/3/flags").size() == 2; }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/chats/3/flags").last().json().toObject().value("archived"), true);
    pick("sharenumber");
    ASSERT_TRUE(waitUntil([&] { return notice() == "Shared your number with Ann"; }, 3s)) << notice().toStdString();
    EXPECT_EQ(service.requestsTo("/v1/contacts/103").last().json().toObject().value("share_phone"), true);

    pick("contact");
    QWidget *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shown<QWidget>("contact-sheet")) != nullptr; }, 3s));
    // Saved without touching a field, so the name in the request is the one the sheet was filled
    // with. The count of 2 includes the request made by sharing the number.
    click(sheet->findChild<QWidget *>("contact-save"));
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/contacts/103").size() == 2; }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/contacts/103").last().json().toObject().value("name"), "Ann Lee");
    settle(400ms);

    pick("report");
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>("report-dialog") != nullptr; }, 3s));
    // Closed without an answer: what matters is that the entry brings up its dialog, and the page
    // has to go before the next entry is picked.
    stack->topRoute()->pop();
    settle(400ms);
    pick("mute");
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>("mute-8") != nullptr; }, 3s)) << "the durations first";
    stack->topRoute()->pop();
    settle(400ms);

    // The group's entries, from its own screen.
    auto *groupScreen = new ChatScreen(*tree->services, 6);
    stack->push(groupScreen, {.name = "group"});
    ASSERT_TRUE(waitUntil([&] { return groupScreen->loaded() && !stack->isTransitioning(); }, 5s));
    ChatHeaderActions &groupHeader = groupScreen->header();
    startDetached(groupHeader.select("live"), "test.live");
    EXPECT_TRUE(waitUntil([&] { return shown<QWidget>("live-start-sheet") != nullptr; }, 3s)) << "no live runs: the start sheet";
    settle(400ms);
    stack->topRoute()->pop();
    settle(400ms);
    startDetached(groupHeader.select("info"), "test.info");
    EXPECT_TRUE(waitUntil([&] { return anywhere<groups::GroupInfoScreen>() != nullptr; }, 3s));
    startDetached(groupHeader.select("insights"), "test.insights");
    EXPECT_TRUE(waitUntil([&] {
        // An activity page passes as an InsightsScreen too, so it is ruled out explicitly. The
        // expected line also ties the page to the reply given for chat 6.
        InsightsScreen *page = anywhere<InsightsScreen>([](InsightsScreen *s) { return !qobject_cast<ActivityScreen *>(s); });
        return page && page->loaded() && page->shownLines() == QStringList{"views: 3"};
    }, 3s));
    startDetached(groupHeader.select("activity"), "test.activity");
    EXPECT_TRUE(waitUntil([&] { return anywhere<ActivityScreen>() != nullptr; }, 3s));
}

TEST_F(HeaderTest, TheCallButtonsPlaceACallToThePeer)
{
    // The refusal is deliberate: it ends the first call by itself, so that the second button can
    // be tried without hanging up.
    service.on("POST", "/v1/calls", FakeReply::error(403, "nope", "Not now"));
    showChat();
    ChatHeaderBar &bar = screen->headerBar();
    ASSERT_TRUE(bar.videoCall()->isVisible() && bar.voiceCall()->isVisible());
    RecordingCalls &calls = *tree->calls;
    for (const bool video : {true, false}) {
        click(video ? bar.videoCall() : bar.voiceCall());
        // The count runs over both rounds: the video call is request 1 and the voice call request
        // 2. The whole body is then compared, so an extra field would fail as well.
        ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/calls").size() == (video ? 1 : 2); }, 3s)) << video;
        EXPECT_EQ(service.requestsTo("/v1/calls").last().json().toObject(),
                  (QJsonObject{{"user_id", 103}, {"video", video}}));
        ASSERT_TRUE(calls.peer().has_value());
        EXPECT_EQ(calls.peer()->id, 103);
        EXPECT_EQ(calls.video(), video);
        // The refusal ends the call; its end shows for a moment, then the next may be placed.
        ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::idle; }, 4s));
    }
    // Once the peer is blocked the buttons go.
    ChatStoreTestAccess::editChat(store(), 3, [](Chat &c) { c.iBlocked = true; });
    // The edit through the test access changes the store's data; the signal is sent by hand so
    // that the header looks at the chat again.
    Q_EMIT store().chatChanged(3);
    ASSERT_TRUE(waitUntil([&] { return bar.videoCall()->isHidden() && bar.voiceCall()->isHidden(); }, 2s));
}

// Takes one person and one group because their headers differ in the first button on the right:
// the video call for the person, the search for the group. The title has to stop before whichever
// comes first.
TEST_F(HeaderTest, ALongTitleEndsBeforeTheHeaderButtonsInANarrowWindow)
{
    // Muted, so the speaker mark shows where the title's line ends.
    chats.append(shellChat(5, "private", "Bartholomew Fitzgerald-Ravenscroft (work)", 0, true));
    chats.append(shellChat(6, "group", "The Extraordinarily Long Weekend Hikers Club", 0, true));
    for (const qint64 id : {5, 6})
        service.on("GET", QStringLiteral("/v1/chats/%1/messages").arg(id), FakeReply::json(QJsonArray()));
    open();
    root();
    // The window is made narrow before the screens are pushed, so they are laid out at this width
    // from the start. The stack is fitted to the window by hand.
    stackWindow->resize(420, 760);
    stack->setGeometry(stackWindow->rect());
    for (const qint64 id : {5, 6}) {
        screen = new ChatScreen(*tree->services, id);
        stack->push(screen, {.name = "chat"});
        ASSERT_TRUE(waitUntil([&] { return screen->loaded() && !stack->isTransitioning(); }, 5s)) << id;
        ChatHeaderBar &bar = screen->headerBar();
        QWidget *first = bar.videoCall()->isVisible() ? bar.videoCall() : bar.search();
        EXPECT_EQ(first == bar.videoCall(), id == 5) << "calls for the person only";
        auto *speaker = screen->findChild<QWidget *>(QStringLiteral("header-muted"));
        ASSERT_TRUE(speaker && speaker->isVisible()) << id;
        EXPECT_LT(speaker->geometry().right(), first->mapTo(screen, QPoint(0, 0)).x())
            << id << ": the title and its marks stop before the buttons";
        EXPECT_TRUE(screen->grab().save(QStringLiteral(QUILLMAR_MENU_SHOTS_DIR "/narrow-header-%1.png").arg(id)));
    }
}

TEST_F(HeaderTest, TheSelectionBarCrossFadesWithTheChatHeader)
{
    showChat();
    auto *fade = screen->findChild<ChatHeaderFade *>();
    ASSERT_NE(fade, nullptr);
    QWidget &bar = screen->selection().bar();
    const MessagePtr first = store().room(3)->messages().first();
    EXPECT_EQ(fade->barOpacity(), 0);
    // Gives -1 when the bar has no opacity effect, so a missing effect cannot pass for a bar that
    // is fully transparent.
    auto effectOpacity = [&] {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(bar.graphicsEffect());
        return effect ? effect->opacity() : -1.0;
    };

    // In: the bar over the header, from nothing to whole in 180 ms, linear.
    screen->selection().toggle(first);
    ASSERT_TRUE(bar.isVisible());
    ASSERT_TRUE(fade->running());
    EXPECT_EQ(fade->animation().duration(), 180);
    EXPECT_NEAR(effectOpacity(), 0, 0.02);
    // The time is set by hand so that the check does not depend on the machine's speed: 90 of 180
    // ms on a linear run is an opacity of 0.5.
    fade->animation().setCurrentTime(90);
    EXPECT_NEAR(effectOpacity(), 0.5, 0.01);
    ASSERT_TRUE(waitUntil([&] { return !fade->running(); }, 1s));
    EXPECT_EQ(fade->barOpacity(), 1);
    EXPECT_EQ(bar.graphicsEffect(), nullptr) << "a still bar paints itself";

    // Out: the bar hides at once and its picture fades away over the header.
    screen->selection().clear();
    EXPECT_TRUE(bar.isHidden());
    ASSERT_TRUE(fade->ghost().isVisible());
    EXPECT_EQ(fade->ghost().geometry(), bar.geometry());
    // A quarter of the way out: 45 of 180 ms leaves 1 - 0.25 = 0.75. The next selection starts
    // from this value.
    fade->animation().setCurrentTime(45);
    EXPECT_NEAR(fade->barOpacity(), 0.75, 0.01);

    // Back in midway: from where it stood, in the rest of the time.
    screen->selection().toggle(first);
    EXPECT_FALSE(fade->ghost().isVisible());
    // The bar takes over at the opacity its picture had, so nothing jumps. What is left is 0.25 of
    // the way, and 0.25 × 180 ms gives the 45 ms expected as the new duration.
    EXPECT_NEAR(effectOpacity(), 0.75, 0.01);
    EXPECT_NEAR(fade->animation().duration(), 45, 1);
    ASSERT_TRUE(waitUntil([&] { return !fade->running() && fade->barOpacity() == 1; }, 1s));
    screen->selection().clear();
    ASSERT_TRUE(waitUntil([&] { return !fade->running() && !fade->ghost().isVisible(); }, 1s));
    EXPECT_EQ(fade->barOpacity(), 0);
}

// Checks the banner over its whole life: kept away in a private chat, grown in a live group,
// tapped, and shrunk again when the live ends. The private chat comes first and is marked live by
// force, so that it is its kind and not the missing flag that keeps the banner hidden.
TEST_F(HeaderTest, TheLiveBannerShowsWhileAGroupIsLiveAndATapJoins)
{
    QJsonObject group = shellChat(6, "group", "Crew");
    group.insert("live", true);
    chats.append(group);
    service.on("GET", "/v1/chats/6/messages", FakeReply::json(QJsonArray()));
    showChat();
    auto *own = screen->findChild<ChatLiveBanner *>();
    ASSERT_NE(own, nullptr);
    ChatStoreTestAccess::editChat(store(), 3, [](Chat &c) { c.live = true; });
    Q_EMIT store().chatChanged(3);
    // Longer than the 180 ms the slot's animation takes, so a banner on its way in would be
    // visible by now.
    settle(250ms);
    EXPECT_FALSE(own->isVisible()) << "a private chat has no live banner";

    auto *groupScreen = new ChatScreen(*tree->services, 6);
    stack->push(groupScreen, {.name = "group"});
    ASSERT_TRUE(waitUntil([&] { return groupScreen->loaded() && !stack->isTransitioning(); }, 5s));
    auto *banner = groupScreen->findChild<ChatLiveBanner *>();
    ASSERT_NE(banner, nullptr);
    // The banner has its full height at once, while the slot around it is what grows; that is why
    // the two heights are waited for separately.
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible() && banner->height() == ChatLiveBanner::kHeight; }, 2s));
    auto *slot = qobject_cast<Reveal *>(banner->parentWidget());
    ASSERT_NE(slot, nullptr) << "the banner grows in its slot";
    EXPECT_EQ(slot->animation().duration(), 180);
    ASSERT_TRUE(waitUntil([&] { return slot->height() == ChatLiveBanner::kHeight; }, 2s));
    EXPECT_EQ(banner->mapTo(groupScreen, QPoint(0, 0)).y(), 56) << "right under the header";
    // The refusal's code is what selects the notice, so the text shows that the tap reached the
    // service and that its answer was understood.
    service.on("GET", "/v1/chats/6/live", FakeReply::error(403, "live_not_set_up"));
    click(banner);
    EXPECT_TRUE(waitUntil([&] { return notice() == "Live is not switched on for Quillmar yet."; }, 3s))
        << "the banner asks for the running live";
    EXPECT_EQ(service.requestsTo("/v1/chats/6/live").size(), 1);
    // The live ends: the banner shrinks away.
    ChatStoreTestAccess::editChat(store(), 6, [](Chat &c) { c.live = false; });
    Q_EMIT store().chatChanged(6);
    ASSERT_TRUE(waitUntil([&] { return banner->isHidden(); }, 2s));
    // The slot has to come down to zero as well as the banner being hidden, or an empty strip
    // would stay under the header.
    ASSERT_TRUE(waitUntil([&] { return slot->height() == 0; }, 2s));
}

// The flag is first left unset, so the wait has to end through its own limit; then it is set after
// 100 ms, and the wait has to end long before that limit. The lower bound of 590 leaves a little
// room for a timer that fires early, the upper ones for a slow machine.
TEST(MessageMenuRoute, ARemovalWaitsForTheClosingAtMost600Ms)
{
    auto closed = std::make_shared<bool>(false);
    QElapsedTimer clock;
    clock.start();
    run(waitForMenuClosed(closed));
    EXPECT_GE(clock.elapsed(), 590) << "bounded";
    EXPECT_LT(clock.elapsed(), 900);
    // The timer holds its own share of the flag, so the flag stays valid until the timer fires,
    // whatever the wait does.
    QTimer::singleShot(100, [closed] { *closed = true; });
    clock.restart();
    run(waitForMenuClosed(closed));
    EXPECT_LT(clock.elapsed(), 400) << "over once the menu has closed";
}
