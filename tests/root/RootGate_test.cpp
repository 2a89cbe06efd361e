// The app root against the fake service: the root gate's screen for each stage of a session, the
// error screen's actions, the signed-in root starting and stopping the per-user services, and a
// change of user in the ready stage replacing the signed-in root.
#include "desktop/DesktopSignInScreen.h"
#include "root/App.h"
#include "root/ChatsRunning.h"
#include "root/RootGate.h"
#include "root/RootScreens.h"
#include "widgets/PlaceholderPage.h"
#include "screens/signin/LoginPasswordGate.h"
#include "screens/signin/PhoneLoginScreen.h"
#include "screens/signin/ProfileSetupScreen.h"
#include "screens/signin/VerifyEmailScreen.h"

#include "api/ApiClient.h"
#include "platform/DesktopAuth.h"
#include "state/Accounts.h"
#include "state/ChatStore.h"
#include "state/DeepLinks.h"
#include "state/PushService.h"
#include "state/SessionController.h"
#include "state/ShareInbox.h"
#include "state/ThemeSettings.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "widgets/TopNotice.h"

#include "support/DesktopFixture.h"
#include "support/FakeSecureStore.h"
#include "support/FakeService.h"
#include "support/RunTask.h"
#include "support/TestServices.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

// The session check posts to this path, and its answer decides the stage. The tests steer the app
// by changing the reply here, before opening it or between two checks.
const QString kSession = QStringLiteral("/v1/auth/session");

// The defaults describe a user who can go straight to ready. Clearing complete leads to profile
// setup, and setting needsPhone to the phone screen. For id 7 the name is "User 7" and the
// username "user7".
QJsonObject userJson(qint64 id, bool complete = true, bool needsPhone = false)
{
    return QJsonObject{{"id", id}, {"name", QString("User %1").arg(id)}, {"username", QString("user%1").arg(id)},
                       {"profile_complete", complete}, {"needs_phone", needsPhone}};
}

FakeReply sessionOf(qint64 id, bool complete = true, bool needsPhone = false)
{
    return FakeReply::json(QJsonObject{{"user", userJson(id, complete, needsPhone)}});
}

// Collects the buttons at any depth, hidden ones too, so a label in the list says that the button
// exists, not that it can be seen.
QStringList labelsIn(const QWidget *root)
{
    QStringList labels;
    for (const auto *button : root->findChildren<ui::Button *>())
        labels << button->label();
    return labels;
}

// Gives the first button with this label, or nullptr. The tests pass the result straight to a
// click, so where a label comes late they wait for it beforehand.
ui::Button *button(const QWidget *root, const QString &label)
{
    for (auto *found : root->findChildren<ui::Button *>())
        if (found->label() == label)
            return found;
    return nullptr;
}

// The texts come in the order in which the widgets are found, and some tests compare the whole
// list, so the order counts there.
QStringList textsIn(const QWidget *root)
{
    QStringList texts;
    for (const auto *text : root->findChildren<ui::Text *>())
        texts << text->text();
    return texts;
}

