// The settings card kit and the username row: the separators between rows, the row's value,
// trailing and chevron rules, the value's width limit by screen width, the colours of both
// themes, copying a username (one notice however often) and a long username shrinking to fit.
#include "widgets/FitText.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/TopNotice.h"
#include "widgets/UsernameRow.h"

#include "theme/Theme.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/ScreenSize.h"
#include "ui/Text.h"

#include "support/FakeHaptics.h"
#include "support/RunTask.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::widgets;
using namespace std::chrono_literals;

namespace {

// Builds a row with a fixed icon and colour, so each test names only what it checks. By default it
// has no action, value or trailing widget. The row is returned without a parent, and the caller
// hands it to a card or to Shown.
SettingsRow *row(QString title, std::function<void()> onTap = {}, QString value = {}, QWidget *trailing = nullptr,
                 bool destructive = false)
{
    return new SettingsRow({.icon = "settings", .color = QColor(0xFF3478F6), .title = std::move(title),
                            .value = std::move(value), .trailing = trailing, .onTap = std::move(onTap),
                            .destructive = destructive});
}

// A window of the given width holding `content` under the app's notice host.
struct Shown {
    // The stretch under the content takes the spare height, so the content stays at the top at its
    // own height. Waiting for exposure means layout has run before a test reads geometry or sends
    // clicks.
    Shown(QWidget *content, int width = 420)
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(content);
        column->addStretch(1);
        host = new TopNoticeMessenger(page, &window);
        window.resize(width, 600);
        // The window has no layout of its own, so the host must be given its size by hand, after
        // the window has been resized.
        host->resize(window.size());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Lives as long as the Shown, so a Shown made in a loop body gives each case a fresh window.
    QWidget window;
    TopNoticeMessenger *host;
};

// A theme switch is animated, so colours may be read only once the animator has stopped and
// pending events are handled. The helper must return void because ASSERT returns from the function
// it stands in; a failed wait ends settle, not the test that called it.
void settle(theme::Brightness brightness)
{
    theme::CurrentTheme::instance().setBrightness(brightness);
    ASSERT_TRUE(test::waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
    QApplication::processEvents();
}

} // namespace

TEST(SettingsKit, SeparatorsLieOnlyBetweenRows)
{
    // One row must give no line at all, and three rows must give two.
    for (const int count : {1, 3}) {
        SCOPED_TRACE(count);
        QList<QWidget *> rows;
        for (int i = 0; i < count; ++i)
            rows << row(QString("Row %1").arg(i), [] {});
        auto *card = new SectionCard({.children = rows});
        Shown shown(card);
        const QList<QRectF> lines = card->separators();
        // Must be an ASSERT: the loop reads rows[i + 1], which stays in range only while there is
        // one line fewer than rows. With 3 rows, i ends at 1 and the last row read is rows[2].
        ASSERT_EQ(lines.size(), count - 1);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].left(), 60);
            EXPECT_EQ(lines[i].right(), card->surface()->width());
            // In the 1-high slot between the two rows.
            EXPECT_GE(lines[i].top(), rows[i]->geometry().bottom());
            // QRect::bottom() is top + height - 1. If a row 56 high starts at 0, its bottom() is
            // 55 and the next row starts at 57, so a line from 56 to 57 passes both checks.
            EXPECT_LE(lines[i].bottom(), rows[i + 1]->geometry().top());
        }
        // Without a title or footer the card makes no text for them, rather than an empty one.
        EXPECT_EQ(card->titleText(), nullptr);
        EXPECT_EQ(card->footerText(), nullptr);
    }
}

TEST(SettingsKit, TheRowsEndFollowsItsActionTrailingAndDestructiveFlag)
{
    // The first four flags are the input and chevron is the expected result. It takes an action,
    // no trailing widget and no destructive flag; a value does not remove it.
    struct Case {
        const char *what;
        bool action, trailing, destructive, value;
        bool chevron;
    } cases[] = {
        {"action", true, false, false, false, true},
        {"no action", false, false, false, false, false},
        {"destructive", true, false, true, false, false},
        {"trailing", true, true, false, false, false},
        {"value and trailing", false, true, false, true, false},
        {"value with action", true, false, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the row and the window, so it outlives the lambda that holds a reference
        // to it, and each case counts from zero.
        int taps = 0;
        // A bare QWidget has no size hint, so the fixed size gives it an area that can be hit.
        auto *control = c.trailing ? new QWidget : nullptr;
        if (control)
            control->setFixedSize(24, 24);
        SettingsRow *r = row("Title", c.action ? std::function<void()>([&] { ++taps; }) : std::function<void()>(),
                             c.value ? "On" : "", control, c.destructive);
        auto *card = new SectionCard({.title = "Section", .children = {r}, .footer = "A footer"});
        Shown shown(card);
        EXPECT_EQ(r->chevron() != nullptr, c.chevron);
        EXPECT_EQ(r->valueText() != nullptr, c.value);
        if (c.value && c.trailing) {
            EXPECT_LT(r->valueText()->geometry().right(), control->geometry().left());
        }
        // The click is sent straight to the row, whatever child lies there, so this checks the
        // action alone. What lies under the pointer is checked separately below.
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(100, r->height() / 2));
        EXPECT_EQ(taps, c.action ? 1 : 0);
        // The trailing control takes a real press (found under the pointer), with or without
        // the row's own action.
        if (control) {
            QWidget *window = r->window();
            const QPoint spot = control->mapTo(window, control->rect().center());
            // childAt gives the deepest child at the spot, hence a descendant of the control
            // counts too. If the row or an overlay covered the control, neither test would hold.
            QWidget *hit = window->childAt(spot);
            EXPECT_TRUE(hit == control || control->isAncestorOf(hit));
        }
    }
}

