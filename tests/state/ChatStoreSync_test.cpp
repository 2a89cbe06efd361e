// Incoming "message" frames and the catch-up after a dropped connection, end to end over the fake
// service's WebSocket and HTTP, with the account's real database file.
#include "ChatStoreFixture.h"

#include "config/AppConfig.h"
#include "media/MediaTools.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Wraps a message in the envelope of a WebSocket frame. The same shape serves for "message", "ack"
// and "message_deleted"; only the type differs.
QJsonObject frameOf(const char *type, const QJsonObject &message)
{
    QJsonObject frame;
    frame.insert("type", type);
    frame.insert("message", message);
    return frame;
}

} // namespace

// Follows one account through a resend at start, a message in an unknown chat, one in a known
// chat, a repeat, a notice without preview and an acknowledgement. The steps build on each other,
// so the expected counts include everything pushed before them.
TEST_F(ChatStoreTest, MessageFramesForANewChatAKnownChatAndAnOwnPendingMessage)
{
    QDir().mkpath(outboxDir());
    const QString outboxCopy = QDir(outboxDir()).filePath("photo-1.jpg");
    {
        // The inner block closes the file, which writes its bytes out before the store starts.
        QFile file(outboxCopy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    }
    // An own photo whose upload finished but whose frame was not acknowledged yet, and a pending
    // row of somebody else that this device must not send in the user's name.
    QJsonObject mine = messageJson(1, std::nullopt, 42, "caption", 50, "mine-1");
    mine.insert("status", "pending");
    // The local part describes the file on this device. Its path points into the outbox, so the
    // file may be deleted once the message is acknowledged.
    QJsonObject local;
    local.insert("path", outboxCopy);
    local.insert("kind", "photo");
    local.insert("name", "photo-1.jpg");
    local.insert("mime", "image/jpeg");
    mine.insert("local", local);
    QJsonObject uploaded;
    uploaded.insert("id", "m-77");
    uploaded.insert("kind", "photo");
    // With the uploaded media already in the row, the store can send the frame straight away under
    // m-77 instead of uploading the file again.
    mine.insert("media", uploaded);
    QJsonObject foreign = messageJson(1, std::nullopt, 77, "not mine", 51, "theirs-1");
    foreign.insert("status", "pending");
    const QJsonArray chats{chatJson(1, "private", 2, messageJson(1, 2, 7, "two", 2), 7)};
    seed(42, chats, {messageJson(1, 1, 7, "one", 1), messageJson(1, 2, 7, "two", 2), mine, foreign});
    serviceChats = chats;
    // Chat 11 is absent from the seeded list and from the service's list, so this route is where
    // its details come from. It starts with lastSeq 0, before the pushed message with seq 1.
    service.on("GET", "/v1/chats/11", FakeReply::json(chatJson(11, "group", 0)));

    startOnline(42);
    const QList<QJsonObject> resent = framesOfType("send");
    // Two pending rows are stored, but only the one whose sender is user 42 goes out.
    ASSERT_EQ(resent.size(), 1);
    EXPECT_EQ(resent[0].value("client_msg_id"), "mine-1");
    EXPECT_EQ(resent[0].value("media_id"), "m-77");
    // A default QJsonValue is null, whereas a missing key reads as undefined. The check therefore
    // asks for the key to be present with an explicit null.
    EXPECT_EQ(resent[0].value("reply_to_seq"), QJsonValue());
    // Loads the room's stored messages. The size checks further down count from these four: seq 1,
    // seq 2 and the two pending rows.
    run(store->room(1)->prime());
    const auto findMine = [&]() -> MessagePtr {
        for (const MessagePtr &m : store->room(1)->messages())
            if (m->clientMsgId == "mine-1")
                return m;
        return nullptr;
    };
    // Kept to follow the message over its acknowledgement. Records are replaced when they change,
    // so later checks go through now(), which gives the current one.
    const MessagePtr pendingCopy = findMine();
    ASSERT_TRUE(pendingCopy);

    // A message in a chat the store does not know: the chat is fetched first.
    push(frameOf("message", messageJson(11, 1, 9, "hello group", 55)));
    ASSERT_TRUE(waitUntil([&] { return store->chat(11) && store->chat(11)->lastSeq == 1; }));
    EXPECT_EQ(store->chat(11)->unreadCount, 1);
    EXPECT_EQ(store->chat(11)->lastMessage->text, "hello group");
    EXPECT_EQ(store->chats().first()->id, 11) << "the newest chat leads";

    // A message in a known chat whose messages are loaded.
    push(frameOf("message", messageJson(1, 3, 7, "three", 56)));
    ASSERT_TRUE(waitUntil([&] { return store->chat(1)->lastSeq == 3; }));
    EXPECT_EQ(store->chat(1)->unreadCount, 1);
    // The four loaded messages plus seq 3.
    EXPECT_EQ(store->room(1)->messages().size(), 5);
    EXPECT_EQ(store->totalUnread(), 2);
    EXPECT_EQ(sounds, (QStringList{"other", "other"}));
    // The group notice names the sender and the private one does not. The last field is 1 here and
    // becomes 0 further down, when previews are turned off.
    EXPECT_EQ(notices, (QStringList{"11|Someone: hello group|1", "1|three|1"}));
    // One receipt for each pushed message, the second naming seq 3 of chat 1.
    ASSERT_TRUE(waitUntil([&] { return framesOfType("received").size() == 2; }));
    EXPECT_EQ(framesOfType("received")[1].value("seq"), 3);

    // The same message again (a late repeat) neither counts nor sounds twice.
    push(frameOf("message", messageJson(1, 3, 7, "three", 56)));
    // A repeat that is ignored leaves nothing to wait for, so the test gives the store some time
    // and then checks that nothing moved.
    settle();
    EXPECT_EQ(store->chat(1)->unreadCount, 1);
    EXPECT_EQ(store->room(1)->messages().size(), 5);
    EXPECT_EQ(sounds.size(), 2);

    // With message texts kept out of notices, a notice says only that something came.
    UserSettings quiet;
    // All three kinds of chat stay switched on, so the preview setting alone explains the
    // different notice.
    quiet.notifyPrivate = quiet.notifyGroups = quiet.notifyChannels = true;
    quiet.notifyPreview = false;
    ChatStoreTestAccess::noteNotifySettings(*store, quiet);
    push(frameOf("message", messageJson(1, 4, 7, "secret", 57)));
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 3; }));
    EXPECT_EQ(notices.last(), "1|New message|0");

    // The acknowledgement of the own message updates the pending copy in place.
    QJsonObject acked = messageJson(1, 5, 42, "caption", 50, "mine-1");
    // The acknowledgement carries the same client id "mine-1" as the pending row, and that ties
    // the two together, as the row has no seq yet.
    acked.insert("media", uploaded);
    push(frameOf("ack", acked));
    ASSERT_TRUE(waitUntil([&] { return now(pendingCopy)->seq == 5; }));
    // Five messages plus "secret" make six. The acknowledged one was already among them, so a
    // seventh would mean it had been added a second time.
    EXPECT_EQ(store->room(1)->messages().size(), 6);
    EXPECT_EQ(findMine(), now(pendingCopy));
    // Index 4 follows seq 1 to 4. The foreign pending row has no seq and stays behind it.
    EXPECT_EQ(store->room(1)->messages()[4], now(pendingCopy)) << "sorted in by its new seq";
    EXPECT_EQ(now(pendingCopy)->status, SendStatus::sent);
    EXPECT_FALSE(now(pendingCopy)->local);
    EXPECT_EQ(store->chat(1)->lastMessage, now(pendingCopy));
    // The two unread messages are seq 3 and seq 4.
    EXPECT_EQ(store->chat(1)->unreadCount, 2) << "an own message is not unread";
    ASSERT_EQ(media.adopted.size(), 1);
    // The file is handed over under the uploaded id m-77, so its content is passed on before the
    // test finds the outbox copy gone.
    EXPECT_EQ(media.adopted[0], std::make_pair(QString("m-77"), outboxCopy));
    EXPECT_FALSE(QFile::exists(outboxCopy)) << "the outbox copy is removed";

    // The store is destroyed before the database is opened again, so what follows is read from the
    // file and not from the store's memory.
    store.reset();
    auto db = LocalDb::open(42);
    const QList<ChatMessage> pending = db->pendingMessages();
    // The acknowledged message is no longer pending, while the foreign one was neither sent nor
    // dropped.
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].clientMsgId, "theirs-1");
    EXPECT_EQ(db->maxSeq(1), 5);
    EXPECT_EQ(db->maxSeq(11), 1);
}