// A test first sets the stored login, the saved accounts and the service's replies, then calls
// open(). Calling TearDown() in the middle of a test and opening again starts the app afresh: the
// stored login is gone by then, but the replies set on the service still hold.
class Root : public test::DesktopFixture {
protected:
    // Writes the saved accounts into the folder that open() hands to the tree, so it has to be
    // called before open().
    void writeAccounts(const QJsonArray &accounts, const QString &active)
    {
        QFile file(folder.filePath("accounts.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"active", active}, {"accounts", accounts}}).toJson());
    }

    // Returns while the session is still loading, since its first check runs from the event loop.
    // A test that needs a later stage waits with settlesAt().
    void open()
    {
        tree = std::make_unique<test::TestTree>(folder.path());
        window = std::make_unique<QWidget>();
        window->resize(900, 640);
        // The openers are the tree's own, which note what they are asked to open; the tests
        // compare those notes.
        app = new App(*tree->services, *tree->openers, window.get());
        app->setGeometry(window->rect());
        window->show();
    }

    RootGate &gate() const { return app->gate(); }
    // Keeps the event loop turning until the session reaches the stage, and gives false when the
    // limit runs out first.
    bool settlesAt(Stage stage, std::chrono::milliseconds limit = 5s)
    {
        return test::waitUntil([&] { return tree->services->session().stage() == stage; }, limit);
    }

    // Null until open() has run, so gate() can be used only after it.
    App *app = nullptr;
};

} // namespace

// Drives one stage per row through the session reply, then leaves the last two stage screens by
// their own buttons to see that both sign the account out.
TEST_F(Root, TheGateShowsTheScreenOfEachStage)
{
    struct Row {
        const char *what;
        bool signedIn;
        std::optional<FakeReply> answer;
        Stage stage;
        std::function<bool(QWidget *)> isScreen;
        QString shot;
        bool offersSignOut;
    };
    service.on("GET", "/v1/auth/password", FakeReply::json(QJsonObject{{"enabled", true}, {"locked", true}}));
    // The password row has to stay last: the code after the loop carries on with the screen it
    // leaves open. That screen offers "Use another account" in place of "Sign out".
    const QList<Row> rows{
        {"e-mail not verified", true, FakeReply::error(403, "email_not_verified"), Stage::verifyEmail,
         [](QWidget *w) { return qobject_cast<signin::VerifyEmailScreen *>(w) != nullptr; }, "verify-email", true},
        {"needs a phone", true, sessionOf(1, true, true), Stage::addPhone,
         [](QWidget *w) { return qobject_cast<signin::PhoneLoginScreen *>(w) != nullptr; },
         "add-phone", true},
        {"profile not set up", true, sessionOf(1, false), Stage::profileSetup,
         [](QWidget *w) { return qobject_cast<signin::ProfileSetupScreen *>(w) != nullptr; }, "profile-setup", true},
        {"login password", true, FakeReply::error(403, "password_needed"), Stage::loginPassword,
         [](QWidget *w) { return qobject_cast<signin::LoginPasswordGate *>(w) != nullptr; }, "login-password", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Clears away the previous round before the row sets its own login. On the first round
        // nothing has been opened yet.
        TearDown();
        // Without a stored login the check ends at signed out and does not ask the service, so the
        // row's reply would have no effect.
        if (row.signedIn)
            DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
        if (row.answer)
            service.on("POST", kSession, *row.answer);
        open();
        ASSERT_TRUE(settlesAt(row.stage));
        QWidget *page = gate().screen();
        ASSERT_TRUE(row.isScreen(page));
        // Before ready, the key is the stage's name and the account slot. In ready the user's id
        // takes the slot's place, as in "ready-7".
        EXPECT_EQ(gate().key(), RootGate::stageName(row.stage) + "-[DEFAULT]");
        EXPECT_EQ(labelsIn(page).contains("Sign out"), row.offersSignOut);
        // A picture of the stage screen once it has risen in and loaded.
        QTest::qWait(RootGate::kRiseMs + 200);
        // The pictures are a by-product: a folder or file that cannot be written does not fail the
        // test.
        QDir().mkpath(QUILLMAR_SHOTS_DIR);
        window->grab().save(QDir(QUILLMAR_SHOTS_DIR).filePath(row.shot + ".png"));
    }

    // The gate offers the other way out: "Use another account" signs the slot out.
    ASSERT_TRUE(test::waitUntil([&] { return labelsIn(gate().screen()).contains("Use another account"); }, 3s));
    QTest::mouseClick(button(gate().screen(), "Use another account"), Qt::LeftButton);
    ASSERT_TRUE(settlesAt(Stage::signedOut));
    EXPECT_NE(qobject_cast<desktop::DesktopSignInScreen *>(gate().screen()), nullptr);
    EXPECT_FALSE(DesktopAuth::forSlot(Accounts::kDefaultSlot).hasToken());
    // The tree's session tells the service that this computer logs out.
    EXPECT_EQ(service.requestsTo("/v1/desktop/log_out").size(), 1);

    // "Sign out" on a stage screen signs the slot out as well.
    TearDown();
    // The sign-out above removed the login, so it is stored again for the second way out.
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
    service.on("POST", kSession, sessionOf(1, false));
    open();
    ASSERT_TRUE(settlesAt(Stage::profileSetup));
    QTest::mouseClick(button(gate().screen(), "Sign out"), Qt::LeftButton);
    ASSERT_TRUE(settlesAt(Stage::signedOut));
    EXPECT_FALSE(DesktopAuth::forSlot(Accounts::kDefaultSlot).hasToken());
}

// Checks the short time before the first session answer, when the screen can draw only on what was
// saved on this computer.
TEST_F(Root, LoadingShowsTheSavedAccountUntilTheSessionAnswers)
{
    struct Row {
        const char *what;
        QJsonObject account;
        QStringList texts;
    };
    // The line under the name is the username, or a general text when there is none. Without a
    // user_id nothing is shown, even though the account has a name.
    const QList<Row> rows{
        {"with a username",
         QJsonObject{{"slot", "[DEFAULT]"}, {"user_id", 5}, {"name", "Ada"}, {"username", "ada"}},
         {"Ada", "@ada"}},
        {"without a username", QJsonObject{{"slot", "[DEFAULT]"}, {"user_id", 5}, {"name", "Ada"}},
         {"Ada", "Opening your chats…"}},
        {"without a user", QJsonObject{{"slot", "[DEFAULT]"}, {"name", "Ada"}}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        // No login is stored here: the saved account is enough for what the loading screen shows.
        writeAccounts(QJsonArray{row.account}, "[DEFAULT]");
        open();
        // The first check runs from the event loop: until then the stage is loading.
        ASSERT_EQ(tree->services->session().stage(), Stage::loading);
        // Nothing may wait between open() and this point, because a turn of the event loop would
        // let the check run and replace the screen.
        ASSERT_NE(qobject_cast<LoadingScreen *>(gate().screen()), nullptr);
        EXPECT_EQ(textsIn(gate().screen()), row.texts);
    }
}

// Takes one error screen through two kinds of failure and back to a working session, pressing its
// button each time.
TEST_F(Root, TheErrorScreenRetriesOrSignsOut)
{
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
    // A code the app has no text for ends in the error stage, with the code itself in the message.
    // The 503 further down is treated otherwise: it counts as unreachable and is retried.
    service.on("POST", kSession, FakeReply::error(400, "odd_code"));
    open();
    ASSERT_TRUE(settlesAt(Stage::error));
    auto *screen = qobject_cast<ErrorScreen *>(gate().screen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->message(), "Something went wrong (odd_code).");
    EXPECT_EQ(labelsIn(screen), (QStringList{"Try again", "Sign out"}));

    // The service goes away: the controller retries on its own and the screen says so.
    service.on("POST", kSession, FakeReply::error(503, "down"));
    QTest::mouseClick(button(screen, "Try again"), Qt::LeftButton);
    // The stage stays at error throughout, so the flag is what tells that the answer has come.
    ASSERT_TRUE(test::waitUntil([&] { return tree->services->session().unreachable(); }, 5s));
    ASSERT_EQ(gate().screen(), screen); // same stage and slot: the same screen
    // The button on the existing screen is relabelled, which may come a little after the flag.
    ASSERT_TRUE(test::waitUntil([&] { return labelsIn(screen).contains("Try now"); }, 2s));
    EXPECT_EQ(screen->message(), SessionController::kUnreachableText);

    // Back: a ready session replaces the error screen.
    service.on("POST", kSession, sessionOf(7));
    // Pressing the button asks at once, so the test need not sit out the controller's own delay.
    QTest::mouseClick(button(screen, "Try now"), Qt::LeftButton);
    ASSERT_TRUE(settlesAt(Stage::ready));
    ASSERT_NE(gate().signedInRoot(), nullptr);
    EXPECT_EQ(gate().key(), "ready-7");
}

TEST_F(Root, TheSignedInRootRunsThePerUserServicesWhileItIsShown)
{
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
    service.on("POST", kSession, sessionOf(7));
    open();
    ASSERT_TRUE(settlesAt(Stage::ready));
    ChatsRunning *root = gate().signedInRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->userId(), 7);
    ChatStore &chats = tree->services->store();
    // The store takes up its user some time after the stage turns ready, so the root being there
    // is not enough.
    ASSERT_TRUE(test::waitUntil([&] { return chats.myId() == 7; }, 5s));
    // The contacts and calls services are made on first use, by the root's start: wait for them.
    ASSERT_TRUE(test::waitUntil([&] { return tree->contacts && tree->calls; }, 5s));
    EXPECT_EQ(tree->contacts->log, QStringList{"start 7"});
    EXPECT_EQ(tree->calls->log, QStringList{"start 7"});
    // After the first frame: the update check (its service is made by it), and the call check
    // 1200 ms later.
    ASSERT_TRUE(test::waitUntil(
        [&] { return tree->updates && tree->updates->checks == 1 && tree->calls->broughtToFront == 1; }, 3s));

    // The store's session events reach the session controller and the contacts.
    Q_EMIT chats.contactsChanged();
    // Checked without a wait: the root passes the signal on within the emit itself.
    EXPECT_EQ(tree->contacts->refreshes, 1);
    // Counted just before the signal, so that earlier checks are not taken for its effect.
    const auto checksBefore = service.requestsTo(kSession).size();
    Q_EMIT chats.sessionChanged();
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo(kSession).size() > checksBefore; }, 3s));

    // Several "session_ended" answers at once start one refresh.
    const auto before = service.requestsTo(kSession).size();
    ApiClient &api = tree->services->api();
    // No event loop runs between the three signals, so the second and third arrive before the
    // first refresh can have been answered.
    Q_EMIT api.sessionEnded();
    Q_EMIT api.sessionEnded();
    Q_EMIT api.sessionEnded();
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo(kSession).size() == before + 1; }, 3s));
    // The wait above ends at the first new request. This pause gives a second one time to show
    // itself before the count is checked again.
    QTest::qWait(200);
    EXPECT_EQ(service.requestsTo(kSession).size(), before + 1);

    // Signing out disposes the root, and its stops take effect.
    test::run(tree->services->session().signOut());
    ASSERT_TRUE(settlesAt(Stage::signedOut));
    EXPECT_EQ(gate().signedInRoot(), nullptr);
    // The root is gone at once, but the store lets go of its user a little later.
    ASSERT_TRUE(test::waitUntil([&] { return !chats.myId().has_value(); }, 5s));
    EXPECT_EQ(tree->contacts->log, (QStringList{"start 7", "stop"}));
    EXPECT_EQ(tree->calls->log, (QStringList{"start 7", "stop"}));
}

