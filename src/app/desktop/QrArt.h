#pragma once
// The QR code of the desktop sign-in, drawn in the app's own style: data modules that flow into
// each other with rounded ends and rounded inside corners, the three finder patterns (eyes) as
// rounded rings with rounded centres, and a hole in the middle for the logo.
//
// The encoding comes from libqrencode (byte mode, error correction H, the smallest version that
// holds the text, the standard mask choice); everything drawn from its matrix is ours. The
// geometry is exposed as free functions so it can be checked without a screen.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace quillmar::desktop {

// How the data modules are drawn. The app uses `joined`.
enum class QrLook { joined };

// The modules of an encoded code: side n (4 × version + 17) and whether each one is dark.
struct QrMatrix {
    int n = 0;
    std::vector<bool> dark; // row by row, n × n

    bool isDark(int x, int y) const { return dark[std::size_t(y) * std::size_t(n) + std::size_t(x)]; }

    // The text's UTF-8 bytes in byte mode at level H, smallest version; none when the text does
    // not fit into any version (or the encoder fails).
    static std::optional<QrMatrix> encode(const QString &text);
    // A matrix of the given side with the listed modules dark (tests, previews).
    static QrMatrix withDark(int n, const std::vector<std::pair<int, int>> &darkModules);

    bool operator==(const QrMatrix &) const = default;
};

namespace qrart {

// The side of the logo's hole in modules: 0.22 × n rounded half away from zero, made odd.
int holeSide(int n);
// Inside one of the three 7 × 7 eye squares.
bool inEye(int n, int x, int y);
// Inside the centred hole of side `hole`.
bool inHole(int n, int hole, int x, int y);
// Whether the data module at column x, row y is drawn: inside the matrix, outside the eyes and
// the hole, and dark.
bool on(const QrMatrix &matrix, int hole, int x, int y);

// The fillet at a corner of a light module whose two side neighbours and diagonal neighbour at
// that corner are dark: the square of side `size` at `corner` inside the module, minus the disc
// of radius `size` centred at the square's opposite corner.
QPainterPath fillet(QPointF corner, Qt::Corner which, double size);
// Every drawn data module of the `joined` look in one path, for modules of side `module` pixels.
QPainterPath joinedModules(const QrMatrix &matrix, int hole, double module);
// The module rows firstRow to endRow (exclusive) of joinedModules: the same pieces, those rows only.
QPainterPath joinedModuleRows(const QrMatrix &matrix, int hole, double module, int firstRow, int endRow);
// One eye with its top-left corner at `origin` (pixels): the ring (even-odd) and the centre.
QPainterPath eyeRing(QPointF origin, double module);
QPainterPath eyeCentre(QPointF origin, double module);

// Paints the whole code (data modules, then the eyes) into a square of side `side` at the origin.
void paint(QPainter &painter, const QrMatrix &matrix, QrLook look, int hole, double side, const QColor &colour);

} // namespace qrart

// A view of fixed size (side × side) showing the code of `text` with the logo centred on top.
class QrArt : public QWidget {
    Q_OBJECT
public:
    static inline const QString kAccessibleName = QStringLiteral("QR code to scan with the Quillmar phone app");

    QrArt(QString text, QrLook look, int side, QColor moduleColour, QImage logo, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    // Encodes the new text (every time: there is no cache) and repaints.
    void setText(const QString &text);
    const std::optional<QrMatrix> &matrix() const { return m_matrix; }
    int holeSide() const { return m_hole; }
    // Where the logo is drawn: centred, (side / n) × (h − 1.2) on each side.
    QRectF logoRect() const;

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QrLook m_look;
    int m_side;
    QColor m_colour;
    QImage m_logo;
    std::optional<QrMatrix> m_matrix;
    int m_hole = 0;
    // The painted code, kept until the matrix, the hole or the pixel density changes.
    QPixmap m_picture;
    std::optional<QrMatrix> m_pictureMatrix;
    int m_pictureHole = -1;
};

} // namespace quillmar::desktop
