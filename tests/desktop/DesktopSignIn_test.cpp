// The desktop sign-in page against the fake service: the QR request, its refresh and the wait
// loop's pauses, approval during the wait, the error line of every failure, leaving the QR step,
// the code road, adding a further account and "Back", the drawn code read back by a scanner in
// both themes, a kept login used at the next start, and pictures of every step.
#include "desktop/DesktopSignInScreen.h"

#include "api/ApiClient.h"
#include "platform/DesktopAuth.h"
#include "state/Accounts.h"
#include "state/SessionController.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Text.h"
#include "ui/TextField.h"

#include "QrRead.h"
#include "support/FakeSecureStore.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <utility>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::desktop;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;

namespace {

// The same strings register the fake answers, pick out requests with requestsTo and are compared
// with FakeRequest::route(), so a path that changes in the client has to change here or the counts
// stay at zero.
const QString kQr = QStringLiteral("/v1/desktop/qr");
const QString kWait = QStringLiteral("/v1/desktop/qr/wait");
const QString kCode = QStringLiteral("/v1/desktop/code");
const QString kCodeSignIn = QStringLiteral("/v1/desktop/code/sign_in");
const QString kSession = QStringLiteral("/v1/auth/session");
// The key of the first account's login in the secure store. Further slots add an underscore and
// their slot name, so the second account's login is looked up under this key plus "_account2".
const QString kDefaultKey = QStringLiteral("quillmar_desktop_login");

// The number makes every code distinct: linkOf(2) holds "Qr2_Tok", so a page that shows it must
// have asked a second time. The log checks also look for that short piece on its own.
QString linkOf(int i)
{
    return QStringLiteral("quillmar://login?token=Qr%1_Tok-abcdefghijklmnopqrstuvwxyz0123456789").arg(i);
}
// Carries the same number as the link of its answer, so the body of a wait request shows which
// code the page is waiting on.
QString secretOf(int i)
{
    return QStringLiteral("wait-secret-%1").arg(i);
}

FakeReply qrAnswer(int i)
{
    return FakeReply::json(QJsonObject{{"qr", linkOf(i)}, {"secret", secretOf(i)}, {"expires_in", 120}});
}

// The reply comes by value, so the delay is set on this copy and the caller's own reply keeps its
// timing.
FakeReply later(FakeReply reply, std::chrono::milliseconds delay)
{
    reply.headDelay = delay;
    return reply;
}

// With a delay this stands for a wait the service holds open. Without one it is a quick answer,
// after which the page has to pause before it asks again.
FakeReply waitState(const QString &state, std::chrono::milliseconds delay = 0ms)
{
    return later(FakeReply::json(QJsonObject{{"state", state}}), delay);
}

// The token is what makes "done" a login. The same state without a token leaves the page waiting
// on its code.
FakeReply approved(const QString &token, std::chrono::milliseconds delay = 0ms)
{
    return later(FakeReply::json(QJsonObject{{"state", "done"}, {"token", token}, {"user", QJsonObject{{"id", 1}}}}),
                 delay);
}

// The connection ends before any status line, so the client meets a network failure and not an
// HTTP error with a code to show.
FakeReply dropped()
{
    FakeReply reply;
    reply.dropBeforeHead = true;
    return reply;
}

QJsonObject userJson(qint64 id)
{
    return QJsonObject{{"id", id}, {"name", QString("User %1").arg(id)}, {"profile_complete", true}};
}

// A request without the header gives an empty string, which equals none of the bearers the tests
// compare with.
QString bearerOf(const FakeRequest &request)
{
    return QString::fromUtf8(request.header("Authorization").value_or(QByteArray()));
}

// Every line the program logs during a test.
QStringList &logLines()
{
    // Qt's message handler is a plain function pointer and can capture nothing, so the lines live
    // in a static that outlasts each test. SetUp empties it.
    static QStringList lines;
    return lines;
}
// Stands in for Qt's own handler, so during a test the lines are collected here and not printed.
// TearDown puts the previous handler back.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines().append(message);
}

// Saves a picture of `widget` at a width above and one below the brand panel's 900.
void saveShots(QWidget &widget, const QString &name)
{
    const QString folder = QStringLiteral(QUILLMAR_SHOTS_DIR);
    // A failed ASSERT returns from this function only; the calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const int width : {1180, 760}) {
        // The widget is left at the last size, 760 by 720, so whatever a test checks after its
        // pictures is checked on the narrow layout without the brand panel.
        widget.resize(width, 720);
        // Lets the event loop handle the resize and the repaint it causes before the picture is
        // taken.
        QTest::qWait(30);
        const QString file = folder + QStringLiteral("/%1-%2.png").arg(name).arg(width);
        EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
    }
}

// One client for the whole suite: a wait still open when a test ends finishes on it later and is
// dropped by its page, which is gone by then. The suite's end deletes it while the application
// still runs, which stops its network thread; a thread left running would deliver a socket event
// into the application's destructor at exit.
// It signs with the active account of the test running, else with the default slot.
Accounts *currentAccounts = nullptr;
// Null until sharedApi is first called. It is owned here and deleted by the fixture's
// TearDownTestSuite, which also sets it back to null.
ApiClient *sharedClient = nullptr;

ApiClient &sharedApi()
{
    if (!sharedClient)
        sharedClient = new ApiClient(false, nullptr, ApiClient::tokensOf([]() -> Auth * {
            // currentAccounts is read when the function is called, not when the client is made, so
            // one client follows the accounts of whichever test is running. TearDown sets the
            // pointer to null before those accounts are destroyed, so a request that outlives its
            // test falls back to the default slot.
            return currentAccounts ? &currentAccounts->auth() : &DesktopAuth::forSlot("[DEFAULT]");
        }));
    return *sharedClient;
}

