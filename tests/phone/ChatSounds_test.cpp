// The chat sounds on the phone paths: handed to the host's notification channel by name, with a
// missing or failing channel changing nothing.

#include "platform/HostChannel.h"
#include "state/ChatSounds.h"

#include "support/FakeSoundOutput.h"
#include "support/RunTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quillmar;
using namespace quillmar::test;

namespace {

TEST(PhoneChatSounds, GoToTheHostChannelAndIgnoreItsFailures)
{
    QTemporaryDir home;
    const QByteArray previousHome = qgetenv("QUILLMAR_HOME");
    qputenv("QUILLMAR_HOME", home.path().toUtf8());
    ChatSounds::reset();
    SoundOutputScope<> output;
    QStringList calls;
    bool fail = false;
    HostChannel::setHandler([&](QString channel, QString method, QVariantMap arguments) -> QCoro::Task<QVariant> {
        calls << channel + " " + method + " " + arguments.value("name").toString();
        if (fail)
            throw std::runtime_error("no sound today");
        co_return QVariant();
    });
    run(ChatSounds::play("in"));
    fail = true;
    EXPECT_NO_THROW(run(ChatSounds::play("other")));
    HostChannel::setHandler({});
    EXPECT_NO_THROW(run(ChatSounds::play("edit"))); // no host serves the channel
    EXPECT_EQ(calls, (QStringList{"quillmar/notifications chatSound in", "quillmar/notifications chatSound other"}));
    EXPECT_TRUE(output.fake->played.isEmpty()); // the desktop's layer is not used
    ChatSounds::reset();
    qputenv("QUILLMAR_HOME", previousHome);
}

} // namespace
