// The global search over the fake service: what each tab asks and lists, paging, dropped old
// answers, rows that follow the store, failures, and the recent results.
#include "search/SearchFixture.h"

#include "api/ApiClient.h"
#include "screens/chat/ChatScreen.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/list/MessageRules.h"
#include "screens/media/SharedPaint.h"
#include "startup/ChatOpener.h"
#include "state/ChatRoom.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/SearchLine.h"
#include "widgets/TopNotice.h"

#include <QSignalSpy>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The answers are chosen to overlap with the store: user 103, bot 105 and channel 6 are both local
// chats and service hits, while user 200 and channel 300 are known only to the service. A test may
// replace a list even after open(), and later requests are answered from the new one.
class GlobalSearchTest : public SearchTest {
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        people = QJsonArray{userJson(103, "Ann Lee"), userJson(200, "Annie Hall", "annie"),
                            userJson(105, "Anna Helper", {}, true)};
        channels = QJsonArray{channelJson(6, "Annals", "annals"), channelJson(300, "Anne's News", "annesnews")};
        // The order mixes channels and people. Taking out what is listed locally (103, 6 and 105)
        // leaves c:300 and then u:200, the order in which they follow the local chats in the first
        // case below.
        top = QJsonArray{"c:300", "u:103", "u:200", "c:6", "u:105"};
        messages = QJsonArray{hitJson(3, "Ann Lee", 8, "ann said hi"), hitJson(2, "Anniversary", 4, "plan for ann")};
        shared = QJsonArray{hitJson(6, "Annals", 2, "https://example.org/ann")};
    }
};

} // namespace

