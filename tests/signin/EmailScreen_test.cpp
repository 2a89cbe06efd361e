// The e-mail settings over the fake service: addresses refused before any request, adding one
// without proof, changing with the proof first and the proof kept or forgotten, the refusals,
// removing, and "password_needed" leaving for the first page.
#include "screens/signin/EmailScreen.h"

#include "api/ApiException.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "ui/CodeEntry.h"
#include "widgets/Opening.h"

#include "CredentialsFixture.h"

using namespace quillmar;
using namespace quillmar::signin;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

// Runs the e-mail settings screen against scripted replies and checks both what it shows and which
// requests went out. openScreen() signs in with or without an address and registers good replies
// for two code rounds; a test then replaces a reply where it wants a refusal. With an address on
// the account, kCode and kVerify prove ownership before kStart and kNewVerify take the new one;
// without one, only the second round runs. The navigator's depth tells where the user is: 1 is the
// start page, 2 the screen, 3 a dialog or code page over it.
const QString kCode = QStringLiteral("/v1/auth/email/code");
const QString kVerify = QStringLiteral("/v1/auth/email/verify");
const QString kStart = QStringLiteral("/v1/auth/email/new/start");
const QString kNewVerify = QStringLiteral("/v1/auth/email/new/verify");
const QString kRemove = QStringLiteral("/v1/auth/email");

class EmailTest : public test::SigninFixture {
protected:
    // The theme is one object for the whole program, so a dark setting left behind would carry
    // over into the next test.
    void TearDown() override
    {
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
        SigninFixture::TearDown();
    }
    // `email` reaches the session through the sign-in answer, and nullopt gives an account without
    // one; the headline and the need for a proof follow from it. The good replies are registered
    // here, so a test that wants another standing reply must register it after this call.
    EmailScreen *openScreen(std::optional<QString> email)
    {
        signIn(FakeReply::json(QJsonObject{{"user", test::meJson(7, true, email)}}), Stage::ready);
        auto *start = new QWidget;
        show(start);
        auto *screen = new EmailScreen(api(), session());
        openCompact(start, screen);
        EXPECT_TRUE(test::waitUntil([&] { return navigator->topRoute()->page() == screen; }, 3s));
        service.on("POST", kCode, FakeReply::json(QJsonObject{{"sent_to", "a•••@example.com"}}));
        service.on("POST", kVerify, FakeReply::json(QJsonObject{}));
        service.on("POST", kStart, FakeReply::json(QJsonObject{{"sent_to", "new@example.com"}}));
        service.on("POST", kNewVerify, FakeReply::json(test::meJson(7, true, QStringLiteral("new@example.com"))));
        return screen;
    }
    // Returns whichever code page is on top, or null when none comes within 3 s. It doesn't tell
    // the proof's page from the new address's, so where both can follow each other use
    // newAddressPageOnTop().
    ui::CodePage *codePage()
    {
        ui::CodePage *page = nullptr;
        test::waitUntil([&] { return (page = qobject_cast<ui::CodePage *>(navigator->topRoute()->page())); }, 3s);
        return page;
    }
    // Nothing presses "Confirm" afterwards: the sixth digit has to submit the code. The digits
    // themselves don't matter, since the fake service answers with the reply registered for the
    // route.
    static void enter(ui::CodePage *page)
    {
        for (const QString digit : {"1", "2", "3", "4", "5", "6"})
            page->digit(digit);
    }
    void send(EmailScreen *screen, const QString &address)
    {
        screen->field()->setText(address);
        screen->sendCode();
    }
    // The code page of the new address, after the proof's own.
    bool newAddressPageOnTop()
    {
        // The proof's page is a CodePage too, titled "Confirm it is you", so a check of the type
        // alone would already pass on that one.
        return test::waitUntil([&] {
            auto *page = qobject_cast<ui::CodePage *>(navigator->topRoute()->page());
            return page && page->head()->title()->text() == "Check your email" && page->isVisible();
        }, 3s);
    }
    int sent(const QString &route) const { return int(service.requestsTo(route).size()); }
    QString noticeShown()
    {
        test::waitUntil([&] { return !notices->currentText().isEmpty(); }, 3s);
        return notices->currentText();
    }
    // QUILLMAR_SHOTS_DIR has to be defined for this to compile. Each picture waits for the theme's
    // animation to end and then 400 ms more, so that no half-blended colours or moving pages are
    // caught.
    void shoot(const QString &name)
    {
        for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
            theme::CurrentTheme::instance().setBrightness(brightness);
            test::waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 2s);
            QTest::qWait(400);
            QDir().mkpath(QUILLMAR_SHOTS_DIR);
            window->grab().save(QDir(QUILLMAR_SHOTS_DIR)
                                    .filePath(name + (brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png")));
        }
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    }
};

} // namespace

