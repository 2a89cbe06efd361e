#pragma once
// The count badge: a small error-coloured pill with the count ("999+" past 999), or a 6 px dot for
// a count below 0 ("something new" without a number). Digits are drawn tabular.

#include "theme/Theme.h"

#include <QWidget>

class QPainter;

namespace quillmar::ui {

class Badge : public QWidget {
    Q_OBJECT
public:
    explicit Badge(int count = 0, QWidget *parent = nullptr);
    int count() const { return m_count; }
    void setCount(int count);
    QSize sizeHint() const override;

    static QString text(int count);
    // Paints a badge with its top-left corner at `at`.
    static QSizeF paint(QPainter &painter, QPointF at, int count, const theme::ColorScheme &scheme);
    static QSizeF size(int count);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
};

} // namespace quillmar::ui
