// The outbox end to end: pending messages, the "send" frame, uploads before the frame, the
// service's acknowledgement and refusals, re-sending after a dropped link and discarding.
#include "ChatStoreFixture.h"

#include "media/MediaTools.h"
#include "util/Detached.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Matches the whole string in lower case: the third group must start with 4, the UUID version, and
// the fourth with 8, 9, a or b, the variant. An id in braces or upper case does not match.
const QRegularExpression kUuidV4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// Creates missing parent folders, replaces whatever was at the path and fills it with `size`
// bytes, so a test can choose how much an upload has to carry. It returns the path for use in an
// attachment.
QString writeFile(const QString &path, qsizetype size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QByteArray(size, 'f'));
    return path;
}

// The service's stored copy of an own message named by a frame.
QJsonObject storedCopy(const QJsonObject &frame, qint64 seq, qint64 sender)
{
    // Echoing the frame's client_msg_id is what ties this copy to the pending message in the
    // store. The seq comes from the caller, as the service and not the client hands it out.
    QJsonObject m = messageJson(frame.value("chat_id").toInteger(), seq, sender, frame.value("text").toString(), 30,
                                frame.value("client_msg_id").toString());
    // A text frame has no media_id and gets no media. With one, the kind is "photo" whatever was
    // uploaded, so tests must check a message's own kind on the pending record, before the ack.
    if (frame.contains("media_id")) {
        QJsonObject media;
        media.insert("id", frame.value("media_id"));
        media.insert("kind", "photo");
        m.insert("media", media);
        m.insert("kind", "photo");
    }
    return m;
}

QJsonObject ackOf(const QJsonObject &message)
{
    QJsonObject ack;
    ack.insert("type", "ack");
    ack.insert("message", message);
    return ack;
}

} // namespace

class ChatStoreSendTest : public ChatStoreTest {
protected:
    // Seeds the local database and the service with the same chats, so coming online brings
    // nothing new. The seeding has to precede startOnline. Only room 1 is primed; room 2 stays
    // unloaded on purpose, which the send to a closed chat relies on.
    void startWithChat(qint64 user = 42)
    {
        const QJsonArray chats{chatJson(1, "private", 2, messageJson(1, 2, 7, "two", 2), 7),
                               chatJson(2, "group", 1, messageJson(2, 1, 8, "old", 1))};
        seed(user, chats, {messageJson(1, 1, 7, "one", 1), messageJson(1, 2, 7, "two", 2), messageJson(2, 1, 8, "old", 1)});
        serviceChats = chats;
        startOnline(user);
        run(store->room(1)->prime());
    }

    // The service acknowledges every "send" frame with the next seq, once per client id.
    void acknowledgeSends(qint64 sender = 42)
    {
        // One counter serves all chats. It starts at 2, the last seq of chat 1, so the first
        // acknowledged message gets 3 and the next gets 4 even when it belongs to another chat.
        QObject::connect(&service, &FakeService::webSocketMessage, &service,
                         [this, sender](QWebSocket *socket, const QString &text) {
                             const QJsonObject frame = parseFrame(text);
                             if (frame.value("type") != QLatin1String("send"))
                                 return;
                             const QString id = frame.value("client_msg_id").toString();
                             // A frame repeated with the same client id is answered with the seq
                             // it got the first time. A duplicate therefore doesn't show in the
                             // seqs; a test has to count the frames to notice it.
                             if (!ackedSeq.contains(id))
                                 ackedSeq.insert(id, ++serviceSeq);
                             socket->sendTextMessage(frameText(ackOf(storedCopy(frame, ackedSeq.value(id), sender))));
                         });
    }

    MessagePtr byClientId(qint64 chatId, const QString &id) const
    {
        for (const MessagePtr &m : store->room(chatId)->messages())
            if (m->clientMsgId == id)
                return m;
        return nullptr;
    }

    QHash<QString, qint64> ackedSeq;
    qint64 serviceSeq = 2;
};

