// The phone number entry, the country picker and the code screen over the fake service: the
// number grouped as the country writes it while the user types, the country taken from a typed
// international number, what a failed request says, the picker's search, and the code screen's
// countdown, ask links, pastes and the two ways it ends.
#include "screens/signin/CodeScreen.h"
#include "screens/signin/CountryPickerScreen.h"
#include "screens/signin/PhoneLoginScreen.h"

#include "models/CodeSent.h"
#include "state/Appearance.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/Text.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "ui/CodeEntry.h"

#include "support/FakeHaptics.h"

#include "SigninFixture.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

using namespace quillmar;
using namespace quillmar::signin;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

// Drives the sign-in screens with real key and mouse events and checks both what they display and
// what JSON they post to a fake service. Most cases sign a session in first, then build a screen
// in a host window, act on it, and poll with waitUntil, because answers and page changes arrive
// through the event loop. The grouping and country search cases call their classes directly, with
// no window. Table cases that need a clean start call TearDown and SetUp by hand in each row,
// which keeps the calls paired with the ones gtest makes around the test body.
const QString kStart = QStringLiteral("/v1/auth/phone/start");
const QString kAddStart = QStringLiteral("/v1/me/phone/start");
const QString kAddVerify = QStringLiteral("/v1/me/phone/verify");
const QString kVerify = QStringLiteral("/v1/auth/phone/verify");

