// The find-people screen and the chat import screens over the real chat store and API client against the fake service: the
// review's texts and suggestions, a refused destination, a group that cannot be made, "Try again"
// reusing the group, and back during a run asking first. Pictures of the guide, the review and the
// progress, light and dark, are left in the build folder.
#include "data/LocalDb.h"
#include "platform/DesktopAuth.h"
#include "screens/contacts/FindPeopleScreen.h"
#include "screens/contacts/ImportChatScreen.h"
#include "screens/contacts/ImportGuideScreen.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/ChatImporter.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/Dialog.h"
#include "ui/Control.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/TextField.h"

#include "support/FakeService.h"
#include "support/RunTask.h"
#include "support/TestServices.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QJsonDocument>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Builds the JSON of a private chat whose ids all follow from one number: for id 4 the other
// person is 104, the last message is theirs and its client id is "c-4". The message's seq and the
// chat's last_seq are both 3 and must stay equal if either is changed.
QJsonObject privateChat(qint64 id, const QString &name)
{
    QJsonObject last{{"chat_id", id}, {"client_msg_id", QStringLiteral("c-%1").arg(id)}, {"sender_id", 100 + id},
                     {"seq", 3}, {"kind", "text"}, {"text", "hi"}, {"created_at", "2026-01-02T10:00:00Z"}};
    return {{"id", id}, {"type", "private"}, {"title", name}, {"last_seq", 3}, {"last_message", last},
            {"peer", QJsonObject{{"id", 100 + id}, {"name", name}}}};
}

// Makes a shared export with invented messages, "m1" onwards, one hour apart and starting on
// 1/1/21, the date the review texts expect. Authors take turns: with Me and Zed, messages 1 and 3
// are Me's and message 2 is Zed's. The author list must not be empty when count is above 0, since
// its size is the divisor. A message past the end of `named` gets an empty optional and so names
// no file.
std::shared_ptr<ChatExportShare> exportOf(QStringList authors, int count, QString title = {}, qint64 omitted = 0,
                                          QHash<QString, SharedFile> files = {}, QList<std::optional<QString>> named = {})
{
    QList<WaMessage> messages;
    for (int i = 0; i < count; ++i)
        messages.append(WaMessage{Timestamp::fromMsecs(1609495200000 + i * 3600000LL), authors[i % authors.size()],
                                  QStringLiteral("m%1").arg(i + 1), named.value(i)});
    return std::make_shared<ChatExportShare>(WaExport(std::move(title), std::move(messages), omitted), std::move(files));
}

