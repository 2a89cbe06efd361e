// quillmar-demo-service as a process, talked to by the client's own ApiClient and RealtimeClient
// over loopback: the QR sign-in, the built-in sample data (chats of every kind, history pages,
// photos), sending and the friend's answer as live events, uploads and ranged downloads; then
// bad requests, bad frames and bad seeds, none of which brings it down; custom emoji and
// formatted messages.
#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/ChatChanges.h"
#include "data/RealtimeClient.h"
#include "media/LottieAnimation.h"
#include "models/TextEntity.h"
#include "util/Json.h"

#include "DemoProcess.h"
#include "DemoService.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::DemoProcess;
using test::run;
using test::tokenOf;
using test::waitUntil;

namespace {

// The built-in seed's friend: the private chat with Tamsin (user 101), who types and answers.
constexpr qint64 kFriendChat = 2;
constexpr qint64 kFriend = 101;

// Signs in by QR as the desktop does, checking each step: the code, then the wait that brings
// the login token.
QString signIn(DemoProcess &demo)
{
    // ApiClient is handed no address and takes it from this variable, so it has to be set before a
    // client is made. It belongs to the whole process: each sign-in points the clients that follow
    // at its own demo service.
    qputenv("QUILLMAR_API_BASE", demo.baseUrl.toUtf8());
    ApiClient signedOut(true, nullptr, tokenOf(std::nullopt));
    const DesktopQr qr = run(signedOut.desktopQrStart(QStringLiteral("Test box")));
    EXPECT_TRUE(qr.qr.startsWith("quillmar://login?token=")) << qr.qr.toStdString();
    const DesktopLogin login = run(signedOut.desktopQrWait(qr.secret));
    EXPECT_TRUE(login.done());
    // A missing token becomes an empty string, which the callers' next checks or requests turn
    // into a failure. The checks here are EXPECT_ ones because the ASSERT_ macros return without a
    // value and cannot be used in a function that returns a string.
    return login.token.value_or(QString());
}

// Gathers every event the link reports from now on, in the order of arrival. Call it before
// connect(), so that nothing is missed. The list belongs to the link: the reference must not be
// used once the link is destroyed.
QList<QJsonObject> &collect(RealtimeClient &link)
{
    auto *events = new QList<QJsonObject>;
    QObject::connect(
        &link, &RealtimeClient::events, &link, [events](const QJsonObject &event) { events->append(event); });
    // No context object is given here, since the link itself is what is going away. By the time
    // destroyed() is emitted the RealtimeClient part is already gone, so no further event can
    // reach the freed list.
    QObject::connect(&link, &QObject::destroyed, [events] { delete events; });
    return *events;
}

// Gives a copy of the earliest matching event, which stays valid when the list is cleared or
// grows, or nullopt when there is none. It scans from the start on each call, so waitUntil() can
// use it as a condition.
std::optional<QJsonObject> firstOf(
    const QList<QJsonObject> &events, const std::function<bool(const QJsonObject &)> &match)
{
    for (const QJsonObject &event : events) {
        if (match(event))
            return event;
    }
    return std::nullopt;
}

// Writes raw bytes to the service and reads the status of what comes back (0: closed without one).
int rawStatus(quint16 port, const QByteArray &bytes, QByteArray *body = nullptr)
{
    // The bytes go out exactly as given, which lets a test send requests that no proper HTTP
    // client would produce. A connection that cannot be made gives -1, apart from the 0 for an
    // answer without a status.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return -1;
    socket.write(bytes);
    QByteArray got;
    waitUntil(
        [&] {
            // The answer arrives in pieces, so each poll adds what has come and looks again. With
            // the blank line at 80 and a length of 20, it is complete at 80 + 4 + 20 = 104 bytes.
            // Without a full head or a length, only the end of the connection finishes it.
            got += socket.readAll();
            const qsizetype head = got.indexOf("\r\n\r\n");
            if (head < 0)
                return socket.state() != QAbstractSocket::ConnectedState;
            const qsizetype length = got.indexOf("Content-Length: ");
            if (length < 0)
                return socket.state() != QAbstractSocket::ConnectedState;
            // "Content-Length: " has 16 characters. Found at 40 with its line ending at 58, it
            // leaves 58 - 40 - 16 = 2 characters for the number, such as "25".
            const qint64 size = got.mid(length + 16, got.indexOf("\r\n", length) - length - 16).toLongLong();
            return got.size() >= head + 4 + size;
        },
        5s);
    if (!got.startsWith("HTTP/1.1 "))
        return 0;
    if (body)
        *body = got.mid(got.indexOf("\r\n\r\n") + 4);
    // "HTTP/1.1 " takes the first 9 characters, so the three that follow are the status: "HTTP/1.1
    // 404 Not Found" gives 404.
    return got.mid(9, 3).toInt();
}

} // namespace

