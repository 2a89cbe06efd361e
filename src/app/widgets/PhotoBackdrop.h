#pragma once
// The user's own photo as a chat background: read, decoded at a reduced width and blurred by the
// chosen amount off the UI thread, kept in a small cache that every backdrop of the process
// shares, and painted to cover the area, centre-cropped, under a white or black veil. Until the
// picture is ready, and whenever it cannot be read, there is no image and the pattern under it
// shows.

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace quillmar {

class PhotoBackdrop : public QObject {
    Q_OBJECT
public:
    explicit PhotoBackdrop(QObject *parent = nullptr);

    // Takes the photo to show. A new path or another blur step loads again; a change of `light`
    // alone only asks for a repaint.
    void set(const QString &path, double light, double blur);
    const QString &path() const { return m_path; }
    double light() const { return m_light; }
    int step() const { return m_step; }
    // The picture to paint; null until a load has succeeded.
    const QImage &image() const { return m_image; }
    int generation() const { return m_generation; }
    // Reads started and not yet answered (a stale one still counts until it comes back).
    int loadsInFlight() const { return m_inFlight; }

    // The blur step of an amount: round(clamp(blur, 0, 1) × 12).
    static int stepOf(double blur);
    static QString keyOf(const QString &path, int step);
    // The width a step decodes at: 1080 without blur, else 720 - 30 × step.
    static int decodeWidthOf(int step);
    static double sigmaOf(int step, int decodedWidth);
    // White over the photo to lighten it, black to darken it; none below 0.01 either way.
    static std::optional<QColor> veilOf(double light);
    // The part of an image that covers an area, centred.
    static QRectF sourceOf(const QSizeF &image, const QSizeF &area);
    static void paint(QPainter &painter, const QSizeF &area, const QImage &image, double light);

    // Reads, decodes and blurs a file for a step; a null image on any failure. Runs on a worker
    // thread.
    static QImage decode(const QString &path, int step);
    // The decoding routine the loads run (tests wrap it to count or hold back reads).
    static std::function<QImage(const QString &, int)> &decoder();

    // The shared cache, oldest first, at most three entries.
    static QStringList cachedKeys();
    static void clearCache();

signals:
    // The image or the light changed: the owner repaints.
    void changed();

private:
    void load();

    QString m_path;
    double m_light = 0;
    int m_step = -1;
    QImage m_image;
    int m_generation = 0;
    int m_inFlight = 0;
};

// A separable Gaussian blur of `sigma` with clamped edges (ARGB32 premultiplied in and out).
QImage gaussianBlur(const QImage &image, double sigma);

} // namespace quillmar
