// The phone layout's signed-out road over the fake service with a sign-in provider of the tests:
// the welcome screen's choices by the service's options, the other ways, the way back during an
// account add, Google where no chooser exists, and the e-mail screen's checks and its reset
// request. Also the Google e-mail link's steps over a chooser and session operations of the test.
#include "screens/signin/EmailAuthScreen.h"
#include "screens/signin/PhoneLoginScreen.h"
#include "screens/signin/WelcomeScreen.h"

#include "platform/GoogleAccounts.h"
#include "root/RootGate.h"
#include "platform/Platform.h"
#include "state/Accounts.h"
#include "state/GoogleLink.h"
#include "state/SessionController.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "widgets/OpeningCover.h"
#include "widgets/TopNotice.h"

#include "support/FakeAuth.h"
#include "support/FakeService.h"
#include "support/RunTask.h"
#include "support/TestServices.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace quillmar;
using namespace quillmar::signin;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

const QString kOptions = QStringLiteral("/v1/auth/options");

// A Google account chooser that is closed after a moment without a pick.
class SlowChooser : public GoogleAccounts {
public:
    QCoro::Task<> prepare() override { co_return; }
    QCoro::Task<std::optional<GoogleAccount>> pick() override
    {
        // The pause suspends the pick, so google() returns to the test while the attempt is still
        // running and the locked choices can be looked at.
        co_await QCoro::sleepFor(150ms);
        co_return std::nullopt;
    }
    QCoro::Task<> signOut() override { co_return; }
};

// A sign-in provider whose e-mail sign-in waits a moment before it refuses.
class SlowAuth : public test::FakeAuth {
public:
    QCoro::Task<> signInWithEmailAndPassword(QString email, QString password) override
    {
        // Without the wait the refusal could arrive before submit() returns, and the busy state
        // could not be checked. Recording the call and refusing it stay with FakeAuth.
        co_await QCoro::sleepFor(150ms);
        co_await FakeAuth::signInWithEmailAndPassword(email, password);
    }
};

// The tree is given references into auths and works in the folder, so both are declared before it
// and outlive it. The service outlives them all.
class PhoneRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(isDesktop());
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ASSERT_TRUE(folder.isValid());
    }
    // The window goes first because its screens hold references to the tree's session and
    // accounts. Tests also call this midway to start over; resetting empty pointers does nothing,
    // so calling it twice is fine. Afterwards navigator and notices point at nothing usable until
    // show() runs again.
    void TearDown() override
    {
        window.reset();
        tree.reset();
    }

    // The service tree with every slot's sign-in a FakeAuth; `saved` is the accounts file.
    void build(const QByteArray &saved = {})
    {
        // With no bytes given nothing is written, and an accounts file left in the folder by an
        // earlier build stays there. The file has to exist before the tree is made.
        if (!saved.isEmpty()) {
            QFile file(QDir(folder.path()).filePath(Accounts::kFileName));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(saved);
        }
        // The map creates a provider the first time a slot is asked for, and its references stay
        // valid as slots are added. The providers also survive TearDown(), so their recorded calls
        // carry over to a tree built later in the same test.
        tree = std::make_unique<test::TestTree>(folder.path(), [this](const QString &slot) -> Auth & { return auths[slot]; });
    }
    // Puts the screen into a new window as the navigator's first page and hands the same pointer
    // back with its own type. An earlier window is destroyed with its pages, so pointers to an old
    // screen must not be used after this.
    template<typename Screen>
    Screen *show(Screen *screen)
    {
        window = std::make_unique<QWidget>();
        window->resize(420, 760);
        navigator = new ui::Navigator;
        notices = new widgets::TopNoticeMessenger(navigator, window.get());
        // No layout sizes the messenger, so it is fitted to the window by hand. A test that
        // resizes the window has to repeat this.
        notices->setGeometry(window->rect());
        navigator->push(screen);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return screen;
    }
    // The reply is registered before the screen exists, so its request cannot miss it. A tree is
    // built only if there is none, which lets a test prepare saved accounts first. A failed
    // request gives the screen options too, so the wait also ends for an error reply.
    WelcomeScreen *welcome(FakeReply options)
    {
        service.on("GET", kOptions, std::move(options));
        if (!tree)
            build();
        auto *screen = show(new WelcomeScreen(tree->services->api(), session(), tree->services->accounts()));
        EXPECT_TRUE(test::waitUntil([&] { return screen->options().has_value(); }, 3s));
        return screen;
    }
    // Gives the button texts in the order the screen lists its choices, so comparisons check order
    // as well as presence. The cast relies on each choice being a ui::Button.
    static QStringList labels(WelcomeScreen *screen)
    {
        QStringList out;
        for (QWidget *button : screen->choices())
            out << static_cast<ui::Button *>(button)->label();
        return out;
    }
    // Needs a tree, so build() or welcome() has to come first.
    SessionController &session() const { return tree->services->session(); }

    test::FakeService service;
    QTemporaryDir folder;
    std::map<QString, SlowAuth> auths;
    std::unique_ptr<test::TestTree> tree;
    std::unique_ptr<QWidget> window;
    ui::Navigator *navigator = nullptr;
    widgets::TopNoticeMessenger *notices = nullptr;
};

} // namespace