TEST(DemoService, SignsInServesTheSampleChatsAndTheFriendAnswersLive)
{
    DemoProcess demo({QStringLiteral("--approve-after"), QStringLiteral("0.2")});
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    const QString token = signIn(demo);
    ASSERT_TRUE(token.startsWith("demo-login-"));
    // The terminal output comes through a pipe of its own, separate from the HTTP answer, so it
    // may arrive after the token does and has to be waited for.
    EXPECT_TRUE(demo.waitForOutput("QR sign-in approved"));
    ApiClient api(true, nullptr, tokenOf(token));

    const Me me = run(api.startSession());
    EXPECT_TRUE(me.profileComplete);
    EXPECT_FALSE(me.needsPhone);
    EXPECT_EQ(run(api.getMe()).id, me.id);

    // About forty chats, of every kind the client shows, each with a last message.
    const QList<Chat> chats = run(api.listChats());
    EXPECT_GE(chats.size(), 35);
    // Each chat adds one word for what it is and one for each flag it has. Notes and bot chats are
    // picked out before the plain type is used. Comparing whole sets below fails on a kind that is
    // missing and equally on a type that is not expected.
    QSet<QString> kinds;
    for (const Chat &chat : chats) {
        EXPECT_TRUE(chat.lastMessage) << chat.id;
        EXPECT_GE(chat.lastSeq, 1);
        if (chat.notes)
            kinds << "notes";
        else if (chat.peer && chat.peer->isBot)
            kinds << "bot";
        else
            kinds << chat.type;
        if (chat.archived)
            kinds << "archived";
        if (chat.mutedUntil)
            kinds << "muted";
        if (chat.pinned)
            kinds << "pinned";
        if (chat.unreadCount > 0)
            kinds << "unread";
        if (chat.markedUnread)
            kinds << "marked unread";
        if (chat.photoUrl)
            kinds << "photo";
    }
    EXPECT_EQ(kinds,
        (QSet<QString>{"notes", "bot", "private", "group", "channel", "archived", "muted", "pinned", "unread",
            "marked unread", "photo"}));

    // History by key: the newest page, then the page below it, without gaps or overlap.
    const Chat friendChat
        = *std::find_if(chats.begin(), chats.end(), [](const Chat &c) { return c.id == kFriendChat; });
    EXPECT_GE(friendChat.lastSeq, 200);
    const QList<ChatMessage> newest = run(api.getMessages(kFriendChat, 50));
    ASSERT_EQ(newest.size(), 50);
    EXPECT_EQ(newest.last().seq, friendChat.lastSeq);
    // The upper bound is exclusive. With a last seq of 200 the newest page is 151 to 200, and
    // asking below 151 gives 101 to 150.
    const QList<ChatMessage> below = run(api.getMessages(kFriendChat, 50, std::nullopt, newest.first().seq));
    ASSERT_EQ(below.size(), 50);
    EXPECT_EQ(*below.last().seq + 1, *newest.first().seq);
    // The lower bound is exclusive too, and the page starts right above it instead of at the
    // newest message: ten after 101 are 102 to 111.
    const QList<ChatMessage> after = run(api.getMessages(kFriendChat, 10, *below.first().seq));
    ASSERT_EQ(after.size(), 10);
    EXPECT_EQ(*after.first().seq, *below.first().seq + 1);

    // The friend's photo is a picture served at the address the record gives.
    QTemporaryDir folder;
    ASSERT_TRUE(friendChat.photoUrl);
    run(api.download(*friendChat.photoUrl, folder.filePath("friend.jpg"), {}, {}));
    EXPECT_EQ(QImage(folder.filePath("friend.jpg")).size(), QSize(320, 320));

    // Sending over the realtime link: the ack, then the friend types, reads and answers.
    RealtimeClient link([token](bool) -> QCoro::Task<QString> { co_return token; });
    // The collector is attached before the link connects, so that the list holds everything from
    // the first event on.
    QList<QJsonObject> &events = collect(link);
    link.connect();
    ASSERT_TRUE(waitUntil([&] { return link.status() == ConnectionStatus::online; }, 5s));
    ASSERT_TRUE(link.send(QJsonObject{
        {"type", "send"}, {"chat_id", kFriendChat}, {"client_msg_id", "test-1"}, {"text", "Hello from the test 👋"}}));
    const auto answer = [&](const QJsonObject &e) {
        return e.value("type") == "message" && e.value("message")["sender_id"].toInteger() == kFriend;
    };
    // The answer is the last step of the friend's reaction. Once it is here, the ack, the typing
    // and the read events must already be in the list, so they are looked up below without
    // waiting.
    ASSERT_TRUE(waitUntil([&] { return firstOf(events, answer).has_value(); }, 6s));
    const auto ack = firstOf(events, [](const QJsonObject &e) { return e.value("type") == "ack"; });
    ASSERT_TRUE(ack);
    const ChatMessage sent = ChatMessage::fromServiceJson(ack->value("message").toObject());
    EXPECT_EQ(sent.clientMsgId, "test-1");
    EXPECT_EQ(sent.senderId, me.id);
    EXPECT_EQ(sent.seq, friendChat.lastSeq + 1);
    EXPECT_TRUE(firstOf(events,
        [](const QJsonObject &e) { return e.value("type") == "typing" && e.value("user_id").toInteger() == kFriend; }));
    EXPECT_TRUE(firstOf(events, [&](const QJsonObject &e) {
        return e.value("type") == "read" && e.value("user_id").toInteger() == kFriend
            && e.value("seq").toInteger() == *sent.seq;
    }));
    const ChatMessage reply = ChatMessage::fromServiceJson(firstOf(events, answer)->value("message").toObject());
    EXPECT_EQ(reply.seq, *sent.seq + 1);
    EXPECT_FALSE(reply.text.isEmpty());

    // The same message sent again is the one stored, not a second one.
    events.clear();
    // The repeated client_msg_id is what marks this as the same message. If the first was stored
    // as 201 and the answer as 202, a second copy would become 203, while the ack has to name 201
    // again. The list was emptied first, so the old ack cannot be mistaken for the new one.
    ASSERT_TRUE(link.send(QJsonObject{
        {"type", "send"}, {"chat_id", kFriendChat}, {"client_msg_id", "test-1"}, {"text", "Hello from the test 👋"}}));
    ASSERT_TRUE(waitUntil(
        [&] { return firstOf(events, [](const QJsonObject &e) { return e.value("type") == "ack"; }).has_value(); },
        3s));
    EXPECT_EQ(firstOf(events, [](const QJsonObject &e) { return e.value("type") == "ack"; })
                  ->value("message")["seq"]
                  .toInteger(),
        *sent.seq);

    // Reading moves the user's mark: the chat counts no unread message after it.
    ASSERT_TRUE(link.send(QJsonObject{{"type", "read"}, {"chat_id", kFriendChat}, {"seq", *reply.seq}}));
    // The mark is watched by asking for the chat afresh on each poll, which shows the state the
    // service keeps and not just what the link reported.
    EXPECT_TRUE(waitUntil([&] { return run(api.getChat(kFriendChat)).myLastReadSeq == *reply.seq; }, 3s));
    const Chat after2 = run(api.getChat(kFriendChat));
    EXPECT_EQ(after2.unreadCount, 0);
    EXPECT_EQ(after2.lastSeq, *reply.seq);
    // The friend's mark stays at the message it read, one below its own reply; answering does not
    // move it.
    EXPECT_EQ(after2.peerLastReadSeq, *sent.seq);
    link.dispose();
}

