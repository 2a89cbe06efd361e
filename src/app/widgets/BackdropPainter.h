#pragma once
// The doodle wallpaper behind a chat: a soft two-colour diagonal gradient and, unless the preset
// is plain, small line icons scattered over a jittered grid, each drawn firm and then as a faint
// shifted echo, with a tiny ornament beside it. A cell's icon, place, angle and size depend only
// on its row, its column and the kind of chat, so resizing never reshuffles the pattern.

#include "models/ChatBackground.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <cstdint>

class QPainter;

namespace quillmar {

class BackdropPainter {
public:
    BackdropPainter(BackdropKind kind, bool dark, QColor surface, const ChatBackground &background);

    BackdropKind kind() const { return m_kind; }
    bool dark() const { return m_dark; }
    QColor surface() const { return m_surface; }
    const ChatBackground &background() const { return *m_background; }

    // Paints the area (0, 0)–(size) in logical pixels: the gradient, then the doodles.
    void paint(QPainter &painter, const QSizeF &size) const;
    void paintGradient(QPainter &painter, const QSizeF &size) const;
    // The doodles alone, over whatever the painter holds. A cell depends only on its row and
    // column, so the doodles of a larger area hold those of a smaller one at the same pixels.
    // Paths and pens only: safe on any thread, into a QImage.
    void paintDoodles(QPainter &painter, const QSizeF &size) const;
    bool hasDoodles() const;
    // False only when `previous` draws the same picture: the same kind, brightness, surface
    // colour and preset id.
    bool shouldRepaint(const BackdropPainter &previous) const;

    // The two gradient colours: top-left and bottom-right.
    std::pair<QColor, QColor> gradient() const;
    QColor accent() const;

    // Everything the pattern draws for one cell.
    struct Cell {
        std::int64_t hash;
        int icon;         // index into the kind's icon list
        QPointF centre;   // logical pixels
        int angle;        // whole degrees, -24..24
        double scale;
        int ornament;     // 0 ring, 1 plus, 2 wave, 3 triangle
        QPointF ornamentAt;
    };
    static Cell cellAt(BackdropKind kind, std::int64_t row, std::int64_t column);
    // The cell's hash, in 64-bit arithmetic that wraps on overflow.
    static std::int64_t hashOf(BackdropKind kind, std::int64_t row, std::int64_t column);
    static int cellSize(BackdropKind kind) { return kind == BackdropKind::Person ? 70 : 60; }

private:
    BackdropKind m_kind;
    bool m_dark;
    QColor m_surface;
    const ChatBackground *m_background;
};

} // namespace quillmar
