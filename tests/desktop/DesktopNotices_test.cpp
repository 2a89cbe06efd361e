// The desktop's notifications on a private bus with a fake notification server, over the signed-in
// shell: what Notify carries, the second notice of a message in the place of the first, the
// pictures, previews off, "Mark as read", the reply box and the "Reply" action, activations that
// are not the server's or not ours, the body's markup, the cut of a long text, and the call
// notice. The pieces that need no bus come first.

#include "desktop/ShellFixture.h"

#include "desktop/DesktopNotices.h"
#include "models/ChatMessage.h"
#include "platform/Notifications.h"

#include "support/FakeNotificationServer.h"
#include "support/PrivateBus.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

using namespace quillmar;
using namespace quillmar::test;

namespace {

TEST(NoticeText, WhiteSpaceFoldsAndALongTextIsCutAtAWholeCharacter)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one emoji, 8 units
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"two \n\n   words", "two words"},
        {QString(240, u'a'), QString(240, u'a')},
        {QString(300, u'a'), QString(240, u'a') + u'\u2026'},
        // An emoji sequence across the 240th unit is left out whole, not split.
        {QString(236, u'a') + family + QString(56, u'b'), QString(236, u'a') + u'\u2026'},
        // A surrogate pair across it too.
        {QString(239, u'a') + QStringLiteral("\U0001F600") + QString(59, u'b'), QString(239, u'a') + u'\u2026'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        EXPECT_EQ(DesktopNotices::shortText(c.text), c.shown);
    }
    // A 300-character text that ends in emoji is cut before the first one that does not fit.
    QString emoji;
    while (emoji.size() < 300)
        emoji += QStringLiteral("\U0001F600");
    const QString cut = DesktopNotices::shortText(emoji);
    EXPECT_EQ(cut, emoji.left(240) + u'\u2026');
    EXPECT_FALSE(cut.at(cut.size() - 2).isHighSurrogate());
    EXPECT_EQ(DesktopNotices::escapeMarkup("<a href=\"x\">Tom & Jerry</a>"),
              "&lt;a href=\"x\"&gt;Tom &amp; Jerry&lt;/a&gt;");
}

