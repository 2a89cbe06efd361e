/*
 * Keeps the crop as fractions of the photo as shown, so one frame fits both a small stage and the
 * full picture. A drag passes through cropGrab() once to choose what is held, then through
 * cropDrag() for each movement, which returns a new frame for the caller to store in
 * CropEdit::crop. Turning, mirroring and choosing an aspect rewrite that frame so it stays on the
 * same part of the photo or takes the new shape. render() applies the finished edit to the pixels.
 */
#include "screens/media/CropEdit.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

// When high is below low, low wins; std::clamp would be undefined there. A side already shorter
// than kCropMinSide can cause this in cropDrag().
double held(double value, double low, double high)
{
    return std::max(low, std::min(value, high));
}

} // namespace

const std::array<CropPreset, 7> &cropPresets()
{
    static const std::array<CropPreset, 7> presets{{
        {"Free", std::nullopt},
        {"Square", 1.0},
        {"4:5", 0.8},
        {"3:4", 0.75},
        {"9:16", 0.5625},
        {"4:3", 4.0 / 3.0},
        {"16:9", 16.0 / 9.0},
    }};
    return presets;
}

// Two absent values match, so "Free" is current without an aspect. The tolerance absorbs rounding:
// 16:9 inverted by turn() still matches 0.5625.
bool aspectMatches(std::optional<double> ratio, std::optional<double> aspect)
{
    if (!ratio || !aspect)
        return !ratio && !aspect;
    return std::abs(*ratio - *aspect) < 0.001;
}

CropGrab cropGrab(const CropFrame &frame, QPointF p, QSizeF stage)
{
    const double l = frame.left * stage.width(), t = frame.top * stage.height();
    const double r = frame.right * stage.width(), b = frame.bottom * stage.height();
    CropGrab grab;
    if (std::abs(p.x() - l) < kCropGrabReach)
        grab.x = -1;
    else if (std::abs(p.x() - r) < kCropGrabReach)
        grab.x = 1;
    if (std::abs(p.y() - t) < kCropGrabReach)
        grab.y = -1;
    else if (std::abs(p.y() - b) < kCropGrabReach)
        grab.y = 1;
    const bool inGrown = p.x() >= l - kCropGrabReach && p.x() <= r + kCropGrabReach && p.y() >= t - kCropGrabReach
                         && p.y() <= b + kCropGrabReach;
    // The tests above measure distance to endless lines, so a press level with an edge but far
    // outside the frame is dropped here.
    if (!inGrown)
        grab.x = grab.y = 0;
    grab.moving = inGrown && grab.x == 0 && grab.y == 0;
    return grab;
}

CropFrame cropDrag(const CropFrame &frame, const CropGrab &grab, QPointF delta, QSizeF stage,
                   std::optional<double> aspect)
{
    if (stage.width() <= 0 || stage.height() <= 0)
        return frame;
    const double L = frame.left, T = frame.top, R = frame.right, B = frame.bottom;
    const double dx = delta.x() / stage.width(), dy = delta.y() / stage.height();
    if (grab.moving) {
        // Only the position is limited, so the size survives: 0.2 to 0.7 moved by 0.5 stops at 0.5
        // to 1.
        const double left = held(L + dx, 0, 1 - (R - L));
        const double top = held(T + dy, 0, 1 - (B - T));
        return {left, top, left + (R - L), top + (B - T)};
    }
    if (grab.x == 0 && grab.y == 0)
        return frame;
    double l = L, t = T, r = R, b = B;
    if (grab.x == -1)
        l = held(L + dx, 0, R - kCropMinSide);
    else if (grab.x == 1)
        r = held(R + dx, l + kCropMinSide, 1);
    if (grab.y == -1)
        t = held(T + dy, 0, b - kCropMinSide);
    else if (grab.y == 1)
        b = held(B + dy, t + kCropMinSide, 1);

    if (aspect) {
        // k is the aspect in fractions, width ÷ height of the frame: a square on an 800 × 400
        // stage has k = 0.5, so full height takes half the width.
        const double k = *aspect * stage.height() / stage.width();
        if (grab.x != 0) {
            // The tallest the frame may get with its opposite edge fixed: up to b when the top is
            // dragged, 1 - t for the bottom, all of it for a side alone.
            const double m = grab.y == -1 ? b : grab.y == 1 ? 1 - t : 1;
            double h = (r - l) / k;
            if (h > m) {
                h = m;
                if (grab.x == -1)
                    l = r - k * h;
                else
                    r = l + k * h;
            }
            if (grab.y == -1) {
                t = b - h;
            } else if (grab.y == 1) {
                b = t + h;
            } else {
                t = held((T + B) / 2 - h / 2, 0, 1 - h);
                b = t + h;
            }
        } else {
            double w = (b - t) * k;
            if (w > 1) {
                if (grab.y == -1)
                    t = b - 1 / k;
                else
                    b = t + 1 / k;
                w = 1;
            }
            l = held((L + R) / 2 - w / 2, 0, 1 - w);
            r = l + w;
        }
    }
    return {l, t, r, b};
}