// Builds the service's answer to a code request. A key in `extra` that is already here replaces
// the default, since insert overwrites, so a test can change the phone as well as add a channel.
// Channel, resend_in and code_length are left out, so a plain sentJson() also exercises the
// screen's defaults.
QJsonObject sentJson(QJsonObject extra = {})
{
    QJsonObject json{{"request_id", "req-1"}, {"phone", "+918123456789"}, {"phone_pretty", "+91 81234 56789"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

// Pictures of the window in the light and the dark theme, for a person to look at.
void shoot(test::TestTree &tree, QWidget *window, const QString &name)
{
    // QPixmap::save does not create directories, so the folder has to exist before the first
    // picture.
    QDir().mkpath(QUILLMAR_PHONE_SHOTS_DIR);
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme::CurrentTheme::instance().setBrightness(mode == ThemeMode::Dark ? Brightness::Dark : Brightness::Light);
        tree.services->appearance().set(mode);
        // qWait keeps the event loop running, so work that the theme switch has queued can finish
        // before the grab. A plain sleep would block it.
        QTest::qWait(450);
        const QString file = name + (mode == ThemeMode::Dark ? "-dark.png" : "-light.png");
        EXPECT_TRUE(window->grab().save(QDir(QUILLMAR_PHONE_SHOTS_DIR).filePath(file)));
    }
    // CurrentTheme is one shared instance that outlives this call, so the light theme is put back
    // for whatever runs next.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
    tree.services->appearance().set(ThemeMode::Light);
}

// Adds the phone screens' helpers to the sign-in fixture. The default locale and
// CodeScreen::sentNoteFor are process-wide, so TearDown puts both back, and a test that calls
// TearDown midway must set its own value again.
class PhoneTest : public test::SigninFixture {
protected:
    void SetUp() override
    {
        SigninFixture::SetUp();
        // Set before a screen is built: tests that never call detected() count on India as the
        // starting country.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::India));
    }
    void TearDown() override
    {
        CodeScreen::sentNoteFor = 5000ms;
        QLocale::setDefault(QLocale::system());
        SigninFixture::TearDown();
    }

    // Signs in to a finished profile, then shows the number screen. `addPhone` selects the routes:
    // true posts to kAddStart, false to kStart.
    PhoneLoginScreen *open(bool addPhone)
    {
        signIn(test::sessionAnswer(1, true), Stage::ready);
        return show(new PhoneLoginScreen(api(), session(), addPhone, true));
    }
    static QLineEdit *line(PhoneLoginScreen *screen) { return screen->field()->lineEdit(); }
    // Sends one key at a time, so the field regroups after each digit as it does for a user.
    // setText would test a single change.
    static void type(PhoneLoginScreen *screen, const QString &keys)
    {
        line(screen)->setFocus();
        QTest::keyClicks(line(screen), keys);
    }

    // Parses the answer straight into a CodeSent without asking the service, so the request lists
    // in these tests hold just what the code screen itself sends.
    CodeScreen *openCode(QJsonObject answer, bool addPhone = false)
    {
        signIn(test::sessionAnswer(1, true), Stage::ready);
        return show(new CodeScreen(api(), session(), CodeSent::fromJson(sentJson(answer)), addPhone));
    }
    // Looks a link up by its property and not by label(), because the visible label turns into
    // "Sending…" during a request while the property still says "Resend". Returns null if no link
    // matches, and callers use the result directly.
    static ui::Button *link(CodeScreen *screen, const QString &label)
    {
        for (ui::Button *found : screen->askLinks())
            if (found->property("quillmarLabel").toString() == label)
                return found;
        return nullptr;
    }
    // The object names have the form code-ask-channel-label, so comparing one list checks the
    // order, the route and the wording of the links together.
    static QStringList links(CodeScreen *screen)
    {
        QStringList names;
        for (ui::Button *found : screen->askLinks())
            names << found->objectName();
        return names;
    }

    test::HapticsScope haptics;
};

} // namespace

// Calls the formatter with no widget, so a failure here points at the grouping rules and not at
// the field's event handling.
TEST(GroupedNumber, GroupsByTheExampleAndPlacesTheCaretByDigits)
{
    struct Row {
        const char *example;
        const char *digits;
        const char *grouped;
    };
    // The example supplies group sizes and nothing else: "(684) 733-1234" means 3, 3 and 4, and
    // its brackets and dash come out as single spaces. "701" under "70 123 4567" fills the first
    // group and starts the second, with no trailing space. An empty example leaves the digits
    // ungrouped.
    const QList<Row> rows{
        {"81234 56789", "8123456789", "81234 56789"},
        {"70 123 4567", "701", "70 1"},
        {"(684) 733-1234", "6847331234", "684 733 1234"},
        {"7400 123456", "740012345678", "7400 12345678"}, // past the example: on the last group
        {"", "12345", "12345"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(GroupedNumber(row.example).format(row.digits), row.grouped) << row.example;

    // Deleting the space before "5" deletes the "4" with it; the caret stays after four digits.
    const GroupedNumber india(QStringLiteral("81234 56789"));
    // The arguments are the old text, the new text and the caret in the new text. Both texts hold
    // the same ten digits, so just a space was lost. The digit before caret 5 goes too, leaving
    // 812356789, shown as "81235 6789".
    EXPECT_EQ(india.edit("81234 56789", "8123456789", 5), (GroupedNumber::Value{"81235 6789", 4}));
    // A digit typed inside a group moves the space; the caret follows its digit, not its column.
    EXPECT_EQ(india.edit("8123 4", "81293 4", 4), (GroupedNumber::Value{"81293 4", 4}));
    // The caret stands after six digits in "812345 5". Regrouped as "81234 55", the sixth digit
    // ends at column 7, one further because the space now comes before it.
    EXPECT_EQ(india.edit("81234 5", "812345 5", 6), (GroupedNumber::Value{"81234 55", 7}));
    // An international number passes as typed.
    EXPECT_EQ(india.edit("+4", " +44 7", 6), (GroupedNumber::Value{" +44 7", 6}));
}

// Checks four results after typing: the text in the field, the country, the number to send and the
// prefix label. They can differ, so one of them does not stand for the rest.
TEST_F(PhoneTest, TheNumberIsGroupedAndTheCountryFollowsAnInternationalNumber)
{
    struct Row {
        const char *what;
        const char *start; // the current country before typing
        QString keys;
        QString shown;
        QString country;
        QString full;
    };
    // A leading 0 stays visible and takes a place in the first group, "08123", but is dropped from
    // the full number. A known +44 leaves the field and sets the country instead. +1 is shared by
    // several countries, so a current one that fits is kept. An unknown code stays in the field,
    // without its spaces, and leaves the country alone.
    const QList<Row> rows{
        {"India's example", "IN", "8123456789", "81234 56789", "IN", "+918123456789"},
        {"a leading 0", "IN", "08123456789", "08123 456789", "IN", "+918123456789"},
        {"digits past the example", "IN", "812345678901", "81234 5678901", "IN", "+91812345678901"},
        {"+44 and digits", "IN", "+447400123456", "7400 123456", "GB", "+447400123456"},
        {"a current Canada stays for +1", "CA", "+12045550123", "204 555 0123", "CA", "+12045550123"},
        {"an unknown dial code", "IN", "+999 1234 5678", "+99912345678", "IN", "+99912345678"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        PhoneLoginScreen *screen = open(false);
        // Has to come before the typing, because detection is ignored once the user has typed.
        screen->detected(countryByIso(row.start));
        type(screen, row.keys);
        EXPECT_EQ(line(screen)->text(), row.shown);
        EXPECT_EQ(screen->country().iso, row.country);
        EXPECT_EQ(screen->fullNumber(), row.full);
        // Holds for the unknown code too: the label still shows India's +91 although the full
        // number starts with +999.
        EXPECT_EQ(screen->field()->options().prefixLabel, "+" + screen->country().dial);
    }
}

// Repeats the first GroupedNumber::edit case through key events, to show that the line edit passes
// the right old text, new text and caret.
TEST_F(PhoneTest, BackspaceOverASpaceDeletesTheDigitBeforeIt)
{
    PhoneLoginScreen *screen = open(false);
    type(screen, "8123456789");
    line(screen)->setCursorPosition(6); // just after the space
    QTest::keyClick(line(screen), Qt::Key_Backspace);
    EXPECT_EQ(line(screen)->text(), "81235 6789");
    EXPECT_EQ(line(screen)->cursorPosition(), 4);
    // Typing there puts the digit back where it was.
    QTest::keyClicks(line(screen), "4");
    EXPECT_EQ(line(screen)->text(), "81234 56789");
    // Five digits lie before the caret, which rests in front of the space, at 5 and not 6.
    EXPECT_EQ(line(screen)->cursorPosition(), 5);
}

TEST_F(PhoneTest, APickedCountryRegroupsAndDetectionComesTooLate)
{
    PhoneLoginScreen *screen = open(false);
    type(screen, "7400123456");
    EXPECT_EQ(line(screen)->text(), "74001 23456");
    // A country detected once the user typed is ignored.
    screen->detected(countryByIso("DE"));
    EXPECT_EQ(screen->country().iso, "IN");

    screen->pickCountry();
    CountryPickerScreen *picker = nullptr;
    // Searched from the window, because the picker opens as a page of its own and may not exist
    // yet when pickCountry returns.
    ASSERT_TRUE(test::waitUntil([&] { return (picker = window->findChild<CountryPickerScreen *>()) != nullptr; }, 2s));
    EXPECT_EQ(picker->current().iso, "IN");
    QTest::keyClicks(picker->search(), "united kingdom");
    // A fatal check, since choose(0) takes an index into the filtered list and needs exactly this
    // one row.
    ASSERT_EQ(picker->shown().size(), 1);
    picker->choose(0);
    ASSERT_TRUE(test::waitUntil([&] { return screen->country().iso == "GB"; }, 2s));
    // The same ten digits, regrouped from 5 and 5 to the United Kingdom's 4 and 6.
    EXPECT_EQ(line(screen)->text(), "7400 123456");
    EXPECT_TRUE(screen->countryChosen());
    EXPECT_EQ(screen->countryRow()->row()->accessibleName(), "Country: United Kingdom");

    // Emptied, the field still ignores detection: the user chose.
    line(screen)->clear();
    screen->detected(countryByIso("DE"));
    EXPECT_EQ(screen->country().iso, "GB");
}

TEST_F(PhoneTest, ShortNumbersAskNothingAndRefusalsSayWhy)
{
    PhoneLoginScreen *screen = open(true);
    type(screen, "+1234567"); // seven digits in all
    screen->send();
    EXPECT_EQ(screen->error(), PhoneLoginScreen::kTooShort);
    EXPECT_EQ(screen->field()->supportingText(), PhoneLoginScreen::kTooShort);
    // The absence of a request cannot be polled for, so the event loop gets 100 ms in which a
    // stray one could arrive.
    QTest::qWait(100);
    EXPECT_TRUE(service.requestsTo(kAddStart).isEmpty());
    // Editing clears the error.
    line(screen)->clear();
    type(screen, "8");
    EXPECT_FALSE(screen->error());
    type(screen, "123456");
    EXPECT_FALSE(screen->error());

    struct Row {
        QString code;
        std::optional<QString> detail;
        QString text;
    };
    // invalid_phone shows the screen's own sentence and ignores the service's "Bad", while
    // slow_down shows the service's detail word for word. A code without a sentence or a detail,
    // such as "odd", is named inside a general message.
    const QList<Row> rows{
        {"invalid_phone", "Bad", "That number looks wrong. Check it and try again."},
        {"not_mobile", std::nullopt, "This number can't get SMS. Use a mobile number."},
        {"phone_in_use", std::nullopt, "This number is already used by another Quillmar account."},
        {"same_phone", std::nullopt, "That's already your number."},
        {"phone_login_off", std::nullopt, "Phone login is not available yet. Use another way to sign in."},
        {"slow_down", "Try later.", "Try later."},
        {"odd", std::nullopt, "Something went wrong (odd)."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code.toStdString());
        // One screen serves all the rows, so the log is emptied to let the count of 1 below refer
        // to this row alone. It also shows that a refused number can be sent again.
        service.clearRequests();
        service.on("POST", kAddStart, FakeReply::error(400, row.code, row.detail));
        screen->send();
        // Checked before the event loop runs again, so send() itself must set busy.
        EXPECT_TRUE(screen->busy());
        ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(); }, 3s));
        EXPECT_EQ(screen->error(), row.text);
        ASSERT_EQ(service.requestsTo(kAddStart).size(), 1);
        const QJsonObject body = service.requestsTo(kAddStart).first().json().toObject();
        // India's 91 plus the seven digits typed. The +1 text that was cleared earlier has left no
        // other country behind.
        EXPECT_EQ(body.value("phone").toString(), "+918123456");
        EXPECT_FALSE(body.contains("channel")); // the service picks the route
    }
}

TEST(CountryPicker, FindsByNameCodeAndDigits)
{
    auto names = [](const QString &query, int first = 99) {
        QStringList out;
        for (const Country &country : CountryPickerScreen::found(query).mid(0, first))
            out << country.iso;
        return out;
    };
    // Spaces alone count as an empty query, which returns the whole list.
    EXPECT_EQ(CountryPickerScreen::found("   ").size(), countries().size());
    // Sorted by name and not by code: Algeria is DZ, yet comes third after Afghanistan and
    // Albania.
    EXPECT_EQ(names("", 3), (QStringList{"AF", "AL", "DZ"}));
    // Names that start with the query first, then the others in name order; India also by its code.
    const QStringList in = names("in");
    // India and Indonesia begin with "in". Argentina, China and Finland merely contain it, so they
    // come later.
    EXPECT_EQ(in.mid(0, 2), (QStringList{"IN", "ID"}));
    EXPECT_TRUE(in.contains("AR") && in.contains("CN") && in.contains("FI"));
    EXPECT_LT(in.indexOf("AR"), in.indexOf("CN"));
    EXPECT_EQ(names("+44"), (QStringList{"GG", "IM", "JE", "GB"}));
    EXPECT_EQ(names("44"), names("+44"));
    // Letters that fit nothing leave the digits: every country whose code starts with 1.
    const QStringList us1 = names("us1");
    // An exact count of the list's entries under 1, so adding or removing such a country means
    // changing this number.
    EXPECT_EQ(us1.size(), 25);
    EXPECT_TRUE(us1.contains("US") && us1.contains("CA") && us1.contains("AS"));
    // No letters match and there are no digits to fall back on, unlike "us1".
    EXPECT_TRUE(names("qqqq").isEmpty());
}

TEST_F(PhoneTest, ThePickerShowsTheSearchAndTheCurrentCountry)
{
    signIn(test::sessionAnswer(1, true), Stage::ready);
    auto *picker = show(new CountryPickerScreen(countryByIso("GB")));
    // The test never sets focus itself, so this shows that the picker gives it to the search field
    // on opening.
    ASSERT_TRUE(test::waitUntil([&] { return picker->search()->hasFocus(); }, 2s));
    QTest::keyClicks(picker->search(), "+44");
    EXPECT_EQ(picker->shown().size(), 4);
    EXPECT_TRUE(picker->list()->isVisible());
    shoot(*tree, window.get(), "country-picker");
    picker->search()->setText("qqqq");
    EXPECT_FALSE(picker->list()->isVisible());
    EXPECT_TRUE(picker->nothing()->isVisible());
    EXPECT_EQ(picker->nothing()->text(), "No country found");
}

TEST_F(PhoneTest, TheCodeScreenStartsFromTheAnswer)
{
    // Without resend_in and code_length: a minute and six boxes; SMS by default.
    CodeScreen *screen = openCode({});
    EXPECT_EQ(screen->countdownText(), "1:00");
    EXPECT_EQ(screen->waitNoteText(), "Didn't get it? You can ask again in 1:00");
    EXPECT_EQ(screen->boxes()->accessibleName(), "Code from the message");
    EXPECT_EQ(links(screen), (QStringList{"code-ask-sms-Resend"}));
    EXPECT_FALSE(link(screen, "Resend")->isEnabled()); // until the countdown ends
    // Compares the text just as far as the country code, so the grouping of the rest is not fixed
    // here.
    EXPECT_TRUE(screen->body()->accessibleName().startsWith("We sent a 6-digit code by SMS to +91"));
    shoot(*tree, window.get(), "code-sms");

    struct Row {
        QJsonObject answer;
        QStringList links;
        QString label;
    };
    // Other routes come first, and a Resend for the route already used comes last. After an app
    // code, Resend appears only if no other route is offered. In the last row sms_available is a
    // string, not a boolean, and adds no second SMS link.
    const QList<Row> rows{
        {{{"channel", "app"}, {"sms_available", true}, {"whatsapp_available", true}},
         {"code-ask-sms-Send by SMS", "code-ask-whatsapp-Send on WhatsApp"},
         "Code from Quillmar"},
        {{{"channel", "app"}}, {"code-ask-app-Resend"}, "Code from Quillmar"},
        {{{"channel", "whatsapp"}, {"sms_available", true}},
         {"code-ask-sms-Send by SMS", "code-ask-whatsapp-Resend"},
         "Code from WhatsApp"},
        {{{"channel", "sms"}, {"whatsapp_available", true}, {"sms_available", "yes"}},
         {"code-ask-whatsapp-Send on WhatsApp", "code-ask-sms-Resend"},
         "Code from the message"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        TearDown();
        SetUp();
        screen = openCode(row.answer);
        EXPECT_EQ(links(screen), row.links);
        EXPECT_EQ(screen->boxes()->accessibleName(), row.label);
    }
    EXPECT_EQ(screen->waitNoteText(), "Didn't get it? You can ask again in 1:00");
    TearDown();
    SetUp();
    screen = openCode({{"channel", "app"}, {"sms_available", true}, {"resend_in", 5}});
    // The wording changes because the code went to the app and another route exists. The 5 seconds
    // from resend_in are padded to 0:05.
    EXPECT_EQ(screen->waitNoteText(), "Don't have that device? Get the code another way in 0:05");
    shoot(*tree, window.get(), "code-app");
}

TEST_F(PhoneTest, TheLastDigitAndAPasteVerify)
{
    // Registered with on, so it answers both verify requests of this test.
    service.on("POST", kVerify, FakeReply::error(400, "wrong_code", "That code is wrong."));
    CodeScreen *screen = openCode({{"code_length", 4}});
    ASSERT_TRUE(test::waitUntil([&] { return screen->hasFocus(); }, 2s));
    // Typed on the keyboard as on the keypad.
    QTest::keyClicks(screen, "129");
    QTest::keyClick(screen, Qt::Key_Backspace);
    EXPECT_EQ(screen->code(), "12");
    screen->digit("3");
    // Three of four digits are in, so nothing may have been sent yet.
    EXPECT_TRUE(service.requestsTo(kVerify).isEmpty());
    // Three typed digits, one Backspace and one digit() call: a deletion clicks as well.
    EXPECT_EQ(haptics.fake->clicks, 5);
    screen->verify(); // too short: nothing is sent
    EXPECT_EQ(screen->error(), "Enter all 4 digits of the code");
    screen->digit("4");
    // The fourth digit starts the check by itself, with no call to verify().
    EXPECT_TRUE(screen->checking());
    ASSERT_TRUE(test::waitUntil([&] { return !screen->checking(); }, 3s));
    ASSERT_EQ(service.requestsTo(kVerify).size(), 1);
    EXPECT_EQ(service.requestsTo(kVerify).first().json().toObject(),
              (QJsonObject{{"request_id", "req-1"}, {"code", "1234"}}));
    // A wrong code empties the boxes for a new try.
    EXPECT_EQ(screen->error(), "That code is wrong.");
    EXPECT_EQ(screen->code(), "");

    // A longer run of digits is not the code.
    QGuiApplication::clipboard()->setText("Order 123456 shipped");
    screen->paste();
    EXPECT_EQ(screen->error(), "Copy the 4-digit code first, then press Paste");
    // Taking the first four digits of 123456 would have raised this count to 2.
    EXPECT_EQ(service.requestsTo(kVerify).size(), 1);
    // The code among words is found and sent.
    QGuiApplication::clipboard()->setText("Your code: 9876. Don't share it.");
    screen->paste();
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo(kVerify).size() == 2; }, 3s));
    EXPECT_EQ(service.requestsTo(kVerify).last().json().toObject().value("code").toString(), "9876");
    // Waits for the second answer, so that no request is still open when the fixture is torn down.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->checking(); }, 3s));
}