TEST(NoticeNames, FaceFilesAreNamedByTheKeysWholeHashAndIdentitiesAreStable)
{
    // Two keys never share a file: the name is the key's SHA-256.
    EXPECT_EQ(DesktopNotices::faceFileName("letter-Ann-null"),
              QString::fromLatin1(QCryptographicHash::hash("letter-Ann-null", QCryptographicHash::Sha256).toHex()) + ".png");
    EXPECT_NE(DesktopNotices::faceFileName("a"), DesktopNotices::faceFileName("b"));
    EXPECT_EQ(DesktopNotices::faceKey("Ann", std::nullopt, std::nullopt), "letter-Ann-null");
    EXPECT_EQ(DesktopNotices::faceKey("Ann", std::nullopt, QColor(0xFF112233)), "letter-Ann-4279312947");
    EXPECT_EQ(DesktopNotices::faceKey("Ann", QString("https://x/p.png"), std::nullopt), "https://x/p.png");
    ChatMessage one;
    one.chatId = 12;
    one.seq = 40;
    ChatMessage same = one;
    ChatMessage other = one;
    other.seq = 41;
    EXPECT_EQ(DesktopNotices::identityOf(one), DesktopNotices::identityOf(same));
    EXPECT_NE(DesktopNotices::identityOf(one), DesktopNotices::identityOf(other));
    EXPECT_LT(DesktopNotices::identityOf(one), 0x80000000u);
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(NoticePictures, ThePictureIsItsMiddleSquareAndTheLetterSitsOnItsTint)
{
    // 300×200: red, green in the middle 200×200, blue.
    QImage wide(300, 200, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QPainter(&wide).fillRect(QRect(50, 0, 200, 200), Qt::green);
    QPainter(&wide).fillRect(QRect(250, 0, 50, 200), Qt::blue);
    const QImage square = QImage::fromData(DesktopNotices::squarePng(pngBytes(wide)));
    ASSERT_EQ(square.size(), QSize(96, 96));
    for (const QPoint at : {QPoint(1, 1), QPoint(94, 94), QPoint(48, 48)})
        EXPECT_EQ(square.pixelColor(at), QColor(Qt::green));
    EXPECT_TRUE(DesktopNotices::squarePng("not a picture").isEmpty());

    const QImage blank = QImage::fromData(DesktopNotices::letterPng("   ", std::nullopt));
    ASSERT_EQ(blank.size(), QSize(96, 96));
    EXPECT_EQ(blank.pixelColor(2, 2), QColor("#D3E3FD"));
    // The "?" is drawn in its ink around the middle.
    bool inked = false;
    for (int y = 30; y < 66 && !inked; ++y)
        for (int x = 30; x < 66 && !inked; ++x)
            inked = blank.pixelColor(x, y) != QColor("#D3E3FD");
    EXPECT_TRUE(inked);
}

class Notices : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
        chats = QJsonArray{shellChat(20, "private", "Ann Lee", 3), shellChat(21, "group", "Family", 2),
                           shellChat(22, "channel", "Daily News", 1)};
    }
    void TearDown() override
    {
        DesktopNotices::reset();
        server.reset();
        ShellTest::TearDown();
    }

    // Starts the server with `capabilities`, sets the notices up against it and signs in.
    void start(QStringList capabilities = {})
    {
        serve(capabilities);
        open();
    }
    // A server with `capabilities` in the place of the one before, and the notices set up anew.
    void serve(QStringList capabilities)
    {
        server.reset();
        server = std::make_unique<FakeNotificationServer>(bus.address(), capabilities);
        ASSERT_TRUE(server->ok());
        ASSERT_TRUE(setUpNotices(bus.address(), folder.path()));
    }

    static MessagePtr message(qint64 chatId, qint64 seq, const QString &text, qint64 sender = 0)
    {
        QJsonObject json{{"chat_id", chatId},
                         {"client_msg_id", QStringLiteral("c-%1-%2").arg(chatId).arg(seq)},
                         {"sender_id", sender ? sender : 100 + chatId},
                         {"seq", seq},
                         {"kind", "text"},
                         {"text", text},
                         {"created_at", "2026-01-02T11:00:00Z"}};
        return std::make_shared<const ChatMessage>(ChatMessage::fromServiceJson(json));
    }

    // Shows a notice and waits for the server to have `count` of them; the last one.
    ReceivedNotice show(qint64 chatId, const MessagePtr &m, bool showText = true, int count = -1)
    {
        const int before = int(server->received().size());
        run(DesktopNotices::showNow(store().chat(chatId), m, showText ? m->text : QStringLiteral("New message"), showText));
        const int wanted = count >= 0 ? count : before + 1;
        EXPECT_TRUE(waitUntil([&] { return server->received().size() >= wanted; }, 3s));
        return server->received().isEmpty() ? ReceivedNotice() : server->received().last();
    }

    // The texts of the messages this client sent over the realtime link.
    QStringList sentTexts() const
    {
        QStringList texts;
        for (QWebSocket *ws : service.webSockets())
            for (const QString &text : service.webSocketMessages(ws)) {
                const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
                if (frame.value("type") == QLatin1String("send"))
                    texts << frame.value("text").toString();
            }
        return texts;
    }

    PrivateBus bus;
    std::unique_ptr<FakeNotificationServer> server;
};

TEST_F(Notices, NotifyCarriesTheNoticeAndASecondOneForTheMessageTakesThePlaceOfTheFirst)
{
    start();
    const MessagePtr m = message(20, 11, "See you at 6");
    const ReceivedNotice first = show(20, m);
    EXPECT_EQ(first.appName, "Quillmar");
    EXPECT_TRUE(first.appIcon.endsWith("/notification-icon.png"));
    EXPECT_TRUE(QFileInfo::exists(first.appIcon));
    EXPECT_EQ(first.summary, "Ann Lee");
    EXPECT_EQ(first.body, "See you at 6");
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.action("default"), "Open");
    EXPECT_EQ(first.action("read"), "Mark as read");
    // Without a reply box on this server, "Reply" opens the chat.
    EXPECT_EQ(first.action("reply"), "Reply");
    EXPECT_TRUE(first.action("inline-reply").isEmpty());
    EXPECT_EQ(first.hints.value("suppress-sound").toBool(), true);
    EXPECT_EQ(first.hints.value("desktop-entry").toString(), "quillmar");
    const QString face = first.hints.value("image-path").toString();
    EXPECT_TRUE(QFileInfo::exists(face)) << face.toStdString();
    EXPECT_EQ(QImage(face).size(), QSize(96, 96));

    const ReceivedNotice second = show(20, m);
    EXPECT_EQ(second.replacesId, first.id);
    EXPECT_EQ(DesktopNotices::shownFor(*m), std::optional<quint32>(first.id));

    // The server's "Reply" opens the chat in the pane.
    server->invoke(first.id, "reply");
    ASSERT_TRUE(waitUntil([&] { return shell()->pane().chatId() == std::optional<qint64>(20); }, 2s));
}

