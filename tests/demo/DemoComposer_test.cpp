// The composer against quillmar-demo-service, offscreen: signed in by QR, the friend's chat open
// in the pane, a formatted text and a reviewed photo are sent and come back from the service as
// sent messages (the photo as a photo with its caption), and the last one is edited. A picture of
// the chat is saved under the build folder.
#include "desktop/DesktopPane.h"
#include "desktop/DesktopSetup.h"
#include "desktop/DesktopShell.h"
#include "media/MediaTools.h"
#include "platform/DesktopAuth.h"
#include "root/App.h"
#include "root/ChatsRunning.h"
#include "root/RootGate.h"
#include "screens/chat/ChatScreen.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/media/ReviewMediaPage.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/ChatStore.h"
#include "util/Detached.h"

#include "DemoHome.h"
#include "DemoProcess.h"
#include "support/FakeSecureStore.h"
#include "support/Pictures.h"
#include "support/RunTask.h"
#include "support/TestServices.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::waitUntil;

// The chat is checked by counting the user's own messages: `before`, then one more for the text
// and two more for the photo. Each step waits for its result before the next begins, because the
// edit at the end picks up whichever own message is the latest, and that has to be the photo.
TEST(DemoComposer, TextAndAPhotoGoOutAndComeBackSentAndTheTextIsEdited)
{
    test::DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    test::TemporaryHome home;
    qputenv("QUILLMAR_API_BASE", demo.baseUrl.toUtf8());
    // The fake store has to be in place before the slots are emptied, or the emptying would fall
    // on whatever store was in use until then. Both come before the setup, which should find no
    // stored sign-in.
    DesktopAuth::useStore(std::make_shared<test::FakeSecureStore>());
    for (const QString &slot : Accounts::accountSlots)
        DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
    {
        // Locals are destroyed in reverse order, so declaring the tree first keeps its services
        // and openers alive until `prepared` is gone.
        std::unique_ptr<test::TestTree> tree;
        DesktopSetup::Prepared prepared = test::run(DesktopSetup::prepare(false));
        ASSERT_EQ(prepared.result, DesktopSetup::Result::Ready) << prepared.error.toStdString();
        QWidget &window = *prepared.window;
        tree = std::make_unique<test::TestTree>(home.path());
        auto *app = new App(*tree->services, *tree->openers);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(app);
        // Null until the gate has a signed-in root whose child is the desktop shell. It is looked
        // up afresh on every call, so the waits below can poll it.
        const auto shell = [&]() -> desktop::DesktopShell * {
            ChatsRunning *root = app->gate().signedInRoot();
            return root ? qobject_cast<desktop::DesktopShell *>(root->child()) : nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return shell() != nullptr; }, 15s));
        ChatStore &store = tree->services->store();
        ASSERT_TRUE(waitUntil([&] { return store.chat(2) != nullptr; }, 10s));

        shell()->pane().show(new ChatScreen(*tree->services, 2));
        ChatScreen *screen = nullptr;
        // The assignment inside the condition is deliberate: `screen` stays null until the window
        // holds the screen, and loaded() is asked only once it is found.
        ASSERT_TRUE(waitUntil([&] { return (screen = window.findChild<ChatScreen *>()) && screen->loaded(); }, 10s));
        // Rebuilt from the room on each call and limited to the user's own messages, so an answer
        // from the friend cannot shift the counts. The list can be empty, which is why the waits
        // for a new message test the size before they call last().
        const auto mine = [&] {
            QList<MessagePtr> list;
            for (const MessagePtr &m : store.room(2)->messages())
                if (m->senderId == *store.myId())
                    list << m;
            return list;
        };
        const qsizetype before = mine().size();

        QPlainTextEdit &field = screen->composer().field();
        field.setFocus();
        // Eighteen characters are typed and fourteen are expected back: the four asterisks leave
        // the text and become the single entry in "entities".
        QTest::keyClicks(&field, "See you **Sunday**");
        QTest::keyClick(&field, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return mine().size() == before + 1 && mine().last()->seq; }, 10s));
        EXPECT_EQ(mine().last()->text, "See you Sunday");
        ASSERT_TRUE(mine().last()->extra);
        EXPECT_EQ(mine().last()->extra->value("entities").toArray().size(), 1);

        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(QColor(0x22, 0x8B, 0x57));
        const LocalAttachment picture = keepKeyboardImage(test::encoded(photo, "JPEG"), "image/jpeg");
        // The review is started without being awaited, since the test itself must fill in and send
        // the page it opens.
        startDetached(screen->sending().review({picture}), "test");
        ReviewMediaPage *review = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (review = window.findChild<ReviewMediaPage *>()) != nullptr; }, 5s));
        review->caption().setText("the ridge");
        // Taken before send(), as only a QPointer turns null when the page is destroyed; the plain
        // pointer would dangle unnoticed.
        QPointer<ReviewMediaPage> reviewing(review);
        review->send();
        ASSERT_TRUE(waitUntil([&] { return mine().size() == before + 2 && mine().last()->seq && mine().last()->media; }, 15s));
        EXPECT_EQ(mine().last()->kind, "photo");
        EXPECT_EQ(mine().last()->text, "the ridge");
        EXPECT_EQ(mine().last()->media->width, 640);
        EXPECT_TRUE(waitUntil([] { return QDir(outboxDir()).entryList(QDir::Files).isEmpty(); }, 5s))
            << "the outbox copy goes once it is up";

        // Up edits the photo's caption; the demo keeps the edit.
        ASSERT_TRUE(waitUntil([&] {
            // Objects given to deleteLater() may otherwise linger while the test function is still
            // running, so their deletion is delivered by hand on each poll.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !reviewing;
        }, 3s));
        field.setFocus();
        QTest::keyClick(&field, Qt::Key_Up);
        ASSERT_TRUE(screen->sending().editing());
        // Editing starts from the present caption, so it is selected for the typing to replace it
        // rather than add to it.
        field.selectAll();
        QTest::keyClicks(&field, "the ridge at dawn");
        QTest::keyClick(&field, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return mine().last()->text == "the ridge at dawn" && mine().last()->editedAt; }, 10s));

        // A condition that is never true makes this a plain half-second pause with its result
        // ignored, before the picture is taken.
        test::waitUntil([] { return false; }, 500ms);
        const QString folder = QStringLiteral(QUILLMAR_SHOTS_DIR);
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(window.grab().save(folder + "/demo-composer.png"));
    }
}
