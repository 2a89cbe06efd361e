// Scrolling 10,000 rows, one frame at a time: our virtualised ListView beside a plain QListView,
// both with a delegate that paints the same single line of text the same way (so the list
// machinery is what differs). A frame scrolls by 24 px and repaints the viewport synchronously.
// Run it by hand; compare the time per frame of the two. The chat list's own scrolling, with
// its tile beside a plain tile of the same elements, is in quillmar_ChatList_bench.
#include "ui/ListView.h"

#include "QtBenchMain.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QAbstractItemDelegate>

#include <benchmark/benchmark.h>

using quillmar::ui::ListRowDelegate;
using quillmar::ui::ListRowState;
using quillmar::ui::ListView;

namespace {

constexpr int kRows = 10000;
constexpr int kStep = 24;

QStringList rows()
{
    QStringList texts;
    texts.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        texts << QStringLiteral("Row %1: a line of text as a list would show it").arg(i);
    return texts;
}

class TextRow : public ListRowDelegate {
public:
    bool variable = false;
    int rowHeight(const QModelIndex &index, int) const override
    {
        return variable && index.row() % 3 == 0 ? 56 : 32;
    }
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ListRowState &) const override
    {
        painter.drawText(rect.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
    }
};

// The plain list's delegate: the very painting of TextRow.
class PlainTextRow : public QAbstractItemDelegate {
public:
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->drawText(option.rect.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {420, 32}; }
};

void ourList(benchmark::State &state, bool variable)
{
    QStringListModel model(rows());
    ListView view;
    auto delegate = std::make_unique<TextRow>();
    delegate->variable = variable;
    view.setModel(&model);
    view.setDelegate(std::move(delegate));
    view.resize(420, 720);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (view.atBottom())
            view.scrollToTop();
        view.scrollByPixels(kStep);
        view.viewport()->repaint();
    }
    state.SetLabel(variable ? "ui::ListView, variable heights" : "ui::ListView");
}

void plainList(benchmark::State &state)
{
    QStringListModel model(rows());
    PlainTextRow delegate;
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setUniformItemSizes(true);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(420, 720);
    view.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = view.verticalScrollBar();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        bar->setValue(bar->value() + kStep);
        view.viewport()->repaint();
    }
    state.SetLabel("QListView, the same text row");
}

} // namespace

BENCHMARK_CAPTURE(ourList, uniform, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ourList, variable, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(plainList)->Unit(benchmark::kMicrosecond);

QUILLMAR_QT_BENCHMARK_MAIN()
