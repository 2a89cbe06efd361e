/*
 * Turns freehand strokes into pixels and provides the widgets that record them and choose how they
 * look. Pointer input on DrawLayer goes into a shared EditorState as stage positions; each stroke
 * tick makes StrokesPainter repaint, rendering the stored strokes through paintStrokesLayer into a
 * cached image. DrawBar and its ColorRow write brush, width and colour into the same state and
 * redraw themselves when it reports changed settings, so the state stays the one source of truth.
 * Stroke points and widths are held as fractions of the stage, which lets the same strokes be
 * rendered at any size or pixel ratio.
 */
#include "screens/media/DrawTools.h"

#include "platform/Haptics.h"
#include "screens/media/EditorKit.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/ScrollArea.h"
#include "ui/Slider.h"
#include "widgets/Motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

theme::TextStyle labelStyle(double size, int weight)
{
    theme::TextStyle style;
    style.families = theme::fonts::textFamilies();
    style.size = size;
    style.weight = weight;
    style.lineHeight = 1.2;
    style.color = Qt::white;
    return style;
}

// Draws quadratic curves that use the recorded points as control points and end halfway to the
// next one, so neighbouring curves meet without a corner. For (0,0), (10,0), (10,10) the curve
// bends at (10,0) and ends at (10,5), then a line runs to (10,10). Two points give a straight
// line. The list must not be empty, because front() and back() are read unchecked.
QPainterPath smoothedPath(const std::vector<QPointF> &p)
{
    QPainterPath path(p.front());
    const size_t n = p.size();
    for (size_t i = 1; i + 1 < n; ++i)
        path.quadTo(p[i], (p[i] + p[i + 1]) / 2);
    path.lineTo(p.back());
    return path;
}

