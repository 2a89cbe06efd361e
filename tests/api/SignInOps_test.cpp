// Phone sign-in, adding a phone, and the e-mail operations against the fake service.
#include "OperationTable.h"

#include "util/Json.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Checks what the sign-in, phone and e-mail calls send and how their answers are read. The phone
// flows have two steps: the start answer holds a request id, which the verify call sends back with
// the code, while the e-mail flows send the code alone. Table rows cover the good paths; the other
// tests read CodeSent directly or register a bad answer on the inherited service before running
// the call on api.
class SignInOps : public OperationTable {};

// Shared answer of the calls that return the account; id, name and email are each checked by some
// row.
const QJsonObject kMe{{"id", 7}, {"name", "Ann"}, {"email", "ann@example.org"}};
// Holds just the two fields CodeSent requires. The defaults test relies on that, so another field
// added here would hide a default.
const QJsonObject kCode{{"request_id", "r1"}, {"phone", "+15550001"}};

} // namespace

TEST_F(SignInOps, EveryOperationSendsWhatTheServiceExpects)
{
    // The trailing false stands on the three rows for starting and verifying a phone sign-in; the
    // others leave that argument at its default.
    runTable({
        {"phoneStart on the desktop: the service picks the channel",
         [](ApiClient &api) -> QCoro::Task<> {
             // The number goes out as typed, spaces included. An empty channel is left out of the
             // body, whereas the empty region is sent. The in-app flag is written only when true:
             // in the next row it is false and the key is missing.
             const CodeSent sent = co_await api.phoneStart("+1 555 0001", "", true);
             EXPECT_EQ(sent.requestId, "r1");
         },
         "POST", "/v1/auth/phone/start", QJsonObject{{"phone", "+1 555 0001"}, {"region", ""}, {"in_app", true}},
         answer(kCode), false},
        {"phoneStart by SMS never writes in_app",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.phoneStart("+15550001", "sms", false); },
         "POST", "/v1/auth/phone/start", QJsonObject{{"phone", "+15550001"}, {"region", ""}, {"channel", "sms"}},
         answer(kCode), false},
        {"phoneVerify",
         [](ApiClient &api) -> QCoro::Task<> {
             // The answer has an extra field, "other", which does not disturb reading the token.
             const PhoneLogin login = co_await api.phoneVerify("r1", "123456");
             EXPECT_EQ(login.token, "custom-token");
         },
         "POST", "/v1/auth/phone/verify", QJsonObject{{"request_id", "r1"}, {"code", "123456"}},
         answer(QJsonObject{{"token", "custom-token"}, {"other", 1}}), false},
        {"addPhoneStart has no in-app flag",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.addPhoneStart("+15550001", "whatsapp"); },
         "POST", "/v1/me/phone/start", QJsonObject{{"phone", "+15550001"}, {"region", ""}, {"channel", "whatsapp"}},
         answer(kCode)},
        {"addPhoneStart without a channel",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.addPhoneStart("+15550001", ""); },
         "POST", "/v1/me/phone/start", QJsonObject{{"phone", "+15550001"}, {"region", ""}}, answer(kCode)},
        {"addPhoneVerify",
         [](ApiClient &api) -> QCoro::Task<> {
             const Me me = co_await api.addPhoneVerify("r1", "123456");
             EXPECT_EQ(me.id, 7);
         },
         "POST", "/v1/me/phone/verify", QJsonObject{{"request_id", "r1"}, {"code", "123456"}}, answer(kMe)},
        {"emailCode",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ(co_await api.emailCode(), "a***@example.org"); },
         "POST", "/v1/auth/email/code", std::nullopt, answer(QJsonObject{{"sent_to", "a***@example.org"}})},
        {"emailVerify takes an empty 2xx answer",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.emailVerify("654321"); },
         "POST", "/v1/auth/email/verify", QJsonObject{{"code", "654321"}}, noContent()},
        {"emailNewStart",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ(co_await api.emailNewStart("new@example.org"), "new@example.org"); },
         "POST", "/v1/auth/email/new/start", QJsonObject{{"email", "new@example.org"}},
         answer(QJsonObject{{"sent_to", "new@example.org"}})},
        {"emailNewVerify",
         [](ApiClient &api) -> QCoro::Task<> {
             // The address checked is the one in the answer, so the returned account comes from
             // the service and not from what was typed earlier.
             const Me me = co_await api.emailNewVerify("111222");
             EXPECT_EQ(me.email, "ann@example.org");
         },
         "POST", "/v1/auth/email/new/verify", QJsonObject{{"code", "111222"}}, answer(kMe)},
        {"emailFromGoogle",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.emailFromGoogle("google-id-token"); },
         "POST", "/v1/auth/email/google", QJsonObject{{"id_token", "google-id-token"}}, answer(kMe)},
        {"removeEmail",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ((co_await api.removeEmail()).name, "Ann"); },
         "DELETE", "/v1/auth/email", std::nullopt, answer(kMe)},
    });
}

