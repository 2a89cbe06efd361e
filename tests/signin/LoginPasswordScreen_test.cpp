// The login password settings over the fake service: turning it on with its local checks, the
// refusals under their fields on each page, the e-mail road with its one retry, the pending
// removal, changing, turning off and the forgot road's words, and a screen closed mid-request.
#include "screens/signin/LoginPasswordScreen.h"

#include "api/ApiException.h"
#include "screens/signin/EmailScreen.h"
#include "screens/signin/OwnerProof.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "widgets/Opening.h"

#include "CredentialsFixture.h"

#include <QLineEdit>

using namespace quillmar;
using namespace quillmar::signin;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

const QString kOff = QStringLiteral("/v1/auth/password/off");
const QString kKeep = QStringLiteral("/v1/auth/password/keep");
const QString kForgot = QStringLiteral("/v1/auth/password/forgot");
const QString kReset = QStringLiteral("/v1/auth/password/reset");
const QString kHintRefused = QStringLiteral("The hint must not contain the password.");

// Written in UTC with milliseconds. Because the remaining time is rounded up, stamp(7 * 24 * 3600)
// still reads "in 7 days" although a moment has gone by when the screen works it out.
QString stamp(qint64 secondsFromNow)
{
    return QDateTime::currentDateTimeUtc().addSecs(secondsFromNow).toString(Qt::ISODateWithMs);
}

// Opens the settings over a start page, with the fake service standing in for the account. Loading
// and saving share one route and differ in the method alone, which matters both for registering
// answers and for counting requests.
class PasswordSettingsTest : public test::CredentialsFixture {
protected:
    // Waits for two things: the page inside the screen, which is built from the loaded state, and
    // the screen being on top of the navigator. Without the first, fields() and tile() would be
    // read before there is anything in them.
    LoginPasswordScreen *openScreen(QJsonObject state)
    {
        service.on("GET", test::kPasswordRoute, FakeReply::json(state));
        QWidget *start = startPage();
        auto *screen = new LoginPasswordScreen(api(), session());
        openCompact(start, screen);
        EXPECT_TRUE(test::waitUntil([&] { return screen->page() != nullptr && top<LoginPasswordScreen>() == screen; }, 3s));
        return screen;
    }
    // The bodies of the saves, oldest first. The loads go to the same route and have to be
    // filtered out, or each opening of the screen would count as a save.
    QList<QJsonObject> sets() const
    {
        QList<QJsonObject> bodies;
        for (const test::FakeRequest &request : service.requestsTo(test::kPasswordRoute))
            if (request.method == "PUT")
                bodies << request.json().toObject();
        return bodies;
    }
    // Sets all three fields, including the hint. Leaving the hint out clears whatever an earlier
    // round typed there.
    static void fill(const PasswordFields &fields, const QString &password, const QString &repeat, const QString &hint = {})
    {
        fields.password->setText(password);
        fields.repeat->setText(repeat);
        fields.hint->setText(hint);
    }
    // The notice is hidden after reading, so that the next call cannot mistake it for the one it
    // is waiting for.
    QString nextNotice()
    {
        const QString shown = noticeShown();
        notices->hideCurrentNotice();
        return shown;
    }
};

} // namespace

TEST_F(PasswordSettingsTest, TurningOnChecksLocallyThenSendsThePasswordAsTyped)
{
    LoginPasswordScreen *screen = openScreen({{"enabled", false}});
    EXPECT_EQ(screen->page()->headline()->text(), "Add a login password");
    shoot("password-off");
    // Five characters are too few and six are enough. The two checks are independent: in the last
    // row the empty password is too short and also differs from "x", and both fields show their
    // error together.
    const struct {
        QString password, repeat, passwordError, repeatError;
    } rows[] = {
        {"12345", "12345", kShortPassword, ""},
        {"123456", "123457", "", kPasswordsDiffer},
        {"", "x", kShortPassword, kPasswordsDiffer},
    };
    for (const auto &row : rows) {
        fill(screen->fields(), row.password, row.repeat);
        QTest::mouseClick(screen->page()->mainButton(), Qt::LeftButton);
        EXPECT_EQ(screen->fields().password->options().errorText, row.passwordError) << row.password.toStdString();
        EXPECT_EQ(screen->fields().repeat->options().errorText, row.repeatError) << row.password.toStdString();
    }
    // All three rows were stopped on the screen, so the service has seen no save.
    EXPECT_TRUE(sets().isEmpty());

    service.on("PUT", test::kPasswordRoute, FakeReply::json(QJsonObject{{"enabled", true}}));
    // The blanks count towards the length: a blank, four characters and a blank make the required
    // six. The password must arrive with them, while a hint of blanks alone is treated as no hint
    // and sent empty.
    fill(screen->fields(), " six6 ", " six6 ", "   ");
    QTest::mouseClick(screen->page()->mainButton(), Qt::LeftButton);
    EXPECT_EQ(nextNotice(), "Login password is on");
    EXPECT_EQ(screen->page()->headline()->text(), "Login password is on");
    EXPECT_EQ(sets(), (QList<QJsonObject>{{{"password", " six6 "}, {"hint", ""}}}));
    ASSERT_NE(screen->tile("Hint"), nullptr);
    // The value is the last text in the tile, after its title.
    EXPECT_EQ(screen->tile("Hint")->findChildren<ui::Text *>().last()->text(), "None");
    EXPECT_NE(screen->tile("Remove after 7 days"), nullptr);
    shoot("password-on");
}

