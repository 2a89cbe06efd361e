// The message menu: where its pill and card go (one table over the bubble's place, the window and
// the rows), its seven animation values against the Bézier curves they are named after, and the
// overlay's answers to taps.
#include "screens/chat/menu/MessageMenu.h"
#include "ui/Menu.h"
#include "theme/MotionCurves.h"
#include "ui/Navigator.h"

#include "support/FakeHaptics.h"
#include "support/RunTask.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Builds one group of n rows whose first and last fields hold the same text, so a test can look a
// row up by that text. The prefix keeps groups apart: rows(2, "a") gives a0 and a1.
QList<MessageMenuItem> rows(int n, const QString &prefix = QStringLiteral("r"))
{
    QList<MessageMenuItem> out;
    for (int i = 0; i < n; ++i)
        out.append({prefix + QString::number(i), QStringLiteral("reply"), prefix + QString::number(i)});
    return out;
}

const QStringList kThree = {QStringLiteral("👍"), QStringLiteral("🔥"), QStringLiteral("😂")};

// One row of the placement table. The fields up to rowCount feed the layout, and the rest is what
// must come back, in window coordinates.
struct PlaceCase {
    const char *what;
    QSizeF window;
    QRectF bubble;
    // Empty means no list bounds, so the bubble's whole rectangle is the anchor.
    std::optional<QRectF> area;
    // Read twice: as layout input, and by the drawing-order check, because a menu placed at the
    // pointer keeps the pill on top even when it grows from a bottom corner.
    std::optional<QPointF> at;
    bool mine;
    QStringList reactions;
    int rowCount;
    // Expected: the pill's and the card's left and top (pill -1: none), the card's height, whether
    // the card scrolls, and the growing corner.
    double pillX, pillY, cardX, cardY, cardH;
    bool scrolls;
    Qt::Corner grows;
};

} // namespace

TEST(MessageMenuLayout, PlacesPillAndCardByTheBubbleAndTheRoom)
{
    // With a 50 high pill and a gap of 6, five rows need 50 + 6 + 242 = 298. In the 400 high
    // window that fits neither below nor above a bubble spanning 150 to 250, and in the 300 high
    // one it exceeds even the 284 left between margins of 8.
    const QSizeF big(480, 760), small(480, 400), tiny(480, 300);
    const QRectF list(0, 56, 480, 600);
    // 3 reactions: a pill 144 wide; a card 264 wide; 3 rows stand 150 high, 5 rows 242.
    const PlaceCase cases[] = {
        {"below, others'", big, {20, 100, 200, 60}, list, {}, false, kThree, 3, 20, 168, 44, 224, 150, false, Qt::TopLeftCorner},
        {"below, own: hugs the right edge", big, {260, 100, 200, 60}, list, {}, true, kThree, 3, 316, 168, 196, 224, 150, false, Qt::TopRightCorner},
        {"above: card, then the pill between card and bubble", big, {20, 600, 200, 60}, list, {}, false, kThree, 3, 20, 542, 44, 386, 150, false, Qt::BottomLeftCorner},
        {"above, own", big, {260, 600, 200, 60}, list, {}, true, kThree, 3, 316, 542, 196, 386, 150, false, Qt::BottomRightCorner},
        {"no reactions: the card 8 below", big, {20, 100, 200, 60}, list, {}, false, {}, 3, -1, -1, 44, 168, 150, false, Qt::TopLeftCorner},
        {"no reactions, above: 8 above", big, {20, 600, 200, 60}, list, {}, false, {}, 3, -1, -1, 44, 442, 150, false, Qt::BottomLeftCorner},
        {"neither, no pointer: from the bubble's top", small, {20, 150, 200, 100}, {}, {}, false, kThree, 5, 20, 94, 44, 150, 242, false, Qt::TopLeftCorner},
        {"neither, pointer with room below: starts there", small, {20, 150, 200, 100}, {}, QPointF(100, 60), false, kThree, 5, 20, 60, 44, 116, 242, false, Qt::TopLeftCorner},
        {"neither, pointer near the bottom: ends there", small, {20, 150, 200, 100}, {}, QPointF(100, 380), false, kThree, 5, 20, 82, 44, 138, 242, false, Qt::BottomLeftCorner},
        {"small window: the card is cut to B - T - P and scrolls", tiny, {20, 120, 200, 60}, {}, {}, false, kThree, 5, 20, 8, 44, 64, 228, true, Qt::TopLeftCorner},
        // Scrolled out at the top: the visible part (from the list's top at 56) anchors the menu.
        {"bubble partly scrolled out", big, {20, 0, 200, 600}, list, {}, false, kThree, 3, 20, 56, 44, 112, 150, false, Qt::TopLeftCorner},
        {"bubble wholly outside the list: its own rectangle", big, {20, 700, 200, 40}, list, {}, false, kThree, 3, 20, 642, 44, 486, 150, false, Qt::BottomLeftCorner},
    };
    for (const PlaceCase &c : cases) {
        MessageMenuInputs inputs;
        inputs.area = c.area;
        inputs.at = c.at;
        inputs.bubbleRect = c.bubble;
        inputs.mine = c.mine;
        inputs.groups = {rows(c.rowCount)};
        inputs.reactions = c.reactions;
        const MenuLayout layout = layoutMessageMenu(inputs, c.window);
        const std::optional<MenuPiece> pill = layout.piece(MenuPiece::Kind::pill);
        const std::optional<MenuPiece> card = layout.piece(MenuPiece::Kind::card);
        // Stops the whole test rather than this row alone, since the optional is dereferenced
        // right below.
        ASSERT_TRUE(card) << c.what;
        EXPECT_EQ(card->rect.topLeft(), QPointF(c.cardX, c.cardY)) << c.what;
        EXPECT_EQ(card->rect.width(), 264) << c.what;
        EXPECT_EQ(layout.cardHeight, c.cardH) << c.what;
        EXPECT_EQ(layout.cardScrolls, c.scrolls) << c.what;
        EXPECT_EQ(card->grows, c.grows) << c.what;
        // A negative pillX marks a row without reactions: the card must then be the only piece,
        // and the pill checks are skipped.
        if (c.pillX < 0) {
            EXPECT_FALSE(pill) << c.what;
            EXPECT_EQ(layout.pieces.size(), 1) << c.what;
            continue;
        }
        ASSERT_TRUE(pill) << c.what;
        EXPECT_EQ(pill->rect.topLeft(), QPointF(c.pillX, c.pillY)) << c.what;
        EXPECT_EQ(pill->rect.height(), 50) << c.what;
        EXPECT_EQ(pill->grows, c.grows) << c.what;
        // Drawn in list order: the pill first below, the card first above.
        const bool above = c.grows == Qt::BottomLeftCorner || c.grows == Qt::BottomRightCorner;
        EXPECT_EQ(layout.pieces.first().kind, above && !c.at ? MenuPiece::Kind::card : MenuPiece::Kind::pill) << c.what;
    }
}

