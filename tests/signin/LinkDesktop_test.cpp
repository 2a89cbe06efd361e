// Approving a computer's sign-in from the scanner over the fake service: the computer's own QR
// code seen through the camera opens the sheet with what the service says of it, approving signs
// it in, a code of something else only gives the hint, cancelling starts the camera again, and
// frames while a code is handled change nothing.
#include "screens/signin/LinkDesktopScreen.h"

#include "media/QrScanner.h"
#include "state/Appearance.h"
#include "theme/Theme.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/TopNotice.h"

#include "support/FakeCameraFeed.h"
#include "support/QrFrame.h"

#include "SigninFixture.h"

#include <QDir>

using namespace quillmar;
using namespace quillmar::signin;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

// Feeds drawn QR frames to the scanner screen through a fake camera and follows one token from the
// scan to the approval. A frame with the login link makes the screen stop the camera, ask kInfo
// about the computer and open the sheet; "Sign in" posts to kApprove and closes the screen with
// true, while "Cancel" or a failed check starts the camera again. open() has to run before a test
// uses `camera`, `closed` or sheet().
const QString kToken = QStringLiteral("Zq7_Rt-4kLm9Np2sVx8w");
// Both routes are built from the constant above them. Within one file these are initialised in
// order, so the token must stay first.
const QString kInfo = QStringLiteral("/v1/desktop/qr/") + kToken;
const QString kApprove = kInfo + QStringLiteral("/approve");

class LinkTest : public test::SigninFixture {
protected:
    void SetUp() override
    {
        SigninFixture::SetUp();
        // The spacing is static and so shared by all scanners; at 0 ms a frame fed right after
        // another isn't held back. TearDown() puts 250 ms back for later tests.
        QrScanner::spacing = 0ms;
    }
    void TearDown() override
    {
        QrScanner::spacing = 250ms;
        SigninFixture::TearDown();
    }

    LinkDesktopScreen *open(bool camera = true)
    {
        signIn(test::sessionAnswer(1, true), Stage::ready);
        auto feed = std::make_unique<test::FakeCameraFeed>(camera);
        // The pointer is taken before the feed moves into the screen. From then on it is only
        // borrowed and must not be used once the screen is gone.
        this->camera = feed.get();
        // Under a first page, so that the screen can close with its answer.
        show(new QWidget);
        auto *screen = new LinkDesktopScreen(api(), std::move(feed));
        closed = std::make_shared<std::optional<QVariant>>();
        // The task gets its own share of the optional, so its answer has somewhere to land even if
        // open() has since replaced `closed` or the fixture is gone.
        auto result = closed;
        startDetached([](ui::Navigator *navigator, QWidget *page, std::shared_ptr<std::optional<QVariant>> out) -> QCoro::Task<> {
            *out = co_await navigator->push(page);
        }(navigator, screen, result),
                      QStringLiteral("LinkTest.open"));
        EXPECT_TRUE(test::waitUntil([&] { return screen->isVisible(); }, 2s));
        return screen;
    }
    QWidget *sheet() const { return window->findChild<QWidget *>("approve-desktop"); }
    // Needs the sheet to be there: sheet() is null until it opens, so wait for it first.
    QStringList sheetTexts() const
    {
        QStringList texts;
        for (ui::Text *text : sheet()->findChildren<ui::Text *>())
            texts << text->text();
        return texts;
    }

    test::FakeCameraFeed *camera = nullptr;
    std::shared_ptr<std::optional<QVariant>> closed;
};

} // namespace