TEST_F(PhoneRoad, TheWelcomeOffersWhatTheServiceTurnedOn)
{
    // The Google kind is compared only when that button is on the screen. In the two rows that
    // offer the other ways instead, the loop never reads it.
    struct Row {
        const char *what;
        FakeReply options;
        QStringList choices;
        ui::Button::Kind google;
    };
    // Only a real false removes the phone button. An error reply and the text "yes" both end up
    // with the phone offered, so a broken answer does not take that way in from the user.
    const QList<Row> rows{
        {"phone off", FakeReply::json(QJsonObject{{"phone", false}}),
         {WelcomeScreen::kGoogle, WelcomeScreen::kEmail}, ui::Button::Kind::Filled},
        {"a failed request", FakeReply::error(500, "boom"), {WelcomeScreen::kPhone, WelcomeScreen::kOtherWays},
         ui::Button::Kind::Outlined},
        {"phone of the wrong type", FakeReply::json(QJsonObject{{"phone", "yes"}}),
         {WelcomeScreen::kPhone, WelcomeScreen::kOtherWays}, ui::Button::Kind::Outlined},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Drops the previous row's tree; welcome() would otherwise keep it and its state for the
        // next row.
        TearDown();
        WelcomeScreen *screen = welcome(row.options);
        EXPECT_EQ(labels(screen), row.choices);
        EXPECT_EQ(screen->choice(WelcomeScreen::kBack), nullptr);
        if (auto *google = static_cast<ui::Button *>(screen->choice(WelcomeScreen::kGoogle))) {
            EXPECT_EQ(google->kind(), row.google);
        }
    }
    // The other ways join the phone button, and the link that offered them goes.
    WelcomeScreen *screen = static_cast<WelcomeScreen *>(navigator->routes().first()->page());
    // The screen is the one the last row left behind. Its phone button is on offer, so the other
    // ways are still behind their link.
    QTest::mouseClick(screen->choice(WelcomeScreen::kOtherWays), Qt::LeftButton);
    EXPECT_EQ(labels(screen), (QStringList{WelcomeScreen::kPhone, WelcomeScreen::kGoogle, WelcomeScreen::kEmail}));
    EXPECT_EQ(static_cast<ui::Button *>(screen->choice(WelcomeScreen::kGoogle))->kind(), ui::Button::Kind::Outlined);
    QDir().mkpath(QUILLMAR_PHONE_SHOTS_DIR);
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        // Gives the change of colours time to settle before the picture is taken.
        QTest::qWait(400);
        window->grab().save(QDir(QUILLMAR_PHONE_SHOTS_DIR)
                                .filePath(brightness == Brightness::Dark ? "welcome-dark.png" : "welcome-light.png"));
    }
    // The theme is shared by the whole process, so the light one is put back for whatever runs
    // next.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);

    // The phone button opens the number entry with its terms.
    QTest::mouseClick(screen->choice(WelcomeScreen::kPhone), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return window->findChild<PhoneLoginScreen *>() != nullptr; }, 2s));
}

// Which welcome item an opening rise holds, by the words in it.
QString riseName(widgets::OpeningRise *rise)
{
    // Returns at the first button found inside, so a rise holding several buttons goes by the
    // first one's label. The search covers descendants but not the content itself, which is why
    // the content is tested separately afterwards. Without any button the texts are joined, as in
    // "Quillmar|Chats, groups and channels in one place."
    for (ui::Button *button : rise->content()->findChildren<ui::Button *>())
        return button->label();
    if (auto *button = qobject_cast<ui::Button *>(rise->content()))
        return button->label();
    QStringList texts;
    if (auto *text = qobject_cast<ui::Text *>(rise->content()))
        texts << text->text();
    for (ui::Text *text : rise->content()->findChildren<ui::Text *>())
        texts << text->text();
    return texts.join(QLatin1Char('|'));
}

