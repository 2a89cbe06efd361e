// Desktop logins kept through the secure store (a test double of it): per-slot keys, sign-in and
// sign-out reports, refusals, a missing or stalled store, and that no token reaches the log.
#include "platform/DesktopAuth.h"

#include "support/FakeSecureStore.h"
#include "support/RunTask.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeSecureStore;

namespace {

// The tests share state that outlives each of them: a slot's DesktopAuth object is the same on
// every forSlot call, and the store, its noted problem and the time limit are static. The fixture
// therefore resets these by hand around a test and installs a new fake store. A test signs in or
// out through a slot, then checks the store's values, the slot's token, the signals or the
// captured log. Calling restart() in between separates what was stored from what was only in
// memory.
const QStringList kSlots{"[DEFAULT]", "account2", "account3"};

QStringList &capturedLog()
{
    static QStringList lines;
    return lines;
}

// Qt takes a plain function pointer here, so the handler cannot carry the fixture and writes to
// the function's static list instead. It passes nothing on, which is why failing checks print the
// captured lines themselves.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog().append(message);
}

class DesktopLogins : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_shared<FakeSecureStore>();
        DesktopAuth::useStore(store);
        DesktopAuth::resetStoreProblem();
        DesktopAuth::storeTimeLimit = DesktopAuth::kStoreTimeLimit;
        for (const QString &slot : kSlots)
            DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
        // The list still holds the previous test's lines. The handler goes in last, so messages
        // from the set-up are not captured.
        capturedLog().clear();
        previousHandler = qInstallMessageHandler(capture);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        DesktopAuth::storeTimeLimit = DesktopAuth::kStoreTimeLimit;
        DesktopAuth::resetStoreProblem();
    }

    // What a new run of the program finds: memory forgotten, the store read again.
    void restart()
    {
        // A planted token makes a slot that loadAll skipped visible: account2, with nothing
        // stored, must go from "stale" to no token. It changes memory only, so the stored values
        // survive.
        for (const QString &slot : kSlots)
            DesktopAuth::forSlot(slot).setStoredToken(QStringLiteral("stale"));
        test::run(DesktopAuth::loadAll());
    }

    // Gives nullopt both for no user and for a user without a token; a test that must tell them
    // apart asks currentUser() itself.
    std::optional<QString> tokenOf(const QString &slot)
    {
        auto user = DesktopAuth::forSlot(slot).currentUser();
        return user ? test::run(user->getIdToken(false)) : std::nullopt;
    }

    // The same object DesktopAuth was given, so a mode or refusal set in the middle of a test
    // applies to its next call.
    std::shared_ptr<FakeSecureStore> store;
    QtMessageHandler previousHandler = nullptr;
};

} // namespace

TEST_F(DesktopLogins, EachSlotKeepsItsTokenUnderItsOwnKeyAcrossRuns)
{
    EXPECT_EQ(&DesktopAuth::forSlot("account2"), &DesktopAuth::forSlot("account2"));
    EXPECT_EQ(&DesktopAuth::instance(), &DesktopAuth::forSlot("[DEFAULT]"));

    EXPECT_TRUE(test::run(DesktopAuth::forSlot("[DEFAULT]").signInWithToken("tok-default")));
    EXPECT_TRUE(test::run(DesktopAuth::forSlot("account3").signInWithToken("tok-three")));
    // Comparing the whole map also shows that account2 wrote nothing. The default slot's key has
    // no suffix; account3 adds "_account3".
    EXPECT_EQ(store->values, (QMap<QString, QString>{{"quillmar_desktop_login", "tok-default"},
                                                     {"quillmar_desktop_login_account3", "tok-three"}}));

    restart();
    EXPECT_EQ(tokenOf("[DEFAULT]"), "tok-default");
    EXPECT_EQ(tokenOf("account2"), std::nullopt);
    EXPECT_EQ(tokenOf("account3"), "tok-three");

    test::run(DesktopAuth::forSlot("account3").signOut());
    EXPECT_FALSE(store->values.contains("quillmar_desktop_login_account3"));
    restart();
    EXPECT_EQ(tokenOf("account3"), std::nullopt);
    EXPECT_EQ(tokenOf("[DEFAULT]"), "tok-default");
}

TEST_F(DesktopLogins, SignInAndOutReportOnceAndOldUserObjectsLoseTheirToken)
{
    DesktopAuth &auth = DesktopAuth::forSlot("account2");
    // Created after the set-up cleared the slot, so only this test's changes count. The count runs
    // on: 1 after sign-in, 2 after sign-out.
    QSignalSpy reports(&auth, &Auth::stateChanged);

    EXPECT_EQ(auth.currentUser(), nullptr);
    test::run(auth.signInWithToken("abc"));
    EXPECT_EQ(reports.size(), 1);
    auto user = auth.currentUser();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(test::run(user->getIdToken(true)), "abc"); // a forced refresh gives the same token
    EXPECT_TRUE(user->providerIds().isEmpty());

    test::run(auth.signOut());
    EXPECT_EQ(reports.size(), 2);
    EXPECT_EQ(auth.currentUser(), nullptr);
    // The object fetched before sign-out is still held here, yet it must not go on handing out
    // "abc".
    EXPECT_EQ(test::run(user->getIdToken(false)), std::nullopt);
}