// Runs the real store, importer and screens for user 7 against a local fake service that has two
// private chats, 4 (Old Friend) and 5 (Ann Lee). SetUp answers the import check and the import
// itself for chat 4; a test that needs an answer for chat 5 or for a group registers it before it
// opens the screen. The fixture changes process-wide state (environment, retry wait, login token),
// so whatever is added to SetUp needs its counterpart in TearDown.
class ImportScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The address and the home folder are set before the service tree is built, so that
        // whatever reads them while it starts finds the fake service and the temporary folder.
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        // Read before the next line overwrites it; TearDown writes the same bytes back.
        savedHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", folder.path().toUtf8());
        // Shortens the importer's pause between attempts to 1 ms, so a retried request doesn't
        // hold a test up for seconds.
        ChatImporter::retryWait = [](int) { return 1ms; };
        const QJsonArray chats{privateChat(4, "Old Friend"), privateChat(5, "Ann Lee")};
        service.on("GET", "/v1/chats", FakeReply::json(chats));
        service.on("GET", "/v1/chats/4", FakeReply::json(chats[0]));
        service.on("GET", "/v1/chats/5", FakeReply::json(chats[1]));
        service.on("GET", "/v1/chats/4/import", FakeReply::json(QJsonObject{{"ok", true}}));
        service.on("POST", "/v1/chats/4/import", FakeReply::json(QJsonObject{{"added", 3}}));
        // Plays the service's side of the live connection: an "auth" message is answered with
        // "ready", and other messages are ignored.
        QObject::connect(&service, &FakeService::webSocketMessage, &service, [](QWebSocket *socket, const QString &text) {
            if (QJsonDocument::fromJson(text.toUtf8()).object().value("type") != QLatin1String("auth"))
                return;
            // The answer goes out on the next turn of the event loop, after this handler has
            // returned. With the socket as the timer's context, the answer is dropped if the
            // socket is destroyed first.
            QTimer::singleShot(0, socket, [socket] { socket->sendTextMessage(R"({"type":"ready"})"); });
        });
        // Clears user 7's database before the test fills it. The write-ahead log and shared-memory
        // files have to go too, as SQLite could otherwise meet a log that belongs to an earlier
        // database. The empty suffix stands for the main file.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(LocalDb::pathFor(7) + suffix);
        {
            // The inner block lets go of this handle before the store starts on the same database.
            auto db = LocalDb::open(7);
            for (const QJsonValue &chat : chats)
                db->saveChat(Chat::fromJson(chat.toObject()));
        }
        tree = std::make_unique<TestTree>(folder.path(), [](const QString &slot) -> Auth & { return DesktopAuth::forSlot(slot); });
        // The login is stored before the store starts, so its first requests already have a token
        // to use.
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
        run(store().start(7, &owner));
        // The tests choose among these two chats, so setup ends here with a fatal failure if they
        // don't both turn up; googletest then skips the test body but still runs TearDown.
        ASSERT_TRUE(waitUntil([&] { return store().chats().size() == 2; }, 5s)) << store().chats().size();
        navigator.resize(420, 800);
        snacks = new ui::SnackBarHost(&navigator);
        // An empty first page. The screens under test are pushed over it, so popping them has
        // somewhere to return to, and TearDown stops its clearing at this route.
        navigator.push(new QWidget);
    }
    // Undoes SetUp in the order the objects depend on each other: pages first, then the store,
    // then the service tree, and the files and global settings last.
    void TearDown() override
    {
        navigator.hide();
        // Pages (a chat opened from a screen, say) go before the services they use.
        while (ui::Route *top = navigator.topRoute()) {
            if (top->isFirst())
                break;
            // Takes the page out directly instead of with pop(), because a page with a running
            // import answers pop() with a question and stays.
            navigator.removeRoute(top);
        }
        // Widgets removed with deleteLater() are still alive until their event is handled.
        // Handling those events now destroys them while the services they refer to still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Takes the same owner object that was passed to start(), and comes before the tree that
        // holds the store is destroyed.
        store().stop(&owner);
        tree.reset();
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(std::nullopt);
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(LocalDb::pathFor(7) + suffix);
        // Puts a growing wait back for whatever runs later in the process: 2 seconds after attempt
        // 1, 4 after attempt 2, 6 after attempt 3.
        ChatImporter::retryWait = [](int attempt) { return std::chrono::milliseconds(attempt * 2000); };
        qputenv("QUILLMAR_HOME", savedHome);
    }

    ChatStore &store() const { return tree->services->store(); }
    // Pushes the review for an export and returns it already drawn. The pointer does not own the
    // screen: leaving the page can destroy it, so tests that wait for that hold a QPointer. After
    // the short wait a new-group suggestion can be read at once, which
    // AGroupThatCannotBeMadeSendsNothingAndStopLeaves relies on.
    ImportChatScreen *open(std::shared_ptr<ChatExportShare> share)
    {
        auto *screen = new ImportChatScreen(*tree->services, std::move(share));
        navigator.push(screen);
        navigator.show();
        QTest::qWait(20); // the first frame, then the suggestion
        return screen;
    }
    // Matches a whole shown text, not a part of one: "3 messages" would not be found in "3
    // messages · 1 photo, video or file · 1/1/21".
    static bool shows(const ImportChatScreen *screen, const QString &text)
    {
        return screen->shownTexts().contains(text);
    }
    // Leaves a picture of the navigator in the build folder. The wait lets page and theme changes
    // settle first. The result of writing the image isn't checked, so a picture that can't be
    // written doesn't fail a test. QUILLMAR_IMPORT_SHOTS has to be a string literal, because it is
    // joined to "/" by the compiler.
    void save(const QString &name)
    {
        QDir().mkpath(QUILLMAR_IMPORT_SHOTS);
        QTest::qWait(400);
        navigator.grab().save(QStringLiteral(QUILLMAR_IMPORT_SHOTS "/") + name + ".png");
    }

    FakeService service;
    QTemporaryDir folder;
    QByteArray savedHome;
    // A pointer, because the tree has to be built after the environment is set and destroyed after
    // the pages but before the other members.
    std::unique_ptr<TestTree> tree;
    // Identifies this fixture to the store, in start() and again in stop().
    QObject owner;
    ui::Navigator navigator;
    ui::SnackBarHost *snacks = nullptr;
};

