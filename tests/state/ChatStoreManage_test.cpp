// Chat management end to end: each verb against the fake service (the request it makes, memory
// and the database after the answer, nothing changed after a refusal), muting many chats in
// chunks, folders, opening and previewing chats, and creating and editing groups and channels
// with an uploaded photo.
#include "ChatStoreFixture.h"

#include "api/ApiException.h"

#include <QDir>
#include <QTemporaryDir>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// seed and startOnline must get this same id, because the helpers below open this account's file.
constexpr qint64 kUser = 42;

// Reads through LocalDb and not through the store, so a change made only in memory does not pass
// for a saved one.
std::optional<Chat> storedChat(qint64 chatId)
{
    for (const Chat &chat : LocalDb::open(kUser)->loadChats()) {
        if (chat.id == chatId)
            return chat;
    }
    return std::nullopt;
}

// The count stops at 1000, far above the three messages a chat is seeded with at most.
qsizetype storedMessages(qint64 chatId)
{
    return LocalDb::open(kUser)->latestMessages(chatId, 1000).size();
}

// Everything a refused verb must leave alone: the chats in memory and in the file, their
// messages, the folders and the unavailable chats.
QString snapshot(const ChatStore &store)
{
    // The loaded messages are counted through the test access, which does not take the chat's
    // room, so taking a snapshot does not disturb what it records. Messages enter the snapshot as
    // counts, not as contents.
    QJsonArray memory;
    for (const ChatPtr &chat : store.allChats()) {
        QJsonObject entry = chat->toJson();
        entry.insert("loaded", qint64(ChatStoreTestAccess::messages(store, chat->id).size()));
        memory.append(entry);
    }
    QJsonArray file;
    for (const Chat &chat : LocalDb::open(kUser)->loadChats()) {
        QJsonObject entry = chat.toJson();
        entry.insert("rows", qint64(storedMessages(chat.id)));
        file.append(entry);
    }
    QJsonArray folderList;
    for (const ChatFolder &folder : store.folders())
        folderList.append(folder.toJson());
    QJsonArray unavailableIds;
    for (const UnavailableChat &entry : store.unavailable())
        unavailableIds.append(entry.id);
    QJsonObject all;
    all.insert("memory", memory);
    all.insert("file", file);
    all.insert("folders", folderList);
    all.insert("unavailable", unavailableIds);
    return frameText(all);
}

// Text that is not a JSON object gives an empty object without any failure of its own, so a typo
// in an expected body shows up only as a mismatch.
QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Works on its own copy, and insert replaces a key that is already there: the rename row turns the
// title "Chat 2" into "Renamed" this way.
QJsonObject withKey(QJsonObject json, const QString &key, const QJsonValue &value)
{
    json.insert(key, value);
    return json;
}

QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> ids;
    for (qint64 id = from; id <= to; ++id)
        ids.append(id);
    return ids;
}

// A value that is not an array gives an empty list, and an entry that is not a number gives 0.
QList<qint64> idsIn(const QJsonValue &list)
{
    QList<qint64> ids;
    for (const QJsonValue &id : list.toArray())
        ids.append(id.toInteger());
    return ids;
}

QJsonObject mediaAnswer(const QString &id)
{
    QJsonObject media;
    media.insert("id", id);
    media.insert("kind", "photo");
    return media;
}

} // namespace