TEST(DemoService, EnterApprovesTheSignInRoadAskedForLast)
{
    // With --approve-after 0 nothing is approved until Enter comes on the terminal.
    DemoProcess demo({QStringLiteral("--approve-after"), QStringLiteral("0")});
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    qputenv("QUILLMAR_API_BASE", demo.baseUrl.toUtf8());
    ApiClient signedOut(true, nullptr, tokenOf(std::nullopt));

    // The desktop shows a QR code, then leaves it for the code road.
    const DesktopQr left = run(signedOut.desktopQrStart(QStringLiteral("Test box")));
    // Waiting for this line makes sure the QR request is the earlier of the two before the code is
    // asked for, because Enter acts on the latest request.
    EXPECT_TRUE(demo.waitForOutput("press Enter to approve it"));
    const QString requestId
        = run(signedOut.desktopCodeSend(QStringLiteral("+1 000 555 0100"), QStringLiteral("Test box")));
    EXPECT_TRUE(demo.waitForOutput("press Enter to have it sent"));
    // Gives the error code of a refused sign-in, or the word "taken" when the code was accepted,
    // so a failed comparison says plainly what happened.
    const auto codeRefused = [&](const QString &code) {
        try {
            run(signedOut.desktopCodeSignIn(requestId, code));
        } catch (const ApiException &error) {
            return error.code;
        }
        return QStringLiteral("taken");
    };
    EXPECT_EQ(codeRefused(QStringLiteral("00000")), "code_invalid"); // nothing was sent yet

    // Enter sends the code, printed on the terminal, and approves no QR code; a wrong code is refused.
    demo.process.write("\n");
    ASSERT_TRUE(demo.waitForOutput("Your Quillmar sign-in code: "));
    EXPECT_FALSE(demo.out.contains("QR sign-in approved")) << demo.out.toStdString();
    // captured(1) is the five digits alone. It is empty when the line does not match, which the
    // size check below turns into a failure that shows the output.
    const QString code = QRegularExpression(QStringLiteral("sign-in code: (\\d{5})")).match(demo.out).captured(1);
    ASSERT_EQ(code.size(), 5) << demo.out.toStdString();
    // The wrong code must differ from the real one: "12345" is tried unless that is the code, and
    // then "54321". The wrong try does not use up the request, since the right code is accepted
    // for the same requestId afterwards.
    EXPECT_EQ(codeRefused(code == QLatin1String("12345") ? QStringLiteral("54321") : QStringLiteral("12345")),
        "code_invalid");
    const DesktopLogin byCode = run(signedOut.desktopCodeSignIn(requestId, code));
    ASSERT_TRUE(byCode.token);

    // Back on the QR step (a new QR code) Enter approves the QR code.
    const DesktopQr qr = run(signedOut.desktopQrStart(QStringLiteral("Test box")));
    EXPECT_NE(qr.secret, left.secret);
    // The QR start was answered before this is written, so the new QR request is already the
    // latest one when Enter arrives.
    demo.process.write("\n");
    const DesktopLogin byQr = run(signedOut.desktopQrWait(qr.secret));
    EXPECT_TRUE(byQr.done());
    ASSERT_TRUE(byQr.token);
    EXPECT_NE(*byCode.token, *byQr.token);
    // Each login works, and a code serves once.
    for (const QString &token : {*byQr.token, *byCode.token}) {
        ApiClient api(true, nullptr, tokenOf(token));
        EXPECT_GE(run(api.listChats()).size(), 35);
    }
    // The request is spent by the successful sign-in, so even the right code now gets
    // "code_expired" and not the "code_invalid" of a wrong one.
    EXPECT_EQ(codeRefused(code), "code_expired");
}

