// The emoji grid and the emoji search beside bare Qt doing the same work, in the same run:
//  - scrolling the whole grid (360 × 380, the real emoji list) one frame per 40 px, each frame
//    painted into an image, beside a bare QPainter::drawText loop over the same visible glyphs
//    at the same places in the colour emoji font (target: within 1.5x per frame);
//  - a two-word search ("red heart") with EmojiData::search beside a bare substring scan of the
//    same names (target: within 1.5x).
// Medians of the passes are printed with the ratios.
//
//   quillmar_EmojiPanel_bench
#include "screens/emoji/EmojiGrid.h"
#include "state/EmojiData.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace quillmar;
using namespace quillmar::emoji;

namespace {

constexpr int kPasses = 7;
constexpr int kStep = 40;
constexpr int kSearches = 200;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The glyphs a frame at `scroll` shows, with their cells, as the grid lays them out.
std::vector<std::pair<QString, QRectF>> visibleGlyphs(const EmojiGrid &grid, double scroll, double height)
{
    std::vector<std::pair<QString, QRectF>> out;
    const double cell = grid.cell();
    for (int s = 0; s < grid.sections().size(); ++s) {
        const auto &emoji = grid.sections()[s].emoji;
        const double top = grid.offsets()[s] + EmojiGrid::kHeading - scroll;
        for (int i = 0; i < emoji.size(); ++i) {
            const double y = top + (i / grid.columns()) * cell;
            if (y + cell < 0 || y > height)
                continue;
            out.emplace_back(emoji[i].text, QRectF(6 + (i % grid.columns()) * cell, y, cell, cell));
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::fonts::registerAliases();

    EmojiGrid grid([](const QString &) {});
    grid.resize(360, 380);
    grid.show();
    QElapsedTimer wait;
    wait.start();
    while (grid.loading() && wait.elapsed() < 10000)
        app.processEvents(QEventLoop::AllEvents, 10);
    if (grid.loading()) {
        std::fprintf(stderr, "the emoji list did not load\n");
        return 1;
    }
    QWidget *viewport = grid.body().viewport();
    QScrollBar *bar = grid.body().verticalScrollBar();
    const QSize size = viewport->size();
    const int frames = bar->maximum() / kStep + 1;
    const qreal dpr = viewport->devicePixelRatioF();
    QImage frame(size * dpr, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(dpr);

    QFont font(theme::fonts::kColorEmoji);
    font.setPixelSize(int(std::lround(0.62 * grid.cell())));

    std::vector<double> ours, bare;
    for (int pass = 0; pass <= kPasses; ++pass) {
        QElapsedTimer clock;
        clock.start();
        for (int f = 0; f < frames; ++f) {
            bar->setValue(f * kStep);
            frame.fill(Qt::transparent);
            viewport->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        const double a = double(clock.nsecsElapsed()) / 1e6 / frames;

        clock.restart();
        for (int f = 0; f < frames; ++f) {
            frame.fill(Qt::transparent);
            QPainter painter(&frame);
            painter.setFont(font);
            for (const auto &[text, cell] : visibleGlyphs(grid, f * kStep, size.height()))
                painter.drawText(cell, Qt::AlignCenter, text);
        }
        const double b = double(clock.nsecsElapsed()) / 1e6 / frames;
        if (pass > 0) { // the first pass warms the caches of both
            ours.push_back(a);
            bare.push_back(b);
        }
    }
    // A frame of the grid drawn again, to show that the frames measured held the glyphs.
    bar->setValue(0);
    frame.fill(Qt::transparent);
    viewport->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    int inked = 0;
    for (int y = 0; y < frame.height(); y += 4)
        for (int x = 0; x < frame.width(); x += 4)
            inked += qAlpha(frame.pixel(x, y)) > 0;
    const double a = median(ours), b = median(bare);
    std::printf("(a frame of the grid inks %d of %d sampled pixels)\n", inked,
                (frame.width() / 4 + 1) * (frame.height() / 4 + 1));
    std::printf("scroll the grid, %d frames of %dx%d: EmojiGrid %.3f ms/frame, bare drawText %.3f ms/frame, "
                "ratio %.2fx (target 1.5x)\n",
                frames, size.width(), size.height(), a, b, a / b);

    const QList<EmojiGroup> &groups = *EmojiData::groups();
    const QString query = QStringLiteral("red heart");
    std::vector<double> searched, scanned;
    qsizetype found = 0, foundBare = 0;
    for (int pass = 0; pass <= kPasses; ++pass) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kSearches; ++i)
            found = EmojiData::search(groups, query).size();
        const double s = double(clock.nsecsElapsed()) / 1e3 / kSearches;
        clock.restart();
        for (int i = 0; i < kSearches; ++i) {
            // The bare scan: the same two words over the same names, the matches kept.
            const QString first = QStringLiteral("red"), second = QStringLiteral("heart");
            QList<const Emoji *> hits;
            for (const EmojiGroup &group : groups)
                for (const Emoji &emoji : group.emoji)
                    if (emoji.name.contains(first) && emoji.name.contains(second))
                        hits.append(&emoji);
            foundBare = hits.size();
        }
        const double t = double(clock.nsecsElapsed()) / 1e3 / kSearches;
        if (pass > 0) {
            searched.push_back(s);
            scanned.push_back(t);
        }
    }
    const double s = median(searched), t = median(scanned);
    std::printf("search \"%s\" over %d emoji: EmojiData::search %.1f us, bare substring scan %.1f us, ratio %.2fx "
                "(target 1.5x; %lld and %lld found)\n",
                qPrintable(query), int(std::accumulate(groups.begin(), groups.end(), 0,
                                                       [](int n, const EmojiGroup &g) { return n + int(g.emoji.size()); })),
                s, t, s / t, qlonglong(found), qlonglong(foundBare));
    return 0;
}