// What the app's root does with the page: shown while the session is signed out, replaced by the
// signed-in root once the session is ready.
class RootStandIn : public QWidget {
public:
    // Both references have to outlive this widget, which is why TearDown and the restart test drop
    // the root before the session.
    RootStandIn(ApiClient &api, SessionController &session) : m_api(api), m_session(session)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_signedIn = new QWidget(this);
        m_signedIn->setObjectName("signed-in-root");
        layout->addWidget(m_signedIn);
        QObject::connect(&session, &SessionController::changed, this, [this] { follow(); });
        // The session may already have a stage when the root is built, and the signal reports
        // later changes only, so the first state is taken over by hand.
        follow();
    }

    DesktopSignInScreen *page() const { return m_page; }
    bool showsSignedIn() const { return !m_page && m_session.stage() == Stage::ready; }
    // Counts pages ever made, not the one on show. A value of 0 after a start therefore proves
    // that the sign-in page did not appear even for a moment.
    int pagesMade = 0;

private:
    // Chooses what to show from the stage alone. Signed out makes the page or keeps the one there
    // is; loading changes nothing, so what was on show stays; any other stage deletes the page,
    // and the signed-in widget is shown only if that stage is ready.
    void follow()
    {
        if (m_session.stage() == Stage::signedOut) {
            // The session can report a change while it stays signed out. Without this check each
            // report would add another page with a QR loop of its own, and pagesMade would no
            // longer count real returns to sign-in.
            if (!m_page) {
                m_page = new DesktopSignInScreen(m_api, m_session, &DesktopAuth::forSlot, QrLook::joined, this);
                layout()->addWidget(m_page);
                ++pagesMade;
            }
            m_signedIn->hide();
            m_page->show();
        } else if (m_session.stage() != Stage::loading) {
            // Deletes at once, so page() is null as soon as the change has been handled. On a
            // later change the pointer is already null and the delete does nothing.
            delete m_page;
            m_signedIn->setVisible(m_session.stage() == Stage::ready);
        }
    }

    ApiClient &m_api;
    SessionController &m_session;
    // Turns null by itself when the page is deleted, which is what page(), showsSignedIn() and the
    // check in follow() rely on.
    QPointer<DesktopSignInScreen> m_page;
    QWidget *m_signedIn;
};