TEST_F(ChatStoreTest, ADroppedLinkIsFollowedByACatchUpOfExactlyWhatWasMissed)
{
    QList<QJsonObject> stored;
    for (int seq = 1; seq <= 10; ++seq)
        stored.append(messageJson(5, seq, 9, QStringLiteral("m%1").arg(seq), seq));
    for (int seq = 1; seq <= 3; ++seq)
        stored.append(messageJson(6, seq, 7, QStringLiteral("p%1").arg(seq), seq));
    // The indexes point at the last message of each chat: stored[9] is seq 10 of chat 5, and
    // stored[12] is seq 3 of chat 6.
    const QJsonArray before{chatJson(5, "group", 10, stored[9]), chatJson(6, "private", 3, stored[12], 7)};
    seed(42, before, stored);
    serviceChats = before;
    startOnline(42);
    EXPECT_TRUE(service.requestsTo("/v1/chats/5/messages").isEmpty()) << "nothing was missing yet";

    // While the link is down, five messages arrive in the group.
    QJsonArray missed;
    for (int seq = 11; seq <= 15; ++seq)
        missed.append(messageJson(5, seq, 9, QStringLiteral("m%1").arg(seq), 10 + seq));
    // Only chat 5 moves ahead, from 10 to 15. Chat 6 keeps its old entry, so no request for its
    // messages may follow.
    serviceChats = QJsonArray{chatJson(5, "group", 15, missed.last().toObject()), before[1]};
    service.on("GET", "/v1/chats/5/messages", [&](const FakeRequest &request) {
        const QUrlQuery query(QUrl(request.path).query());
        // The five messages are given out only for after_seq 10. A catch-up starting anywhere else
        // gets an empty page and the store would stay at seq 10.
        return FakeReply::json(query.queryItemValue("after_seq") == "10" ? missed : QJsonArray{});
    });
    const qsizetype listsBefore = service.requestsTo("/v1/chats").size();
    // Closed from the service's side. The store reconnects by itself, which shows as a second
    // WebSocket.
    socket()->close();
    ASSERT_TRUE(waitUntil([&] { return service.webSockets().size() == 2; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return store->connectionStatus() == ConnectionStatus::online; }, 5s));
    // The receipt is waited for because it tells that the missed messages have been taken in. On a
    // timeout the streamed text lists every request the service saw.
    ASSERT_TRUE(waitUntil([&] { return framesOfType("received").size() == 1; }, 5s)) << [&] {
        QString seen;
        for (const FakeRequest &r : service.requests())
            seen += QString::fromLatin1(r.method) + " " + r.path + "\n";
        return seen.toStdString();
    }();

    EXPECT_EQ(service.requestsTo("/v1/chats").size(), listsBefore + 1);
    const QList<FakeRequest> pages = service.requestsTo("/v1/chats/5/messages");
    // Five messages fit well within the limit of 200, so a single page is enough.
    ASSERT_EQ(pages.size(), 1);
    const QUrlQuery query(QUrl(pages[0].path).query());
    EXPECT_EQ(query.queryItemValue("after_seq"), "10");
    EXPECT_EQ(query.queryItemValue("limit"), "200");
    EXPECT_TRUE(service.requestsTo("/v1/chats/6/messages").isEmpty()) << "the private chat was up to date";
    const QJsonObject receipt = framesOfType("received")[0];
    EXPECT_EQ(receipt.value("chat_id"), 5);
    // The five messages share one receipt, which names the highest seq.
    EXPECT_EQ(receipt.value("seq"), 15);
    EXPECT_EQ(store->chat(5)->lastSeq, 15);
    EXPECT_EQ(store->chat(5)->lastMessage->text, "m15");

    store.reset();
    auto db = LocalDb::open(42);
    // Ten messages from before and five from the catch-up. A gap or a wrong start would change the
    // number.
    EXPECT_EQ(db->seqsBetween(5, 1, 100).size(), 15);
}