// The join stays round whatever the cap, so sharp turns in a stroke do not grow spikes. Only the
// marker asks for another cap.
QPen roundPen(const QColor &colour, double width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPen pen(colour, width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Paints `draw` into a layer of its own over `bounds` (logical), blurs it and lays it over.
template<typename Draw>
void glow(QPainter &painter, QRectF bounds, double sigma, double ratio, Draw draw)
{
    // The kernel in gaussianBlur reaches 3 sigma, so the layer grows by that much, plus one for
    // rounding; with less, the glow would end in a hard edge.
    const double margin = 3 * sigma + 1;
    bounds = bounds.adjusted(-margin, -margin, margin, margin);
    // Rounded outwards to whole pixels so that no partly covered edge pixel is lost.
    const QRect device = QRectF(bounds.topLeft() * ratio, bounds.size() * ratio).toAlignedRect();
    if (device.isEmpty())
        return;
    QImage layer(device.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        inner.setRenderHint(QPainter::Antialiasing);
        // Shifts the layer's origin to the corner of the device rectangle. The scale comes after
        // it, so `draw` can go on using logical coordinates.
        inner.translate(-device.topLeft());
        inner.scale(ratio, ratio);
        draw(inner);
    }
    // The layer is in device pixels, so the logical sigma is scaled too; otherwise the glow would
    // look narrower at higher ratios.
    gaussianBlur(layer, sigma * ratio);
    painter.save();
    painter.resetTransform();
    painter.drawImage(device.topLeft(), layer);
    painter.restore();
}

} // namespace

// The order here is the order on screen, since ColorRow builds one swatch per entry. Swatches are
// matched by the exact value, alpha included, so a colour that is not in this table shows no
// swatch as chosen.
const std::array<QRgb, 13> &swatchColors()
{
    static const std::array<QRgb, 13> colours{0xFFFFFFFF, 0xFF000000, 0xFFFF3B30, 0xFFFF9500, 0xFFFFCC00,
                                              0xFF34C759, 0xFF00C7BE, 0xFF0A84FF, 0xFF5E5CE6, 0xFFBF5AF2,
                                              0xFFFF2D92, 0xFFA2845E, 0xFF8E8E93};
    return colours;
}

// Blurs in place with a one-dimensional kernel, first along the rows and then along the columns,
// which gives the two-dimensional result for far less work. It expects four bytes per pixel. The
// channels are averaged independently, so the colours should be premultiplied, as the layer in
// glow() is; otherwise the colour of transparent pixels would bleed into the edges.
void gaussianBlur(QImage &image, double sigma)
{
    if (sigma <= 0.01 || image.isNull())
        return;
    // Beyond 3 sigma the weights are negligible. A sigma of 2 gives radius 6 and a kernel of 13
    // weights.
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += kernel[size_t(i + radius)] = float(std::exp(-double(i * i) / (2 * sigma * sigma)));
    // Scaled to a sum of 1, so an evenly coloured area keeps its brightness and opacity.
    for (float &k : kernel)
        k = float(k / total);
    const int w = image.width(), h = image.height();
    // Holds a copy of the row or column being worked on. The results overwrite the image, and
    // without the copy later pixels would read values that are already blurred. It is sized for
    // the longer side to serve both passes.
    std::vector<float> line(size_t(std::max(w, h)) * 4);
    for (int axis = 0; axis < 2; ++axis) {
        const int count = axis == 0 ? h : w, length = axis == 0 ? w : h;
        for (int n = 0; n < count; ++n) {
            // Addresses pixel i of the current line, so the same loops serve rows (axis 0) and
            // columns (axis 1).
            auto px = [&](int i) -> uchar * {
                return axis == 0 ? image.scanLine(n) + i * 4 : image.scanLine(i) + n * 4;
            };
            for (int i = 0; i < length; ++i)
                for (int c = 0; c < 4; ++c)
                    line[size_t(i) * 4 + c] = px(i)[c];
            for (int i = 0; i < length; ++i) {
                float sum[4] = {0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    const int j = i + k;
                    if (j < 0 || j >= length)
                        continue; // outside the picture is transparent
                    const float weight = kernel[size_t(k + radius)];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += line[size_t(j) * 4 + c] * weight;
                }
                // Adding 0.5 before the cast rounds to nearest, and the clamp keeps float error
                // from wrapping round in a byte.
                for (int c = 0; c < 4; ++c)
                    px(i)[c] = uchar(std::clamp(int(sum[c] + 0.5f), 0, 255));
            }
        }
    }
}

// Paints the strokes in list order onto a transparent image of their own. An eraser stroke
// therefore clears only what was drawn before it in this layer, never the picture underneath, and
// later strokes cover the gap again. An empty list yields a fully transparent layer, and an empty
// size yields a null image.
QImage paintStrokesLayer(const std::vector<Stroke> &strokes, QSizeF size, double ratio)
{
    QImage layer((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    // Lets the painter below work in logical units while the image holds size times ratio pixels.
    layer.setDevicePixelRatio(ratio);
    if (strokes.empty() || layer.isNull())
        return layer;
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    const double W = size.width(), H = size.height();
    for (const Stroke &stroke : strokes) {
        if (stroke.points.empty())
            continue;
        std::vector<QPointF> p;
        p.reserve(stroke.points.size());
        for (const QPointF &f : stroke.points)
            p.emplace_back(f.x() * W, f.y() * H);
        // Width is a fraction of the stage's width, not its height: 0.02 on a stage 400 wide gives
        // b = 8. Every brush dimension below is a multiple of b, so strokes keep their proportions
        // when rendered at another size.
        const double b = stroke.width * W;
        const QColor colour = QColor::fromRgba(stroke.color);
        // Replaces the stroke's own alpha. A marker stroke is painted in one go, so crossing
        // itself does not darken it, while two separate marker strokes do add up where they
        // overlap.
        QColor half = colour;
        half.setAlphaF(0.5);
        // Set again for each stroke, because an eraser leaves the painter in Clear mode and the
        // next stroke would erase too.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // A tap leaves one point and no line to stroke, so it becomes a dot. Pen and marker dots
        // are as wide as their lines; an arrow has no direction yet and gets no head.
        if (p.size() == 1) {
            const QPointF c = p.front();
            painter.setPen(Qt::NoPen);
            switch (stroke.brush) {
            case Brush::pen:
            case Brush::arrow:
                painter.setBrush(colour);
                painter.drawEllipse(c, 0.5 * b, 0.5 * b);
                break;
            case Brush::marker:
                painter.setBrush(half);
                painter.drawEllipse(c, 1.1 * b, 1.1 * b);
                break;
            case Brush::neon:
                glow(painter, QRectF(c - QPointF(b, b), QSizeF(2 * b, 2 * b)), 0.8 * b, ratio, [&](QPainter &q) {
                    q.setPen(Qt::NoPen);
                    q.setBrush(colour);
                    q.drawEllipse(c, b, b);
                });
                painter.setBrush(Qt::white);
                painter.drawEllipse(c, 0.4 * b, 0.4 * b);
                break;
            case Brush::eraser:
                // Clear mode removes whatever the shape covers. The brush colour does not matter,
                // but there must be a brush for the shape to be filled.
                painter.setCompositionMode(QPainter::CompositionMode_Clear);
                painter.setBrush(Qt::black);
                painter.drawEllipse(c, 1.1 * b, 1.1 * b);
                break;
            }
            continue;
        }
        const QPainterPath path = smoothedPath(p);
        painter.setBrush(Qt::NoBrush);
        switch (stroke.brush) {
        case Brush::pen:
            painter.strokePath(path, roundPen(colour, b));
            break;
        case Brush::marker:
            painter.strokePath(path, roundPen(half, 2.2 * b, Qt::SquareCap));
            break;
        case Brush::neon: {
            const double wide = 1.9 * b;
            // The bounding rectangle covers only the centre line, so it is widened to make room
            // for the pen; glow() adds the room for the blur itself. The solid colour and the thin
            // white core are laid over the glow afterwards, to keep it from tinting them.
            glow(painter, path.boundingRect().adjusted(-wide, -wide, wide, wide), 0.9 * b, ratio,
                 [&](QPainter &q) { q.strokePath(path, roundPen(colour, wide)); });
            painter.strokePath(path, roundPen(colour, 1.1 * b));
            painter.strokePath(path, roundPen(Qt::white, 0.5 * b));
            break;
        }
        case Brush::arrow: {
            painter.strokePath(path, roundPen(colour, b));
            // The head: from the tip back to the first point at least 4 b away (else the first).
            const QPointF tip = p.back();
            // Walks back from the last point but one. The final few points often lie too close
            // together to give a steady direction, so the head is aimed along a longer stretch:
            // with b = 5, the nearest earlier point at least 20 away.
            QPointF from = p.front();
            for (size_t i = p.size() - 1; i-- > 0;) {
                if (std::hypot(p[i].x() - tip.x(), p[i].y() - tip.y()) >= 4 * b) {
                    from = p[i];
                    break;
                }
            }
            const QPointF v = tip - from;
            // With tip and start almost in one place the angle would be arbitrary, so only the
            // line is drawn.
            if (std::hypot(v.x(), v.y()) > 2) {
                const double theta = std::atan2(v.y(), v.x());
                // Grows with the line but stays visible on thin ones: b = 5 gives 17, while b = 3
                // would give 10.2 and is raised to 12. The two sides lean 0.5 radians, about 29
                // degrees, away from the shaft.
                const double L = std::max(3.4 * b, 12.0);
                QPainterPath head(tip - L * QPointF(std::cos(theta - 0.5), std::sin(theta - 0.5)));
                head.lineTo(tip);
                head.lineTo(tip - L * QPointF(std::cos(theta + 0.5), std::sin(theta + 0.5)));
                painter.strokePath(head, roundPen(colour, b));
            }
            break;
        }
        case Brush::eraser:
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.strokePath(path, roundPen(Qt::black, 2.4 * b));
            break;
        }
    }
    painter.end();
    return layer;
}

// A tap only reports the colour through onPick and does not change m_color. The highlight moves
// when the owner calls setColor(), which DrawBar does from rebuild().
ColorRow::ColorRow(QRgb color, std::function<void(QRgb)> onPick, QWidget *parent)
    : QWidget(parent), m_color(color), m_onPick(std::move(onPick))
{
    auto *strip = new QWidget;
    strip->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    for (const QRgb swatch : swatchColors()) {
        // The face reads m_color each time it paints, so a repaint is enough to move the
        // highlight.
        auto *face = new PaintedBox(QSize(40, 40), [this, swatch](QPainter &painter, const QRectF &r) {
            const QPointF c = r.center();
            const bool chosen = m_color == swatch;
            if (chosen) { // a soft white glow, blur radius 8
                // The gradient is 23 in radius and starts to fade at the disc's edge, 15/23 of the
                // way out. It is painted only out to 20, half the width of the box.
                QRadialGradient halo(c, 15 + 8);
                halo.setColorAt(15.0 / 23, QColor::fromRgba(0x66FFFFFF));
                halo.setColorAt(1, QColor::fromRgba(0x00FFFFFF));
                painter.setPen(Qt::NoPen);
                painter.setBrush(halo);
                painter.drawEllipse(c, 20, 20);
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(swatch));
            painter.drawEllipse(c, 15, 15);
            const double ring = chosen ? 3 : 1.4;
            painter.setPen(QPen(Qt::white, ring));
            painter.setBrush(Qt::NoBrush);
            // The radius is reduced by half the pen so the outer edge stays at 15 for both widths.
            // A chosen ring of 3 is centred on 13.5 and covers 12 to 15.
            painter.drawEllipse(c, 15 - ring / 2, 15 - ring / 2);
        });
        auto *target = pressable(face, [this, swatch] {
            haptics().selectionClick();
            if (m_onPick)
                m_onPick(swatch);
        }, 0.88);
        target->setAccessibleName(QColor::fromRgba(swatch).name(QColor::HexArgb));
        row->addWidget(target);
        m_swatches.emplace_back(swatch, target);
    }
    // The faces, gaps and margins add up to 520 + 48 + 16 = 584 pixels, so on narrower pages the
    // row has to scroll sideways.
    auto *scroll = new ui::ScrollArea;
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(44);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void ColorRow::setColor(QRgb color)
{
    if (color == m_color)
        return;
    m_color = color;
    // The face inside the pressable does the painting, so that is what gets updated. The cast
    // relies on m_swatches holding only what pressable() returned.
    for (auto &[swatch, target] : m_swatches)
        static_cast<widgets::Pressable *>(target)->child()->update();
}

// Returns null for a colour that has no swatch, so callers must check.
QWidget *ColorRow::swatch(QRgb color) const
{
    for (const auto &[swatch, target] : m_swatches)
        if (swatch == color)
            return target;
    return nullptr;
}

StrokesPainter::StrokesPainter(const EditorState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    // Pointer input passes through to the widgets below; this layer only shows strokes.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&state, &EditorState::strokeTickChanged, this, [this] { update(); });
}

void StrokesPainter::paintEvent(QPaintEvent *)
{
    // Counts each paint event, even with nothing to draw, while m_rasters counts only actual
    // renderings of the strokes. The difference shows how often the cached layer was reused.
    ++m_paints;
    if (m_state.strokes().empty())
        return;
    QPainter painter(this);
    // Drawn at the painter's own ratio: a capture at the export ratio gets the strokes at that
    // resolution, not the screen's picture scaled up.
    const QTransform t = painter.deviceTransform();
    // The length of the transform's first row is the horizontal scale, and it stays right under
    // rotation. A capture at scale 3 on a screen of ratio 2 renders at 3; a smaller scale still
    // renders at the screen's 2.
    const double ratio = std::max(devicePixelRatioF(), std::hypot(t.m11(), t.m12()));
    // Kept until the strokes, the size or the ratio change: items moving above repaint this
    // layer too, and must not draw every stroke again.
    if (m_layer.isNull() || m_layerTick != m_state.strokeTick() || m_layerSize != size() || m_layerRatio != ratio) {
        m_layer = paintStrokesLayer(m_state.strokes(), QSizeF(size()), ratio);
        m_layerTick = m_state.strokeTick();
        m_layerSize = size();
        m_layerRatio = ratio;
        ++m_rasters;
    }
    painter.drawImage(QPointF(0, 0), m_layer);
}

DrawLayer::DrawLayer(EditorState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    // Without this attribute Qt sends no touch events here, and fingers would arrive only as mouse
    // events, without their ids.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(false);
}

// Hands each touch point to the state with its id, which lets the state tell the drawing finger
// from others. Points that did not move fall to the default case.
bool DrawLayer::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        for (const QEventPoint &point : touch->points()) {
            switch (point.state()) {
            case QEventPoint::Pressed:
                m_state.drawDown(point.position(), point.id());
                break;
            case QEventPoint::Updated:
                m_state.drawMove(point.position(), point.id());
                break;
            case QEventPoint::Released:
                m_state.drawUp(point.id());
                break;
            default:
                break;
            }
        }
        event->accept();
        // Accepting the touch keeps its later updates coming to this widget and stops Qt from
        // turning it into mouse events, which would draw the same stroke a second time as kMouse.
        return true;
    }
    case QEvent::TouchCancel:
        endAll();
        event->accept();
        return true;
    // The mouse grab can be taken away, for example by a popup, and then no release arrives; the
    // stroke is ended here instead of staying open.
    case QEvent::UngrabMouse:
        m_state.drawUp(kMouse);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void DrawLayer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_state.drawDown(event->position(), kMouse);
}

void DrawLayer::mouseMoveEvent(QMouseEvent *event)
{
    // Move events carry no single button, so the set of held buttons is tested, unlike in the
    // press and release handlers.
    if (event->buttons() & Qt::LeftButton)
        m_state.drawMove(event->position(), kMouse);
}

void DrawLayer::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_state.drawUp(kMouse);
}

void DrawLayer::resizeEvent(QResizeEvent *event)
{
    // The positions passed to drawDown and drawMove are in this layer's pixels, so the state must
    // know the size they are measured against.
    m_state.setStageSize(QSizeF(size()));
    QWidget::resizeEvent(event);
}

void DrawLayer::hideEvent(QHideEvent *event)
{
    // A hidden widget may never see the release, so a running stroke is finished now.
    endAll();
    QWidget::hideEvent(event);
}

// Ends the stroke of whichever pointer is drawing, finger or mouse, and does nothing when there is
// none.
void DrawLayer::endAll()
{
    if (const auto pointer = m_state.strokePointer())
        m_state.drawUp(*pointer);
}

// Builds the brush tiles, the width slider with its preview and the colour row, then follows the
// state. Controls only write to the state; their look is brought up to date in rebuild().
DrawBar::DrawBar(EditorState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("draw-bar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(6);
    for (const BrushInfo &info : brushes()) {
        // The brush's enum value is the index into the tile arrays, so a new brush needs a value
        // that fits their size.
        const size_t i = size_t(info.brush);
        // 0 is unlit and 1 is lit. Starting at the final value keeps the rebuild() at the end from
        // animating a bar that has just opened.
        m_tileLit[i] = state.brush() == info.brush ? 1 : 0;
        const QString icon = QString::fromLatin1(info.icon), label = QString::fromLatin1(info.label);
        auto *face = new PaintedBox(QSize(62, 58), [this, i, icon, label](QPainter &painter, const QRectF &r) {
            const double lit = m_tileLit[i];
            painter.setPen(Qt::NoPen);
            // The blend factor runs from 0.12 unlit to 1 lit, while the icon and label go from
            // white to black to stay readable on the lit tile.
            painter.setBrush(ui::blend(QColor(40, 40, 40), Qt::white, 0.12 + 0.88 * lit));
            painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), 14, 14);
            const QColor ink = ui::blend(Qt::white, QColor(0, 0, 0), lit);
            ui::drawIcon(painter, QRectF(r.center().x() - 12, 7, 24, 24), icon, ink, 22);
            ui::drawText(painter, QRectF(0, 34, r.width(), 18), labelStyle(11.5, 600), label, Qt::AlignCenter, 1, ink);
        });
        const Brush brush = info.brush;
        auto *target = pressable(face, [this, brush] {
            haptics().selectionClick();
            m_state.setBrush(brush);
        }, 0.92);
        target->setObjectName(QStringLiteral("brush-") + label.toLower());
        target->setAccessibleName(label);
        m_tiles[i] = target;
        auto *motion = new QVariantAnimation(this);
        motion->setDuration(160);
        connect(motion, &QVariantAnimation::valueChanged, face, [this, i, face](const QVariant &v) {
            m_tileLit[i] = v.toDouble();
            face->update();
        });
        m_tileMotion[i] = motion;
        tiles->addStretch(1);
        tiles->addWidget(target);
    }
    tiles->addStretch(1);
    column->addLayout(tiles);

    auto *widthRow = new QHBoxLayout;
    m_preview = new PaintedBox(QSize(30, 30), [this](QPainter &painter, const QRectF &r) {
        // Width 0 gives 6, 0.5 gives 17 and 1 gives 28, which with the 1.4 outline still fits the
        // box of 30. This is a fixed scale for the preview, not the size of the stroke on the
        // stage.
        const double diameter = 22 * m_state.width() + 6;
        const bool eraser = m_state.brush() == Brush::eraser;
        painter.setBrush(eraser ? QColor::fromRgba(0x80FFFFFF) : QColor::fromRgba(m_state.color()));
        painter.setPen(QPen(Qt::white, 1.4));
        painter.drawEllipse(r.center(), diameter / 2, diameter / 2);
    });
    m_preview->setObjectName(QStringLiteral("draw-width-preview"));
    m_slider = new ui::Slider;
    m_slider->setRange(0, 1);
    // Set before the connection is made, so the starting value is not written back to the state.
    m_slider->setValue(state.width());
    connect(m_slider, &ui::Slider::valueChanged, this, [this](double value) { m_state.setWidth(value); });
    widthRow->addWidget(m_preview);
    widthRow->addWidget(m_slider, 1);
    column->addLayout(widthRow);

    m_colors = new ColorRow(state.color(), [this](QRgb colour) { m_state.setColor(colour); });
    m_colorsFade = new QGraphicsOpacityEffect(m_colors);
    m_colorsFade->setOpacity(state.brush() == Brush::eraser ? 0.35 : 1);
    m_colors->setGraphicsEffect(m_colorsFade);
    m_colorsMotion = new QVariantAnimation(this);
    m_colorsMotion->setDuration(160);
    connect(m_colorsMotion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_colorsFade->setOpacity(v.toDouble()); });
    column->addWidget(m_colors);

    connect(&state, &EditorState::drawSettingsChanged, this, [this] { rebuild(); });
    rebuild();
}

