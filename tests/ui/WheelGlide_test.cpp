// Smooth wheel scrolling: the glide's steps frame by frame, which wheel events it takes, and real
// lists and pages scrolled by it (frames run by the test, or by the glide's own timer).
#include "ui/WheelGlide.h"

#include "ui/ListView.h"
#include "ui/ScrollPage.h"

#include "support/RunTask.h"

#include <QApplication>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>

using namespace quillmar::ui;
using namespace std::chrono_literals;

namespace {

// Every step of a glide started by `deltas` (all added before the first frame).
std::vector<double> glide(std::initializer_list<double> deltas)
{
    GlideSteps steps;
    for (double delta : deltas)
        steps.add(QPointF(0, delta));
    std::vector<double> out;
    while (steps.running() && out.size() < 1000)
        out.push_back(steps.tick().y());
    return out;
}

double sum(const std::vector<double> &steps)
{
    double total = 0;
    for (double step : steps)
        total += step;
    return total;
}

TEST(GlideSteps, ANotchGlidesFastThenSlowAndDropsTheLastHalfPixel)
{
    const struct {
        double delta;
        std::size_t frames;
        double total;
        std::vector<double> first;
    } cases[] = {
        {100, 17, 159.57, {38.4, 29.184, 22.17984, 16.8567, 12.8111}},
        {20, 12, 32, {7.68, 5.8368}}, // exactly 20 glides too
        {-100, 17, -159.57, {-38.4, -29.184}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.delta);
        const std::vector<double> steps = glide({c.delta});
        EXPECT_EQ(steps.size(), c.frames);
        EXPECT_NEAR(sum(steps), c.total, 0.01);
        for (std::size_t i = 0; i < c.first.size(); ++i)
            EXPECT_NEAR(steps[i], c.first[i], 0.0001) << "frame " << i;
    }
    // The tail of the 100 glide: single pixels, and the 0.43 left is never delivered. A toy that
    // stepped 24 % until nothing was left would deliver all 160 over hundreds of frames, or never end.
    const std::vector<double> steps = glide({100});
    EXPECT_EQ(steps[steps.size() - 1], 1.0);
    EXPECT_EQ(steps[steps.size() - 2], 1.0);
    EXPECT_NEAR(160 - sum(steps), 0.43, 0.01);
}

TEST(GlideSteps, NotchesAddUpAndAReversalDropsTheRest)
{
    GlideSteps steps;
    EXPECT_TRUE(steps.add(QPointF(0, 100))) << "the first notch asks for a frame";
    EXPECT_NEAR(steps.pending().y(), 160, 1e-9);
    steps.tick();
    EXPECT_FALSE(steps.add(QPointF(0, 100))) << "a frame is already due";
    EXPECT_NEAR(steps.pending().y(), 281.6, 1e-9);

    // The other way: the rest is dropped, and it glides 160 up from where it is.
    EXPECT_FALSE(steps.add(QPointF(0, -100)));
    EXPECT_NEAR(steps.pending().y(), -160, 1e-9);
    double total = 0;
    while (steps.running())
        total += steps.tick().y();
    EXPECT_NEAR(total, -159.57, 0.01);

    // Sideways, the same.
    steps.add(QPointF(50, 0));
    steps.add(QPointF(-50, 0));
    EXPECT_NEAR(steps.pending().x(), -80, 1e-9);
}

// A list of 10,000 rows 40 high, and glides whose frames the test runs.
class Model : public QStringListModel {
public:
    explicit Model(int rows)
    {
        QStringList texts;
        for (int i = 0; i < rows; ++i)
            texts << QString::number(i);
        setStringList(texts);
    }
};

class Rows : public ListRowDelegate {
public:
    int rowHeight(const QModelIndex &, int) const override { return 40; }
    void paintRow(QPainter &, const QRect &, const QModelIndex &, const ListRowState &) const override {}
};

ListView *makeList(Model &model, QWidget *parent = nullptr)
{
    auto *list = new ListView(parent);
    list->setModel(&model);
    list->setDelegate(std::make_unique<Rows>());
    return list;
}

class GlideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        glider.setSchedule([this](std::function<void()> frame) { frames.push_back(std::move(frame)); });
        qApp->installEventFilter(&glider);
    }
    void TearDown() override { qApp->removeEventFilter(&glider); }

    // Runs the frames asked for, one after the other, until none is asked any more.
    int runFrames()
    {
        int ran = 0;
        while (!frames.empty() && ran < 1000) {
            auto frame = std::move(frames.front());
            frames.pop_front();
            frame();
            ++ran;
        }
        return ran;
    }

    static void wheel(QWidget *at, QPoint angle, QPoint pixels = {},
                      const QPointingDevice *device = QPointingDevice::primaryPointingDevice(),
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent event(QPointF(10, 10), at->mapToGlobal(QPointF(10, 10)), pixels, angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized, device);
        QApplication::sendEvent(at, &event);
    }
    // Where a list's top stands, in pixels from its start.
    static int offsetOf(const ListView &list) { return list.anchorRow() * 40 + list.anchorOffset(); }

    WheelGlide glider;
    std::deque<std::function<void()>> frames;
    Model model{10000};
};