// What counts is where a path really leads, not how it is spelled. Besides an ordinary copy, the
// rows try a folder that is merely called outbox, a link and a path that climbs out with "..".
TEST(OutboxCleaning, OnlyCopiesInsideTheOutboxFolderAreDeleted)
{
    QDir().mkpath(outboxDir());
    QTemporaryDir elsewhere;
    QDir(elsewhere.path()).mkpath("outbox");
    // Returns the path it wrote, so that creating a file and naming it fit in one expression.
    const auto write = [](const QString &path) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return path;
    };
    const QString copy = write(QDir(outboxDir()).filePath("copy.mp4"));
    const QString lookalike = write(elsewhere.filePath("outbox/own.mp4"));
    const QString own = write(elsewhere.filePath("own-photo.jpg"));
    const QString link = QDir(outboxDir()).filePath("link.jpg");
    // The link sits inside the outbox, but its target is a file of the user's outside it.
    // Following the link and deleting the target would lose that file.
    QFile::link(own, link);
    // The text begins with the outbox folder, yet ".." leads to own-file.txt in the folder above.
    // A plain comparison of prefixes would take it for an outbox copy.
    const QString escape = QDir(outboxDir()).filePath("../own-file.txt");
    const QString outside = write(QDir(appSupportDir()).filePath("own-file.txt"));

    // path is what cleanOutbox() receives and watched is the file whose survival counts. They
    // differ for the link, where the target is watched, and for the "..", where the plain path is.
    const struct {
        QString path;
        QString watched;
        bool deleted;
    } cases[] = {
        {copy, copy, true},
        {lookalike, lookalike, false},
        {link, own, false},
        {escape, outside, false},
    };
    for (const auto &c : cases) {
        run(cleanOutbox(c.path));
        EXPECT_EQ(!QFile::exists(c.watched), c.deleted) << c.path.toStdString();
    }
    // A message without a local file has no path to give, so the call has to accept an empty
    // optional and do nothing.
    run(cleanOutbox(std::nullopt));
    // These two lie outside the temporary folder, which removes itself, and would otherwise remain
    // for later tests.
    QFile::remove(link);
    QFile::remove(outside);
}

