// The login password operations against the fake service.
#include "OperationTable.h"

#include "util/Json.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

class LoginPasswordOps : public OperationTable {};

// Answers both the read and the two setLoginPassword rows, since setting a password returns the
// new state as well.
const QJsonObject kLocked{{"enabled", true}, {"locked", true}, {"hint", "pet"}};
// The two operations that send a code by e-mail, forgotLoginPasswordByEmail and ownerCode, both
// return the sent_to text from this reply.
const QJsonObject kSentTo{{"sent_to", "a***@example.org"}};

// Takes the unstarted or running call by value, so this coroutine's frame owns the task until it
// has finished. The task is moved into the co_await because QCoro tasks cannot be copied.
QCoro::Task<> expectLocked(QCoro::Task<LoginPasswordState> call)
{
    const LoginPasswordState state = co_await std::move(call);
    EXPECT_TRUE(state.enabled);
    EXPECT_TRUE(state.locked);
    EXPECT_EQ(state.hint, QStringLiteral("pet"));
}

} // namespace

TEST_F(LoginPasswordOps, EveryOperationSendsWhatTheServiceExpects)
{
    // In the setLoginPassword rows the password " secret " must go out with its spaces, and the
    // key "current" appears just when a third argument is given. Sending it as an empty text or
    // null would fail the comparison with the two-key body.
    runTable({
        {"loginPasswordState",
         [](ApiClient &api) -> QCoro::Task<> { co_await expectLocked(api.loginPasswordState()); },
         "GET", "/v1/auth/password", std::nullopt, answer(kLocked)},
        {"setLoginPassword turning it on: exactly two keys, an empty hint kept",
         [](ApiClient &api) -> QCoro::Task<> { co_await expectLocked(api.setLoginPassword(" secret ", "")); },
         "PUT", "/v1/auth/password", QJsonObject{{"password", " secret "}, {"hint", ""}}, answer(kLocked)},
        {"setLoginPassword changing it",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.setLoginPassword("new", "h", QStringLiteral("old")); },
         "PUT", "/v1/auth/password", QJsonObject{{"password", "new"}, {"hint", "h"}, {"current", "old"}},
         answer(kLocked)},
        {"unlockLoginPassword",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.unlockLoginPassword("secret"); },
         "POST", "/v1/auth/password/unlock", QJsonObject{{"password", "secret"}}, answer(QJsonObject{})},
        {"turnOffLoginPassword sends the password as current",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.turnOffLoginPassword("secret"); },
         "POST", "/v1/auth/password/off", QJsonObject{{"current", "secret"}}, answer(QJsonObject{})},
        {"forgotLoginPassword",
         [](ApiClient &api) -> QCoro::Task<> {
             const LoginPasswordState state = co_await api.forgotLoginPassword();
             // Both sides name the same instant, so the check holds in whatever time zone the test
             // runs.
             EXPECT_EQ(state.resetAt, QDateTime(QDate(2026, 1, 7), QTime(12, 0), Qt::UTC).toLocalTime());
         },
         "POST", "/v1/auth/password/forgot", std::nullopt,
         answer(QJsonObject{{"enabled", true}, {"reset_at", "2026-01-07T12:00:00Z"}})},
        {"keepLoginPassword",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.keepLoginPassword(); },
         "POST", "/v1/auth/password/keep", std::nullopt, answer(QJsonObject{})},
        {"forgotLoginPasswordByEmail",
         [](ApiClient &api) -> QCoro::Task<> {
             EXPECT_EQ(co_await api.forgotLoginPasswordByEmail(), QStringLiteral("a***@example.org"));
         },
         "POST", "/v1/auth/password/forgot/email", std::nullopt, answer(kSentTo)},
        {"forgotLoginPasswordConfirm",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.forgotLoginPasswordConfirm("123456"); },
         "POST", "/v1/auth/password/forgot/email/confirm", QJsonObject{{"code", "123456"}}, answer(QJsonObject{})},
        {"resetLoginPassword",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.resetLoginPassword("fresh", "hint"); },
         "POST", "/v1/auth/password/reset", QJsonObject{{"password", "fresh"}, {"hint", "hint"}},
         answer(QJsonObject{})},
        {"resetLoginPasswordOff",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.resetLoginPasswordOff(); },
         "POST", "/v1/auth/password/reset/off", std::nullopt, answer(QJsonObject{})},
        {"ownerCode",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ(co_await api.ownerCode(), QStringLiteral("a***@example.org")); },
         "POST", "/v1/auth/owner-code", std::nullopt, answer(kSentTo)},
    });
}

