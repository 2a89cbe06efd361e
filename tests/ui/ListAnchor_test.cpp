// The list anchored at the bottom, as a chat uses it: rows found again by key, older pages merged
// above and arrivals below without moving what is on screen, heights kept by key across a reset,
// removed and resized anchors, the build-ahead, bounded distances and animated scrolls.
#include "ui/ListView.h"

#include "support/RunTask.h"

#include <QAbstractListModel>
#include <QTest>

#include <map>
#include <set>

using namespace quillmar::ui;

namespace {

constexpr int KeyRole = Qt::UserRole + 1;

// A toy chat: messages by seq, 12 to a day, shown oldest first with a day chip above each day's
// oldest loaded message. Rows are "m:<seq>" or "d:<day>"; a message is 30 px plus 20 px for every
// third seq, a chip 24 px, and a message's height can be changed by hand.
class ToyChat : public QAbstractListModel {
public:
    std::vector<QString> keys;
    std::map<QString, int> heights; // overrides

    static int dayOf(int seq) { return seq / 12; }
    static QString messageKey(int seq) { return "m:" + QString::number(seq); }
    static QString chipKey(int day) { return "d:" + QString::number(day); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(keys.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(keys.size()))
            return {};
        if (role == KeyRole || role == Qt::DisplayRole)
            return keys[std::size_t(index.row())];
        return {};
    }
    int heightOf(const QString &key) const
    {
        if (auto it = heights.find(key); it != heights.end())
            return it->second;
        if (key.startsWith("d:"))
            return 24;
        return key.mid(2).toInt() % 3 == 0 ? 50 : 30;
    }
    int firstSeq() const { return keys.size() > 1 ? keys[1].mid(2).toInt() : -1; }
    int lastSeq() const { return keys.empty() ? -1 : keys.back().mid(2).toInt(); }

    // The rows of seqs [from, to], chips included.
    static std::vector<QString> rowsOf(int from, int to)
    {
        std::vector<QString> rows;
        for (int seq = from; seq <= to; ++seq) {
            if (seq == from || dayOf(seq) != dayOf(seq - 1))
                rows.push_back(chipKey(dayOf(seq)));
            rows.push_back(messageKey(seq));
        }
        return rows;
    }
    void load(int from, int to) { reload(rowsOf(from, to)); }
    void reload(std::vector<QString> rows)
    {
        beginResetModel();
        keys = std::move(rows);
        endResetModel();
    }
    // An older page merged above. When it ends on the day shown first, that day's chip leaves
    // its place and comes back above the page, as the message list reports it.
    void prependOlder(int count)
    {
        const int first = firstSeq();
        const int from = std::max(0, first - count);
        if (from >= first)
            return;
        std::vector<QString> page = rowsOf(from, first - 1);
        if (dayOf(first - 1) == dayOf(first)) {
            beginRemoveRows({}, 0, 0);
            keys.erase(keys.begin());
            endRemoveRows();
        }
        beginInsertRows({}, 0, int(page.size()) - 1);
        keys.insert(keys.begin(), page.begin(), page.end());
        endInsertRows();
    }
    void append(int seq)
    {
        std::vector<QString> rows;
        if (dayOf(seq) != dayOf(lastSeq()))
            rows.push_back(chipKey(dayOf(seq)));
        rows.push_back(messageKey(seq));
        beginInsertRows({}, int(keys.size()), int(keys.size() + rows.size()) - 1);
        keys.insert(keys.end(), rows.begin(), rows.end());
        endInsertRows();
    }
    int rowOf(const QString &key) const
    {
        auto it = std::find(keys.begin(), keys.end(), key);
        return it == keys.end() ? -1 : int(it - keys.begin());
    }
    void resize(const QString &key, int height)
    {
        heights[key] = height;
        const int row = rowOf(key);
        emit dataChanged(index(row), index(row));
    }
    void remove(const QString &key)
    {
        const int row = rowOf(key);
        beginRemoveRows({}, row, row);
        keys.erase(keys.begin() + row);
        endRemoveRows();
    }
};

class ToyDelegate : public ListRowDelegate {
public:
    explicit ToyDelegate(const ToyChat &chat) : chat(chat) {}
    const ToyChat &chat;
    mutable std::set<QString> measured;
    int rowHeight(const QModelIndex &index, int) const override
    {
        const QString key = index.data(KeyRole).toString();
        measured.insert(key);
        return chat.heightOf(key);
    }
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ListRowState &) const override
    {
        painter.drawText(rect, index.data(KeyRole).toString());
    }
};

