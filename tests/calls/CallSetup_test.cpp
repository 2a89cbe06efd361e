// The call set-up checklist over a given record and a test reading: the rows as each permission
// stands, what "Allow" and "Open app settings" ask the phone, and the fresh reading when the app
// comes back to the front. This build has no phone: its own reading gives nothing.
#include "screens/calls/CallSetup.h"

#include "platform/HostChannel.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "util/Detached.h"

#include "support/RunTask.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Drives the real sheet inside a real window and replaces just two things: the channel to the
// phone and the reader of the permissions. Both are set through static functions, so they outlive
// a single test and TearDown has to put them back.
class CallSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each request is written down as "channel method what", for example
        // "quillmar/notifications openCallSetting popUp", and answered with true. Tests compare
        // these strings whole, order included.
        HostChannel::setHandler([this](QString channel, QString method, QVariantMap arguments) -> QCoro::Task<QVariant> {
            asked << channel + " " + method + " " + arguments.value("what").toString();
            co_return QVariant(true);
        });
        // The lambda hands out the reading as it stands at the moment of the call, so a test
        // changes what the phone reports by assigning the field between two reads. The counter
        // shows when a read took place.
        CallSetup::setReader([this]() -> QCoro::Task<std::optional<CallSetup>> {
            ++reads;
            co_return reading;
        });
        window.resize(420, 760);
        navigator = new ui::Navigator(&window);
        navigator->setGeometry(window.rect());
        navigator->push(new QWidget, ui::PageOptions{.name = QStringLiteral("start")});
        window.show();
    }
    void TearDown() override
    {
        // Both lambdas hold this fixture's pointer, so they must go before the fixture does. The
        // brightness is put back because the screenshot loop ends on Dark.
        CallSetup::setReader({});
        HostChannel::setHandler({});
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    }

    // The sheet's task runs detached so that the test can go on while the sheet is up. If no sheet
    // appears within three seconds the result is null, which the caller has to check. The extra
    // wait lets the opening movement finish before anything is clicked or grabbed.
    QWidget *open(CallSetup setup)
    {
        startDetached(showCallSetupSheet(navigator, setup, lifecycle), QStringLiteral("test"));
        QWidget *sheet = nullptr;
        waitUntil([&] { return (sheet = window.findChild<QWidget *>("call-setup-sheet")) != nullptr; }, 3s);
        QTest::qWait(400); // risen
        return sheet;
    }
    template<typename T>
    T *in(QWidget *sheet, const QString &name) const
    {
        return sheet->findChild<T *>(name);
    }
    // The key must be that of a row on the sheet, because the button found is used directly.
    // isVisible() is also false when a parent is hidden, so the answer means something only while
    // the sheet itself is shown.
    bool allows(QWidget *sheet, const char *key) const
    {
        return in<ui::Button>(sheet, QStringLiteral("call-setup-") + key)->isVisible();
    }
    bool checked(QWidget *sheet, const char *key) const
    {
        return in<ui::Icon>(sheet, QStringLiteral("call-setup-ok-") + key)->isVisible();
    }

    QWidget window;
    // Owned by the window through its Qt parent, so it is never deleted here.
    ui::Navigator *navigator = nullptr;
    AppLifecycle lifecycle;
    QStringList asked;
    int reads = 0;
    // Empty means that the phone gave no reading, which is how each test starts.
    std::optional<CallSetup> reading;
};

