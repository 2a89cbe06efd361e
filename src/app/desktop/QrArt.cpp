#include "desktop/QrArt.h"

#include <QPainter>
#include <QTransform>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quillmar::desktop {

namespace {

constexpr int kEye = 7; // an eye square is 7 × 7 modules

// The fillet of a top-left corner at the origin, reaching into +x and +y.
QPainterPath topLeftFillet(double size)
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(size, 0);
    // The disc's top point to its left point, along the quarter facing the corner.
    path.arcTo(QRectF(0, 0, 2 * size, 2 * size), 90, 90);
    path.closeSubpath();
    return path;
}

// A module's square with each corner either rounded to `radius` or left square.
void addModule(QPainterPath &path, const QRectF &r, double radius, bool topLeft, bool topRight, bool bottomRight,
               bool bottomLeft)
{
    const double d = 2 * radius;
    path.moveTo(r.left() + (topLeft ? radius : 0), r.top());
    if (topRight) {
        path.lineTo(r.right() - radius, r.top());
        path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
    } else {
        path.lineTo(r.right(), r.top());
    }
    if (bottomRight) {
        path.lineTo(r.right(), r.bottom() - radius);
        path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
    } else {
        path.lineTo(r.right(), r.bottom());
    }
    if (bottomLeft) {
        path.lineTo(r.left() + radius, r.bottom());
        path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
    } else {
        path.lineTo(r.left(), r.bottom());
    }
    if (topLeft) {
        path.lineTo(r.left(), r.top() + radius);
        path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
    } else {
        path.lineTo(r.left(), r.top());
    }
    path.closeSubpath();
}

// Draws the code with the module colour; the painter is given the matrix, the look, the colour
// and the hole side.
class QrPainter {
public:
    QrPainter(const QrMatrix &matrix, QrLook look, QColor colour, int hole)
        : m_matrix(matrix), m_look(look), m_colour(std::move(colour)), m_hole(hole)
    {
    }

    int n() const { return m_matrix.n; }

    void paint(QPainter &painter, double side) const
    {
        if (n() <= 0)
            return;
        const double m = side / n();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        switch (m_look) {
        case QrLook::joined:
            fillJoined(painter, m);
            break;
        }
        // The eyes go over the data modules.
        const QPointF corners[] = {{0, 0}, {double(n() - kEye), 0}, {0, double(n() - kEye)}};
        for (const QPointF &corner : corners) {
            const QPointF origin = corner * m;
            painter.fillPath(qrart::eyeRing(origin, m), m_colour);
            painter.fillPath(qrart::eyeCentre(origin, m), m_colour);
        }
        painter.restore();
    }

private:
    // The data modules as one shape, filled a band of device pixel rows at a time: a band clips
    // to its whole pixel rows and fills only the module rows that reach into them, so every pixel
    // gets exactly the coverage one fill of the whole shape gives it. The rasteriser's time grows
    // faster than the shape: one fill of a whole code took 25-150 ms, the bands take half to a
    // third of that.
    void fillJoined(QPainter &painter, double m) const
    {
        constexpr int kBandRows = 4;
        const QTransform device = painter.deviceTransform();
        const double scale = device.m22() > 0 ? device.m22() : 1.0;
        const double origin = device.dy();
        // Whole device columns too, so that the clip stays a plain rectangle of pixels.
        const double left = (std::floor(device.dx()) - 1 - device.dx()) / scale;
        const double right = (std::ceil(device.dx() + n() * m * scale) + 1 - device.dx()) / scale;
        for (int first = 0; first < n(); first += kBandRows) {
            const int end = std::min(n(), first + kBandRows);
            // The band's device rows: from the row where its first module row starts to the one
            // where the next band's starts, so bands share no pixel row and leave none out.
            const double top = (first == 0 ? std::floor(origin) - 1 : std::floor(origin + first * m * scale)) - origin;
            const double bottom =
                (end == n() ? std::ceil(origin + end * m * scale) + 1 : std::floor(origin + end * m * scale)) - origin;
            painter.save();
            painter.setClipRect(QRectF(QPointF(left, top / scale), QPointF(right, bottom / scale)), Qt::IntersectClip);
            painter.fillPath(qrart::joinedModuleRows(m_matrix, m_hole, m, std::max(0, first - 1),
                                                     std::min(n(), end + 1)),
                             m_colour);
            painter.restore();
        }
    }

    const QrMatrix &m_matrix;
    QrLook m_look;
    QColor m_colour;
    int m_hole;
};

} // namespace

// ---- the matrix

std::optional<QrMatrix> QrMatrix::encode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the encoder choose the smallest version; the whole text goes in byte mode.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_H),
        &QRcode_free);
    if (!code || code->width <= 0)
        return std::nullopt;
    QrMatrix matrix;
    matrix.n = code->width;
    matrix.dark.resize(std::size_t(matrix.n) * std::size_t(matrix.n));
    for (std::size_t i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0; // bit 0: dark
    return matrix;
}

QrMatrix QrMatrix::withDark(int n, const std::vector<std::pair<int, int>> &darkModules)
{
    QrMatrix matrix;
    matrix.n = n;
    matrix.dark.assign(std::size_t(n) * std::size_t(n), false);
    for (const auto &[x, y] : darkModules)
        matrix.dark[std::size_t(y) * std::size_t(n) + std::size_t(x)] = true;
    return matrix;
}

// ---- geometry