// Routes whose answers are loaded at the start, such as the folders and the suggested channels,
// have to be set before startWithChats is called.
class ChatStoreManageTest : public ChatStoreTest {
protected:
    // Private chats 1 (with 7) and 6 (with 8), groups 2, 4 and 5, channel 3 and the notes chat
    // 9, each with its messages in the file; chat 11 is unavailable.
    void startWithChats()
    {
        QList<QJsonObject> messages;
        // Appends messages 1 to count to the shared list and returns the newest one to serve as
        // the chat's last message: history(1, 3, 7) returns seq 3, matching last_seq 3. The count
        // must be at least 1, or last() would return a message of the chat before.
        const auto history = [&](qint64 chatId, int count, qint64 sender) {
            for (int seq = 1; seq <= count; ++seq)
                messages.append(messageJson(chatId, seq, sender, QStringLiteral("m%1").arg(seq), seq));
            return messages.last();
        };
        // The notes chat is a private chat whose peer is the user, which lets a test check that a
        // search by peer passes it over.
        QJsonObject notes = chatJson(9, "private", 0, std::nullopt, kUser);
        notes.insert("notes", true);
        const QJsonArray chats{
            chatJson(1, "private", 3, history(1, 3, 7), 7),
            chatJson(2, "group", 2, history(2, 2, 8)),
            chatJson(3, "channel", 1, history(3, 1, 9)),
            chatJson(4, "group", 2, history(4, 2, 8)),
            chatJson(5, "group", 1, history(5, 1, 8)),
            chatJson(6, "private", 2, history(6, 2, 8), 8),
            notes,
        };
        seed(kUser, chats, messages);
        // The service lists the same chats as the file, so the first catch-up brings no
        // differences that would blur what a test changes.
        serviceChats = chats;
        QJsonObject unavailableChat;
        unavailableChat.insert("id", 11);
        unavailableChat.insert("title", "Gone");
        service.on("GET", "/v1/chats/unavailable", FakeReply::json(QJsonArray{unavailableChat}));
        startOnline(kUser);
        // startOnline does not wait for the unavailable chats, so they get a wait of their own;
        // the last verb row needs chat 11 to be there.
        ASSERT_TRUE(waitUntil([&] { return store->unavailable().size() == 1; }));
        // Room 2 is primed and left to settle here, so that this work is over before a test takes
        // its first snapshot.
        run(store->room(2)->prime());
        settle();
    }
};

