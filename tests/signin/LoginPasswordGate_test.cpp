// The login password gate over the fake service: a session that needs no password any more, the
// password sent as typed, the error wording, the wording of the time until a removal, the pending
// removal and the 7-day road.
#include "screens/signin/LoginPasswordGate.h"

#include "api/ApiException.h"
#include "ui/Dialog.h"
#include "ui/Progress.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "ui/CodeEntry.h"
#include "screens/signin/LoginPasswordScreen.h"
#include "ui/Text.h"

#include "SigninFixture.h"

#include <QJsonDocument>
#include <QLineEdit>

using namespace quillmar;
using namespace quillmar::signin;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

const QString kState = QStringLiteral("/v1/auth/password");
const QString kUnlock = QStringLiteral("/v1/auth/password/unlock");
const QString kForgot = QStringLiteral("/v1/auth/password/forgot");

// Gives a UTC time that far from now, and a negative number gives a past one. A few milliseconds
// pass before the gate reads it, so stamp(3 * 24 * 3600) is by then just under three days away.
// The tests can still expect "in 3 days" because the wording rounds up.
QString stamp(qint64 secondsFromNow)
{
    return QDateTime::currentDateTimeUtc().addSecs(secondsFromNow).toString(Qt::ISODateWithMs);
}

// Each test describes the password state the service reports, brings the session to the login
// password stage and shows the gate. A finished gate is recognised by a further session check,
// which is why the number of checks is kept here.
class GateTest : public test::SigninFixture {
protected:
    // The state has to be registered before the gate is shown, since the gate loads it on its own.
    // The count of session checks is taken after signing in, so that the sign-in's own check
    // cannot pass for a refresh. The wait uses EXPECT because the ASSERT macros cannot stand in a
    // function that returns a value. The gate is therefore returned even when no form appeared.
    LoginPasswordGate *openGate(QJsonObject state)
    {
        service.on("GET", kState, FakeReply::json(state));
        signIn(FakeReply::error(403, "password_needed"), Stage::loginPassword);
        checksBefore = sessionChecks();
        auto *gate = show(new LoginPasswordGate(api(), session()));
        EXPECT_TRUE(test::waitUntil([&] { return gate->form() != nullptr; }, 3s));
        return gate;
    }
    // True once the session was checked more often than at the baseline. The baseline is not moved
    // on, so a second call in the same test would succeed at once on the same check.
    bool refreshed() { return test::waitUntil([&] { return sessionChecks() > checksBefore; }, 3s); }

    // Set after sign-in by openGate, or by hand in a test that does not use it. Left at zero, the
    // sign-in's own check would already satisfy refreshed().
    int checksBefore = 0;
};

} // namespace

TEST_F(GateTest, ASessionThatIsNotLockedRefreshesAtOnce)
{
    // The password is enabled but not locked: it is the second value that lets the session
    // through. openGate would be wrong here, since it waits for a form and this gate shows none.
    service.on("GET", kState, FakeReply::json(QJsonObject{{"enabled", true}, {"locked", false}}));
    signIn(FakeReply::error(403, "password_needed"), Stage::loginPassword);
    checksBefore = sessionChecks();
    auto *gate = show(new LoginPasswordGate(api(), session()));
    ASSERT_TRUE(refreshed());
    // The refresh has already happened by now, so a form that is still absent shows the gate asked
    // the user for nothing.
    EXPECT_EQ(gate->form(), nullptr);
}

