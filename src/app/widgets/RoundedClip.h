#pragma once
// A frame that keeps one child at its full size and clips it to a rectangle with rounded corners.

#include <QWidget>

namespace quillmar::widgets {

class RoundedClip : public QWidget {
public:
    RoundedClip(QWidget *child, double radius, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_child;
    double m_radius;
};

} // namespace quillmar::widgets
