/*
 * Gives composer tests a second window on the same services as the shell, with canned chats whose
 * contents the tests rely on by number. SetUp fills the chat list and the message replies, so a
 * test then calls open(), and after that screenFor() for each chat it needs. The newest screen
 * becomes current, and the composer, sending and field helpers all act through that pointer. Input
 * goes in as key events on the field; results are read back from the frames the fake service
 * received and from the snacks list.
 */
#pragma once
// A chat screen in a navigator of its own beside the signed-in desktop shell (user 7), over the
// real store and the fake service: chat 3 is a private chat with Ann holding two of the user's
// own messages, chat 2 a group that denies links and media to its members, chat 4 a group the
// user runs with the same denials, holding the user's photo. Helpers type into the composer,
// read the "send" frames and collect the notices the sending shows.

#include "desktop/ShellFixture.h"
#include "state/ChatStoreFixture.h"

#include "media/MediaTools.h"
#include "screens/chat/ChatScreen.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/composer/Composer.h"
#include "ui/Navigator.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTest>

namespace quillmar::test {

class ComposerTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        QJsonObject family = shellChat(2, "group", "Family");
        family.insert("my_role", "member");
        family.insert("member_denied", QJsonArray{"links", "media"});
        QJsonObject team = shellChat(4, "group", "Team");
        team.insert("my_role", "admin");
        team.insert("member_denied", QJsonArray{"links", "media"});
        chats = QJsonArray{shellChat(3, "private", "Ann Lee"), family, team};
        // Ten minutes before the real clock, so the messages carrying it are young on whatever day
        // the tests run.
        const QString recent = QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate);
        service.on("GET", "/v1/chats/3/messages", [recent](const FakeRequest &) {
            QJsonObject first = messageJson(3, 1, 103, "from Ann");
            QJsonObject mine = messageJson(3, 2, 7, "bold words");
            mine.insert("created_at", recent);
            // The entity covers the first four characters, so "bold words" comes up for editing as
            // "**bold** words".
            mine.insert("extra", QJsonObject{{"entities", QJsonArray{QJsonObject{{"type", "bold"}, {"offset", 0}, {"length", 4}}}}});
            // Newer than the text at seq 2 and also from user 7, so a search for the last editable
            // message has to step over it.
            QJsonObject sticker = messageJson(3, 3, 7, "");
            sticker.insert("kind", "sticker");
            sticker.insert("created_at", recent);
            QJsonObject last = messageJson(3, 4, 103, "and again Ann");
            last.insert("created_at", recent);
            return FakeReply::json(QJsonArray{first, mine, sticker, last});
        });
        service.on("GET", "/v1/chats/2/messages", FakeReply::json(QJsonArray{}));
        QJsonObject photo = messageJson(4, 1, 7, "at the top");
        photo.insert("kind", "photo");
        photo.insert("created_at", recent);
        photo.insert("media", QJsonObject{{"id", "photo-1"}, {"kind", "photo"}, {"mime", "image/jpeg"}});
        service.on("GET", "/v1/chats/4/messages", FakeReply::json(QJsonArray{photo}));
    }
    void TearDown() override
    {
        // The screens were built on the tree's services, so they go before the base class tears
        // down. stack and current point into this window and are not to be used afterwards.
        stackWindow.reset();
        QDir(outboxDir()).removeRecursively();
        ShellTest::TearDown();
    }

    ChatScreen &screenFor(qint64 chatId)
    {
        // Only the first call builds the window; later calls push onto the same navigator, leaving
        // earlier screens beneath.
        if (!stack) {
            stackWindow = std::make_unique<QWidget>();
            stackWindow->resize(560, 760);
            stack = new ui::Navigator(stackWindow.get());
            stack->setGeometry(stackWindow->rect());
            stack->push(new QWidget);
            stackWindow->show();
        }
        auto *screen = new ChatScreen(*tree->services, chatId);
        stack->push(screen);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method must
        // return a reference.
        EXPECT_TRUE(waitUntil([&] { return screen->loaded() && !stack->isTransitioning(); }, 5s));
        // The screen is the context object, so the connection ends with it. Notices from all
        // screens gather in the one list.
        QObject::connect(&screen->sending(), &chat::ChatSending::snacked, screen,
                         [this](const QString &text) { snacks << text; });
        current = screen;
        return *screen;
    }
    chat::Composer &composer() { return current->composer(); }
    chat::ChatSending &sending() { return current->sending(); }
    QPlainTextEdit &field() { return composer().field(); }
    void type(const QString &text)
    {
        field().setFocus();
        QTest::keyClicks(&field(), text);
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(&field(), Qt::Key(key), mods);
    }
    // The anchor goes to from and the caret to to: 4 and 6 in "say hi" select "hi". Equal values
    // only place the caret.
    void select(int from, int to)
    {
        QTextCursor cursor = field().textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        field().setTextCursor(cursor);
    }
    // Rebuilt on each call from every socket, so counts cover the whole test across chats: after
    // one send, the next is awaited as size 2.
    QList<QJsonObject> sent() const
    {
        QList<QJsonObject> frames;
        for (QWebSocket *ws : service.webSockets())
            for (const QString &text : service.webSocketMessages(ws)) {
                const QJsonObject f = parseFrame(text);
                if (f.value("type") == QLatin1String("send"))
                    frames.append(f);
            }
        return frames;
    }
    MessagePtr message(qint64 chatId, qint64 seq) { return store().room(chatId)->findBySeq(seq); }
    static int outboxFiles() { return int(QDir(outboxDir()).entryList(QDir::Files).size()); }

    std::unique_ptr<QWidget> stackWindow;
    ui::Navigator *stack = nullptr;
    ChatScreen *current = nullptr;
    QStringList snacks;
};

} // namespace quillmar::test
