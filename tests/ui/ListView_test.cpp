// The virtualised list: rows measured and painted only for the visible window, variable heights,
// the position kept when rows arrive above it, the ends, keys, clicks and the wheel step.
#include "ui/ListView.h"

#include <QLabel>
#include <QStringListModel>
#include <QTest>

#include <set>

using namespace quillmar::ui;

namespace {

// Row r is 30 px high, or 70 px when r is a multiple of 5; it records every row it is asked about.
class CountingDelegate : public ListRowDelegate {
public:
    mutable std::set<int> measured;
    mutable std::set<int> painted;
    mutable std::vector<QString> paintedTexts;
    int rowHeight(const QModelIndex &index, int) const override
    {
        measured.insert(index.row());
        return heightFor(index.data().toString());
    }
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ListRowState &) const override
    {
        painted.insert(index.row());
        paintedTexts.push_back(index.data().toString());
        painter.drawText(rect, index.data().toString());
    }
    static int heightFor(const QString &text) { return text.endsWith('0') || text.endsWith('5') ? 70 : 30; }
};

struct Fixture {
    QStringListModel model;
    ListView view;
    CountingDelegate *delegate = new CountingDelegate;
    explicit Fixture(int rows)
    {
        QStringList texts;
        for (int i = 0; i < rows; ++i)
            texts << QString::number(i);
        model.setStringList(texts);
        view.setModel(&model);
        view.setDelegate(std::unique_ptr<ListRowDelegate>(delegate));
        view.resize(300, 400);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.viewport()->repaint();
    }
    QString topText() const { return model.index(view.anchorRow()).data().toString(); }
};

} // namespace

TEST(ListView, MeasuresAndPaintsOnlyTheVisibleWindow)
{
    Fixture f(10000);
    // 400 px hold about 10 rows of the 30/70 pattern.
    EXPECT_LE(f.delegate->measured.size(), 20u);
    ASSERT_FALSE(f.delegate->painted.empty());
    EXPECT_LE(*f.delegate->painted.rbegin(), 15);

    f.delegate->measured.clear();
    f.delegate->painted.clear();
    f.view.scrollToRow(5000);
    f.view.viewport()->repaint();
    EXPECT_EQ(f.view.visibleRows().front(), 5000);
    EXPECT_LE(f.delegate->measured.size(), 20u) << "jumping far does not measure the rows in between";
    ASSERT_FALSE(f.delegate->painted.empty());
    EXPECT_GE(*f.delegate->painted.begin(), 5000);
    EXPECT_LE(*f.delegate->painted.rbegin(), 5015);

    // Variable heights: the rows on screen tile the viewport without gaps.
    int y = f.view.visualRect(f.view.visibleRows().front()).top();
    for (int row : f.view.visibleRows()) {
        const QRect rect = f.view.visualRect(row);
        EXPECT_EQ(rect.top(), y);
        EXPECT_EQ(rect.height(), CountingDelegate::heightFor(QString::number(row)));
        y = rect.bottom() + 1;
    }
    EXPECT_GE(y, 400);

    // Scrolling by pixels crosses rows of different heights exactly.
    f.view.scrollToRow(10); // rows 10 (70), 11..14 (30 each)
    f.view.scrollByPixels(70 + 30 + 5);
    EXPECT_EQ(f.view.anchorRow(), 12);
    EXPECT_EQ(f.view.anchorOffset(), 5);
    f.view.scrollByPixels(-(5 + 30 + 70 + 30));
    EXPECT_EQ(f.view.anchorRow(), 9);
    EXPECT_EQ(f.view.anchorOffset(), 0);
}

TEST(ListView, KeepsWhatIsOnScreenWhenRowsArriveAboveOrGoAway)
{
    Fixture f(200);
    f.view.scrollToRow(50);
    f.view.scrollByPixels(12);
    const QString top = f.topText();
    const int offset = f.view.anchorOffset();

    f.model.insertRows(0, 7);
    EXPECT_EQ(f.topText(), top);
    EXPECT_EQ(f.view.anchorOffset(), offset);
    f.model.insertRows(f.view.anchorRow(), 3); // right at the top row: still above what is shown
    EXPECT_EQ(f.topText(), top);

    f.model.insertRows(f.view.anchorRow() + 2, 4); // below the top: the top row stays
    EXPECT_EQ(f.topText(), top);

    f.model.removeRows(0, 5);
    EXPECT_EQ(f.topText(), top);
    EXPECT_EQ(f.view.anchorOffset(), offset);

    // Removing the top row itself moves the position to the row that follows.
    const QString next = f.model.index(f.view.anchorRow() + 1).data().toString();
    f.model.removeRows(f.view.anchorRow(), 1);
    EXPECT_EQ(f.topText(), next);
    EXPECT_EQ(f.view.anchorOffset(), 0);

    // A changed row is measured again.
    f.view.scrollToRow(1);
    const int row = f.view.anchorRow();
    const int before = f.view.measuredHeight(row);
    f.model.setData(f.model.index(row), "x5");
    f.view.viewport()->repaint();
    EXPECT_NE(f.view.measuredHeight(row), before == 70 ? 70 : 30);
}

TEST(ListView, StopsAtBothEnds)
{
    Fixture f(100);
    f.view.scrollByPixels(-500);
    EXPECT_TRUE(f.view.atTop());
    f.view.scrollToBottom();
    EXPECT_TRUE(f.view.atBottom());
    const QRect last = f.view.visualRect(99);
    EXPECT_EQ(last.bottom() + 1, f.view.viewport()->height()) << "the last row ends at the bottom edge";
    const int row = f.view.anchorRow(), offset = f.view.anchorOffset();
    f.view.scrollByPixels(1000);
    EXPECT_EQ(f.view.anchorRow(), row);
    EXPECT_EQ(f.view.anchorOffset(), offset);

    // A list shorter than the viewport never leaves the top.
    Fixture small(3);
    small.view.scrollByPixels(50);
    EXPECT_TRUE(small.view.atTop());
    EXPECT_TRUE(small.view.atBottom());
}

