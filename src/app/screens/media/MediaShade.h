#pragma once
// The shade under the gallery's and the video view's chrome: black at 60 % along one edge, fading
// to nothing towards the other, so white controls stay readable over any picture.

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

namespace quillmar {

class MediaShade : public QWidget {
public:
    enum class Edge { top, bottom };
    explicit MediaShade(Edge dark, QWidget *parent = nullptr) : QWidget(parent), m_dark(dark) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient shade(0, 0, 0, height());
        const QColor dark(0, 0, 0, 0x99), clear(0, 0, 0, 0);
        shade.setColorAt(0, m_dark == Edge::top ? dark : clear);
        shade.setColorAt(1, m_dark == Edge::top ? clear : dark);
        painter.fillRect(rect(), shade);
    }

private:
    Edge m_dark;
};

} // namespace quillmar