TEST_F(PasswordSettingsTest, RefusalsLandUnderTheFieldTheyAreAbout)
{
    // The off view of the screen.
    LoginPasswordScreen *screen = openScreen({{"enabled", false}});
    // Each refusal code is paired with whether it is about the hint. A code that is not known to
    // be about the hint falls to the password field.
    for (const auto &[code, onHint] : {std::pair{"hint_gives_it_away", true}, std::pair{"weak", false}}) {
        // Answers one save only, so each round of the loop needs its own.
        service.once("PUT", test::kPasswordRoute, FakeReply::error(400, code));
        fill(screen->fields(), "secret1", "secret1", "secret1");
        QTest::mouseClick(screen->page()->mainButton(), Qt::LeftButton);
        // The result is not looked at here. If neither field shows an error in time, one of the
        // two expectations below fails and names the code.
        test::waitUntil([&] { return screen->fields().hint->showsError() || screen->fields().password->showsError(); }, 3s);
        EXPECT_EQ(screen->fields().hint->showsError(), onHint) << code;
        EXPECT_EQ(screen->fields().password->showsError(), !onHint) << code;
        if (onHint) {
            EXPECT_EQ(screen->fields().hint->options().errorText, kHintRefused);
        }
    }

    // The change page: the current password's refusals under it.
    auto *change = new ChangePasswordPage(api(), LoginPasswordState{.enabled = true, .hint = "cat"});
    navigator->push(change);
    EXPECT_EQ(change->fields().hint->text(), "cat");
    // Saved with the current and the new password still empty. Both are reported in one go, so the
    // user need not save again to learn of the second.
    change->save();
    EXPECT_EQ(change->current()->options().errorText, "Enter the current password");
    EXPECT_EQ(change->fields().password->options().errorText, kShortPassword);
    // The number is the place in the array below: 0 for the current password, 1 for the new one
    // and 2 for the hint. The status is 403 in every round, so it is the code that picks the
    // field.
    for (const auto &[code, where] : {std::pair{"wrong_password", 0}, std::pair{"hint_gives_it_away", 2},
                                      std::pair{"weak", 1}}) {
        service.once("PUT", test::kPasswordRoute, FakeReply::error(403, code));
        change->current()->setText(" old ");
        fill(change->fields(), "newpass", "newpass", "newpass");
        change->save();
        ui::CleanField *fields[] = {change->current(), change->fields().password, change->fields().hint};
        ASSERT_TRUE(test::waitUntil([&] { return fields[where]->showsError(); }, 3s)) << code;
        EXPECT_FALSE(change->busy());
        // Just one field may show an error. From the second round on this also proves that the
        // error of the round before was cleared.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fields[i]->showsError(), i == where) << code << " " << i;
    }
    EXPECT_EQ(change->current()->options().errorText.isEmpty(), true);
    // The current password goes out with its blanks. Its key belongs to the change; turning the
    // password on sends only the password and the hint.
    EXPECT_EQ(sets().last(), (QJsonObject{{"password", "newpass"}, {"hint", "newpass"}, {"current", " old "}}));
    shoot("password-change");

    // The new-password page.
    auto *fresh = new NewPasswordPage(api());
    // This page saves by POST to the reset route and has no field for a current password, so two
    // places remain for a refusal.
    navigator->push(fresh);
    for (const auto &[code, onHint] : {std::pair{"hint_gives_it_away", true}, std::pair{"weak", false}}) {
        service.once("POST", kReset, FakeReply::error(400, code));
        fill(fresh->fields(), "secret1", "secret1", "secret1");
        fresh->save();
        ASSERT_TRUE(test::waitUntil([&] { return fresh->fields().hint->showsError() || fresh->fields().password->showsError(); }, 3s));
        EXPECT_EQ(fresh->fields().hint->showsError(), onHint) << code;
        EXPECT_EQ(fresh->fields().password->showsError(), !onHint) << code;
    }
    shoot("password-new");
}