// Ready followed by ready is the hard case: the stage does not change, so the user id in the
// gate's key is what brings in a new root. Both roots exist for a moment, and the late stop of the
// old one must not end the services of the new one.
TEST_F(Root, AnotherUserInTheReadyStageReplacesTheSignedInRoot)
{
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
    service.on("POST", kSession, sessionOf(7));
    open();
    ASSERT_TRUE(settlesAt(Stage::ready));
    // The pointer turns null when the root is deleted, so the test can tell "still the same" from
    // "gone" without touching freed memory.
    QPointer<ChatsRunning> first = gate().signedInRoot();
    ChatStore &chats = tree->services->store();
    ASSERT_TRUE(test::waitUntil([&] { return chats.myId() == 7; }, 5s));

    // The same stage with the same user keeps the root.
    Q_EMIT tree->services->session().changed();
    EXPECT_EQ(gate().signedInRoot(), first.data());

    // The service now names another user for this login: ready goes straight to ready.
    service.on("POST", kSession, sessionOf(8));
    // Runs the refresh to its end, which is why the key can be checked on the next line without a
    // wait.
    test::run(tree->services->session().refresh());
    ASSERT_EQ(gate().key(), "ready-8");
    // The old root is marked as retired at once and deleted later, so it can still be asked here.
    // After the next wait it cannot.
    EXPECT_TRUE(first->retired());
    EXPECT_TRUE(test::waitUntil([&] { return first.isNull(); }, 2s));
    ASSERT_NE(gate().signedInRoot(), nullptr);
    EXPECT_EQ(gate().signedInRoot()->userId(), 8);
    // The new root started the services before the old one went: the old stops were ignored.
    EXPECT_EQ(tree->contacts->log, (QStringList{"start 7", "start 8", "stop ignored"}));
    // The order is the point: user 8 has been started when the stop for user 7 arrives, and the
    // service leaves it without effect.
    EXPECT_EQ(tree->calls->log, (QStringList{"start 7", "start 8", "stop ignored"}));
    ASSERT_TRUE(test::waitUntil([&] { return chats.myId() == 8; }, 5s));
    // The store stops and starts with some delay, so a late stop could still clear the user. The
    // pause gives it time to do so before the check is repeated.
    QTest::qWait(100);
    EXPECT_EQ(chats.myId(), 8);
    EXPECT_EQ(tree->contacts->userId(), 8);
}