// Gives every test its own service, secure store and accounts file, while the API client is shared
// by the suite. A test either calls startApp, where the root makes and removes pages as the
// session changes, or startPage for a single page that stays. The helpers below work on whichever
// of the two is there.
class DesktopSignIn : public ::testing::Test {
protected:
    // The waits still open end as network failures and are dropped by their pages, long gone.
    static void TearDownTestSuite() { delete std::exchange(sharedClient, nullptr); }

    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        // The blanks around the name are deliberate: the requests are expected to carry "Desk-7",
        // so this also checks that the name is trimmed.
        qputenv("COMPUTERNAME", "  Desk-7  ");
        DesktopAuth::useStore(store);
        DesktopAuth::resetStoreProblem();
        // The slots' logins are held outside the fixture and would carry over from one test to the
        // next, so they are emptied before the accounts are loaded and again in TearDown.
        for (const QString &slot : Accounts::accountSlots)
            DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
        ASSERT_TRUE(folder.isValid());
        accounts = Accounts::loadFrom(folder.filePath("accounts.json"), &DesktopAuth::forSlot);
        currentAccounts = accounts.get();
        // The pauses and the wait limit are static and apply to every page, so they are shortened
        // here for speed and set back in TearDown.
        DesktopSignInScreen::errorPause = 150ms;
        DesktopSignInScreen::quickAnswerPause = 250ms;
        // Has to stay above the 1.5 s for which the service holds a wait open. At a lower limit an
        // ordinary wait would end as a failure and put an error line on the page.
        ApiClient::desktopQrWaitLimit = 3s;
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);

        qrCount = 0;
        // The counter goes up before the answer is made, so the first request gets code 1. Answers
        // given with once are used up before this standing one and do not raise the counter.
        service.on("POST", kQr, [this](const FakeRequest &) { return qrAnswer(++qrCount); });
        // The service holds a wait open while nothing happens.
        service.on("POST", kWait, waitState("pending", 1500ms));
        // The user in the answer depends on the login that signed the request: 1 for the first, 2
        // for the second, 7 for anything else. The id of the session's user therefore shows which
        // slot's login was used.
        service.on("POST", kSession, [](const FakeRequest &request) {
            const QString bearer = bearerOf(request);
            if (bearer == "Bearer first-login")
                return FakeReply::json(QJsonObject{{"user", userJson(1)}});
            if (bearer == "Bearer second-login")
                return FakeReply::json(QJsonObject{{"user", userJson(2)}});
            return FakeReply::json(QJsonObject{{"user", userJson(7)}});
        });
        service.on("POST", "/v1/desktop/log_out", FakeReply::json(QJsonObject{}));
        // Emptied just before the handler goes in, so the list holds only what this test logs.
        logLines().clear();
        previousHandler = qInstallMessageHandler(captureLog);
    }

    void TearDown() override
    {
        // The root and the page refer to the session and have to go before it. The log handler is
        // put back after all three, so lines written while they are destroyed are still collected.
        root.reset();
        page.reset();
        session.reset();
        qInstallMessageHandler(previousHandler);
        currentAccounts = nullptr;
        ApiClient::desktopQrWaitLimit = ApiClient::kDesktopQrWaitLimit;
        DesktopSignInScreen::errorPause = 4s;
        DesktopSignInScreen::quickAnswerPause = 1s;
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
        for (const QString &slot : Accounts::accountSlots)
            DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
        qunsetenv("COMPUTERNAME");
    }

    // The session and the root as start-up builds them; the window is shown and active.
    void startApp(QSize size = {1180, 760})
    {
        session = std::make_unique<SessionController>(sharedApi(), *accounts,
                                                      SessionController::desktopSignOutHook(sharedApi()));
        root = std::make_unique<RootStandIn>(sharedApi(), *session);
        root->resize(size);
        root->show();
        QApplication::setActiveWindow(root.get());
    }

    // A page on its own while the session is signed out.
    DesktopSignInScreen &startPage(QSize size = {1180, 760})
    {
        // Assigning destroys the session of an earlier call. A page from that call still refers to
        // it, so a test that calls this twice resets the page first.
        session = std::make_unique<SessionController>(sharedApi(), *accounts);
        // An EXPECT and not an ASSERT, because a function that returns a reference cannot use
        // gtest's ASSERT macros.
        EXPECT_TRUE(test::waitUntil([&] { return session->stage() == Stage::signedOut; }));
        page = std::make_unique<DesktopSignInScreen>(sharedApi(), *session, &DesktopAuth::forSlot);
        page->resize(size);
        page->show();
        QApplication::setActiveWindow(page.get());
        return *page;
    }

    // With a root its page has to exist at the time of the call, so tests wait for root->page()
    // before they use a helper that goes through here.
    DesktopSignInScreen &shown() { return root ? *root->page() : *page; }

    // Looks the part up by object name at every call. The later steps are built only when they are
    // first entered, and the root can replace the whole page, so a pointer fetched early may be
    // absent or stale.
    template<typename T = ui::Button>
    T *part(const char *name)
    {
        T *found = shown().findChild<T *>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    void press(const char *name) { part(name)->click(); }
    QLineEdit *numberEdit() { return part<ui::TextField>("number-field")->lineEdit(); }
    // Here the name belongs to the line edit itself, while "number-field" names the TextField
    // around its edit. The code's surrounding field is called "code-box".
    QLineEdit *codeEdit() { return part<QLineEdit>("code-field"); }

    bool settles(Stage stage) { return test::waitUntil([&] { return session->stage() == stage; }, 5s); }
    bool hasQr(int i) { return test::waitUntil([&] { return shown().qrText() == linkOf(i); }, 5s); }

    // The log never holds a login token, a code, a wait secret or QR content.
    void expectNothingSecretLogged(const QStringList &secrets)
    {
        for (const QString &line : logLines())
            for (const QString &secret : secrets)
                EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }

    // Members are destroyed in reverse order, so the service outlives everything that talks to it,
    // and the accounts outlive the session that refers to them.
    test::FakeService service;
    std::shared_ptr<test::FakeSecureStore> store = std::make_shared<test::FakeSecureStore>();
    QTemporaryDir folder;
    std::unique_ptr<Accounts> accounts;
    std::unique_ptr<SessionController> session;
    std::unique_ptr<RootStandIn> root;
    std::unique_ptr<DesktopSignInScreen> page;
    int qrCount = 0;
    QtMessageHandler previousHandler = nullptr;
};

} // namespace

TEST_F(DesktopSignIn, AsksForACodeWaitsAndRefreshesItWithAPauseAfterEveryQuickAnswer)
{
    // Quick answers: no state (counts as expired), still waiting, and done without a token.
    service.once("POST", kWait, FakeReply::json(QJsonObject{}));
    service.once("POST", kWait, waitState("pending"));
    service.once("POST", kWait, FakeReply::json(QJsonObject{{"state", "done"}}));
    // Longer than the fixture's 250 ms, so that the gap stands out from ordinary delays. The check
    // below accepts 399 because elapsed() counts whole milliseconds and can lose a part of one at
    // either end.
    DesktopSignInScreen::quickAnswerPause = 400ms;
    QList<std::pair<QString, qint64>> arrivals;
    QElapsedTimer clock;
    clock.start();
    // Requests arrive in the same order in both lists, so arrivals[i] is the time of requests[i]
    // as long as the service's list is not cleared in this test.
    QObject::connect(&service, &test::FakeService::requestReceived, &service,
                     [&](const FakeRequest &request) { arrivals.append({request.route(), clock.elapsed()}); });

    DesktopSignInScreen &screen = startPage();
    EXPECT_FALSE(screen.qrText()) << "a spinner until the first code comes";
    ASSERT_TRUE(hasQr(1));
    ASSERT_TRUE(hasQr(2)) << "an expired code is replaced";
    ASSERT_TRUE(service.waitForRequests(6, 5s));

    const QList<FakeRequest> requests = service.requests();
    // Code 1 is asked for and its wait answers without a state, so code 2 is asked for. Its first
    // wait says pending and its second says done without a token, and both times the same code is
    // waited on again. The sixth request is the wait the service holds open.
    const QStringList routes{kQr, kWait, kQr, kWait, kWait, kWait};
    for (qsizetype i = 0; i < routes.size(); ++i) {
        EXPECT_EQ(requests[i].route(), routes[i]) << i;
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_FALSE(requests[i].header("Authorization")) << "signed out";
    }
    // The platform field is expected to be "Windows" on every system the test runs on, also on
    // Linux, where platformName() gives "Linux" for the brand panel. The two values are
    // independent.
    EXPECT_EQ(requests[0].json(), QJsonObject({{"device", "Desk-7"}, {"platform", "Windows"}}));
    EXPECT_EQ(requests[1].json(), QJsonObject({{"secret", secretOf(1)}}));
    for (int i : {3, 4, 5})
        EXPECT_EQ(requests[i].json(), QJsonObject({{"secret", secretOf(2)}})) << "the same code is waited on again";
    // Each quick answer that was not a login is followed by the pause before the next request.
    for (int i : {2, 4, 5})
        EXPECT_GE(arrivals[i].second - arrivals[i - 1].second, 399) << "request " << i;
    EXPECT_EQ(screen.qrText(), linkOf(2));
    EXPECT_FALSE(screen.qrError());
    EXPECT_FALSE(DesktopAuth::instance().hasToken());
}