// Visibility is judged relative to the screen, so hidden rises are left out whatever the window's
// own state. Two rises with the same name would share one entry, the later one winning.
QMap<QString, int> riseDelays(QWidget *screen)
{
    QMap<QString, int> delays;
    for (auto *rise : screen->findChildren<widgets::OpeningRise *>())
        if (rise->isVisibleTo(screen))
            delays[riseName(rise)] = rise->delayMs();
    return delays;
}

const QString kLegal = QStringLiteral("By continuing you agree to the Terms of Use and Privacy Policy.");
const QString kHeading = QStringLiteral("Quillmar|Chats, groups and channels in one place.");

TEST_F(PhoneRoad, TheWelcomeTileAndItsItemsWaitForTheOpeningOnlyWhileItShows)
{
    // The opening is one shared object. The guard resets it on entry and again on leaving,
    // including when a failed ASSERT returns early, so no other test inherits a half-finished
    // opening.
    struct Reset {
        Reset() { widgets::Opening::instance().reset(); }
        ~Reset() { widgets::Opening::instance().reset(); }
    } reset;
    {
        SCOPED_TRACE("no opening (the desktop): everything shows at once");
        WelcomeScreen *screen = welcome(FakeReply::json(QJsonObject{{"phone", true}}));
        auto *target = screen->findChild<widgets::OpeningTarget *>();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->size(), QSize(104, 104));
        EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("welcome-logo"))->isVisible());
        // With no opening showing, the tile does not register itself as the place to land.
        EXPECT_EQ(widgets::Opening::instance().target(), nullptr);
        for (auto *rise : screen->findChildren<widgets::OpeningRise *>())
            EXPECT_EQ(rise->value(), 1) << riseName(rise).toStdString();
        // The delays are set even though nothing waits for them here: each rise already has the
        // value 1.
        EXPECT_EQ(riseDelays(screen), (QMap<QString, int>{{kHeading, 200},
                                                          {WelcomeScreen::kPhone, 300},
                                                          {WelcomeScreen::kOtherWays, 400},
                                                          {kLegal, 400}}));
        // A narrow screen wraps the legal line: the rise around it grows with it.
        window->resize(260, 760);
        notices->setGeometry(window->rect());
        // Lets the layout react to the new width before heights are measured.
        QTest::qWait(50);
        ui::Text *terms = nullptr;
        for (ui::Text *text : screen->findChildren<ui::Text *>())
            if (text->text() == kLegal && text->isVisibleTo(screen))
                terms = text;
        ASSERT_NE(terms, nullptr);
        // Makes sure the line really wraps at this width, or the next check would prove nothing.
        // With a font height of 16 the text must need more than 24, so a single line fails and two
        // lines pass.
        ASSERT_GT(terms->heightForWidth(terms->width()), terms->fontMetrics().height() * 3 / 2);
        EXPECT_GE(terms->parentWidget()->height(), terms->heightForWidth(terms->width()));
    }
    TearDown();
    {
        SCOPED_TRACE("under the opening: the tile hides for the landing, the items rise after it by their delays");
        // Set before the screen is built, because the tile and the rises must find the opening
        // already showing. They then start hidden and at 0.
        widgets::Opening::instance().setShowing(true);
        WelcomeScreen *screen = welcome(FakeReply::json(QJsonObject{{"phone", true}}));
        auto *target = screen->findChild<widgets::OpeningTarget *>();
        EXPECT_EQ(widgets::Opening::instance().target(), target);
        EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("welcome-logo"))->isHidden());
        for (auto *rise : screen->findChildren<widgets::OpeningRise *>())
            EXPECT_EQ(rise->value(), 0) << riseName(rise).toStdString();
        widgets::Opening::instance().setLanding();
        // Asked for the other ways during the rise: the screen built again still rises.
        QTest::mouseClick(screen->choice(WelcomeScreen::kOtherWays), Qt::LeftButton);
        // The link's entry is gone. Google and e-mail add no names of their own, as riseName()
        // goes by a rise's first button.
        EXPECT_EQ(riseDelays(screen), (QMap<QString, int>{{kHeading, 200}, {WelcomeScreen::kPhone, 300}, {kLegal, 400}}));
        // Looks the rises up afresh on each call, since a screen that builds itself again may
        // replace them and a kept list would hold dead pointers.
        auto shownRises = [&] {
            QList<widgets::OpeningRise *> shown;
            for (auto *rise : screen->findChildren<widgets::OpeningRise *>())
                if (rise->isVisibleTo(screen))
                    shown << rise;
            return shown;
        };
        // An empty list would pass all_of at once; the delays compared above show that there are
        // visible rises to wait for. Three seconds leaves ample room after the longest delay of
        // 400 ms.
        ASSERT_TRUE(test::waitUntil([&] {
            return std::ranges::all_of(shownRises(), [](auto *rise) { return rise->value() == 1; });
        }, 3s));
        // The logo comes back when the opening stops showing, not when the items have finished
        // rising.
        widgets::Opening::instance().setShowing(false);
        EXPECT_FALSE(screen->findChild<QWidget *>(QStringLiteral("welcome-logo"))->isHidden());
    }
}

