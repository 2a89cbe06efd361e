// The chat header and where messages point: the chat menu's entries as one table over the kinds of
// chat and the user's place in them; over the fake service the block flow, deleting the chat,
// forward sources, an expired story reply, "command:" links, the in-chat search and the admin pages.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/backgrounds/ChatBackgroundScreen.h"
#include "screens/chat/ChatHeader.h"
#include "screens/chat/MessageMenu.h"
#include "screens/chat/ChatScreen.h"
#include "screens/chat/ChatStandIns.h"
#include "screens/chat/MessageList.h"
#include "screens/groups/ChannelPreviewScreen.h"
#include "screens/insights/InsightsScreen.h"
#include "screens/search/ChatSearchScreen.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/TextField.h"
#include "ui/Toggles.h"
#include "util/Detached.h"

#include <QLineEdit>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;

namespace {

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
    chat.lastMessage = std::make_shared<const ChatMessage>();
    if (change)
        change(chat);
    return chat;
}

SyncedContact contactSharing(bool share)
{
    SyncedContact contact;
    contact.user.id = 42;
    contact.sharePhone = share;
    return contact;
}

} // namespace

TEST(ChatMenu, EntriesByChatKindAndPlace)
{
    struct Case {
        const char *what;
        Chat chat;
        std::optional<SyncedContact> contact;
        const char *values;
        const char *labels; // "value=Label" pairs that must hold
    };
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
    for (const Case &c : cases) {
        EXPECT_EQ(chatMenuValues(c.chat, c.contact).join(' '), QString::fromUtf8(c.values)) << c.what;
        const std::vector<ui::MenuItem> items = ui::menuGroups(chatMenuGroups(c.chat, c.contact));
        for (const QString &pair : QString::fromUtf8(c.labels).split(';', Qt::SkipEmptyParts)) {
            const QString value = pair.section('=', 0, 0), label = pair.section('=', 1);
            const auto it = std::find_if(items.begin(), items.end(), [&](const ui::MenuItem &i) { return i.id == value; });
            ASSERT_NE(it, items.end()) << c.what << " " << value.toStdString();
            EXPECT_EQ(it->label, label) << c.what;
        }
        for (const ui::MenuItem &item : items)
            EXPECT_EQ(item.destructive, QStringList({"block", "report", "deletechat"}).contains(item.id.toString()))
                << c.what << " " << item.id.toString().toStdString();
    }
    // No divider before the first entry; one before each later non-empty group.
    const std::vector<ui::MenuItem> notes = ui::menuGroups(chatMenuGroups(cases[0].chat, {}));
    EXPECT_FALSE(notes.front().separatorBefore);
    EXPECT_TRUE(notes.back().separatorBefore) << "clear stands in the last group";
}

namespace {

// Chat 3 with Ann Lee (user 103, two messages), chat 4 a joined channel; the screen of chat 3
// stands in a window of its own with a notice host.
class HeaderTest : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        chats = QJsonArray{shellChat(3, "private", "Ann Lee"), shellChat(4, "channel", "Daily News")};
        history = QJsonArray{messageJson(3, 1, 103, "first", 0), messageJson(3, 2, 7, "second", 1)};
        service.on("GET", "/v1/chats/3/messages", [this](const FakeRequest &) { return FakeReply::json(history); });
        service.on("GET", "/v1/chats/4/messages", FakeReply::json(QJsonArray()));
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
    ChatScreen &showChat(qint64 chatId = 3)
    {
        pushChat(chatId);
        EXPECT_TRUE(waitUntil([&] { return screen->loaded() && !stack->isTransitioning(); }, 5s));
        return *screen;
    }
    template<typename T>
    T *shown(const QString &name = {}) const
    {
        for (T *found : stackWindow->findChildren<T *>(name))
            if (found->isVisible())
                return found;
        return nullptr;
    }
    void click(QWidget *widget)
    {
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
    for (const bool alsoReport : {false, true}) {
        blocked = false;
        if (!screen)
            showChat();
        startDetached(screen->header().block(), "test.block");
        QWidget *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = shown<QWidget>("block-dialog")) != nullptr; }, 3s));
        if (alsoReport)
            click(dialog->findChild<ui::Checkbox *>("block-report"));
        click(dialog->findChild<QWidget *>("block-confirm"));
        ASSERT_TRUE(waitUntil([&] { return blocked && store().chat(3)->iBlocked; }, 3s)) << alsoReport;
        settle(400ms);
        QWidget *report = shown<QWidget>("report-dialog");
        EXPECT_EQ(report != nullptr, alsoReport) << "the report dialog only when ticked, after the block";
        if (report)
            for (ui::Button *button : report->findChildren<ui::Button *>())
                if (button->label() == "Cancel")
                    click(button);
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
    EXPECT_EQ(service.requestsTo("/v1/users/103/block").size(), before);
}