struct Fixture {
    ToyChat chat;
    ListView view;
    ToyDelegate *delegate = new ToyDelegate(chat);
    Fixture(int from, int to)
    {
        chat.keys = ToyChat::rowsOf(from, to);
        view.setAnchorEdge(ListView::AnchorEdge::Bottom);
        view.setKeyRole(KeyRole);
        view.setStickToEnd(true);
        view.setDelegate(std::unique_ptr<ListRowDelegate>(delegate));
        view.resize(320, 600);
        view.setModel(&chat);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.viewport()->repaint();
    }
    int viewportHeight() const { return view.viewport()->height(); }
    // The tops of the rows on screen, by key.
    std::map<QString, int> onScreen() const
    {
        std::map<QString, int> tops;
        for (int row : view.visibleRows())
            tops[view.rowKey(row)] = view.visualRect(row).top();
        return tops;
    }
    int topOf(const QString &key) const { return view.rowRect(chat.rowOf(key)).top(); }
    bool lastRowAtBottom() const
    {
        const QRect last = view.visualRect(chat.rowCount() - 1);
        return last.isValid() && last.bottom() + 1 == viewportHeight();
    }
};

// Every row still on screen stands where it stood (chips that moved with their day excepted).
void expectSamePixels(const std::map<QString, int> &before, const Fixture &f, const char *when)
{
    for (const auto &[key, top] : before) {
        const int row = f.chat.rowOf(key);
        if (key.startsWith("d:") && (row < 0 || f.topOf(key) != top))
            continue; // a chip that moved up with its day
        ASSERT_GE(row, 0) << qPrintable(key) << " " << when;
        EXPECT_EQ(f.topOf(key), top) << qPrintable(key) << " " << when;
    }
}

} // namespace

TEST(ListAnchor, PagingAThousandMessagesAndArrivalsWhileScrolledUpKeepTheRowsPixels)
{
    Fixture f(950, 999);
    EXPECT_TRUE(f.lastRowAtBottom()) << "a chat opens at its end";
    f.view.scrollByPixels(-300);
    ASSERT_FALSE(f.view.atBottom());
    const QString anchor = f.view.endAnchorKey();
    const int anchorTop = f.topOf(anchor);
    auto before = f.onScreen();

    // 19 older pages of 50, each merged above.
    while (f.chat.firstSeq() > 0) {
        f.chat.prependOlder(50);
        f.view.viewport()->repaint();
        ASSERT_EQ(f.topOf(anchor), anchorTop) << "after paging to " << f.chat.firstSeq();
        expectSamePixels(before, f, "paging");
    }
    EXPECT_EQ(f.chat.firstSeq(), 0);
    EXPECT_LT(f.delegate->measured.size(), 200u) << "paging measures no page it does not show";

    // 20 arrivals below the screen.
    for (int seq = 1000; seq < 1020; ++seq)
        f.chat.append(seq);
    EXPECT_EQ(f.topOf(anchor), anchorTop);
    expectSamePixels(before, f, "arrivals");
    EXPECT_EQ(f.view.endAnchorKey(), anchor);

    // At the end, arrivals stay in view.
    f.view.scrollToBottom();
    for (int seq = 1020; seq < 1030; ++seq) {
        f.chat.append(seq);
        EXPECT_TRUE(f.lastRowAtBottom()) << seq;
    }
}

TEST(ListAnchor, ADayChipMovesUpWithItsDaysOlderPageAndNothingElseMoves)
{
    // Day 80 is seqs 960..971; the chat is loaded from 966, so day 80's chip is the first row.
    Fixture f(966, 1050);
    f.view.scrollToTop();
    const QString chip = ToyChat::chipKey(80);
    ASSERT_EQ(f.view.rowKey(f.view.anchorRow()), chip);
    const QString anchor = f.view.endAnchorKey();
    const int anchorTop = f.topOf(anchor);
    const auto before = f.onScreen();

    f.chat.prependOlder(6); // 960..965: the rest of day 80
    EXPECT_EQ(f.topOf(anchor), anchorTop);
    expectSamePixels(before, f, "the day's older page");
    EXPECT_EQ(f.chat.rowOf(chip), 0);
    EXPECT_EQ(f.chat.rowOf(ToyChat::messageKey(966)), 7) << "the chip left its place in the day";
    EXPECT_LT(f.topOf(ToyChat::messageKey(960)), f.topOf(ToyChat::messageKey(966)));

    f.chat.prependOlder(30); // 930..959: two more days, chips of their own
    EXPECT_EQ(f.topOf(anchor), anchorTop);
    expectSamePixels(before, f, "older days");
}

