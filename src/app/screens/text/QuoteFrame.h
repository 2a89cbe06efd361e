#pragma once
// The frame quoted text sits in: a box tinted with the colour at 12 % opacity, corners cut to a
// radius, a 3-pixel bar of the colour along the leading edge and, on request, a quote mark at the
// top right. Block quotes in message text use it with the mark and radius 5; the bubble's reply
// quote without the mark.

#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPainter;

namespace quillmar::text {

struct QuoteFrameLook {
    QColor color;
    bool showMark = false;
    double radius = 0;
    std::optional<QMarginsF> inset; // none: 10 left, 4 top, 22 right with the mark (8 without), 4 bottom

    QMarginsF spacing() const;
    bool operator==(const QuoteFrameLook &) const = default;
};

// Paints the frame (tint, bar, mark) in `box`; the child goes over it, inside spacing().
void paintQuoteFrame(QPainter &painter, const QRectF &box, const QuoteFrameLook &look);

// The frame as a widget around one child, which it keeps inside the spacing.
class QuoteFrame : public QWidget {
    Q_OBJECT
public:
    QuoteFrame(QuoteFrameLook look, QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    const QuoteFrameLook &look() const { return m_look; }
    void setLook(const QuoteFrameLook &look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QuoteFrameLook m_look;
    QPointer<QWidget> m_child;
};

} // namespace quillmar::text