TEST_F(ImportScreens, TheReviewCountsNamesAndSuggests)
{
    struct Case {
        const char *name;
        std::shared_ptr<ChatExportShare> share;
        QStringList texts;
        // The destination the screen should suggest: the id of an existing chat, or 0 for a group
        // still to be made.
        std::optional<qint64> chat;
    };
    // The third case names a.jpg, b.jpg and c.jpg but shares a.jpg alone. The review therefore
    // counts 1 file, and 4 left out: b.jpg and c.jpg, plus the 2 the export itself reports as
    // omitted.
    QHash<QString, SharedFile> oneFile{{"a.jpg", SharedFile{"/x/a.jpg", "a.jpg", QString("image/jpeg"), 1}}};
    // The first two cases also cover number forms: 1 gives "1 message", 1234 gives "1,234
    // messages". The third has no title and three authors, so it falls back to the heading
    // "WhatsApp chat" and to a new group.
    const Case cases[] = {
        {"the title names an existing chat: it is chosen and checked",
         exportOf({"Me", "Old Friend"}, 1, "Old Friend"),
         {"Old Friend", "1 message · 1/1/21", "Your chat with Old Friend", "You both see it there", "Bring in 1 message"},
         4},
        {"no chat matches: a new group",
         exportOf({"Me", "Zed"}, 1234, "Zed"), {"Zed", "A new group just for this chat", "Bring in 1,234 messages"}, 0},
        {"three messages name files, the share holds one, two media omitted",
         exportOf({"Ann", "Bob", "Cy"}, 3, QString(), 2, oneFile, {QString("a.jpg"), QString("b.jpg"), QString("c.jpg")}),
         {"3 messages · 1 photo, video or file · 1/1/21",
          "4 photos, videos and files weren't in the export and will be left out. To bring them, export the chat "
          "from WhatsApp again and choose \"Include media\".",
          "WhatsApp chat"},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImportChatScreen *screen = open(c.share);
        // chatId() is tested for having a value, not for being non-zero, so a suggested new group
        // (0) ends the wait as well.
        ASSERT_TRUE(waitUntil([&] { return !screen->checking() && screen->chatId(); }));
        EXPECT_EQ(screen->chatId(), c.chat);
        for (const QString &text : c.texts)
            EXPECT_TRUE(shows(screen, text)) << text.toStdString() << "\n" << screen->shownTexts().join(" | ").toStdString();
        // With a destination that was accepted, knowing which author is the user is what decides
        // whether the import can start.
        EXPECT_EQ(screen->startButton()->isEnabled(), screen->me().has_value());
        navigator.pop();
        // Lets the page finish leaving before the next case pushes its own.
        QTest::qWait(400);
    }

    // 45 authors: the first 40 are listed.
    QStringList many;
    // Numbers are padded to two digits ("Person 07"), so a search for one name can't hit another.
    // With 45 messages, each author writes exactly one.
    for (int i = 1; i <= 45; ++i)
        many.append(QStringLiteral("Person %1").arg(i, 2, 10, QLatin1Char('0')));
    ImportChatScreen *screen = open(exportOf(many, 45));
    EXPECT_TRUE(screen->findByText("Person 40"));
    EXPECT_FALSE(screen->findByText("Person 41"));
    screen->findByText("Person 07")->setProperty("x", 1);
    // A click on a listed author is how the user says which of them they are.
    QTest::mouseClick(screen->findByText("Person 07"), Qt::LeftButton);
    EXPECT_EQ(screen->me(), QStringLiteral("Person 07"));
}

TEST_F(ImportScreens, ARefusedDestinationSaysWhyAndCannotStart)
{
    // The check before an import answers that chat 5 can't receive one, while chat 4 keeps the
    // fixture's accepting answer.
    service.on("GET", "/v1/chats/5/import", FakeReply::json(QJsonObject{{"ok", false}}));
    ImportChatScreen *screen = open(exportOf({"Me", "Zed"}, 2, "Zed"));
    // The title Zed matches neither chat, so the test takes whichever of the two the screen offers
    // as a row. The click goes through the row's own handling; pick(5) then settles on the refused
    // chat in either case.
    QTest::mouseClick(screen->findByText("Your chat with Old Friend") ? screen->findByText("Your chat with Old Friend")
                                                                      : screen->findByText("Your chat with Ann Lee"),
                      Qt::LeftButton);
    screen->pick(5);
    // Waits for the service's answer, as the problem text can't be known while the check is still
    // going on.
    ASSERT_TRUE(waitUntil([&] { return screen->chatId() && !screen->checking(); }));
    EXPECT_EQ(screen->problem(), QStringLiteral("This chat can't take it"));
    EXPECT_TRUE(shows(screen, "This chat can't take it"));
    EXPECT_FALSE(screen->startButton()->isEnabled());
    // Naming oneself removes the other reason for a disabled button, so what still holds it back
    // is the refusal.
    screen->pickMe("Me");
    EXPECT_FALSE(screen->startButton()->isEnabled());
    save("import-refused");
}

TEST_F(ImportScreens, ThePersonSheetSearchesThePeopleAndPicksTheChosenChat)
{
    service.on("GET", "/v1/chats/5/import", FakeReply::json(QJsonObject{{"ok", true}}));
    ImportChatScreen *screen = open(exportOf({"Ann", "Bob", "Cy"}, 3));
    // Three authors and no title point to no existing chat, so the suggestion is a new group. This
    // is the state in which the row for choosing a person has its first wording.
    ASSERT_TRUE(waitUntil([&] { return screen->chatId() == 0; }));
    QTest::mouseClick(screen->findByText("A chat with someone on Quillmar…"), Qt::LeftButton);
    QWidget *sheet = nullptr;
    // The assignment inside the condition is intended: the sheet appears some time after the
    // click, and the wait both looks for it and keeps it.
    ASSERT_TRUE(waitUntil([&] { return (sheet = navigator.findChild<QWidget *>("person-sheet")) != nullptr; }));
    // Finds a person's row by object name among the rows not hidden by the search. Visibility is
    // asked relative to the sheet, so a row that is filtered out counts as missing even though its
    // widget still exists.
    const auto rowNamed = [&](const QString &name) -> QWidget * {
        for (QWidget *row : sheet->findChildren<ui::Control *>())
            if (row->objectName() == name && row->isVisibleTo(sheet))
                return row;
        return nullptr;
    };
    EXPECT_TRUE(rowNamed("Old Friend"));
    EXPECT_TRUE(rowNamed("Ann Lee"));
    auto *search = sheet->findChild<QLineEdit *>();
    ASSERT_TRUE(search);
    // Spaces around the text and upper case must not matter: this has to filter like "ann", which
    // drops Old Friend.
    search->setText(" ANN ");
    EXPECT_FALSE(rowNamed("Old Friend"));
    search->setText("zzz");
    QStringList texts;
    for (const ui::Text *text : sheet->findChildren<ui::Text *>())
        if (text->isVisibleTo(sheet))
            texts << text->text();
    EXPECT_TRUE(texts.contains("No one found"));
    // The search for "zzz" left no rows, so Ann Lee has to be brought back before she can be
    // clicked.
    search->setText("ann");
    QTest::mouseClick(rowNamed("Ann Lee"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->chatId() == 5 && !screen->checking(); }));
    EXPECT_TRUE(shows(screen, "Your chat with Ann Lee"));
    // Once a person is chosen, the row that opened the sheet offers to change the choice and no
    // longer reads "A chat with someone on Quillmar…".
    EXPECT_TRUE(shows(screen, "Someone else…"));
}