TEST(ListView, KeysClicksAndTheWheelStep)
{
    Fixture f(1000);
    QSignalSpy activated(&f.view, &ListView::rowActivated);
    QSignalSpy clicked(&f.view, &ListView::rowClicked);
    f.view.setFocus();
    QTest::keyClick(&f.view, Qt::Key_Down);
    EXPECT_EQ(f.view.currentRow(), 0);
    QTest::keyClick(&f.view, Qt::Key_End);
    EXPECT_EQ(f.view.currentRow(), 999);
    EXPECT_FALSE(f.view.visualRect(999).isEmpty()) << "the current row is brought on screen";
    QTest::keyClick(&f.view, Qt::Key_Return);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 999);
    QTest::keyClick(&f.view, Qt::Key_Home);
    EXPECT_TRUE(f.view.atTop());

    const QRect second = f.view.visualRect(1);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);

    // A notch scrolls by the wheel step (the smooth-wheel glide reads it back for its rate).
    f.view.setWheelStep(40);
    EXPECT_EQ(f.view.wheelStep(), 40);
    QWheelEvent notch(QPointF(10, 10), f.view.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.view.viewport(), &notch);
    EXPECT_EQ(f.view.anchorRow(), 0); // row 0 is 70 px high
    EXPECT_EQ(f.view.anchorOffset(), 40);
}

TEST(ListView, ScrollBarDrivesThePosition)
{
    Fixture f(1000);
    QScrollBar *bar = f.view.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_TRUE(f.view.atBottom());
    bar->setValue(0);
    EXPECT_TRUE(f.view.atTop());
    bar->setValue(bar->maximum() / 2);
    EXPECT_NEAR(f.view.anchorRow(), 500, 60);
}

TEST(ListView, RowWidgetsExistOnlyForTheVisibleWindowAndAreReused)
{
    QStringListModel model;
    QStringList texts;
    for (int i = 0; i < 10000; ++i)
        texts << QString::number(i);
    model.setStringList(texts);
    ListView view;
    view.setModel(&model);
    view.resize(300, 400);
    view.setRowWidgets([] { auto *label = new QLabel; label->setTextFormat(Qt::PlainText); label->setFixedHeight(40); return label; },
                       [](QWidget *widget, const QModelIndex &index) {
                           static_cast<QLabel *>(widget)->setText(index.data().toString());
                       });
    view.show();
    EXPECT_LE(view.rowWidgetCount(), 11) << "400 px of 40 px rows";
    const int made = view.rowWidgetCount();
    for (int step = 0; step < 200; ++step)
        view.scrollByPixels(37);
    EXPECT_LE(view.rowWidgetCount(), made + 1) << "scrolling reuses the widgets";
    const int top = view.anchorRow();
    auto *label = qobject_cast<QLabel *>(view.rowWidget(top));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::number(top));
    EXPECT_EQ(label->geometry(), view.visualRect(top));

    // Rows arriving above rebind the widgets to the rows they now show.
    model.insertRows(0, 3);
    label = qobject_cast<QLabel *>(view.rowWidget(view.anchorRow()));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::number(top));
    model.setData(model.index(view.anchorRow()), "changed");
    EXPECT_EQ(qobject_cast<QLabel *>(view.rowWidget(view.anchorRow()))->text(), "changed");
}

TEST(ListView, AMoveKeepsHeightsAndWhatIsOnScreenAndAChangedRowRepaintsAlone)
{
    Fixture f(300);
    f.view.scrollToRow(50);
    f.view.scrollByPixels(12);
    const QString top = f.topText();
    const int offset = f.view.anchorOffset();
    const int anchor = f.view.anchorRow();
    ASSERT_GE(f.view.measuredHeight(anchor + 1), 0);

    // A row from far below moves to the start: one row more above the top, the top stays, and
    // the rows on screen keep their measured heights (the moved one takes its own along).
    const int measuredBefore = f.view.measuredHeight(anchor + 1);
    const int farHeight = f.view.measuredHeight(250);
    ASSERT_TRUE(f.model.moveRows({}, 250, 1, {}, 0));
    EXPECT_EQ(f.topText(), top);
    EXPECT_EQ(f.view.anchorRow(), anchor + 1);
    EXPECT_EQ(f.view.anchorOffset(), offset);
    EXPECT_EQ(f.view.measuredHeight(anchor + 2), measuredBefore);
    EXPECT_EQ(f.view.measuredHeight(0), farHeight);
    // A row below the top moves up past it, and one moves down from above it to below.
    ASSERT_TRUE(f.model.moveRows({}, f.view.anchorRow() + 3, 1, {}, 1));
    EXPECT_EQ(f.topText(), top);
    ASSERT_TRUE(f.model.moveRows({}, 2, 1, {}, f.view.anchorRow() + 5));
    EXPECT_EQ(f.topText(), top);
    EXPECT_EQ(f.view.anchorOffset(), offset);

    // New text of the same height repaints that row and no other.
    f.view.viewport()->repaint();
    const int row = f.view.anchorRow() + 2;
    const QString text = f.model.index(row).data().toString();
    f.delegate->painted.clear();
    f.model.setData(f.model.index(row), text.endsWith('0') || text.endsWith('5') ? "x5" : "x1");
    QCoreApplication::processEvents();
    EXPECT_EQ(f.delegate->painted, std::set<int>({row}));
}