TEST_F(PasswordSettingsTest, AnEmailIsAskedForOnceAndTheTurnOnIsRetried)
{
    // One way through the e-mail step. The service refuses the first save in each row, and the
    // rows differ in what happens afterwards.
    struct Row {
        const char *name;
        bool confirms;      // the user leaves the e-mail screen with an address on the account
        bool secondRefusal; // the retry is refused for the same reason
        // Saves expected in all, the refused first one included. One means there was no retry.
        int puts;
    };
    for (const Row row : {Row{"confirmed", true, false, 2}, Row{"left without", false, false, 1},
                          Row{"refused again", true, true, 2}}) {
        SCOPED_TRACE(row.name);
        // The rows share one service, and sets() counts everything it has recorded. Without this
        // the second row would start with the saves of the first.
        service.clearRequests();
        LoginPasswordScreen *screen = openScreen({{"enabled", false}, {"email_codes", true}});
        // The single refusal is used up by the first save, and the lasting answer registered after
        // it then serves the retry.
        service.once("PUT", test::kPasswordRoute, FakeReply::error(400, "email_required"));
        service.on("PUT", test::kPasswordRoute,
                   row.secondRefusal ? FakeReply::error(400, "email_required", QStringLiteral("An email is needed."))
                                     : FakeReply::json(QJsonObject{{"enabled", true}, {"email_codes", true}}));
        fill(screen->fields(), "secret1", "secret1");
        QTest::mouseClick(screen->page()->mainButton(), Qt::LeftButton);
        ASSERT_NE(waitTop<EmailScreen>(), nullptr);
        // The screen does not stay busy while the user is on the e-mail screen, so leaving without
        // an address finds it usable.
        EXPECT_FALSE(screen->busy());
        QJsonObject after{{"enabled", false}, {"email_codes", true}};
        if (row.confirms)
            after.insert("recovery_email", "ada@example.com");
        // Has to be in place before the e-mail screen is closed, because the settings ask for the
        // state again when it goes. Whether that answer holds a recovery_email decides between a
        // retry and stopping.
        service.on("GET", test::kPasswordRoute, FakeReply::json(after));
        navigator->pop();
        ASSERT_TRUE(test::waitUntil([&] { return top<LoginPasswordScreen>() == screen && sets().size() == row.puts; }, 3s));
        // Leaves time for a save too many to arrive before the count is checked once more.
        QTest::qWait(100);
        EXPECT_EQ(sets().size(), row.puts); // never a third
        ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(); }, 3s));
        if (row.secondRefusal) {
            // The pointer is tested first because the fields can be absent while the screen has no
            // view for turning on.
            ASSERT_TRUE(test::waitUntil([&] { return screen->fields().password && screen->fields().password->showsError(); }, 3s));
            EXPECT_EQ(screen->fields().password->options().errorText, "An email is needed.");
        } else if (!row.confirms) {
            EXPECT_FALSE(screen->fields().password->showsError());
            EXPECT_TRUE(screen->page()->mainButton()->isEnabled());
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return screen->state() && screen->state()->enabled; }, 3s));
        }
        // The retry repeats the first body exactly, without the user typing anything again.
        for (const QJsonObject &body : sets())
            EXPECT_EQ(body, (QJsonObject{{"password", "secret1"}, {"hint", ""}}));
    }
}

TEST_F(PasswordSettingsTest, APendingRemovalCanBeStopped)
{
    LoginPasswordScreen *screen = openScreen({{"enabled", true}, {"hint", "cat"}, {"reset_at", stamp(3 * 24 * 3600)}});
    EXPECT_EQ(screen->warning(), "Someone signing in says they forgot this password. It will be removed in 3 days.");
    EXPECT_EQ(screen->tile("Hint")->findChildren<ui::Text *>().last()->text(), "cat");
    shoot("password-on-removal");
    // The answer has no reset_at any more. The screen takes it as the new state, and with the date
    // the warning and the button disappear.
    service.on("POST", kKeep, FakeReply::json(QJsonObject{{"enabled", true}, {"hint", "cat"}}));
    ui::Button *keep = buttonIn(screen, "Keep my password");
    ASSERT_NE(keep, nullptr);
    QTest::mouseClick(keep, Qt::LeftButton);
    EXPECT_EQ(nextNotice(), "The removal was stopped");
    EXPECT_TRUE(screen->warning().isEmpty());
    EXPECT_EQ(buttonIn(screen, "Keep my password"), nullptr);
}

