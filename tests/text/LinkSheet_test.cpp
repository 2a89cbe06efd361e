// The link sheet: the copy box copies and stays open, "Copy link" copies and closes, "Share"
// closes and hands the share text (not the bare link) to the share layer; and its pictures in
// the light and the dark theme. The join question's pictures sit beside them.
#include "screens/groups/JoinSheet.h"
#include "screens/text/LinkSheet.h"

#include "config/AppConfig.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "util/Links.h"
#include "widgets/TopNotice.h"

#include "support/FakeShareLayer.h"
#include "support/RunTask.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::text;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Drives the link sheet and the join sheet in a real window, clicking widgets found by object name
// and then reading the clipboard, the notice and the share layer. SheetHost gives a test its
// window, navigator and notice host. showLinkSheet hands back a task, and detail::capture runs it
// and marks a RunState done once the sheet has closed. So the tests wait for the widget to appear,
// act, and wait for done before reading what closing caused. The picture test also changes the
// shared theme.
struct SheetHost {
    SheetHost()
    {
        window.resize(480, 640);
        navigator = new ui::Navigator;
        host = new widgets::TopNoticeMessenger(navigator, &window);
        host->setGeometry(window.rect());
        base = new QWidget;
        navigator->push(base);
        window.show();
        // The condition is never true, so this just lets events run for 50 ms and the window
        // settle before a test acts.
        waitUntil([] { return false; }, 50ms);
    }
    // The body runs before the members go, so a sheet left open by a failed ASSERT is popped while
    // the window still exists.
    ~SheetHost() { navigator->popUntil([](ui::Route *route) { return route->isFirst(); }); }

    // Searches only the top route's page, so it gives null before the sheet opens and after it
    // closes. Waiting conditions therefore test for null before asking isVisible().
    QWidget *opened(const char *name) const
    {
        ui::Route *top = navigator->topRoute();
        return top && top->page() ? top->page()->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
    }

    QWidget window;
    ui::Navigator *navigator = nullptr;
    widgets::TopNoticeMessenger *host = nullptr;
    QWidget *base = nullptr;
};

// The share text has words around its address, so a test can tell it from the bare link that the
// copy actions give.
LinkSheetOptions sample()
{
    return {.explanation = "Anyone can find the channel by this link.",
            .name = "Morning News",
            .photoUrl = std::nullopt,
            .shareText = "Morning News: the day's headlines. https://" + webDomain() + "/@morning_news",
            .username = "morning_news",
            .icon = std::nullopt};
}

} // namespace

TEST(LinkSheet, CopyBoxCopyButtonAndShare)
{
    SheetHost h;
    // While this stands in, shared text lands in share.shared. The next test creates none and
    // finds the text on the clipboard instead.
    FakeShareLayer share;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString full = Links::profile("morning_news");

    // The box copies and the sheet stays.
    auto shown = std::make_shared<detail::RunState<void>>();
    auto one = detail::capture<void>(showLinkSheet(h.base, sample()), shown);
    ASSERT_TRUE(waitUntil([&] { return h.opened("link-copy-box") && h.opened("link-copy-box")->isVisible(); }, 3s));
    // Emptied first, so the comparison below proves that this click wrote the link.
    clipboard->clear();
    QTest::mouseClick(h.opened("link-copy-box"), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), full);
    EXPECT_EQ(h.host->currentText(), "Link copied");
    EXPECT_NE(h.opened("link-copy-box"), nullptr);
    // Still false, so the task is waiting on the open sheet.
    EXPECT_FALSE(shown->done);

    // "Copy link" copies and closes.
    clipboard->clear();
    // Both copy actions show the same words. Without hiding the first notice, the check after the
    // second click could pass on the old one.
    h.host->hideCurrentNotice();
    QTest::mouseClick(h.opened("link-copy"), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), full);
    EXPECT_EQ(h.host->currentText(), "Link copied");
    ASSERT_TRUE(waitUntil([&] { return shown->done; }, 3s));

    // "Share" closes and shares the share text.
    auto again = std::make_shared<detail::RunState<void>>();
    auto two = detail::capture<void>(showLinkSheet(h.base, sample()), again);
    ASSERT_TRUE(waitUntil([&] { return h.opened("link-share") && h.opened("link-share")->isVisible(); }, 3s));
    QTest::mouseClick(h.opened("link-share"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return again->done; }, 3s));
    // Comparing the whole list also shows that the two copy actions shared nothing.
    EXPECT_EQ(share.shared, QStringList{sample().shareText});
}

TEST(LinkSheet, TheDesktopShareCopiesAndSaysSo)
{
    SheetHost h;
    auto shown = std::make_shared<detail::RunState<void>>();
    auto one = detail::capture<void>(showLinkSheet(h.base, sample()), shown);
    ASSERT_TRUE(waitUntil([&] { return h.opened("link-share") && h.opened("link-share")->isVisible(); }, 3s));
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(h.opened("link-share"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown->done; }, 3s));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sample().shareText);
    EXPECT_EQ(h.host->currentText(), "Copied to the clipboard");
}

// Pictures of the link sheet and the join question, light and dark, for a person to look at.
TEST(LinkSheet, Pictures)
{
    const QString dir = QStringLiteral(QUILLMAR_TEXT_SHOTS_DIR);
    QDir().mkpath(dir);
    theme::CurrentTheme &current = theme::CurrentTheme::instance();
    // The theme object is one instance for the whole process, so the old brightness is put back
    // after the loop for later tests.
    const Brightness before = current.brightness();
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        current.setBrightness(brightness);
        const QString suffix = brightness == Brightness::Light ? "light" : "dark";
        // Built after the brightness is set and once per pass, so no widget is carried over from
        // the other theme.
        SheetHost h;
        auto sheet = std::make_shared<detail::RunState<void>>();
        auto one = detail::capture<void>(showLinkSheet(h.base, sample()), sheet);
        // A fixed wait, to let the sheet finish appearing before the window is grabbed.
        waitUntil([] { return false; }, 600ms);
        EXPECT_TRUE(h.window.grab().save(QDir(dir).filePath("link-sheet-" + suffix + ".png")));
        // The sheet must be closed and its task done before the join question opens on the same
        // navigator.
        h.navigator->topRoute()->pop();
        ASSERT_TRUE(waitUntil([&] { return sheet->done; }, 3s));

        auto join = std::make_shared<detail::RunState<std::optional<QString>>>();
        JoinSheet question{InvitePreview(5, "Book Club", "We read one book a month.", std::nullopt, false, "group", true,
                                         false, false),
                           std::nullopt};
        auto two = detail::capture<std::optional<QString>>(showJoinSheet(h.base, question), join);
        waitUntil([] { return false; }, 600ms);
        EXPECT_TRUE(h.window.grab().save(QDir(dir).filePath("join-sheet-" + suffix + ".png")));
        h.navigator->topRoute()->pop();
        ASSERT_TRUE(waitUntil([&] { return join->done; }, 3s));
    }
    current.setBrightness(before);
}
