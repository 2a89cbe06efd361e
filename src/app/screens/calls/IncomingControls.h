#pragma once
// The answer controls of a call ringing in: Decline on the left and Accept on the right, each
// taken by a tap or by swiping it up at least 60 px, under a hint of three lighting up-arrows and
// the words of how to answer (on the desktop: a click or Enter). Each choice fires at most once.

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace quillmar {
class CallService;
}

namespace quillmar::calls {

// A choice that follows an upward drag (at most 140 px) and fires when let go 60 px up or more,
// or when tapped. Let go short of that, it springs back.
class SwipeUp : public QWidget {
    Q_OBJECT
public:
    SwipeUp(QString key, QString icon, QColor colour, QString label, QVariantAnimation *pulse, std::function<void()> action,
            QWidget *parent);

    double offset() const { return m_offset; }
    bool fired() const { return m_fired; }
    // Takes the choice as a tap does (the Enter key on the desktop).
    void take() { fire(); }
    void setIcon(const QString &icon);
    const QString &icon() const { return m_icon; }
    // Where the disc is drawn, in the choice's own coordinates.
    QRectF discRect() const;

    static constexpr double kFireAt = 60;
    static constexpr double kMost = 140;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QSize sizeHint() const override { return {120, 120 + 28 + 140}; }

private:
    void fire();
    void springBack();

    QString m_icon;
    QColor m_colour;
    QString m_label;
    QVariantAnimation *m_pulse;
    std::function<void()> m_action;
    double m_offset = 0;
    bool m_fired = false;
    bool m_down = false;
    bool m_dragged = false;
    double m_lastY = 0;
    double m_travel = 0;
    QVariantAnimation m_back;
};

class IncomingControls : public QWidget {
    Q_OBJECT
public:
    IncomingControls(CallService &calls, QWidget *parent);
    SwipeUp *decline() const { return m_decline; }
    SwipeUp *accept() const { return m_accept; }
    // The words under the arrows, and the box they take above the row of choices.
    static QString hint();
    QRect hintRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    CallService &m_calls;
    QVariantAnimation m_hint;
    SwipeUp *m_decline;
    SwipeUp *m_accept;
};

} // namespace quillmar::calls
