// The chat backdrop's costs. Scrolling: a list of 2,000 rows scrolled 24 px a frame over the
// doodle backdrop beside the same list over a plain fill (the backdrop is drawn once, then only
// copied from its pixmap). Drawing: a 1920 × 1080 doodle backdrop through the painter beside
// stroking the same icons at the same places with bare QPainter calls, every cell worked out
// beforehand (no hash). Run it by hand; compare the time per iteration of each pair.
#include "ui/ListView.h"
#include "widgets/BackdropIcons.h"
#include "widgets/BackdropPainter.h"
#include "widgets/ChatBackdrop.h"

#include "QtBenchMain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

using namespace quillmar;

namespace {

constexpr int kRows = 2000;
constexpr int kStep = 24;

class Bubble : public ui::ListRowDelegate {
public:
    int rowHeight(const QModelIndex &index, int) const override { return index.row() % 3 == 0 ? 64 : 44; }
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ui::ListRowState &) const override
    {
        const bool mine = index.row() % 2 == 0;
        const QRect bubble = mine ? QRect(rect.right() - 260, rect.top() + 4, 248, rect.height() - 8)
                                  : QRect(rect.left() + 12, rect.top() + 4, 248, rect.height() - 8);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mine ? QColor(0xD9, 0xF0, 0xFF) : QColor(Qt::white));
        painter.drawRoundedRect(bubble, 16, 16);
        // Text is drawn with the pen, so the NoPen that keeps the bubble without an outline has to
        // be replaced first, or no text would appear.
        painter.setPen(Qt::black);
        painter.drawText(bubble.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
    }
};

class PlainFill : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xD8, 0xE6, 0xD7));
    }
};

// Times one scroll step and its repaint per iteration; the widgets, the model and the first
// showing are set up before the loop and stay out of the figure.
void scrollOver(benchmark::State &state, bool backdrop)
{
    QStringList texts;
    for (int i = 0; i < kRows; ++i)
        texts << QStringLiteral("Message %1 in a chat").arg(i);
    QStringListModel model(texts);
    std::unique_ptr<QWidget> under;
    if (backdrop)
        under = std::make_unique<ChatBackdrop>(nullptr, BackdropKind::Person);
    else
        under = std::make_unique<PlainFill>();
    under->resize(720, 900);
    // Owned by `under`, which is declared after the model and so is destroyed first: the list
    // never outlives the model it was given.
    auto *list = new ui::ListView(under.get());
    list->setModel(&model);
    list->setDelegate(std::make_unique<Bubble>());
    list->setGeometry(under->rect());
    under->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // The library picks the number of iterations, so the scroll has to wrap: at the bottom a
        // further step would move nothing and the frame would no longer be a scrolled one.
        if (list->atBottom())
            list->scrollToTop();
        list->scrollByPixels(kStep);
        // repaint() paints before it returns, which keeps the paint inside the timed iteration;
        // update() would only queue it.
        list->viewport()->repaint();
    }
    if (backdrop)
        state.counters["pattern draws"] = static_cast<ChatBackdrop *>(under.get())->patternRenders();
    state.SetLabel(backdrop ? "over the doodle backdrop" : "over a plain fill");
}

void drawBackdrop(benchmark::State &state)
{
    const BackdropPainter painter(BackdropKind::Person, false, QColor(Qt::white), ChatBackground::lightDefault());
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        painter.paint(p, image.size());
    }
    state.SetLabel("BackdropPainter::paint");
}

// The same strokes with every cell known beforehand.
void drawBare(benchmark::State &state)
{
    const BackdropPainter painter(BackdropKind::Person, false, QColor(Qt::white), ChatBackground::lightDefault());
    const auto icons = backdrop::personIcons();
    std::vector<QPainterPath> paths;
    for (const auto &icon : icons)
        paths.push_back(icon.path());
    std::vector<BackdropPainter::Cell> cells;
    // 28 columns and 16 rows of 70 px cover the picture (1920 / 70 = 27.4, 1080 / 70 = 15.4). The
    // loops run from -1 to one past those counts, which makes 31 × 19 = 589 cells.
    const int cols = int(std::ceil(1920 / 70.0)), rows = int(std::ceil(1080 / 70.0));
    for (int i = -1; i <= rows + 1; ++i)
        for (int j = -1; j <= cols + 1; ++j)
            cells.push_back(BackdropPainter::cellAt(BackdropKind::Person, i, j));
    const auto [start, end] = painter.gradient();
    const QColor firm(0, 0, 0, 38), faint(0, 0, 0, 20);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // QPainter::rotate takes degrees: 0.022 rad is about 1.26°.
    const double turn = 0.022 * 180.0 / std::numbers::pi;
    for (auto _ : state) {
        QPainter p(&image);
        QLinearGradient g(0, 0, 1920, 1080);
        g.setColorAt(0, start);
        g.setColorAt(1, end);
        p.fillRect(image.rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(firm, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        for (const auto &cell : cells) {
            p.save();
            p.translate(cell.centre);
            p.rotate(cell.angle);
            p.scale(cell.scale, cell.scale);
            // The last transform set is the first applied to a point: (50, 50) of the icon goes to
            // the origin, is scaled and turned there, and lands on the cell's centre.
            p.translate(-50, -50);
            pen.setColor(firm);
            pen.setWidthF(1.7 / cell.scale);
            p.setPen(pen);
            p.drawPath(paths[size_t(cell.icon)]);
            // The faint second stroke adds to the transform in force, in icon units, and turns
            // about the icon's corner, not its middle: (50, 50) moves to about (50.5, 52.3).
            p.translate(1.6, 1.2);
            p.rotate(turn);
            pen.setColor(faint);
            pen.setWidthF(1.3 / cell.scale);
            p.setPen(pen);
            p.drawPath(paths[size_t(cell.icon)]);
            // The ornament's place is in picture pixels, so the cell's transform has to go first;
            // the pen then takes a plain 1.5 without the division.
            p.restore();
            pen.setColor(firm);
            pen.setWidthF(1.5);
            p.setPen(pen);
            p.drawEllipse(cell.ornamentAt, 2.6, 2.6);
        }
    }
    state.SetLabel("bare QPainter, cells known beforehand");
}

} // namespace

BENCHMARK_CAPTURE(scrollOver, backdrop, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(scrollOver, plain, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(drawBackdrop)->Unit(benchmark::kMillisecond);
BENCHMARK(drawBare)->Unit(benchmark::kMillisecond);

QUILLMAR_QT_BENCHMARK_MAIN()