TEST_F(PhoneTest, AskingAgainFillsTheDevCodeAndAWaitRestartsTheCountdown)
{
    CodeScreen::sentNoteFor = 300ms;
    CodeScreen *screen = openCode({{"resend_in", 0}, {"dev_code", "111111"}});
    EXPECT_EQ(screen->code(), "111111");
    ASSERT_TRUE(link(screen, "Resend")->isEnabled());

    // A refusal that asks to wait: no error, the countdown from 0:30.
    service.once("POST", kStart, FakeReply::error(429, "too_soon", QStringLiteral("Wait 30 seconds before asking again.")));
    QTest::mouseClick(link(screen, "Resend"), Qt::LeftButton);
    // Found by its lasting "Resend" property while the visible label has changed.
    EXPECT_EQ(link(screen, "Resend")->label(), "Sending…");
    ASSERT_TRUE(test::waitUntil([&] { return !screen->asking(); }, 3s));
    EXPECT_FALSE(screen->error());
    EXPECT_EQ(screen->countdownText(), "0:30");
    EXPECT_FALSE(link(screen, "Resend")->isEnabled());
    const QJsonObject body = service.requestsTo(kStart).first().json().toObject();
    EXPECT_EQ(body.value("phone").toString(), "+918123456789"); // the number the service gave
    EXPECT_EQ(body.value("channel").toString(), "sms");
    EXPECT_FALSE(body.value("in_app").toBool());

    TearDown();
    SetUp();
    // Needed a second time, because the TearDown above has put the 5 seconds back.
    CodeScreen::sentNoteFor = 300ms;
    screen = openCode({{"resend_in", 0}});
    service.on("POST", kStart, FakeReply::json(sentJson({{"channel", "whatsapp"}, {"dev_code", "222222"}, {"resend_in", 0}})));
    // Asks for SMS while the service answers that it used WhatsApp. The note, the filled code and
    // the links below must follow the answer, not the request.
    screen->ask("sms");
    ASSERT_TRUE(test::waitUntil([&] { return screen->sentNote().has_value(); }, 3s));
    EXPECT_EQ(screen->sentNote(), "New code sent on WhatsApp");
    EXPECT_TRUE(screen->showsSentNote());
    EXPECT_EQ(screen->code(), "222222");
    // This answer names no other available route, so a single Resend for the new channel remains.
    EXPECT_EQ(links(screen), (QStringList{"code-ask-whatsapp-Resend"}));
    // The note goes after its time and the wait note comes back.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->sentNote(); }, 2s));
    EXPECT_FALSE(screen->showsSentNote());
    // With resend_in at 0 there is no time to show, so the wait note leads straight to the links.
    EXPECT_EQ(screen->waitNoteText(), "Didn't get it? Ask again:");
}

