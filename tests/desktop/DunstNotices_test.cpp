// The desktop's notifications against a real notification server: dunst on the test's private bus,
// drawing on a virtual display the test starts, with a configuration of the test's own (notices
// stay until closed). It takes our Notify, keeps one notice for a message shown twice, sends the
// default action to the chat's notice (the chat opens in the pane), and a notice it closed is
// forgotten.

#include "desktop/ShellFixture.h"

#include "desktop/DesktopNotices.h"
#include "models/ChatMessage.h"
#include "platform/Notifications.h"

#include "support/FakeNotificationServer.h"
#include "support/PrivateBus.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace quillmar;
using namespace quillmar::test;

namespace {

const char *const kDunstrc = R"([global]
    follow = none
    idle_threshold = 0
[urgency_low]
    timeout = 0
[urgency_normal]
    timeout = 0
[urgency_critical]
    timeout = 0
)";

class Dunst : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (const char *program : {"Xvfb", "dunst", "dunstctl", "dbus-send"})
            ASSERT_FALSE(QStandardPaths::findExecutable(program).isEmpty())
                << program << " is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
        ASSERT_TRUE(config.isValid());

        // The display: Xvfb writes its number to the descriptor it is given, here its output.
        display.setProgram(QStandardPaths::findExecutable("Xvfb"));
        display.setArguments({"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        display.start();
        ASSERT_TRUE(display.waitForStarted(5000));
        QByteArray number;
        while (!number.contains('\n') && display.waitForReadyRead(10000))
            number += display.readAllStandardOutput();
        ASSERT_FALSE(number.trimmed().isEmpty()) << "Xvfb gave no display";
        displayName = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

        QDir(config.path()).mkpath("dunst");
        QFile rc(QDir(config.path()).filePath("dunst/dunstrc"));
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
        rc.write(kDunstrc);
        rc.close();
        QProcessEnvironment env = environment();
        env.insert("XDG_CONFIG_HOME", config.path());
        server.setProcessEnvironment(env);
        server.setProgram(QStandardPaths::findExecutable("dunst"));
        server.start();
        ASSERT_TRUE(server.waitForStarted(5000));
        // Up once it owns the name on the bus.
        std::unique_ptr<NotificationLayer> probe = busNotifications(bus.address());
        ASSERT_TRUE(waitUntil([&] { return run(probe->ready()); }, 10s)) << "dunst did not take the bus's name";

        chats = QJsonArray{shellChat(20, "private", "Ann Lee", 3)};
        ASSERT_TRUE(setUpNotices(bus.address(), folder.path()));
        open();
    }
    void TearDown() override
    {
        DesktopNotices::reset();
        for (QProcess *process : {&server, &display})
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(3000)) {
                    process->kill();
                    process->waitForFinished(3000);
                }
            }
        ShellTest::TearDown();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", displayName);
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        return env;
    }
    // dunstctl's answer, trimmed; it asks dunst over the private bus.
    QString dunstctl(const QStringList &arguments) const
    {
        QProcess control;
        control.setProcessEnvironment(environment());
        control.start(QStandardPaths::findExecutable("dunstctl"), arguments);
        // Its answer arrives over the bus this test's event loop also serves: wait without blocking it.
        waitUntil([&] { return control.state() == QProcess::NotRunning; }, 5s);
        return QString::fromUtf8(control.readAllStandardOutput()).trimmed();
    }

    static MessagePtr message()
    {
        QJsonObject json{{"chat_id", 20},       {"client_msg_id", "c-20-11"}, {"sender_id", 120}, {"seq", 11},
                         {"kind", "text"},      {"text", "See you at 6"},    {"created_at", "2026-01-02T11:00:00Z"}};
        return std::make_shared<const ChatMessage>(ChatMessage::fromServiceJson(json));
    }

    PrivateBus bus;
    QTemporaryDir config;
    QProcess display;
    QProcess server;
    QString displayName;
};

TEST_F(Dunst, ShowsReplacesOpensAndForgets)
{
    const MessagePtr m = message();
    run(DesktopNotices::showNow(store().chat(20), m, m->text, true));
    ASSERT_TRUE(waitUntil([&] { return DesktopNotices::shownFor(*m).has_value(); }, 5s)) << "Notify was refused";
    ASSERT_TRUE(waitUntil([&] { return dunstctl({"count", "displayed"}) == "1"; }, 5s));

    // The second notice for the message takes the place of the first.
    run(DesktopNotices::showNow(store().chat(20), m, m->text, true));
    settle(300ms);
    EXPECT_EQ(dunstctl({"count", "displayed"}), "1");

    // dunst's default action on the notice opens the chat in the pane.
    dunstctl({"action", "0"});
    ASSERT_TRUE(waitUntil([&] { return shell()->pane().chatId() == std::optional<qint64>(20); }, 5s));

    // Closed by dunst, the notice is forgotten.
    dunstctl({"close"});
    ASSERT_TRUE(waitUntil([&] { return !DesktopNotices::shownFor(*m); }, 5s));
    EXPECT_EQ(dunstctl({"count", "displayed"}), "0");
}

} // namespace