TEST_F(DesktopSignIn, ApprovalDuringTheWaitSignsInAndTheRootShowsTheSignedInRoot)
{
    // The 600 ms leave time to find the page and attach the spy before the approval arrives.
    service.once("POST", kWait, approved("first-login", 600ms));
    startApp();
    ASSERT_TRUE(test::waitUntil([&] { return root->page() != nullptr; }));
    // The root deletes the page once the session is ready. The spy keeps its own list of signals,
    // so it can still be read after its sender is gone.
    QSignalSpy signedIn(root->page(), &DesktopSignInScreen::signedIn);
    ASSERT_TRUE(settles(Stage::ready));

    EXPECT_EQ(signedIn.size(), 1);
    EXPECT_TRUE(root->showsSignedIn());
    EXPECT_FALSE(root->page()) << "the root replaced the sign-in page";
    EXPECT_EQ(store->values.value(kDefaultKey), "first-login");
    const QList<FakeRequest> starts = service.requestsTo(kSession);
    ASSERT_FALSE(starts.isEmpty());
    EXPECT_EQ(bearerOf(starts.last()), "Bearer first-login");
    EXPECT_EQ(session->user()->id, 1);
    // The short piece "Qr1_Tok" is listed next to the whole link so that a shortened link in the
    // log is caught as well.
    expectNothingSecretLogged({"first-login", secretOf(1), linkOf(1), "Qr1_Tok"});
}

TEST_F(DesktopSignIn, EveryFailedQrRequestShowsItsLineAndANewCodeFollows)
{
    struct Row {
        const char *what;
        QString route;
        FakeReply failure;
        QString line;
        // Only the last row changes this: its answer takes 2 s against a limit of 300 ms, so the
        // client gives up first and the page treats it as a service out of reach.
        std::chrono::milliseconds waitLimit = 3s;
    };
    const QString cantReach = "Can't reach Quillmar right now. Trying again…";
    const QList<Row> rows{
        {"too many tries", kQr, FakeReply::error(429, "rate_limited"), "Too many tries. Trying again in a moment…"},
        {"a refusal", kQr, FakeReply::error(400, "bad_device"), "Couldn't get a QR code (bad_device). Trying again…"},
        {"a refusal without a code", kQr, FakeReply::raw(400, "nope"), "Couldn't get a QR code (http_400). Trying again…"},
        {"not found", kQr, FakeReply::error(404, "not_found"), cantReach},
        {"server error", kQr, FakeReply::error(500, "oops"), cantReach},
        {"unavailable", kQr, FakeReply::error(503, "down"), cantReach},
        {"no answer", kQr, dropped(), cantReach},
        {"a refused wait", kWait, FakeReply::error(403, "forbidden"), "Couldn't get a QR code (forbidden). Trying again…"},
        {"a wait past its limit", kWait, waitState("pending", 2s), cantReach, 300ms},
    };
    // One signed-out session serves all rows. Each row builds its own page on it, so no error line
    // or code is left over from the row before.
    session = std::make_unique<SessionController>(sharedApi(), *accounts);
    ASSERT_TRUE(test::waitUntil([&] { return session->stage() == Stage::signedOut; }));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Set before the page is made, because the page starts its requests by itself.
        ApiClient::desktopQrWaitLimit = row.waitLimit;
        service.clearRequests();
        // The failure stands until the line shows (the network layer may resend a request whose
        // connection dropped).
        service.on("POST", row.route, row.failure);
        DesktopSignInScreen screen(sharedApi(), *session, &DesktopAuth::forSlot);
        screen.resize(760, 700);
        screen.show();
        ASSERT_TRUE(test::waitUntil([&] { return screen.qrError() == row.line; }, 5s))
            << screen.qrError().value_or("none").toStdString();
        // Only the route that failed gets its working answer back; the other one was never
        // changed. From here on the page's own retry has to bring the new code.
        if (row.route == kQr)
            service.on("POST", kQr, [this](const FakeRequest &) { return qrAnswer(++qrCount); });
        else
            service.on("POST", kWait, waitState("pending", 1500ms));
        // After the pause a new code is asked for, and it clears the line.
        ASSERT_TRUE(test::waitUntil([&] { return screen.qrText() && !screen.qrError(); }, 5s));
        // The first request belongs to the failure, either as the one refused or as the one whose
        // wait failed. The second is the retry after the pause. Clearing the requests for each row
        // keeps the count to this page.
        EXPECT_GE(service.requestsTo(kQr).size(), 2);
    }
}