// A toy that anchors to the whole bubble rectangle puts the menu of a row scrolled out at the top
// over the header (y 8), not at the list's top edge where the row's visible part begins.
TEST(MessageMenuLayout, TheWholeBubbleAsAnchorFailsAPartlyScrolledRow)
{
    MessageMenuInputs inputs;
    inputs.bubbleRect = QRectF(20, 0, 200, 600);
    inputs.groups = {rows(3)};
    inputs.reactions = kThree;
    // The menu needs 206, which fits neither under a bubble ending at 600 nor above one starting
    // at 0, so it starts from the anchor's top. That is 0 here, moved down to the margin of 8.
    const MenuLayout toy = layoutMessageMenu(inputs, QSizeF(480, 760)); // no area: the whole rectangle
    inputs.area = QRectF(0, 56, 480, 600);
    const MenuLayout real = layoutMessageMenu(inputs, QSizeF(480, 760));
    EXPECT_EQ(toy.piece(MenuPiece::Kind::pill)->rect.top(), 8);
    EXPECT_EQ(real.piece(MenuPiece::Kind::pill)->rect.top(), 56);
}

TEST(MessageMenuLayout, PillWidthCardHeightAndSeparators)
{
    // Each emoji takes 44 and the pill adds 12, with All emoji counting as one more: 8 * 44 + 12 =
    // 364, and three emoji alone give 144. The upper limit is the window less 16 and the lower is
    // 120, which wins when the two conflict.
    EXPECT_EQ(reactionsWidth(7, true, 480), 364) << "seven emoji and All emoji";
    EXPECT_EQ(reactionsWidth(7, true, 300), 284) << "the window less 16";
    EXPECT_EQ(reactionsWidth(1, false, 480), 120) << "never narrower than 120";
    EXPECT_EQ(reactionsWidth(3, false, 100), 120) << "below 136 the least width wins";

    // A row is 46 high, a separator 9, and the card's two ends take 12 together, which also
    // remains when there are no rows at all.
    EXPECT_EQ(naturalCardHeight({rows(2), {}, rows(1)}), 46 * 3 + 9 + 12) << "an empty group makes no separator";
    EXPECT_EQ(naturalCardHeight({{}, rows(1), {}}), 46 + 12) << "one group, none";
    EXPECT_EQ(naturalCardHeight({}), 12);

    MessageMenuInputs inputs;
    inputs.bubbleRect = QRectF(20, 100, 200, 60);
    inputs.groups = {rows(2, "a"), {}, rows(1, "c")};
    // The answer callback is left empty because this test only measures and never taps.
    MessageMenu menu(inputs, {});
    menu.resize(480, 760);
    // The card's rows: two groups make one 9-high band between them, and the empty one none.
    const QStringList ids{"a0", "a1", "c0"};
    ASSERT_EQ(int(menu.card()->items().size()), int(ids.size()));
    for (const QString &id : ids)
        EXPECT_FALSE(menu.rowRect(id).isEmpty()) << id.toStdString();
    const QRect a1 = menu.rowRect("a1");
    EXPECT_EQ(menu.rowRect("a0").top() - menu.card()->y(), 6) << "the card's end above the first row";
    // Adds top and height because QRect::bottom() is one less than that sum, which would make the
    // gap 10.
    EXPECT_EQ(menu.rowRect("c0").top() - (a1.top() + a1.height()), 9);
    EXPECT_EQ(menu.card()->sizeHint().height(), int(naturalCardHeight(inputs.groups)));
}