TEST_F(GlideTest, OnlyAMouseNotchIsGlided)
{
    std::unique_ptr<ListView> list(makeList(model));
    list->resize(300, 400);
    list->show();
    QPointingDevice touchpad("pad", 4242, QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger,
                             QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 1, 0);
    const struct {
        const char *name;
        QPoint angle, pixels;
        const QPointingDevice *device;
        Qt::KeyboardModifiers modifiers;
        int wheelStep;
        bool glided;
        int moved; // pixels scrolled in all
    } cases[] = {
        {"a mouse notch", {0, -120}, {}, QPointingDevice::primaryPointingDevice(), {}, 60, true, 96},
        {"a notch of exactly 20 pixels", {0, -120}, {}, QPointingDevice::primaryPointingDevice(), {}, 20, true, 32},
        {"a notch under 20 pixels", {0, -120}, {}, QPointingDevice::primaryPointingDevice(), {}, 19, false, 19},
        {"a touchpad, however far", {0, -1200}, {0, -300}, &touchpad, {}, 60, false, 300},
        {"a touchpad without pixels", {0, -1200}, {}, &touchpad, {}, 60, false, 600},
        {"pixel deltas from a mouse", {0, -120}, {0, -45}, QPointingDevice::primaryPointingDevice(), {}, 60, false, 45},
        {"with a modifier key", {0, -120}, {}, QPointingDevice::primaryPointingDevice(), Qt::ControlModifier, 60, false,
         60},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        list->scrollToTop();
        list->setWheelStep(c.wheelStep);
        wheel(list->viewport(), c.angle, c.pixels, c.device, c.modifiers);
        if (!c.glided) {
            EXPECT_EQ(offsetOf(*list), c.moved);
            EXPECT_TRUE(frames.empty());
            continue;
        }
        EXPECT_EQ(offsetOf(*list), 0);
        ASSERT_EQ(frames.size(), 1u);
        runFrames();
        EXPECT_EQ(offsetOf(*list), c.moved) << "the glide's sum, 0.43 dropped and rounded";
    }

    // A widget that is no scrollable: the event passes on untouched.
    QWidget plain;
    QWheelEvent notch(QPointF(1, 1), QPointF(1, 1), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    EXPECT_FALSE(glider.take(&plain, notch));
    // A scroll area that keeps its own wheel, the same.
    keepOwnWheel(list.get());
    EXPECT_FALSE(glider.take(list->viewport(), notch));
}

TEST_F(GlideTest, ABurstOfNotchesRunsOneGlideToTheirSum)
{
    std::unique_ptr<ListView> list(makeList(model));
    list->resize(300, 400);
    list->show(); // offscreen
    for (int i = 0; i < 10; ++i)
        wheel(list->viewport(), {0, -120});
    EXPECT_EQ(frames.size(), 1u) << "one frame timer for the whole burst";
    EXPECT_NEAR(glider.steps().pending().y(), -960, 1e-9);
    const int ran = runFrames();
    const std::vector<double> expected = glide({-60, -60, -60, -60, -60, -60, -60, -60, -60, -60});
    EXPECT_EQ(std::size_t(ran), expected.size());
    EXPECT_EQ(offsetOf(*list), -int(std::lround(sum(expected))));

    // Up again, with the glide's own 16 ms timer: back by one notch's glide.
    glider.setSchedule({});
    const int before = offsetOf(*list);
    wheel(list->viewport(), {0, 120});
    ASSERT_TRUE(quillmar::test::waitUntil([&] { return !glider.steps().running(); }, 2s));
    EXPECT_EQ(before - offsetOf(*list), int(std::lround(sum(glide({60})))));
}

TEST_F(GlideTest, AListAtItsEndHandsTheGlideToThePageAroundIt)
{
    ScrollPage page;
    page.resize(320, 400);
    Model rows(40);
    ListView *list = makeList(rows);
    list->setFixedHeight(200);
    page.addSection(list);
    auto *tall = new QWidget;
    tall->setFixedHeight(1600);
    page.addSection(tall);
    page.show();
    QTest::qWait(20);
    QScrollBar *bar = page.scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 400);
    list->scrollToBottom();

    // Down over the list at its end: the page moves, the list stays.
    const int listAt = offsetOf(*list);
    wheel(list->viewport(), {0, -120});
    runFrames();
    EXPECT_EQ(offsetOf(*list), listAt);
    EXPECT_EQ(bar->value(), int(std::lround(sum(glide({60})))));

    // Up over the list: the list, which can, moves.
    const int pageAt = bar->value();
    wheel(list->viewport(), {0, 120});
    runFrames();
    EXPECT_LT(offsetOf(*list), listAt);
    EXPECT_EQ(bar->value(), pageAt);

    // Over the page itself: its own rate (single step times the wheel lines).
    wheel(page.scrollArea()->viewport(), {0, -120});
    runFrames();
    const double rate = bar->singleStep() * QApplication::wheelScrollLines();
    EXPECT_EQ(bar->value(), pageAt + int(std::lround(sum(glide({rate})))));
}

