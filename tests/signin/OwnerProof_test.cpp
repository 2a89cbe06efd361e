// Proving ownership before a grave action, over the fake service: the states of the login
// password that refuse, the password dialog, the e-mailed code, and the failures with and without
// a notice area.
#include "screens/signin/OwnerProof.h"

#include "api/ApiException.h"
#include "screens/signin/LoginPasswordScreen.h"
#include "ui/Button.h"
#include "ui/TextField.h"
#include "ui/Tooltip.h"
#include "util/ErrorReport.h"
#include "ui/CleanKit.h"
#include "ui/CodeEntry.h"

#include "CredentialsFixture.h"

#include <QLineEdit>

using namespace quillmar;
using namespace quillmar::signin;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

const QString kOwnerCode = QStringLiteral("/v1/auth/owner-code");

// Adds the offset from UTC to the text. A plain local time is written without one, and the reader
// could not tell which moment is meant. The moment stays the same, so the clock time shown to the
// user is still the local one.
QString isoLocal(const QDateTime &at)
{
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate);
}

// The five days are long over and no e-mailed codes are offered, which leads straight to the
// password dialog.
const QJsonObject kReady{{"enabled", true}, {"owner_ready_at", "2020-01-01T00:00:00Z"}};

// Runs the proof with an action that records what it is given. A test can make the action refuse,
// and can tell from the record whether it ran at all and with which kind of secret.
class OwnerProofTest : public test::CredentialsFixture {
protected:
    // Starts the proof for deleting a group; what the action got lands in `secrets`.
    std::shared_ptr<std::optional<bool>> start(QWidget *page, std::function<void(const OwnerSecret &)> check = {})
    {
        OwnerProof proof;
        proof.title = QStringLiteral("Delete the group?");
        proof.message = QStringLiteral("Everyone is removed and the messages are gone.");
        proof.action = QStringLiteral("Delete");
        proof.danger = true;
        // The secret is recorded before the check, so refused tries are counted too. As this is a
        // coroutine, an exception from the check does not leave the call itself but reaches
        // whoever awaits the task.
        proof.run = [this, check](OwnerSecret secret) -> QCoro::Task<> {
            secrets.push_back(secret);
            if (check)
                check(secret);
            co_return;
        };
        return test::launch(withOwnerPassword(page, api(), session(), std::move(proof)));
    }
    // Says that the proof is over, not how it went. Reading **answer before this is true would
    // look into an empty optional.
    bool ended(const std::shared_ptr<std::optional<bool>> &answer)
    {
        return test::waitUntil([&] { return answer->has_value(); }, 3s);
    }
    // Replaces the text and confirms with the Return key, as a user would without the mouse.
    void type(PasswordPromptDialog *dialog, const QString &text)
    {
        dialog->field()->lineEdit()->setText(text);
        QTest::keyClick(dialog->field()->lineEdit(), Qt::Key_Return);
    }

    // One entry for each run of the action, refused ones included. Nothing clears it within a
    // test, so an empty list at the end speaks for all rounds.
    QList<OwnerSecret> secrets;
};

} // namespace

TEST(OwnerDay, TheDayAndTheTwelveHourClock)
{
    // The rows sit on the edges of the twelve-hour clock: noon is 12 PM, and five past midnight is
    // 12:05 AM, not 0:05. Minutes keep their leading zero, hours and days have none, and the year
    // is left out.
    const struct {
        QDate date;
        QTime time;
        QString said;
    } rows[] = {
        {{2026, 3, 5}, {21, 7}, "5 Mar, 9:07 PM"},
        {{2026, 12, 31}, {12, 0}, "31 Dec, 12:00 PM"},
        {{2027, 1, 1}, {0, 5}, "1 Jan, 12:05 AM"},
        {{2026, 7, 14}, {9, 30}, "14 Jul, 9:30 AM"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ownerDay(QDateTime(row.date, row.time)), row.said) << row.said.toStdString();
}

TEST(OwnerDay, AFailureInFewWords)
{
    // Unlike the wording of the login gate, the service's detail comes first here even for a known
    // code. Without a detail the bare code is shown.
    EXPECT_EQ(shortFailure(ApiException::network()), "Can't reach the server. Check your internet.");
    EXPECT_EQ(shortFailure(ApiException(403, "wrong_password", "Not the password.")), "Not the password.");
    EXPECT_EQ(shortFailure(ApiException(403, "wrong_password")), "wrong_password");
}

TEST_F(OwnerProofTest, WithoutAPasswordTheUserIsSentToTurnItOnAndTheActionWaits)
{
    // The second state has a password but no owner_ready_at. It is treated like having none, and
    // the user is sent to the same settings.
    for (const QJsonObject &state : {QJsonObject{{"enabled", false}}, QJsonObject{{"enabled", true}}}) {
        service.on("GET", test::kPasswordRoute, FakeReply::json(state));
        QWidget *page = startPage();
        auto answer = start(page);
        ui::AlertContent *asked = alert();
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->alert().title, "Turn on your login password first");
        EXPECT_EQ(asked->alert().message,
                  "Only the owner can do this, and proves it with their login password. Turn it on now; five days "
                  "later you can do this.\n\nThe wait protects what you own if someone else ever gets into your "
                  "account.");
        choose(asked, "Not now");
        ASSERT_TRUE(ended(answer));
        EXPECT_FALSE(**answer);

        // "Set up" opens the settings; the proof waits for them to close and still says no.
        answer = start(page);
        choose(alert(), "Set up");
        LoginPasswordScreen *settings = waitTop<LoginPasswordScreen>();
        ASSERT_NE(settings, nullptr);
        // The settings are open and the proof is still waiting for them. It ends when they are
        // closed.
        EXPECT_FALSE(answer->has_value());
        navigator->pop();
        ASSERT_TRUE(ended(answer));
        // Coming back from the settings does not carry on with the action; the user has to start
        // it again.
        EXPECT_FALSE(**answer);
        EXPECT_TRUE(secrets.isEmpty());
    }
}