QSize CropEdit::shown(QSize image) const
{
    return turns % 2 ? image.transposed() : image;
}

bool CropEdit::changed() const
{
    return turns != 0 || mirrored || crop != CropFrame{};
}

void CropEdit::turn()
{
    // Clockwise, a point (x, y) goes to (1 - y, x): the frame {0, 0, 0.5, 0.25} becomes {0.75, 0,
    // 1, 0.5}.
    crop = {1 - crop.bottom, crop.left, 1 - crop.top, crop.right};
    turns = (turns + 1) % 4;
    if (aspect)
        aspect = 1 / *aspect;
}

void CropEdit::mirror()
{
    crop = {1 - crop.right, crop.top, 1 - crop.left, crop.bottom};
    // The mirroring comes before the turns, so flipping the shown photo reverses their direction:
    // one turn becomes three, while none and two stay.
    turns = (4 - turns) % 4;
    mirrored = !mirrored;
}

void CropEdit::reset()
{
    *this = CropEdit();
}

void CropEdit::setShape(std::optional<double> ratio, QSize image)
{
    aspect = ratio;
    const QSize size = shown(image);
    if (!ratio || size.isEmpty())
        return;
    // w is the width at full height. On 4000 × 3000, a square gives 0.75 × 1; 16:9 gives 1.33, too
    // wide, so it becomes 1 × 0.75.
    const double w = *ratio * size.height() / size.width();
    const double width = w < 1 ? w : 1;
    const double height = w < 1 ? 1 : 1 / w;
    const double cx = (crop.left + crop.right) / 2, cy = (crop.top + crop.bottom) / 2;
    CropFrame next{cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
    const double across = next.left < 0 ? -next.left : next.right > 1 ? 1 - next.right : 0;
    const double down = next.top < 0 ? -next.top : next.bottom > 1 ? 1 - next.bottom : 0;
    crop = {next.left + across, next.top + down, next.right + across, next.bottom + down};
}

QSize CropEdit::outputSize(QSize image) const
{
    const QSize size = shown(image);
    const int w = std::max(1, int(std::lround((crop.right - crop.left) * size.width())));
    const int h = std::max(1, int(std::lround((crop.bottom - crop.top) * size.height())));
    return {w, h};
}

QImage CropEdit::render(const QImage &picture) const
{
    if (picture.isNull())
        return {};
    const QSize size = shown(picture.size());
    const QSize out = outputSize(picture.size());
    QImage result(out, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // Quarter turns and mirroring map whole pixels onto whole pixels; the filter only matters when
    // the frame starts inside a pixel (and would shift every pixel by half a step otherwise).
    const double dx = crop.left * size.width(), dy = crop.top * size.height();
    const bool whole = std::abs(dx - std::round(dx)) < 1e-6 && std::abs(dy - std::round(dy)) < 1e-6;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !whole);
    // The last transform acts first: the picture is centred on the origin, mirrored, turned, moved
    // to the shown centre and then shifted by the frame's corner.
    painter.translate(whole ? -std::round(dx) : -dx, whole ? -std::round(dy) : -dy);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(turns * 90.0);
    if (mirrored)
        painter.scale(-1, 1);
    painter.drawImage(QPointF(-picture.width() / 2.0, -picture.height() / 2.0), picture);
    painter.end();
    return result;
}

} // namespace quillmar