TEST(DemoService, ChatChangesAreKeptAndReachTheOtherDevices)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    const QString token = signIn(demo);
    ApiClient api(true, nullptr, tokenOf(token));
    // Signed in with the same token, this link stands for another device of the user. The changes
    // are made over HTTP through `api`, and their events are expected here.
    RealtimeClient other([token](bool) -> QCoro::Task<QString> { co_return token; });
    QList<QJsonObject> &events = collect(other);
    other.connect();
    ASSERT_TRUE(waitUntil([&] { return other.status() == ConnectionStatus::online; }, 5s));
    // Looks through everything received since the link was made, because the list is not cleared
    // in this test. An event type heard once would satisfy a later call at once, so each type is
    // asked for a single time.
    const auto heard = [&](const QString &type) {
        return waitUntil(
            [&] { return firstOf(events, [&](const QJsonObject &e) { return e.value("type") == type; }).has_value(); },
            3s);
    };

    const Chat archived = run(api.setChatFlags(kFriendChat, ChatFlags().withArchived(true).withPinned(false)));
    EXPECT_TRUE(archived.archived);
    EXPECT_FALSE(archived.pinned);
    EXPECT_TRUE(heard("chat_updated"));
    EXPECT_TRUE(run(api.getChat(kFriendChat)).archived);

    const Chat muted = run(api.mute(kFriendChat, true, 8));
    ASSERT_TRUE(muted.mutedUntil);
    EXPECT_FALSE(run(api.mute(kFriendChat, false, std::nullopt)).mutedUntil);
    const MutedChats many = run(api.muteMany({3, 4, 999}, true, std::nullopt));
    // An id the service does not know is left out of the answer and does not make the whole call
    // fail: 999 goes, 3 and 4 stay. The folder below is treated in the same way.
    EXPECT_EQ(many.chatIds, (QList<qint64>{3, 4}));
    EXPECT_TRUE(heard("chats_muted"));

    ChatFolder folder;
    folder.id = 0;
    folder.name = QStringLiteral("Tested");
    folder.chatIds = {2, 3, 999};
    const QList<ChatFolder> saved = run(api.setFolders({folder}));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].name, "Tested");
    EXPECT_EQ(saved[0].chatIds, (QList<qint64>{2, 3}));
    EXPECT_TRUE(heard("folders"));
    EXPECT_EQ(run(api.folders()).size(), 1);

    // Clearing the history empties the user's copy; what comes after it is there again.
    const qint64 before = run(api.getChat(3)).lastSeq;
    run(api.clearChat(3, false));
    EXPECT_TRUE(heard("chat_cleared"));
    const Chat cleared = run(api.getChat(3));
    // The mark is the last seq at the time of clearing, and only messages above it are shown. With
    // 40 before, the mark is 40, and the next message gets a higher seq and is the only one in the
    // page.
    EXPECT_EQ(cleared.clearedSeq, before);
    EXPECT_FALSE(cleared.lastMessage);
    EXPECT_EQ(cleared.unreadCount, 0);
    EXPECT_TRUE(run(api.getMessages(3, 50)).isEmpty());
    ASSERT_TRUE(other.send(QJsonObject{{"type", "send"}, {"chat_id", 3}, {"client_msg_id", "after-clear"}, {"text", "Hi"}}));
    // The ack comes once the message is stored, so the history is not asked for before then.
    EXPECT_TRUE(heard("ack"));
    EXPECT_EQ(run(api.getMessages(3, 50)).size(), 1);

    // Leaving a group and deleting a chat for oneself take them out of the list and its folders.
    run(api.leaveGroup(21));
    // The second argument decides what becomes of the chat: chat 3 was cleared with false and is
    // still listed, while chat 2 is cleared with true and leaves the list.
    run(api.clearChat(2, true));
    EXPECT_TRUE(heard("chat_removed"));
    QSet<qint64> listed;
    for (const Chat &chat : run(api.listChats()))
        listed.insert(chat.id);
    EXPECT_FALSE(listed.contains(21));
    EXPECT_FALSE(listed.contains(2));
    EXPECT_TRUE(listed.contains(3));
    // The folder was saved with chats 2 and 3, so deleting chat 2 has to leave just 3 in it.
    EXPECT_EQ(run(api.folders()).value(0).chatIds, QList<qint64>{3});
    try {
        run(api.leaveGroup(3));
        // Reached only when the call did not throw. ADD_FAILURE records the failure without
        // throwing, so the catch below does not swallow it.
        ADD_FAILURE() << "a private chat was left";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.status, 400);
    }
    other.dispose();
}

TEST(DemoService, KeepsUploadsAndServesThemWholeAndByRange)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signIn(demo)));
    QTemporaryDir folder;

    // A small photo goes up in one request, a big file in pieces.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(folder.filePath("small.png")));
    // 4 MiB and 123 bytes are 4194427, so the data does not end on a whole mebibyte and the short
    // tail has to survive as well.
    QByteArray big(4 * 1024 * 1024 + 123, Qt::Uninitialized);
    // The pattern repeats every 251 bytes, which does not divide a mebibyte: 1048576 leaves 149. A
    // piece that is lost, swapped or written at the wrong mebibyte therefore changes the bytes and
    // is noticed.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 % 251);
    QFile bigFile(folder.filePath("big.bin"));
    ASSERT_TRUE(bigFile.open(QIODevice::WriteOnly));
    bigFile.write(big);
    bigFile.close();

    const MediaInfo photo = run(api.uploadMedia("photo", folder.filePath("small.png"), "small.png", "image/png"));
    EXPECT_EQ(photo.width, 64);
    EXPECT_EQ(photo.height, 48);
    EXPECT_EQ(photo.name, "small.png");
    const MediaInfo file
        = run(api.uploadMedia("file", folder.filePath("big.bin"), "big.bin", "application/octet-stream"));
    EXPECT_EQ(file.size, big.size());

    run(api.download(photo.url(), folder.filePath("photo.png"), {}, {}));
    // PNG keeps pixels exactly, so the colour can be compared for equality, which a JPEG would not
    // allow.
    EXPECT_EQ(QImage(folder.filePath("photo.png")).pixelColor(5, 5), QColor(Qt::darkCyan));
    // A download broken off after its first megabyte continues from there.
    QFile part(folder.filePath("copy.bin.part"));
    // The download to "copy.bin" looks for its broken-off beginning under the same name with
    // ".part" added. The file is closed before the download so that all of its bytes are on disk.
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(big.left(1024 * 1024));
    part.close();
    QStringList notes;
    run(api.download(file.url(), folder.filePath("copy.bin"), {}, [&](const QString &note) { notes << note; }));
    // A download begun again from zero would yield the same file, so the note is what proves the
    // continuation: a 206 answer starting at 1048576, the size of the part already there.
    EXPECT_TRUE(notes.contains("headers 206 from 1048576")) << notes.join(" | ").toStdString();
    QFile copy(folder.filePath("copy.bin"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both arrays, over 4 MiB each, on a
    // mismatch.
    EXPECT_TRUE(copy.readAll() == big);

    // The upload can be sent as a message; an unknown media id cannot.
    const ChatMessage message = run(api.sendMessage(kFriendChat, "with-photo", std::nullopt, photo.id));
    ASSERT_TRUE(message.media);
    EXPECT_EQ(message.media->id, photo.id);
    try {
        run(api.sendMessage(kFriendChat, "with-nothing", std::nullopt, QStringLiteral("no-such-media")));
        ADD_FAILURE() << "an unknown media id was taken";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.code, "invalid_media");
    }
}