// Here the change of user comes from this computer, by choosing another slot, and not from a
// different answer to the same login.
TEST_F(Root, SwitchingSavedAccountsRestartsTheServicesForTheOtherUser)
{
    writeAccounts(QJsonArray{QJsonObject{{"slot", "[DEFAULT]"}, {"user_id", 7}, {"name", "User 7"}},
                             QJsonObject{{"slot", "account2"}, {"user_id", 8}, {"name", "User 8"}}},
                  "[DEFAULT]");
    // The two logins must differ, because they are all the fake service has to tell the accounts
    // apart.
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-7"));
    DesktopAuth::forSlot("account2").setStoredToken(QStringLiteral("login-token-8"));
    // Answers by the login in the header: the second token gives user 8, and anything else, a
    // missing header included, gives user 7.
    service.on("POST", kSession, [](const test::FakeRequest &request) {
        const bool second = request.header("Authorization").value_or("").contains("login-token-8");
        return sessionOf(second ? 8 : 7);
    });
    open();
    ASSERT_TRUE(test::waitUntil([&] { return gate().key() == "ready-7"; }, 5s));
    ChatStore &chats = tree->services->store();
    ASSERT_TRUE(test::waitUntil([&] { return chats.myId() == 7; }, 5s));

    tree->services->accounts().switchTo("account2");
    ASSERT_TRUE(test::waitUntil([&] { return gate().key() == "ready-8"; }, 5s));
    ASSERT_TRUE(test::waitUntil([&] { return chats.myId() == 8; }, 5s));
    EXPECT_EQ(gate().signedInRoot()->userId(), 8);
    EXPECT_EQ(tree->contacts->userId(), 8);
    // Only the ends of the log are fixed. How the stop for user 7 is noted between them is left
    // open.
    EXPECT_EQ(tree->contacts->log.first(), "start 7");
    EXPECT_EQ(tree->contacts->log.last(), "start 8");
}