TEST_F(DesktopLogins, ARefusedSaveIsReportedAndLastsOnlyThisRun)
{
    store->refuseWrites = true;
    DesktopAuth &auth = DesktopAuth::forSlot("[DEFAULT]");
    QSignalSpy notSaved(&auth, &DesktopAuth::loginNotSaved);

    EXPECT_FALSE(test::run(auth.signInWithToken("secret-login-token-1234")));
    // Must stop the test on failure, since first() on an empty list is invalid.
    ASSERT_EQ(notSaved.size(), 1);
    EXPECT_EQ(notSaved.first().first().toString(), "This login could not be saved");
    EXPECT_EQ(tokenOf("[DEFAULT]"), "secret-login-token-1234"); // signed in until the program ends
    EXPECT_TRUE(capturedLog().join('\n').contains("QUILLMAR NOTE desktop login could not be saved (")) << capturedLog().join('\n').toStdString();

    restart();
    EXPECT_EQ(tokenOf("[DEFAULT]"), std::nullopt);
    // Searching without the ending "-1234" also catches a token that was logged cut short.
    for (const QString &line : capturedLog())
        EXPECT_FALSE(line.contains("secret-login-token")) << line.toStdString();
}

TEST_F(DesktopLogins, WithoutASecureStoreTheProgramStillStartsAndSaysSo)
{
    // A value is present, so finding no token shows the missing store was not read around.
    store->values.insert("quillmar_desktop_login", "never-read");
    store->mode = FakeSecureStore::Mode::Missing;

    restart();
    for (const QString &slot : kSlots)
        EXPECT_EQ(tokenOf(slot), std::nullopt) << slot.toStdString();
    // Three slots asked separately would give 3. The count starts with the set-up, so setting a
    // token in memory makes no store call.
    EXPECT_EQ(store->calls, 1); // the other slots are not asked again
    ASSERT_TRUE(DesktopAuth::storeProblem());
    EXPECT_TRUE(capturedLog().join('\n').contains("QUILLMAR NOTE desktop logins: no secure store is available ("));

    // A sign-in still works for this run and is reported as not saved.
    EXPECT_FALSE(test::run(DesktopAuth::forSlot("account2").signInWithToken("tok")));
    EXPECT_EQ(tokenOf("account2"), "tok");
}

TEST_F(DesktopLogins, AStalledStoreCannotHoldUpStartUp)
{
    store->mode = FakeSecureStore::Mode::Stalled;
    DesktopAuth::storeTimeLimit = 150ms;

    QElapsedTimer clock;
    clock.start();
    restart();
    // Leaves room for slow machines: even one full wait per slot, 3 × 150 ms = 450 ms, stays well
    // below it.
    EXPECT_LT(clock.elapsed(), 2000);
    for (const QString &slot : kSlots)
        EXPECT_EQ(tokenOf(slot), std::nullopt);
    EXPECT_TRUE(DesktopAuth::storeProblem());

    // Sign-in and sign-out end within the limit too.
    EXPECT_FALSE(test::run(DesktopAuth::forSlot("account3").signInWithToken("tok"), 2s));
    test::run(DesktopAuth::forSlot("account3").signOut(), 2s);
    // The token leaves memory even though the store never answered the removal.
    EXPECT_EQ(tokenOf("account3"), std::nullopt);
}

TEST_F(DesktopLogins, OtherSignInOperationsAreNotOnTheDesktop)
{
    DesktopAuth &auth = DesktopAuth::forSlot("[DEFAULT]");
    // Signing in first gives a real user object for the user calls below.
    test::run(auth.signInWithToken("tok"));
    auto user = auth.currentUser();
    // False when nothing is thrown or the message starts differently; another exception type
    // escapes and fails the test. The task runs inside the call, so a refusal is caught whether it
    // comes at the call or while running.
    const auto startsRight = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const UnsupportedOperation &error) {
            return QString::fromUtf8(error.what()).startsWith("Not on Quillmar Desktop: ");
        }
        return false;
    };
    EXPECT_TRUE(startsRight([&] { test::run(auth.signInWithEmailAndPassword("a@b.c", "pw")); }));
    EXPECT_TRUE(startsRight([&] { test::run(auth.signInWithCustomToken("x")); }));
    EXPECT_TRUE(startsRight([&] { test::run(auth.createUserWithEmailAndPassword("a@b.c", "pw")); }));
    EXPECT_TRUE(startsRight([&] { test::run(auth.sendPasswordResetEmail("a@b.c")); }));
    EXPECT_TRUE(startsRight([&] { (void)user->email(); }));
    EXPECT_TRUE(startsRight([&] { test::run(user->sendEmailVerification()); }));
    EXPECT_TRUE(startsRight([&] { test::run(user->deleteUser()); }));
    EXPECT_TRUE(startsRight([&] { test::run(user->unlink("google.com")); }));
}
