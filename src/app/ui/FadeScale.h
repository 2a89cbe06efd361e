#pragma once
// A widget arriving or leaving by a fade and a small scale about one corner.
// - `FadeScaleEffect` draws a live widget (its children keep taking input) at an opacity and a
//   scale about a corner of its own box.
// - `fadeOutPicture` leaves a picture of a widget where it stood, fading out and shrinking, then
//   gone; the picture takes no input, so what lies under it is live at once.

#include <QGraphicsEffect>

#include <chrono>

namespace quillmar::ui {

class FadeScaleEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    FadeScaleEffect(Qt::Corner about, double fromScale, QObject *parent = nullptr);

    // 0: transparent at `fromScale`; 1: as it is.
    void setProgress(double t);
    double progress() const { return m_t; }

protected:
    void draw(QPainter *painter) override;

private:
    Qt::Corner m_about;
    double m_fromScale;
    double m_t = 0;
};

// Brings `widget` in over `duration` through a FadeScaleEffect removed at the end; nothing under
// reduced motion.
void fadeScaleIn(QWidget *widget, std::chrono::milliseconds duration, double fromScale, Qt::Corner about);

// Leaves a picture of `widget` (shown, with a parent) over its parent that fades out over
// `duration` while shrinking to `endScale` about `about`; nothing under reduced motion.
void fadeOutPicture(QWidget *widget, std::chrono::milliseconds duration, double endScale, Qt::Corner about);

} // namespace quillmar::ui