TEST_F(GlideTest, AListDeletedMidGlideEndsIt)
{
    auto *list = makeList(model);
    list->resize(300, 400);
    list->show();
    wheel(list->viewport(), {0, -120});
    ASSERT_EQ(frames.size(), 1u);
    runFrames();
    wheel(list->viewport(), {0, -120});
    auto frame = std::move(frames.front());
    frames.pop_front();
    frame();
    delete list;
    EXPECT_LE(runFrames(), 1);
    EXPECT_FALSE(glider.steps().running());
    EXPECT_TRUE(frames.empty());
}

TEST(SmoothWheelBinding, InstallsOneGlideForTheApp)
{
    WheelGlide &first = SmoothWheelBinding::ensureInitialized();
    EXPECT_EQ(&SmoothWheelBinding::ensureInitialized(), &first);
    Model model(100);
    std::unique_ptr<ListView> list(makeList(model));
    list->resize(300, 400);
    list->show();
    QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &notch);
    EXPECT_TRUE(first.steps().running()) << "the app's filter took the notch";
    EXPECT_EQ(list->anchorOffset(), 0);
    qApp->removeEventFilter(&first); // the other tests scroll without it
    ASSERT_TRUE(quillmar::test::waitUntil([&] { return !first.steps().running(); }, 2s));
    EXPECT_EQ(list->anchorRow() * 40 + list->anchorOffset(), 96);
}

} // namespace
