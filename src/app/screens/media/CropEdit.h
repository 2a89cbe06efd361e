#pragma once
// The crop page's algebra, as pure functions over fractions of the photo as shown (after the
// mirroring and the turns): the frame is a rectangle inside the unit square, (0, 0) the shown
// photo's top left corner. Pixel sizes enter only for a drag (the stage's size) and for the
// result (the shown photo's size).

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace quillmar {

struct CropFrame {
    double left = 0, top = 0, right = 1, bottom = 1;
    bool operator==(const CropFrame &) const = default;
};

// What a drag holds: the left (−1) or right (+1) edge, the top (−1) or bottom (+1) edge, or the
// whole frame.
struct CropGrab {
    int x = 0;
    int y = 0;
    bool moving = false;
    bool operator==(const CropGrab &) const = default;
};

// How near (stage pixels) a press must be to an edge to hold it, and the smallest frame side (in
// fractions of the shown photo).
inline constexpr double kCropGrabReach = 30;
inline constexpr double kCropMinSide = 0.12;

// The aspect presets in their order: label and width ÷ height (none: "Free").
struct CropPreset {
    const char *label;
    std::optional<double> ratio;
};
const std::array<CropPreset, 7> &cropPresets();
// Whether a chip of `ratio` shows as the current one for `aspect`.
bool aspectMatches(std::optional<double> ratio, std::optional<double> aspect);

// Which edges a drag that starts at `point` (stage pixels) holds.
CropGrab cropGrab(const CropFrame &frame, QPointF point, QSizeF stage);
// The frame after a movement `delta` (stage pixels) of a drag holding `grab`.
CropFrame cropDrag(const CropFrame &frame, const CropGrab &grab, QPointF delta, QSizeF stage,
                   std::optional<double> aspect);

// The edit a crop page keeps: the turns, the mirroring, the frame and the aspect.
struct CropEdit {
    int turns = 0;         // quarter turns clockwise, applied after the mirroring
    bool mirrored = false; // mirrored left to right before the turns
    CropFrame crop;
    std::optional<double> aspect;

    // The photo's size as shown: `image` with width and height swapped for odd turns.
    QSize shown(QSize image) const;
    // Anything that changes the result: a turn, the mirroring or a frame other than the whole.
    bool changed() const;

    void turn();   // a quarter turn clockwise; the frame and the aspect follow
    void mirror(); // mirrors the photo as shown, whatever its turns
    void reset();
    // Chooses an aspect (none: "Free"): the largest frame of it that fits, centred on the old one.
    void setShape(std::optional<double> ratio, QSize image);

    // The result's size in pixels for a decoded picture of `image`.
    QSize outputSize(QSize image) const;
    // The result: the picture mirrored, turned and cut to the frame (null when it cannot be
    // made).
    QImage render(const QImage &picture) const;
};

} // namespace quillmar