TEST(SettingsKit, TheValueIsCutAtItsWidthLimitByScreenWidth)
{
    // The share of the screen falls as it widens: 84 of 200 is 42%, 108 of 300 is 36% and 150 of
    // 600 is 25%.
    EXPECT_EQ(SettingsRow::valueWidthLimit(200), 84);
    EXPECT_EQ(SettingsRow::valueWidthLimit(300), 108);
    EXPECT_EQ(SettingsRow::valueWidthLimit(600), 150);
    for (const auto &[width, limit] : {std::pair{200, 84}, {300, 108}, {600, 150}}) {
        SCOPED_TRACE(width);
        SettingsRow *r = row("Link", [] {}, "a very long value that never fits in any of these widths at all");
        // For 200 and 300 the window is 360 wide, wider than the screen size set next, so the
        // limit can't come from the window's own width.
        Shown shown(r, std::max(width, 360));
        ui::setScreenSizeOverride(&shown.window, QSize(width, 700));
        // The extra pixel matters: resizing to the same size would send no resize event, and the
        // limit of the old screen size would stay.
        r->resize(r->width() + 1, r->height()); // lays the row out again for the new screen size
        QApplication::processEvents();
        EXPECT_EQ(r->valueText()->width(), limit);
        EXPECT_TRUE(r->valueText()->isElided());
    }
}

TEST(SettingsKit, AThemeSwitchChangesFillBorderAndRed)
{
    SettingsRow *logOut = row("Log out", [] {}, {}, nullptr, true);
    auto *card = new SectionCard({.children = {logOut}});
    Shown shown(card);
    struct Case {
        theme::Brightness brightness;
        QRgb red;
        bool border;
    } cases[] = {{theme::Brightness::Dark, 0xFFFF7A7A, false}, {theme::Brightness::Light, 0xFFD92D20, true}};
    // One card goes through both themes without being rebuilt, so this checks that colours follow
    // a switch. The border flag also picks the expected scheme roles, as only the light theme has
    // a border.
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.brightness));
        settle(c.brightness);
        const theme::ColorScheme scheme = ui::schemeOf(card);
        EXPECT_EQ(sectionCardFill(card), c.border ? scheme.surfaceContainerLowest : scheme.surfaceContainer);
        EXPECT_EQ(sectionCardBorder(card).has_value(), c.border);
        EXPECT_EQ(settingsBackground(card), c.border ? scheme.surfaceContainerLow : scheme.surface);
        EXPECT_EQ(logOut->titleText()->color(), QColor::fromRgba(c.red));
        EXPECT_EQ(logOut->chevron(), nullptr);
        // The fill is what the card paints.
        const QImage picture = card->surface()->grab().toImage();
        // The sample lies at half the width near the top edge, away from the corners. rgb() leaves
        // alpha out of the comparison.
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, 2).rgb(), sectionCardFill(card).rgb());
    }
}

TEST(UsernameRow, CopyingTwiceShowsOneNoticeAndALongNameShrinks)
{
    test::HapticsScope haptics;
    QStringList chosen;
    UsernameRow *r = new UsernameRow({.username = "robin", .label = "Username",
                                      .onCopyLink = [&] { chosen << "link"; }, .onShare = [&] { chosen << "share"; }});
    Shown shown(r);
    // The first copy comes from a tap on the row and the second from the "copy" choice; both must
    // lead to the same result.
    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(60, r->height() / 2));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "@robin");
    const int first = shown.host->currentId();
    EXPECT_EQ(shown.host->currentText(), "Username copied");
    r->choose("copy");
    // The host keeps the id when a showing text is simply asked for again, so a new id means the
    // row does more than repeat its request.
    EXPECT_NE(shown.host->currentId(), first); // replaced, not queued
    EXPECT_EQ(shown.host->currentText(), "Username copied");
    const int second = shown.host->currentId();
    // After 1200 ms the notice must still be up, and the next wait ends by 3200 ms, which a stay
    // of four seconds would overrun.
    QTest::qWait(1200);
    EXPECT_EQ(shown.host->currentId(), second);
    // Two seconds, not four; the replaced notice does not come back.
    ASSERT_TRUE(test::waitUntil([&] { return shown.host->currentId() == 0; }, 2000ms));
    QTest::qWait(300);
    EXPECT_EQ(shown.host->currentId(), 0);
    // One haptic click for each copy, counted before the other choices are made.
    EXPECT_EQ(haptics.fake->clicks, 2);
    r->choose("link");
    r->choose("share");
    EXPECT_EQ(chosen, (QStringList{"link", "share"}));
    EXPECT_EQ(r->labelText()->text(), QString::fromUtf8("Username  \u00B7  tap to copy"));
    EXPECT_EQ(r->nameText()->scale(), 1);

    // The name has 32 + 17 = 49 characters, far too many for a window 260 wide at full scale.
    UsernameRow *longName = new UsernameRow({.username = QString(32, 'w') + "_and_more_letters", .label = "Username"});
    Shown narrow(longName, 260);
    EXPECT_LT(longName->nameText()->scale(), 1);
    // The text's natural width times its scale must fit the widget; the half pixel allows for
    // rounding.
    EXPECT_LE(longName->nameText()->naturalWidth() * longName->nameText()->scale(), longName->nameText()->width() + 0.5);
}