// Here the pending row has a file but no uploaded media, so the store must upload first and may
// send the frame only afterwards. The answer to the upload decides what becomes of the row.
TEST_F(ChatStoreTest, APendingFileIsUploadedAgainAfterReadyAndARefusalMakesItFailed)
{
    QTemporaryDir files;
    const QString photo = files.filePath("own.jpg");
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'p'));
    }
    QJsonObject uploaded;
    uploaded.insert("id", "m-9");
    uploaded.insert("kind", "photo");
    // A 400 is final and turns the row to failed; a 503 may pass, so the row stays pending for
    // another try. Neither leads to a frame, as there is no media id to send.
    const struct {
        const char *name;
        FakeReply answer;
        SendStatus status;
        bool framed;
    } cases[] = {
        {"uploaded, then framed", FakeReply::json(uploaded), SendStatus::pending, true},
        {"refused for good", FakeReply::error(400, "invalid_media"), SendStatus::failed, false},
        {"a passing trouble keeps it pending", FakeReply::error(503, "unavailable"), SendStatus::pending, false},
    };
    // Every row runs as a new user, 60 to 62, and so with a database file of its own: the stored
    // message of one row cannot show up in the next.
    qint64 user = 60;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.on("POST", "/v1/media", c.answer);
        QJsonObject mine = messageJson(1, std::nullopt, user, "look", 50, "file-1");
        mine.insert("status", "pending");
        QJsonObject local;
        local.insert("path", photo);
        local.insert("kind", "photo");
        local.insert("name", "own.jpg");
        local.insert("mime", "image/jpeg");
        mine.insert("local", local);
        const QJsonArray chats{chatJson(1, "private", 0, std::nullopt, 7)};
        seed(user, chats, {mine});
        serviceChats = chats;
        token = QStringLiteral("token-of-%1").arg(user);
        // The service keeps its requests and frames over all rows, so each row measures from the
        // counts it found.
        const qsizetype uploadsBefore = service.requestsTo("/v1/media").size();
        const qsizetype framesBefore = framesOfType("send").size();
        startOnline(user);
        ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/media").size() == uploadsBefore + 1; }));
        // Empty progress means the upload has ended, whether well or badly. The settle after it
        // leaves time for a frame, wanted or not, to arrive.
        ASSERT_TRUE(waitUntil([&] { return store->uploadProgress().isEmpty(); }));
        settle();
        const QList<QJsonObject> frames = framesOfType("send").mid(framesBefore);
        EXPECT_EQ(frames.size(), c.framed ? 1 : 0);
        if (c.framed) {
            EXPECT_EQ(frames[0].value("media_id"), "m-9");
        }
        // Stopped before the database is opened, so the rows are read after the store has finished
        // with them.
        run(store->stop(&owner));
        auto db = LocalDb::open(user);
        const QList<ChatMessage> rows = db->latestMessages(1, 60);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].status, c.status);
        // The media is stored only after a successful upload; the row then has what it needs to be
        // sent without uploading again.
        EXPECT_EQ(rows[0].media.has_value(), c.framed);
        // The photo lies outside the outbox, so it must outlive every outcome.
        EXPECT_TRUE(QFile::exists(photo)) << "the user's own file stays";
        ++user;
    }
}