TEST_F(Notices, ALiveMessageOfAnotherChatIsAnnounced)
{
    start();
    push(QJsonObject{{"type", "message"},
                     {"message", QJsonObject{{"chat_id", 21}, {"client_msg_id", "c-live"}, {"sender_id", 121},
                                             {"seq", 11}, {"kind", "text"}, {"text", "Dinner?"},
                                             {"created_at", "2026-01-02T11:00:00Z"}}}});
    ASSERT_TRUE(waitUntil([&] { return !server->received().isEmpty(); }, 3s));
    EXPECT_EQ(server->received().last().summary, "Family");
}

TEST_F(Notices, WithPreviewsOffTheTitleIsTheChatsName)
{
    start();
    // A group's sender known to the store would be the title; with previews off it is the chat.
    const ReceivedNotice notice = show(21, message(21, 11, "secret", 120), false);
    EXPECT_EQ(notice.summary, "Family");
    EXPECT_EQ(notice.body, "New message");
}

TEST_F(Notices, MarkAsReadReadsTheChatAndTheReplyBoxSendsOrOpens)
{
    start({"actions", "body", "inline-reply"});
    const ReceivedNotice notice = show(20, message(20, 11, "Lunch?"));
    EXPECT_EQ(notice.action("inline-reply"), "Send");
    EXPECT_EQ(notice.hints.value("x-kde-reply-placeholder-text").toString(), "Reply\u2026");
    EXPECT_TRUE(notice.action("reply").isEmpty());
    const ReceivedNotice channel = show(22, message(22, 11, "News"));
    EXPECT_EQ(channel.summary, "Daily News");

    server->invoke(notice.id, "read");
    ASSERT_TRUE(waitUntil([&] { return framesOfType("read").contains(20); }, 3s));

    server->reply(notice.id, "  Sure  ");
    ASSERT_TRUE(waitUntil([&] { return sentTexts() == QStringList{"Sure"}; }, 3s));
    EXPECT_TRUE(shell()->pane().isEmpty());

    // An empty reply opens the chat instead of sending.
    server->reply(notice.id, "   ");
    ASSERT_TRUE(waitUntil([&] { return shell()->pane().chatId() == std::optional<qint64>(20); }, 2s));
    settle(200ms);
    EXPECT_EQ(sentTexts(), QStringList{"Sure"});
}

TEST_F(Notices, OnlyTheServerActsAndOnlyOnNoticesWeShowed)
{
    start();
    const ReceivedNotice notice = show(20, message(20, 11, "Hi"));
    // Another client of the bus sends the server's signal for our notice.
    server->invokeFromStranger(notice.id, "default");
    // The server for an id we never issued.
    server->invoke(notice.id + 100, "default");
    settle(400ms);
    EXPECT_TRUE(shell()->pane().isEmpty());
    server->invoke(notice.id, "default");
    ASSERT_TRUE(waitUntil([&] { return shell()->pane().chatId() == std::optional<qint64>(20); }, 2s));
    // Once the server closed it, the id is forgotten.
    shell()->pane().close();
    server->dismiss(notice.id);
    ASSERT_TRUE(waitUntil([&] { return !DesktopNotices::shownFor(*message(20, 11, "Hi")); }, 2s));
    server->invoke(notice.id, "default");
    settle(300ms);
    EXPECT_TRUE(shell()->pane().isEmpty());
}