// Gives the opacity the row is heading for while it fades, and the current one otherwise.
// rebuild() compares against this, so a further call during a fade does not start it over.
double DrawBar::colorRowOpacity() const
{
    return m_colorsMotion->state() == QAbstractAnimation::Running ? m_colorsMotion->endValue().toDouble()
                                                                   : m_colorsFade->opacity();
}

// Brings all the controls in line with the state. It may run many times in a row, for instance
// while the slider is dragged, so each part changes only what differs.
void DrawBar::rebuild()
{
    for (const BrushInfo &info : brushes()) {
        const size_t i = size_t(info.brush);
        const double target = m_state.brush() == info.brush ? 1.0 : 0.0;
        auto *motion = m_tileMotion[i];
        // A running tile is judged by where it is going, a resting one by where it stands.
        if (motion->state() == QAbstractAnimation::Running ? motion->endValue().toDouble() == target
                                                           : m_tileLit[i] == target)
            continue;
        motion->stop();
        // Starts from the current value, so a tile reversed at 0.4 fades from 0.4 back to 0
        // without a jump.
        motion->setStartValue(m_tileLit[i]);
        motion->setEndValue(target);
        motion->start();
    }
    const bool eraser = m_state.brush() == Brush::eraser;
    m_colors->setColor(m_state.color());
    // The eraser uses no colour, so the row is dimmed and takes no taps until another brush is
    // chosen.
    m_colors->setAttribute(Qt::WA_TransparentForMouseEvents, eraser);
    m_colors->setEnabled(!eraser);
    const double opacity = eraser ? 0.35 : 1.0;
    if (colorRowOpacity() != opacity) {
        m_colorsMotion->stop();
        m_colorsMotion->setStartValue(m_colorsFade->opacity());
        m_colorsMotion->setEndValue(opacity);
        m_colorsMotion->start();
    }
    // A value the slider has just sent is not set on it again, which keeps slider, state and
    // rebuild() from calling each other in a circle.
    if (m_slider->value() != m_state.width())
        m_slider->setValue(m_state.width());
    m_preview->update();
}

} // namespace quillmar