TEST(DemoService, AnswersMalformedRequestsAndStaysUp)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    // The header ends with its own line break, so a row that adds it needs just one more "\r\n" to
    // close the head.
    const QByteArray login = "Authorization: Bearer " + signIn(demo).toLatin1() + "\r\n";
    struct Row {
        const char *what;
        QByteArray bytes;
        int status;
        const char *error = "not_found"; // with 404
    };
    // Each row is sent on a connection of its own. Lengths are counted by hand: {"pinned":"yes"}
    // is 16 bytes, and the Content-Length must be changed along with the body. The row with 70 KiB
    // of header has no closing blank line, so its 431 has to come before the head is complete.
    // Status 0 means the connection ended without an HTTP answer.
    const QList<Row> rows{
        {"an unknown route", "GET /v1/no/such/thing HTTP/1.1\r\nHost: x\r\n" + login + "\r\n", 404},
        {"an unknown route under a known one", "GET /v1/chats/2/nothing?x=1 HTTP/1.1\r\n" + login + "\r\n", 404},
        {"a path outside the API", "GET /index.html HTTP/1.1\r\n\r\n", 404},
        {"a chat that is not there", "GET /v1/chats/123456 HTTP/1.1\r\n" + login + "\r\n", 404, "chat_not_found"},
        {"a page asked for with words", "GET /v1/chats/2/messages?limit=many HTTP/1.1\r\n" + login + "\r\n", 400},
        {"a download from beyond the end",
            "GET /v1/media/photo-1 HTTP/1.1\r\nRange: bytes=99999999-\r\n" + login + "\r\n", 416},
        {"flags that are not true or false",
            "PUT /v1/chats/2/flags HTTP/1.1\r\nContent-Length: 16\r\n" + login + "\r\n{\"pinned\":\"yes\"}", 400},
        {"a request line of nonsense", "NONSENSE\r\n\r\n", 404},
        {"no login", "GET /v1/chats HTTP/1.1\r\n\r\n", 401},
        {"a login the service never gave", "GET /v1/chats HTTP/1.1\r\nAuthorization: Bearer demo-login-forged\r\n\r\n",
            401},
        {"a body that is not JSON", "POST /v1/desktop/qr/wait HTTP/1.1\r\nContent-Length: 5\r\n\r\n{{{{{", 200},
        {"a body of the wrong type", "POST /v1/desktop/code/sign_in HTTP/1.1\r\nContent-Length: 4\r\n\r\nnull", 400},
        {"a negative length", "POST /v1/desktop/code HTTP/1.1\r\nContent-Length: -9\r\n\r\n", 400},
        {"a chunk size of letters", "POST /v1/debug/log HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n\r\n", 200},
        {"a head that never ends", "GET /v1/chats HTTP/1.1\r\nX: " + QByteArray(70 * 1024, 'a'), 431},
        {"a WebSocket upgrade without its headers", "GET /v1/ws HTTP/1.1\r\n\r\n", 0},
        {"an unknown route with a token in it",
            "GET /v1/desktop/qr/0123456789abcdef0123456789abcdef/peek HTTP/1.1\r\n" + login + "\r\n", 404},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QByteArray body;
        EXPECT_EQ(rawStatus(demo.port(), row.bytes, &body), row.status) << body.toStdString();
        if (row.status == 404) {
            // The status alone does not tell an unknown route from an unknown chat; the error in
            // the body does, with "not_found" for the one and "chat_not_found" for the other.
            EXPECT_EQ(QJsonDocument::fromJson(body).object().value("error").toString(), row.error);
        }
        // Checked after each row, so that a crash is reported with the request that caused it and
        // the remaining rows are not sent to a dead process.
        ASSERT_TRUE(demo.running()) << demo.err.toStdString();
    }
    // Unknown operations are noted for the person running it.
    EXPECT_TRUE(demo.waitForOutput("no such operation: GET /v1/no/such/thing"));
    // The long part of the path is shown as "…". Waiting for this line first makes the check below
    // meaningful, since it then looks at output in which the request has already been noted.
    EXPECT_TRUE(demo.waitForOutput("no such operation: GET /v1/desktop/qr/…/peek"));
    EXPECT_FALSE(demo.err.contains("0123456789abcdef")) << demo.err.toStdString();
    // And it still answers a good request.
    EXPECT_EQ(rawStatus(demo.port(), "GET /v1/auth/options HTTP/1.1\r\n\r\n"), 200);
}