// Counters and last message belong to the chat's record, while the messages are kept in the room
// and the database. All three have to agree after each frame.
TEST_F(ChatStoreTest, LateAndGoneMessagesKeepTheCountersAndRepairTheLastMessage)
{
    QList<QJsonObject> stored;
    for (int seq = 1; seq <= 5; ++seq)
        stored.append(messageJson(1, seq, 7, QStringLiteral("m%1").arg(seq), seq));
    const QJsonArray chats{chatJson(1, "private", 5, stored.last(), 7)};
    seed(42, chats, stored);
    serviceChats = chats;
    startOnline(42);
    // The room has to be loaded, because findBySeq() is used below and the replacement for a
    // deleted last message comes from the loaded messages.
    run(store->room(1)->prime());
    // The store's record now (a change replaces it).
    const auto chat = [&] { return store->chat(1); };

    // A late repeat of an older message changes neither lastSeq, the count nor the last message.
    push(frameOf("message", messageJson(1, 3, 7, "m3 again", 3)));
    // The new text shows that the repeat was merged, so the unchanged counters below are not
    // merely the sign of an ignored frame.
    ASSERT_TRUE(waitUntil([&] { return store->room(1)->findBySeq(3)->text == "m3 again"; }));
    EXPECT_EQ(chat()->lastSeq, 5);
    EXPECT_EQ(chat()->unreadCount, 0);
    EXPECT_EQ(chat()->lastMessage->seq, 5);
    EXPECT_TRUE(sounds.isEmpty());

    // A message that is gone is removed instead of merged; when it was the last one, the
    // newest loaded message takes its place.
    QJsonObject gone4 = messageJson(1, 4, 7, "", 4);
    gone4.insert("gone", true);
    // Seq 4 goes first and is not the last message. When seq 5 goes after it, the newest one left
    // is 3, not 4.
    push(frameOf("message_deleted", gone4));
    ASSERT_TRUE(waitUntil([&] { return !store->room(1)->findBySeq(4); }));
    QJsonObject gone5 = messageJson(1, 5, 7, "", 5);
    gone5.insert("gone", true);
    push(frameOf("message_deleted", gone5));
    ASSERT_TRUE(waitUntil([&] { return chat()->lastMessage && chat()->lastMessage->seq == 3; }));
    EXPECT_EQ(store->room(1)->messages().size(), 3);

    store.reset();
    auto db = LocalDb::open(42);
    // The file has to agree with the memory: the deleted rows are gone, and the stored chat names
    // seq 3 as its last message too.
    EXPECT_EQ(db->maxSeq(1), 3);
    EXPECT_EQ(db->loadChats().value(0).lastMessage->seq, 3);
}