TEST_F(PhoneTest, AddingANumberUpdatesTheStageAndReturnsToTheFirstPage)
{
    // needs_phone is what makes the session settle at Stage::addPhone rather than ready, although
    // the profile is complete.
    signIn(FakeReply::json(QJsonObject{{"user", QJsonObject{{"id", 1}, {"name", "Ada"}, {"profile_complete", true},
                                                           {"needs_phone", true}}}}),
           Stage::addPhone);
    auto *screen = show(new PhoneLoginScreen(api(), session(), true, false));
    EXPECT_NE(test::SigninFixture::buttonIn(screen, "Sign out"), nullptr);
    EXPECT_EQ(screen->window()->findChild<QLabel *>("phone-terms"), nullptr); // no terms in add mode
    type(screen, "8123456789");
    shoot(*tree, window.get(), "phone-number");
    service.on("POST", kAddStart, FakeReply::json(sentJson({{"dev_code", "123456"}})));
    // The user comes back at the top level here, not under "user" as in the session answer.
    // needs_phone is now false, which lets the stage move to ready without another sign-in.
    service.on("POST", kAddVerify,
               FakeReply::json(QJsonObject{{"id", 1}, {"name", "Ada"}, {"profile_complete", true}, {"needs_phone", false},
                                           {"phone", "+918123456789"}}));
    screen->send();
    CodeScreen *code = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (code = window->findChild<CodeScreen *>()) != nullptr; }, 3s));
    EXPECT_TRUE(screen->busy()); // until the code screen closes
    EXPECT_EQ(code->code(), "123456");
    code->verify();
    ASSERT_TRUE(test::waitUntil([&] { return session().stage() == Stage::ready; }, 3s));
    // The stage changes first and the pages close after it, so the depth and then busy are each
    // polled for.
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }, 3s));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(); }, 3s));
    EXPECT_EQ(service.requestsTo(kAddVerify).first().json().toObject().value("code").toString(), "123456");
}

TEST_F(PhoneTest, WrongNumberReturnsWithTheNumberKept)
{
    PhoneLoginScreen *screen = open(false);
    type(screen, "8123456789");
    EXPECT_NE(screen->window()->findChild<QLabel *>("phone-terms"), nullptr);
    service.on("POST", kStart, FakeReply::json(sentJson()));
    // Return in the field submits the number, as send() does.
    QTest::keyClick(line(screen), Qt::Key_Return);
    CodeScreen *code = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (code = window->findChild<CodeScreen *>()) != nullptr; }, 3s));
    // The first request from this screen sets in_app, whereas asking again by SMS on the code
    // screen does not.
    EXPECT_TRUE(service.requestsTo(kStart).first().json().toObject().value("in_app").toBool());
    code->changeNumber();
    // busy lasts as long as the code screen is open, so its end shows that control is back on the
    // number page.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(); }, 3s));
    EXPECT_EQ(line(screen)->text(), "81234 56789");
}
