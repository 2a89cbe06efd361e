// The sticker tab's states over the chat store, and the reaction sheet.
#include "PanelFixture.h"

#include "screens/emoji/EmojiGrid.h"
#include "screens/emoji/PickReaction.h"
#include "screens/emoji/StickerPanel.h"
#include "util/Detached.h"
#include "ui/Navigator.h"

#include <QTest>

using namespace quillmar;
using namespace quillmar::emoji;
using namespace quillmar::test;

namespace {

// Drives the sticker panel through its states by answering its request for the sets from a fake
// service, then checks what clicks and swipes report. setJson numbers stickers by set and position
// (id * 100 + i), so a pick tells exactly which cell was hit. makePanel ties the panel's two
// callbacks to `picked` and `managed`, and requests are counted to tell a redraw from a new load.
// The reaction sheet is tested apart, on a page inside a navigator.
QJsonObject setJson(qint64 id, const QString &title, int stickers)
{
    QJsonArray list;
    for (int i = 0; i < stickers; ++i)
        list.append(QJsonObject{{"id", id * 100 + i}, {"set_id", id}, {"emoji", "😺"}, {"url", "/v1/media/s"}});
    return {{"id", id}, {"name", "n"}, {"title", title}, {"stickers", list}};
}

class StickerPanelTest : public PanelFixture {
protected:
    // Both callbacks capture the fixture, so the panel must not outlive it; each test holds the
    // panel in a local pointer.
    std::unique_ptr<StickerPanel> makePanel()
    {
        auto panel = std::make_unique<StickerPanel>(
            store, nullptr, [this](const StickerInfo &s) { picked << s.id; }, [this] { ++managed; });
        panel->resize(360, 330);
        panel->show();
        return panel;
    }
    int setRequests() const { return int(service.requestsTo("/v1/stickers/sets").size()); }
    QList<qint64> picked;
    int managed = 0;
};

} // namespace

TEST_F(StickerPanelTest, LoadingThenSetsWithAnEmptyOneAndAPick)
{
    FakeService::Answer later;
    // Keeps the answer instead of calling it, which holds the request open and the panel in
    // Loading until the test replies.
    service.otherwise([&](const FakeRequest &, FakeService::Answer answer) { later = std::move(answer); });
    auto panel = makePanel();
    ASSERT_TRUE(waitUntil([&] { return bool(later); }));
    EXPECT_EQ(panel->state(), StickerPanel::State::Loading);
    // Repainting asks nothing more.
    for (int i = 0; i < 100; ++i)
        panel->repaint();
    later(FakeReply::json(QJsonArray{setJson(1, "Cats", 7), setJson(2, "Empty", 0)}));
    ASSERT_TRUE(waitUntil([&] { return panel->state() == StickerPanel::State::Sets; }));
    EXPECT_EQ(setRequests(), 1);
    EXPECT_EQ(panel->sets().size(), 2);
    // Set 1 has seven stickers with the ids 100 to 106, so index 6, the last one, must report 106.
    QTest::mouseClick(panel.get(), Qt::LeftButton, {}, panel->stickerCentre(6).toPoint());
    EXPECT_EQ(picked, QList<qint64>{106});

    QTest::mouseClick(panel.get(), Qt::LeftButton, {}, panel->tabRect(1).center().toPoint());
    EXPECT_EQ(panel->current(), 1);
    EXPECT_EQ(panel->pageText(), QString::fromUtf8("“Empty” has no stickers yet."));

    auto *manage = panel->findChild<QWidget *>("sticker-manage");
    ASSERT_NE(manage, nullptr);
    QTest::mouseClick(manage, Qt::LeftButton);
    EXPECT_EQ(managed, 1);
}

TEST_F(StickerPanelTest, AFailureShowsUntilThePanelIsShownAgain)
{
    // The first request takes this one-time failure; the standing reply below serves the second.
    service.once("GET", "/v1/stickers/sets", FakeReply::error(500, "boom"));
    service.on("GET", "/v1/stickers/sets", FakeReply::json(QJsonArray{setJson(1, "Cats", 1)}));
    auto panel = makePanel();
    ASSERT_TRUE(waitUntil([&] { return panel->state() == StickerPanel::State::Failed; }));
    EXPECT_EQ(panel->pageText(), StickerPanel::kFailed);
    // Leaves time for an unwanted retry to show up in the request count.
    QTest::qWait(50);
    EXPECT_EQ(setRequests(), 1);

    panel->hide();
    panel->show();
    ASSERT_TRUE(waitUntil([&] { return panel->state() == StickerPanel::State::Sets; }));
    EXPECT_EQ(setRequests(), 2);
    // Held sets changing in the store redraw the panel without a request.
    run(store.loadStickerSets(true));
    EXPECT_EQ(panel->sets().size(), 1);
}