TEST_F(OwnerProofTest, APasswordTooNewSaysFromWhen)
{
    // Next year's date is in the future on whatever day the test runs, while day and time stay
    // fixed for the expected text.
    const QDateTime ready(QDate(QDate::currentDate().year() + 1, 3, 5), QTime(21, 7));
    service.on("GET", test::kPasswordRoute,
               FakeReply::json(QJsonObject{{"enabled", true}, {"owner_ready_at", isoLocal(ready)}}));
    auto answer = start(startPage());
    ui::AlertContent *asked = alert();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->alert().title, "Not yet");
    EXPECT_EQ(asked->alert().message, "Your login password has to be on for five days before you can do this.\n\n"
                                      "You can from 5 Mar, 9:07 PM.");
    shoot("owner-not-yet");
    choose(asked, "OK");
    ASSERT_TRUE(ended(answer));
    EXPECT_FALSE(**answer);
    EXPECT_TRUE(secrets.isEmpty());
}

TEST_F(OwnerProofTest, ThePasswordIsCheckedByTheActionAsTyped)
{
    service.on("GET", test::kPasswordRoute, FakeReply::json(kReady));
    // Counts down over three runs. The first compares 2 and refuses with a detail, leaving 1. The
    // second brings it to 0 and refuses with a bare code. The third finds 0, goes to -1, matches
    // neither condition and succeeds.
    int refusals = 2;
    auto answer = start(startPage(), [&](const OwnerSecret &) {
        if (refusals-- == 2)
            throw ApiException(403, "wrong_password", QStringLiteral("That is not the password."));
        if (refusals == 0)
            throw ApiException(403, "locked_out");
    });
    PasswordPromptDialog *dialog = waitTop<PasswordPromptDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->label(), "Login password");
    EXPECT_EQ(dialog->forgotButton(), nullptr);
    EXPECT_EQ(dialog->confirmButton()->label(), "Delete");
    EXPECT_EQ(dialog->field()->lineEdit()->echoMode(), QLineEdit::Password);
    // The eye switches between hidden and readable text, and its tooltip names what the next click
    // does. The second click hides the password again before the picture is taken.
    QTest::mouseClick(dialog->eye(), Qt::LeftButton);
    EXPECT_EQ(dialog->field()->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(ui::Tooltip::textOf(dialog->eye()), "Hide");
    QTest::mouseClick(dialog->eye(), Qt::LeftButton);
    shoot("owner-password");

    // Blanks only: the empty error, and the action is not run.
    type(dialog, "   ");
    EXPECT_EQ(dialog->field()->errorText(), "Enter your login password");
    EXPECT_TRUE(secrets.isEmpty());

    // A refusal stays in the dialog: the detail, then the bare code.
    for (const QString said : {"That is not the password.", "locked_out"}) {
        type(dialog, " my pass ");
        ASSERT_TRUE(test::waitUntil([&] { return !dialog->busy() && dialog->error(); }, 3s));
        EXPECT_EQ(*dialog->error(), said);
        EXPECT_EQ(dialog->field()->text(), " my pass ");
        EXPECT_EQ(top<PasswordPromptDialog>(), dialog);
    }
    shoot("owner-password-refused");
    type(dialog, " my pass ");
    ASSERT_TRUE(ended(answer));
    EXPECT_TRUE(**answer);
    // Two refused runs and the one that went through.
    ASSERT_EQ(secrets.size(), 3);
    for (const OwnerSecret &secret : secrets) {
        EXPECT_EQ(secret.password, " my pass "); // not trimmed
        EXPECT_FALSE(secret.code);
    }
}