TEST_F(Root, TheAppRootHoldsTheNoticeHostAndTheGateAsFirstPage)
{
    open();
    EXPECT_EQ(app->navigator().depth(), 1);
    EXPECT_EQ(app->navigator().topRoute()->page(), &gate());
    // The lookup starts from the gate, so finding the app's own host shows that a screen inside
    // the gate can reach it too.
    EXPECT_EQ(widgets::TopNoticeMessenger::maybeOf(&gate()), &app->notices());
}

TEST_F(Root, TheAppFollowsTheThemeModeAndTheGateFillsWithTheSurface)
{
    open();
    ASSERT_TRUE(settlesAt(Stage::signedOut));
    // Dark comes first, so the test ends on light.
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        SCOPED_TRACE(nameOf(mode).toStdString());
        tree->services->appearance().set(mode);
        const theme::Theme &current = theme::CurrentTheme::instance().theme();
        // The brightness changes within set(), while the colours take their time, hence the wait
        // before the pixel is read.
        EXPECT_EQ(current.brightness, mode == ThemeMode::Dark ? Brightness::Dark : Brightness::Light);
        QTest::qWait(400); // the 320 ms change has run
        // The gate's own fill, under whatever screen it shows.
        QPixmap own(gate().size());
        // Paints the window background without the children, so the screen on show cannot hide the
        // gate's own colour.
        gate().render(&own, {}, {}, QWidget::DrawWindowBackground);
        EXPECT_EQ(own.toImage().pixelColor(2, 2), current.scheme.surface);
    }
}