TEST_F(HeaderTest, DeletingTheChatClosesTheScreenAndCancellingKeepsIt)
{
    service.on("POST", "/v1/chats/3/clear", FakeReply::json(QJsonObject{{"ok", true}}));
    showChat();
    QPointer<ChatScreen> kept(screen);
    for (const char *answer : {"cancel", "delete"}) {
        startDetached(screen->header().select("deletechat"), "test.delete");
        QWidget *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = shown<QWidget>("choice-sheet")) != nullptr; }, 3s));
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
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 1; }, 3s)) << "deleted: the screen closes";
    EXPECT_EQ(service.requestsTo("/v1/chats/3/clear").size(), 1);
}

TEST_F(HeaderTest, ForwardSourcesAndAnExpiredStoryReply)
{
    service.on("GET", "/v1/channels/77", FakeReply::json(QJsonObject{{"id", 77}, {"title", "Open Channel"}}));
    service.on("GET", "/v1/channels/78", FakeReply::error(403, "forbidden"));
    service.on("GET", "/v1/channels/79", [](const FakeRequest &) {
        FakeReply reply;
        reply.dropBeforeHead = true;
        return reply;
    });
    showChat();
    ChatHeaderActions &header = screen->header();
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
    auto *preview = qobject_cast<ChannelPreviewScreen *>(stack->topRoute()->page());
    ASSERT_NE(preview, nullptr) << "an unjoined public channel opens its preview";
    EXPECT_EQ(preview->reference(), "77");
    stack->pop();
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2 && !stack->isTransitioning(); }, 3s));

    // A known chat opens at the forwarded post, without asking the service about it.
    const qsizetype asked = service.requestsTo("/v1/channels/4").size();
    header.openForwardSource(forward(4, 10));
    ASSERT_TRUE(waitUntil([&] {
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
    story.expiresAt = Timestamp::fromMsecs(QDateTime::currentMSecsSinceEpoch() - 1000);
    const qsizetype storiesAsked = service.requestsTo("/v1/stories").size();
    run(header.openStory(story));
    EXPECT_EQ(notice(), "This story is no longer available");
    EXPECT_EQ(service.requestsTo("/v1/stories").size(), storiesAsked);
}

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

TEST_F(HeaderTest, TheSearchJumpsToTheChosenMessageAndTheAdminPagesLoad)
{
    service.on("GET", "/v1/chats/3/search", FakeReply::json(QJsonArray{messageJson(3, 1, 103, "first", 0)}));
    service.on("GET", "/v1/chats/4/insights", FakeReply::json(QJsonObject{{"views", 120}, {"members", 8}}));
    service.on("GET", "/v1/chats/4/activity", FakeReply::error(403, "forbidden", "Only admins see this"));
    showChat();
    startDetached(screen->header().searchChat(), "test.search");
    ChatSearchScreen *search = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (search = shown<ChatSearchScreen>()) != nullptr; }, 3s));
    search->field().setText("first");
    run(search->search());
    ASSERT_EQ(search->results().size(), 1);
    EXPECT_TRUE(service.requestsTo("/v1/chats/3/search").last().path.startsWith("/v1/chats/3/search?q=first"));
    search->choose(0);
    ASSERT_TRUE(waitUntil([&] { return !screen->list().highlightedKey().isEmpty(); }, 3s))
        << "the chosen message is jumped to and flashed";

    InsightsScreen insights(tree->services->api(), store().chat(4));
    ActivityScreen activity(tree->services->api(), store().chat(4));
    ASSERT_TRUE(waitUntil([&] { return insights.loaded() && activity.loaded(); }, 3s));
    EXPECT_EQ(insights.shownLines(), (QStringList{"members: 8", "views: 120"}));
    EXPECT_EQ(activity.shownLines(), QStringList{"Only admins see this"});
}

namespace {

// The first widget of class T anywhere in the app (compact pages open in the shell's window).
template<typename T>
T *anywhere(const std::function<bool(T *)> &accept = {})
{
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible() && (!accept || accept(found)))
            return found;
    return nullptr;
}

} // namespace