TEST_F(PhoneRoad, ASignedOutRootShowsTheWelcome)
{
    service.on("GET", kOptions, FakeReply::json(QJsonObject{{"phone", true}}));
    build();
    // The session reaches its stage some time after the build. Waiting first means the gate is
    // created with the signed-out stage already known.
    ASSERT_TRUE(test::waitUntil([&] { return session().stage() == Stage::signedOut; }, 3s));
    RootGate gate(*tree->services, *tree->openers);
    EXPECT_NE(qobject_cast<WelcomeScreen *>(gate.screen()), nullptr);
}

TEST_F(PhoneRoad, GoogleFailsWithTheGenericTextAndBusyLocksTheChoices)
{
    // One saved account makes this an extra sign-in rather than a first one. It is built ahead of
    // welcome(), which then keeps this tree and the add begun on it. That add is what brings out
    // the way back and the other wording.
    build(R"({"active":"[DEFAULT]","accounts":[{"slot":"[DEFAULT]","user_id":5,"name":"Ada"}]})");
    ASSERT_TRUE(tree->services->accounts().beginAdd());
    WelcomeScreen *screen = welcome(FakeReply::json(QJsonObject{{"phone", false}}));
    EXPECT_NE(screen->choice(WelcomeScreen::kBack), nullptr);
    QStringList texts;
    for (ui::Text *text : screen->findChildren<ui::Text *>())
        texts << text->text();
    EXPECT_TRUE(texts.contains("Sign in to one more account."));

    // Where there is no chooser the attempt fails at once with the generic text.
    screen->google();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(); }, 2s));
    EXPECT_EQ(notices->currentText(), "Something went wrong. Try again.");
    EXPECT_TRUE(screen->choice(WelcomeScreen::kEmail)->isEnabled());

    // A chooser that takes its time: the choices wait with it.
    SlowChooser slow;
    // The chooser is registered by address and lives on the stack, so it is taken out again below,
    // once the attempt has ended and before it goes out of scope.
    setGoogleAccounts(&slow);
    screen->google();
    // The busy state must be set by the time google() returns. The chooser's 150 ms leave room to
    // see all three choices disabled, the way back included.
    EXPECT_TRUE(screen->busy());
    for (const QString &label : {WelcomeScreen::kEmail, WelcomeScreen::kGoogle, WelcomeScreen::kBack})
        EXPECT_FALSE(screen->choice(label)->isEnabled()) << label.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(); }, 2s));
    setGoogleAccounts(nullptr);
    EXPECT_TRUE(screen->choice(WelcomeScreen::kBack)->isEnabled());

    // "Back to my account" returns to the account in use.
    QTest::mouseClick(screen->choice(WelcomeScreen::kBack), Qt::LeftButton);
    EXPECT_FALSE(tree->services->accounts().addingFrom());
    EXPECT_EQ(tree->services->accounts().currentSlot(), "[DEFAULT]");
}

