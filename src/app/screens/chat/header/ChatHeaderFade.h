#pragma once
// The switch between the chat header and the selection bar that takes its place while messages
// are selected: a linear cross-fade of 180 ms. The chat header always lies under the bar, so the
// bar alone fades: in over it when the selection starts (an opacity effect for the fade's
// length), and out when the selection ends, as a picture of the bar taken as it hid, laid over the
// header and fading away. A switch back midway starts from where the fade stood.

#include <QObject>
#include <QPointer>

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QWidget;

namespace quillmar::chat {

class ChatHeaderFade : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 180;

    // `bar` is the selection bar, a child of `screen` over its header.
    ChatHeaderFade(QWidget &bar, QWidget *screen);

    // How much of the selection bar shows: 0 is the chat header alone, 1 the bar alone.
    double barOpacity() const { return m_value; }
    bool running() const;
    QVariantAnimation &animation() const { return *m_fade; }
    // The bar's picture while it fades out (hidden otherwise).
    QWidget &ghost() const { return *m_ghost; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fadeTo(double target);
    void apply(double value);

    QWidget &m_bar;
    QWidget *m_ghost = nullptr;
    QVariantAnimation *m_fade = nullptr;
    QPointer<QGraphicsOpacityEffect> m_effect;
    double m_value = 0;
    bool m_barUp = false;
};

} // namespace quillmar::chat
