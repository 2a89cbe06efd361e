// The session controller against the fake service: the stage and text of every answer to a
// session start, the retry schedule, the saved record while unreachable, overlapping checks,
// account changes and the desktop sign-out hook.
#include "state/SessionController.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "platform/DesktopAuth.h"
#include "state/Accounts.h"

#include "support/FakeSecureStore.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

const QString kSession = QStringLiteral("/v1/auth/session");
const QString kLogOut = QStringLiteral("/v1/desktop/log_out");

QJsonObject userJson(qint64 id, bool complete = true, bool needsPhone = false)
{
    return QJsonObject{{"id", id}, {"name", QString("User %1").arg(id)}, {"profile_complete", complete},
                       {"needs_phone", needsPhone}};
}

// The user sits under the "user" key. An answer without that key is treated like an unreachable
// service, as the last row of the first test shows.
FakeReply sessionOf(qint64 id, bool complete = true, bool needsPhone = false)
{
    return FakeReply::json(QJsonObject{{"user", userJson(id, complete, needsPhone)}});
}

// Goes through the same JSON as the fake's answers, so a remembered record matches what a session
// start would return. The profile is complete by default.
Me meOf(qint64 id)
{
    return Me::fromJson(userJson(id));
}

// The connection closes before any response head, so the client gets no HTTP status at all, unlike
// an error reply.
FakeReply dropped()
{
    FakeReply reply;
    reply.dropBeforeHead = true;
    return reply;
}

// Member order matters here. The controller is given references to api and *accounts, so session
// is declared last and destroyed first. TearDown also resets it explicitly before the tokens are
// cleared, so no live controller sees them disappear.
class Session : public ::testing::Test {
protected:
    // The objects behind DesktopAuth::forSlot are reached statically and outlast one test, so the
    // fresh store is installed first and then every slot's token is cleared. The log-out path gets
    // a default answer because the usual hook calls it on each sign-out.
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        store = std::make_shared<test::FakeSecureStore>();
        DesktopAuth::useStore(store);
        for (const QString &slot : Accounts::accountSlots)
            DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
        ASSERT_TRUE(folder.isValid());
        accounts = Accounts::loadFrom(folder.filePath("accounts.json"), &DesktopAuth::forSlot);
        service.on("POST", kLogOut, FakeReply::json(QJsonObject{}));
    }
    void TearDown() override
    {
        session.reset();
        for (const QString &slot : Accounts::accountSlots)
            DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
    }

    // Tokens, saved records and the fake's answers must be in place before this call, since the
    // new controller checks the session by itself. An empty hook is replaced by the desktop one,
    // which posts to the log-out path.
    void start(SessionController::BeforeSignOut hook = {})
    {
        if (!hook)
            hook = SessionController::desktopSignOutHook(api);
        session = std::make_unique<SessionController>(api, *accounts, std::move(hook));
    }

    // Waits until the controller shows `stage` with no check outstanding.
    bool settlesAt(Stage stage, std::chrono::milliseconds limit = 3s)
    {
        return test::waitUntil([&] { return session->stage() == stage; }, limit);
    }

    std::size_t sessionRequests() const { return std::size_t(service.requestsTo(kSession).size()); }

    test::FakeService service;
    std::shared_ptr<test::FakeSecureStore> store;
    QTemporaryDir folder;
    std::unique_ptr<Accounts> accounts;
    // The lambda looks the account up when it is called. accounts is still null when this member
    // is initialised, and the first test replaces it for every row, so a pointer taken once would
    // dangle.
    ApiClient api{false, nullptr, ApiClient::tokensOf([this]() -> Auth * { return accounts ? &accounts->auth() : nullptr; })};
    std::unique_ptr<SessionController> session;
};

} // namespace