TEST_F(GateTest, ThePasswordIsSentAsTyped)
{
    LoginPasswordGate *gate = openGate({{"enabled", true}, {"locked", true}, {"hint", "the cat"}});
    // Hint and error share the supporting text, so the hint read here gives way to the error after
    // the empty submit below.
    EXPECT_EQ(gate->field()->supportingText(), "Hint: the cat");
    EXPECT_FALSE(gate->spinner()->isVisible());

    // An empty field sends nothing.
    gate->submit();
    // The check is local and its text is there as soon as submit() returns, without a wait. That
    // no request went out is proved further down, where exactly two are counted for the two real
    // tries.
    EXPECT_EQ(gate->field()->supportingText(), LoginPasswordGate::kEmpty);
    EXPECT_TRUE(gate->field()->showsError());

    // A refusal shows under the field, and the gate is usable again.
    service.once("POST", kUnlock, FakeReply::error(403, "wrong_password"));
    // The blanks around the x are the point of the test: they have to reach the service in both
    // tries.
    gate->field()->setText(" x ");
    QTest::keyClick(gate->field()->input(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return gate->field()->showsError(); }, 3s));
    EXPECT_EQ(gate->field()->supportingText(), "That password isn't right.");
    // Both the gate and its button have to leave the busy state after a refusal, or the second try
    // could not be made.
    EXPECT_FALSE(gate->busy());
    EXPECT_FALSE(gate->openButton()->busy());

    service.on("POST", kUnlock, FakeReply::json(QJsonObject{{"enabled", true}, {"locked", false}}));
    // The field is not filled again before this click. The second request carrying the same " x "
    // therefore also shows that a refusal leaves the typed text alone. The first try went by the
    // Return key, this one goes by the button.
    QTest::mouseClick(gate->openButton(), Qt::LeftButton);
    ASSERT_TRUE(refreshed());
    const QList<test::FakeRequest> sent = service.requestsTo(kUnlock);
    ASSERT_EQ(sent.size(), 2);
    // Whole bodies are compared, so an additional key would fail the test as well as a changed
    // password.
    for (const auto &request : sent)
        EXPECT_EQ(request.json().toObject(), (QJsonObject{{"password", " x "}})); // not trimmed
}

TEST_F(GateTest, AFailedLoadLeavesTheGateUsable)
{
    // The load itself fails, so the gate has no password state to work from. The form must still
    // come up, with the service's own sentence under the field.
    service.on("GET", kState, FakeReply::error(500, "broken", QStringLiteral("The lock is busy.")));
    signIn(FakeReply::error(403, "password_needed"), Stage::loginPassword);
    auto *gate = show(new LoginPasswordGate(api(), session()));
    ASSERT_TRUE(test::waitUntil([&] { return gate->form() != nullptr; }, 3s));
    EXPECT_EQ(gate->field()->supportingText(), "The lock is busy.");
    // Without a state the gate cannot tell which forgot road applies, and the button stays
    // disabled. Unlocking needs no such knowledge and is tried next.
    EXPECT_FALSE(gate->forgotButton()->isEnabled());
    service.on("POST", kUnlock, FakeReply::json(QJsonObject{{"enabled", true}}));
    gate->field()->setText("pw");
    gate->submit();
    ASSERT_TRUE(service.waitForRequests(service.requests().size() + 1, 3s));
    // The password went out once, although the state was never loaded.
    EXPECT_EQ(service.requestsTo(kUnlock).size(), 1);
}

TEST(LoginPasswordWords, FailuresAreSaidByCodeThenStatusThenDetail)
{
    // One failure and the exact sentence the user reads for it.
    struct Row {
        ApiException error;
        QString said;
    };
    // A known code wins over the detail: the first row carries "x" and it is not shown. For the
    // unknown code "weak" the detail is used when there is one, and otherwise a general sentence
    // with the code in brackets. The two connection failures have different words, so the row
    // built by hand and the one from network() are not interchangeable.
    const QList<Row> rows{
        {ApiException(403, "wrong_password", "x"), "That password isn't right."},
        {ApiException(429, "too_many_tries"), "Too many tries. Wait ten minutes and try again."},
        {ApiException(400, "hint_gives_it_away"), "The hint must not contain the password."},
        {ApiException(0, "no_connection"), "No connection. Try again."},
        {ApiException::network(), "Can't reach the server. Check your internet."},
        {ApiException(400, "weak", "Pick a longer one."), "Pick a longer one."},
        {ApiException(400, "weak"), "Something went wrong (weak)."},
    };
    for (const Row &row : rows)
        EXPECT_EQ(sayLoginPasswordError(row.error), row.said) << row.error.toString().toStdString();
}