TEST_F(ImportScreens, AGroupThatCannotBeMadeSendsNothingAndStopLeaves)
{
    service.on("POST", "/v1/chats/group", FakeReply::error(500, "oops"));
    ImportChatScreen *screen = open(exportOf({"Me", "Zed"}, 3, "Zed"));
    ASSERT_EQ(screen->chatId(), 0);
    QPointer<ImportChatScreen> alive(screen);
    // No author is picked first: with two authors and the title Zed, the screen has already taken
    // Me as the user, and the button is enabled.
    QTest::mouseClick(screen->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return snacks->isShowing(); }));
    EXPECT_EQ(snacks->currentText(), QStringLiteral("Couldn't make the group. Check your connection."));
    // 0 is the screen's mark for a group not made yet. It must not reach the service as a chat id
    // when making the group fails.
    EXPECT_TRUE(service.requestsTo("/v1/chats/0/import").isEmpty());
    EXPECT_FALSE(screen->target());
    // The body was just built again: the button is clicked directly, not by a mouse press at a
    // place its layout may not have set yet on a busy machine.
    auto *stop = qobject_cast<ui::Control *>(screen->findByText("Stop"));
    ASSERT_NE(stop, nullptr);
    stop->click();
    EXPECT_TRUE(waitUntil([&] { return !alive; }, 5s));
}