// Shows two sides of a missing service: what the user is told, and that asking again does not hold
// up the window.
TEST_F(Root, AnUnreachableServiceShowsTheErrorScreenAndTheWindowStaysResponsive)
{
    // Listening for a moment finds a port that is free, and closing leaves nobody there, so the
    // connection is refused quickly instead of running into a timeout.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    // Has to be set before open(), so that the app starts with this address.
    qputenv("QUILLMAR_API_BASE", QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
    open();
    ASSERT_TRUE(settlesAt(Stage::error));
    auto *screen = qobject_cast<ErrorScreen *>(gate().screen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->message(), SessionController::kUnreachableText);
    // An unreachable service is not final: the controller has the next attempt planned already.
    EXPECT_TRUE(tree->services->session().pendingRetry().has_value());
    EXPECT_TRUE(labelsIn(screen).contains("Try now"));

    // While it retries, the event loop keeps turning: a short timer fires on time.
    QElapsedTimer clock;
    clock.start();
    bool fired = false;
    // The timer can fire only if the event loop gets its turn, so it shows whether the attempt
    // started below blocks the thread.
    QTimer::singleShot(20, [&] { fired = true; });
    QTest::mouseClick(button(screen, "Try now"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return fired; }, 2s));
    // The timer is due after 20 ms; the rest is room for a slow machine, and well under what a
    // blocking attempt would need to go unnoticed.
    EXPECT_LT(clock.elapsed(), 500);

    // Without a stored login the same start shows the sign-in screen.
    TearDown();
    open();
    ASSERT_TRUE(settlesAt(Stage::signedOut));
    EXPECT_NE(qobject_cast<desktop::DesktopSignInScreen *>(gate().screen()), nullptr);
}

namespace {

// Links and shares wait in objects that live as long as the process, so one test's leftovers would
// be opened by the next test's root. The install flag goes too, because it changes how an
// invitation is opened.
void clearPending()
{
    DeepLinks &links = DeepLinks::instance();
    links.invite.set(std::nullopt);
    links.friendCode.set(std::nullopt);
    links.username.set(std::nullopt);
    links.desktopLogin.set(std::nullopt);
    links.messageLink.set(std::nullopt);
    links.fromInstall = false;
    (void)links.takeStart();
    ShareInbox::instance().pending.set(std::nullopt);
}

} // namespace

// Fills every kind of waiting value before the user is ready, then checks that the signed-in root
// takes them all, and that later arrivals go the direct way.
TEST_F(Root, WhatArrivedWhileSignedOutIsOpenedByTheFirstPass)
{
    clearPending();
    DeepLinks &links = DeepLinks::instance();
    links.invite.set(QStringLiteral("Join42"));
    // The name and the start word are kept together and come out as one opening, "username bob
    // go".
    links.openUsername(QStringLiteral("bob"), QStringLiteral("go"));
    // With a username and no chat id the link is opened as "message @ann/3", where 3 is the
    // message's seq.
    links.messageLink.set(MessageLink{.username = QStringLiteral("ann"), .chatId = std::nullopt, .seq = 3});
    links.desktopLogin.set(QStringLiteral("abcdefghijklmnop"));
    IncomingShare share;
    share.text = QStringLiteral("hello");
    ShareInbox::instance().pending.set(share);
    service.on("GET", "/v1/chats/5", FakeReply::json(QJsonObject{{"id", 5}, {"type", "private"}, {"title", "Five"}}));

    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
    service.on("POST", kSession, sessionOf(7));
    open();
    // The push service belongs to the tree and so exists only after open(). The event loop has not
    // run since, so the stage is still loading and the value has to wait like the others.
    tree->services->push().setOpenChat(5);
    ASSERT_TRUE(settlesAt(Stage::ready));
    ASSERT_TRUE(test::waitUntil([&] { return tree->openers->opened.size() == 6; }, 5s)) << tree->openers->opened.join(", ").toStdString();
    const QStringList opened = tree->openers->opened;
    // The order of the openings is not fixed, so sets are compared. The list was already found to
    // have six entries, and six different ones are expected, so a repeat cannot slip through.
    EXPECT_EQ(QSet<QString>(opened.begin(), opened.end()),
              (QSet<QString>{"invite Join42", "username bob go", "message @ann/3", "desktop login abcdefghijklmnop",
                             "share hello", "chat 5"}));
    // Each value was taken once.
    EXPECT_FALSE(links.invite.value());
    EXPECT_FALSE(links.username.value());
    EXPECT_FALSE(ShareInbox::instance().pending.value());
    EXPECT_FALSE(tree->services->push().openChat());

    // A link that arrives now opens at once; a tap on the chat already open opens nothing.
    links.got(QStringLiteral("https://quillmar.example/+LaterCode7"));
    // Read without a wait: with the root in place, the link is opened within the call that brings
    // it.
    EXPECT_EQ(tree->openers->opened.last(), "invite LaterCode7");
    // Makes the store believe that chat 5 is on show, the one condition under which a tap on it
    // has nothing to do.
    tree->services->store().openChatId = 5;
    tree->services->push().setOpenChat(5);
    QTest::qWait(50);
    // Six from the first pass and one later invitation; the tap added none.
    EXPECT_EQ(tree->openers->opened.size(), 7);
    // The tap is used up although it opened nothing, so it cannot open the chat later.
    EXPECT_FALSE(tree->services->push().openChat());
    tree->services->store().openChatId.reset();

    // A friend link whose inviter the service does not know opens nothing.
    service.on("POST", "/v1/friends/came-from", FakeReply::json(QJsonObject{{"inviter", QJsonValue()}}));
    links.friendCode.set(QStringLiteral("nobody"));
    ASSERT_TRUE(service.waitForRequests(service.requests().size() + 1, 3s));
    // Nothing signals that a link was dropped, so the test allows a short time in which an opening
    // would show.
    QTest::qWait(50);
    EXPECT_EQ(tree->openers->opened.size(), 7);
    EXPECT_FALSE(links.friendCode.value());
}

