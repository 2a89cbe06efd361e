// Profile set-up and e-mail verification over the fake service with a desktop login: when
// "Continue" is on, what saving sends and keeps when it fails, the resend countdown, quiet polls,
// and "I've verified" before and after the service knows.
#include "screens/signin/ProfileSetupScreen.h"
#include "screens/signin/VerifyEmailScreen.h"

#include "api/ApiException.h"
#include "ui/TextField.h"
#include "ui/CleanKit.h"

#include "SigninFixture.h"

#include <QJsonDocument>

using namespace quillmar;
using namespace quillmar::signin;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

FakeReply free(std::chrono::milliseconds delay = 0ms)
{
    FakeReply reply = FakeReply::json(QJsonObject{{"available", true}});
    reply.headDelay = delay;
    return reply;
}

class ProfileTest : public test::SigninFixture {
protected:
    void SetUp() override
    {
        SigninFixture::SetUp();
        UsernameField::pause = 10ms;
    }
    void TearDown() override
    {
        UsernameField::pause = 400ms;
        SigninFixture::TearDown();
    }

    ProfileSetupScreen *open(QString knownName = "Ada")
    {
        signIn(test::sessionAnswer(1, false, knownName), Stage::profileSetup);
        return show(new ProfileSetupScreen(api(), session()));
    }

    bool available(ProfileSetupScreen *screen)
    {
        return test::waitUntil([&] { return screen->usernameField()->status() == UsernameStatus::available; }, 3s);
    }
};

class VerifyTest : public test::SigninFixture {
protected:
    void TearDown() override
    {
        VerifyEmailScreen::pollEvery = 5000ms;
        VerifyEmailScreen::tick = 1000ms;
        SigninFixture::TearDown();
    }
};

} // namespace

TEST_F(ProfileTest, ContinueFollowsTheNameAndTheUsernameStatus)
{
    service.on("GET", "/v1/usernames/ada_l", free());
    service.on("GET", "/v1/usernames/ada_lo", free(300ms));
    ProfileSetupScreen *screen = open("Ada Lovelace");
    EXPECT_EQ(screen->nameField()->text(), "Ada Lovelace"); // the name the service knows
    EXPECT_FALSE(screen->continueButton()->isEnabled());

    screen->usernameField()->setText("ada_l");
    ASSERT_TRUE(available(screen));
    EXPECT_TRUE(screen->continueButton()->isEnabled());

    // A name of spaces keeps it off, whatever the username.
    screen->nameField()->setText("    ");
    EXPECT_FALSE(screen->continueButton()->isEnabled());
    screen->nameField()->setText("Ada");
    EXPECT_TRUE(screen->continueButton()->isEnabled());

    // Off while the check runs, on once the name is reported free.
    screen->usernameField()->setText("ada_lo");
    EXPECT_FALSE(screen->continueButton()->isEnabled());
    ASSERT_TRUE(available(screen));
    EXPECT_TRUE(screen->continueButton()->isEnabled());

    // No more than 64 characters.
    screen->nameField()->setText(QString(70, 'n'));
    EXPECT_EQ(screen->nameField()->text().size(), ProfileSetupScreen::kNameLength);
}

TEST_F(ProfileTest, SavingSendsTheNameThenTheUsernameAndTheSessionMovesOn)
{
    service.on("GET", "/v1/usernames/ada_l", free());
    service.on("PATCH", "/v1/me", FakeReply::json(test::meJson(1, false, std::nullopt, "Ada")));
    service.on("PUT", "/v1/me/username", FakeReply::json(test::meJson(1, true)));
    ProfileSetupScreen *screen = open("");
    screen->nameField()->setText("  Ada ");
    screen->usernameField()->setText("ada_l ");
    ASSERT_TRUE(available(screen));
    QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return session().stage() == Stage::ready; }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/me").first().json().toObject(), (QJsonObject{{"name", "Ada"}}));
    EXPECT_EQ(service.requestsTo("/v1/me/username").first().json().toObject(), (QJsonObject{{"username", "ada_l"}}));
    EXPECT_TRUE(session().offerEmail()); // the new profile has no e-mail
}

TEST_F(ProfileTest, AFailedUsernameKeepsTheScreenAndTheNameIsSentAgain)
{
    service.on("GET", "/v1/usernames/ada_l", free());
    service.on("PATCH", "/v1/me", FakeReply::json(test::meJson(1, false, std::nullopt, "Ada")));
    service.once("PUT", "/v1/me/username", FakeReply::error(409, "username_taken"));
    service.once("PUT", "/v1/me/username", FakeReply::error(400, "odd"));
    ProfileSetupScreen *screen = open("Ada");
    screen->usernameField()->setText("ada_l");
    ASSERT_TRUE(available(screen));

    struct Row {
        QString bar;
    };
    for (const Row &row : {Row{"Someone just took that username. Try another."}, Row{"Could not save (odd)."}}) {
        SCOPED_TRACE(row.bar.toStdString());
        const qsizetype names = service.requestsTo("/v1/me").size();
        screen->save();
        ASSERT_TRUE(test::waitUntil([&] { return notices->currentText() == row.bar; }, 3s));
        ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(); }, 3s));
        EXPECT_EQ(service.requestsTo("/v1/me").size(), names + 1);
        EXPECT_EQ(session().stage(), Stage::profileSetup);
        EXPECT_EQ(screen->nameField()->text(), "Ada");
        EXPECT_EQ(screen->usernameField()->text(), "ada_l");
        EXPECT_TRUE(screen->continueButton()->isEnabled());
        notices->removeCurrentNotice();
    }
}

