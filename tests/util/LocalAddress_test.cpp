// Addresses outside content must not steer requests to: the user's own network by name or by
// literal address (shorthand numeric forms too), while the service's own origin stays allowed.
#include "util/LocalAddress.h"

#include <gtest/gtest.h>

using namespace quillmar;

TEST(LocalAddress, HostsOfTheUsersOwnNetwork)
{
    struct Case {
        const char *host;
        bool local;
    };
    const Case cases[] = {
        {"localhost", true},      {"LOCALHOST.", true},     {"app.localhost", true}, {"127.0.0.1", true},
        {"127.8.9.10", true},     {"10.1.2.3", true},       {"172.16.0.1", true},    {"172.31.255.255", true},
        {"192.168.1.5", true},    {"169.254.169.254", true}, {"0.0.0.0", true},      {"100.64.0.1", true},
        {"::1", true},            {"[::1]", true},          {"fe80::1", true},       {"fd12:3456::1", true},
        {"::ffff:127.0.0.1", true}, {"::ffff:192.168.0.1", true}, {"::", true},      {"2130706433", true},
        {"0x7f.1", true},         {"127.1", true},          {"", true},
        {"172.32.0.1", false},    {"8.8.8.8", false},       {"2001:4860::8888", false}, {"example.com", false},
        {"localhost.example.com", false}, {"1password.com", false}, {"192.169.0.1", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isLocalNetworkHost(QString::fromLatin1(c.host)), c.local) << c.host;
}

TEST(LocalAddress, PicturesOnTheServiceOriginOrOutsideTheNetwork)
{
    const QUrl service("http://127.0.0.1:8080");
    struct Case {
        const char *url;
        bool allowed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/media/p.png", true},  // the service's own origin
        {"http://127.0.0.1:8081/p.png", false},       // another port of the same host
        {"https://127.0.0.1:8080/p.png", false},      // another scheme
        {"http://localhost/p.png", false},
        {"https://[fe80::1]/p.png", false},
        {"https://img.example/p.png", true},
        {"http://img.example/p.png", true},
        {"ftp://img.example/p.png", false},
        {"file:///etc/passwd", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mayFetchOutsidePicture(QUrl(QString::fromLatin1(c.url)), service), c.allowed) << c.url;
}
