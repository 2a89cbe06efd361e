#pragma once
// The snack bar host: a layer over a widget (it follows the widget's size) that shows one short
// message at a time at the bottom, with an optional action, for a given time. A new message
// replaces the one showing. Only the bar takes the pointer; the rest of the layer lets it through.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class QTimer;
class QVariantAnimation;

namespace quillmar::ui {

class Button;

struct SnackBarRequest {
    QString text; // plain text
    QString actionLabel;
    std::function<void()> action;
    std::chrono::milliseconds duration{4000};
};

class SnackBarHost : public QWidget {
    Q_OBJECT
public:
    explicit SnackBarHost(QWidget *over);

    static SnackBarHost *of(const QWidget *widget); // the nearest host over an ancestor

    void show(SnackBarRequest request);
    void hideCurrent();
    bool isShowing() const { return m_showing; }
    QString currentText() const { return m_showing ? m_request.text : QString(); }
    QRect barRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QPointer<QWidget> m_over;
    SnackBarRequest m_request;
    bool m_showing = false;
    double m_shown = 0; // 0 hidden .. 1 in place
    QTimer *m_life;
    QVariantAnimation *m_motion;
    Button *m_action;
};

} // namespace quillmar::ui