TEST_F(PasswordSettingsTest, ChangingAndTurningOff)
{
    LoginPasswordScreen *screen = openScreen({{"enabled", true}});
    ASSERT_NE(screen->tile("Change password"), nullptr);
    screen->change();
    ChangePasswordPage *change = waitTop<ChangePasswordPage>();
    ASSERT_NE(change, nullptr);
    // Loading still reports no hint, so the "dog" shown afterwards can only come from this answer.
    service.on("PUT", test::kPasswordRoute, FakeReply::json(QJsonObject{{"enabled", true}, {"hint", "dog"}}));
    change->current()->setText("old pass");
    fill(change->fields(), "new pass", "new pass", " dog ");
    change->save();
    EXPECT_EQ(nextNotice(), "Login password changed");
    // The change page closes itself after success and leaves the settings on top.
    EXPECT_EQ(top<LoginPasswordScreen>(), screen);
    EXPECT_EQ(screen->tile("Hint")->findChildren<ui::Text *>().last()->text(), "dog");

    // Turning off asks for the password in use; a refusal stays in the dialog.
    ASSERT_NE(screen->tile("Turn off"), nullptr);
    screen->turnOff();
    PasswordPromptDialog *dialog = waitTop<PasswordPromptDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->label(), "Current password");
    // Here the dialog offers a way out for a forgotten password; the one that proves ownership
    // does not.
    ASSERT_NE(dialog->forgotButton(), nullptr);
    shoot("password-turn-off");
    // The first try is refused and the dialog stays open with its error. The second uses the same
    // field, and the last request must hold the new text alone.
    service.once("POST", kOff, FakeReply::error(403, "wrong_password"));
    dialog->field()->lineEdit()->setText("nope");
    dialog->go();
    ASSERT_TRUE(test::waitUntil([&] { return dialog->error().has_value(); }, 3s));
    service.on("POST", kOff, FakeReply::json(QJsonObject{{"enabled", false}}));
    dialog->field()->lineEdit()->setText("new pass");
    dialog->go();
    EXPECT_EQ(nextNotice(), "Login password is off");
    EXPECT_EQ(screen->page()->headline()->text(), "Add a login password");
    EXPECT_EQ(service.requestsTo(kOff).last().json().toObject(), (QJsonObject{{"current", "new pass"}}));
}

TEST_F(PasswordSettingsTest, TheForgotTileSaysWhatBecameOfThePassword)
{
    LoginPasswordScreen *screen = openScreen({{"enabled", true}, {"reset_at", stamp(-60)}});
    // The words follow from the state in the answer. A reset_at means the removal is still to
    // come, enabled without one means a new password was set, and not enabled means it is gone.
    const struct {
        QJsonObject answer;
        QString said;
    } rows[] = {
        {{{"enabled", true}, {"reset_at", stamp(7 * 24 * 3600)}}, "The login password will be removed in 7 days"},
        {{{"enabled", true}}, "Login password changed"},
        {{{"enabled", false}}, "Login password removed"},
    };
    for (const auto &row : rows) {
        // A removal whose wait is over goes without a question.
        service.on("GET", test::kPasswordRoute, FakeReply::json(QJsonObject{{"enabled", true}, {"reset_at", stamp(-60)}}));
        service.on("POST", kForgot, FakeReply::json(row.answer));
        screen->forgot();
        EXPECT_EQ(nextNotice(), row.said);
        // The answer has changed the state of the screen just used, and not every outcome leaves a
        // removal that is over. A fresh screen with an expired date lets the next round skip the
        // question again.
        screen = openScreen({{"enabled", true}, {"reset_at", stamp(-60)}});
    }
}

TEST_F(PasswordSettingsTest, AScreenClosedWhileItsRequestRunsStaysQuiet)
{
    LoginPasswordScreen *screen = openScreen({{"enabled", false}});
    FakeReply late = FakeReply::json(QJsonObject{{"enabled", true}});
    // Holds the answer back long enough for the screen to be closed while the request is running.
    late.headDelay = 300ms;
    service.on("PUT", test::kPasswordRoute, late);
    fill(screen->fields(), "secret1", "secret1");
    QTest::mouseClick(screen->page()->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(service.waitForRequests(service.requests().size(), 3s));
    // Turns null when the screen is destroyed, so the test can wait for its end without touching a
    // dead object.
    QPointer<LoginPasswordScreen> watched(screen);
    navigator->pop();
    ASSERT_TRUE(test::waitUntil([&] { return watched.isNull(); }, 3s));
    // Longer than the 300 ms of delay, so the late answer has had its time to arrive. Checking
    // earlier would pass even if it went on to show a notice.
    QTest::qWait(500);
    EXPECT_EQ(sets().size(), 1);
    EXPECT_TRUE(notices->currentText().isEmpty());
}