TEST_F(SignInOps, CodeSentDefaultsAndChannels)
{
    // Without phone_pretty the plain number is shown in its place; the other absent fields get
    // fixed values.
    const CodeSent bare = CodeSent::fromJson(kCode);
    EXPECT_EQ(bare.phonePretty, "+15550001");
    EXPECT_EQ(bare.resendIn, 60);
    EXPECT_EQ(bare.codeLength, 6);
    EXPECT_EQ(bare.channel, "sms");
    EXPECT_FALSE(bare.smsAvailable);
    EXPECT_FALSE(bare.whatsappAvailable);
    EXPECT_FALSE(bare.devCode);

    // Works on a copy, so kCode stays minimal for the rest. The values differ from the defaults,
    // 30 against 60 and 5 against 6, so a field that was not read would be noticed.
    QJsonObject full = kCode;
    full.insert("phone_pretty", "+1 555-0001");
    full.insert("resend_in", 30);
    full.insert("code_length", 5);
    full.insert("channel", "app");
    full.insert("sms_available", "true"); // a text is not a JSON true
    full.insert("whatsapp_available", true);
    full.insert("dev_code", "12345");
    const CodeSent sent = CodeSent::fromJson(full);
    EXPECT_EQ(sent.phonePretty, "+1 555-0001");
    EXPECT_EQ(sent.resendIn, 30);
    EXPECT_EQ(sent.codeLength, 5);
    EXPECT_EQ(sent.channel, "app");
    // A flag of the wrong type counts as false and does not throw, unlike a number of the wrong
    // type in the next test.
    EXPECT_FALSE(sent.smsAvailable);
    EXPECT_TRUE(sent.whatsappAvailable);
    EXPECT_EQ(sent.devCode, "12345");
}

TEST_F(SignInOps, MalformedAnswersAreTypeErrors)
{
    // A default stands in for a missing field only, never for a bad one: 1.5 is not cut to 1, and
    // the text "6" is not read as 6.
    const QList<std::pair<const char *, QJsonObject>> broken{
        {"no request id", QJsonObject{{"phone", "+1"}}},
        {"no phone", QJsonObject{{"request_id", "r"}}},
        {"resend_in as a fraction", QJsonObject{{"request_id", "r"}, {"phone", "+1"}, {"resend_in", 1.5}}},
        {"code_length as text", QJsonObject{{"request_id", "r"}, {"phone", "+1"}, {"code_length", "6"}}},
    };
    for (const auto &[name, object] : broken)
        EXPECT_THROW(CodeSent::fromJson(object), json::TypeError) << name;

    service.on("POST", "/v1/auth/phone/verify", answer(QJsonObject{{"token", 5}}));
    EXPECT_THROW(run(api.phoneVerify("r", "1")), json::TypeError);
    // Without sent_to the call fails; it does not return an empty address.
    service.on("POST", "/v1/auth/email/code", answer(QJsonObject{}));
    EXPECT_THROW(run(api.emailCode()), json::TypeError);
}

TEST_F(SignInOps, RefusalReachesTheCallerAsApiException)
{
    service.on("POST", "/v1/auth/phone/start", FakeReply::error(400, "invalid_phone", "Bad number"));
    // The short number is still sent; the refusal comes from the service's answer, and its code
    // and text arrive unchanged.
    const ApiException error = refusal(api.phoneStart("123", "", true));
    EXPECT_EQ(error.status, 400);
    EXPECT_EQ(error.code, "invalid_phone");
    EXPECT_EQ(error.detail, "Bad number");
}
