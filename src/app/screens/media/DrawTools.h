#pragma once
// Drawing on the editor's stage: the colour row, the strokes painter that draws the strokes live,
// the pointer layer that turns pointers into strokes, and the draw bar (brushes, width, colour).

#include "screens/media/EditorState.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRgb>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace quillmar::ui {
class Slider;
}

namespace quillmar::widgets {
class Pressable;
}

namespace quillmar {

// The 13 swatches in their order.
const std::array<QRgb, 13> &swatchColors();

// A sideways-scrolling row of round colour swatches; the one equal to `color` has a thicker ring
// and a soft glow. A tap gives a selection tick and calls `onPick`.
class ColorRow : public QWidget {
    Q_OBJECT
public:
    ColorRow(QRgb color, std::function<void(QRgb)> onPick, QWidget *parent = nullptr);
    void setColor(QRgb color);
    QRgb color() const { return m_color; }
    // The swatch of `color`'s tap target (tests click it).
    QWidget *swatch(QRgb color) const;

private:
    QRgb m_color;
    std::function<void(QRgb)> m_onPick;
    std::vector<std::pair<QRgb, QWidget *>> m_swatches;
};

// The strokes drawn at a size, as the live stage shows them: a transparent layer of size × ratio
// device pixels (premultiplied), every stroke in order, the eraser clearing what is under it in
// the layer only.
QImage paintStrokesLayer(const std::vector<Stroke> &strokes, QSizeF size, double ratio);
// The separable Gaussian blur the neon's glow goes through (sigma in device pixels).
void gaussianBlur(QImage &image, double sigma);

// Paints the strokes over its whole area; repaints on `strokeTick` only. Takes no pointer.
class StrokesPainter : public QWidget {
    Q_OBJECT
public:
    explicit StrokesPainter(const EditorState &state, QWidget *parent = nullptr);
    int paints() const { return m_paints; }
    // How many times the strokes were drawn into the kept layer.
    int rasters() const { return m_rasters; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const EditorState &m_state;
    int m_paints = 0;
    int m_rasters = 0;
    QImage m_layer;
    int m_layerTick = -1;
    QSize m_layerSize;
    double m_layerRatio = 0;
};

// Takes every pointer over the stage while drawing: the mouse is one pointer, each touch point
// keeps its id; a pointer that goes up, is cancelled or loses its grab ends its stroke.
class DrawLayer : public QWidget {
    Q_OBJECT
public:
    explicit DrawLayer(EditorState &state, QWidget *parent = nullptr);
    static constexpr int kMouse = -1;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void endAll();
    EditorState &m_state;
};

// The draw bar: the brush tiles, the width preview and slider, and the colour row (inert and at
// 35 % while the eraser is chosen).
class DrawBar : public QWidget {
    Q_OBJECT
public:
    explicit DrawBar(EditorState &state, QWidget *parent = nullptr);
    QWidget *tile(Brush brush) const { return m_tiles[size_t(brush)]; }
    ColorRow *colorRow() const { return m_colors; }
    ui::Slider *slider() const { return m_slider; }
    QWidget *preview() const { return m_preview; }
    double colorRowOpacity() const;

private:
    void rebuild();

    EditorState &m_state;
    std::array<QWidget *, 5> m_tiles{};
    std::array<double, 5> m_tileLit{};
    std::array<QVariantAnimation *, 5> m_tileMotion{};
    QWidget *m_preview;
    ui::Slider *m_slider;
    ColorRow *m_colors;
    QGraphicsOpacityEffect *m_colorsFade;
    QVariantAnimation *m_colorsMotion;
};

} // namespace quillmar