TEST(DemoService, RefusesBadFramesAndStrangeLoginsOnTheRealtimeLink)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    const QString token = signIn(demo);
    const QUrl address(QString(demo.baseUrl).replace("http://", "ws://") + "/v1/ws");

    // A bare WebSocket, so that a test can send frames of any shape. The handlers write to this
    // object through the captured pointer, so it has to stay where it was made. Its fields fill
    // while waitUntil() processes events.
    struct Socket {
        QWebSocket ws;
        QStringList got;
        bool closed = false;
        explicit Socket(const QUrl &url)
        {
            QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString &text) { got << text; });
            QObject::connect(&ws, &QWebSocket::disconnected, [this] { closed = true; });
            ws.open(url);
        }
    };

    // Before "auth" nothing is answered; a login the service never gave is refused and closed.
    Socket stranger(address);
    ASSERT_TRUE(waitUntil([&] { return stranger.ws.state() == QAbstractSocket::ConnectedState; }, 5s));
    for (const QString &frame : {QStringLiteral("not json"), QStringLiteral("[1,2]"),
             QStringLiteral("{\"type\":\"ping\"}"), QStringLiteral("{\"type\":\"send\",\"chat_id\":2,\"text\":\"x\"}")})
        stranger.ws.sendTextMessage(frame);
    stranger.ws.sendTextMessage(R"({"type":"auth","token":"demo-login-forged"})");
    ASSERT_TRUE(waitUntil([&] { return stranger.closed; }, 5s));
    // The whole list is compared, so an answer to any of the four earlier frames would show up
    // here. QJsonObject writes its keys in alphabetical order, and the expected texts in this test
    // have to keep that order.
    EXPECT_EQ(stranger.got, QStringList{R"({"error":"invalid_token","type":"error"})"});
    EXPECT_EQ(int(stranger.ws.closeCode()), RealtimeClient::kCloseTokenExpired);

    // Signed in, a bad frame is refused with the client's reference, or ignored; the link lives on.
    Socket user(address);
    ASSERT_TRUE(waitUntil([&] { return user.ws.state() == QAbstractSocket::ConnectedState; }, 5s));
    user.ws.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{"type", "auth"}, {"token", token}}).toJson()));
    ASSERT_TRUE(waitUntil([&] { return user.got.contains(R"({"type":"ready"})"); }, 5s));
    struct Bad {
        const char *frame;
        const char *answer; // null: nothing comes back
    };
    // An error to a "send" carries the frame's client_msg_id as "ref". An id that is not a string,
    // like the 7 here, comes back as an empty "ref". Text made of spaces alone counts as empty.
    const QList<Bad> bad{
        {R"({"type":"send","chat_id":999999,"client_msg_id":"m1","text":"x"})",
            R"({"error":"chat_not_found","ref":"m1","type":"error"})"},
        {R"({"type":"send","chat_id":2,"client_msg_id":7,"text":"x"})",
            R"({"error":"bad_request","ref":"","type":"error"})"},
        {R"({"type":"send","chat_id":2,"client_msg_id":"m2","text":"   "})",
            R"({"error":"empty_message","ref":"m2","type":"error"})"},
        {R"({"type":"send","chat_id":34,"client_msg_id":"m3","text":"hi"})",
            R"({"error":"admins_only","ref":"m3","type":"error"})"},
        {R"({"type":"read","chat_id":2,"seq":"lots"})", nullptr},
        {R"({"type":"read","chat_id":"two","seq":1})", nullptr},
        {R"({"type":"whatever"})", nullptr},
        {"\xff\xfe not text", nullptr},
    };
    for (const Bad &row : bad) {
        SCOPED_TRACE(row.frame);
        user.got.clear();
        // fromUtf8() puts replacement characters in place of bytes that are not UTF-8, so the last
        // row reaches the service as valid text that is not JSON.
        user.ws.sendTextMessage(QString::fromUtf8(row.frame));
        // Frames on one link are handled in order, so the "pong" shows that the bad frame has been
        // dealt with. Whatever came before it is the full answer to that frame, and a silent
        // refusal can be checked without a fixed delay.
        user.ws.sendTextMessage(R"({"type":"ping"})");
        ASSERT_TRUE(waitUntil([&] { return user.got.contains(R"({"type":"pong"})"); }, 3s)) << demo.err.toStdString();
        user.got.removeAll(R"({"type":"pong"})");
        EXPECT_EQ(user.got, row.answer ? QStringList{row.answer} : QStringList{});
    }
    EXPECT_FALSE(user.closed);
    EXPECT_TRUE(demo.running());
}