// One page is used for all the cases, so each also checks that nothing is left over from the query
// and tab before it.
TEST_F(GlobalSearchTest, EachTabAsksItsOwnRequestsAndListsLocalHitsFirstWithoutDuplicates)
{
    open();
    struct Case {
        const char *name;
        QString query;
        int tab;
        QStringList requests;
        QStringList rows;
    };
    // A request is written as path, kind, offset, limit and words. The two blanks in
    // "/v1/messages/search  0 30" mark a request without a kind, and "q=-" one that was sent
    // without q. A row key names its chat or user; a message key has the chat and then the seq.
    const QList<Case> cases{
        {"chats: local rank, then top order less what is listed, then three messages per chat", "ann", GlobalSearch::Chats,
         {"/v1/search all 0 20 q=ann", "/v1/messages/search per_chat 0 3 q=ann"},
         {"chat:6", "user:105", "user:103", "chat:2", "chat:300", "user:200", "msg:3:8", "msg:2:4"}},
        {"a query starting with @ asks for no messages", "@ann", GlobalSearch::Chats,
         {"/v1/search all 0 20 q=@ann"},
         {"chat:6", "user:105", "user:103", "chat:2", "chat:300", "user:200"}},
        {"channels: the local channel, then a page of channels", "ann", GlobalSearch::Channels,
         {"/v1/search channels 0 30 q=ann"}, {"chat:6", "chat:300"}},
        {"groups are local only", "ann", GlobalSearch::Groups, {}, {"chat:2"}},
        {"people: private chats but bots, then a page of people", "ann", GlobalSearch::People,
         {"/v1/search people 0 30 q=ann"}, {"user:103", "user:200"}},
        {"bots: bot chats, then a page of bots", "ann", GlobalSearch::Bots, {"/v1/search bots 0 30 q=ann"},
         {"user:105"}},
        {"messages: a page of 30", "ann", GlobalSearch::Messages, {"/v1/messages/search  0 30 q=ann"},
         {"msg:3:8", "msg:2:4"}},
        {"media: shared everywhere by kind", "ann", GlobalSearch::Media, {"/v1/messages/shared media 0 30 q=ann"},
         {"msg:6:2"}},
        {"links without words page everything shared, without q", "", GlobalSearch::Links,
         {"/v1/messages/shared links 0 30 q=-"}, {"msg:6:2"}},
        {"@ and blanks alone search nothing", "  @ ", GlobalSearch::People, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, searches() would also list the requests of the earlier cases.
        service.clearRequests();
        openSearch(c.query, c.tab);
        ASSERT_TRUE(ran(c.tab));
        EXPECT_EQ(searches(), c.requests);
        EXPECT_EQ(keys(c.tab), c.rows);
    }
}

// Each list is a little longer than one page of 30, so the second page is short and must be the
// last.
TEST_F(GlobalSearchTest, PagesGoOnWhileTheServiceHasMoreAndEndOnAShortPage)
{
    people = QJsonArray();
    for (int i = 0; i < 35; ++i)
        people.append(userJson(1000 + i, QStringLiteral("Annu %1").arg(i)));
    messages = QJsonArray();
    for (int i = 0; i < 32; ++i)
        messages.append(hitJson(3, "Ann Lee", 100 + i, QStringLiteral("ann %1").arg(i)));
    open();
    struct Case {
        int tab;
        QStringList requests;
        qsizetype rows;
    };
    // People come to 36: the local chat with Ann Lee, then 30 and 5 from the service. Messages
    // come to 32, 30 and 2, as no chat was opened and the store has none to add.
    for (const Case &c : QList<Case>{
             {GlobalSearch::People, {"/v1/search people 0 30 q=ann", "/v1/search people 30 30 q=ann"}, 36},
             {GlobalSearch::Messages, {"/v1/messages/search  0 30 q=ann", "/v1/messages/search  30 30 q=ann"}, 32}}) {
        SCOPED_TRACE(c.tab);
        service.clearRequests();
        openSearch("ann", c.tab);
        ASSERT_TRUE(ran(c.tab));
        EXPECT_TRUE(page->search().hasMore(c.tab));
        run(page->search().loadMore(c.tab));
        EXPECT_FALSE(page->search().hasMore(c.tab)) << "a short page ends the paging";
        // Nothing is left to load, so this call must send nothing; a third request would show in
        // searches().
        run(page->search().loadMore(c.tab));
        EXPECT_EQ(searches(), c.requests);
        EXPECT_EQ(page->search().rows(c.tab).size(), c.rows);
    }
}

TEST_F(GlobalSearchTest, AQueryRunsAfterTheLastKeyAndAnOlderAnswerIsDropped)
{
    open();
    openSearch({}, GlobalSearch::People);
    // The slow answer serves only the next request, the one for "ab". The request for "abc" gets
    // the standing answer, made from the list set below.
    FakeReply slow = FakeReply::json(QJsonObject{{"users", QJsonArray{userJson(900, "Ab Slow")}}});
    // The delay has to outlast the 300 ms typing pause and the quick answer. With "c" typed as
    // soon as "ab" has gone out, the second request leaves about 300 ms later and is answered
    // before the first one's 600 ms are over.
    slow.headDelay = 600ms;
    service.once("GET", "/v1/search", slow);
    people = QJsonArray{userJson(901, "Abc Quick")};
    // Keys typed quickly make one request, 300 ms after the last.
    QTest::keyClicks(&page->line(), "ab");
    // This is well inside the 300 ms pause, so a search sent at each key would already be seen.
    settle(100ms);
    EXPECT_TRUE(searches().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return searches().size() == 1; }, 2s));
    EXPECT_EQ(searches(), QStringList{"/v1/search people 0 30 q=ab"});
    // "abc" goes out while "ab" is still unanswered; its answer comes first and stays.
    QTest::keyClicks(&page->line(), "c");
    ASSERT_TRUE(waitUntil([&] { return searches().size() == 2; }, 2s));
    ASSERT_TRUE(ran(GlobalSearch::People));
    // The late answer must have arrived before the rows are read, or the test would pass without
    // anything being dropped. If it were taken, user:900 would be listed.
    settle(800ms);
    EXPECT_EQ(keys(GlobalSearch::People), QStringList{"user:901"});
}

TEST_F(GlobalSearchTest, ARowFollowsItsChatWhenTheChatIsRenamed)
{
    open();
    openSearch("ann", GlobalSearch::Groups);
    ASSERT_TRUE(ran(GlobalSearch::Groups));
    // The spy is set up once the rows are in, so it counts only what the rename causes.
    QSignalSpy repainted(page->list(GlobalSearch::Groups).model(), &QAbstractItemModel::dataChanged);
    // The pushed event has only the chat's id, so the new title can reach the row only through
    // this answer, which must be in place before the push.
    service.on("GET", "/v1/chats/2", FakeReply::json(shellChat(2, "group", "Anniversary 2027")));
    push(QJsonObject{{"type", "chat_updated"}, {"chat_id", 2}});
    ASSERT_TRUE(waitUntil([&] { return page->search().rows(GlobalSearch::Groups).value(0).title == "Anniversary 2027"; }, 3s));
    // One change signal means that the row was updated where it stands, without a second repaint.
    EXPECT_EQ(repainted.size(), 1);
}