TEST_F(DesktopSignIn, LeavingTheQrStepDropsALaterLoginAndComingBackStartsAgain)
{
    service.once("POST", kWait, approved("late-login", 500ms));
    DesktopSignInScreen &screen = startPage();
    QSignalSpy signedIn(&screen, &DesktopSignInScreen::signedIn);
    // Leaving is tested with a wait really under way, so the page must not go before that request
    // has reached the service.
    ASSERT_TRUE(test::waitUntil([&] { return !service.requestsTo(kWait).isEmpty(); }));
    const quint64 before = screen.generation();
    // Only the QR step is made for the first screen: the other steps' text fields cost more to
    // make than the rest of the page, and a QR sign-in never needs them.
    EXPECT_TRUE(screen.findChildren<QLineEdit *>().isEmpty());

    press("to-number");
    EXPECT_EQ(screen.step(), DesktopSignInScreen::Step::number);
    EXPECT_GT(screen.generation(), before);
    EXPECT_TRUE(screen.fading());
    EXPECT_TRUE(test::waitUntil([&] { return !screen.fading(); }, 1s));
    EXPECT_EQ(QApplication::focusWidget(), numberEdit()) << "the field is focused on entry";
    // The approval was due 500 ms after its wait arrived, so 900 ms carry the test well past it.
    // The three checks that follow cover the signal, the login in memory and the one in the secure
    // store.
    QTest::qWait(900); // the approval answers meanwhile
    EXPECT_EQ(signedIn.size(), 0);
    EXPECT_FALSE(DesktopAuth::instance().hasToken());
    EXPECT_TRUE(store->values.isEmpty());

    // Back on the QR step a new loop asks for a new code and can sign in.
    service.once("POST", kWait, approved("second-try", 100ms));
    // Counted before the press, since the press itself starts the new loop. Exactly one more
    // request is expected by the time the login succeeds.
    const qsizetype asked = service.requestsTo(kQr).size();
    press("number-to-qr");
    EXPECT_EQ(screen.step(), DesktopSignInScreen::Step::qr);
    ASSERT_TRUE(test::waitUntil([&] { return signedIn.size() == 1; }, 5s));
    EXPECT_EQ(service.requestsTo(kQr).size(), asked + 1);
    EXPECT_EQ(store->values.value(kDefaultKey), "second-try");
}

TEST_F(DesktopSignIn, CodeRoadSendsTheNumberRefusesAWrongCodeAndSignsInWithTheRightOne)
{
    // The delay keeps the page busy long enough to check the label, the disabled button and the
    // second press before the answer arrives.
    service.on("POST", kCode, later(FakeReply::json(QJsonObject{{"request_id", "req-9"}}), 300ms));
    service.once("POST", kCodeSignIn, FakeReply::error(400, "code_invalid"));
    service.once("POST", kCodeSignIn, FakeReply::error(400, "code_expired", "Expired."));
    service.on("POST", kCodeSignIn, FakeReply::json(QJsonObject{{"token", "code-login"}}));
    startApp();
    ASSERT_TRUE(test::waitUntil([&] { return root->page() != nullptr; }));
    press("to-number");

    // Four characters after trimming are not enough; nothing is sent.
    QTest::keyClicks(numberEdit(), " 12 3 ");
    // Trimming takes only the outer blanks, so "12 3" counts as four characters with the blank
    // inside.
    press("send-code");
    EXPECT_EQ(shown().errorLine(), "Enter the phone number or email of your account.");
    numberEdit()->clear();
    QTest::keyClicks(numberEdit(), "  +44 7700 900123 ");
    QTest::keyClick(numberEdit(), Qt::Key_Return);
    EXPECT_TRUE(shown().busy());
    EXPECT_FALSE(shown().errorLine());
    EXPECT_EQ(part("send-code")->label(), "Sending…");
    EXPECT_FALSE(part("send-code")->isEnabled());
    press("send-code"); // a second press while busy sends nothing more
    ASSERT_TRUE(test::waitUntil([&] { return shown().step() == DesktopSignInScreen::Step::code; }, 5s));
    // The step is waited for first and the end of busy separately, so the checks below do not
    // depend on which of the two changes first.
    ASSERT_TRUE(test::waitUntil([&] { return !shown().busy(); }));
    const QList<FakeRequest> sends = service.requestsTo(kCode);
    ASSERT_EQ(sends.size(), 1);
    // The outer blanks are gone, but those between the groups of digits are sent as typed.
    EXPECT_EQ(sends[0].json(), QJsonObject({{"phone", "+44 7700 900123"}, {"device", "Desk-7"}, {"platform", "Windows"}}));
    EXPECT_FALSE(sends[0].header("Authorization"));
    EXPECT_EQ(part<QWidget>("code-sent-to")->accessibleName(),
              "We sent a code to your chat with Quillmar, on the phone you use for +44 7700 900123.");
    EXPECT_TRUE(part("send-code")->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), codeEdit()) << "the code field is focused on entry";

    // Four digits send nothing; the fifth sends the code.
    QTest::keyClicks(codeEdit(), "1111");
    EXPECT_TRUE(service.requestsTo(kCodeSignIn).isEmpty());
    QTest::keyClicks(codeEdit(), "1");
    ASSERT_TRUE(test::waitUntil([&] { return shown().errorLine().has_value(); }, 5s));
    EXPECT_EQ(shown().errorLine(), "Wrong code. Check the chat with Quillmar on your phone.");
    EXPECT_EQ(codeEdit()->text(), "") << "a refused code is emptied";
    EXPECT_FALSE(shown().busy());
    EXPECT_EQ(service.requestsTo(kCodeSignIn).last().json(), QJsonObject({{"request_id", "req-9"}, {"code", "11111"}}));

    // Letters are not taken and a sixth digit does not fit.
    QTest::keyClicks(codeEdit(), "98x7654");
    ASSERT_TRUE(test::waitUntil([&] { return shown().errorLine() == DesktopSignInScreen::kCodeExpired; }, 5s));
    // The "x" is dropped, which leaves 9, 8, 7, 6, 5 and 4. The fifth digit sends 98765 and the
    // last 4 has no room. This works only because the refused code before it was emptied.
    EXPECT_EQ(service.requestsTo(kCodeSignIn).last().json()["code"], "98765");

    QSignalSpy signedIn(&shown(), &DesktopSignInScreen::signedIn);
    QTest::keyClicks(codeEdit(), "24680");
    ASSERT_TRUE(settles(Stage::ready));
    EXPECT_EQ(signedIn.size(), 1);
    EXPECT_TRUE(root->showsSignedIn());
    EXPECT_EQ(store->values.value(kDefaultKey), "code-login");
    EXPECT_EQ(service.requestsTo(kCodeSignIn).size(), 3);
    expectNothingSecretLogged({"code-login", "11111", "98765", "24680", "req-9", linkOf(1), secretOf(1)});
}