TEST_F(ChatStoreTest, FailedCatchUpsAreRetriedWithAGrowingPause)
{
    // The unit is static and shared by all tests. Restoring it in a destructor also works when an
    // ASSERT leaves the test early.
    struct Restore {
        std::chrono::milliseconds unit = ChatStore::syncRetryUnit;
        ~Restore() { ChatStore::syncRetryUnit = unit; }
    } restore;
    ChatStore::syncRetryUnit = 30ms;
    seed(42, QJsonArray{});
    QElapsedTimer clock;
    clock.start();
    QList<qint64> askedAt;
    // The time is noted before the answer is chosen, so requests one to five get a 503 and the
    // sixth gets the list.
    service.on("GET", "/v1/chats", [&](const FakeRequest &) {
        askedAt.append(clock.elapsed());
        return askedAt.size() <= 5 ? FakeReply::error(503, "unavailable") : FakeReply::json(QJsonArray{});
    });
    makeStore();
    usedUsers << 42;
    run(store->start(42, &owner));
    ASSERT_TRUE(waitUntil([&] { return askedAt.size() == 6; }, 5s));
    // The pauses in units of 30 ms: 90, 150, 210 and 270 ms, then 300. The last step grows by one
    // unit instead of two, since the pause stops growing at ten.
    const qint64 pauses[] = {3, 5, 7, 9, 10};
    // Only lower bounds are checked, because a timer may fire late on a busy machine but must not
    // fire early.
    for (int i = 0; i < 5; ++i)
        EXPECT_GE(askedAt[i + 1] - askedAt[i], pauses[i] * 30) << "pause " << i;
    // Longer than the longest pause of 300 ms, so one more retry would show up as a seventh
    // request.
    settle(400ms);
    EXPECT_EQ(askedAt.size(), 6) << "a catch-up that went through is not repeated";
}

TEST_F(ChatStoreTest, ACatchUpFarBehindFetchesOnlyTheNewestPart)
{
    const struct {
        qint64 chat;
        qint64 lastSeq;
        // For 401 the start is 401 - 100 = 301. At exactly 400 the ordinary rule still applies,
        // and with nothing stored that means 0.
        const char *after;
    } cases[] = {
        {7, 401, "301"}, // more than 400 behind: the newest hundred and what follows
        {8, 400, "0"},   // 400 behind: from the newest stored message
    };
    QJsonArray chats;
    for (const auto &c : cases) {
        chats.append(chatJson(c.chat, "private", c.lastSeq, messageJson(c.chat, c.lastSeq, 7, "last"), 7));
        // An empty page is enough, as only the after_seq of the request is looked at.
        service.on("GET", QStringLiteral("/v1/chats/%1/messages").arg(c.chat), FakeReply::json(QJsonArray{}));
    }
    // No chats and no messages are stored, so each chat is behind by its whole lastSeq.
    seed(42, QJsonArray{});
    serviceChats = chats;
    startOnline(42);
    for (const auto &c : cases) {
        const QList<FakeRequest> asked = service.requestsTo(QStringLiteral("/v1/chats/%1/messages").arg(c.chat));
        ASSERT_EQ(asked.size(), 1) << c.chat;
        EXPECT_EQ(QUrlQuery(QUrl(asked[0].path).query()).queryItemValue("after_seq"), c.after) << c.chat;
    }
}