TEST_F(CallSetupTest, TheRowsShowEachPermissionAsItStands)
{
    // Two items granted and two not, so both looks of a row are tested at once.
    QWidget *sheet = open(CallSetup{.notifications = true, .fullScreen = true, .popUp = false, .battery = false});
    ASSERT_NE(sheet, nullptr);
    const struct {
        const char *key;
        bool allow;
        const char *text;
    } rows[] = {
        {"notifications", false, "Quillmar can tell you about calls and messages."},
        {"fullScreen", false, "Lets a call fill the screen when your phone is locked (\"full-screen notifications\")."},
        {"popUp", true, "Turn on pop-up (and lock screen) for the \"Incoming calls\" notifications."},
        {"battery", true,
         "Some phones stop apps in the background. Set Quillmar to \"Don't optimise\" or \"Unrestricted\". Recommended."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(allows(sheet, row.key), row.allow);
        // Button and check exclude each other: a row shows exactly one of them.
        EXPECT_EQ(checked(sheet, row.key), !row.allow);
        EXPECT_EQ(in<ui::Text>(sheet, QStringLiteral("call-setup-text-") + row.key)->text(), QString(row.text));
    }

    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folder);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        QTest::qWait(400);
        // Only the saving is tested; the pictures themselves are compared with nothing.
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(
            brightness == theme::Brightness::Dark ? "call-setup-dark.png" : "call-setup-light.png")));
    }

    // "Allow" and "Open app settings" ask the phone for the page; an unanswered channel is no error.
    QTest::mouseClick(in<ui::Button>(sheet, "call-setup-popUp"), Qt::LeftButton);
    QTest::mouseClick(in<ui::Button>(sheet, "call-setup-app"), Qt::LeftButton);
    // The requests go out from tasks, so they are waited for before the list is compared.
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }, 2s));
    EXPECT_EQ(asked, (QStringList{"quillmar/notifications openCallSetting popUp",
                                  "quillmar/notifications openCallSetting app"}));
    HostChannel::setHandler({});
    EXPECT_NO_THROW(run(CallSetup::open("app")));

    // Back in front after allowing pop-ups: the row turns to the check, the sheet stays.
    reading = CallSetup{.notifications = true, .fullScreen = true, .popUp = true, .battery = false};
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::inactive);
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::resumed);
    ASSERT_TRUE(waitUntil([&] { return checked(sheet, "popUp"); }, 2s));
    EXPECT_FALSE(allows(sheet, "popUp"));
    // The count was 0 with the sheet open, as its first state was passed in. One read after both
    // signals means that "inactive" caused none.
    EXPECT_EQ(reads, 1) << "only coming to the front reads";

    // A reading that gives nothing leaves what is shown.
    reading.reset();
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::resumed);
    // Nothing visible should change here, so the wait is for the second read itself; the short
    // pause after it gives the sheet time to act on the empty result.
    ASSERT_TRUE(waitUntil([&] { return reads == 2; }, 2s));
    QTest::qWait(50);
    EXPECT_TRUE(checked(sheet, "popUp"));
    EXPECT_TRUE(allows(sheet, "battery"));

    QTest::mouseClick(in<ui::Button>(sheet, "call-setup-done"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return window.findChild<QWidget *>("call-setup-sheet") == nullptr; }, 3s));
}

TEST_F(CallSetupTest, TheOfferShowsTheChecklistOnlyForAMissingRequiredItem)
{
    // Runs one offer against the given reading and tells whether a sheet came up. A sheet that
    // stays away gives no event to wait for, hence the fixed pause. A sheet that did appear is
    // popped and waited out, so the next case starts without one; afterwards its pointer is only
    // compared with null.
    auto offered = [&](std::optional<CallSetup> setup) {
        reading = setup;
        startDetached(CallSetup::offer(navigator, lifecycle), QStringLiteral("test"));
        QTest::qWait(150);
        QWidget *sheet = window.findChild<QWidget *>("call-setup-sheet");
        if (sheet)
            navigator->topRoute()->pop();
        waitUntil([&] { return window.findChild<QWidget *>("call-setup-sheet") == nullptr; }, 3s);
        return sheet != nullptr;
    };
    EXPECT_FALSE(offered(std::nullopt));
    // A missing battery exemption alone brings up no sheet: it is the recommended item, not a
    // required one.
    EXPECT_FALSE(offered(CallSetup{.notifications = true, .fullScreen = true, .popUp = true, .battery = false}));
    EXPECT_TRUE(offered(CallSetup{.notifications = false, .fullScreen = true, .popUp = true, .battery = true}));

    // This build's own reading: nothing, so nothing is offered.
    CallSetup::setReader({});
    EXPECT_FALSE(CallSetup::onAndroid());
    EXPECT_EQ(run(CallSetup::read()), std::nullopt);
}

} // namespace