TEST_F(ChatStoreManageTest, EachVerbAsksFirstAndAppliesOnlyTheAnswer)
{
    startWithChats();
    ChatStore &s = *store;
    // Written by the act of the "add members" row and read by its after step, so it has to outlive
    // both.
    QList<qint64> skipped;

    const QJsonObject mutedOne = withKey(chatJson(1, "private", 3, std::nullopt, 7), "muted_until", "2030-01-01T00:00:00Z");
    // The block call itself is answered with an empty object, so the flag can reach the chat only
    // through the refresh that returns this record.
    QJsonObject blockedOne = chatJson(1, "private", 3, std::nullopt, 7);
    blockedOne.insert("i_blocked", true);
    // One answer carries both results: the new member count for the chat and the people left out,
    // which addMembers returns.
    QJsonObject grown = chatJson(2, "group", 2);
    grown.insert("member_count", 5);
    grown.insert("skipped_user_ids", QJsonArray{9});

    // The rows share one store and run from top to bottom, so a row starts from what the earlier
    // ones left. Rows that remove a chat come after those that still use it. `route` selects the
    // answer, while `path` also checks the query.
    const struct Row {
        const char *name;
        QByteArray method;
        QString route;
        QString path; // with its query
        // Without a value the body is not compared at all; it is not required to be empty.
        std::optional<QJsonObject> body;
        FakeReply answer;
        // A function and not a finished task, because the loop needs a new task twice per row:
        // once to be refused and once to succeed.
        std::function<QCoro::Task<>()> act;
        std::function<void()> after;
    } rows[] = {
        {"mute for hours", "POST", "/v1/chats/1/mute", "/v1/chats/1/mute", object(R"({"muted":true,"for_hours":8})"),
         FakeReply::json(mutedOne), [&] { return s.room(1)->mute(true, 8); },
         [&] {
             EXPECT_TRUE(s.chat(1)->muted());
             EXPECT_TRUE(storedChat(1)->mutedUntil);
         }},
        {"archive", "PUT", "/v1/chats/2/flags", "/v1/chats/2/flags", object(R"({"archived":true})"),
         FakeReply::json(withKey(chatJson(2, "group", 2), "archived", true)), [&] { return s.room(2)->setArchived(true); },
         [&] {
             EXPECT_TRUE(s.chat(2)->archived);
             EXPECT_TRUE(storedChat(2)->archived);
         }},
        {"star", "PUT", "/v1/chats/3/flags", "/v1/chats/3/flags", object(R"({"starred":true})"),
         FakeReply::json(withKey(chatJson(3, "channel", 1), "starred", true)), [&] { return s.room(3)->setStarred(true); },
         [&] {
             EXPECT_TRUE(s.chat(3)->starred);
             EXPECT_TRUE(storedChat(3)->starred);
         }},
        {"pin", "PUT", "/v1/chats/6/flags", "/v1/chats/6/flags", object(R"({"pinned":true})"),
         FakeReply::json(withKey(chatJson(6, "private", 2, std::nullopt, 8), "pinned", true)),
         [&] { return s.room(6)->setPinned(true); },
         [&] {
             EXPECT_TRUE(s.chat(6)->pinned);
             EXPECT_TRUE(storedChat(6)->pinned);
         }},
        {"block refreshes the private chat", "POST", "/v1/users/7/block", "/v1/users/7/block", std::nullopt,
         FakeReply::json(QJsonObject()), [&] { return s.block(7); },
         [&] {
             // The requests are cleared right before the accepted call, so this one is the refresh
             // that followed the block.
             EXPECT_EQ(service.requestsTo("/v1/chats/1").size(), 1);
             EXPECT_TRUE(s.chat(1)->iBlocked);
             EXPECT_TRUE(storedChat(1)->iBlocked);
         }},
        {"clear history", "POST", "/v1/chats/2/clear", "/v1/chats/2/clear", std::nullopt, FakeReply::json(QJsonObject()),
         [&] { return s.room(2)->clearHistory(); },
         [&] {
             EXPECT_TRUE(s.room(2)->messages().isEmpty());
             EXPECT_EQ(storedMessages(2), 0);
             // The chat itself stays; it remembers that everything up to its last seq, 2, is
             // cleared.
             EXPECT_EQ(s.chat(2)->clearedSeq, 2);
             EXPECT_EQ(storedChat(2)->clearedSeq, 2);
         }},
        {"add members", "POST", "/v1/chats/2/members", "/v1/chats/2/members", object(R"({"user_ids":[8,9]})"),
         FakeReply::json(grown), [&]() -> QCoro::Task<> {
             // A coroutine lambda reads its captures from the closure and not from its own frame.
             // The closure is held by the row, which outlives the run.
             const QList<qint64> people{8, 9};
             skipped = co_await s.room(2)->addMembers(people);
         },
         [&] {
             EXPECT_EQ(skipped, QList<qint64>{9});
             EXPECT_EQ(s.chat(2)->memberCount, 5);
             EXPECT_EQ(storedChat(2)->memberCount, 5);
         }},
        {"remove and ban a member", "DELETE", "/v1/chats/2/members/8", "/v1/chats/2/members/8?ban=true", std::nullopt,
         FakeReply::json(QJsonObject()), [&] { return s.room(2)->removeMember(8, true); },
         [&] {
             EXPECT_EQ(service.requestsTo("/v1/chats/2").size(), 1) << "the chat is refreshed";
             // The row before left 5 members, and the answer to the removal is empty, so 4 proves
             // that the refreshed chat was applied.
             EXPECT_EQ(s.chat(2)->memberCount, 4);
         }},
        {"make an admin", "PUT", "/v1/chats/2/members/8/role", "/v1/chats/2/members/8/role",
         object(R"({"role":"admin","title":"Boss"})"), FakeReply::json(QJsonObject()),
         [&] { return s.room(2)->setRole(8, "admin", RoleDetails().withTitle("Boss")); },
         [&] { EXPECT_EQ(service.requestsTo("/v1/chats/2").size(), 1) << "the chat is refreshed"; }},
        {"rename a group", "PATCH", "/v1/chats/2", "/v1/chats/2", object(R"({"title":"Renamed"})"),
         FakeReply::json(withKey(chatJson(2, "group", 2), "title", "Renamed")),
         [&] { return s.room(2)->updateGroup(GroupChanges().withTitle("Renamed")); },
         [&] {
             EXPECT_EQ(s.chat(2)->title, "Renamed");
             EXPECT_EQ(storedChat(2)->title, "Renamed");
         }},
        {"leave a group", "POST", "/v1/chats/4/leave", "/v1/chats/4/leave", std::nullopt, FakeReply::json(QJsonObject()),
         [&] { return s.room(4)->leaveGroup(); },
         [&] {
             EXPECT_FALSE(s.chat(4));
             EXPECT_FALSE(storedChat(4));
             EXPECT_EQ(storedMessages(4), 0);
         }},
        {"delete a group for everyone", "DELETE", "/v1/chats/5", "/v1/chats/5", object(R"({"code":"123456"})"),
         FakeReply::json(QJsonObject()), [&] { return s.room(5)->deleteChat(QStringLiteral("123456")); },
         [&] {
             EXPECT_FALSE(s.chat(5));
             EXPECT_FALSE(storedChat(5));
             EXPECT_EQ(storedMessages(5), 0);
         }},
        {"delete a chat for me", "POST", "/v1/chats/6/clear", "/v1/chats/6/clear?forget=true", std::nullopt,
         FakeReply::json(QJsonObject()), [&] { return s.room(6)->deleteChatForMe(); },
         [&] {
             // Clearing the history uses this same route and keeps the chat; the query forget=true
             // makes the difference, which is why the full path is compared.
             EXPECT_FALSE(s.chat(6));
             EXPECT_FALSE(storedChat(6));
             EXPECT_EQ(storedMessages(6), 0);
         }},
        {"leave an unavailable chat", "POST", "/v1/chats/11/leave", "/v1/chats/11/leave", std::nullopt,
         FakeReply::json(QJsonObject()), [&] { return s.room(11)->leaveUnavailable(); },
         [&] { EXPECT_TRUE(s.unavailable().isEmpty()); }},
    };

    // The chats the verbs refresh afterwards.
    service.on("GET", "/v1/chats/1", FakeReply::json(blockedOne));
    // The refresh answer stands for the whole loop. The rename row uses the same path with PATCH,
    // so the two do not collide.
    service.on("GET", "/v1/chats/2", FakeReply::json(withKey(chatJson(2, "group", 2), "member_count", 4)));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Taken anew for each row, since the rows before have changed the store.
        const QString before = snapshot(s);
        // The refusal comes first because the accepted call changes the state: once chat 4 is
        // left, there is nothing to compare a refused leave with. It is used up by one request.
        service.once(row.method, row.route, FakeReply::error(403, "forbidden"));
        EXPECT_THROW(run(row.act()), ApiException);
        // Gives a late change from background work time to appear before the second snapshot.
        settle(50ms);
        EXPECT_EQ(snapshot(s), before) << "a refusal changes nothing";

        // Without this the refused attempt would be counted too, and the check for exactly one
        // request would fail.
        service.clearRequests();
        service.on(row.method, row.route, row.answer);
        run(row.act());
        const QList<FakeRequest> sent = service.requestsTo(row.route);
        // The route is looked up without a method, so for the rename row this also shows that no
        // GET of chat 2 followed the PATCH.
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].method, row.method);
        EXPECT_EQ(sent[0].path, row.path);
        if (row.body) {
            EXPECT_EQ(sent[0].json().toObject(), *row.body);
        }
        row.after();
    }
}

