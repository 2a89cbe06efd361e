// The live screen's round button: fill and icon colours for each description, the 180 ms blend of
// the fill with the icon swapping at once, the press shrinking it to 0.9, a completed tap giving
// the selection click before the action, a press that ends away giving neither, and a row of
// them in light and dark (live-shots/ in the tests' build folder).

#include "screens/live/Round.h"

#include "theme/Theme.h"
#include "ui/Icon.h"
#include "ui/Text.h"
#include "widgets/Motion.h"

#include "support/FakeHaptics.h"
#include "support/RunTask.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;
using live::Round;
using live::RoundOptions;

namespace {

QColor white(int alpha)
{
    QColor c(Qt::white);
    c.setAlpha(alpha);
    return c;
}

RoundOptions options(bool active, std::optional<QColor> color = std::nullopt, QString icon = QStringLiteral("mic"))
{
    return RoundOptions{.icon = std::move(icon), .label = QStringLiteral("Mic"), .active = active, .onTap = [] {}, .color = color};
}

TEST(LiveRound, FillAndIconColourForEachDescription)
{
    const QColor red(0xE5, 0x39, 0x35);
    const struct {
        const char *name;
        RoundOptions description;
        QColor fill;
        QColor icon;
    } cases[] = {
        {"off: faint white, white icon", options(false), white(0x1F), Qt::white},
        {"on: white, black icon", options(true), Qt::white, Qt::black},
        {"a colour, on: the colour, white icon", options(true, red), red, Qt::white},
        {"a colour, off: the colour, white icon", options(false, red), red, Qt::white},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Round::fillFor(c.description).rgba(), c.fill.rgba());
        EXPECT_EQ(Round::iconColourFor(c.description).rgba(), c.icon.rgba());
        Round round(c.description);
        EXPECT_EQ(round.currentFill().rgba(), c.fill.rgba());
        EXPECT_EQ(round.icon()->color().rgba(), c.icon.rgba());
        EXPECT_EQ(round.icon()->iconSize(), Round::kIcon);
        EXPECT_EQ(round.label()->color().rgba(), white(0xB3).rgba());
        EXPECT_EQ(round.label()->text(), "Mic");
    }
}

TEST(LiveRound, ANewFillBlendsOver180MsWhileTheIconSwapsAtOnce)
{
    Round round(options(false));
    round.show();
    round.setOptions(options(true, std::nullopt, QStringLiteral("mic_off")));
    // At once: the new icon in its new colour; the fill still the old one.
    EXPECT_EQ(round.icon()->name(), "mic_off");
    EXPECT_EQ(round.icon()->color().rgba(), QColor(Qt::black).rgba());
    EXPECT_EQ(round.currentFill().rgba(), white(0x1F).rgba());
    // Half way: between the two (linear).
    QTest::qWait(90);
    const int alpha = round.currentFill().alpha();
    EXPECT_GT(alpha, 0x1F + 40);
    EXPECT_LT(alpha, 255 - 40);
    // After the blend: the new fill.
    ASSERT_TRUE(waitUntil([&] { return round.currentFill() == QColor(Qt::white); }, 1s));
    QTest::qWait(120);
    EXPECT_EQ(round.currentFill().rgba(), QColor(Qt::white).rgba());
    // The same fill again starts nothing.
    round.setOptions(options(true));
    EXPECT_EQ(round.currentFill().rgba(), QColor(Qt::white).rgba());
}

TEST(LiveRound, ACompletedTapClicksThenActsAndACancelledPressDoesNeither)
{
    HapticsScope haptics;
    QStringList log;
    RoundOptions description = options(false);
    description.onTap = [&] { log << QStringLiteral("tap after %1 clicks").arg(haptics.fake->clicks); };
    Round round(description);
    round.resize(100, 100);
    round.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&round));
    widgets::Pressable *press = round.pressable();
    const QPoint centre = round.circleRect().center() - press->pos();

    // A press shrinks the whole button to 0.9.
    QTest::mousePress(press, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(waitUntil([&] { return std::abs(press->currentScale() - Round::kPressedScale) < 0.01; }, 1s));
    // Released away from it: no click, no action.
    QMouseEvent away(QEvent::MouseMove, QPointF(-30, -30), press->mapToGlobal(QPointF(-30, -30)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(press, &away);
    QTest::mouseRelease(press, Qt::LeftButton, {}, QPoint(-30, -30));
    EXPECT_EQ(haptics.fake->clicks, 0);
    EXPECT_TRUE(log.isEmpty());

    QTest::mouseClick(press, Qt::LeftButton, {}, centre);
    EXPECT_EQ(log, QStringList({"tap after 1 clicks"}));
    EXPECT_EQ(haptics.fake->clicks, 1);
}

// The live screen's stage is dark in both themes.
class Stage : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0x10, 0x12, 0x16)); }
};

TEST(LiveRound, ARowOfRoundButtons)
{
    Stage stage;
    auto *row = new QHBoxLayout(&stage);
    row->setContentsMargins(16, 16, 16, 16);
    const QColor red(0xE5, 0x39, 0x35);
    row->addWidget(new Round({.icon = "mic", .label = "Mute", .active = true, .onTap = [] {}}));
    row->addWidget(new Round({.icon = "videocam_off", .label = "Camera", .active = false, .onTap = [] {}}));
    row->addWidget(new Round({.icon = "cameraswitch", .label = "Flip", .active = false, .onTap = [] {}}));
    row->addWidget(new Round({.icon = "call_end", .label = "Leave", .active = true, .onTap = [] {}, .color = red}));
    row->addWidget(new Round({.icon = "close", .label = "End", .active = true, .onTap = [] {}, .color = red.darker(130)}));
    stage.resize(420, 120);
    stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
    const QString shots = QDir::current().filePath("live-shots");
    QDir().mkpath(shots);
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        QTest::qWait(400);
        EXPECT_TRUE(stage.grab().save(shots + (brightness == Brightness::Dark ? "/round-dark.png" : "/round-light.png")));
    }
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}

} // namespace