TEST_F(DesktopSignIn, CodeRoadFailuresGiveTheirTextsAndNeverLeaveTheScreenBusy)
{
    struct Row {
        const char *what;
        QString route;
        FakeReply failure;
        std::optional<QString> line; // none: the step stays as it was
        // True where the service answered without an error but also without a token: there is no
        // line to show and the typed code stays. After a refusal or a network failure the field is
        // emptied.
        bool codeKept = false;
    };
    const QString cantReachServer = "Can't reach the server. Check your internet.";
    const QList<Row> rows{
        {"send: the service's text", kCode, FakeReply::error(404, "no_account", "No account with this number."),
         "No account with this number."},
        {"send: no text", kCode, FakeReply::error(429, "rate_limited"), "Couldn't send the code (rate_limited)."},
        {"send: no answer", kCode, dropped(), cantReachServer},
        {"send: an answer without a request id", kCode, FakeReply::json(QJsonObject{{"ok", true}}), std::nullopt},
        {"check: the service's text", kCodeSignIn, FakeReply::error(429, "too_many", "Slow down."), "Slow down."},
        {"check: no text", kCodeSignIn, FakeReply::error(400, "odd"), "Couldn't sign in (odd)."},
        {"check: no answer", kCodeSignIn, dropped(), cantReachServer},
        {"check: no token", kCodeSignIn, FakeReply::json(QJsonObject{{"state", "pending"}}), std::nullopt, true},
        {"check: not an object", kCodeSignIn, FakeReply::json(QJsonArray{1, 2}), std::nullopt, true},
    };
    DesktopSignInScreen &screen = startPage();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A failure registered with on stays until it is replaced, so the working answer is set
        // again for each row. The rows that fail at the code check need it to get that far.
        service.on("POST", kCode, FakeReply::json(QJsonObject{{"request_id", "req-1"}}));
        press("to-number");
        numberEdit()->setText("ann@example.com");
        if (row.route == kCodeSignIn) {
            press("send-code");
            ASSERT_TRUE(test::waitUntil([&] { return screen.step() == DesktopSignInScreen::Step::code; }));
            ASSERT_TRUE(test::waitUntil([&] { return !screen.busy(); }));
        }
        service.on("POST", row.route, row.failure);
        // Requests are not cleared between rows, so a new one shows only as a rise above this
        // count.
        const qsizetype before = service.requestsTo(row.route).size();
        if (row.route == kCode)
            press("send-code");
        else
            QTest::keyClicks(codeEdit(), "12345");
        // Waits for the request before it waits for busy to end. The page is not busy before it
        // sends, so the second wait alone could pass too early.
        ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo(row.route).size() > before; }));
        ASSERT_TRUE(test::waitUntil([&] { return !screen.busy(); }, 5s)) << "busy ends on every failure";
        QTest::qWait(50);
        EXPECT_EQ(screen.errorLine(), row.line);
        EXPECT_EQ(screen.step(), row.route == kCode ? DesktopSignInScreen::Step::number : DesktopSignInScreen::Step::code);
        if (row.route == kCode) {
            EXPECT_TRUE(part("send-code")->isEnabled());
            EXPECT_EQ(part("send-code")->label(), "Send code");
        } else {
            EXPECT_EQ(codeEdit()->text(), row.codeKept ? "12345" : "");
            EXPECT_FALSE(codeEdit()->isReadOnly());
        }
        EXPECT_FALSE(DesktopAuth::instance().hasToken());
        if (screen.step() == DesktopSignInScreen::Step::code)
            press("change-number");
    }
}

