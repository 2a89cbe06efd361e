#pragma once
// The short burst played where the user reacted: a ring that widens and fades over 450 ms and the
// emoji that pops to 1.28 times its size, settles, holds, then rises 64 px while shrinking and
// fading, 900 ms in all. Each burst is its own child of the window's top widget, transparent for
// the mouse, so clicks and drags reach what lies below and several may run at once; it removes
// itself when done.

#include <QPointF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace quillmar::chat {

// The burst's three curves over v (0 ... 1 across the 900 ms), each a weighted sequence of eased
// segments.
enum class BurstCurve { scale, rise, fade };
double burstCurve(BurstCurve curve, double v);

class ReactionBurst : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 900;

    // `centre` is in `top`'s coordinates; `done` runs when the animation completes while shown.
    ReactionBurst(QWidget *top, QPointF centre, QString emoji, std::function<void()> done);

    void setDone(std::function<void()> done) { m_done = std::move(done); }
    double value() const { return m_value; }
    QPointF centre() const { return m_centre; }
    const QString &emoji() const { return m_emoji; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointF m_centre;
    QString m_emoji;
    std::function<void()> m_done;
    QVariantAnimation m_controller;
    double m_value = 0;
};

// Starts one burst centred on `globalPoint` over `context`'s window; none without a window.
ReactionBurst *showReactionBurst(QWidget *context, QPoint globalPoint, QString emoji);

} // namespace quillmar::chat