// A chat list read that started before a flag change lands after the service agreed to the
// change: the list's older copy must not undo it.
TEST_F(ChatStoreTest, AChatListReadBeforeAFlagChangeDoesNotUndoIt)
{
    const QJsonObject last = messageJson(5, 1, 9, "m1", 1);
    const QJsonArray chats{chatJson(5, "group", 1, last)};
    seed(42, chats);
    serviceChats = chats;
    startOnline(42);
    ASSERT_FALSE(store->chat(5)->archived);

    // The next catch-up's list answers late, with the copy it read before the change.
    FakeReply late = FakeReply::json(chats);
    // The body is fixed now with the old, unarchived copy and reaches the store 600 ms after the
    // request, which leaves room for the flag change in between.
    late.headDelay = 600ms;
    service.once("GET", "/v1/chats", late);
    QJsonObject archived = chatJson(5, "group", 1, last);
    archived.insert("archived", true);
    service.on("PUT", "/v1/chats/5/flags", FakeReply::json(archived));
    const qsizetype listsBefore = service.requestsTo("/v1/chats").size();
    socket()->close();
    // Waiting until the service has the list request makes sure that the read began before the
    // change. Without it the list might be asked for afterwards and nothing would be tested.
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats").size() == listsBefore + 1; }, 5s));
    run(store->room(5)->setArchived(true));
    ASSERT_TRUE(store->chat(5)->archived);
    // Once the store is no longer syncing, the late list has been dealt with. The short wait after
    // it gives a delayed change the chance to appear.
    ASSERT_TRUE(waitUntil([&] { return !store->syncing(); }, 5s));
    QTest::qWait(100);
    EXPECT_TRUE(store->chat(5)->archived) << "the list read before the change undid it";
}

namespace {

// Every later write of a chat row in the user's database file, as the chats' ids in order: a
// trigger of the file itself records them, whoever writes.
class ChatRowWrites {
public:
    // Opens a second connection to the file the store is using. The triggers refer to the chats
    // table, so the store must have created it before. They stay in the file, hence IF NOT EXISTS,
    // and the final DELETE starts the record afresh.
    explicit ChatRowWrites(qint64 user)
    {
        sqlite3_open(LocalDb::pathFor(user).toUtf8().constData(), &m_db);
        exec("CREATE TABLE IF NOT EXISTS written_chats(id INTEGER);"
             "CREATE TRIGGER IF NOT EXISTS chat_inserted AFTER INSERT ON chats BEGIN "
             "INSERT INTO written_chats VALUES (new.id); END;"
             "CREATE TRIGGER IF NOT EXISTS chat_updated AFTER UPDATE ON chats BEGIN "
             "INSERT INTO written_chats VALUES (new.id); END;"
             "DELETE FROM written_chats;");
    }
    ~ChatRowWrites() { sqlite3_close(m_db); }
    QList<qint64> ids() const
    {
        QList<qint64> ids;
        sqlite3_stmt *select = nullptr;
        // The rowid grows with each insert, so the ids come back in the order of the writes. A
        // chat written twice appears twice.
        sqlite3_prepare_v2(m_db, "SELECT id FROM written_chats ORDER BY rowid", -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW)
            ids.append(sqlite3_column_int64(select, 0));
        sqlite3_finalize(select);
        return ids;
    }

private:
    // A function of its own because ASSERT_EQ needs a void function and cannot be used directly in
    // the constructor.
    void exec(const char *sql) { ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db); }
    sqlite3 *m_db = nullptr;
};

} // namespace