// Pinned chats stay in the order they were pinned in: what arrives in them moves none of them,
// a chat pinned here goes first among them, and an unpinned one goes back to its time's place.
TEST_F(ChatStoreTest, PinnedChatsKeepTheirOrderAndOnePinnedHereGoesFirst)
{
    // Changes a copy; with `on` false it builds the service's answer to an unpin.
    const auto pinned = [](QJsonObject chat, bool on = true) {
        chat.insert("pinned", on);
        return chat;
    };
    serviceChats = {pinned(chatJson(1, "private", 1, messageJson(1, 1, 7, "older", 1), 7)),
                    pinned(chatJson(2, "group", 1, messageJson(2, 1, 8, "newer", 5))),
                    chatJson(3, "group", 1, messageJson(3, 1, 8, "between", 3)),
                    chatJson(4, "group", 1, messageJson(4, 1, 8, "oldest", 0))};
    // Nothing is seeded, so the first order comes from the service's list.
    startOnline(kUser);
    const auto order = [&] {
        QList<qint64> ids;
        for (const ChatPtr &chat : store->chats())
            ids.append(chat->id);
        return ids;
    };
    // Pinned 2 (10:05) and 1 (10:01) lead, followed by the unpinned 3 (10:03) and 4 (10:00).
    ASSERT_EQ(order(), (QList<qint64>{2, 1, 3, 4}));

    // One pinned and one unpinned chat get news at 10:31 and 10:34, later than anything else in
    // the list. Chat 1 still stays below 2, while 4 passes 3.
    for (qint64 chat : {1, 4}) {
        QJsonObject frame;
        frame.insert("type", "message");
        frame.insert("message", messageJson(chat, 2, 8, "news", 30 + int(chat)));
        push(frame);
    }
    // Pushed frames arrive asynchronously, so the order may be read only after both chats have
    // reached seq 2.
    ASSERT_TRUE(waitUntil([&] { return store->chat(1)->lastSeq == 2 && store->chat(4)->lastSeq == 2; }, 3s));
    EXPECT_EQ(order(), (QList<qint64>{2, 1, 4, 3})) << "a message moves unpinned chats only";

    service.on("PUT", "/v1/chats/3/flags",
               FakeReply::json(pinned(chatJson(3, "group", 1, messageJson(3, 1, 8, "between", 3)))));
    run(store->room(3)->setPinned(true));
    // Chat 3 goes above 2 although its message (10:03) is older than the one in 2 (10:05), so the
    // time of pinning decides here.
    EXPECT_EQ(order(), (QList<qint64>{3, 2, 1, 4}));

    service.on("PUT", "/v1/chats/2/flags",
               FakeReply::json(pinned(chatJson(2, "group", 1, messageJson(2, 1, 8, "newer", 5)), false)));
    run(store->room(2)->setPinned(false));
    // Unpinned, chat 2 is placed by its 10:05 message again, behind chat 4 with its news from
    // 10:34.
    EXPECT_EQ(order(), (QList<qint64>{3, 1, 4, 2}));
}