TEST(LoginPasswordWords, TheTimeUntilARemoval)
{
    // The present is passed in as a fixed time, so the rows do not depend on the clock of the
    // machine.
    const QDateTime now = QDateTime::fromString("2026-03-01T12:00:00Z", Qt::ISODate);
    const qint64 minute = 60, hour = 3600, day = 24 * hour;
    // Parts of a unit are rounded up: 70 minutes make 2 hours, and 6 days 23 hours make 7 days.
    // Hours are used up to 23 h 59 min, which reads as 24 hours, and days from exactly 24 hours
    // on. A moment already past is "now", and anything positive under an hour gets its own words.
    const struct {
        qint64 ahead;
        QString said;
    } rows[] = {
        {-1, "now"},
        {30 * minute, "in less than an hour"},
        {hour + 10 * minute, "in 2 hours"},
        {23 * hour + 59 * minute, "in 24 hours"},
        {day, "in 1 days"},
        {6 * day + 23 * hour, "in 7 days"},
        {7 * day, "in 7 days"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(whenText(now.addSecs(row.ahead), now), row.said) << row.ahead;
}

TEST_F(GateTest, APendingRemovalIsNotedAndCannotBeAskedAgain)
{
    // The reset_at in the state is what marks a removal as pending. It lies in the future, so the
    // waiting is not over.
    LoginPasswordGate *gate = openGate({{"enabled", true}, {"locked", true}, {"reset_at", stamp(3 * 24 * 3600)}});
    EXPECT_EQ(gate->removalNote(), "You asked to remove the password. It comes off in 3 days.");
    EXPECT_EQ(gate->forgotButton()->label(), "I forgot it");
    // The label stays the usual one while the removal is pending. Only being disabled keeps the
    // user from asking a second time.
    EXPECT_FALSE(gate->forgotButton()->isEnabled());
}

TEST_F(GateTest, AfterTheSevenDaysThePasswordComesOffWithoutADialog)
{
    // A reset_at one minute in the past turns the same button from a question into the removal
    // itself, which is why its label changes.
    LoginPasswordGate *gate = openGate({{"enabled", true}, {"locked", true}, {"reset_at", stamp(-60)}});
    EXPECT_EQ(gate->removalNote(), "The 7 days are over.");
    EXPECT_EQ(gate->forgotButton()->label(), "Remove the password now");
    service.on("POST", kForgot, FakeReply::json(QJsonObject{{"enabled", false}}));
    QTest::mouseClick(gate->forgotButton(), Qt::LeftButton);
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(service.requestsTo(kForgot).size(), 1);
    // Depth 1 is the gate alone; the dialogs of the other tests bring it to 2.
    EXPECT_EQ(navigator->depth(), 1); // no dialog
}

TEST_F(GateTest, WithoutARecoveryAddressTheSevenDayRoadIsTaken)
{
    // The account allows e-mailed codes but has no recovery_email. The missing address decides,
    // and the gate falls back to the seven days.
    LoginPasswordGate *gate = openGate({{"enabled", true}, {"locked", true}, {"email_codes", true}});
    QTest::mouseClick(gate->forgotButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 2; }, 3s));
    auto *alert = navigator->topRoute()->page()->findChild<ui::AlertContent *>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alert().title, "Forgot the password?");
    EXPECT_EQ(alert->alert().message,
              "This account has no email we could send a code to, so the login password can only be removed after 7 "
              "days. A notice goes to every phone where the account is already open, and the removal can be stopped "
              "from there.");
    // Opening the dialog asks the service for nothing; the request waits for the button.
    EXPECT_TRUE(service.requestsTo(kForgot).isEmpty());

    // The state registered for loading still has no reset_at. The note that appears after the
    // click can therefore only come from this answer, which the gate has to take over as its new
    // state.
    service.on("POST", kForgot,
               FakeReply::json(QJsonObject{{"enabled", true}, {"locked", true}, {"reset_at", stamp(7 * 24 * 3600)}}));
    QTest::mouseClick(buttonIn(alert, "Start the 7 days"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !gate->removalNote().isEmpty(); }, 3s));
    EXPECT_EQ(gate->removalNote(), "You asked to remove the password. It comes off in 7 days.");
    EXPECT_FALSE(gate->forgotButton()->isEnabled());
}