TEST_F(HeaderTest, EachEntryDoesWhatItSays)
{
    QJsonObject group = shellChat(6, "group", "Weekend Hikers");
    group.insert("my_role", "admin");
    chats.append(group);
    service.on("GET", "/v1/chats/6/messages", FakeReply::json(QJsonArray()));
    service.on("GET", "/v1/chats/6/insights", FakeReply::json(QJsonObject{{"views", 3}}));
    service.on("GET", "/v1/chats/6/activity", FakeReply::json(QJsonArray()));
    service.on("PUT", "/v1/chats/3/flags", [](const FakeRequest &request) {
        QJsonObject chat = shellChat(3, "private", "Ann Lee");
        for (const QString &key : request.json().toObject().keys())
            chat.insert(key, request.json().toObject().value(key));
        return FakeReply::json(chat);
    });
    service.on("PUT", "/v1/contacts/103", [](const FakeRequest &request) {
        return FakeReply::json(QJsonObject{{"user", QJsonObject{{"id", 103}, {"name", "Ann Lee"}}},
                                           {"name", request.json().toObject().value("name").toString("Ann Lee")},
                                           {"share_phone", request.json().toObject().value("share_phone")}});
    });
    showChat();
    ChatHeaderActions &header = screen->header();
    auto pick = [&](const char *value) { startDetached(header.select(value), "test.select"); };
    auto standIn = [](const char *title) {
        return [title](StandInPage *page) { return page->title() == QLatin1String(title); };
    };

    pick("info");
    EXPECT_TRUE(waitUntil([&] { return anywhere<UserProfileScreen>() != nullptr; }, 3s)) << "the person's profile";
    EXPECT_EQ(UserProfileScreen::actionLabels(), (QStringList{"Mute", "Block", "Unblock", "Report", "Search"}));
    // Its "Search" is the chat's.
    click(anywhere<UserProfileScreen>()->findChild<QWidget *>("profile-search"));
    EXPECT_TRUE(waitUntil([&] { return shown<ChatSearchScreen>() != nullptr; }, 3s));
    stack->topRoute()->pop();
    settle(400ms);

    pick("background");
    EXPECT_TRUE(waitUntil([&] { return anywhere<ChatBackgroundScreen>() != nullptr; }, 3s));
    pick("star");
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/chats/3/flags").isEmpty(); }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/chats/3/flags").last().json().toObject().value("starred"), true);
    pick("archive");
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/3/flags").size() == 2; }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/chats/3/flags").last().json().toObject().value("archived"), true);
    pick("sharenumber");
    ASSERT_TRUE(waitUntil([&] { return notice() == "Shared your number with Ann"; }, 3s)) << notice().toStdString();
    EXPECT_EQ(service.requestsTo("/v1/contacts/103").last().json().toObject().value("share_phone"), true);

    pick("contact");
    QWidget *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shown<QWidget>("contact-sheet")) != nullptr; }, 3s));
    click(sheet->findChild<QWidget *>("contact-save"));
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/contacts/103").size() == 2; }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/contacts/103").last().json().toObject().value("name"), "Ann Lee");
    settle(400ms);

    pick("report");
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>("report-dialog") != nullptr; }, 3s));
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
    EXPECT_TRUE(waitUntil([&] { return anywhere<StandInPage>(standIn("openLive")) != nullptr; }, 3s));
    startDetached(groupHeader.select("info"), "test.info");
    EXPECT_TRUE(waitUntil([&] { return anywhere<GroupInfoScreen>() != nullptr; }, 3s));
    startDetached(groupHeader.select("insights"), "test.insights");
    EXPECT_TRUE(waitUntil([&] {
        InsightsScreen *page = anywhere<InsightsScreen>([](InsightsScreen *s) { return !qobject_cast<ActivityScreen *>(s); });
        return page && page->loaded() && page->shownLines() == QStringList{"views: 3"};
    }, 3s));
    startDetached(groupHeader.select("activity"), "test.activity");
    EXPECT_TRUE(waitUntil([&] { return anywhere<ActivityScreen>() != nullptr; }, 3s));
}

TEST(MessageMenuRoute, ARemovalWaitsForTheClosingAtMost600Ms)
{
    auto closed = std::make_shared<bool>(false);
    QElapsedTimer clock;
    clock.start();
    run(waitForMenuClosed(closed));
    EXPECT_GE(clock.elapsed(), 590) << "bounded";
    EXPECT_LT(clock.elapsed(), 900);
    QTimer::singleShot(100, [closed] { *closed = true; });
    clock.restart();
    run(waitForMenuClosed(closed));
    EXPECT_LT(clock.elapsed(), 400) << "over once the menu has closed";
}
