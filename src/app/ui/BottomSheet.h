#pragma once
// The bottom sheet: a panel that rises from the bottom of a navigator over a dimming barrier,
// with its top corners rounded 24 and the sheet background of the theme. It can be pulled down to
// close: let go past half its height, or flung downward, and it closes; otherwise it springs back.
// A pull starts on any part of the sheet that does not take the press itself (the handle, the
// padding, labels).

#include "ui/Navigator.h"
#include "ui/RouteResult.h"

#include <QElapsedTimer>
#include <QWidget>

namespace quillmar::ui {

struct SheetOptions {
    bool dismissible = true;  // the barrier, Escape and a pull close it
    bool showHandle = true;
    int maxWidth = 640;
    double maxHeightFraction = 0.9;
    QString barrierLabel = QStringLiteral("Close sheet");
};

class BottomSheet : public QWidget {
    Q_OBJECT
public:
    BottomSheet(QWidget *content, SheetOptions options, QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }
    QSize sizeHint() const override;
    // At least the hinted height, more when the content's wrapped texts need it at `width`.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Speed (px/s, downward) above which letting go closes the sheet whatever its position.
    static constexpr double flingVelocity = 700;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int topInset() const;
    Route *route() const;

    QWidget *m_content;
    SheetOptions m_options;
    bool m_dragging = false;
    double m_pressY = 0;
    double m_lastY = 0;
    double m_velocity = 0;
    QElapsedTimer m_clock;
    qint64 m_lastTime = 0;
};

RouteResult showBottomSheet(Navigator &navigator, QWidget *content, SheetOptions options = {});

} // namespace quillmar::ui
