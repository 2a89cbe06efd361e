// The app's start-up against quillmar-demo-service, offscreen: the desktop is prepared (lock,
// window, stored logins: none), the service tree and the app root go into the window as start-up
// puts them, the QR sign-in shows a code, the demo approves it, and the shell lists the demo's
// chats with their unread counts. Pictures of both steps are saved under the build folder. And
// the quillmar program itself, pointed at the demo, signs in and opens its live link.
#include "desktop/DesktopSetup.h"
#include "desktop/DesktopShell.h"
#include "desktop/DesktopSignInScreen.h"
#include "platform/DesktopAuth.h"
#include "root/App.h"
#include "root/ChatsRunning.h"
#include "root/RootGate.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/ChatStore.h"

#include "DemoHome.h"
#include "DemoProcess.h"
#include "support/FakeSecureStore.h"
#include "support/RunTask.h"
#include "support/TestServices.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::waitUntil;

namespace {

void saveShot(QWidget &window, const QString &name)
{
    const QString folder = QStringLiteral(QUILLMAR_SHOTS_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

} // namespace

TEST(DemoStartUp, ShowsTheQrThenTheShellWithTheDemoChats)
{
    test::DemoProcess demo({QStringLiteral("--approve-after"), QStringLiteral("1")});
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    test::TemporaryHome home;
    qputenv("QUILLMAR_API_BASE", demo.baseUrl.toUtf8());
    DesktopAuth::useStore(std::make_shared<test::FakeSecureStore>());
    for (const QString &slot : Accounts::accountSlots)
        DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);

    {
        // Let go in start-up's reverse order: the window (with the app root) before the services.
        std::unique_ptr<test::TestTree> tree;
        DesktopSetup::Prepared prepared = test::run(DesktopSetup::prepare(false));
        ASSERT_EQ(prepared.result, DesktopSetup::Result::Ready) << prepared.error.toStdString();
        QWidget &window = *prepared.window;
        tree = std::make_unique<test::TestTree>(home.path());
        auto *app = new App(*tree->services, *tree->openers);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(app);

        // The QR road: a code is drawn, and the demo approves it a second later.
        desktop::DesktopSignInScreen *signIn = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                signIn = window.findChild<desktop::DesktopSignInScreen *>();
                return signIn && signIn->qrArt() != nullptr;
            },
            10s));
        EXPECT_TRUE(signIn->qrText().value_or(QString()).startsWith("quillmar://login?token="));
        test::waitUntil([] { return false; }, 300ms);
        saveShot(window, QStringLiteral("demo-qr"));
        EXPECT_TRUE(demo.waitForOutput("QR sign-in approved", 5s)) << demo.out.toStdString();

        // The shell with the demo's chats, caught up over the realtime link.
        const auto shell = [&]() -> desktop::DesktopShell * {
            ChatsRunning *root = app->gate().signedInRoot();
            return root ? qobject_cast<desktop::DesktopShell *>(root->child()) : nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return shell() != nullptr; }, 10s));
        ChatStore &store = tree->services->store();
        ASSERT_TRUE(waitUntil([&] { return store.chats().size() >= 35; }, 10s)) << store.chats().size();
        ASSERT_TRUE(waitUntil([&] { return store.folders().size() == 3; }, 5s));
        bool unread = false;
        bool friendListed = false;
        for (const auto &chat : store.chats()) {
            unread = unread || chat->unreadCount > 0;
            friendListed = friendListed || chat->title == QLatin1String("Tamsin Rook");
        }
        EXPECT_TRUE(unread);
        EXPECT_TRUE(friendListed);
        EXPECT_GT(shell()->unreadOf(shell()->chosenPlace()), 0);
        test::waitUntil([] { return false; }, 500ms);
        saveShot(window, QStringLiteral("demo-shell"));
        EXPECT_TRUE(demo.running());
    }
}

TEST(DemoStartUp, TheProgramSignsInToTheDemoAndGoesOnline)
{
    test::DemoProcess demo({QStringLiteral("--approve-after"), QStringLiteral("0.5")});
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QUILLMAR_HOME", home.path());
    environment.insert("QUILLMAR_API_BASE", demo.baseUrl);
    // No session bus: the demo login must not reach the secure store of the machine's user.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus"));
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUILLMAR_PROGRAM));
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_TRUE(demo.waitForOutput("QR sign-in approved", 20s)) << demo.out.toStdString();
    // The live link opens only once the session is ready and the chat store runs.
    EXPECT_TRUE(demo.waitForOutput("A signed-in device is online", 20s))
        << demo.out.toStdString() << QString::fromUtf8(program.readAllStandardError()).toStdString();
    EXPECT_FALSE(demo.err.contains("no such operation")) << demo.err.toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
}
