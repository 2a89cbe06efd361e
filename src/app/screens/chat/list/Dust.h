#pragma once
// A removed message crumbles into dust. The row's snapshot becomes a cloud (DustController.scatter);
// the painter cuts each new cloud into small square cells with a random path each (seed), places
// every cell for the moment (pose) and draws the cloud in one drawPixmapFragments call. The cells
// drift up and to the right, sweeping from the left edge to the right, fading and shrinking; the
// last is gone 1.12 s after the start.
//
// About 12,000 cells in all are shared among the clouds that start together, in proportion to
// their areas (400 at least, 12,000 at most each); cells are never smaller than 1.4 logical or 2
// image pixels, so a large bubble gets coarser dust rather than more of it. All per-cell data lives
// in packed arrays allocated once per cloud; a frame only rewrites them.

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmar::chat {

namespace dust {
inline constexpr int totalBudget = 12000;
inline constexpr int minBudget = 400;
inline constexpr double lastCell = 1.12; // seconds: the last cell finishes by then
inline constexpr double lifetime = 1.15; // seconds: the field lets the cloud go then
inline constexpr double reach = 80;      // clouds further off the canvas are neither posed nor drawn
} // namespace dust

// One crumbling row.
struct DustCloud {
    QImage image;           // the row's snapshot at the device pixel ratio
    QRectF rowRect;         // where the row was on screen, global logical pixels
    QRectF paintRect;       // the row relative to the dust field; empty until the field takes the cloud
    double pixelRatio = 1;  // image pixels per logical pixel
    QRectF part;            // what turns to dust, in the row's own coordinates (clipped to the row)
    std::optional<double> start; // the field's clock at the cloud's first tick, seconds

    int count = 0; // cells; 0 until seeded
    // Per cell: the source in the image (left, top, right, bottom, image pixels).
    std::vector<float> rects;
    // Per cell: its centre at rest, logical pixels from the row's top-left (x, y).
    std::vector<float> home;
    // Per cell: delay (s), duration (s), drift x, drift y, spin (rad), wobble phase (rad), end scale.
    std::vector<float> moves;
    // Per cell, now: scaled cosine, scaled sine, translation x, translation y.
    std::vector<float> xforms;
    // Per cell, now: white with the cell's alpha in the top byte.
    std::vector<quint32> colors;
    // Per cell: the fragment drawn, converted from xforms and colors just before drawing.
    std::vector<QPainter::PixmapFragment> fragments;

    static constexpr int rectStride = 4, homeStride = 2, moveStride = 7, xformStride = 4;

    // Cuts the part into cells for about `budget` of them and gives each its path.
    void seed(int budget);
    // Places every cell `t` seconds after the start; true when at least one is visible.
    bool pose(double t);
    // The snapshot as a pixmap, made once.
    const QPixmap &pixmap();

private:
    QPixmap m_pixmap;
};

// The budget of each cloud that starts together with the others: its part's share of 12,000 by
// area, clamped to 400 … 12,000; 12,000 each when the areas add up to nothing. `areas` lists the
// part areas of all clouds in the list, seeded or not.
std::vector<int> dustBudgets(const std::vector<double> &areas);

// The clouds of one chat screen.
class DustController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Clips the part to the row; adds a cloud when the clipped part is at least 1 × 1 and the ratio
    // above 0 (else the image is let go); notifies.
    void scatter(QImage image, const QRectF &rowRect, const QRectF &part, double pixelRatio);
    const std::vector<std::shared_ptr<DustCloud>> &clouds() const { return m_clouds; }
    std::vector<std::shared_ptr<DustCloud>> &clouds() { return m_clouds; }
    bool isEmpty() const { return m_clouds.empty(); }
    // Lets go of the clouds older than their lifetime at `now` (seconds).
    void removeOld(double now);

signals:
    void changed();

private:
    std::vector<std::shared_ptr<DustCloud>> m_clouds;
};

// Paints a controller's clouds: seeds the new ones, poses and draws each visible one.
class DustPainter {
public:
    DustPainter(DustController *controller, std::function<double()> clock)
        : m_controller(controller), m_clock(std::move(clock))
    {
    }
    void paint(QPainter &painter, const QSizeF &size);
    bool shouldRepaint(const DustPainter &old) const { return old.m_controller != m_controller; }
    // Seeds the clouds that have no cells yet, sharing the budget.
    static void seedNew(std::vector<std::shared_ptr<DustCloud>> &clouds);
    // Draws one posed cloud with its origin at the painter's origin.
    static void draw(QPainter &painter, DustCloud &cloud);

private:
    DustController *m_controller;
    std::function<double()> m_clock;
};

// A row of the list as the dust takes it: its snapshot at the device pixel ratio, its place on
// screen and its bubble inside it (the whole row when it has none).
struct RowShot {
    QImage image;
    QRectF rowRect;
    QRectF part;
    double pixelRatio = 1;
};
inline void scatter(DustController &dust, RowShot shot)
{
    dust.scatter(std::move(shot.image), shot.rowRect, shot.part, shot.pixelRatio);
}

} // namespace quillmar::chat