TEST_F(PhoneRoad, TheEmailScreenChecksBeforeItAsks)
{
    build();
    auto *screen = show(new EmailAuthScreen(session()));
    struct Row {
        bool create;
        QString email;
        QString password;
        QString emailError;
        QString passwordError;
    };
    // Signing in asks for a password of any length, creating an account for at least eight
    // characters: "seven77" has seven and is refused only in the fourth row, while "eight888" just
    // passes. "ada@example" fails for want of a dot in the domain, and spaces around an address
    // are ignored.
    const QList<Row> rows{
        {false, "ada@example", "x", EmailAuthScreen::kBadEmail, ""},
        {false, "  ada@example.com  ", "", "", EmailAuthScreen::kNoPassword},
        {false, "ada@example.com", "seven77", "", ""},
        {true, "ada@example.com", "seven77", "", EmailAuthScreen::kShort},
        {true, "ada@example.com", "eight888", "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE((row.email + "/" + row.password).toStdString());
        screen->setCreateMode(row.create);
        screen->emailField()->setText(row.email);
        screen->passwordField()->setText(row.password);
        // Both supporting texts are compared in each row, so an error left from the row before is
        // caught as well. The second row, for one, must clear the first row's e-mail error.
        EXPECT_EQ(screen->validate(), row.emailError.isEmpty() && row.passwordError.isEmpty());
        EXPECT_EQ(screen->emailField()->supportingText(), row.emailError);
        EXPECT_EQ(screen->passwordField()->supportingText(), row.passwordError);
    }
    EXPECT_TRUE(auths["[DEFAULT]"].calls.isEmpty()); // checks alone send nothing

    // A refused sign-in says why; the form keeps its text.
    screen->setCreateMode(false);
    screen->emailField()->setText(" ada@example.com ");
    screen->passwordField()->setText("wrong");
    auths["[DEFAULT]"].refuseWith = QStringLiteral("wrong-password");
    // The refusal is in place before this and arrives after the provider's pause, so the lines
    // that follow see the form while it is still waiting.
    screen->submit();
    EXPECT_TRUE(screen->busy());
    EXPECT_FALSE(screen->switchButton()->isEnabled());
    EXPECT_TRUE(screen->mainButton()->busy());
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(); }, 2s));
    EXPECT_EQ(notices->currentText(), "Wrong email or password.");
    // The address is sent without its spaces and the password exactly as typed.
    EXPECT_EQ(auths["[DEFAULT]"].calls, (QStringList{"signIn ada@example.com wrong"}));
    EXPECT_EQ(screen->passwordField()->text(), "wrong");
}

TEST_F(PhoneRoad, ForgotPasswordNeedsAnAddress)
{
    build();
    auto *screen = show(new EmailAuthScreen(session()));
    // Neither an empty field nor an address without an @ may reach the provider, as the empty call
    // list confirms.
    for (const char *typed : {"", "ada.example.com"}) {
        screen->emailField()->setText(typed);
        QTest::mouseClick(screen->forgotButton(), Qt::LeftButton);
        EXPECT_EQ(notices->currentText(), EmailAuthScreen::kTypeEmail);
    }
    EXPECT_TRUE(auths["[DEFAULT]"].calls.isEmpty());
    screen->emailField()->setText(" ada@example.com ");
    QTest::mouseClick(screen->forgotButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return notices->currentText() == "Password reset link sent to ada@example.com"; }, 2s));
    EXPECT_EQ(auths["[DEFAULT]"].calls, (QStringList{"reset ada@example.com"}));
    // In create mode there is no reset.
    QTest::mouseClick(screen->switchButton(), Qt::LeftButton);
    EXPECT_TRUE(screen->createMode());
    EXPECT_FALSE(screen->forgotButton()->isVisible());
    EXPECT_EQ(screen->emailField()->text(), " ada@example.com ");
}

namespace {

// The link's operations over records of the test: what was called, in order.
struct LinkRig {
    QStringList steps;
    std::optional<GoogleAccount> picked = GoogleAccount{"ada@gmail.com", "google-id-1"};
    std::optional<QString> linked;
    // When set, emailFromGoogle throws it after recording its step, so the steps show how far the
    // run came.
    std::optional<ApiException> refusal;
    QString returnedEmail = "ada@gmail.com";
    std::optional<Me> updated;
    // Read once, while link() puts the operations together, so it has to be set before that call.
    // The other fields are read when an operation runs.
    bool withReauth = false;