TEST_F(ImportScreens, TryAgainReusesTheGroupMadeOnTheFirstStart)
{
    // The service's answer to making the group; its id, 9, is the one the later import requests
    // must use.
    QJsonObject group{{"id", 9}, {"type", "group"}, {"title", "Zed (WhatsApp)"}, {"my_role", "owner"}};
    service.on("POST", "/v1/chats/group", FakeReply::json(group));
    service.on("GET", "/v1/chats/9", FakeReply::json(group));
    // The first import request gets the 403, and the one after it gets the lasting answer
    // registered on the next line.
    service.once("POST", "/v1/chats/9/import", FakeReply::error(403, "forbidden", QStringLiteral("Not now.")));
    service.on("POST", "/v1/chats/9/import", FakeReply::json(QJsonObject{{"added", 2}}));
    ImportChatScreen *screen = open(exportOf({"Me", "Zed"}, 3, "Zed"));
    screen->pickMe("Me");
    QTest::mouseClick(screen->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->importer() && screen->importer()->error(); }));
    EXPECT_TRUE(shows(screen, "It stopped part-way"));
    // The service's own reason comes first, then the count. It is 0 of 3 because the refused
    // request was the first one, which is also why there is no button to open the chat yet.
    EXPECT_TRUE(shows(screen, "Not now.\n0 of 3 messages are in. Try again to bring in the rest: nothing comes in twice."));
    EXPECT_FALSE(screen->findByText("Open what is in so far"));
    save("import-failed");
    QTest::mouseClick(screen->findByText("Try again"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->importer()->done(); }));
    // One group request against two import requests shows that the second start kept group 9 and
    // did not make another.
    EXPECT_EQ(service.requestsTo("/v1/chats/group").size(), 1);
    EXPECT_EQ(service.requestsTo("/v1/chats/9/import").size(), 2);
    // The service says it added 2 of the 3 messages sent, and the screen reports the difference as
    // messages that were already there.
    EXPECT_TRUE(shows(screen, "2 messages were brought in (the rest were already here)."));
    EXPECT_TRUE(screen->findByText("Open the chat"));
    save("import-done");
}