namespace qrart {

int holeSide(int n)
{
    int hole = int(std::lround(0.22 * n)); // halves away from zero
    if (hole % 2 == 0)
        hole += 1; // odd, so the hole sits centred on whole modules
    return hole;
}

bool inEye(int n, int x, int y)
{
    return (x <= kEye - 1 && y <= kEye - 1) || (x >= n - kEye && y <= kEye - 1) || (x <= kEye - 1 && y >= n - kEye);
}

bool inHole(int n, int hole, int x, int y)
{
    const int d = (n - hole) / 2;
    return x >= d && x <= d + hole - 1 && y >= d && y <= d + hole - 1;
}

bool on(const QrMatrix &matrix, int hole, int x, int y)
{
    const int n = matrix.n;
    if (x < 0 || y < 0 || x >= n || y >= n)
        return false;
    if (inEye(n, x, y) || inHole(n, hole, x, y))
        return false;
    return matrix.isDark(x, y);
}

QPainterPath fillet(QPointF corner, Qt::Corner which, double size)
{
    // Mirror the top-left fillet so that it reaches into the module from the given corner.
    const double sx = which == Qt::TopLeftCorner || which == Qt::BottomLeftCorner ? 1 : -1;
    const double sy = which == Qt::TopLeftCorner || which == Qt::TopRightCorner ? 1 : -1;
    QTransform transform;
    transform.translate(corner.x(), corner.y());
    transform.scale(sx, sy);
    return transform.map(topLeftFillet(size));
}

QPainterPath joinedModules(const QrMatrix &matrix, int hole, double m)
{
    return joinedModuleRows(matrix, hole, m, 0, matrix.n);
}

QPainterPath joinedModuleRows(const QrMatrix &matrix, int hole, double m, int firstRow, int endRow)
{
    const double r = 0.5 * m;
    const double f = 0.55 * r;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const int n = matrix.n;
    for (int y = std::max(0, firstRow); y < std::min(n, endRow); ++y) {
        for (int x = 0; x < n; ++x) {
            const bool up = on(matrix, hole, x, y - 1);
            const bool down = on(matrix, hole, x, y + 1);
            const bool left = on(matrix, hole, x - 1, y);
            const bool right = on(matrix, hole, x + 1, y);
            const QRectF square(x * m, y * m, m, m);
            if (on(matrix, hole, x, y)) {
                // A corner stays square where a neighbour on one of its sides continues the shape.
                addModule(path, square, r, !(up || left), !(up || right), !(down || right), !(down || left));
                continue;
            }
            // A light module wrapped by dark ones at a corner rounds that inside corner.
            if (up && left && on(matrix, hole, x - 1, y - 1))
                path.addPath(fillet(square.topLeft(), Qt::TopLeftCorner, f));
            if (up && right && on(matrix, hole, x + 1, y - 1))
                path.addPath(fillet(square.topRight(), Qt::TopRightCorner, f));
            if (down && right && on(matrix, hole, x + 1, y + 1))
                path.addPath(fillet(square.bottomRight(), Qt::BottomRightCorner, f));
            if (down && left && on(matrix, hole, x - 1, y + 1))
                path.addPath(fillet(square.bottomLeft(), Qt::BottomLeftCorner, f));
        }
    }
    return path;
}

QPainterPath eyeRing(QPointF origin, double m)
{
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(QRectF(origin, QSizeF(7 * m, 7 * m)), 2.3 * m, 2.3 * m);
    ring.addRoundedRect(QRectF(origin + QPointF(m, m), QSizeF(5 * m, 5 * m)), 1.45 * m, 1.45 * m);
    return ring;
}

QPainterPath eyeCentre(QPointF origin, double m)
{
    QPainterPath centre;
    centre.addRoundedRect(QRectF(origin + QPointF(2 * m, 2 * m), QSizeF(3 * m, 3 * m)), m, m);
    return centre;
}

void paint(QPainter &painter, const QrMatrix &matrix, QrLook look, int hole, double side, const QColor &colour)
{
    QrPainter(matrix, look, colour, hole).paint(painter, side);
}

} // namespace qrart

// ---- the view

QrArt::QrArt(QString text, QrLook look, int side, QColor moduleColour, QImage logo, QWidget *parent)
    : QWidget(parent), m_look(look), m_side(side), m_colour(std::move(moduleColour)), m_logo(std::move(logo))
{
    setFixedSize(side, side);
    setAccessibleName(kAccessibleName);
    setAttribute(Qt::WA_TranslucentBackground);
    setText(text);
}

void QrArt::setText(const QString &text)
{
    m_text = text;
    m_matrix = QrMatrix::encode(text);
    m_hole = m_matrix ? qrart::holeSide(m_matrix->n) : 0;
    update();
}

QRectF QrArt::logoRect() const
{
    if (!m_matrix)
        return {};
    const double logoSide = double(m_side) / m_matrix->n * (m_hole - 1.2);
    return QRectF((m_side - logoSide) / 2, (m_side - logoSide) / 2, logoSide, logoSide);
}

void QrArt::paintEvent(QPaintEvent *)
{
    if (!m_matrix)
        return;
    const qreal ratio = devicePixelRatioF();
    if (m_picture.isNull() || m_pictureMatrix != m_matrix || m_pictureHole != m_hole
        || m_picture.devicePixelRatio() != ratio) {
        // Only a different matrix, hole or density asks for a new picture of the code.
        m_picture = QPixmap(QSize(m_side, m_side) * ratio);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter picture(&m_picture);
        qrart::paint(picture, *m_matrix, m_look, m_hole, m_side, m_colour);
        m_pictureMatrix = m_matrix;
        m_pictureHole = m_hole;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, m_picture);
    if (!m_logo.isNull())
        painter.drawImage(logoRect(), m_logo);
}

} // namespace quillmar::desktop