TEST_F(DesktopSignIn, AFurtherAccountSignsIntoItsOwnSlotAndBackReturnsToThePreviousOne)
{
    // This sets the login in memory only, so the next line puts the same value into the secure
    // store, as if an earlier run had saved it.
    DesktopAuth::instance().setStoredToken(QString("first-login"));
    store->values.insert(kDefaultKey, "first-login");
    startApp();
    ASSERT_TRUE(settles(Stage::ready));
    EXPECT_EQ(root->pagesMade, 0);

    // Adding: the page shows with "Back", and the approval lands in the new slot.
    ASSERT_TRUE(accounts->beginAdd());
    ASSERT_TRUE(test::waitUntil([&] { return root->page() != nullptr; }));
    EXPECT_TRUE(root->page()->adding());
    EXPECT_TRUE(part("back")->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return root->page()->qrArt() != nullptr; }));
    saveShots(*root, "6-adding-light");
    service.once("POST", kWait, approved("second-login", 300ms));
    // The stage would not tell the two accounts apart, since it was ready for the first one
    // already. The id can only become 2 once the new login has signed a session request. The null
    // check covers the time without a user.
    ASSERT_TRUE(test::waitUntil([&] { return session->user() && session->user()->id == 2; }, 5s));
    EXPECT_EQ(store->values.value(kDefaultKey + "_account2"), "second-login");
    EXPECT_EQ(store->values.value(kDefaultKey), "first-login") << "the first account keeps its login";
    EXPECT_EQ(accounts->active(), "account2");

    // Adding a third and going back: the previous account is active again and a login that
    // arrives afterwards is dropped.
    ASSERT_TRUE(accounts->beginAdd());
    ASSERT_TRUE(test::waitUntil([&] { return root->page() != nullptr && root->page()->qrText(); }));
    QSignalSpy back(root->page(), &DesktopSignInScreen::backRequested);
    service.once("POST", kWait, approved("third-login", 400ms));
    // Counts the waits of the whole test, those for the second account included, because nothing
    // is cleared in between.
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo(kWait).size() >= 2; }));
    press("back");
    EXPECT_EQ(back.size(), 1);
    EXPECT_EQ(accounts->active(), "account2");
    EXPECT_FALSE(accounts->addingFrom());
    ASSERT_TRUE(settles(Stage::ready));
    // Longer than the 400 ms of the third approval, so a login that was still accepted would have
    // reached the store by now.
    QTest::qWait(700);
    EXPECT_FALSE(store->values.contains(kDefaultKey + "_account3"));
    EXPECT_EQ(store->values.value(kDefaultKey + "_account2"), "second-login");
    EXPECT_EQ(store->values.value(kDefaultKey), "first-login");
    EXPECT_TRUE(root->showsSignedIn());
    EXPECT_EQ(session->user()->id, 2);
}

TEST_F(DesktopSignIn, ALoginKeptInTheSecureStoreIsUsedAtTheNextStartWithoutAQrCode)
{
    service.once("POST", kWait, approved("first-login", 200ms));
    startApp();
    ASSERT_TRUE(settles(Stage::ready));
    EXPECT_EQ(root->pagesMade, 1);

    // The next run: nothing in memory, the store read again at start-up.
    root.reset();
    session.reset();
    // Empties only the logins in memory. The secure store keeps its entry, and loadAll has to
    // bring it back from there.
    for (const QString &slot : Accounts::accountSlots)
        DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
    test::run(DesktopAuth::loadAll());
    accounts = Accounts::loadFrom(folder.filePath("accounts.json"), &DesktopAuth::forSlot);
    currentAccounts = accounts.get();
    // The first run did ask for a QR code, so its requests are dropped to let the checks below
    // speak for the second run alone.
    service.clearRequests();
    startApp();
    ASSERT_TRUE(settles(Stage::ready));
    EXPECT_EQ(root->pagesMade, 0);
    EXPECT_TRUE(root->showsSignedIn());
    EXPECT_TRUE(service.requestsTo(kQr).isEmpty()) << "no QR code is asked for";
    EXPECT_TRUE(service.requestsTo(kWait).isEmpty());
    // The session may be ready before its request has reached the service, so the request is
    // waited for and not just looked up.
    ASSERT_TRUE(test::waitUntil([&] { return !service.requestsTo(kSession).isEmpty(); }));
    EXPECT_EQ(bearerOf(service.requestsTo(kSession).first()), "Bearer first-login");
}

TEST_F(DesktopSignIn, TheDrawnCodeReadsBackAsExactlyTheServicesLinkInBothThemes)
{
    // Two token lengths, because a longer link needs a denser code that is harder to read back.
    // The second is six characters ten times plus four, which makes 64.
    const QList<QString> links{
        QStringLiteral("quillmar://login?token=Ab3_-xyzABCDEFGH"),                                           // 16
        QStringLiteral("quillmar://login?token=") + QString("k9-_Zq").repeated(10) + QStringLiteral("abcd"), // 64
    };
    for (const QString &link : links) {
        for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
            SCOPED_TRACE((link + (brightness == theme::Brightness::Dark ? " dark" : " light")).toStdString());
            theme::CurrentTheme::instance().setBrightness(brightness);
            // A theme change fades in, and a picture taken halfway would show neither theme's
            // colours.
            ASSERT_TRUE(test::waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 2s));
            service.once("POST", kQr, FakeReply::json(QJsonObject{{"qr", link}, {"secret", "s"}, {"expires_in", 60}}));
            // The page of the previous round refers to the session that startPage is about to
            // replace.
            page.reset();
            DesktopSignInScreen &screen = startPage({1180, 760});
            ASSERT_TRUE(test::waitUntil([&] { return screen.qrArt() != nullptr && screen.qrText() == link; }));
            QTest::qWait(50);
            const QImage window = screen.grab().toImage();
            const test::QrReading reading = test::readQr(window);
            ASSERT_TRUE(reading.found);
            EXPECT_EQ(reading.bytes, link.toUtf8());
            // The panel has the same blue in both themes. The pixel near the right edge lies on
            // the page's own background, which does follow the theme.
            EXPECT_EQ(window.pixelColor(5, 5), QColor(0x1A, 0x73, 0xE8)) << "the brand panel at the left";
            EXPECT_EQ(window.pixelColor(window.width() - 5, 5),
                      brightness == theme::Brightness::Dark ? QColor(0x17, 0x21, 0x2B) : QColor(Qt::white));
        }
    }
}