TEST(DemoService, ServesASeedFileAndStopsOnASeedOfTheWrongShape)
{
    QTemporaryDir folder;
    // Writes the text to a file of its own, seed-1.json, seed-2.json and so on, and returns the
    // path. The QFile is closed as the lambda returns, so the content is on disk before the
    // service starts to read it.
    const auto seedFile = [&](const QByteArray &text) {
        static int count = 0;
        const QString path = folder.filePath(QStringLiteral("seed-%1.json").arg(++count));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    };
    const QByteArray me = R"("me": {"id": 1, "name": "Sam Example"})";

    // A small world of its own: one group whose history is made from its pool.
    {
        DemoProcess demo({"--seed", seedFile("{" + me + R"(, "people": [{"id": 2, "name": "Kai"}],
            "pools": {"p": ["one", "two"]},
            "chats": [{"id": 5, "type": "group", "title": "Tiny", "members": [2], "count": 30, "pools": ["p"], "unread": 4}]})")});
        ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
        ApiClient api(true, nullptr, tokenOf(signIn(demo)));
        const QList<Chat> chats = run(api.listChats());
        ASSERT_EQ(chats.size(), 1);
        EXPECT_EQ(chats[0].title, "Tiny");
        EXPECT_EQ(chats[0].lastSeq, 30);
        EXPECT_EQ(chats[0].unreadCount, 4);
        // The limit of 200 is well above the 30 messages asked for in the seed, so the page is the
        // whole history, made by using the pool's two lines over and over.
        EXPECT_EQ(run(api.getMessages(5, 200)).size(), 30);
    }

    struct Row {
        QByteArray seed;
        const char *place;
    };
    // Each seed is wrong in one place, and `place` is the path the service has to name: pools.p[0]
    // for a number where a line belongs, chats[0].peer for person 9 who is not among the people,
    // chats[0].pools for ten messages with no pool to make them from.
    const QList<Row> rows{
        {"not json at all", "not JSON"},
        {"[]", "seed: an object is expected"},
        {"{" + me + R"(, "pools": {"p": [1]}})", "pools.p[0]"},
        {"{" + me + R"(, "pools": {}, "chats": [{"id": 3, "type": "private", "peer": 9}]})", "chats[0].peer"},
        {"{" + me
                + R"(, "pools": {}, "people": [{"id": 2, "name": "Kai"}], "chats": [{"id": 3, "type": "group", "title": "G"}]})",
            "chats[0].members"},
        {"{" + me
                + R"(, "pools": {}, "people": [{"id": 2, "name": "Kai"}], "chats": [{"id": 3, "type": "private", "peer": 2, "count": 10}]})",
            "chats[0].pools"},
        {"{" + me + R"(, "pools": {}, "chats": [{"id": 3, "type": "forum"}]})", "chats[0].type"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.place);
        DemoProcess demo({"--seed", seedFile(row.seed)});
        // The process may already have ended while the constructor waited for its first line, and
        // waitForFinished() returns false for a process that is not running. The state is
        // therefore looked at first.
        ASSERT_TRUE(demo.process.state() == QProcess::NotRunning || demo.process.waitForFinished(10000));
        // Takes what the constructor's handler has not read yet. Reading empties the buffer, so no
        // text is added twice.
        demo.err += QString::fromUtf8(demo.process.readAllStandardError());
        EXPECT_EQ(demo.process.exitCode(), 2);
        EXPECT_TRUE(demo.baseUrl.isEmpty());
        EXPECT_TRUE(demo.err.contains(QLatin1String(row.place))) << demo.err.toStdString();
    }
}

TEST(DemoService, ServesCustomEmojiAndMessagesWithEveryKindOfEntity)
{
    DemoProcess demo({QStringLiteral("--approve-after"), QStringLiteral("0.2")});
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    const QString token = signIn(demo);
    ApiClient api(true, nullptr, tokenOf(token));

    // The notes chat's messages carry every kind of entity the client draws, each inside its text.
    const QList<ChatMessage> notes = run(api.getMessages(1, 50));
    QSet<QString> types;
    QSet<QString> emojiIds;
    for (const ChatMessage &message : notes) {
        // A message without extra data stands in as an empty object here, so plain messages go
        // through the same path and add no types.
        const QList<TextEntity> entities = TextEntity::listFrom(message.extra.value_or(QJsonObject()).value("entities"));
        for (const TextEntity &entity : entities) {
            types << entity.type;
            // An entity may end exactly at the end of the text: offset 3 and length 4 fit a text
            // of 7. The size is counted in UTF-16 units, in which an emoji such as 👋 takes two.
            EXPECT_TRUE(entity.offset >= 0 && entity.length >= 1 && entity.offset + entity.length <= message.text.size())
                << message.text.toStdString() << " " << entity.type.toStdString();
            if (entity.customEmojiId)
                emojiIds << *entity.customEmojiId;
        }
    }
    EXPECT_EQ(types, (QSet<QString>{"bold", "italic", "underline", "strikethrough", "spoiler", "code", "pre",
                                    "text_link", "blockquote", "expandable_blockquote", "custom_emoji",
                                    "phone_number", "hashtag", "cashtag", "text_mention"}));

    // The custom emoji they use: two animations and two pictures; an unknown id has no entry.
    QStringList ids = emojiIds.values();
    // A QSet has no fixed order, so sorting makes the request the same on each run.
    ids.sort();
    const QList<QJsonObject> infos = run(api.customEmoji(ids));
    ASSERT_EQ(infos.size(), 4);
    int animated = 0;
    for (const QJsonObject &info : infos) {
        // Fetched as the client does: a plain GET without sign-in.
        const std::optional<QByteArray> file = run(api.customEmojiFile(info.value("url").toString()));
        ASSERT_TRUE(file) << info.value("id").toString().toStdString();
        if (info.value("format") == "tgs") {
            ++animated;
            EXPECT_LE(file->size(), 524288);
            EXPECT_TRUE(LottieAnimation::decodes(*file));
        } else {
            EXPECT_FALSE(QImage::fromData(*file).isNull());
        }
    }
    // With four entries in all, two animations mean that the other two went through the picture
    // check.
    EXPECT_EQ(animated, 2);
}

TEST(DemoService, PagesHistoryBothWaysAroundASeqAndAJumpReachesAnOldMessage)
{
    DemoProcess demo({QStringLiteral("--approve-after"), QStringLiteral("0.05")});
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    const QString token = signIn(demo);
    ApiClient api(true, nullptr, tokenOf(token));
    run(api.startSession());
    // A message without a seq becomes 0. As seqs start at 1, it can match no expected span and
    // shows up in the comparison.
    auto seqs = [](const QList<ChatMessage> &page) {
        QList<qint64> out;
        for (const ChatMessage &m : page)
            out.append(m.seq.value_or(0));
        return out;
    };
    // Both ends are included: span(3, 5) is 3, 4, 5.
    auto span = [](qint64 from, qint64 to) {
        QList<qint64> out;
        for (qint64 seq = from; seq <= to; ++seq)
            out.append(seq);
        return out;
    };
    // Every seeded chat with more than a page of history.
    int long_ = 0;
    for (const Chat &chat : run(api.listChats())) {
        // At 120 messages the middle is 60, and the pages of 50 around it are 10 to 59 and 61 to
        // 110. Both lie inside the history, so full pages can be expected on either side.
        if (chat.lastSeq < 120)
            continue;
        ++long_;
        const qint64 mid = chat.lastSeq / 2;
        EXPECT_EQ(seqs(run(api.getMessages(chat.id, 50, std::nullopt, mid))), span(mid - 50, mid - 1)) << chat.id;
        EXPECT_EQ(seqs(run(api.getMessages(chat.id, 50, mid))), span(mid + 1, mid + 50)) << chat.id;
        // Neither bound is part of the answer: between 60 and 70 lie 61 to 69, nine messages
        // although 50 are allowed.
        EXPECT_EQ(seqs(run(api.getMessages(chat.id, 50, mid, mid + 10))), span(mid + 1, mid + 9))
            << "both bounds: the messages between them";
        EXPECT_EQ(seqs(run(api.getMessages(chat.id, 50))).last(), chat.lastSeq);

        // A jump to seq 3 pages down from the newest page, older page by older page.
        QList<qint64> got = seqs(run(api.getMessages(chat.id, 60)));
        int pages = 0;
        // With 200 messages the first page is 141 to 200, and the older ones are 91 to 140, 41 to
        // 90 and 1 to 40, which holds seq 3. The limit of 40 pages ends the loop if the service
        // kept returning pages that lead no further down.
        while (!got.contains(3) && pages < 40) {
            const QList<qint64> older = seqs(run(api.getMessages(chat.id, 50, std::nullopt, got.first())));
            ASSERT_FALSE(older.isEmpty()) << chat.id;
            // The older page goes in front, which keeps the list ascending and its first entry the
            // bound for the next request.
            got = older + got;
            ++pages;
        }
        EXPECT_TRUE(got.contains(3)) << chat.id;
        EXPECT_EQ(got, span(1, chat.lastSeq)) << "no gaps, no repeats";
    }
    // Makes sure that the checks above ran on several chats and did not pass because every chat
    // was skipped.
    EXPECT_GE(long_, 5);
}

TEST(DemoService, ItsLogTellsThisMachineWhatArrivedWithoutCredentials)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    const QString token = signIn(demo);
    QWebSocket ws;
    ws.open(QUrl(QString(demo.baseUrl).replace("http://", "ws://") + "/v1/ws"));
    ASSERT_TRUE(waitUntil([&] { return ws.state() == QAbstractSocket::ConnectedState; }, 5s));
    ws.sendTextMessage(QStringLiteral(R"({"type":"auth","token":"%1"})").arg(token));
    // Sent without waiting for "ready": frames on one link arrive in order, so the service has
    // handled the login before it comes to this one.
    ws.sendTextMessage(R"({"type":"send","chat_id":2,"client_msg_id":"log-1","text":"Hello, log"})");

    QByteArray body;
    QJsonArray entries;
    ASSERT_TRUE(waitUntil(
        [&] {
            // rawStatus() leaves the body alone when no HTTP answer comes, so without this the
            // text of an earlier poll would remain.
            body.clear();
            if (rawStatus(demo.port(), "GET /_demo/log HTTP/1.1\r\nHost: x\r\n\r\n", &body) != 200)
                return false;
            entries = QJsonDocument::fromJson(body).object().value("entries").toArray();
            return body.contains("Hello, log");
        },
        5s))
        << body.toStdString();
    // The sign-in's requests and both frames, in order; the token nowhere.
    QStringList seen;
    // Each entry becomes a short line, "frame send" for a frame or "POST /v1/desktop/qr" for a
    // request, so that order and presence can be checked on plain strings.
    for (const QJsonValue &entry : std::as_const(entries)) {
        const QJsonObject e = entry.toObject();
        seen << (e.value("kind").toString() == "frame" ? "frame " + e.value("frame").toObject().value("type").toString()
                                                       : e.value("method").toString() + " " + e.value("path").toString());
    }
    EXPECT_TRUE(seen.contains("POST /v1/desktop/qr")) << seen.join(", ").toStdString();
    ASSERT_GE(seen.size(), 2);
    // The log was read at least once before these lines are compared, so the two frames can be
    // last only if those reads leave no entries.
    EXPECT_EQ(seen.mid(seen.size() - 2), QStringList({"frame auth", "frame send"}));
    // The raw answer is searched, not the parsed entries, so the token would be found in whichever
    // field it stood.
    EXPECT_FALSE(body.contains(token.toUtf8()));
    EXPECT_FALSE(seen.contains("GET /_demo/log")) << "reading the log is not logged";

    // The log is read, never written.
    EXPECT_EQ(rawStatus(demo.port(), "POST /_demo/log HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"), 405);
}

TEST(DemoService, OnlyALoopbackPeerMayReadItsLog)
{
    const struct {
        const char *address;
        bool allowed;
    } cases[] = {
        {"127.0.0.1", true}, {"127.45.0.9", true}, {"::1", true}, {"::ffff:127.0.0.1", true},
        {"10.0.0.7", false}, {"192.168.1.4", false}, {"::ffff:10.0.0.7", false}, {"fe80::1", false},
        {"0.0.0.0", false}, {"::", false}, {"128.0.0.1", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(demo::DemoService::isControlPeer(QHostAddress(QString::fromLatin1(c.address))), c.allowed) << c.address;
    // A default-made QHostAddress is null, as when the peer is not known, and is refused too.
    EXPECT_FALSE(demo::DemoService::isControlPeer(QHostAddress()));
}