namespace {

// A cubic Bézier easing from (0,0) to (1,1) with control points (x1,y1), (x2,y2), solved for x by
// bisection: the definition the theme's curves must follow.
double bezier(double x1, double y1, double x2, double y2, double x)
{
    // One coordinate of the curve at parameter s; the end points 0 and 1 reduce the general cubic
    // to these three terms.
    auto coord = [](double a, double b, double s) { return 3 * a * s * (1 - s) * (1 - s) + 3 * b * s * s * (1 - s) + s * s * s; };
    double lo = 0, hi = 1;
    // Halving works because x rises steadily with s while both x control points lie within 0 to 1,
    // as they do for the curves below. Sixty halvings leave an interval of about 1e-18.
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (coord(x1, x2, mid) < x ? lo : hi) = mid;
    }
    // The parameter found for x gives the eased value as the y coordinate.
    return coord(y1, y2, (lo + hi) / 2);
}

double decelerate(double x) { return bezier(0.05, 0.7, 0.1, 1, x); }
double accelerate(double x) { return bezier(0.3, 0, 0.8, 0.15, x); }
double outCubic(double x) { return bezier(0.215, 0.61, 0.355, 1, x); }
double out(double x) { return bezier(0, 0, 0.58, 1, x); }
double in(double x) { return bezier(0.42, 0, 1, 1, x); }

} // namespace

TEST(MessageMenuMotion, SevenValuesOpeningAndClosing)
{
    constexpr double kTolerance = 0.01;
    for (double t : {0.0, 0.06, 0.1, 0.25, 0.4, 0.5, 0.56, 0.75, 0.9, 1.0}) {
        const MenuMotion open = MenuMotion::at(t, false);
        // The pop waits for the first 12% and then runs its curve over the remaining 88%: at t =
        // 0.56 it has reached outCubic(0.5). The samples 0.06 and 0.1 fall inside the wait.
        const double pop = t <= 0.12 ? 0 : outCubic((t - 0.12) / 0.88);
        EXPECT_NEAR(open.curve, decelerate(t), kTolerance) << t;
        EXPECT_NEAR(open.settle, outCubic(t), kTolerance) << t;
        // The fade is finished at half time, so t = 0.25 is already out(0.5).
        EXPECT_NEAR(open.fade, t >= 0.5 ? 1 : out(t / 0.5), kTolerance) << t;
        EXPECT_NEAR(open.pop, pop, kTolerance) << t;
        EXPECT_NEAR(open.scale, 0.94 + 0.06 * outCubic(t), kTolerance) << t;
        EXPECT_NEAR(open.emoji, 0.4 + 0.6 * pop, kTolerance) << t;
        EXPECT_EQ(open.bubble, 1.0);

        // Here t still means how far open the menu is, so closing runs it from 1 down to 0. The
        // pop has no wait in this direction, and the fade uses the full range instead of the first
        // half.
        const MenuMotion close = MenuMotion::at(t, true);
        EXPECT_NEAR(close.curve, accelerate(t), kTolerance) << t;
        EXPECT_NEAR(close.settle, accelerate(t), kTolerance) << t;
        EXPECT_NEAR(close.fade, in(t), kTolerance) << t;
        EXPECT_NEAR(close.pop, accelerate(t), kTolerance) << t;
        EXPECT_NEAR(close.scale, 0.94 + 0.06 * accelerate(t), kTolerance) << t;
        EXPECT_NEAR(close.emoji, 0.4 + 0.6 * accelerate(t), kTolerance) << t;
    }
    // The interval rule: 0 up to a, 1 from b, the curve in between.
    const QEasingCurve linear(QEasingCurve::Linear);
    EXPECT_EQ(theme::motion::interval(linear, 0.2, 0.6, 0.1), 0);
    EXPECT_EQ(theme::motion::interval(linear, 0.2, 0.6, 0.7), 1);
    // 0.3 lies a quarter of the way from 0.2 to 0.6. The tolerance covers decimals that binary
    // floating point cannot hold exactly.
    EXPECT_NEAR(theme::motion::interval(linear, 0.2, 0.6, 0.3), 0.25, 1e-9);
}

