#pragma once
// One line of plain text that never wraps and is never cut: when it is wider than its room it is
// drawn scaled down as a whole until it fits. The text's natural width is measured when its text,
// style or theme changes, not while painting.

#include "theme/Theme.h"

#include <QWidget>

#include <optional>

namespace quillmar::widgets {

class FitText : public QWidget {
    Q_OBJECT
public:
    using ColorRole = QColor theme::ColorScheme::*;

    FitText(QString text, theme::TextStyle style, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setStyle(const theme::TextStyle &style);
    void setColorRole(ColorRole role);
    void setColor(std::optional<QColor> colour);
    // The factor the text is drawn at in the current width (1 when it fits).
    double scale() const;
    double naturalWidth() const { return m_natural; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void measure();

    QString m_text;
    theme::TextStyle m_style;
    ColorRole m_role = &theme::ColorScheme::onSurface;
    std::optional<QColor> m_colour;
    double m_natural = 0;
};

} // namespace quillmar::widgets