// Files are looked at before they are passed on: one that claims to be an export and is not brings
// up a notice, and in all three cases the file still goes on as a share.
TEST_F(Root, FilesHandedOverThatHoldNoChatExportSaySoAndGoOnAsFiles)
{
    clearPending();
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
    service.on("POST", kSession, sessionOf(7));
    open();
    ASSERT_TRUE(settlesAt(Stage::ready));
    ASSERT_NE(gate().signedInRoot(), nullptr);
    auto *snacks = window->findChild<ui::SnackBarHost *>();
    ASSERT_NE(snacks, nullptr);

    // Removes the files when it goes out of scope, so it has to outlive the loop that publishes
    // them.
    QTemporaryDir files;
    // The file is closed when the lambda returns, so its bytes are on disk before the path is
    // published.
    const auto make = [&files](const QString &name, const QByteArray &bytes) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QByteArray noise(4096, Qt::Uninitialized);
    // Noise that is the same on each run: the first bytes are 13 and then (7919 + 13) % 251 = 151.
    // It does not start like a zip file.
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    // The first two fail at different points: one lacks the zip signature, the other has it but
    // holds noise behind it. For the text file no notice at all is expected.
    const struct {
        const char *name;
        QString file;
        QString notice;
    } cases[] = {
        {"random bytes named .zip", make("Chat.zip", noise), "\u201CChat.zip\u201D isn't a chat export that can be brought in."},
        {"a zip that starts like one", make("Broken.zip", "PK\x03\x04" + noise), "\u201CBroken.zip\u201D isn't a chat export that can be brought in."},
        // A text that is no export is an ordinary file to share.
        {"a plain text", make("notes.txt", "shopping: milk, eggs\n"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the previous case's notice, so the text read below belongs to this file.
        snacks->hideCurrent();
        tree->openers->opened.clear();
        ShareInbox::instance().publishFiles({c.file});
        ASSERT_TRUE(test::waitUntil([&] { return !tree->openers->opened.isEmpty(); }, 5s));
        EXPECT_EQ(tree->openers->opened, QStringList{"share files " + QFileInfo(c.file).fileName()});
        // Read as soon as the share is opened, so the notice must be up by then. Without a notice
        // both sides are empty.
        EXPECT_EQ(snacks->currentText().toStdString(), c.notice.toStdString());
    }
}

// Someone who installed the app from an invitation may still have its link on the clipboard. The
// test pins down which texts count, that a text which is used is cleared, and that the others are
// left as they were.
TEST_F(Root, TheClipboardIsReadForAnInvitationOnlyAfterAFreshSignIn)
{
    struct Row {
        const char *what;
        QString text;
        QString opened; // empty: nothing
        bool cleared;
    };
    // Two texts are accepted and four turned down, for lacking a start word, not being https,
    // holding a space, or being too long. The last is 26 characters of address and 175 letters,
    // 201 together.
    const QList<Row> rows{
        {"invite link", "https://quillmar.example/+AbCd1234", "invite AbCd1234 from install", true},
        {"bot link with a start", "https://quillmar.example/@helperbot?start=go", "username helperbot go", true},
        {"profile without a start", "https://quillmar.example/@bob", "", false},
        {"not https", "http://quillmar.example/+AbCd1234", "", false},
        {"with a space", "https://quillmar.example/+AbCd1234 x", "", false},
        {"201 characters", "https://quillmar.example/+" + QString(175, 'a'), "", false},
    };
    QClipboard *clipboard = QGuiApplication::clipboard();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        clearPending();
        service.on("POST", kSession, sessionOf(7));
        // The app has to start without a login: going from signed out to ready in the same run is
        // what makes the sign-in a fresh one.
        open();
        ASSERT_TRUE(settlesAt(Stage::signedOut));
        clipboard->setText(row.text);
        // Signing in now: the next ready stage is a fresh sign-in.
        DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
        test::run(tree->services->session().refresh());
        ASSERT_EQ(gate().key(), "ready-7");
        // The update check is made after the root's first frame, so it serves as the sign that the
        // start is through, also for the rows where nothing is opened.
        ASSERT_TRUE(test::waitUntil([&] { return tree->updates && tree->updates->checks > 0; }, 3s));
        QTest::qWait(20);
        // An empty expectation means an empty list, not a list with one empty entry.
        EXPECT_EQ(tree->openers->opened, row.opened.isEmpty() ? QStringList() : QStringList{row.opened});
        EXPECT_EQ(clipboard->text().isEmpty(), row.cleared);
    }

    // A plain restart, already signed in, leaves the clipboard alone.
    TearDown();
    clearPending();
    clipboard->setText("https://quillmar.example/+AbCd1234");
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
    // The session reply set in the loop still holds, so this start goes straight to ready with the
    // stored login and passes through no signed-out stage.
    open();
    ASSERT_TRUE(settlesAt(Stage::ready));
    ASSERT_TRUE(test::waitUntil([&] { return tree->updates && tree->updates->checks > 0; }, 3s));
    QTest::qWait(20);
    EXPECT_TRUE(tree->openers->opened.isEmpty());
    EXPECT_EQ(clipboard->text(), "https://quillmar.example/+AbCd1234");
}

// Needs no app and no service: the panel is built directly, once with a retry action and once
// without.
TEST(LoadFailedPanel, OffersTryAgainOnlyWithARetryAction)
{
    int retries = 0;
    LoadFailed with("The list could not be loaded.", [&] { ++retries; });
    EXPECT_EQ(textsIn(&with), (QStringList{"Couldn't load this", "The list could not be loaded."}));
    ASSERT_EQ(labelsIn(&with), QStringList{"Try again"});
    // click() runs the action before it returns, so the counter can be checked at once.
    button(&with, "Try again")->click();
    EXPECT_EQ(retries, 1);
    EXPECT_GE(button(&with, "Try again")->minimumWidth(), 160);

    LoadFailed without("The list could not be loaded.");
    EXPECT_TRUE(labelsIn(&without).isEmpty());
}

// The button pressed here belongs to the screen its press replaces. If the gate deleted that
// screen on the spot, the button would be destroyed while still handling the click.
TEST_F(Root, AScreenReplacedFromItsOwnButtonGoesAfterTheClick)
{
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));
    service.on("POST", kSession, FakeReply::error(400, "odd_code"));
    open();
    ASSERT_TRUE(settlesAt(Stage::error));
    // Watches the old screen without owning it and turns null once the screen is deleted.
    QPointer<QWidget> screen = gate().screen();
    // Without a login the check decides without asking the service.
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(std::nullopt);
    QTest::mouseClick(button(screen, "Try again"), Qt::LeftButton);
    ASSERT_TRUE(settlesAt(Stage::signedOut));
    EXPECT_NE(qobject_cast<desktop::DesktopSignInScreen *>(gate().screen()), nullptr);
    // Deferred deletions run when control is back in an event loop; in a test, by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Null only if the gate had scheduled the old screen for deletion; a screen merely hidden
    // would still be here.
    EXPECT_TRUE(screen.isNull());
}
