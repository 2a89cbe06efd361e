#pragma once
// A video frame scaled and cut to a rounded shape in one pass, for views that show a moving
// picture in a round or rounded place. The result is one unscaled premultiplied image, drawn at
// the view's origin: no clip path, no region clip and no scaled draw at paint time, and the
// buffer is kept from frame to frame. The shape's smooth edge comes from a coverage table made
// once for each size, shape and pixel ratio.
//
// What lies beneath the view may be handed in: it is composed into the picture where the picture
// does not cover (outside the shape, on its edge, a letterbox), exactly as if the picture were
// drawn over it, so that the caller paints nothing beneath the view.

#include <QImage>
#include <QRect>
#include <QSizeF>

#include <vector>

namespace quillmar::widgets {

class RoundFrame {
public:
    struct Look {
        QSizeF size;       // the view's size
        qreal ratio = 1;   // its device pixel ratio
        double radius = 0; // the shape's corner radius (half the side for a circle)
        bool cover = true; // fill the view, cropping; otherwise the whole frame, letterboxed
        bool mirrored = false;
    };

    // The picture of `frame` for `look`, at the look's pixel ratio. `under`, when given, is what
    // lies beneath the view: premultiplied, of the view's size in device pixels (any other is
    // taken as none). Null for a null frame or an empty view.
    const QImage &picture(const QImage &frame, const Look &look, const QImage *under = nullptr);

private:
    // Writes the picture from `source` (the frame, or its scaled copy) over `under`.
    template <int kind>
    void compose(const QImage &source, const QImage *under);
    // The coverage of the rounded rectangle `shape` (device pixels) in a view of `pixels`.
    void buildEdge(const QRect &shape, const QSize &pixels, double radius);

    QImage m_picture;
    QImage m_scaled; // frames of other formats, scaled by Qt before they are cut (and mirrored)
    QImage m_coverage;
    QRect m_shape;
    double m_radius = -1;
    // For each row, the columns where the coverage is neither empty nor full:
    // [first, inside) and [insideEnd, last).
    struct Row {
        int first = 0, inside = 0, insideEnd = 0, last = 0;
    };
    std::vector<Row> m_rows;
    // The frame's column for each column of the view and its row for each row, and what they
    // were worked out for.
    std::vector<int> m_columns;
    std::vector<int> m_sourceRows;
    struct Sampling {
        QSize frame, pixels;
        QRectF target;
        bool mirrored = false;
        bool operator==(const Sampling &) const = default;
    };
    Sampling m_sampling;
    // What the picture was made of.
    qint64 m_frameKey = 0;
    qint64 m_underKey = 0;
    bool m_cover = true;
    bool m_mirrored = false;
};

} // namespace quillmar::widgets