TEST_F(Session, EveryAnswerToASessionStartHasItsStageAndText)
{
    // unreachable also implies an armed retry. signsOut implies one log-out request and a token
    // gone from both the slot and the store.
    struct Row {
        const char *what;
        FakeReply reply;
        Stage stage;
        std::optional<QString> text;
        bool unreachable = false;
        bool signsOut = false;
    };
    const QString unreachableText = "Can't reach Quillmar right now. Trying again…";
    // Three groups of failures. Known refusals lead to their own stage or sign the user out, with
    // the server's detail preferred for a ban. Other refusals stop at the error stage without a
    // retry, and an empty 404 body gets the code http_404 from its status. A 429, a 503, a dropped
    // connection and an answer without a user all count as unreachable, and there the server's
    // "Maintenance" is not shown.
    const QList<Row> rows{
        {"complete profile", sessionOf(1), Stage::ready, std::nullopt},
        {"needs a phone", sessionOf(1, true, true), Stage::addPhone, std::nullopt},
        {"incomplete profile", sessionOf(1, false), Stage::profileSetup, std::nullopt},
        {"e-mail not verified", FakeReply::error(403, "email_not_verified"), Stage::verifyEmail, std::nullopt},
        {"login password", FakeReply::error(403, "password_needed", "Enter it"), Stage::loginPassword, std::nullopt},
        {"session ended", FakeReply::error(401, "session_ended"), Stage::signedOut,
         "This device was signed out from another device.", false, true},
        {"banned with a reason", FakeReply::error(403, "banned", "Spam."), Stage::signedOut, "Spam.", false, true},
        {"banned", FakeReply::error(403, "banned"), Stage::signedOut, "This account has been banned.", false, true},
        {"e-mail in use", FakeReply::error(409, "email_in_use"), Stage::signedOut,
         "This email is already used by another account.", false, true},
        {"unknown refusal", FakeReply::error(400, "odd_code"), Stage::error, "Something went wrong (odd_code)."},
        {"unknown refusal with detail", FakeReply::error(400, "odd_code", "Try it later."), Stage::error, "Try it later."},
        {"refusal without a code", FakeReply::raw(404, ""), Stage::error, "Something went wrong (http_404)."},
        {"too many requests", FakeReply::error(429, "slow_down"), Stage::error, unreachableText, true},
        {"server error", FakeReply::error(503, "down", "Maintenance"), Stage::error, unreachableText, true},
        {"no answer", dropped(), Stage::error, unreachableText, true},
        {"answer without a user", FakeReply::json(QJsonObject{{"ok", true}}), Stage::error, unreachableText, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The old controller refers to *accounts, so it has to go before accounts is replaced two
        // statements later.
        session.reset();
        service.clearRequests();
        // A file of its own for each row. A complete record left by the first row would otherwise
        // open the ready stage in the unreachable rows, where the error stage is expected.
        accounts = Accounts::loadFrom(folder.filePath(QString("row-%1.json").arg(row.what)), &DesktopAuth::forSlot);
        DesktopAuth::forSlot("[DEFAULT]").setStoredToken(QString("tok-1"));
        // The stored login is put in by hand so that the check below can tell whether a sign-out
        // removed it.
        store->values.insert("quillmar_desktop_login", "tok-1");
        service.on("POST", kSession, row.reply);
        start();

        ASSERT_TRUE(settlesAt(row.stage)) << toString(session->stage()).toStdString();
        EXPECT_EQ(session->errorText(), row.text);
        EXPECT_EQ(session->unreachable(), row.unreachable);
        // Every unreachable row is at its first failure, so the wait is the first step of the
        // schedule, 2000 ms. The error rows without unreachable must have no retry armed.
        EXPECT_EQ(session->pendingRetry(), row.unreachable ? std::optional(2000ms) : std::nullopt);
        EXPECT_EQ(service.requestsTo(kLogOut).size(), row.signsOut ? 1 : 0);
        EXPECT_EQ(DesktopAuth::forSlot("[DEFAULT]").hasToken(), !row.signsOut);
        EXPECT_EQ(store->values.contains("quillmar_desktop_login"), !row.signsOut);
        if (row.stage == Stage::ready) {
            EXPECT_EQ(accounts->current()->userId, 1);
        }
    }
}

// Each failed check in a row moves the schedule on one step. The start arms 2 s, the automatic
// retry 3 s, and the five refreshes below arm 5, 8, 10, 10 and 10 s.
TEST_F(Session, RetriesWait2358ThenEvery10SecondsUntilTheServiceAnswers)
{
    DesktopAuth::forSlot("[DEFAULT]").setStoredToken(QString("tok-1"));
    service.on("POST", kSession, dropped());
    start();
    ASSERT_TRUE(settlesAt(Stage::error));
    EXPECT_EQ(session->pendingRetry(), 2s);

    // The armed retry fires by itself.
    ASSERT_TRUE(test::waitUntil([&] { return sessionRequests() == 2; }, 4s));
    // The fake records the request before the client has handled its failure, so the new wait is
    // polled for separately.
    ASSERT_TRUE(test::waitUntil([&] { return session->pendingRetry() == std::optional(3000ms); }));

    // A refresh by hand advances the schedule just as the timer does, which spares the test from
    // sitting through the waits.
    for (const auto wait : {5s, 8s, 10s, 10s, 10s}) {
        test::run(session->refresh());
        EXPECT_EQ(session->pendingRetry(), wait);
        EXPECT_EQ(session->stage(), Stage::error);
    }

    // Registering the path again replaces its earlier answer. One success clears the retry and the
    // step count, which is why the next failure waits 2 s and not 10 s.
    service.on("POST", kSession, sessionOf(1));
    test::run(session->refresh());
    EXPECT_EQ(session->stage(), Stage::ready);
    EXPECT_FALSE(session->unreachable());
    EXPECT_EQ(session->pendingRetry(), std::nullopt);

    // With a user shown, a failure keeps the ready stage and starts the schedule again.
    service.on("POST", kSession, FakeReply::error(429, "slow_down"));
    test::run(session->refresh());
    EXPECT_EQ(session->stage(), Stage::ready);
    EXPECT_TRUE(session->unreachable());
    EXPECT_EQ(session->pendingRetry(), 2s);
    EXPECT_EQ(session->user()->id, 1);

    // Disposing drops the armed retry. A refresh afterwards still completes and leaves the stage
    // as it was.
    session->dispose();
    EXPECT_EQ(session->pendingRetry(), std::nullopt);
    test::run(session->refresh());
    EXPECT_EQ(session->stage(), Stage::ready);
}

TEST_F(Session, WithoutNetworkASavedCompleteRecordOpensAtOnce)
{
    // The record must be saved before start(), because it is what lets the stage become ready
    // ahead of an answer.
    accounts->remember(meOf(1));
    DesktopAuth::forSlot("[DEFAULT]").setStoredToken(QString("tok-1"));
    FakeReply slowFailure = dropped();
    // The delay opens a window of 300 ms in which the stage is already ready but nothing has
    // failed yet. An instant failure could set unreachable before the check below reads it.
    slowFailure.headDelay = 300ms;
    service.on("POST", kSession, slowFailure);
    start();

    // Ready from the saved record before the service has answered.
    ASSERT_TRUE(settlesAt(Stage::ready));
    EXPECT_FALSE(session->unreachable());
    ASSERT_TRUE(test::waitUntil([&] { return session->unreachable(); }));
    EXPECT_EQ(session->stage(), Stage::ready);
    EXPECT_EQ(session->user()->id, 1);
    EXPECT_EQ(session->pendingRetry(), 2s);
}

TEST_F(Session, OnlyTheCheckStartedLastSetsTheStage)
{
    DesktopAuth::forSlot("[DEFAULT]").setStoredToken(QString("tok-1"));
    int answered = 0;
    // The counter makes the two answers differ: the first call raises it to 1 and sends an
    // incomplete profile, the second raises it to 2 and sends a complete one. If the late answer
    // were applied, the stage would turn to profileSetup.
    service.on("POST", kSession, [&answered](const test::FakeRequest &) {
        // The first check answers late with an incomplete profile, the second at once.
        FakeReply reply = sessionOf(1, ++answered != 1);
        if (answered == 1)
            reply.headDelay = 500ms;
        return reply;
    });
    start();
    // The first request has to reach the fake before the refresh, otherwise the refresh could be
    // the one that gets the slow answer.
    ASSERT_TRUE(service.waitForRequests(1));
    test::run(session->refresh());
    EXPECT_EQ(session->stage(), Stage::ready);

    // The condition is never true, so this waits the full 900 ms, well past the 500 ms delay.
    test::waitUntil([] { return false; }, 900ms); // the first answer arrives meanwhile
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(session->stage(), Stage::ready);
}

TEST_F(Session, AnEndedSessionWithAnotherAccountSavedSwitchesToItWithoutAReason)
{
    DesktopAuth::forSlot("[DEFAULT]").setStoredToken(QString("tok-1"));
    DesktopAuth::forSlot("account2").setStoredToken(QString("tok-2"));
    accounts->remember(meOf(1));
    // beginAdd() makes the second slot active, so the next remember() files user 2 there.
    // Switching back leaves slot one active with both accounts saved.
    ASSERT_TRUE(accounts->beginAdd());
    accounts->remember(meOf(2));
    accounts->switchTo("[DEFAULT]");
    // The bearer token decides the answer: only the first account's session has ended, and the
    // second account's token gets user 2.
    service.on("POST", kSession, [](const test::FakeRequest &request) {
        if (request.header("Authorization") == "Bearer tok-1")
            return FakeReply::error(401, "session_ended");
        return sessionOf(2);
    });
    start();

    ASSERT_TRUE(test::waitUntil([&] { return accounts->active() == "account2" && session->stage() == Stage::ready; }));
    EXPECT_EQ(session->user()->id, 2);
    // The reason belongs to the signed-out stage, and with another account to open that stage is
    // not where the user ends up.
    EXPECT_EQ(session->errorText(), std::nullopt);
    // Two accounts were saved before. The ended one is forgotten, and its token is gone as well.
    EXPECT_EQ(accounts->saved().size(), 1);
    EXPECT_FALSE(DesktopAuth::forSlot("[DEFAULT]").hasToken());
    // Moving to an account that was already saved does not count as a sign-in.
    EXPECT_FALSE(session->takeJustSignedIn());
}

TEST_F(Session, SigningInAUserSavedInAnotherSlotEndsInThatSlot)
{
    DesktopAuth::forSlot("[DEFAULT]").setStoredToken(QString("tok-1"));
    accounts->remember(meOf(1));
    // The fake returns user 1 for any token. That is what makes the later sign-in in the second
    // slot turn out to be someone already saved in the first.
    service.on("POST", kSession, sessionOf(1));
    start();
    ASSERT_TRUE(settlesAt(Stage::ready));

    ASSERT_TRUE(accounts->beginAdd());
    ASSERT_TRUE(settlesAt(Stage::signedOut));
    EXPECT_EQ(accounts->active(), "account2");
    EXPECT_EQ(accounts->saved().size(), 1); // the slot being added is not forgotten

    test::run(DesktopAuth::forSlot("account2").signInWithToken("tok-again"));
    // Stage alone would not be enough: the second slot could be showing ready before the switch,
    // so the active slot is awaited together with it.
    ASSERT_TRUE(test::waitUntil([&] { return accounts->active() == "[DEFAULT]" && session->stage() == Stage::ready; }));
    // The duplicate sign-in leaves nothing behind in the second slot, neither a token nor a stored
    // login.
    EXPECT_FALSE(DesktopAuth::forSlot("account2").hasToken());
    EXPECT_FALSE(store->values.contains("quillmar_desktop_login_account2"));
    EXPECT_EQ(accounts->saved().size(), 1);
    // The mark of a fresh sign-in survives the change of slot.
    EXPECT_TRUE(session->takeJustSignedIn());
}

TEST_F(Session, AFreshSignInCountsOnceAndARestoredSessionNever)
{
    service.on("POST", kSession, sessionOf(1));
    start();
    ASSERT_TRUE(settlesAt(Stage::signedOut));
    // Without a token the controller goes to signedOut and asks the service nothing.
    EXPECT_EQ(sessionRequests(), 0u);

    EXPECT_TRUE(test::run(DesktopAuth::forSlot("[DEFAULT]").signInWithToken("tok-1")));
    ASSERT_TRUE(settlesAt(Stage::ready));
    // Taking the mark also clears it, so the second call returns false.
    EXPECT_TRUE(session->takeJustSignedIn());
    EXPECT_FALSE(session->takeJustSignedIn());

    // The next run of the program restores the session.
    session.reset();
    start();
    // The ready stage can come from the saved record alone, so the request is awaited first. The
    // count was not cleared: one check from the sign-in plus one from the restored session makes
    // 2.
    ASSERT_TRUE(test::waitUntil([&] { return sessionRequests() == 2; }));
    ASSERT_TRUE(settlesAt(Stage::ready));
    EXPECT_FALSE(session->takeJustSignedIn());
}

TEST_F(Session, AStalledDesktopLogOutDoesNotHoldUpTheSignOut)
{
    DesktopAuth::forSlot("[DEFAULT]").setStoredToken(QString("tok-1"));
    service.on("POST", kSession, sessionOf(1));
    FakeReply stalled = FakeReply::json(QJsonObject{});
    stalled.headDelay = 5s;
    service.on("POST", kLogOut, stalled);
    // The hook gives up after 200 ms while the answer takes 5 s. The 2000 ms bound below leaves
    // room for a slow machine, yet a sign-out that waited for the answer would exceed it.
    start(SessionController::desktopSignOutHook(api, 200ms));
    ASSERT_TRUE(settlesAt(Stage::ready));

    QElapsedTimer clock;
    clock.start();
    test::run(session->signOut());
    EXPECT_LT(clock.elapsed(), 2000);
    ASSERT_TRUE(settlesAt(Stage::signedOut));
    EXPECT_EQ(session->errorText(), std::nullopt);
    // The log-out request was still sent; only the wait for its answer was cut short.
    EXPECT_EQ(service.requestsTo(kLogOut).size(), 1);

    // A failing hook does not stop a sign-out either.
    DesktopAuth::forSlot("[DEFAULT]").setStoredToken(QString("tok-1"));
    session.reset();
    // The co_return is never reached, but it makes the lambda a coroutine, so the exception
    // travels in the task and is thrown when that is awaited, not when the hook is called.
    start([]() -> QCoro::Task<> {
        throw ApiException::network();
        co_return;
    });
    ASSERT_TRUE(settlesAt(Stage::ready));
    test::run(session->signOut());
    EXPECT_FALSE(DesktopAuth::forSlot("[DEFAULT]").hasToken());
}

TEST(AuthErrorText, OneLineForEveryKindOfFailure)
{
    struct Row {
        std::exception_ptr error;
        QString text;
    };
    // The generic parameter keeps each error's own class. make_exception_ptr copies by static
    // type, so a common base type here would slice the error and lose the distinction under test.
    const auto of = [](auto error) { return std::make_exception_ptr(error); };
    // Known codes have fixed texts. An unknown code shows its detail if it has one and otherwise
    // names the code: "quota" gives "Over quota." or "Sign-in failed (quota).". An unknown address
    // and a wrong password share one line, so the text does not tell which it was. Other exception
    // types get the general line, and their own message, such as "boom", is not shown.
    const QList<Row> rows{
        {of(AuthError("invalid-email")), "That email address looks wrong."},
        {of(AuthError("user-disabled")), "This account has been disabled."},
        {of(AuthError("user-not-found")), "Wrong email or password."},
        {of(AuthError("wrong-password")), "Wrong email or password."},
        {of(AuthError("invalid-credential")), "Wrong email or password."},
        {of(AuthError("email-already-in-use")), "An account with this email already exists. Sign in instead."},
        {of(AuthError("credential-already-in-use")), "That Google account already has a Quillmar account of its own."},
        {of(AuthError("provider-already-linked")), "A Google account is already added to this account."},
        {of(AuthError("weak-password")), "Use a password with at least 6 characters."},
        {of(AuthError("invalid-custom-token")), "Login failed. Ask for a new code and try again."},
        {of(AuthError("custom-token-mismatch")), "Login failed. Ask for a new code and try again."},
        {of(AuthError("too-many-requests")), "Too many attempts. Wait a few minutes and try again."},
        {of(AuthError("network-request-failed")), "No internet connection."},
        {of(AuthError("quota", QString("Over quota."))), "Over quota."},
        {of(AuthError("quota")), "Sign-in failed (quota)."},
        {of(ApiException(400, "bad_code", QString("Bad code."))), "Bad code."},
        {of(ApiException(400, "bad_code")), "Something went wrong (bad_code)."},
        {of(UnsupportedOperation("Not on Quillmar Desktop: Google sign-in")), "Something went wrong. Try again."},
        {of(std::runtime_error("boom")), "Something went wrong. Try again."},
    };
    for (const Row &row : rows)
        EXPECT_EQ(authErrorText(row.error), row.text);
    EXPECT_EQ(toString(Stage::loginPassword), "Stage.loginPassword");
}

TEST_F(Session, AnAccountDeletedOnTheWebSignsOutWithItsReason)
{
    DesktopAuth::forSlot("[DEFAULT]").setStoredToken(QString("tok-1"));
    service.on("POST", kSession, sessionOf(1));
    service.on("POST", "/v1/me/deletion-link", FakeReply::json(QJsonObject{{"url", "https://chat.example/delete/abc"}}));
    start();
    ASSERT_TRUE(settlesAt(Stage::ready));

    // Nothing is asked before the deletion page was opened.
    test::run(session->checkDeleted());
    // checkDeleted() sends a request only after deletionLink() has been called, so ordinary checks
    // cost nothing.
    EXPECT_TRUE(service.requestsTo("/v1/me").isEmpty());

    EXPECT_EQ(test::run(session->deletionLink()), "https://chat.example/delete/abc");
    // A 503 says nothing about the account, so the question stays open and the next call asks
    // again.
    service.once("GET", "/v1/me", FakeReply::error(503, "down"));
    test::run(session->checkDeleted());
    EXPECT_EQ(session->stage(), Stage::ready); // still pending

    // Once the deletion page was asked for, a refused session is taken as proof that the account
    // is gone, and the sign-out carries that reason.
    service.once("GET", "/v1/me", FakeReply::error(401, "no_session"));
    test::run(session->checkDeleted());
    ASSERT_TRUE(settlesAt(Stage::signedOut));
    EXPECT_EQ(session->errorText(), "Your account was deleted.");
    // One request for the 503 and one for the 401; the call made before the link was fetched added
    // none.
    EXPECT_EQ(service.requestsTo("/v1/me").size(), 2);
    EXPECT_TRUE(accounts->saved().isEmpty());
}

// Two kinds of outcome: operations that need a signed-in user return false when there is none,
// while the sign-in methods throw UnsupportedOperation out of the awaited task.
TEST_F(Session, SignInOperationsOfOtherPlatformsFailOnTheDesktop)
{
    start();
    ASSERT_TRUE(settlesAt(Stage::signedOut));
    EXPECT_FALSE(test::run(session->addGoogleEmail())); // nobody signed in
    EXPECT_FALSE(test::run(session->checkVerified()));
    EXPECT_FALSE(session->emailHasPassword());
    EXPECT_THROW(test::run(session->signInWithGoogle()), UnsupportedOperation);
    EXPECT_THROW(test::run(session->signInWithEmail(" a@b.c ", "pw")), UnsupportedOperation);
    EXPECT_THROW(test::run(session->signInWithPhone(PhoneLogin{"custom"})), UnsupportedOperation);
    try {
        test::run(session->createAccount("a@b.c", "pw"));
        // Reached only if no exception came, so a quiet success fails the test as well.
        ADD_FAILURE() << "created an account";
    } catch (...) {
        // The caught exception goes through authErrorText, so the user reads the general line and
        // not the exception's own wording.
        EXPECT_EQ(authErrorText(std::current_exception()), "Something went wrong. Try again.");
    }
}
