// The client headers on the phone paths (QUILLMAR_PHONE_LAYOUT=1 for this executable).
#include "api/ClientInfo.h"
#include "config/AppConfig.h"
#include "platform/HostChannel.h"
#include "platform/Platform.h"

#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Serves only the "device" call on "quillmar/notifications"; any other call throws MissingChannel.
// The answer is captured by value because the handler runs after this function has returned.
void answerDevice(QVariant answer)
{
    HostChannel::setHandler([answer](QString channel, QString method, QVariantMap) -> QCoro::Task<QVariant> {
        if (channel != "quillmar/notifications" || method != "device")
            throw MissingChannel("unexpected call");
        co_return answer;
    });
}

// The reset comes first so that headers from an earlier load in this process can't pass for the
// result of this one.
ClientInfo::Headers headersAfterLoad()
{
    ClientInfo::reset();
    test::run(ClientInfo::load());
    return ClientInfo::headers();
}

} // namespace

TEST(PhoneClientInfo, HeadersComeFromTheHostsDeviceDescription)
{
    ASSERT_FALSE(isDesktop());
    // The name loses its outer blanks and its non-ASCII letters, so "Ünïcode" becomes "ncode"; the
    // key loses "-" and "_", so "ab-12_CD" becomes "ab12CD".
    answerDevice(QVariantMap{{"name", "  Pixel Ünïcode 8 "}, {"key", "ab-12_CD"}, {"os", "android"}});
    EXPECT_EQ(headersAfterLoad(), (ClientInfo::Headers{{"X-App-Version", "1.59.75"}, {"X-Device", "Pixel ncode 8"},
                                                        {"X-Platform", "android"}, {"X-Device-Key", "ab12CD"}}));
    EXPECT_EQ(ClientInfo::deviceKey(), "ab12CD");

    // With nothing left after cleaning, the name is still sent as an empty header while the key's
    // header is dropped. Without "os" the platform stays "linux".
    answerDevice(QVariantMap{{"name", "ÄÖÜ"}, {"key", "-_-"}});
    EXPECT_EQ(headersAfterLoad(), (ClientInfo::Headers{{"X-App-Version", "1.59.75"}, {"X-Device", ""},
                                                        {"X-Platform", "linux"}}));
}

TEST(PhoneClientInfo, AMissingOrOddAnswerKeepsTheFirstHeaders)
{
    const ClientInfo::Headers initial{{"X-App-Version", "1.59.75"}, {"X-Platform", "linux"}};
    HostChannel::setHandler(nullptr);
    EXPECT_EQ(headersAfterLoad(), initial);
    answerDevice(QVariant());
    EXPECT_EQ(headersAfterLoad(), initial);
    answerDevice(QVariant(QStringLiteral("not a map")));
    EXPECT_EQ(headersAfterLoad(), initial);
    // A name that isn't text counts as no answer: not even an empty X-Device appears.
    answerDevice(QVariantMap{{"name", 12}});
    EXPECT_EQ(headersAfterLoad(), initial);
    HostChannel::setHandler(nullptr);
}

TEST(AbsoluteUrl, KeepsFullUrlsAndPrefixesPaths)
{
    // The base ends in a slash and the path below starts with one; the joined address has just one
    // between them.
    qputenv("QUILLMAR_API_BASE", "https://api.example.org/");
    EXPECT_EQ(absoluteUrl(std::nullopt), std::nullopt);
    EXPECT_EQ(absoluteUrl(QString()), std::nullopt);
    EXPECT_EQ(absoluteUrl(QString("https://cdn.example.org/a.jpg")), "https://cdn.example.org/a.jpg");
    EXPECT_EQ(absoluteUrl(QString("http://cdn.example.org/a.jpg")), "http://cdn.example.org/a.jpg");
    EXPECT_EQ(absoluteUrl(QString("/v1/media/7")), "https://api.example.org/v1/media/7");
}
