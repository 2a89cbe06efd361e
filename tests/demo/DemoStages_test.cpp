// The demo service's stage roads, run in the test's own process and walked with the client's own
// ApiClient: the login password ("demo"), profile set-up ending with a username, and e-mail
// verification that counts as done after a pause; a wrong --stage word stops the program.
#include "api/ApiClient.h"
#include "api/ApiException.h"

#include "DemoProcess.h"
#include "DemoService.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::run;

namespace {

// The tests lean on these two people: id 1 is the account that signs in, so startSession must
// answer with it, and kai_lee is the username already held by someone else.
const QByteArray kSeed = R"({
    "me": {"id": 1, "name": "Sam Example", "username": "sam_example"},
    "people": [{"id": 2, "name": "Kai", "username": "kai_lee"}],
    "pools": {},
    "chats": []})";

// Runs a demo service at one stage together with a client already signed in to it. signInTo sets
// QUILLMAR_API_BASE for the whole process, so the newest Staged decides where that variable
// points; each test here keeps to one.
struct Staged {
    explicit Staged(demo::StartStage stage, std::chrono::milliseconds verifyAfter = 15s)
    {
        demo::Options options;
        // Approves the QR login at once, so the sign-in below has no pause to sit through.
        options.approveAfter = 0ms;
        options.stage = stage;
        options.verifyAfter = verifyAfter;
        service = std::make_unique<demo::DemoService>(demo::World::fromSeed(kSeed, QDateTime::currentDateTimeUtc()), options);
        // The service must exist first because its baseUrl is needed here. signInTo runs while the
        // argument is evaluated, so the variable is set before this ApiClient is constructed.
        api = std::make_unique<ApiClient>(true, nullptr, test::tokenOf(test::signInTo(service->baseUrl())));
    }

    // Runs the task and turns an ApiException into its code, so a test can compare refusals as
    // plain strings. Success gives "(none)", which then shows up in the failed comparison; an
    // exception of another type passes through to the test.
    QString refusal(QCoro::Task<> task)
    {
        try {
            run(std::move(task));
        } catch (const ApiException &error) {
            return error.code;
        }
        return QStringLiteral("(none)");
    }
    QString sessionRefusal()
    {
        // The wrapping coroutine drops the operation's result, giving the Task<> that refusal
        // takes. The client is passed as a parameter because parameters are copied into the
        // coroutine's frame, whereas captures stay in the lambda object.
        return refusal([](ApiClient *api) -> QCoro::Task<> { co_await api->startSession(); }(api.get()));
    }

    // Members are destroyed in reverse order, so the client goes before the service it talks to.
    std::unique_ptr<demo::DemoService> service;
    std::unique_ptr<ApiClient> api;
};

} // namespace

TEST(DemoStages, TheLoginPasswordOpensWithDemo)
{
    Staged demo(demo::StartStage::loginPassword);
    EXPECT_EQ(demo.sessionRefusal(), "password_needed");
    const LoginPasswordState state = run(demo.api->loginPasswordState());
    EXPECT_TRUE(state.enabled);
    EXPECT_TRUE(state.locked);
    EXPECT_FALSE(state.hint.isEmpty());
    // The leading space matters: the password is compared as typed, unlike a profile name, which
    // is trimmed.
    EXPECT_EQ(demo.refusal([](ApiClient *api) -> QCoro::Task<> { co_await api->unlockLoginPassword(" demo"); }(demo.api.get())),
              "wrong_password");
    EXPECT_FALSE(run(demo.api->unlockLoginPassword("demo")).locked);
    EXPECT_EQ(run(demo.api->startSession()).id, 1);
    // Asking for the removal starts the 7 days.
    const LoginPasswordState forgot = run(demo.api->forgotLoginPassword());
    // An ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(forgot.resetAt);
    EXPECT_GT(*forgot.resetAt, QDateTime::currentDateTime().addDays(6));
}