TEST(MessageMenuOverlay, TapsOnTheBackdropOrBubbleAnswerNothingAndRowsTheirId)
{
    HapticsScope haptics;
    struct Case {
        const char *what;
        // A function rather than a point, because row and emoji positions are known only once the
        // menu has been laid out.
        std::function<QPoint(MessageMenu &)> where;
        std::optional<QString> answer;
        int clicks;
    };
    // The pill covers x 20 to 164 and y 168 to 218, the card x 44 to 308 and y 224 to 374. So
    // (400, 700) misses both, and (120, 130) lies within the bubble's rectangle.
    const Case cases[] = {
        {"the backdrop", [](MessageMenu &) { return QPoint(400, 700); }, std::nullopt, 0},
        {"the bubble's picture", [](MessageMenu &) { return QPoint(120, 130); }, std::nullopt, 0},
        {"a row", [](MessageMenu &menu) {
             return menu.rowRect("r1").center();
         }, QStringLiteral("r1"), 1},
        {"an emoji of the pill", [](MessageMenu &menu) {
             QWidget *row = menu.pill()->row();
             return row->mapTo(&menu, QPoint(6 + 18, row->height() / 2));
         }, QStringLiteral("react:👍"), 1},
    };
    for (const Case &c : cases) {
        QPixmap bubble(200, 60);
        bubble.fill(Qt::blue);
        MessageMenuInputs inputs;
        inputs.bubble = bubble;
        inputs.bubbleRect = QRectF(20, 100, 200, 60);
        inputs.groups = {rows(3)};
        inputs.reactions = kThree;
        // Declared before the menu, whose callback holds a reference to it, so it is destroyed
        // after the menu.
        std::vector<std::optional<QString>> answers;
        MessageMenu menu(inputs, [&](std::optional<QString> answer) { answers.push_back(answer); });
        menu.resize(480, 760);
        menu.setProgress(1, false);
        menu.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        // The counter carries over between cases, so the check uses the difference.
        const int before = haptics.fake->clicks;
        const QPoint at = c.where(menu);
        // childAt gives null where no child lies, and the menu itself then takes the click. The
        // event goes straight to the chosen widget, so the point is converted to that widget's own
        // coordinates.
        QWidget *target = menu.childAt(at) ? menu.childAt(at) : &menu;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&menu, at));
        // Exactly one answer: a tap reported twice fails as surely as one not reported.
        ASSERT_EQ(answers.size(), 1u) << c.what;
        EXPECT_EQ(answers[0], c.answer) << c.what;
        EXPECT_EQ(haptics.fake->clicks - before, c.clicks) << c.what;
    }
}

TEST(MessageMenuOverlay, EscapeClosesByTheReverseCurvesThenAnswersNothing)
{
    QWidget window;
    window.resize(480, 760);
    auto *navigator = new ui::Navigator(&window);
    navigator->setGeometry(window.rect());
    auto *home = new QWidget;
    navigator->push(home, {.name = "home"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MessageMenuInputs inputs;
    inputs.bubbleRect = QRectF(20, 100, 200, 60);
    inputs.groups = {rows(3)};
    // The outer optional tells whether the coroutine has finished, the inner one whether a row was
    // chosen.
    std::optional<std::optional<QString>> answer;
    // Captures nothing and takes the inputs by value, so they live in the coroutine's frame across
    // the wait. The answer is a reference and must outlive the task.
    auto open = [](QWidget *context, MessageMenuInputs inputs, std::optional<std::optional<QString>> &answer) -> QCoro::Task<> {
        answer = co_await openMessageMenu(context, inputs);
    };
    QCoro::Task<> running = open(home, inputs, answer);
    MessageMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        menu = window.findChild<MessageMenu *>();
        // Waits for the opening to finish; otherwise a curve value below 0.999 later on could
        // belong to the opening instead of the closing.
        return menu && menu->motion().curve >= 0.999;
    }, 2s));
    QTest::keyClick(navigator, Qt::Key_Escape);
    EXPECT_FALSE(answer.has_value()) << "not at once";
    // A value strictly between the ends proves that the menu is moving back and has not simply
    // vanished.
    ASSERT_TRUE(waitUntil([&] { return menu->closing() && menu->motion().curve < 0.999 && menu->motion().curve > 0; }, 1s))
        << "the pieces go back along the reverse curves";
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 2s));
    EXPECT_EQ(*answer, std::nullopt);
}