    // The operations capture this rig, so it must outlive the link made here. In the cases below
    // the link is a temporary that lasts until test::run() has finished.
    GoogleLink<Me> link()
    {
        GoogleLink<Me> made;
        made.linkedEmail = [this] {
            steps << "linked";
            return linked;
        };
        made.pick = [this]() -> QCoro::Task<std::optional<GoogleAccount>> {
            steps << "pick";
            co_return picked;
        };
        // Left unset otherwise, which is how the link looks for a caller without that step; the
        // run then has to go on without it.
        if (withReauth)
            made.reauthenticate = [this](GoogleAccount account) -> QCoro::Task<> {
                steps << "reauth " + account.email;
                co_return;
            };
        made.refreshUser = [this]() -> QCoro::Task<> {
            steps << "refresh";
            co_return;
        };
        made.emailFromGoogle = [this](QString token) -> QCoro::Task<Me> {
            steps << "emailFromGoogle " + token;
            if (refusal)
                throw *refusal;
            Me me;
            me.id = 1;
            me.email = returnedEmail;
            co_return me;
        };
        made.startSession = [this]() -> QCoro::Task<Me> {
            steps << "session";
            co_return Me{};
        };
        // Leaves no step behind, so the expected lists say nothing about when it is called.
        made.emailOf = [](const Me &me) { return me.email; };
        made.unlinkGoogle = [this]() -> QCoro::Task<> {
            steps << "unlink";
            co_return;
        };
        made.updateMe = [this](const Me &me) {
            steps << "updateMe";
            updated = me;
        };
        made.toLoginPassword = [this] { steps << "toLoginPassword"; };
        return made;
    }
};

} // namespace

TEST(GoogleEmailLink, RunsToItsCallersContract)
{
    {
        SCOPED_TRACE("cancelled");
        LinkRig rig;
        // Closing the chooser ends the run with false after the single step "pick"; neither the
        // service nor the linked account is touched.
        rig.picked.reset();
        EXPECT_FALSE(test::run(rig.link().run()));
        EXPECT_EQ(rig.steps, (QStringList{"pick"}));
    }
    {
        SCOPED_TRACE("a change: re-authenticated, the old Google account unlinked first");
        LinkRig rig;
        rig.withReauth = true;
        rig.linked = "old@gmail.com";
        rig.returnedEmail = "ADA@gmail.com";
        EXPECT_TRUE(test::run(rig.link().run()));
        // The whole list is compared, so order counts: the old account is unlinked before the new
        // token is sent, and the user is refreshed before the update.
        EXPECT_EQ(rig.steps, (QStringList{"pick", "reauth ada@gmail.com", "linked", "unlink",
                                          "emailFromGoogle google-id-1", "refresh", "updateMe"}));
        EXPECT_EQ(rig.updated->email, "ADA@gmail.com");
    }
    {
        SCOPED_TRACE("the same Google account stays linked");
        LinkRig rig;
        // The linked address equals the picked one, so unlinking would remove the very account
        // being set.
        rig.linked = "ada@gmail.com";
        EXPECT_TRUE(test::run(rig.link().run()));
        EXPECT_FALSE(rig.steps.contains("unlink"));
    }
    {
        SCOPED_TRACE("the service kept another address");
        LinkRig rig;
        // The request itself succeeds, but the returned address is not the picked one, so the run
        // reports false without throwing.
        rig.returnedEmail = "other@example.com";
        EXPECT_FALSE(test::run(rig.link().run()));
    }
    {
        SCOPED_TRACE("password_needed passes unchanged after the move to the gate");
        LinkRig rig;
        rig.refusal.emplace(403, "password_needed", QStringLiteral("Enter your login password."));
        // A try block is used because the exception's code and text are checked, which
        // EXPECT_THROW alone does not allow. The failure line inside is reached only if the run
        // returns normally.
        try {
            test::run(rig.link().run());
            ADD_FAILURE() << "no refusal";
        } catch (const ApiException &refusal) {
            EXPECT_EQ(refusal.code, "password_needed");
            EXPECT_EQ(refusal.detail, "Enter your login password.");
        }
        // The move to the gate happens before the refusal reaches the caller, and the user's
        // record must not be updated on this path.
        EXPECT_TRUE(rig.steps.contains("toLoginPassword"));
        EXPECT_FALSE(rig.steps.contains("updateMe"));
    }
    {
        SCOPED_TRACE("other refusals pass as they are");
        LinkRig rig;
        // A different code must reach the caller without the move, which belongs to
        // password_needed.
        rig.refusal.emplace(409, "email_in_use");
        EXPECT_THROW(test::run(rig.link().run()), ApiException);
        EXPECT_FALSE(rig.steps.contains("toLoginPassword"));
    }
}
