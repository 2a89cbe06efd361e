// On the phone the client identity has a device name and key: a sign-in code request carries
// them, adding a phone number to the account never does.
#include "api/OperationTable.h"

#include "platform/HostChannel.h"
#include "platform/Platform.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

class PhoneSignInBody : public OperationTable {
protected:
    void SetUp() override
    {
        OperationTable::SetUp();
        // Any call except the device query throws, so a request that strays to another channel
        // shows up as an error instead of being given a made-up answer.
        HostChannel::setHandler([](QString channel, QString method, QVariantMap) -> QCoro::Task<QVariant> {
            if (channel != "quillmar/notifications" || method != "device")
                throw MissingChannel("unexpected call");
            co_return QVariantMap{{"name", "Pixel 8"}, {"key", "ab12CD"}, {"os", "android"}};
        });
        // Runs after the handler is set, because loading is what asks it for the name and key that
        // the first row expects.
        run(ClientInfo::load());
    }
    // The identity is static and would outlive the fixture, so the next test in the process would
    // still see this device.
    void TearDown() override { ClientInfo::reset(); }
};

const QJsonObject kCode{{"request_id", "r1"}, {"phone", "+15550001"}};

} // namespace

TEST_F(PhoneSignInBody, DeviceKeysGoOnlyWithTheSignInCode)
{
    ASSERT_FALSE(isDesktop());
    // Bodies are listed whole, so an extra key in the second row would be noticed. The handler's
    // os value belongs in neither.
    runTable({
        {"phoneStart",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.phoneStart("+15550001", "whatsapp", false); },
         "POST", "/v1/auth/phone/start",
         QJsonObject{{"phone", "+15550001"}, {"region", ""}, {"channel", "whatsapp"}, {"device_key", "ab12CD"},
                     {"device", "Pixel 8"}},
         answer(kCode), false},
        {"addPhoneStart",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.addPhoneStart("+15550001", "sms"); },
         "POST", "/v1/me/phone/start", QJsonObject{{"phone", "+15550001"}, {"region", ""}, {"channel", "sms"}},
         answer(kCode)},
    });
}