TEST_F(ChatStoreManageTest, MutingManyGoesInChunksOfAThousandAndKeepsTheChunksBeforeAFailure)
{
    startWithChats();
    ChatStore &s = *store;
    QList<QList<qint64>> asked;
    bool failSecond = false;
    service.on("POST", "/v1/chats/mute", [&](const FakeRequest &request) {
        const QList<qint64> ids = idsIn(request.json().toObject().value("chat_ids"));
        asked.append(ids);
        // The request is recorded before this check, so size 2 means the second request since the
        // list was last cleared, and the failed chunk is counted as well.
        if (failSecond && asked.size() == 2)
            return FakeReply::error(500, "server_error");
        QJsonObject answer;
        answer.insert("chat_ids", json::toArray(ids));
        // An answer without muted_until is what an unmute looks like; the chats it names lose
        // their end time.
        if (request.json().toObject().value("muted") == true)
            answer.insert("muted_until", "2030-01-01T00:00:00Z");
        return FakeReply::json(answer);
    });

    // 2500 distinct ids; 1, 2 and 3 come again later and are sent once, at their first place.
    QList<qint64> ids{1, 3};
    // With 1 and 3 these 998 ids fill the first chunk exactly. Ids from 100 up name no chat of
    // this account; they fill the chunks, and chats 1 to 3 carry the checks.
    ids += range(100, 1097);
    ids += {2, 1, 3};
    // Of the ids before these only 2 was new, so the second chunk is 2 and 2000 to 2998, and the
    // third holds the remaining 500, 2999 to 3498.
    ids += range(2000, 3498);
    ids += {2};
    run(s.muteMany(ids, true, 24));
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0].size(), 1000);
    EXPECT_EQ(asked[1].size(), 1000);
    EXPECT_EQ(asked[2].size(), 500);
    EXPECT_EQ(asked[0].first(), 1);
    EXPECT_EQ(asked[0].last(), 1097);
    EXPECT_EQ(asked[1].first(), 2);
    EXPECT_EQ(asked[2].last(), 3498);
    const QJsonObject body = service.requestsTo("/v1/chats/mute").first().json().toObject();
    EXPECT_EQ(body.value("muted"), true);
    EXPECT_EQ(body.value("for_hours"), 24);
    EXPECT_TRUE(s.chat(1)->muted());
    EXPECT_TRUE(storedChat(2)->mutedUntil);

    // Unmuting 1 and 3 in chunks of 1000: the second chunk fails, the first stays applied.
    asked.clear();
    failSecond = true;
    QList<qint64> unmute{1};
    // Together with 1 these 999 ids make up the first chunk, which leaves 3 alone in the second.
    unmute += range(100, 1098);
    unmute += {3};
    EXPECT_THROW(run(s.muteMany(unmute, false)), ApiException);
    // Two requests in all: the failed chunk is not sent again.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(s.chat(1)->muted());
    EXPECT_FALSE(storedChat(1)->mutedUntil);
    // Chat 3 is still muted from the first part of the test, so its state shows whether the failed
    // chunk was applied.
    EXPECT_TRUE(s.chat(3)->muted()) << "the failed chunk changed nothing";
}