TEST(EmailWords, AnAddressIsCheckedBeforeItIsSent)
{
    // The refused rows differ in what is wrong: no dot after the @, a last part of one letter, two
    // @ signs, a space inside, and nothing before the @.
    const struct {
        QString address;
        bool fine;
    } rows[] = {
        {"ada@example.com", true}, {"ada@mail.example.org", true}, {"ada@example", false},
        {"ada@example.c", false},  {"ada@@example.com", false},    {"ada example@x.com", false},
        {"@example.com", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(looksLikeEmail(row.address), row.fine) << row.address.toStdString();
}

TEST(EmailWords, ARefusalIsSaidByItsReasonTheServicesWordsOrItsCode)
{
    // The two known codes have sentences of their own. Another code gives way to the service's
    // detail if there is one: "odd" with "Not that one." shows just that, while "odd" alone
    // becomes "Couldn't do that (odd)."
    const struct {
        ApiException error;
        QString said;
    } rows[] = {
        {ApiException(409, "email_in_use"), "This email is already used by another Quillmar account."},
        {ApiException(409, "same_email"), "That is the email already on this account."},
        {ApiException(400, "odd", QString("Not that one.")), "Not that one."},
        {ApiException(400, "odd"), "Couldn't do that (odd)."},
        // An empty detail says nothing: the coded text instead of an empty line.
        {ApiException(400, "odd", QString()), "Couldn't do that (odd)."},
    };
    for (const auto &row : rows)
        EXPECT_EQ(sayEmailError(std::make_exception_ptr(row.error)), row.said) << row.said.toStdString();
}

TEST_F(EmailTest, WithoutAnEmailOneCodeToTheNewAddressAddsIt)
{
    EmailScreen *screen = openScreen(std::nullopt);
    EXPECT_EQ(screen->page()->headline()->text(), "Add email");
    // Without an address there is nothing to remove, so the second button is missing;
    // RemovingAsksForTheCodeThenRemoves expects it when there is one.
    EXPECT_EQ(screen->page()->secondaryButton(), nullptr);
    shoot("email-add");
    send(screen, "ada@example");
    EXPECT_EQ(screen->field()->options().errorText, "Enter an email address, like name@example.com");
    EXPECT_EQ(sent(kStart), 0);

    send(screen, "  new@example.com ");
    ui::CodePage *page = codePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pad()->mainButton()->label(), "Confirm");
    EXPECT_EQ(service.requestsTo(kStart).at(0).json().toObject(), (QJsonObject{{"email", "new@example.com"}}));
    enter(page);
    EXPECT_EQ(noticeShown(), "Email added");
    // Both the code page and the settings screen have closed, not just the code page.
    EXPECT_EQ(navigator->depth(), 1);
    // The session takes the user from the reply to kNewVerify, so the new address is known without
    // another sign-in.
    EXPECT_EQ(session().user()->email, "new@example.com");
    EXPECT_EQ(sent(kCode), 0); // no proof without an address
}

TEST_F(EmailTest, ChangingProvesOwnershipFirstAndKeepsTheProofUntilTheChange)
{
    EmailScreen *screen = openScreen(QStringLiteral("ada@example.com"));
    EXPECT_EQ(screen->page()->headline()->text(), "Change email");
    EXPECT_EQ(screen->page()->subtitleText()->text(), "Now: ada@example.com");
    shoot("email-change");
    send(screen, "new@example.com");
    ui::CodePage *proof = codePage();
    ASSERT_NE(proof, nullptr);
    EXPECT_EQ(proof->head()->title()->text(), "Confirm it is you");
    // The new address must not reach the service while the proof is still open.
    EXPECT_EQ(sent(kStart), 0);
    enter(proof);
    ASSERT_TRUE(newAddressPageOnTop());
    EXPECT_TRUE(screen->proved());
    // Leaving the second code page keeps the proof: the next "Send code" skips it.
    navigator->pop();
    // The page coming back on top isn't enough: the first send is still running until it learns
    // that its code page was closed. Waiting for busy() to drop makes the next send a new one.
    ASSERT_TRUE(test::waitUntil([&] { return navigator->topRoute()->page() == screen && !screen->busy(); }, 3s));
    EXPECT_TRUE(screen->proved());
    send(screen, "new@example.com");
    // One start came after the proof and one from this send. kCode staying at 1 shows that no
    // second proof was asked for.
    ASSERT_TRUE(test::waitUntil([&] { return sent(kStart) == 2; }, 3s));
    EXPECT_EQ(sent(kCode), 1);
    enter(codePage());
    EXPECT_EQ(noticeShown(), "Your email is now new@example.com");
    EXPECT_FALSE(screen->proved());
}

TEST_F(EmailTest, RefusalsOfTheAddress)
{
    EmailScreen *screen = openScreen(QStringLiteral("ada@example.com"));
    // Proves ownership and then backs out of the second code page, which leaves the screen idle
    // with the proof held. The refusals below therefore come straight from kStart.
    send(screen, "new@example.com");
    enter(codePage());
    ASSERT_TRUE(newAddressPageOnTop());
    navigator->pop();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(); }, 3s));

    service.once("POST", kStart, FakeReply::error(409, "email_in_use"));
    send(screen, "taken@example.com");
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy() && screen->field()->showsError(); }, 3s));
    EXPECT_EQ(screen->field()->options().errorText, "This email is already used by another Quillmar account.");
    // A refusal that concerns only the address leaves the proof in place, so the user can try
    // another address at once.
    EXPECT_TRUE(screen->proved());

    // The service wants the proof on this device again: it is forgotten.
    service.once("POST", kStart, FakeReply::error(403, "code_needed_here"));
    send(screen, "other@example.com");
    // The field may still show the refusal from the send before, so the wait also needs busy() to
    // have dropped.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy() && screen->field()->showsError(); }, 3s));
    // This code has no sentence of its own and came without a detail, so it is shown in the coded
    // form.
    EXPECT_EQ(screen->field()->options().errorText, "Couldn't do that (code_needed_here).");
    EXPECT_FALSE(screen->proved());
    send(screen, "other@example.com");
    ASSERT_NE(codePage(), nullptr);
    // The first request belongs to the proof at the top of the test, the second to this send,
    // which had to start over.
    EXPECT_EQ(sent(kCode), 2);
}

