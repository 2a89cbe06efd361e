#pragma once
// Paints the newest frame of a video (a FrameSink) into its rectangle, cover-fitted or
// contained, mirrored when asked. Paint only draws the frame it holds; a frame arriving asks for
// one repaint, and frames arriving before that repaint replace each other.

#include "platform/FrameSink.h"
#include "widgets/RoundFrame.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quillmar::widgets {

class FrameView : public QWidget {
    Q_OBJECT
public:
    explicit FrameView(QWidget *parent = nullptr);

    // The sink whose frames show (null: nothing); the view follows its mirroring unless
    // setMirrored overrides it.
    void setSink(FrameSink *sink);
    FrameSink *sink() const { return m_sink; }
    void setMirrored(std::optional<bool> mirrored);
    // Cover: fill the rectangle, cropping; otherwise the whole frame, letterboxed.
    void setCover(bool cover);
    void setCornerRadius(double radius);
    // A rounded view that shows a moving picture: each frame is scaled once, into a buffer kept
    // from frame to frame, and cut to the shape there (smooth edge included), then drawn as one
    // unscaled image. Far cheaper per frame than drawing through the shape.
    void setPremasked(bool premasked);
    // A frame handed in directly (no sink).
    void setFrame(const QImage &frame);

    const QImage &currentFrame() const { return m_frame; }
    qint64 paints() const { return m_paints; }
    bool isMirrored() const;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void take();
    void updateFrame();
    void paintPremasked();

    QPointer<FrameSink> m_sink;
    QMetaObject::Connection m_arrivals;
    QImage m_frame;
    QImage m_scaled; // a rounded view's frame scaled to its place, reused from frame to frame
    qint64 m_scaledKey = 0;
    bool m_premasked = false;
    RoundFrame m_round; // the premasked picture
    std::optional<bool> m_mirrored;
    bool m_cover = true;
    double m_radius = 0;
    bool m_pressed = false;
    qint64 m_paints = 0;
};

} // namespace quillmar::widgets
