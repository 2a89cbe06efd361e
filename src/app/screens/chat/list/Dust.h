#pragma once
// A removed message crumbles into dust. The row's snapshot becomes a cloud (DustController.scatter);
// the painter cuts each new cloud into small square cells with a random path each (seed), places
// every cell for the moment (pose) and draws the cells of all clouds into one scratch picture in
// device pixels, put on the canvas in one drawImage (DustRaster). The cells drift up and to the
// right, sweeping from the left edge to the right, fading and shrinking; the last is gone 1.12 s
// after the start.
//
// About 12,000 cells in all are shared among the clouds that start together, in proportion to
// their areas (400 at least, 12,000 at most each); cells are never smaller than 1.4 logical or 2
// image pixels, so a large bubble gets coarser dust rather than more of it. All per-cell data lives
// in packed arrays allocated once per cloud; a frame only rewrites them.

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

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
inline constexpr quint32 faintest = 4;   // fainter cells are not drawn: the eye cannot tell them from nothing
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

    static constexpr int rectStride = 4, homeStride = 2, moveStride = 7, xformStride = 4;

    // Cuts the part into cells for about `budget` of them and gives each its path.
    void seed(int budget);
    // Places every cell `t` seconds after the start; true when at least one is visible.
    bool pose(double t);
};

// Draws posed cells the way an atlas of the snapshot would (each cell its source square, turned,
// scaled and moved by its transform, bilinear, its colour's alpha fading it) into one scratch
// picture in the canvas's device pixels, then puts that on the canvas with one drawImage. A cell
// at rest on whole pixels is copied as it is, a run of them at a time. Only what lies inside the
// canvas and its clip is drawn; cells that are empty, done or all but done (alpha below 4) are
// skipped. The scratch picture and the list of cells are kept from frame to frame and only grow.
class DustRaster {
public:
    // Starts a frame on `painter`: its transform and clip at this moment are the ones used.
    void begin(const QPainter &painter);
    // Adds the posed cells of `cloud`, its origin at `origin` in the painter's coordinates.
    void add(const DustCloud &cloud, QPointF origin);
    // Draws what was added and forgets it.
    void end(QPainter &painter);

private:
    struct Cell {
        const quint32 *source; // the square's top-left pixel in the snapshot
        qsizetype stride;      // the snapshot's pixels per line
        int width, height;     // the square, image pixels
        int x0, y0, x1, y1;    // the device pixels it may cover, clipped (x1 and y1 just past them)
        // In 16.16 fixed point: where the centre of device pixel (x0, y0) falls in the square, less
        // half a pixel (so whole values are pixel centres), and how that moves one pixel across and
        // one down. A copy keeps the square's unclipped top-left in device pixels in u and v.
        qint32 u, v, ux, uy, vx, vy;
        quint32 alpha;
        bool copy; // at rest on whole pixels: the square as it is
    };
    void drawCell(const Cell &cell, quint32 *bits, qsizetype pitch);

    std::vector<Cell> m_cells;
    QImage m_scratch;
    QRect m_bounds, m_used;
    QTransform m_device;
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
    static void draw(QPainter &painter, const DustCloud &cloud);

private:
    DustController *m_controller;
    std::function<double()> m_clock;
    DustRaster m_raster;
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