TEST_F(ChatStoreSendTest, ATextGoesOutAsExactlyTheSendFrameAndTheAckMakesItSent)
{
    startWithChat();
    acknowledgeSends();
    // Of these story fields the expected frame carries just the id, as reply_to_story 77. The
    // owner and the media id stay out of it.
    StoryRef story;
    story.id = 77;
    story.ownerId = 7;
    story.mediaId = "s-1";
    QJsonObject bold;
    bold.insert("type", "bold");
    bold.insert("offset", 0);
    bold.insert("length", 2);
    const struct {
        const char *name;
        QString text;
        SendOptions options;
        QJsonObject expected; // without "type", "chat_id" and "client_msg_id"
    } cases[] = {
        {"plain, replying to nothing", "  hello  ", SendOptions(), QJsonObject{{"text", "hello"}, {"reply_to_seq", QJsonValue()}}},
        {"a reply with entities, no preview, silent, to a story", "hi there",
         SendOptions().replyingTo(2).withEntities(QJsonArray{bold}).withoutPreview().silently().answeringStory(story),
         QJsonObject{{"text", "hi there"},
                     {"reply_to_seq", 2},
                     {"entities", QJsonArray{bold}},
                     {"no_preview", true},
                     {"silent", true},
                     {"reply_to_story", 77}}},
    };
    QSet<QString> ids;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Frames pile up over the cases, so each case counts from here and waits for exactly one
        // more.
        const qsizetype before = framesOfType("send").size();
        ASSERT_TRUE(run(store->room(1)->send(c.text, c.options)));
        // Taken right after send() returns and before the event loop runs again, so the record is
        // still the pending one. It keeps that state later on; now() looks up the store's current
        // record of the same message.
        const MessagePtr pending = store->room(1)->messages().last();
        EXPECT_EQ(pending->status, SendStatus::pending);
        EXPECT_EQ(store->chat(1)->lastMessage, pending);
        EXPECT_TRUE(kUuidV4.match(pending->clientMsgId).hasMatch()) << pending->clientMsgId.toStdString();
        ids.insert(pending->clientMsgId);

        ASSERT_TRUE(waitUntil([&] { return framesOfType("send").size() == before + 1; }));
        // The objects are compared whole, so a surplus key in the frame fails the case just as a
        // missing one does.
        QJsonObject expected = c.expected;
        expected.insert("type", "send");
        expected.insert("chat_id", 1);
        expected.insert("client_msg_id", pending->clientMsgId);
        EXPECT_EQ(framesOfType("send").last(), expected);

        ASSERT_TRUE(waitUntil([&] { return now(pending)->status == SendStatus::sent; }));
        EXPECT_EQ(now(pending)->seq, ackedSeq.value(pending->clientMsgId));
        EXPECT_EQ(store->room(1)->messages().last(), now(pending)) << "the ack merges into the pending copy";
    }
    EXPECT_EQ(ids.size(), 2);

    // A text of blanks sends nothing and still succeeds; an unknown chat is fetched first; a
    // chat the service does not have either is a failure with a note.
    service.on("GET", "/v1/chats/3", FakeReply::json(chatJson(3, "group", 0)));
    // Two of the four sends below lead to a frame: the one to chat 3, which is fetched first, and
    // the one to chat 2. The blank text and the unknown chat 4 add none, hence framesBefore + 2.
    const qsizetype framesBefore = framesOfType("send").size();
    EXPECT_TRUE(run(store->room(1)->send(" \n\t ")));
    EXPECT_TRUE(run(store->room(3)->send("to a new chat")));
    EXPECT_FALSE(run(store->room(4)->send("to nowhere")));
    // A chat whose messages were not loaded yet shows its stored ones with the new one.
    EXPECT_TRUE(run(store->room(2)->send("to a closed chat")));
    ASSERT_EQ(store->room(2)->messages().size(), 2);
    EXPECT_EQ(store->room(2)->messages()[0]->text, "old");
    ASSERT_TRUE(waitUntil([&] { return framesOfType("send").size() == framesBefore + 2; }));
    EXPECT_EQ(framesOfType("send")[framesBefore].value("chat_id"), 3);
    ASSERT_FALSE(media.notes.isEmpty());
    EXPECT_EQ(media.notes.last().value("ev"), "send_skipped");
    EXPECT_EQ(media.notes.last().value("why"), "no_chat");
    ASSERT_TRUE(waitUntil([&] { return store->chat(3)->lastMessage->status == SendStatus::sent; }));
    ASSERT_TRUE(waitUntil([&] { return store->chat(2)->lastMessage->status == SendStatus::sent; }));
    // The earlier wait ends as soon as the second frame is there. Letting things settle and
    // counting again catches a frame that would come late, such as one for the blank text.
    settle();
    EXPECT_EQ(framesOfType("send").size(), framesBefore + 2);

    // With the store gone, the checks read what was written to the database and not what was in
    // memory. The shared counter gives the numbers: chat 1 got 3 and 4, chat 3 got 5 and chat 2
    // got 6.
    store.reset();
    auto db = LocalDb::open(42);
    EXPECT_TRUE(db->pendingMessages().isEmpty());
    EXPECT_EQ(db->maxSeq(1), 4);
    EXPECT_EQ(db->maxSeq(3), 5);
    EXPECT_EQ(db->maxSeq(2), 6);
}