TEST(ListAnchor, AtTheEndArrivalsThatGrowInFromNoHeightKeepTheEndInView)
{
    // Arrivals grow in from 0 px, and a row may be measured before it has any height (the list
    // measured again as the chat's record changes). The row above then ends at the viewport's
    // edge, yet the end must stay the anchor: every arrival grows up from the bottom.
    Fixture f(950, 999);
    ASSERT_TRUE(f.lastRowAtBottom());
    for (int seq = 1000; seq < 1018; ++seq) {
        const QString key = ToyChat::messageKey(seq);
        f.chat.heights[key] = 0;
        f.chat.append(seq);
        f.view.invalidateHeights();
        for (const int height : {0, 1, 12, 30}) {
            f.chat.resize(key, height);
            f.view.viewport()->repaint();
            // Where the last row's bottom stands, whatever its height.
            ASSERT_EQ(f.view.rowRect(f.chat.rowCount() - 1).bottom() + 1, f.viewportHeight())
                << seq << " at " << height << " px";
        }
        EXPECT_EQ(f.view.endAnchorKey(), key);
    }
    // Scrolled away from the end, an arrival growing in moves nothing on screen.
    f.view.scrollByPixels(-200);
    const auto before = f.onScreen();
    f.chat.heights[ToyChat::messageKey(1018)] = 0;
    f.chat.append(1018);
    f.chat.resize(ToyChat::messageKey(1018), 30);
    expectSamePixels(before, f, "an arrival below the screen");
}

TEST(ListAnchor, AShortChatSitsAtTheBottomAndGrowsUpward)
{
    Fixture f(999, 1000);
    EXPECT_TRUE(f.lastRowAtBottom());
    EXPECT_GT(f.view.visualRect(0).top(), 0) << "space stays above a short chat";
    f.view.scrollByPixels(-100);
    EXPECT_TRUE(f.lastRowAtBottom()) << "nothing above to scroll to";
    f.chat.append(1001);
    EXPECT_TRUE(f.lastRowAtBottom());
    EXPECT_EQ(f.topOf(ToyChat::messageKey(1001)), f.viewportHeight() - f.chat.heightOf("m:1001"));
}

TEST(ListAnchor, ResizedAndRemovedAnchorsKeepTheRowsAroundThemInPlace)
{
    Fixture f(900, 999);
    f.view.scrollByPixels(-500);
    const QString anchor = f.view.endAnchorKey();
    const int anchorRow = f.chat.rowOf(anchor);
    const QString above = f.view.rowKey(anchorRow - 1);
    const int bottom = f.view.visualRect(anchorRow).bottom();

    // An edited anchor grows upward: its bottom stays, what is above moves up by the growth.
    const int aboveTop = f.topOf(above);
    const int growth = 40;
    f.chat.resize(anchor, f.chat.heightOf(anchor) + growth);
    EXPECT_EQ(f.view.visualRect(f.chat.rowOf(anchor)).bottom(), bottom);
    EXPECT_EQ(f.topOf(above), aboveTop - growth);

    // A removed anchor hands over to the row that takes its place, which stays at its pixel.
    const QString next = f.view.rowKey(f.chat.rowOf(anchor) + 1);
    f.chat.remove(anchor);
    EXPECT_EQ(f.view.rowRect(f.chat.rowOf(next)).top(), bottom + 1) << "the row below stays just where it was";
    EXPECT_EQ(f.topOf(above), aboveTop - growth + f.chat.heightOf(anchor)) << "what was above closes the gap";

    // Anchored at the top with keys, the same holds for the top row.
    ListView top;
    ToyChat chat;
    chat.keys = ToyChat::rowsOf(0, 300);
    auto *delegate = new ToyDelegate(chat);
    top.setKeyRole(KeyRole);
    top.setDelegate(std::unique_ptr<ListRowDelegate>(delegate));
    top.resize(320, 600);
    top.setModel(&chat);
    top.show();
    top.scrollToRow(100);
    top.scrollByPixels(12);
    const QString topKey = top.rowKey(top.anchorRow());
    const QString after = top.rowKey(top.anchorRow() + 1);
    const int afterTop = top.visualRect(top.anchorRow() + 1).top();
    chat.resize(topKey, chat.heightOf(topKey) + 30);
    EXPECT_EQ(top.rowKey(top.anchorRow()), topKey);
    EXPECT_EQ(top.anchorOffset(), 12) << "a grown top row keeps its top";
    const int afterTopGrown = top.visualRect(chat.rowOf(after)).top();
    EXPECT_EQ(afterTopGrown, afterTop + 30);
    chat.remove(topKey);
    EXPECT_EQ(top.visualRect(chat.rowOf(after)).top(), afterTopGrown) << "no jump to offset 0";
}

