// Placed links and polls: the placement one function gives the viewer and the editor, hits on the
// turned card only, the poll's shares and total, the bars growing and gliding, taps on answers,
// and the link chip's texts.
#include "screens/media/StoryWidgetView.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <numbers>

using namespace quillmar;

namespace {

// Counts may be shorter than the three options. The share cases count on that: {3, 1} leaves Water
// without an entry, and it has to read as 0%.
StoryWidget poll(QList<qint64> counts, std::optional<qint64> myVote = {})
{
    StoryWidget item;
    item.type = "poll";
    item.question = "Tea or coffee?";
    item.options = {"Tea", "Coffee", "Water"};
    item.counts = std::move(counts);
    item.myVote = myVote;
    return item;
}

StoryWidget link(QString url, QString label = {})
{
    StoryWidget item;
    item.type = "link";
    item.url = std::move(url);
    item.label = std::move(label);
    return item;
}

// Uses a 400 by 300 box with numbers that can be checked by hand. The card takes 0.72 of the box
// width, 288 pixels, so the scale is 288 over kPollWidth. Its centre is at 0.25 * 400 = 100 and
// 0.5 * 300 = 150.
TEST(StoryWidgets, PlacementScalesUniformlyAndTurnsClockwise)
{
    StoryWidget item = poll({});
    item.w = 0.72;
    item.x = 0.25;
    item.y = 0.5;
    const StoryPlacement place = placementOf(item, QSizeF(400, 300));
    EXPECT_DOUBLE_EQ(place.scale * StoryWidgetView::kPollWidth, 288);
    EXPECT_EQ(place.centre, QPointF(100, 150));
    // The transform starts from the card's own unscaled coordinates with the origin at its top
    // left, so the middle of the natural size has to land on the placed centre.
    EXPECT_NEAR(place.transform().map(QPointF(place.natural.width() / 2, place.natural.height() / 2)).x(), 100, 1e-9);
    // A quarter turn clockwise on screen (y down) takes the card's right edge to its bottom.
    item.angle = std::numbers::pi / 2;
    // The middle of the right edge ends straight below the centre, so x stays 100 and y exceeds
    // 150; an anticlockwise turn would put it above. Sine and cosine of a rounded pi / 2 are
    // inexact, hence the tolerance on x.
    const StoryPlacement turned = placementOf(item, QSizeF(400, 300));
    const QPointF right = turned.transform().map(QPointF(turned.natural.width(), turned.natural.height() / 2));
    EXPECT_NEAR(right.x(), 100, 1e-6);
    EXPECT_GT(right.y(), 150);
    EXPECT_DOUBLE_EQ(storyCardScale(link("https://a.example"), 0), 0) << "a box without width draws nothing";
}

TEST(StoryWidgets, APressHitsTheTurnedCardOnly)
{
    QWidget box;
    box.resize(400, 400);
    int opened = 0;
    StoryWidget item = link("https://example.com/menu");
    item.w = 0.5;
    item.angle = std::numbers::pi / 4;
    auto *placed = new PlacedStoryWidget(new StoryWidgetView(item, false, {}, [&] { ++opened; }), &box);
    // The placed widget covers the whole box, so its bounds alone would claim every press. What
    // the checks below see comes from the turned card's shape.
    placed->setGeometry(box.rect());
    box.show();
    // childAt() finds visible children only, so the box has to be on screen before it is asked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const StoryPlacement place = placed->placement();
    // The unturned box's corner lies outside the turned chip.
    const QPointF corner = place.centre + QPointF(place.natural.width() * place.scale / 2 - 2, -place.natural.height() * place.scale / 2 + 2);
    ASSERT_FALSE(place.hits(corner));
    EXPECT_NE(box.childAt(corner.toPoint()), placed) << "a press there falls through to what lies beneath";
    EXPECT_EQ(box.childAt(place.centre.toPoint()), placed);
    // mouseClick() delivers to the given widget without asking childAt(), so this checks that the
    // widget itself ignores a press off the card, apart from the lookup above.
    QTest::mouseClick(placed, Qt::LeftButton, {}, corner.toPoint());
    EXPECT_EQ(opened, 0);
    QTest::mouseClick(placed, Qt::LeftButton, {}, place.centre.toPoint());
    EXPECT_EQ(opened, 1);
}

TEST(StoryWidgets, SharesTotalsAndChipTexts)
{
    struct Case {
        QList<qint64> counts;
        QStringList shares;
        const char *total;
    };
    // Each share is rounded on its own, so three equal answers show 33% each and add up to 99.
    // With no votes the total is zero and the shares must still come out as 0%. The last case
    // covers the singular "1 vote".
    for (const Case &c : {Case{{3, 1}, {"75%", "25%", "0%"}, "4 votes"}, Case{{1, 1, 1}, {"33%", "33%", "33%"}, "3 votes"},
                          Case{{}, {"0%", "0%", "0%"}, "No votes yet"}, Case{{0, 1}, {"0%", "100%", "0%"}, "1 vote"}}) {
        const StoryWidget item = poll(c.counts);
        QStringList shares;
        for (int i = 0; i < 3; ++i)
            shares << StoryWidgetView::percentText(StoryWidgetView::fractionOf(item, i, true));
        EXPECT_EQ(shares, c.shares);
        EXPECT_EQ(StoryWidgetView::votesText(item.votes()), c.total);
    }
    // Hidden is kept apart from zero: nullopt means there is no share to show, while 0 is a real
    // share of 0%.
    EXPECT_EQ(StoryWidgetView::fractionOf(poll({3, 1}), 0, false), std::nullopt) << "hidden results have no shares";
    EXPECT_EQ(StoryWidgetView::percentText(0.125), "13%") << "half away from zero";
    EXPECT_EQ(StoryWidgetView::chipText(link("https://www.example.com/menu", "See the menu")), "SEE THE MENU");
    EXPECT_EQ(StoryWidgetView::chipText(link("https://www.example.com/menu")), "EXAMPLE.COM");
    EXPECT_EQ(StoryWidgetView::chipText(link("mailto:")), "MAILTO:");
    StoryWidget odd = link("https://example.com");
    odd.type = "sticker";
    EXPECT_EQ(StoryWidgetView::naturalSize(odd).height(), StoryWidgetView::naturalSize(link("https://example.com")).height())
        << "any other kind is a link chip";
}

TEST(StoryWidgets, BarsGrowThenGlideAndAnswersTakeTaps)
{
    QList<int> votes;
    StoryWidgetView view(poll({3, 1}), false, [&](int i) { votes << i; });
    // Taps below use the view's own coordinates, so it is given its preferred size rather than a
    // default one.
    view.resize(view.sizeHint());
    EXPECT_EQ(view.bars(), (QList<double>{0, 0, 0}));
    view.setShowResults(true);
    QTest::qWait(StoryWidgetView::kBarMs / 3);
    EXPECT_GT(view.bars()[0], 0);
    EXPECT_LT(view.bars()[0], 0.75) << "the bar grows toward its share";
    // Together with the first wait this makes four thirds of kBarMs, which is past the end of the
    // animation, so the exact share can be compared.
    QTest::qWait(StoryWidgetView::kBarMs);
    EXPECT_DOUBLE_EQ(view.bars()[0], 0.75);
    // Answer 0 drops from 3/4 to 1/4 and answer 1 rises the other way. A bar restarted from zero
    // would stay at or below 0.25 on its way, so the lower bound below tells a glide from a fresh
    // growth.
    view.setItem(poll({1, 3}, 1));
    QTest::qWait(StoryWidgetView::kBarMs / 3);
    EXPECT_LT(view.bars()[0], 0.75);
    EXPECT_GT(view.bars()[0], 0.25) << "it glides from the old share";
    QTest::qWait(StoryWidgetView::kBarMs);
    EXPECT_DOUBLE_EQ(view.bars()[1], 0.75);

    // Rows answer anywhere on them; the gaps and the question do not.
    const int first = view.answerAt(QPointF(140, 0)) ;
    EXPECT_EQ(first, -1);
    // Walks down to the first pixel of row 0 instead of assuming the height of the question above
    // it. Reaching 400 means no row was found.
    double y = 0;
    while (view.answerAt(QPointF(30, y)) != 0 && y < 400)
        ++y;
    ASSERT_LT(y, 400);
    // Rows repeat every 48 pixels, 40 of row and 8 of gap. So y + 5 is in row 0, y + 53 is 5
    // pixels into row 1 at another x, and y + 44 falls in the gap and adds no vote. Row 1 is
    // already the viewer's own vote, yet its tap is still reported.
    view.tapAt(QPointF(30, y + 5));
    view.tapAt(QPointF(250, y + 5 + 48));
    view.tapAt(QPointF(30, y + 44)); // the 8 between rows
    EXPECT_EQ(votes, (QList<int>{0, 1}));
    StoryWidgetView still(poll({3, 1}), true);
    still.tapAt(QPointF(30, y + 5));
    EXPECT_TRUE(still.testAttribute(Qt::WA_TransparentForMouseEvents)) << "without actions it takes no input";
}

} // namespace