TEST_F(GateTest, AFailedForgotRequestIsSaidInABar)
{
    // The waiting is over, so the click sends the request directly and the refusal comes back
    // without a dialog in between.
    LoginPasswordGate *gate = openGate({{"enabled", true}, {"locked", true}, {"reset_at", stamp(-60)}});
    service.on("POST", kForgot, FakeReply::error(429, "too_many_tries"));
    QTest::mouseClick(gate->forgotButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !notices->currentText().isEmpty(); }, 3s));
    EXPECT_EQ(notices->currentText(), "Too many tries. Wait ten minutes and try again.");
    // The refused request leaves the old state in place, and the removal can be asked for again.
    EXPECT_EQ(gate->removalNote(), "The 7 days are over.");
}

TEST_F(GateTest, WithARecoveryAddressACodeLeadsToANewPasswordOrNone)
{
    const QString byEmail = QStringLiteral("/v1/auth/password/forgot/email");
    const QString confirm = QStringLiteral("/v1/auth/password/forgot/email/confirm");
    const QString reset = QStringLiteral("/v1/auth/password/reset");
    LoginPasswordGate *gate =
        openGate({{"enabled", true}, {"locked", true}, {"email_codes", true}, {"recovery_email", "a@example.com"}});
    // Presses the forgot button and waits for the dialog on top of the gate. It expects the
    // navigator to be back at depth 1 beforehand; otherwise the wait would end on a page that is
    // already there.
    auto asked = [&] {
        QTest::mouseClick(gate->forgotButton(), Qt::LeftButton);
        EXPECT_TRUE(test::waitUntil([&] { return navigator->depth() == 2; }, 3s));
        return navigator->topRoute()->page()->findChild<ui::AlertContent *>();
    };

    // "Cancel" sends nothing; a refused code request ends in a bar.
    ui::AlertContent *alert = asked();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alert().title, "Forgot the password?");
    EXPECT_EQ(alert->alert().message, "We will email a 6-digit code to a@example.com. After you enter it, you can set "
                                      "a new login password or remove it.");
    QTest::mouseClick(buttonIn(alert, "Cancel"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }, 3s));
    EXPECT_TRUE(service.requestsTo(byEmail).isEmpty());
    // This refusal serves one request. The lasting answer for the same route is registered below,
    // for the next try.
    service.once("POST", byEmail, FakeReply::error(429, "too_many_codes", QStringLiteral("Wait a minute.")));
    QTest::mouseClick(buttonIn(asked(), "Send code"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !notices->currentText().isEmpty(); }, 3s));
    EXPECT_EQ(notices->currentText(), "Wait a minute.");
    // The dialog is gone and no code page took its place, so the next asked() starts from the gate
    // again.
    EXPECT_EQ(navigator->depth(), 1);

    // The code, then the new password.
    service.on("POST", byEmail, FakeReply::json(QJsonObject{{"sent_to", "a•••@example.com"}}));
    service.on("POST", confirm, FakeReply::json(QJsonObject{{"enabled", true}, {"locked", true}}));
    service.on("POST", reset, FakeReply::json(QJsonObject{{"enabled", true}, {"locked", false}}));
    QTest::mouseClick(buttonIn(asked(), "Send code"), Qt::LeftButton);
    ui::CodePage *code = nullptr;
    // The cast gives null until the page on top is a code page, so the loop waits for the right
    // type and keeps the pointer at the same time.
    ASSERT_TRUE(test::waitUntil([&] { return (code = qobject_cast<ui::CodePage *>(navigator->topRoute()->page())); }, 3s));
    EXPECT_EQ(code->head()->title()->text(), "Check your email");
    // No button is pressed after the digits: the sixth one completes the code and sends it.
    for (const QString digit : {"4", "2", "4", "2", "4", "2"})
        code->digit(digit);
    NewPasswordPage *fresh = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (fresh = qobject_cast<NewPasswordPage *>(navigator->topRoute()->page())); }, 3s));
    // The code travels as text, so one that starts with a zero would keep all its digits.
    EXPECT_EQ(service.requestsTo(confirm).at(0).json().toObject(), (QJsonObject{{"code", "424242"}}));
    fresh->fields().password->setText("longer one");
    fresh->fields().repeat->setText("longer one");
    fresh->save();
    ASSERT_TRUE(refreshed());
    // A hint left empty is sent as an empty string and not left out of the body.
    EXPECT_EQ(service.requestsTo(reset).at(0).json().toObject(), (QJsonObject{{"password", "longer one"}, {"hint", ""}}));
}