TEST_F(ChatStoreManageTest, FoldersAreSavedWithTheChangedFolderAndBecomeTheServicesList)
{
    QJsonObject big;
    big.insert("id", 1);
    big.insert("name", "Big");
    // 190 ids leave room for ten more before the limit of 200 that the first addition runs into.
    big.insert("chat_ids", json::toArray(range(1, 190)));
    QJsonObject small;
    small.insert("id", 2);
    small.insert("name", "Small");
    // The repeated 5 is there for the removal below, which has to take out both.
    small.insert("chat_ids", QJsonArray{5, 6, 5});
    QJsonObject listed;
    listed.insert("folders", QJsonArray{big, small});
    service.on("GET", "/v1/me/folders", FakeReply::json(listed));
    // The service answers with what it was sent.
    service.on("PUT", "/v1/me/folders", [](const FakeRequest &request) { return FakeReply::json(request.json()); });
    startWithChats();
    ChatStore &s = *store;
    // The folders arrive apart from the catch-up that startOnline waits for.
    ASSERT_TRUE(waitUntil([&] { return s.folders().size() == 2; }));
    const QList<ChatFolder> original = s.folders();

    // Parses the newest request with the store's own reader, so what was sent can be compared
    // directly with a list of folders.
    const auto sentFolders = [&] {
        return ChatFolder::listFromJson(service.requestsTo("/v1/me/folders").last().json());
    };
    // Thirty more, five of them already in: the first 200 distinct ids stay.
    run(s.addToFolder(1, range(186, 215)));
    QList<ChatFolder> expected = original;
    // 186 to 190 are already in, so 191 to 215 would make 215 ids; the list is cut after 200, and
    // 201 to 215 are left out.
    expected[0].chatIds = range(1, 200);
    EXPECT_EQ(sentFolders(), expected);
    EXPECT_EQ(s.folders(), expected);

    run(s.removeFromFolder(2, 5));
    // A save sends the whole list, so the expected value keeps the enlarged first folder from the
    // step before.
    expected[1].chatIds = {6};
    EXPECT_EQ(sentFolders(), expected) << "every occurrence goes";
    EXPECT_EQ(s.folders(), expected);

    run(s.addToFolder(77, {1, 2}));
    EXPECT_EQ(sentFolders(), expected) << "an unknown folder saves the list unchanged";

    service.once("PUT", "/v1/me/folders", FakeReply::error(400, "bad_folders"));
    EXPECT_THROW(run(s.addToFolder(2, {9})), ApiException);
    // The memory follows the service's answer, so a refused save leaves the list from the last
    // accepted one.
    EXPECT_EQ(s.folders(), expected);
}