TEST_F(EmailTest, RemovingAsksForTheCodeThenRemoves)
{
    EmailScreen *screen = openScreen(QStringLiteral("ada@example.com"));
    ASSERT_NE(screen->page()->secondaryButton(), nullptr);
    screen->remove();
    // Start page, settings screen and dialog make three.
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 3; }, 3s));
    auto *asked = navigator->topRoute()->page()->findChild<ui::AlertContent *>();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->alert().message, "ada@example.com will no longer be on this account. You will sign in with your "
                                      "phone number.\n\nWe first send a code to this email to make sure it is you.");
    ASSERT_NE(buttonIn(asked, "Send code"), nullptr);
    // The reply carries a user without an address, and the session's user loses the e-mail through
    // it. It has to be registered before the click, because the removal follows from the code
    // without another step here.
    service.on("DELETE", kRemove, FakeReply::json(test::meJson(7, true)));
    QTest::mouseClick(buttonIn(asked, "Send code"), Qt::LeftButton);
    enter(codePage());
    EXPECT_EQ(noticeShown(), "Email removed");
    EXPECT_EQ(sent(kRemove), 1);
    EXPECT_FALSE(session().user()->email);
}

TEST_F(EmailTest, AfterTheProofTheRemoveDialogSaysRemove)
{
    EmailScreen *screen = openScreen(QStringLiteral("ada@example.com"));
    send(screen, "new@example.com");
    enter(codePage());
    // The second page shows only once the first code was accepted, so waiting for it before the
    // pop makes sure that the proof is held.
    ASSERT_TRUE(newAddressPageOnTop());
    navigator->pop();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(); }, 3s));
    screen->remove();
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 3; }, 3s));
    auto *asked = navigator->topRoute()->page()->findChild<ui::AlertContent *>();
    ASSERT_NE(asked, nullptr);
    EXPECT_NE(buttonIn(asked, "Remove"), nullptr);
    EXPECT_EQ(buttonIn(asked, "Send code"), nullptr);
}

TEST_F(EmailTest, ANeededPasswordLeavesForTheFirstPage)
{
    // With no address there is no proof to go through, so the very first request is the one to
    // kStart and meets the refusal.
    EmailScreen *screen = openScreen(std::nullopt);
    // Replaces the good reply that openScreen() registered for the same route.
    service.on("POST", kStart, FakeReply::error(403, "password_needed"));
    send(screen, "new@example.com");
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }, 3s));
}

TEST_F(EmailTest, TheGoogleRoadFailsInWordsOnThisBuild)
{
    EmailScreen *screen = openScreen(std::nullopt);
    screen->google();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(); }, 3s));
    // This build has no Google account chooser: the failure is said on the page, which stays.
    ASSERT_TRUE(screen->pageError());
    EXPECT_FALSE(screen->pageError()->isEmpty());
    EXPECT_EQ(navigator->topRoute()->page(), screen);
    EXPECT_TRUE(screen->googleButton()->isEnabled());
    shoot("email-google-failed");
}
