// The request pipeline against the fake service, over real sockets.
#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "platform/DesktopAuth.h"
#include "util/Json.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeService;
using ::testing::UnorderedElementsAreArray;

namespace {

// Headers QNetworkAccessManager adds on its own.
const QList<QByteArray> kTransportHeaders{"host", "connection", "accept-encoding", "accept-language", "user-agent",
                                          "content-length"};

QList<QByteArray> ownHeaders(const test::FakeRequest &request)
{
    QList<QByteArray> names;
    for (const QByteArray &name : request.headerNames()) {
        if (!kTransportHeaders.contains(name))
            names.append(name);
    }
    return names;
}

class Pipeline : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ClientInfo::reset();
        ApiClient::onSessionEnded = [this] { ++sessionEndedCalls; };
        ApiClient::onPasswordNeeded = [this] { ++passwordNeededCalls; };
    }
    void TearDown() override
    {
        ApiClient::onSessionEnded = nullptr;
        ApiClient::onPasswordNeeded = nullptr;
    }

    // A token source that hands out "t1", "t2", ... and counts refreshes.
    ApiClient::TokenSource countingTokens()
    {
        return [this](bool refresh) -> QCoro::Task<std::optional<QString>> {
            if (refresh)
                ++refreshes;
            co_return QStringLiteral("t%1").arg(++tokensIssued);
        };
    }

    FakeService service;
    int tokensIssued = 0;
    int refreshes = 0;
    int sessionEndedCalls = 0;
    int passwordNeededCalls = 0;
};

} // namespace

TEST_F(Pipeline, SignedInRequestWithBodyCarriesExactlyTheClientHeaders)
{
    test::run(ClientInfo::load());
    service.on("POST", "/v1/echo", FakeReply::json(QJsonObject{{"ok", true}}));
    ApiClient api(false, nullptr, countingTokens());

    const QJsonValue answer = test::run(api._request("POST", "/v1/echo?x=1", {.body = QJsonObject{{"a", 1}}}));

    EXPECT_EQ(answer.toObject().value("ok"), QJsonValue(true));
    ASSERT_EQ(service.requests().size(), 1);
    const auto &request = service.requests().first();
    EXPECT_EQ(request.path, "/v1/echo?x=1");
    EXPECT_THAT(ownHeaders(request), UnorderedElementsAreArray(QList<QByteArray>{
                                         "authorization", "x-app-version", "x-device", "x-platform", "content-type"}));
    EXPECT_EQ(request.header("Authorization"), "Bearer t1");
    EXPECT_EQ(request.header("X-Platform"), "Windows");
    EXPECT_EQ(request.header("X-App-Version"), "1.59.75");
    EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(request.json(), QJsonValue(QJsonObject{{"a", 1}}));
}

TEST_F(Pipeline, SignedOutRequestCarriesOnlyClientHeaders)
{
    service.on("GET", "/v1/auth/options", FakeReply::json(QJsonObject{{"phone", true}}));
    ApiClient api(false, nullptr, countingTokens());

    // Before ClientInfo::load only two headers exist, and the platform is the system's own name.
    EXPECT_TRUE(test::run(api.authOptions()).phone);
    EXPECT_THAT(ownHeaders(service.requests().last()),
                UnorderedElementsAreArray(QList<QByteArray>{"x-app-version", "x-platform"}));
    EXPECT_EQ(service.requests().last().header("X-Platform"), "linux");

    test::run(ClientInfo::load());
    test::run(api.authOptions());
    EXPECT_THAT(ownHeaders(service.requests().last()),
                UnorderedElementsAreArray(QList<QByteArray>{"x-app-version", "x-device", "x-platform"}));
    EXPECT_EQ(tokensIssued, 0);
}
