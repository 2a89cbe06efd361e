#pragma once
// A glyph of the icon font by the toolkit's icon name, in a colour role of the theme (or a fixed
// colour) and a size, centred in a square of that size.

#include "theme/Theme.h"

#include <QWidget>

#include <optional>

namespace quillmar::ui {

class Icon : public QWidget {
    Q_OBJECT
public:
    using ColorRole = QColor theme::ColorScheme::*;

    explicit Icon(QString name, int size = 24, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    int iconSize() const { return m_size; }
    void setIconSize(int size);
    void setColorRole(ColorRole role); // on surface variant unless set
    void setColor(std::optional<QColor> colour);
    QColor color() const;

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
    ColorRole m_role = &theme::ColorScheme::onSurfaceVariant;
    std::optional<QColor> m_colour;
};

} // namespace quillmar::ui
