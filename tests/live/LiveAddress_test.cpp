// Where a room token may go: encrypted sockets to the named server anywhere, plain ones only on
// this machine, nothing else.

#include "platform/LiveAddress.h"

#include <gtest/gtest.h>

using namespace quillmar;

TEST(LiveAddress, TheTokenGoesOnlyOverAnEncryptedSocketOrToThisMachine)
{
    const struct {
        const char *url;
        const char *socket; // "" for none
    } cases[] = {
        {"wss://rooms.example.com", "wss://rooms.example.com"},
        {"https://rooms.example.com:7443/base", "wss://rooms.example.com:7443/base"},
        {"HTTPS://Rooms.Example.com/", "wss://rooms.example.com/"},
        {"ws://rooms.example.com", ""},
        {"http://rooms.example.com", ""},
        {"ws://10.0.0.5:7880", ""},
        {"ws://127.0.0.1:7880", "ws://127.0.0.1:7880"},
        {"http://127.0.0.9:7880/", "ws://127.0.0.9:7880/"},
        {"ws://localhost:7880", "ws://localhost:7880"},
        {"ws://[::1]:7880", "ws://[::1]:7880"},
        {"ws://localhost.example.com", ""},
        {"ws://127.0.0.1.example.com", ""},
        {"wss://user:pass@rooms.example.com", ""},
        {"ftp://rooms.example.com", ""},
        {"file:///tmp/room", ""},
        {"rooms.example.com", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        const std::optional<QUrl> socket = liveSocketAddress(QString::fromUtf8(c.url));
        EXPECT_EQ(socket ? socket->toString() : QString(), QString::fromUtf8(c.socket)) << c.url;
    }
}
