#pragma once
// Plain text in a theme text role: the role's style (optionally at another weight), a colour role
// of the scheme (or a fixed colour), wrapping to the width it is given in at most a number of
// lines, the last line elided when cut, and an alignment. The text is laid out once and the
// layout kept until its text, role, width or the theme changes. Emoji draw in colour. The widget's
// contents margins are kept clear around the text.

#include "theme/Theme.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace quillmar::ui {

class LaidText;

class Text : public QWidget {
    Q_OBJECT
public:
    // The text roles of the theme, largest first.
    enum class Role {
        displayLarge, displayMedium, displaySmall,
        headlineLarge, headlineMedium, headlineSmall,
        titleLarge, titleMedium, titleSmall,
        bodyLarge, bodyMedium, bodySmall,
        labelLarge, labelMedium, labelSmall,
    };
    using ColorRole = QColor theme::ColorScheme::*;

    explicit Text(QString text = {}, Role role = Role::bodyMedium, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    Role role() const { return m_role; }
    void setRole(Role role);
    void setWeight(int weight); // 0: the role's own
    // The colour: a role of the scheme (on surface unless set), or a fixed colour over it.
    void setColorRole(ColorRole role);
    void setColor(std::optional<QColor> colour);
    QColor color() const;
    // A style of one's own in place of the role (a view with type of its own, such as a notice
    // line); its colour is used unless a colour role or a colour is set after it.
    void setStyle(std::optional<theme::TextStyle> style);
    void setMaxLines(int lines); // 0: no limit; 1 (the default) is a single line
    int maxLines() const { return m_maxLines; }
    void setAlignment(Qt::Alignment align);
    Qt::Alignment alignment() const { return m_align; }
    // The widest the text asks for when it wraps (its preferred width); 0: its natural width.
    void setPreferredWidth(int width);

    // The style drawn with now.
    theme::TextStyle style() const;
    // Whether the text as laid out now is cut (ends in an ellipsis).
    bool isElided() const;
    // The last line as drawn (with its ellipsis when cut).
    QString shownLastLine() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines != 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void changed(bool geometry = true);
    const LaidText &laid() const;

    QString m_text;
    Role m_role;
    int m_weight = 0;
    ColorRole m_colorRole = &theme::ColorScheme::onSurface;
    std::optional<QColor> m_colour;
    std::optional<theme::TextStyle> m_style;
    bool m_styleColour = false; // the own style's colour is the one drawn
    int m_maxLines = 1;
    int m_preferredWidth = 0;
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignTop;
    mutable std::shared_ptr<const LaidText> m_laid; // for the current width
};

// The style of a text role.
const theme::TextStyle &textRole(const theme::TextTheme &text, Text::Role role);

} // namespace quillmar::ui