TEST_F(ChatStoreManageTest, OpeningChatsPreviewsAndInvites)
{
    startWithChats();
    ChatStore &s = *store;

    // The private chat in memory: no call; never the notes chat for the user's own id.
    PublicUser seven;
    seven.id = 7;
    service.clearRequests();
    EXPECT_EQ(run(s.openPrivateChat(seven))->id, 1);
    EXPECT_TRUE(service.requestsTo("/v1/chats/private").isEmpty());
    EXPECT_EQ(ChatStoreTestAccess::privateChatWith(s, 7)->id, 1);
    // Chat 9 is private and has this user as its peer, so a match on the peer alone would find it.
    EXPECT_FALSE(ChatStoreTestAccess::privateChatWith(s, kUser));
    EXPECT_FALSE(ChatStoreTestAccess::privateChatWith(s, 99));

    // A new private chat is asked for and stored, without a notice.
    PublicUser twenty;
    twenty.id = 20;
    service.on("POST", "/v1/chats/private", FakeReply::json(chatJson(30, "private", 0, std::nullopt, 20)));
    int notified = 0;
    // The connection ends with this object. It is declared after the counter and so destroyed
    // before it, and no signal can reach a counter that is gone.
    QObject listening;
    QObject::connect(&s, &ChatStore::changed, &listening, [&] { ++notified; });
    EXPECT_EQ(run(s.openPrivateChat(twenty))->id, 30);
    EXPECT_EQ(service.requestsTo("/v1/chats/private").last().json().toObject(), object(R"({"user_id":20})"));
    EXPECT_TRUE(s.chat(30));
    EXPECT_TRUE(storedChat(30));
    // The caller gets the new chat as the result, so the store does not emit changed for it.
    EXPECT_EQ(notified, 0);

    // ensureChat: known without a call; fetched into memory only; false when the service fails.
    service.clearRequests();
    EXPECT_TRUE(run(s.room(1)->ensure()));
    EXPECT_TRUE(service.requests().isEmpty());
    service.on("GET", "/v1/chats/40", FakeReply::json(chatJson(40, "group", 0)));
    EXPECT_TRUE(run(s.room(40)->ensure()));
    EXPECT_TRUE(s.chat(40));
    EXPECT_FALSE(storedChat(40)) << "an ensured chat is not written to the file";
    // No route is set for chat 41, so the request fails; the failure comes back as false and not
    // as an exception.
    EXPECT_FALSE(run(s.room(41)->ensure()));

    // A preview holds the newest 60 messages apart from the chats; closing it drops them.
    QList<QJsonObject> channelPosts;
    // The posts are served in the order 3, 1, 2, so finding seq 1 first below shows that the store
    // sorts them.
    for (int seq = 1; seq <= 3; ++seq)
        channelPosts.append(messageJson(50, seq, 9, QStringLiteral("post %1").arg(seq), seq));
    service.on("GET", "/v1/chats/50/messages",
               FakeReply::json(QJsonArray{channelPosts[2], channelPosts[0], channelPosts[1]}));
    ChannelPreview preview;
    preview.id = 50;
    preview.title = "News";
    preview.username = "news";
    preview.memberCount = 1200;
    preview.lastSeq = 3;
    const ChatPtr shown = run(s.openPreview(preview));
    EXPECT_TRUE(shown->preview);
    EXPECT_TRUE(shown->isChannel());
    EXPECT_EQ(shown->username, "news");
    EXPECT_EQ(shown->memberCount, 1200);
    EXPECT_EQ(service.requestsTo("/v1/chats/50/messages").last().path, "/v1/chats/50/messages?limit=60&low=1");
    // chat() finds a preview and returns the same record that openPreview gave, while allChats()
    // leaves it out.
    EXPECT_EQ(s.chat(50), shown);
    EXPECT_FALSE(s.allChats().contains(50));
    ASSERT_EQ(s.room(50)->messages().size(), 3);
    EXPECT_EQ(s.room(50)->messages().first()->seq, 1) << "in seq order";
    s.room(50)->closePreview();
    EXPECT_FALSE(s.chat(50));
    EXPECT_TRUE(s.room(50)->messages().isEmpty());

    // Joining from a preview keeps its messages after the preview closes.
    run(s.openPreview(preview));
    service.on("POST", "/v1/chats/50/join", FakeReply::json(chatJson(50, "channel", 3, channelPosts[2])));
    // The one-time refusal is answered before the standing success, so the first join fails and
    // the second goes through.
    service.once("POST", "/v1/chats/50/join", FakeReply::error(403, "private_channel"));
    EXPECT_THROW(run(s.room(50)->joinChannel()), ApiException);
    EXPECT_TRUE(s.chat(50)->preview) << "a refused join leaves the preview";
    const ChatPtr joined = run(s.room(50)->joinChannel());
    EXPECT_FALSE(joined->preview);
    EXPECT_EQ(s.allChats().value(50), joined);
    EXPECT_TRUE(storedChat(50));
    // Chat 50 is now an ordinary chat, so closing the preview must not drop the messages that the
    // joined chat took over.
    s.room(50)->closePreview();
    EXPECT_EQ(s.room(50)->messages().size(), 3);

    // An invite that files a join request yields none and changes nothing; another lets in.
    const QString before = snapshot(s);
    service.on("POST", "/v1/invites/ask%20first/use", FakeReply::json(object(R"({"requested":true})")));
    // The space in the code is percent-encoded in the request path. The result is a null chat and
    // not an exception, so a caller has to test it before use.
    EXPECT_FALSE(run(s.useInvite("ask first")));
    EXPECT_EQ(snapshot(s), before);
    QJsonObject entered;
    entered.insert("chat", chatJson(60, "group", 0));
    service.on("POST", "/v1/invites/open/use", FakeReply::json(entered));
    EXPECT_EQ(run(s.useInvite("open"))->id, 60);
    EXPECT_TRUE(s.chat(60));
    EXPECT_TRUE(storedChat(60));
}