TEST_F(ChatStoreTest, ACatchUpWritesAndTellsOnlyTheChatsThatChanged)
{
    const QJsonArray chats{chatJson(5, "group", 0), chatJson(6, "group", 0), chatJson(7, "private", 0, std::nullopt, 9)};
    seed(42, chats);
    serviceChats = chats;
    startOnline(42);
    // Held to compare identity later: the same pointer must come back, not an equal copy.
    const ChatPtr kept = store->chat(5);
    // Created after the start, so that the rows written by the seeding and the first catch-up are
    // not counted.
    ChatRowWrites writes(42);
    // Collects both signals in one list, so a chat wrongly announced as inserted would show up as
    // well as one wrongly announced as changed.
    QList<qint64> told;
    QObject::connect(store.get(), &ChatStore::chatChanged, &owner, [&](qint64 id) { told.append(id); });
    QObject::connect(store.get(), &ChatStore::chatsInserted, &owner, [&](const QList<qint64> &ids) { told << ids; });

    QJsonObject renamed = chatJson(6, "group", 0);
    renamed.insert("title", "Renamed");
    // The same three chats in the same order, with a new title on chat 6 only. Hence exactly one
    // written row and one signal.
    serviceChats = QJsonArray{chats[0], renamed, chats[2]};
    const qsizetype listsBefore = service.requestsTo("/v1/chats").size();
    socket()->close();
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats").size() > listsBefore; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return !store->syncing(); }, 5s));
    settle();
    EXPECT_EQ(store->chat(6)->title, "Renamed");
    EXPECT_EQ(writes.ids(), QList<qint64>{6});
    EXPECT_EQ(told, QList<qint64>{6});
    EXPECT_EQ(store->chat(5), kept) << "an unchanged chat keeps the record the views hold";
}

TEST_F(ChatStoreTest, AChatListCutOffOrMalformedChangesNothingAndIsRetried)
{
    struct Restore {
        std::chrono::milliseconds unit = ChatStore::syncRetryUnit;
        ~Restore() { ChatStore::syncRetryUnit = unit; }
    } restore;
    // Shortens the retries. With the first pause of three units, the retry comes about 90 ms after
    // the bad answer.
    ChatStore::syncRetryUnit = 30ms;
    const QJsonArray chats{chatJson(5, "group", 0), chatJson(6, "group", 0)};
    seed(42, chats);
    serviceChats = chats;
    startOnline(42);
    ChatRowWrites writes(42);

    // Each bad answer leads with a whole, changed first chat that must not be applied.
    QJsonObject renamed = chatJson(5, "group", 0);
    // The changed title is the marker: if the store applied chats while still reading the list,
    // "Renamed" would appear in chat 5.
    renamed.insert("title", "Renamed");
    const QByteArray first = QJsonDocument(renamed).toJson(QJsonDocument::Compact);
    const QByteArray bad[] = {
        "[" + first + ",{\"id\":6,\"type\":\"gro",          // cut off inside a chat
        "[" + first + ",",                                  // cut off between chats
        "[" + first + ",{\"id\":6,\"type\":\"group\",}]",   // a malformed chat
        "[" + first + ",{\"id\":\"six\",\"type\":\"group\"}]", // a chat of the wrong shape
        "[" + first + "] [",                                // more after the list
        "[" + first + ",{\"id\":6,\"title\":\"\xff\"}]",    // not UTF-8
    };
    for (const QByteArray &body : bad) {
        SCOPED_TRACE(body.toStdString());
        serviceChats = QJsonArray{renamed, chats[1]};
        int answered = 0;
        // The first request of each row gets the bad body and later ones the original list, so a
        // changed title can only come from the bad body.
        service.on("GET", "/v1/chats", [&](const FakeRequest &) {
            return ++answered == 1 ? FakeReply::raw(200, body, "application/json") : FakeReply::json(chats);
        });
        socket()->close();
        ASSERT_TRUE(waitUntil([&] { return answered >= 1; }, 5s));
        // Kept well below the 90 ms pause, so this check sees the state the bad answer left,
        // before the good list could repair it.
        settle(10ms);
        EXPECT_EQ(store->chat(5)->title, "Chat 5");
        ASSERT_TRUE(waitUntil([&] { return answered >= 2 && !store->syncing(); }, 5s)) << "retried";
        settle();
        EXPECT_EQ(store->chat(5)->title, "Chat 5");
        // Not even the retry may write, because its list equals what is already stored.
        EXPECT_TRUE(writes.ids().isEmpty()) << writes.ids().size();
        // The next row closes the current socket, so the link has to be up again first.
        ASSERT_TRUE(waitUntil([&] { return store->connectionStatus() == ConnectionStatus::online; }, 5s));
    }
}