TEST_F(StickerPanelTest, PickReactionAnswersAnEmojiOrNothing)
{
    ui::Navigator navigator;
    navigator.resize(400, 700);
    auto *page = new QWidget;
    navigator.push(page);
    navigator.show();

    // The outer optional is empty until the coroutine ends, the inner one when the sheet closed
    // without a choice. This keeps "no answer yet" apart from "answered with nothing".
    std::optional<std::optional<QString>> answer;
    // The coroutine reaches its captures through this lambda object, so `ask` has to live until
    // the coroutine has finished. Calling a temporary lambda would leave them dangling.
    auto ask = [&]() -> QCoro::Task<> { answer = co_await pickReaction(page); };
    auto findGrid = [&] { return navigator.findChild<EmojiGrid *>(); };

    startDetached(ask(), "test");
    ASSERT_TRUE(waitUntil([&] { return findGrid() && !findGrid()->loading() && !navigator.isTransitioning(); }));
    EmojiGrid *grid = findGrid();
    // 55 percent of the navigator's height of 700, which is 385.
    EXPECT_EQ(grid->height(), int(700 * 0.55));
    QTest::mouseClick(grid->body().viewport(), Qt::LeftButton, {}, grid->cellCentre(0, 3).toPoint());
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::optional<QString>("s3"));
    EXPECT_EQ(EmojiRecents::list().first(), QStringLiteral("s3"));

    // Without this the first answer would satisfy the last wait at once.
    answer.reset();
    startDetached(ask(), "test");
    ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 2 && !navigator.isTransitioning(); }));
    // Leaves the sheet without a value, so the coroutine ends with the inner optional empty.
    navigator.pop();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(StickerPanelTest, ASidewaysSwipeOverThePageTurnsToTheNextOrThePreviousSet)
{
    service.on("GET", "/v1/stickers/sets",
               FakeReply::json(QJsonArray{setJson(1, "Cats", 7), setJson(2, "Dogs", 3), setJson(3, "Birds", 2)}));
    auto panel = makePanel();
    ASSERT_TRUE(waitUntil([&] { return panel->state() == StickerPanel::State::Sets; }));
    auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(panel.get(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            // Moves in quarters of the way: a drag of 100 to the left passes 25, 50, 75 and 100.
            // The event names no button as its cause but the left one as held, as Qt does for
            // moves during a drag.
            const QPointF at = QPointF(from) + QPointF(to - from) * step / 4.0;
            QMouseEvent move(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(panel.get(), &move);
        }
        QTest::mouseRelease(panel.get(), Qt::LeftButton, {}, to);
    };
    const QPoint start = panel->stickerCentre(2).toPoint();
    drag(start, start - QPoint(100, 0));
    EXPECT_EQ(panel->current(), 1) << "leftwards: the next set";
    drag(start, start - QPoint(100, 0));
    EXPECT_EQ(panel->current(), 2);
    drag(start, start - QPoint(100, 0));
    EXPECT_EQ(panel->current(), 2) << "nothing after the last";
    drag(start, start + QPoint(100, 0));
    EXPECT_EQ(panel->current(), 1) << "rightwards: the previous set";
    // A short sideways drag turns nothing and picks nothing.
    drag(start, start - QPoint(30, 0));
    EXPECT_EQ(panel->current(), 1);
    // Covers all the drags above: each began where the first set has a sticker, yet none counted
    // as a click.
    EXPECT_TRUE(picked.isEmpty());
    // A touchpad's sideways swipe.
    QWheelEvent wheel(QPointF(start), panel->mapToGlobal(QPointF(start)), QPoint(), QPoint(-120, 0), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The pixel delta is empty and the angle delta is -120 sideways, so the turn from set 1 to set
    // 2 rests on the angle alone.
    QCoreApplication::sendEvent(panel.get(), &wheel);
    EXPECT_EQ(panel->current(), 2);
}