TEST_F(GlobalSearchTest, AFailedRequestEndsWithOneTryAgainLineUnderWhatIsListed)
{
    open();
    struct Case {
        const char *name;
        FakeReply reply;
    };
    // The second answer succeeds as a request but is an array where the search reads an object, so
    // a failure must also be noticed when the body is read.
    for (const Case &c : QList<Case>{{"an error answer", FakeReply::error(500, "internal")},
                                     {"an answer of the wrong shape", FakeReply::json(QJsonArray{})}}) {
        SCOPED_TRACE(c.name);
        // Only the next request fails. The one sent by the retry row gets the standing answer,
        // which lets the end of the loop see the full list.
        service.once("GET", "/v1/search", c.reply);
        openSearch("ann", GlobalSearch::Channels);
        ASSERT_TRUE(ran(GlobalSearch::Channels));
        ASSERT_TRUE(page->search().failure(GlobalSearch::Channels).has_value());
        QAbstractItemModel *model = page->list(GlobalSearch::Channels).model();
        ASSERT_EQ(model->rowCount(), 2);
        EXPECT_EQ(model->index(0, 0).data(Qt::UserRole).toString(), "chat:6") << "the local hit stays listed";
        EXPECT_EQ(model->index(1, 0).data(Qt::UserRole).toString(), "retry");
        // Row 1 is the retry line. Once the search has run again the failure is gone, and channel
        // 300 stands where the line was.
        run(page->activate(1));
        ASSERT_TRUE(ran(GlobalSearch::Channels));
        EXPECT_FALSE(page->search().failure(GlobalSearch::Channels).has_value());
        EXPECT_EQ(keys(GlobalSearch::Channels), (QStringList{"chat:6", "chat:300"}));
    }
}

TEST_F(GlobalSearchTest, OpenedResultsAreRememberedNewestFirstOneEntryPerKey)
{
    // The person without a chat gets one; the store's own notes chat is not ours to make here.
    service.on("POST", "/v1/chats/private", [](const FakeRequest &request) {
        // The store asks for its notes chat at this same path, so the reply depends on the user
        // id; answering each request with chat 40 would give the store a wrong chat.
        if (request.json().toObject().value("user_id").toInteger() != 200)
            return FakeReply::error(404, "not_found");
        QJsonObject chat = shellChat(40, "private", "Annie Hall");
        chat.insert("peer", userJson(200, "Annie Hall", "annie"));
        return FakeReply::json(chat);
    });
    open();
    openSearch("ann");
    ASSERT_TRUE(ran(GlobalSearch::Chats));
    // The row is looked up by key at each step, so the steps do not rely on positions. A failed
    // assertion leaves only this lambda: the test is marked as failed, but the steps after it
    // still run.
    const auto openKey = [&](const QString &key) {
        const int row = int(keys(GlobalSearch::Chats).indexOf(key));
        ASSERT_GE(row, 0) << key.toStdString();
        run(page->activate(row));
    };
    openKey("user:103"); // a private chat: remembered as its person
    openKey("chat:6");   // a channel of the store
    openKey("user:200"); // a person without a chat: a private chat is made
    openKey("chat:300"); // an unjoined channel: its preview opens
    openKey("msg:2:4");  // a message: its chat
    openKey("user:103");
    // Six results were opened but five are kept. Opening user:103 again moves it from the end to
    // the front, and the message is remembered as its chat, chat:2. The person stays user:200 even
    // after chat 40 was made.
    QStringList found;
    for (const FoundEntry &entry : store().found())
        found.append(entry.key());
    EXPECT_EQ(found, (QStringList{"user:103", "chat:2", "chat:300", "user:200", "chat:6"}));
    const QList<FakeRequest> made = service.requestsTo("/v1/chats/private");
    // Only requests for user 200 are counted, since the notes chat uses the same path.
    EXPECT_EQ(std::count_if(made.cbegin(), made.cend(),
                            [](const FakeRequest &r) { return r.json().toObject().value("user_id").toInteger() == 200; }),
              1);
    EXPECT_EQ(shell()->pane().chatId(), std::optional<qint64>(3));

    // Without words the recent list shows; a row's cross forgets it, "Clear" forgets them all.
    page->line().clear();
    // The cleared field is searched after the typing pause, so the rows are read only once they
    // belong to the empty query.
    ASSERT_TRUE(waitUntil([&] { return page->search().current(GlobalSearch::Chats); }, 2s));
    EXPECT_EQ(keys(GlobalSearch::Chats).first(), "recent:user:103");
    EXPECT_TRUE(page->clearButton().isVisible());
    ui::ListView &list = page->list(GlobalSearch::Chats);
    const QRect second = list.visualRect(1);
    // The click lands 24 pixels from the right edge, on the cross of the second row, chat:2. With
    // that one gone four are left and chat:300 moves up to row 1. The row's rectangle is in
    // viewport coordinates, so the viewport gets the click.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(list.viewport()->width() - 24, second.center().y()));
    ASSERT_TRUE(waitUntil([&] { return store().found().size() == 4; }, 2s));
    EXPECT_EQ(keys(GlobalSearch::Chats).value(1), "recent:chat:300");
    QTest::mouseClick(&page->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return store().found().isEmpty(); }, 2s));
    EXPECT_TRUE(keys(GlobalSearch::Chats).isEmpty());
    EXPECT_EQ(page->emptyText(), "No recent searches");
}