TEST(DemoStages, ProfileSetUpEndsWithAUsername)
{
    Staged demo(demo::StartStage::profileSetup);
    const Me before = run(demo.api->startSession());
    EXPECT_FALSE(before.profileComplete);
    // An available name carries no reason, so those rows expect nullopt rather than an empty
    // string.
    const struct {
        QString name;
        bool available;
        std::optional<QString> reason;
    } rows[] = {
        {"kai_lee", false, "taken"},
        {"helperbot", false, "bot_only"},
        {"abc", false, "invalid"},
        {"sam_example", true, std::nullopt}, // the user's own name while it is being set up
        {"ada_lovelace", true, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const UsernameCheck check = run(demo.api->checkUsername(row.name));
        EXPECT_EQ(check.available, row.available);
        EXPECT_EQ(check.reason, row.reason);
    }
    EXPECT_EQ(run(demo.api->updateProfile(ProfileChanges().withName(" Ada "))).name, "Ada");
    // Saving repeats the check for a taken name, but with its own code: "username_taken" here,
    // "taken" from checkUsername.
    EXPECT_EQ(demo.refusal([](ApiClient *api) -> QCoro::Task<> { co_await api->setUsername("kai_lee"); }(demo.api.get())),
              "username_taken");
    const Me done = run(demo.api->setUsername("ada_lovelace"));
    EXPECT_TRUE(done.profileComplete);
    EXPECT_EQ(done.username, "ada_lovelace");
    // A fresh session shows that the service kept the change and did not merely echo it.
    EXPECT_TRUE(run(demo.api->startSession()).profileComplete);
}

TEST(DemoStages, TheEmailCountsAsVerifiedAfterAPause)
{
    Staged demo(demo::StartStage::verifyEmail, 300ms);
    // Asking twice shows that a refused try does not itself verify the address. Both must be
    // answered within the 300 ms pause.
    EXPECT_EQ(demo.sessionRefusal(), "email_not_verified");
    EXPECT_EQ(demo.sessionRefusal(), "email_not_verified");
    // Waits 350 ms, longer than the 300 ms pause, while the event loop keeps running for the
    // service in this process.
    QTest::qWait(350);
    EXPECT_EQ(run(demo.api->startSession()).id, 1);
}

TEST(DemoStages, AddingAPhoneTakesTheFixedCode)
{
    Staged demo(demo::StartStage::addPhone);
    const Me before = run(demo.api->startSession());
    EXPECT_TRUE(before.needsPhone);
    EXPECT_FALSE(before.phone);
    EXPECT_EQ(demo.refusal([](ApiClient *api) -> QCoro::Task<> { co_await api->addPhoneStart("+44 74", ""); }(demo.api.get())),
              "invalid_phone");
    const CodeSent sent = run(demo.api->addPhoneStart("+447400123456", ""));
    EXPECT_EQ(sent.phone, "+447400123456");
    EXPECT_EQ(sent.devCode, "123456");
    // The wrong code leaves the request usable: the same requestId succeeds below with 123456.
    EXPECT_EQ(demo.refusal([](ApiClient *api, QString id) -> QCoro::Task<> { co_await api->addPhoneVerify(id, "000000"); }(
                  demo.api.get(), sent.requestId)),
              "wrong_code");
    const Me after = run(demo.api->addPhoneVerify(sent.requestId, "123456"));
    EXPECT_FALSE(after.needsPhone);
    EXPECT_EQ(after.phone, "+447400123456");
    EXPECT_FALSE(run(demo.api->startSession()).needsPhone);
}

TEST(DemoStages, AComputersCodeIsDescribedAndApproved)
{
    Staged demo(demo::StartStage::ready);
    // No computer asked for this token in the test, yet the service describes and approves it;
    // "short" is answered with not_found.
    const QString token = QStringLiteral("Zq7_Rt-4kLm9Np2sVx8w");
    const DesktopAsking asking = run(demo.api->desktopQrInfo(token));
    EXPECT_EQ(asking.device, "Office PC");
    EXPECT_FALSE(asking.country);
    run(demo.api->approveDesktopQr(token));
    EXPECT_EQ(demo.refusal([](ApiClient *api) -> QCoro::Task<> { co_await api->desktopQrInfo("short"); }(demo.api.get())),
              "not_found");
}

TEST(DemoStages, AnUnknownStageStopsTheProgram)
{
    test::DemoProcess demo({"--stage", "nowhere"});
    // The exit code means something only once the process has ended.
    ASSERT_TRUE(test::waitUntil([&] { return !demo.running(); }, 10s));
    EXPECT_EQ(demo.process.exitCode(), 2);
    EXPECT_TRUE(demo.err.contains("--stage takes")) << demo.err.toStdString();
}

TEST(DemoStages, TheCredentialSettingsAnswerWithTheFixedCode)
{
    Staged demo(demo::StartStage::ready);
    ApiClient &api = *demo.api;
    const QString code = demo::DemoService::kDemoCode;
    // Changing needs the password in use; the hint must not give it away.
    EXPECT_EQ(demo.refusal([](ApiClient *a) -> QCoro::Task<> { co_await a->setLoginPassword("secret1", "", "nope"); }(&api)),
              "wrong_password");
    // The current password is right this time, so only the hint, which contains the new password,
    // can cause the refusal.
    EXPECT_EQ(demo.refusal([](ApiClient *a) -> QCoro::Task<> { co_await a->setLoginPassword("secret1", "my secret1", "demo"); }(&api)),
              "hint_gives_it_away");
    EXPECT_EQ(run(api.setLoginPassword("secret1", "dog", "demo")).hint, "dog");
    EXPECT_TRUE(run(api.forgotLoginPassword()).resetAt);
    // Keeping the password cancels the removal that the line above started.
    EXPECT_FALSE(run(api.keepLoginPassword()).resetAt);
    EXPECT_FALSE(run(api.turnOffLoginPassword("secret1")).enabled);
    // With the password just turned off, no current one has to be given.
    const LoginPasswordState on = run(api.setLoginPassword("secret2", ""));
    ASSERT_TRUE(on.ownerReadyAt);
    EXPECT_GT(*on.ownerReadyAt, QDateTime::currentDateTime()); // five days to wait

    // An address with a code, then the reset and the owner code go to it.
    EXPECT_FALSE(on.emailCodes);
    EXPECT_EQ(run(api.emailNewStart("ada@example.com")), "ada@example.com");
    EXPECT_EQ(demo.refusal([](ApiClient *a) -> QCoro::Task<> { co_await a->emailNewVerify("000000"); }(&api)), "wrong_code");
    EXPECT_EQ(run(api.emailNewVerify(code)).email, "ada@example.com");
    EXPECT_TRUE(run(api.loginPasswordState()).canRecoverByEmail());
    EXPECT_EQ(run(api.ownerCode()), "ada@example.com");
    EXPECT_EQ(run(api.forgotLoginPasswordByEmail()), "ada@example.com");
    // The confirmed code opens the way for one reset. After that reset, turning the password off
    // asks for a code again.
    run(api.forgotLoginPasswordConfirm(code));
    EXPECT_EQ(run(api.resetLoginPassword("secret3", "")).enabled, true);
    EXPECT_EQ(demo.refusal([](ApiClient *a) -> QCoro::Task<> { co_await a->resetLoginPasswordOff(); }(&api)), "code_needed_here");
    EXPECT_FALSE(run(api.removeEmail()).email);
}