TEST_F(DesktopSignIn, TheBrandPanelShowsFrom900WideAndEveryStepIsPictured)
{
    EXPECT_EQ(DesktopSignInScreen::brandTitle(), "Quillmar\nfor " + DesktopSignInScreen::platformName());
#ifdef Q_OS_LINUX
    EXPECT_EQ(DesktopSignInScreen::platformName(), "Linux");
#endif
    // One pixel below the limit and then exactly on it, to pin down that 900 itself already shows
    // the panel.
    DesktopSignInScreen &screen = startPage({899, 700});
    EXPECT_FALSE(screen.brandShown());
    screen.resize(900, 700);
    EXPECT_TRUE(screen.brandShown());

    service.on("POST", kCode, FakeReply::json(QJsonObject{{"request_id", "req-1"}}));
    service.on("POST", kCodeSignIn, FakeReply::error(400, "code_invalid"));
    // Waits for the change of step to finish fading so that no picture shows two steps at once. A
    // failed wait returns from the lambda only.
    const auto shoot = [&](const QString &name) {
        ASSERT_TRUE(test::waitUntil([&] { return !screen.fading(); }, 2s));
        saveShots(screen, name);
    };
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        theme::CurrentTheme::instance().setBrightness(brightness);
        ASSERT_TRUE(test::waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 2s));
        // The dark round starts where the light one ended, at the code step, and has to go back to
        // the QR code first.
        if (screen.step() != DesktopSignInScreen::Step::qr)
            press("code-to-qr");
        ASSERT_TRUE(test::waitUntil([&] { return screen.qrArt() != nullptr; }));
        shoot("1-qr-" + look);
        press("to-number");
        shoot("2-number-" + look);
        // Too short to be sent, so the error line for the picture appears without a request.
        numberEdit()->setText("123");
        press("send-code");
        shoot("3-number-error-" + look);
        numberEdit()->setText("+91 98765 43210");
        press("send-code");
        ASSERT_TRUE(test::waitUntil([&] { return screen.step() == DesktopSignInScreen::Step::code && !screen.busy(); }));
        shoot("4-code-" + look);
        QTest::keyClicks(codeEdit(), "11111");
        ASSERT_TRUE(test::waitUntil([&] { return screen.errorLine().has_value() && !screen.busy(); }));
        shoot("5-code-error-" + look);
    }
    // A failed QR request and the spinner while the first code is on its way.
    page.reset();
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    service.once("POST", kQr, FakeReply::error(503, "down"));
    DesktopSignInScreen &failing = startPage();
    ASSERT_TRUE(test::waitUntil([&] { return failing.qrError().has_value(); }));
    saveShots(failing, "0-qr-error-light");
}

TEST_F(DesktopSignIn, ThePageSaysWhyTheLastSessionEndedAboveEveryStep)
{
    // A login the service no longer knows: the session ends and the page comes back with why.
    service.on("POST", kSession, [](const FakeRequest &request) {
        if (bearerOf(request) == "Bearer gone-login")
            return FakeReply::error(401, "session_ended");
        return FakeReply::json(QJsonObject{{"user", userJson(7)}});
    });
    startApp();
    ASSERT_TRUE(test::waitUntil([&] { return root->page() != nullptr; }));
    EXPECT_FALSE(part<ui::Text>("session-reason")->isVisible()) << "a first start has nothing to say";
    service.once("POST", kWait, approved("gone-login", 100ms));
    // The page is already there and the session signed out before the login, so the next wait
    // would pass at once. Waiting for the session request first makes sure that it sees the return
    // and not the start.
    ASSERT_TRUE(test::waitUntil([&] { return !service.requestsTo(kSession).isEmpty(); }, 5s));
    ASSERT_TRUE(test::waitUntil([&] { return session->stage() == Stage::signedOut && root->page(); }, 5s));
    ASSERT_TRUE(test::waitUntil([&] { return part<ui::Text>("session-reason")->isVisible(); }));
    // Fetched only after the return, since the root may have made a new page in the meantime.
    auto *reason = part<ui::Text>("session-reason");
    EXPECT_EQ(reason->text(), "This device was signed out from another device.");
    ASSERT_TRUE(test::waitUntil([&] { return shown().qrArt() != nullptr && !shown().fading(); }));
    saveShots(shown(), "7-session-ended-light");
    press("to-number");
    EXPECT_TRUE(reason->isVisible()) << "the reason stands above every step";
}

TEST_F(DesktopSignIn, TheCodeFieldsCaretStandsBeforeItsHintNotOverTheMiddleDot)
{
    service.on("POST", kCode, FakeReply::json(QJsonObject{{"request_id", "req-1"}}));
    DesktopSignInScreen &screen = startPage();
    press("to-number");
    numberEdit()->setText("+91 98765 43210");
    press("send-code");
    ASSERT_TRUE(test::waitUntil([&] { return screen.step() == DesktopSignInScreen::Step::code && !screen.busy(); }));
    auto *box = part<ui::TextField>("code-box");
    QLineEdit *edit = codeEdit();
    ASSERT_TRUE(edit->hasFocus());
    const QRectF hint = box->hintRect();
    // The edit reports the caret in its own coordinates. Moving it by the edit's position puts it
    // in those of the surrounding box, where the hint's rectangle is measured.
    const QRectF caret = QRectF(edit->inputMethodQuery(Qt::ImCursorRectangle).toRectF()).translated(edit->pos());
    // The hint is five equal dots, so the middle one runs from two fifths to three fifths of its
    // width: for a hint 100 wide, from 40 to 60. The caret's centre may lie at most 10 from the
    // left edge.
    const QRectF middleDot(hint.left() + hint.width() * 2 / 5, hint.top(), hint.width() / 5, hint.height());
    EXPECT_FALSE(caret.intersects(middleDot));
    EXPECT_LE(caret.center().x(), hint.left() + hint.width() / 10) << "the caret stands where the hint begins";
    // Typed digits are centred.
    QTest::keyClicks(edit, "12");
    // The mask drops the vertical flags, so only the horizontal alignment is compared. It depends
    // on the content: centred with digits, and left again once the field is empty, so that the
    // caret returns to the start of the hint.
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    edit->clear();
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}