TEST_F(GlobalSearchTest, EnterInTheFieldOpensTheFirstResult)
{
    open();
    openSearch("ann");
    ASSERT_TRUE(ran(GlobalSearch::Chats));
    // The key is read before Enter, while the list still shows the search. It can be compared with
    // the remembered entry because the first row is a chat; a message row would be remembered
    // under its chat's key.
    const QString first = keys(GlobalSearch::Chats).value(0);
    ASSERT_FALSE(first.isEmpty());
    page->line().setFocus();
    QTest::keyClick(&page->line(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !store().found().isEmpty(); }, 3s)) << "nothing opened";
    EXPECT_EQ(store().found().first().key(), first);
}

TEST_F(GlobalSearchTest, AStoredResultWhoseChatIsGoneSaysSoAndIsForgotten)
{
    service.on("GET", "/v1/chats/77", FakeReply::error(404, "not_found"));
    open();
    FoundEntry gone;
    gone.kind = "chat";
    gone.id = 77;
    gone.title = "Old club";
    // The entry goes straight into the store, as no search would list chat 77.
    run(store().rememberFound(gone));
    openSearch();
    ASSERT_EQ(keys(GlobalSearch::Chats), QStringList{"recent:chat:77"});
    // Opening it asks the service, which answers 404. The user gets a notice, the entry is dropped
    // and the pane stays empty.
    run(page->activate(0));
    EXPECT_EQ(widgets::TopNoticeMessenger::maybeOf(shell())->currentText(), "This chat is no longer available");
    EXPECT_TRUE(store().found().isEmpty());
    EXPECT_FALSE(shell()->pane().chatId().has_value());
}

TEST_F(GlobalSearchTest, MessagesKeptHereComeFirstAndTheServiceAddsOnlyWhatIsNew)
{
    // A search hit wraps its message, while the chat's page lists bare messages, so the inner
    // object is taken out.
    QJsonObject kept = hitJson(3, "Ann Lee", 8, "ann said hi").value("message").toObject();
    QJsonObject older = hitJson(3, "Ann Lee", 5, "annual plans").value("message").toObject();
    older.insert("created_at", "2026-01-01T08:00:00Z");
    service.on("GET", "/v1/chats/3/messages", FakeReply::json(QJsonArray{older, kept}));
    // toObject() returns a copy, so the changed chat has to be put back into the list, and before
    // open(), to be among the chats the store loads.
    QJsonObject ann = chats[0].toObject();
    ann.insert("photo_url", "/media/ann.jpg");
    chats[0] = ann;
    open();
    tree->services->chats().openChat(shell(), 3);
    ASSERT_TRUE(waitUntil([&] { return store().room(3)->messages().size() >= 2; }, 5s));
    settle(300ms);
    openSearch("ann", GlobalSearch::Messages);
    ASSERT_TRUE(ran(GlobalSearch::Messages));
    // The service's page has 3:8 and 2:4. The first is already listed from the store, so only 2:4
    // is added, after the kept 8 and 5.
    EXPECT_EQ(keys(GlobalSearch::Messages), (QStringList{"msg:3:8", "msg:3:5", "msg:2:4"}))
        << "the kept ones newest first, then the service's page less what was listed";
    EXPECT_EQ(page->search().rows(GlobalSearch::Messages).value(1).title, "Ann Lee");
    // Without this check two missing pictures would compare as equal and prove nothing.
    ASSERT_TRUE(store().chat(3) && store().chat(3)->photoUrl);
    EXPECT_EQ(page->search().rows(GlobalSearch::Messages).value(0).photoUrl, store().chat(3)->photoUrl)
        << "a found message shows its chat's picture";
}