TEST_F(ChatStoreManageTest, GroupsAndChannelsAreCreatedAndEditedWithAnUploadedPhoto)
{
    QTemporaryDir folder;
    const QString photo = folder.filePath("face.png");
    {
        // The inner scope closes the file, so its bytes are on disk before the upload reads them.
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really a picture");
    }
    startWithChats();
    ChatStore &s = *store;
    // The count numbers the answers photo-1, photo-2 and so on, so a request body tells which
    // upload it refers to.
    int uploads = 0;
    service.on("POST", "/v1/media", [&](const FakeRequest &) {
        ++uploads;
        return FakeReply::json(mediaAnswer(QStringLiteral("photo-%1").arg(uploads)));
    });
    service.on("POST", "/v1/chats/group", FakeReply::json(chatJson(70, "group", 0)));
    service.on("POST", "/v1/chats/channel", FakeReply::json(chatJson(71, "channel", 0)));
    service.on("PATCH", "/v1/chats/70", FakeReply::json(withKey(chatJson(70, "group", 0), "description", "About")));

    const ChatPtr group = run(s.createGroup("Team", {7, 8}, "We", photo));
    const FakeRequest upload = service.requestsTo("/v1/media").last();
    EXPECT_EQ(upload.path, "/v1/media?kind=avatar");
    // The upload is labelled photo.jpg and image/jpeg although the local file is called face.png
    // and holds no picture.
    EXPECT_TRUE(upload.body.contains("filename=\"photo.jpg\""));
    EXPECT_TRUE(upload.body.contains("image/jpeg"));
    EXPECT_EQ(service.requestsTo("/v1/chats/group").last().json().toObject(),
              object(R"({"title":"Team","member_ids":[7,8],"description":"We","photo_media_id":"photo-1"})"));
    EXPECT_EQ(group->id, 70);
    EXPECT_EQ(s.allChats().value(70), group);
    EXPECT_TRUE(storedChat(70));

    // An empty username counts as none; no photo means no upload.
    const ChatPtr channel = run(s.createChannel("Daily", "News", std::nullopt, QString()));
    EXPECT_EQ(uploads, 1);
    // Whole objects are compared, so an empty username or photo key in the request would fail
    // here.
    EXPECT_EQ(service.requestsTo("/v1/chats/channel").last().json().toObject(),
              object(R"({"title":"Daily","description":"News"})"));
    EXPECT_EQ(channel->id, 71);
    EXPECT_TRUE(storedChat(71));

    // Removing the photo sends the empty text even when a new one is given (it is uploaded).
    run(s.room(70)->updateGroup(GroupChanges().withDescription("About"), photo, true));
    // The second upload did take place, yet its id is missing from the request below: the empty
    // text for removal wins over photo-2.
    EXPECT_EQ(uploads, 2);
    EXPECT_EQ(service.requestsTo("/v1/chats/70").last().json().toObject(),
              object(R"({"description":"About","photo_media_id":""})"));
    EXPECT_EQ(s.chat(70)->description, "About");
    run(s.room(70)->updateGroup(GroupChanges(), photo));
    // With no other changes the request carries just the photo, from the third upload.
    EXPECT_EQ(service.requestsTo("/v1/chats/70").last().json().toObject(), object(R"({"photo_media_id":"photo-3"})"));

    // A refused creation adds nothing.
    service.once("POST", "/v1/chats/group", FakeReply::error(400, "title_required"));
    const qsizetype known = s.allChats().size();
    EXPECT_THROW(run(s.createGroup("", {7})), ApiException);
    // The list must not grow by a half-made group when the service refuses.
    EXPECT_EQ(s.allChats().size(), known);
}

TEST_F(ChatStoreManageTest, HiddenSuggestionsStayHiddenAndStickerSetsAreCached)
{
    QJsonObject suggestion;
    suggestion.insert("id", 80);
    suggestion.insert("title", "Suggested");
    // Set before the start, because the suggestions are loaded then.
    service.on("GET", "/v1/channels", FakeReply::json(QJsonArray{suggestion}));
    startWithChats();
    ChatStore &s = *store;
    ASSERT_TRUE(waitUntil([&] { return s.suggested().size() == 1; }));
    s.hideSuggested();
    EXPECT_TRUE(s.suggested().isEmpty());
    // The start has already asked for the channels, so the later count is compared with this one
    // and not with zero.
    const qsizetype asked = service.requestsTo("/v1/channels").size();
    run(s.loadSuggested());
    EXPECT_EQ(service.requestsTo("/v1/channels").size(), asked);
    EXPECT_TRUE(s.suggested().isEmpty());

    QJsonObject set;
    set.insert("id", 1);
    set.insert("name", "cats");
    set.insert("title", "Cats");
    set.insert("stickers", QJsonArray{});
    service.on("GET", "/v1/stickers/sets", FakeReply::json(QJsonArray{set}));
    EXPECT_EQ(run(s.loadStickerSets()).size(), 1);
    EXPECT_EQ(run(s.loadStickerSets()).size(), 1);
    EXPECT_EQ(service.requestsTo("/v1/stickers/sets").size(), 1) << "the second answer came from the cache";
    // The service's list is now empty, so the result of the forced load cannot be mistaken for the
    // cached set.
    service.on("GET", "/v1/stickers/sets", FakeReply::json(QJsonArray{}));
    EXPECT_TRUE(run(s.loadStickerSets(true)).isEmpty());
    // An empty answer replaces the cached list; it does not count as having no answer.
    EXPECT_TRUE(s.stickerSets()->isEmpty());
}