TEST_F(ImportScreens, BackDuringARunAsksFirst)
{
    // Holding the answer back for 1.5 seconds keeps the import running while the question is
    // opened, answered with "Keep going" and the state checked again.
    FakeReply slow = FakeReply::json(QJsonObject{{"added", 3}});
    slow.headDelay = 1500ms;
    service.on("POST", "/v1/chats/4/import", slow);
    ImportChatScreen *screen = open(exportOf({"Me", "Old Friend"}, 3, "Old Friend"));
    ASSERT_TRUE(waitUntil([&] { return screen->chatId() && !screen->checking(); }));
    QTest::mouseClick(screen->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->importer() && screen->importer()->running(); }));
    EXPECT_TRUE(shows(screen, "Bringing the chat in…")) << screen->shownTexts().join(" | ").toStdString();
    QPointer<ImportChatScreen> alive(screen);

    // Looked up afresh at each use, since the test opens two questions one after the other and
    // each has its own widget.
    const auto question = [&] { return navigator.findChild<ui::AlertContent *>(); };
    // During a run this does not remove the page but opens the question, so the screen pointer can
    // still be used below.
    navigator.pop(); // the navigator's own back
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    EXPECT_EQ(question()->alert().title, QStringLiteral("Stop bringing the chat in?"));
    EXPECT_EQ(question()->alert().message,
              QStringLiteral("0 of 3 messages are in. You can bring in the rest later; nothing comes in twice."));
    navigator.routeOf(question()->parentWidget())->pop(QVariant(false)); // "Keep going"
    // Gives a wrongly accepted "leave" time to take effect, and gives the answered question time
    // to disappear so that the wait below finds the new one.
    QTest::qWait(300);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(screen->importer()->running());

    QTest::mouseClick(screen->findByText("Stop"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    ui::Route *route = nullptr;
    // Climbs from the question's content to the first ancestor the navigator knows as a page,
    // however deeply the content is nested.
    for (QWidget *w = question(); w && !route; w = w->parentWidget())
        route = navigator.routeOf(w);
    ASSERT_TRUE(route);
    route->pop(QVariant(true)); // "Stop"
    EXPECT_TRUE(waitUntil([&] { return !alive; }, 3s));
}

TEST_F(ImportScreens, Pictures)
{
    // Three seconds without an answer is long enough for the progress to be drawn and for save()
    // to wait its 400 ms before taking the picture.
    FakeReply slow = FakeReply::json(QJsonObject{{"added", 100}});
    slow.headDelay = 3000ms;
    service.on("POST", "/v1/chats/5/import", slow);
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        const QString suffix = brightness == Brightness::Dark ? "-dark" : "-light";
        navigator.push(new ImportGuideScreen);
        navigator.show();
        save("import-guide" + suffix);
        navigator.pop();
        QTest::qWait(400);
        // The title matches chat 5, and the 4 omitted media add the left-out notice to the
        // picture.
        ImportChatScreen *screen = open(exportOf({"Ann Lee", "Me"}, 250, "Ann Lee", 4));
        ASSERT_TRUE(waitUntil([&] { return screen->chatId() && !screen->checking(); }));
        save("import-review" + suffix);
        QTest::mouseClick(screen->startButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return screen->importer() && screen->importer()->running(); }))
            << screen->chatId().value_or(-1) << " " << screen->shownTexts().join(" | ").toStdString();
        save("import-progress" + suffix);
        // Cancelled and waited for before the pop, because leaving during a run would open the
        // question and keep the page.
        screen->importer()->cancel();
        ASSERT_TRUE(waitUntil([&] { return !screen->importer()->running(); }, 5s));
        navigator.pop();
        QTest::qWait(400);
    }
    // The theme is shared by the whole process, so it goes back to light for the tests that
    // follow.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}

TEST(FindPeoplePhoneLike, TellsNumbersFromUsernames)
{
    // The cases mark the limit by digits, not by length: 7 digits pass, while "12345" and
    // "+123456" (6 digits and a plus) don't. Brackets, hyphens and spaces are skipped, including
    // the wide space U+3000, so the "+1 555 123" written with it counts 7. One letter among the
    // digits makes the text a username search.
    const struct {
        const char *text;
        bool phone;
    } cases[] = {
        {"+44 (20) 7946-0958", true}, {"98765 43210", true}, {"1234567", true}, {"12345", false},
        {"+123456", false},           {"@bob", false},       {"555 12a4567", false}, {"+1\u3000555\u3000123", true},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindPeopleScreen::phoneLike(QString::fromUtf8(c.text)), c.phone) << c.text;
}

