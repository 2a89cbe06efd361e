#pragma once
// Filled, tonal, outlined and text buttons painted from the theme's `Buttons` styles, and the
// icon button and the floating button. A label is plain text.

#include "ui/Control.h"

#include "theme/Theme.h"

#include <optional>

namespace quillmar::ui {

class Button : public Control {
    Q_OBJECT
public:
    enum class Kind { Filled, Tonal, Outlined, Text };

    Button(Kind kind, QString label, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    void setIcon(const QString &iconName); // a leading icon, by the icon font's name
    // A style of one's own in place of the kind's (Buttons::... with other colours).
    void setStyle(std::optional<theme::ButtonStyle> style);
    // The label's colour as a role of the scheme in place of the kind's, so it follows the theme.
    using ColorRole = QColor theme::ColorScheme::*;
    void setForegroundRole(ColorRole role);
    // The compact size: 32 px high with a narrow padding, for an action inside a strip or a row.
    void setCompact(bool compact);
    theme::ButtonStyle style() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    bool m_compact = false;
    QString m_label;
    QString m_icon;
    std::optional<theme::ButtonStyle> m_style;
    ColorRole m_foregroundRole = nullptr;
};

class IconButton : public Control {
    Q_OBJECT
public:
    explicit IconButton(QString iconName, QString accessibleLabel, QWidget *parent = nullptr);
    void setIconName(const QString &name);
    QString iconName() const { return m_icon; }
    void setIconColour(QColor colour) { m_colour = colour; update(); } // default: on surface variant
    void setFilled(bool filled) { m_filled = filled; update(); }       // a tonal disc behind the icon

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QColor m_colour;
    bool m_filled = false;
};

// The floating action button: a 56 px rounded square (or extended with a label) in the primary
// container colour.
class FloatingButton : public Control {
    Q_OBJECT
public:
    explicit FloatingButton(QString iconName, QString label = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QString m_label;
};

} // namespace quillmar::ui