TEST_F(OwnerProofTest, AFailureThatIsNotARefusalLeavesTheDialogUsableAndIsReported)
{
    service.on("GET", test::kPasswordRoute, FakeReply::json(kReady));
    const int reportsBefore = errorReportCount();
    // Not an error from the service, so its text is not meant for the user. The dialog shows a
    // general sentence instead, and the failure is counted as an error report.
    auto answer = start(startPage(), [](const OwnerSecret &) { throw std::runtime_error("disk full"); });
    PasswordPromptDialog *dialog = waitTop<PasswordPromptDialog>();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "secret");
    // Exactly one report is expected. The count is compared with the one from before, since other
    // tests in the same process may have raised it.
    ASSERT_TRUE(test::waitUntil([&] { return errorReportCount() == reportsBefore + 1; }, 3s));
    EXPECT_FALSE(dialog->busy());
    EXPECT_EQ(dialog->error(), ui::CodePage::kOtherFailure);
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    EXPECT_EQ(dialog->confirmButton()->label(), "Delete");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(ended(answer));
    // Cancelling after a failed try counts as not carried out, although the action was started
    // once.
    EXPECT_FALSE(**answer);
}

TEST_F(OwnerProofTest, WithEmailedCodesTheCodePageCarriesTheAction)
{
    // Both the permission for codes and an address are present, and the wait is over. Together
    // they replace the password dialog by the code page.
    service.on("GET", test::kPasswordRoute,
               FakeReply::json(QJsonObject{{"enabled", true},
                                           {"owner_ready_at", "2020-01-01T00:00:00Z"},
                                           {"email_codes", true},
                                           {"recovery_email", "ada@example.com"}}));
    service.on("POST", kOwnerCode, FakeReply::json(QJsonObject{{"sent_to", "a•••@example.com"}}));
    auto answer = start(startPage());
    ui::CodePage *page = waitTop<ui::CodePage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->head()->title()->text(), "Delete the group?");
    EXPECT_EQ(page->pad()->mainButton()->label(), "Delete");
    // One code was requested on the way to the page, before a digit was typed.
    EXPECT_EQ(service.requestsTo(kOwnerCode).size(), 1);
    EXPECT_EQ(top<PasswordPromptDialog>(), nullptr);
    shoot("owner-code");
    // The last digit starts the action; the main button is not pressed.
    for (const QString digit : {"1", "2", "3", "4", "5", "6"})
        page->digit(digit);
    ASSERT_TRUE(ended(answer));
    EXPECT_TRUE(**answer);
    ASSERT_EQ(secrets.size(), 1);
    EXPECT_EQ(secrets[0].code, "123456");
    // The secret holds either a code or a password, and the action can tell from the one that is
    // set how the owner was proved.
    EXPECT_FALSE(secrets[0].password);
}

TEST_F(OwnerProofTest, FailuresEndWithANoticeOrSilentlyWithoutANoticeArea)
{
    const QJsonObject byEmail{{"enabled", true},
                              {"owner_ready_at", "2020-01-01T00:00:00Z"},
                              {"email_codes", true},
                              {"recovery_email", "ada@example.com"}};
    struct Row {
        const char *name;
        bool stateFails;
    };
    // Two places to fail, each with and without a notice area, make four rounds. In the first the
    // password state cannot be loaded; in the second it loads and the request for the code fails.
    for (const Row row : {Row{"the state", true}, Row{"the owner code", false}}) {
        for (const bool withNotices : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (withNotices ? " with notices" : " without"));
            if (row.stateFails)
                service.on("GET", test::kPasswordRoute, FakeReply::error(503, "busy", QStringLiteral("Try later.")));
            else
                service.on("GET", test::kPasswordRoute, FakeReply::json(byEmail));
            service.on("POST", kOwnerCode, FakeReply::error(503, "busy", QStringLiteral("Try later.")));
            // The pointer is emptied before a start page without a notice area is made, so no
            // earlier area is left for the test to read from.
            if (!withNotices)
                notices = nullptr;
            auto answer = start(startPage(withNotices));
            ASSERT_TRUE(ended(answer));
            EXPECT_FALSE(**answer);
            // Nothing stays open after a failure: neither a dialog nor a code page is left over
            // the start page.
            EXPECT_EQ(navigator->depth(), 1);
            if (withNotices) {
                EXPECT_EQ(noticeShown(), "Try later.");
            }
        }
    }
    EXPECT_TRUE(secrets.isEmpty());
}