TEST_F(GlobalSearchTest, AMediaHitOpensItsChatAtItsSeqFromItsCellOfTheGrid)
{
    QJsonArray kept;
    shared = QJsonArray{};
    // The hits run from 9 down to 5 as the search lists them, while the chat's messages run
    // upwards from 1, so kept[i] has seq i + 1.
    for (qint64 seq = 9; seq >= 5; --seq)
        shared.append(sharedHitJson(3, "Ann Lee", seq, "photo"));
    for (qint64 seq = 1; seq <= 9; ++seq)
        kept.append(sharedHitJson(3, "Ann Lee", seq, "photo").value("message"));
    service.on("GET", "/v1/chats/3/messages", FakeReply::json(kept));
    open();
    openSearch("sea", GlobalSearch::Media);
    ASSERT_TRUE(ran(GlobalSearch::Media));
    ui::ListView &list = page->list(GlobalSearch::Media);
    ASSERT_EQ(list.model()->rowCount(), 2) << "five hits, three to a line";
    EXPECT_EQ(list.model()->index(1, 0).data(Qt::UserRole).toString(), "msg:3:6");
    const QRect second = list.visualRect(1);
    ASSERT_FALSE(second.isEmpty());
    // Three cells and two gaps of 2 pixels fill the width. At 304 pixels a cell is 100 wide, and
    // the cells start at 0, 102 and 204; the clicks below aim at the middle of a cell by the same
    // sum.
    const int cell = (list.viewport()->width() - 4) / 3;
    EXPECT_EQ(second.height(), cell + 2) << "a line is as tall as its square cells";
    EXPECT_TRUE(waitUntil([&] { return page->sharedArt().pictures() == 5; }, 2s)) << "a picture per cell drawn";

    // The empty third cell of the last line opens nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(2 * (cell + 2) + cell / 2, second.center().y()));
    settle(100ms);
    EXPECT_FALSE(shell()->pane().chatId().has_value());

    // Its second cell is the fifth hit, seq 5: the chat opens there and flashes it.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(cell + 2 + cell / 2, second.center().y()));
    ASSERT_TRUE(waitUntil([&] { return shell()->pane().chatId() == std::optional<qint64>(3); }, 5s));
    auto *chat = qobject_cast<ChatScreen *>(shell()->pane().screen());
    ASSERT_NE(chat, nullptr);
    // kept[4] is seq 5. The list's keys for messages have "m:" in front of the message key.
    const QString wanted = "m:" + chat::messageKey(ChatMessage::fromServiceJson(kept[4].toObject()));
    EXPECT_TRUE(waitUntil([&] { return chat->list().highlightedKey() == wanted; }, 5s)) << chat->list().highlightedKey().toStdString();
    EXPECT_EQ(store().found().size(), 1) << "remembered among the recent results";

    // From the keyboard: Left and Right choose the cell of the line (kept within its hits),
    // Enter opens it.
    list.setFocus(Qt::TabFocusReason);
    list.setCurrentRow(0);
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left})
        QTest::keyClick(&list, key);
    QTest::keyClick(&list, Qt::Key_Return);
    const QString eighth = "m:" + chat::messageKey(ChatMessage::fromServiceJson(kept[7].toObject()));
    EXPECT_TRUE(waitUntil(
        [&] {
            // The screen is asked for again at each try, since opening a result may put another
            // one in the pane.
            auto *shown = qobject_cast<ChatScreen *>(shell()->pane().screen());
            return shown && shown->list().highlightedKey() == eighth;
        },
        5s));

    // Another query's hits replace the pictures of hits no longer listed.
    shared = QJsonArray{sharedHitJson(2, "Anniversary", 3, "photo")};
    page->line().setText("tea");
    // This runs the new query at once, without the typing pause.
    page->search().runNow();
    ASSERT_TRUE(ran(GlobalSearch::Media));
    // Painting now makes the grid draw the new hits before the pictures are counted. One hit is
    // listed, so more than one picture would mean that earlier ones were kept.
    list.viewport()->repaint();
    EXPECT_LE(page->sharedArt().pictures(), 1) << "the five earlier pictures are let go";
}
