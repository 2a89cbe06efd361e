/*
 * Checks that a captured image carries its marker frame, cuts that frame away and works out the
 * export scale. probeSpots is the one source of the marker layout; probesOk reads those places
 * back from the RGBA bytes, then looks for stray paint along the margin. cropFrame does not repeat
 * that check. drawStrokes makes the strokes without any capture.
 */
#include "media/EditExport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quillmar {

// Centres lie half a side in, so the squares touch the edges: for 100 × 50 and side 6 the first
// three are (3, 3), (50, 3) and (97, 3). All eight colours differ, so a swapped or mirrored frame
// does not match.
std::array<ProbeSpot, 8> probeSpots(double w, double h, double s)
{
    const double a = s / 2;
    return {{
        {{a, a}, 0xFFFF00FF},
        {{w / 2, a}, 0xFF00FFFF},
        {{w - a, a}, 0xFFFFFF00},
        {{w - a, h / 2}, 0xFF00FF00},
        {{w - a, h - a}, 0xFFFF0000},
        {{w / 2, h - a}, 0xFF0000FF},
        {{a, h - a}, 0xFFFF8000},
        {{a, h / 2}, 0xFF8000FF},
    }};
}

namespace {

// Coordinates are clamped to the image, so w and h must be at least 1 and `bytes` must hold w × h
// × 4 bytes. At width 100, (50, 3) starts at byte (3 × 100 + 50) × 4 = 1400.
const uchar *pixelAt(const QByteArray &bytes, int w, int h, double x, double y)
{
    const int col = std::clamp(int(std::floor(x)), 0, w - 1);
    const int row = std::clamp(int(std::floor(y)), 0, h - 1);
    return reinterpret_cast<const uchar *>(bytes.constData()) + (qsizetype(row) * w + col) * 4;
}

} // namespace

bool probesOk(const QByteArray &bytes, int w, int h)
{
    if (w <= 18 || h <= 18 || bytes.size() < qsizetype(w) * h * 4)
        return false;
    const auto spots = probeSpots(w, h);
    for (const ProbeSpot &spot : spots) {
        const uchar *p = pixelAt(bytes, w, h, spot.centre.x(), spot.centre.y());
        if (std::abs(int(p[0]) - qRed(spot.color)) > 12 || std::abs(int(p[1]) - qGreen(spot.color)) > 12
            || std::abs(int(p[2]) - qBlue(spot.color)) > 12 || p[3] < 240)
            return false;
    }
    int looked = 0, opaque = 0;
    // Points within 9 pixels of a square's centre on both axes are skipped, which leaves 6 pixels
    // around the square for blurred edges.
    const auto sample = [&](double x, double y) {
        for (const ProbeSpot &spot : spots)
            if (std::abs(x - spot.centre.x()) < 9 && std::abs(y - spot.centre.y()) < 9)
                return;
        ++looked;
        if (pixelAt(bytes, w, h, x, y)[3] > 10)
            ++opaque;
    };
    for (int x = 12; x < w - 12; x += 17) {
        sample(x, 3);
        sample(x, h - 3);
    }
    for (int y = 12; y < h - 12; y += 17) {
        sample(3, y);
        sample(w - 3, y);
    }
    // In a very small image every point is skipped or none is visited; with no evidence the check
    // fails.
    if (looked == 0)
        return false;
    // Integer form of the 2 % limit: below 50 samples a single opaque one already fails.
    return opaque * 100 <= looked * 2;
}

QByteArray cropFrame(const QByteArray &bytes, int w, int h, int cw, int ch)
{
    QByteArray out(qsizetype(std::max(cw, 0)) * std::max(ch, 0) * 4, '\0');
    // A source 100 wide cropped to 100 gives only 94 columns; the last 6 keep the zero fill.
    const int rows = std::min(ch, h - kProbeSize), cols = std::min(cw, w - kProbeSize);
    if (rows <= 0 || cols <= 0 || bytes.size() < qsizetype(w) * h * 4)
        return out;
    for (int i = 0; i < rows; ++i)
        std::memcpy(out.data() + qsizetype(i) * cw * 4,
                    bytes.constData() + (qsizetype(i + kProbeSize) * w + kProbeSize) * 4, size_t(cols) * 4);
    return out;
}

double exportRatio(QSizeF stage, double longSide)
{
    if (stage.width() <= 0 || stage.height() <= 0)
        return 1;
    // A 400 × 800 stage with long side 1600 gives 2; 200 × 100 with 1280 gives 6.4, held to 6.
    return std::clamp(longSide / std::max(stage.width(), stage.height()), 1.0, 6.0);
}

int roundOut(double x)
{
    return int(std::round(x)); // std::round rounds halves away from zero
}

QCoro::Task<QByteArray> drawStrokes(std::vector<RasterStroke> strokes, int w, int h)
{
    // rasterStrokes copies its inputs into a worker and hands the bytes back.
    co_return co_await rasterStrokes(std::move(strokes), w, h);
}

} // namespace quillmar
