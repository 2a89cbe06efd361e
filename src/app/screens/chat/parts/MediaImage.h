#pragma once
// The picture of one media of a message as a painted part of a bubble (no widget): it finds the
// file (a local file, the media cache's memory, its disk or a download), draws a placeholder
// until the picture is decoded, shows download progress and a retry button, retries by itself
// after 2, 5 and 10 s and then only on a click, and reports slow, shown and undecodable pictures
// through MediaCache::note. Pictures are decoded off the UI thread at the box's size through the
// photo loader's memory cache.
//
// A resolve is never cancelled: each one takes a number, and a result that comes back after a
// newer resolve began (new inputs, a retry) is dropped, so an older media's late file never
// replaces a newer one's picture.

#include "models/MediaInfo.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <optional>

class QPainter;

namespace quillmar {

class MediaCache;
class PhotoLoader;

namespace chat {

class MediaImage : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::optional<MediaInfo> media;
        std::optional<QString> localPath; // preferred while a file exists there
        bool preview = false;             // the preview variant instead of the whole file
        bool showGone = false;            // the "No longer available" badge once gone
    };
    // The automatic retries after the first, second and third failure in a row.
    static inline std::chrono::milliseconds retryDelays[3] = {std::chrono::seconds(2), std::chrono::seconds(5),
                                                              std::chrono::seconds(10)};
    static inline std::chrono::milliseconds slowAfter{std::chrono::seconds(3)};

    MediaImage(MediaCache &cache, PhotoLoader &photos, QObject *parent = nullptr);
    ~MediaImage() override;

    // New inputs: a resolve when the media id, the local path or the preview flag changed (or
    // when nothing was resolved yet and the image is shown).
    void setInputs(Inputs inputs);
    // The first time it is shown it resolves.
    void show();
    // The retry button: the count starts again.
    void retry();

    // Draws into `box` (cover fit, clipped by the caller); `pixelRatio` sizes the decode.
    void paint(QPainter &painter, const QRectF &box, qreal pixelRatio);
    // Where the retry button is drawn in `box`, when one is.
    std::optional<QRectF> retryButton(const QRectF &box) const;

    const std::optional<QString> &file() const { return m_file; }
    bool failed() const { return m_failed; }
    bool gone() const { return m_gone; }
    int tries() const { return m_tries; }
    const QString &source() const { return m_source; }
    const Inputs &inputs() const { return m_inputs; }
    bool retryPending() const { return m_retryTimer.isActive(); }

Q_SIGNALS:
    // Something it draws changed.
    void changed();

private:
    QCoro::Task<> resolve();
    void startResolve();
    void watchSlow();
    void noteShown();
    void noteDecodeError(const QString &error);
    bool drawPicture(QPainter &painter, const QRectF &box, qreal pixelRatio, const QString &path);
    void drawPlaceholder(QPainter &painter, const QRectF &box, qreal pixelRatio);
    void drawLoadState(QPainter &painter, const QRectF &box);

    MediaCache &m_cache;
    PhotoLoader &m_photos;
    Inputs m_inputs;
    bool m_resolved = false;
    int m_generation = 0;
    std::optional<QString> m_file;
    bool m_failed = false;
    bool m_gone = false;
    int m_tries = 0;
    QTimer m_retryTimer;
    QTimer m_slowTimer;
    QElapsedTimer m_clock;
    QString m_source;
    bool m_reported = false;
    bool m_shownQueued = false;
    QImage m_blurredThumb; // the inline thumbnail, decoded and blurred once per media
    QPixmap m_lastPicture; // the picture last drawn: it stays while a new file decodes
    QString m_thumbOf;
};

// The white ring of a download or an upload in `rect`: the fraction, or a turning arc at 0.
void paintProgressRing(QPainter &painter, const QRectF &rect, double fraction, double stroke);
// "No longer available" on a dark pill, centred in `box`.
void paintGoneBadge(QPainter &painter, const QRectF &box);
// A box-sized blur of a small picture (Gaussian, sigma `sigma`, edges clamped).
QImage blurred(const QImage &image, double sigma);

} // namespace chat
} // namespace quillmar