TEST_F(LinkTest, TheComputersCodeOpensTheSheetAndApprovingSignsItIn)
{
    // Only the platform is given. The sheet then falls back to "A computer" as the name and leaves
    // out "Where", since there is neither a country nor an ip to show.
    service.on("GET", kInfo, FakeReply::json(QJsonObject{{"platform", "Windows"}}));
    service.on("POST", kApprove, FakeReply::json(QJsonObject{}));
    LinkDesktopScreen *screen = open();
    EXPECT_TRUE(camera->active());
    EXPECT_EQ(screen->shownText(), LinkDesktopScreen::kInstruction);
    camera->feed(test::qrCameraFrame("https://example.com/not-a-sign-in"));
    ASSERT_TRUE(test::waitUntil([&] { return screen->shownText() == LinkDesktopScreen::kNotOurs; }, 3s));
    QDir().mkpath(QUILLMAR_PHONE_SHOTS_DIR);
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        QTest::qWait(400);
        window->grab().save(QDir(QUILLMAR_PHONE_SHOTS_DIR)
                                .filePath(brightness == Brightness::Dark ? "scanner-dark.png" : "scanner-light.png"));
    }
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
    // The foreign code changed the hint but was never looked up.
    EXPECT_TRUE(service.requests().isEmpty() || service.requestsTo(kInfo).isEmpty());

    camera->feed(test::qrCameraFrame("quillmar://login?token=" + kToken));
    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }, 3s));
    EXPECT_TRUE(screen->handling());
    EXPECT_FALSE(camera->active());
    const QStringList texts = sheetTexts();
    EXPECT_TRUE(texts.contains("Sign in on this computer?"));
    EXPECT_TRUE(texts.contains("A computer · Windows"));
    EXPECT_FALSE(texts.contains("Where"));
    QTest::qWait(400);
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        QTest::qWait(400);
        window->grab().save(QDir(QUILLMAR_PHONE_SHOTS_DIR)
                                .filePath(brightness == Brightness::Dark ? "approve-dark.png" : "approve-light.png"));
    }
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);

    QTest::mouseClick(buttonIn(sheet(), "Sign in"), Qt::LeftButton);
    // `closed` is filled when the push returns, which means the screen itself has closed and not
    // just the sheet.
    ASSERT_TRUE(test::waitUntil([&] { return closed->has_value(); }, 3s));
    EXPECT_TRUE((*closed)->toBool());
    EXPECT_EQ(service.requestsTo(kApprove).size(), 1);
    EXPECT_EQ(notices->currentText(), "Signed in on A computer");
}

TEST_F(LinkTest, CancellingStartsTheCameraAgainAndFramesMeanwhileDoNothing)
{
    service.on("GET", kInfo, FakeReply::json(QJsonObject{{"device", "Office PC"}, {"ip", "10.0.0.5"}, {"country", "Norway"}}));
    LinkDesktopScreen *screen = open();
    // The spaces around the link check that the scanned text is trimmed before it is matched.
    const QImage code = test::qrCameraFrame("  quillmar://login?token=" + kToken + "  ");
    camera->feed(code);
    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }, 3s));
    EXPECT_TRUE(sheetTexts().contains("Norway · 10.0.0.5"));
    // The camera is stopped; even a frame that reached the screen changes nothing.
    screen->seen({QStringLiteral("quillmar://login?token=") + kToken});
    screen->seen({QStringLiteral("something else")});
    // Gives a wrongly started request time to arrive; without the wait the count of 1 would prove
    // little.
    QTest::qWait(200);
    EXPECT_EQ(service.requestsTo(kInfo).size(), 1);
    EXPECT_EQ(screen->shownText(), LinkDesktopScreen::kInstruction);

    QTest::mouseClick(buttonIn(sheet(), "Cancel"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->handling(); }, 3s));
    EXPECT_TRUE(camera->active());
    // One start came from opening the screen, the other from the cancel.
    EXPECT_EQ(camera->starts, 2);
    EXPECT_FALSE(closed->has_value()); // the screen stays
    EXPECT_TRUE(service.requestsTo(kApprove).isEmpty());
}

TEST_F(LinkTest, AFailedCheckSaysWhyAndWithoutACameraTheScreenSaysSo)
{
    service.on("GET", kInfo, FakeReply::error(404, "qr_expired"));
    LinkDesktopScreen *screen = open();
    screen->seen({QStringLiteral("quillmar://login?token=") + kToken});
    // handling() is also false before a code is taken up, so the request count makes sure that the
    // check really ran.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->handling() && service.requestsTo(kInfo).size() == 1; }, 3s));
    EXPECT_EQ(notices->currentText(), "Couldn't check that code (qr_expired).");
    EXPECT_TRUE(camera->active());

    // Run by hand to get a second session and window within one test; the runner's own TearDown()
    // then pairs with this SetUp(). The old `screen` and `camera` are not valid again until open()
    // has set them.
    TearDown();
    SetUp();
    screen = open(false);
    EXPECT_EQ(screen->shownText(), LinkDesktopScreen::kNoCamera);
    EXPECT_FALSE(camera->active());
}