TEST_F(ImportScreens, FindPeopleSearchesByNumberOrUsernameAndOpensTheChat)
{
    QJsonObject kai{{"id", 42}, {"name", "Kai Lee"}, {"username", "kai"}, {"bio", "Hi there"}, {"phone", "+44 20 7946 0958"}};
    service.on("GET", "/v1/users/by-username/kai", FakeReply::json(kai));
    service.on("GET", "/v1/users/by-username/nobody", FakeReply::error(404, "not_found"));
    service.on("GET", "/v1/users/by-username/broken", FakeReply::error(500, "oops"));
    // One handler serves the by-phone requests and finds Kai only if the request holds the end of
    // his number; other numbers get a 404.
    service.on("GET", "/v1/users/by-phone", [kai](const FakeRequest &request) {
        return request.path.contains("0958") ? FakeReply::json(kai) : FakeReply::error(404, "not_found");
    });
    auto *screen = new FindPeopleScreen(*tree->services);
    navigator.push(screen);
    navigator.show();

    // The typed text decides the request: "  @nobody " loses its spaces and its @, and numbers go
    // to by-phone. A 404 gives a friendly text for its kind of search, while a 500 shows the
    // service's own "oops". Kai's record is the same in the last two cases, but his number stands
    // beside the username only when he was searched by number.
    const struct {
        const char *typed;
        QString request;
        QStringList texts;
    } searches[] = {
        {"  @nobody ", "/v1/users/by-username/nobody", {"No one has the username @nobody"}},
        {"+1 555 000 1111", "/v1/users/by-phone",
         {"No Quillmar account with this number. Invite them!"}},
        {"broken", "/v1/users/by-username/broken", {"oops"}},
        {"kai", "/v1/users/by-username/kai", {"Kai Lee", "@kai", "Hi there", "Add to contacts", "Message"}},
        {"+44 (20) 7946-0958", "/v1/users/by-phone",
         {"Kai Lee", "@kai  ·  +44 20 7946 0958"}},
    };
    for (const auto &search : searches) {
        SCOPED_TRACE(search.typed);
        // Drops the requests of earlier searches, so that the wait below can't be met by an old
        // one to the same address.
        service.clearRequests();
        screen->field()->setText(QString::fromUtf8(search.typed));
        QTest::keyClick(screen->field()->lineEdit(), Qt::Key_Return);
        // Both parts are needed: searching() is also false before the search has begun, and a
        // request may have arrived while its answer is still on the way.
        ASSERT_TRUE(waitUntil([&] { return !screen->searching() && !service.requestsTo(search.request).isEmpty(); }));
        for (const QString &text : search.texts)
            EXPECT_TRUE(screen->shownTexts().contains(text)) << text.toStdString() << "\n"
                                                             << screen->shownTexts().join(" | ").toStdString();
    }
    EXPECT_TRUE(screen->shownTexts().contains("Invite friends"));
    EXPECT_TRUE(screen->shownTexts().contains("See which of your contacts use Quillmar"));
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        save(QStringLiteral("find-people-") + (brightness == Brightness::Dark ? "dark" : "light"));
    }
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);

    // Oneself: the service refuses, and the page stays.
    service.once("POST", "/v1/chats/private", FakeReply::error(400, "cannot_message_self"));
    QTest::mouseClick(screen->findByKey("found-message"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return snacks->isShowing(); }));
    EXPECT_EQ(snacks->currentText(), QStringLiteral("That's you!"));
    // The button must be usable again after the refusal, as the second attempt below presses the
    // same one.
    ASSERT_TRUE(waitUntil([&] { return screen->findByKey("found-message") && screen->findByKey("found-message")->isEnabled(); }));

    // Someone else: the chat takes this page's place.
    QPointer<FindPeopleScreen> alive(screen);
    QJsonObject chat = privateChat(8, "Kai Lee");
    // Replaces the peer made up by privateChat (id 108) with Kai's own record, id 42, so that the
    // chat belongs to the person found.
    chat.insert("peer", kai);
    service.on("POST", "/v1/chats/private", FakeReply::json(chat));
    QTest::mouseClick(screen->findByKey("found-message"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !alive; }, 5s));
    EXPECT_TRUE(store().chat(8));
}

TEST_F(ImportScreens, FindPeopleAddsTheFoundPersonToContactsThroughTheContactSheet)
{
    QJsonObject kai{{"id", 42}, {"name", "Kai Lee"}, {"username", "kai"}};
    service.on("GET", "/v1/users/by-username/kai", FakeReply::json(kai));
    // Answers like a service that saves the contact: the name sent in the request comes back as
    // the contact's name.
    service.on("PUT", "/v1/contacts/42", [kai](const FakeRequest &request) {
        return FakeReply::json(QJsonObject{{"user", kai}, {"name", request.json().toObject().value("name")},
                                           {"share_phone", false}});
    });
    auto *screen = new FindPeopleScreen(*tree->services);
    navigator.push(screen);
    navigator.show();
    screen->field()->setText("kai");
    QTest::keyClick(screen->field()->lineEdit(), Qt::Key_Return);
    // Laid out and shown, so a click lands inside it.
    ASSERT_TRUE(waitUntil([&] {
        const QWidget *add = screen->findByKey("found-add-contact");
        return add && add->isVisible() && !add->size().isEmpty();
    }));

    QTest::mouseClick(screen->findByKey("found-add-contact"), Qt::LeftButton);
    QWidget *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = navigator.findChild<QWidget *>("contact-sheet")) != nullptr; }, 3s))
        << "the button opens the contact sheet";
    auto *name = sheet->findChild<ui::TextField *>("contact-name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Kai Lee");
    // The field starts with the person's own name; changing it makes sure that the request carries
    // what was typed and not the name from the search.
    name->setText("Kai from work");
    QTest::mouseClick(sheet->findChild<QWidget *>("contact-save"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/contacts/42").isEmpty(); }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/contacts/42").last().json().toObject().value("name"), "Kai from work");
}

} // namespace