TEST(ListAnchor, HeightsAndThePositionSurviveAResetByKey)
{
    Fixture f(900, 999);
    f.view.scrollByPixels(-400);
    const auto before = f.onScreen();
    const QString anchor = f.view.endAnchorKey();
    const int anchorTop = f.topOf(anchor);
    const auto measuredBefore = f.delegate->measured;
    f.delegate->measured.clear();

    // A reload that adds an older message and drops nothing shown.
    f.chat.load(899, 999);
    f.view.viewport()->repaint();
    EXPECT_EQ(f.topOf(anchor), anchorTop);
    expectSamePixels(before, f, "reset");
    for (const QString &key : f.delegate->measured)
        EXPECT_FALSE(measuredBefore.count(key)) << qPrintable(key) << " was measured again";

    // The anchor gone in the reset: the nearest row on screen that is left keeps its pixel.
    const int row = f.chat.rowOf(anchor);
    const QString neighbour = f.view.rowKey(row - 1);
    const int neighbourTop = f.topOf(neighbour);
    auto keys = f.chat.keys;
    keys.erase(keys.begin() + row);
    f.chat.reload(keys);
    EXPECT_EQ(f.topOf(neighbour), neighbourTop);
}

TEST(ListAnchor, OnlyTheViewportAndTheBuildAheadAreMeasured)
{
    Fixture f(0, 4999);
    f.view.setBuildAhead(900);
    f.delegate->measured.clear();
    f.view.scrollToRowCentered(2500, false); // a jump: nothing in between is measured
    f.view.viewport()->repaint();
    const auto rows = f.view.visibleRows();
    // Every row within 900 px of the viewport is measured, and none more than a row beyond.
    const int first = rows.front(), last = rows.back();
    int above = 0, firstReady = first;
    while (firstReady > 0 && above < 900)
        above += f.chat.heightOf(f.view.rowKey(--firstReady));
    int below = 0, lastReady = last;
    while (lastReady + 1 < f.chat.rowCount() && below < 900)
        below += f.chat.heightOf(f.view.rowKey(++lastReady));
    for (int row = firstReady + 1; row < lastReady; ++row)
        EXPECT_GE(f.view.measuredHeight(row), 0) << row;
    for (const QString &key : f.delegate->measured) {
        const int row = f.chat.rowOf(key);
        EXPECT_GE(row, firstReady - 1);
        EXPECT_LE(row, lastReady + 1);
    }
    EXPECT_LT(f.delegate->measured.size(), 120u);

    // A repaint measures nothing more.
    f.delegate->measured.clear();
    f.view.viewport()->repaint();
    EXPECT_TRUE(f.delegate->measured.empty());

    // Bounded distances stop at their limit.
    f.delegate->measured.clear();
    EXPECT_EQ(f.view.distanceToEnd(600), 600);
    EXPECT_EQ(f.view.distanceToStart(600), 600);
    EXPECT_TRUE(f.delegate->measured.empty()) << "the build-ahead covers both";
    EXPECT_EQ(f.view.distanceToEnd(1500), 1500);
    EXPECT_LE(f.delegate->measured.size(), 25u) << "only the rows up to the limit";
    f.view.scrollToBottom();
    EXPECT_EQ(f.view.distanceToEnd(1500), 0);
    f.view.scrollByPixels(-1499);
    EXPECT_EQ(f.view.distanceToEnd(1500), 1499);
    f.view.scrollByPixels(-1);
    EXPECT_EQ(f.view.distanceToEnd(1500), 1500);
    EXPECT_EQ(f.view.distanceToEnd(100000), 1500);
}

TEST(ListAnchor, AnimatedScrollsArriveWhereAsked)
{
    Fixture f(0, 999);
    const int row = f.chat.rowOf(ToyChat::messageKey(985));
    f.view.scrollToRowCentered(row, true);
    EXPECT_TRUE(f.view.isScrollAnimating());
    ASSERT_TRUE(quillmar::test::waitUntil([&] { return !f.view.isScrollAnimating(); }, std::chrono::seconds(2)));
    const QRect rect = f.view.visualRect(row);
    EXPECT_NEAR(rect.center().y(), f.viewportHeight() / 2, 1);

    // A far row is jumped to at once, centred.
    const int far = f.chat.rowOf(ToyChat::messageKey(10));
    f.view.scrollToRowCentered(far, true);
    EXPECT_FALSE(f.view.isScrollAnimating());
    EXPECT_NEAR(f.view.visualRect(far).center().y(), f.viewportHeight() / 2, 1);

    const QString anchor = f.view.endAnchorKey();
    const int anchorTop = f.topOf(anchor);
    f.view.animateScrollBy(200, std::chrono::milliseconds(80));
    ASSERT_TRUE(quillmar::test::waitUntil([&] { return !f.view.isScrollAnimating(); }, std::chrono::seconds(2)));
    EXPECT_EQ(f.topOf(anchor), anchorTop - 200);
}
