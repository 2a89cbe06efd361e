// The route list of the call screen: where it goes, what it lists while the controller changes,
// and a pick; with a picture of it in light and dark.
#include "CallFixture.h"

#include "platform/HostChannel.h"
#include "screens/calls/AudioRoutes.h"
#include "screens/calls/CallScreen.h"
#include "theme/Theme.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;
using quillmar::calls::audioRoutesPlace;

// The panel keeps 14 above the anchor and 16 from the sides, and its height gives way when the
// room above is too small.
TEST(AudioRoutesPlace, ThePanelSitsAboveItsAnchorAndStaysInside)
{
    const QRect area(0, 0, 420, 860);
    const QSize size(300, 200);
    struct Case {
        const char *name;
        std::optional<QRect> anchor;
        QRect expected;
    };
    // For the middle button the centre is 210, so left is 210 - 150 = 60 and top is 700 - 14 - 200
    // = 486. At the right edge the centre 400 would give 250, which is held at 420 - 16 - 300 =
    // 104. Near the top only 120 - 14 = 106 is left, so the height shrinks to that.
    const QList<Case> cases = {
        {"centred over a button in the middle", QRect(180, 700, 60, 60), QRect(60, 486, 300, 200)},
        {"near the left edge: 16 from it", QRect(0, 700, 60, 60), QRect(16, 486, 300, 200)},
        {"near the right edge: 16 from it", QRect(380, 700, 40, 60), QRect(104, 486, 300, 200)},
        {"near the top: no taller than the room above", QRect(180, 120, 60, 60), QRect(60, 0, 300, 106)},
        {"without an anchor: by the centre, 120 from the bottom", std::nullopt, QRect(60, 540, 300, 200)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(audioRoutesPlace(area, c.anchor, size), c.expected);
    }
}

namespace {

class AudioRoutesTest : public CallFixture {
public:
    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is.
        HostChannel::setHandler({});
        // The call screen was built on *calls, so the widgets go before the base fixture tears
        // down. Deleting a null pointer does nothing, which covers a test that never called
        // show().
        delete navigator.data();
        settle(20ms);
        CallFixture::TearDown();
    }

    // The phone's bridge with a Bluetooth device, a wired headset, the earpiece and the speaker.
    void serveRoutes()
    {
        // Reads the members anew at each request, so a test changes what the bridge reports by
        // editing devices or active, without installing the handler again.
        HostChannel::setHandler([this](QString, QString method, QVariantMap arguments) -> QCoro::Task<QVariant> {
            if (method == "devices")
                co_return devices;
            if (method == "active")
                co_return active;
            if (method == "select") {
                // The chosen route becomes the answer to the next "active" request, as if the
                // phone had followed.
                active = arguments;
                co_return true;
            }
            co_return QVariant();
        });
    }

    calls::CallScreen &show()
    {
        navigator = new ui::Navigator;
        navigator->resize(420, 860);
        navigator->push(new QWidget);
        screen = new calls::CallScreen(*calls, nullptr);
        navigator->push(screen, ui::PageOptions{.name = "call", .fullscreenDialog = true});
        navigator->show();
        // Lets the page's entrance finish, since the test measures positions and clicks on them.
        settle(400ms);
        return *screen;
    }

    // Null while no list is open, which the tests wait on for both opening and closing.
    ui::PopupMenu *list() const { return navigator ? navigator->findChild<ui::PopupMenu *>("call-routes") : nullptr; }
    QStringList rows() const
    {
        QStringList ids;
        if (ui::PopupMenu *menu = list()) {
            // The star marks a row with a subtitle, which the test expects on the route in use
            // only.
            for (const ui::MenuItem &item : menu->items())
                ids << item.id.toString() + (item.subtitle.isEmpty() ? "" : " *");
        }
        return ids;
    }

    // The order matters to the test, which takes the wired headset away by its index, 1.
    QVariantList devices{QVariantMap{{"kind", "bluetooth"}, {"id", 7}, {"name", "Pixel Buds"}},
                         QVariantMap{{"kind", "wired-headset"}}, QVariantMap{{"kind", "earpiece"}},
                         QVariantMap{{"kind", "speaker"}}};
    QVariantMap active{{"kind", "bluetooth"}, {"id", 7}};
    QPointer<ui::Navigator> navigator;
    QPointer<calls::CallScreen> screen;
};

} // namespace

TEST_F(AudioRoutesTest, TheSoundButtonOpensTheListWhichFollowsTheCallAndPicks)
{
    serveRoutes();
    make();
    active9();
    show();
    EXPECT_EQ(calls->routeKey(), "bluetooth:7"); // a headset wins at the start
    QWidget *sound = screen->findChild<QWidget *>("call-sound");
    ASSERT_TRUE(sound);
    QTest::mouseClick(sound, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
    // The list exists before it has come to rest, so its geometry is read only after this pause.
    settle(250ms);
    EXPECT_EQ(rows(), (QStringList{"bluetooth:7 *", "wired-headset", "earpiece", "speaker"}));
    // Above the button, centred on it.
    const QRect button(sound->mapTo(navigator.data(), QPoint(0, 0)), sound->size());
    const QRect panel = list()->geometry();
    EXPECT_EQ(panel.width(), 300);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1.
    EXPECT_EQ(panel.bottom() + 1, button.top() - 14);
    // 166 is the margin of 16 plus half the panel's width of 300, the nearest its centre may come
    // to either side. The tolerance of 1 allows for whole-pixel centres.
    EXPECT_LE(std::abs(panel.center().x() - std::clamp(button.center().x(), 166, 420 - 166)), 1);

    // The headset is unplugged while the list is open: its row goes at the next look.
    devices.removeAt(1);
    // Choosing the route already in use leaves the sound where it is but makes the controller look
    // at the bridge again.
    calls->selectRoute("bluetooth:7", false);
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 3; }, 3s)) << rows().join(",").toStdString();

    // Picking the speaker selects it as the person's choice and closes the list.
    const int speakerRow = int(rows().indexOf("speaker"));
    // indexOf gives -1 for a missing row, which must not reach itemRect().
    ASSERT_GE(speakerRow, 0);
    QTest::mouseClick(list(), Qt::LeftButton, {}, list()->itemRect(speakerRow).center());
    // Checked without waiting: the key has to change within the click itself.
    EXPECT_EQ(calls->routeKey(), "speaker");
    EXPECT_TRUE(calls->speakerOn());
    EXPECT_EQ(notesNamed("audio_pick").last().value("by_person"), true);
    EXPECT_TRUE(waitUntil([&] { return list() == nullptr; }, 2s));

    // Pictures of the open list in light and dark.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("call-shots");
    QDir().mkpath(folder);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        QTest::mouseClick(sound, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
        settle(300ms);
        const QImage shot = navigator->grab().toImage();
        EXPECT_TRUE(shot.save(QDir(folder).filePath(
            QStringLiteral("call-routes-%1.png").arg(brightness == theme::Brightness::Dark ? "dark" : "light"))));
        // The list must be closed before the next round, whose click on the button is meant to
        // open it afresh.
        QTest::keyClick(list(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return list() == nullptr; }, 2s));
    }
    // The theme is one shared instance, so it is put back for the tests that run after this one.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}
