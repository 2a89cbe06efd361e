#pragma once
// The start photo's flights: into the gallery, the tile's picture (taken from the bubble) flies
// from the tile's place to where the gallery shows the photo (fitted and centred in the window)
// while the gallery fades in; back, the gallery's photo flies from its box to the tile's place
// while the gallery fades out. Either goes once it has landed. It lies over the whole window and
// lets every click through. While it flies, the picture it carries is hidden where it came from
// or goes to (the tile), so the photo is on screen once.

#include <QPixmap>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace quillmar {

// Where a photo of `aspect` (width / height) stands fitted and centred in `area`.
QRectF fittedPhotoBox(const QRectF &area, double aspect);

class PhotoFlight : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 220;     // in, as the gallery fades in
    static constexpr int kBackDurationMs = 180; // back, as it fades out

    // `from` and `to` are in the coordinates of `window`, which the flight covers.
    PhotoFlight(QPixmap picture, QRectF from, QRectF to, QWidget *window, int durationMs = kDurationMs);

    // The picture's rectangle at progress `t` (0 … 1, eased).
    QRectF rectAt(double t) const;
    QRectF currentRect() const { return rectAt(m_t); }
    bool flying() const { return m_run.state() == QAbstractAnimation::Running; }
    // Kept after landing, the picture stays where it landed until its owner deletes it.
    void setKeptAfterLanding(bool kept) { m_kept = kept; }
    // Hides the tile it covers (`hide(true)`) now, and shows it again (`hide(false)`) once: as it
    // lands, or as it is hidden or deleted before that (a flight given up).
    void setCovering(std::function<void(bool)> hide);
    const QPixmap &picture() const { return m_picture; }
    ~PhotoFlight() override;

Q_SIGNALS:
    void landed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPixmap m_picture;
    QRectF m_from, m_to;
    double m_t = 0;
    bool m_kept = false;
    std::function<void(bool)> m_cover;
    void uncover();
    QVariantAnimation m_run;
};

} // namespace quillmar
