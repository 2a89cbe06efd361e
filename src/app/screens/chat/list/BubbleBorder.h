#pragma once
// The outline of a message bubble: circular corners, tighter on the sender's side where bubbles
// of one run join, and a small curved tail at the bottom of a run's last bubble. An immutable
// value: the bubble fills it and casts its shadow from it; it strokes nothing unless given a side.

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;

namespace quillmar::chat {

struct BorderSide {
    QColor colour = Qt::black;
    double width = 0;
    bool none = true;
    bool operator==(const BorderSide &) const = default;
    static BorderSide lerp(const BorderSide &a, const BorderSide &b, double t);
};

struct CornerRadii {
    double topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
    bool operator==(const CornerRadii &) const = default;
};

class BubbleBorder {
public:
    bool mine = false;
    bool tail = true;
    bool joinedAbove = false;
    bool joinedBelow = false;
    double radius = 17;
    double smallRadius = 6;
    bool keyboardBelow = false;
    BorderSide side;

    CornerRadii radii() const;
    QPainterPath bodyPath(const QRectF &rect) const;
    QPainterPath tailPath(const QRectF &rect) const;
    // The body united with the tail (when one is drawn); the inner path is the same.
    QPainterPath outerPath(const QRectF &rect) const;
    QPainterPath innerPath(const QRectF &rect) const { return outerPath(rect); }
    void paint(QPainter &painter, const QRectF &rect) const;
    BubbleBorder scaled(double t) const;
    BubbleBorder copyWith(std::optional<BorderSide> newSide) const;
    // From `a` to this at t; none when the two cannot blend (the caller switches half way).
    std::optional<BubbleBorder> lerpFrom(const std::optional<BubbleBorder> &a, double t) const;

    bool operator==(const BubbleBorder &other) const = default;
};

size_t qHash(const BubbleBorder &border, size_t seed = 0);

} // namespace quillmar::chat