TEST_F(LoginPasswordOps, StateReading)
{
    // No key is required: an empty object reads as the default state, with no password set.
    const LoginPasswordState empty = LoginPasswordState::fromJson({});
    EXPECT_EQ(empty, LoginPasswordState{});
    // The comparison above would still pass if a default in the struct itself changed, as both
    // sides would change together. These lines pin the defaults one by one.
    EXPECT_FALSE(empty.enabled || empty.locked || empty.emailCodes || empty.canRecoverByEmail());
    EXPECT_TRUE(empty.hint.isEmpty());
    EXPECT_FALSE(empty.resetAt || empty.ownerReadyAt || empty.recoveryEmail);

    const LoginPasswordState full = LoginPasswordState::fromJson(QJsonObject{
        {"enabled", true},
        {"owner_ready_at", "2026-01-02T10:00:00+02:00"},
        {"email_codes", true},
        {"recovery_email", "a***@example.org"},
    });
    // 10:00 at an offset of +02:00 is 08:00 UTC.
    EXPECT_EQ(full.ownerReadyAt->toUTC(), QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC));
    // The offset sent by the service is not kept; the time is held as local time.
    EXPECT_EQ(full.ownerReadyAt->timeSpec(), Qt::LocalTime);
    // Recovery needs both email_codes and an address, and this object has both.
    EXPECT_TRUE(full.canRecoverByEmail());
    // Codes by e-mail without an address to send them to offer no recovery by e-mail.
    EXPECT_FALSE(LoginPasswordState::fromJson(QJsonObject{{"email_codes", true}}).canRecoverByEmail());

    // A missing key falls back to its default, but a key that is present with the wrong type or an
    // unreadable time is an error. So "yes" does not count as true, and a number is not taken as a
    // time.
    const QList<std::pair<const char *, QJsonObject>> broken{
        {"time that does not parse", QJsonObject{{"reset_at", "next week"}}},
        {"time as a number", QJsonObject{{"owner_ready_at", 1700000000}}},
        {"enabled as text", QJsonObject{{"enabled", "yes"}}},
    };
    for (const auto &[name, object] : broken)
        EXPECT_THROW(LoginPasswordState::fromJson(object), json::TypeError) << name;

    // The operation checks its reply too: a sent_to that is not text throws and is not returned as
    // empty.
    service.on("POST", "/v1/auth/owner-code", answer(QJsonObject{{"sent_to", 5}}));
    EXPECT_THROW(run(api.ownerCode()), json::TypeError);
    // An empty array is not taken for an empty object, which would have read as "no password set".
    service.on("GET", "/v1/auth/password", answer(QJsonArray{}));
    EXPECT_THROW(run(api.loginPasswordState()), json::TypeError);
}

TEST_F(LoginPasswordOps, RefusalReachesTheCallerAsApiException)
{
    service.on("POST", "/v1/auth/password/unlock", FakeReply::error(403, "wrong_password"));
    const ApiException error = refusal(api.unlockLoginPassword("guess"));
    EXPECT_EQ(error.status, 403);
    EXPECT_EQ(error.code, QStringLiteral("wrong_password"));
    // The reply had no detail, and the optional stays empty. failureText then falls back on the
    // verb and the code.
    EXPECT_FALSE(error.detail);
}