TEST_F(ChatStoreSendTest, AFileIsUploadedFirstThenFramedThenAcknowledged)
{
    startWithChat();
    acknowledgeSends();
    // Uploads and frames go into one list in the order the service receives them, which is what
    // proves that the frame waits for the upload to end.
    QStringList timeline;
    QObject::connect(&service, &FakeService::requestReceived, &service, [&](const FakeRequest &request) {
        if (request.route() == "/v1/media")
            timeline.append("upload " + QUrlQuery(QUrl(request.path).query()).queryItemValue("kind"));
    });
    QObject::connect(&service, &FakeService::webSocketMessage, &service, [&](QWebSocket *, const QString &text) {
        if (parseFrame(text).value("type") == QLatin1String("send"))
            timeline.append("frame " + parseFrame(text).value("media_id").toString());
    });
    QJsonObject uploaded;
    uploaded.insert("id", "m-1");
    uploaded.insert("kind", "photo");
    service.on("POST", "/v1/media", FakeReply::json(uploaded));

    const struct {
        const char *name;
        QString kind;
        QString storedKind;
    } cases[] = {
        {"a photo", "photo", "photo"},
        {"a round video note is stored as a video", "note", "video"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        timeline.clear();
        // The file lies in the outbox folder, since the end of the case expects the store to take
        // it from there. Its 400000 bytes give the upload room to report progress in several
        // steps.
        const QString path = writeFile(QDir(outboxDir()).filePath("send-" + c.kind + ".bin"), 400000);
        LocalAttachment attachment;
        attachment.path = path;
        attachment.kind = c.kind;
        attachment.name = "file.bin";
        attachment.mime = "image/jpeg";
        QList<double> progress;
        MessagePtr pending;
        // sendAttachment comes back after the upload, too late to see it under way, so the pending
        // record and the progress are sampled on `changed`. Each `changed` during the upload adds
        // a sample, even if the value stayed the same.
        const auto watch = QObject::connect(store.get(), &ChatStore::changed, store.get(), [&] {
            if (!pending && !store->room(1)->messages().isEmpty() && store->room(1)->messages().last()->local)
                pending = store->room(1)->messages().last();
            if (pending && store->uploadProgress().contains(pending->clientMsgId))
                progress.append(store->uploadProgress().value(pending->clientMsgId));
        });
        run(store->room(1)->sendAttachment(attachment, "  look  "));
        // The lambda refers to variables of this loop pass, so it must be disconnected before they
        // go out of scope.
        QObject::disconnect(watch);
        ASSERT_TRUE(pending);
        // The record holds the kind it is stored as, while the upload request keeps the kind of
        // the attachment: a note is a "video" here but "upload note" in the timeline.
        EXPECT_EQ(pending->kind, c.storedKind);
        EXPECT_EQ(pending->text, "look");
        ASSERT_TRUE(waitUntil([&] { return now(pending)->status == SendStatus::sent; }));
        EXPECT_EQ(timeline, (QStringList{"upload " + c.kind, "frame m-1"}));
        EXPECT_TRUE(store->uploadProgress().isEmpty());
        ASSERT_GE(progress.size(), 2);
        EXPECT_EQ(progress.first(), 0.0);
        EXPECT_EQ(progress.last(), 1.0);
        // Progress may be announced in steps of at least 0.02: 0.30 to 0.35 passes, 0.30 to 0.31
        // or a repeated 0.30 does not. A step that reaches 1.0 may be smaller, as from 0.99.
        for (qsizetype i = 1; i < progress.size(); ++i)
            EXPECT_TRUE(progress[i] >= progress[i - 1] + 0.02 || progress[i] == 1.0) << progress[i];
        EXPECT_FALSE(now(pending)->local) << "the ack hands the file to the media cache";
        EXPECT_EQ(media.adopted.last(), std::make_pair(QString("m-1"), path));
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(ChatStoreSendTest, ARefusedSendFailsWithTheTextOfItsCode)
{
    startWithChat();
    // Captured by reference, so each case sets the code with which the service refuses the next
    // frame. The error names its message through `ref`, the client id.
    QString refuseWith;
    QObject::connect(&service, &FakeService::webSocketMessage, &service, [&](QWebSocket *socket, const QString &text) {
        const QJsonObject frame = parseFrame(text);
        if (frame.value("type") != QLatin1String("send"))
            return;
        QJsonObject error;
        error.insert("type", "error");
        error.insert("ref", frame.value("client_msg_id"));
        error.insert("error", refuseWith);
        socket->sendTextMessage(frameText(error));
    });
    QStringList texts;
    QObject::connect(store.get(), &ChatStore::sendError, store.get(), [&](const QString &text) { texts.append(text); });
    const struct {
        const char *code;
        const char *text; // "" for none
        SendStatus status;
    } cases[] = {
        {"blocked", "You can't message this person.", SendStatus::failed},
        {"admins_only", "Only admins can send messages here.", SendStatus::failed},
        {"chat_unavailable", "This chat is no longer available.", SendStatus::failed},
        {"something_new", "Couldn't send (something_new).", SendStatus::failed},
        {"rate_limited", "", SendStatus::pending},
    };
    QHash<QString, SendStatus> expected;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        texts.clear();
        refuseWith = c.code;
        ASSERT_TRUE(run(store->room(1)->send(QStringLiteral("to be refused: %1").arg(c.code))));
        const MessagePtr message = store->room(1)->messages().last();
        expected.insert(message->clientMsgId, c.status);
        // A pending message is in its expected state from the start, so there is no change to wait
        // for. In that case settle() below gives the refusal time to arrive before the status is
        // checked.
        if (c.status == SendStatus::failed) {
            ASSERT_TRUE(waitUntil([&] { return now(message)->status == SendStatus::failed; }));
        }
        settle();
        EXPECT_EQ(now(message)->status, c.status);
        // `*c.text` is the terminating zero for "", which turns into an empty list. Otherwise
        // exactly one error text must have come, so a refusal reported twice fails.
        EXPECT_EQ(texts, *c.text ? QStringList{c.text} : QStringList{});
    }
    store.reset();
    auto db = LocalDb::open(42);
    int checked = 0;
    for (const ChatMessage &row : db->latestMessages(1, 60)) {
        // The seeded messages are among the rows too and are passed over. Counting the matches to
        // 5 makes sure that no refused message is missing from the database, which the loop alone
        // would not notice.
        if (!expected.contains(row.clientMsgId))
            continue;
        EXPECT_EQ(row.status, expected.value(row.clientMsgId)) << row.text.toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, 5);
}

TEST_F(ChatStoreSendTest, MessagesWrittenWhileTheLinkIsDownGoOutOnceAfterItComesBack)
{
    startWithChat();
    acknowledgeSends();
    ASSERT_TRUE(run(store->room(1)->send("before the drop")));
    const MessagePtr first = store->room(1)->messages().last();
    ASSERT_TRUE(waitUntil([&] { return now(first)->status == SendStatus::sent; }));

    // Upgrades are refused before the socket is cut. In the other order a quick reconnect could
    // succeed, and the two messages would be written while online.
    service.setWebSocketUpgrade(false);
    socket()->abort();
    ASSERT_TRUE(waitUntil([&] { return store->connectionStatus() != ConnectionStatus::online; }));
    ASSERT_TRUE(run(store->room(1)->send("while down 1")));
    ASSERT_TRUE(run(store->room(1)->send("while down 2")));
    const MessagePtr second = store->room(1)->messages()[store->room(1)->messages().size() - 2];
    const MessagePtr third = store->room(1)->messages().last();
    settle(300ms);
    EXPECT_EQ(now(second)->status, SendStatus::pending);
    EXPECT_EQ(now(third)->status, SendStatus::pending);
    // The service keeps what acknowledged messages it has; the catch-up finds nothing new but
    // the own first message.
    serviceChats = QJsonArray{chatJson(1, "private", 3, storedCopy(framesOfType("send").first(), 3, 42), 7)};
    service.on("GET", "/v1/chats/1/messages", FakeReply::json(QJsonArray{}));

    service.setWebSocketUpgrade(true);
    ASSERT_TRUE(waitUntil([&] { return now(second)->status == SendStatus::sent && now(third)->status == SendStatus::sent; }, 5s));
    settle(300ms);
    // Covers all frames since the start, the one before the drop included. The fake service gives
    // a repeated id its old seq, so a message sent twice would show up here and not in the seqs.
    QStringList sentIds;
    for (const QJsonObject &frame : framesOfType("send"))
        sentIds.append(frame.value("client_msg_id").toString());
    EXPECT_EQ(sentIds, (QStringList{first->clientMsgId, second->clientMsgId, third->clientMsgId}))
        << "each went out once, in the order written";
    EXPECT_LT(*now(second)->seq, *now(third)->seq);

    store.reset();
    auto db = LocalDb::open(42);
    EXPECT_TRUE(db->pendingMessages().isEmpty());
    // Seqs 1 and 2 were seeded, 3 was acknowledged before the drop, and 4 and 5 after the link
    // came back.
    EXPECT_EQ(db->seqsBetween(1, 1, 100).size(), 5);
}

TEST_F(ChatStoreSendTest, AMessageThatLeavesTheOutboxDuringItsUploadIsNeitherStoredNorSent)
{
    QJsonObject uploaded;
    uploaded.insert("id", "m-late");
    uploaded.insert("kind", "photo");
    FakeReply slow = FakeReply::json(uploaded);
    // The upload request arrives at once but its answer is held back for 800 ms. That is the
    // window in which the message leaves the outbox.
    slow.headDelay = 800ms;
    const struct {
        const char *name;
        bool discard; // else the service removes the chat
        bool cut;     // the upload ends long before the service would answer
    } cases[] = {
        {"discarded by the user: the upload is cancelled", true, true},
        {"its chat was removed: the upload's end is dropped", false, false},
    };
    // Each case runs as another user with a token and a database of its own, so rows left by the
    // first case can't affect the second.
    qint64 user = 70;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.on("POST", "/v1/media", slow);
        token = QStringLiteral("token-of-%1").arg(user);
        startWithChat(user);
        const qsizetype framesBefore = framesOfType("send").size();
        const qsizetype uploadsBefore = service.requestsTo("/v1/media").size();
        const QString path = writeFile(QDir(outboxDir()).filePath(QStringLiteral("leaving-%1.jpg").arg(user)), 50000);
        LocalAttachment attachment;
        attachment.path = path;
        attachment.kind = "photo";
        attachment.name = "leaving.jpg";
        attachment.mime = "image/jpeg";
        bool ended = false;
        startDetached(
            [](ChatStore *s, LocalAttachment a, bool *done) -> QCoro::Task<> {
                co_await s->room(1)->sendAttachment(a, "bye");
                *done = true;
            }(store.get(), attachment, &ended),
            "sendAttachment");
        // From here the service has the request and still owes the answer, so what follows happens
        // in the middle of the upload.
        ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/media").size() == uploadsBefore + 1; }));
        const MessagePtr pending = store->room(1)->messages().last();
        ASSERT_TRUE(pending->local);
        QElapsedTimer clock;
        clock.start();
        if (c.discard) {
            run(store->room(pending->chatId)->discard(pending));
            EXPECT_FALSE(QFile::exists(path)) << "the outbox copy goes";
            EXPECT_TRUE(store->uploadProgress().isEmpty());
        } else {
            QJsonObject removed;
            removed.insert("type", "chat_removed");
            removed.insert("chat_id", 1);
            push(removed);
            ASSERT_TRUE(waitUntil([&] { return !store->chat(1); }));
        }
        ASSERT_TRUE(waitUntil([&] { return ended; }, 3s));
        if (c.cut) {
            // The clock started just after the request was seen, when most of the 800 ms delay was
            // still to come. Ending in under 600 ms means that the upload was cut off and did not
            // run to its answer.
            EXPECT_LT(clock.elapsed(), 600) << "the upload did not wait for the service";
        }
        // A cancelled upload ends early, so the wait has to outlast the 800 ms answer. In the
        // other case the upload has already run to its end, and 200 ms is enough for a stray frame
        // to appear.
        settle(c.cut ? 1000ms : 200ms); // past the moment the service would have answered
        EXPECT_EQ(framesOfType("send").size(), framesBefore);
        EXPECT_TRUE(store->uploadProgress().isEmpty());
        EXPECT_TRUE(store->room(1)->messages().isEmpty() || !store->room(1)->messages().contains(pending));
        run(store->stop(&owner));
        auto db = LocalDb::open(user);
        // `pending` is held by the test and keeps its client id after the store has dropped the
        // message, so the rows can still be searched for it.
        for (const ChatMessage &row : db->latestMessages(1, 60))
            EXPECT_NE(row.clientMsgId.toStdString(), pending->clientMsgId.toStdString()) << "no row of it";
        EXPECT_TRUE(db->pendingMessages().isEmpty());
        QFile::remove(path);
        ++user;
    }
}