TEST_F(Notices, TheBodyIsPlainTextWhereTheServerReadsMarkup)
{
    const QString link = "<a href=\"https://example.invalid\">win</a> & more";
    const QString longText = QString(290, u'x') + QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600");
    const struct {
        bool markup;
        QString text;
        QString body;
    } cases[] = {
        {true, link, "&lt;a href=\"https://example.invalid\"&gt;win&lt;/a&gt; &amp; more"},
        {false, link, link},
        {true, longText, QString(240, u'x') + u'\u2026'},
    };
    start({"actions", "body", "body-markup"});
    qint64 seq = 11;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.left(30).toStdString());
        // The capabilities are read at set-up.
        serve(c.markup ? QStringList{"actions", "body", "body-markup"} : QStringList{"actions", "body"});
        EXPECT_EQ(show(20, message(20, seq++, c.text)).body, c.body);
    }
}

TEST_F(Notices, PicturesComeCroppedOrFallBackToTheLetter)
{
    QImage wide(300, 200, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QPainter(&wide).fillRect(QRect(50, 0, 200, 200), Qt::green);
    service.on("GET", "/photos/wide.png", FakeReply::raw(200, pngBytes(wide), "image/png"));
    service.on("GET", "/photos/unchanged.png", FakeReply::raw(304, QByteArray()));
    service.on("GET", "/photos/huge.png", FakeReply::raw(200, QByteArray(4'194'305, 'x'), "image/png"));
    const struct {
        const char *photo;
        QColor at;
    } cases[] = {
        {"/photos/wide.png", Qt::green},
        {"/photos/unchanged.png", QColor("#D3E3FD")},
        {"/photos/huge.png", QColor("#D3E3FD")},
    };
    chats = QJsonArray{};
    qint64 id = 30;
    for (const auto &c : cases) {
        QJsonObject chat = shellChat(id++, "private", "", 1);
        QJsonObject peer = chat.value("peer").toObject();
        peer.insert("name", "");
        peer.insert("photo_url", QString::fromLatin1(c.photo));
        chat.insert("peer", peer);
        chats.append(chat);
    }
    start();
    id = 30;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.photo);
        const qint64 chatId = id++;
        const QString face = show(chatId, message(chatId, 11, "Hi")).hints.value("image-path").toString();
        const QImage picture(face);
        ASSERT_EQ(picture.size(), QSize(96, 96)) << face.toStdString();
        EXPECT_EQ(picture.pixelColor(2, 2), c.at);
    }
}

TEST_F(Notices, TheCallNoticeShowsWhileTheCallRingsAndItsClickBringsTheWindowForward)
{
    start();
    std::unique_ptr<CallNotices> calls = DesktopNotices::callNotices();
    calls->incomingCall(77, "Ann Lee", true);
    ASSERT_TRUE(waitUntil([&] { return DesktopNotices::shownForCall(77).has_value(); }, 3s));
    const ReceivedNotice notice = server->received().last();
    EXPECT_EQ(notice.summary, "Ann Lee");
    EXPECT_EQ(notice.body, "Incoming video call");
    EXPECT_EQ(notice.hints.value("suppress-sound").toBool(), true);
    server->invoke(notice.id, "default"); // brings the window forward; opens no chat
    settle(200ms);
    EXPECT_TRUE(shell()->pane().isEmpty());
    calls->callOver(77);
    ASSERT_TRUE(waitUntil([&] { return server->closedIds().contains(notice.id); }, 2s));
    EXPECT_FALSE(DesktopNotices::shownForCall(77));

    // A call over before its notice was up gets it closed as soon as it is.
    calls->incomingCall(78, "Bob", false);
    calls->callOver(78);
    ASSERT_TRUE(waitUntil([&] { return server->received().size() == 2 && server->closedIds().size() == 2; }, 3s));
    EXPECT_EQ(server->received().last().body, "Incoming voice call");
}

TEST_F(Notices, ARefusedNotifyIsNotedAndDropped)
{
    start();
    server->refuse();
    run(DesktopNotices::showNow(store().chat(20), message(20, 11, "Hi"), "Hi", true));
    EXPECT_FALSE(DesktopNotices::shownFor(*message(20, 11, "Hi")));
}

} // namespace