TEST_F(VerifyTest, ADesktopLoginWaitsForTheServiceAndCountsDownTheResend)
{
    VerifyEmailScreen::tick = 5ms;
    signIn(FakeReply::error(403, "email_not_verified"), Stage::verifyEmail);
    auto *screen = show(new VerifyEmailScreen(session()));
    EXPECT_EQ(screen->address(), "your email");
    EXPECT_FALSE(screen->resendButton()->isEnabled());
    EXPECT_TRUE(screen->resendButton()->label().startsWith("Resend email in "));
    EXPECT_TRUE(screen->resendButton()->label().endsWith("s"));
    ASSERT_TRUE(test::waitUntil([&] { return screen->resendButton()->isEnabled(); }, 3s));
    EXPECT_EQ(screen->resendButton()->label(), "Resend email");

    // Too early: the service still says the address is not verified.
    QTest::mouseClick(screen->verifiedButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return notices->currentText() == VerifyEmailScreen::kNotYet; }, 3s));
    EXPECT_EQ(session().stage(), Stage::verifyEmail);

    // The desktop cannot send the e-mail itself: the failure is said and the countdown stays off.
    QTest::mouseClick(screen->resendButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return notices->currentText() != VerifyEmailScreen::kNotYet; }, 3s));
    EXPECT_FALSE(notices->currentText().isEmpty());
    EXPECT_EQ(screen->cooldown(), 0);

    // Once the service answers, "I've verified" moves on.
    service.on("POST", test::kSessionRoute, test::sessionAnswer(1, true));
    QTest::mouseClick(screen->verifiedButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return session().stage() == Stage::ready; }, 3s));
}

TEST_F(VerifyTest, QuietPollsShowNothingAndMoveOnByThemselves)
{
    VerifyEmailScreen::pollEvery = 30ms;
    signIn(FakeReply::error(403, "email_not_verified"), Stage::verifyEmail);
    auto *screen = show(new VerifyEmailScreen(session()));
    (void)screen;
    // An outage: the polls fail and nothing is shown; the stage stays.
    service.on("POST", test::kSessionRoute, FakeReply::error(503, "down"));
    const int before = sessionChecks();
    ASSERT_TRUE(test::waitUntil([&] { return sessionChecks() >= before + 3; }, 3s));
    EXPECT_EQ(notices->currentText(), "");
    EXPECT_EQ(session().stage(), Stage::verifyEmail);
    // Still not verified: nothing shown either.
    service.on("POST", test::kSessionRoute, FakeReply::error(403, "email_not_verified"));
    QTest::qWait(100);
    EXPECT_EQ(notices->currentText(), "");
    // The link was opened elsewhere: the next poll moves on without a tap.
    service.on("POST", test::kSessionRoute, test::sessionAnswer(1, true));
    ASSERT_TRUE(test::waitUntil([&] { return session().stage() == Stage::ready; }, 3s));
}

TEST_F(VerifyTest, ComingBackToTheFrontChecksWithoutATap)
{
    VerifyEmailScreen::pollEvery = 1h;
    signIn(FakeReply::error(403, "email_not_verified"), Stage::verifyEmail);
    show(new VerifyEmailScreen(session()));
    QTest::qWait(300); // the window's own activation has come and gone
    service.on("POST", test::kSessionRoute, test::sessionAnswer(1, true));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QTest::qWait(50);
    EXPECT_EQ(session().stage(), Stage::verifyEmail);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(test::waitUntil([&] { return session().stage() == Stage::ready; }, 3s));
    EXPECT_EQ(notices->currentText(), "");
}

TEST_F(VerifyTest, ADesktopLoginAsksTheServiceWhetherTheAddressIsVerified)
{
    signIn(FakeReply::error(403, "email_not_verified"), Stage::verifyEmail);
    // A desktop login has no address of its own.
    EXPECT_EQ(session().email(), std::nullopt);
    EXPECT_FALSE(test::run(session().checkVerified()));
    EXPECT_EQ(session().stage(), Stage::verifyEmail);

    // An outage passes on, and the stage stays.
    service.on("POST", test::kSessionRoute, FakeReply::error(503, "down"));
    EXPECT_THROW(test::run(session().checkVerified()), ApiException);
    EXPECT_EQ(session().stage(), Stage::verifyEmail);

    service.on("POST", test::kSessionRoute, test::sessionAnswer(1, true));
    EXPECT_TRUE(test::run(session().checkVerified()));
    EXPECT_EQ(session().stage(), Stage::ready);
}
