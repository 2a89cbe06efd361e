#pragma once
// The card kit of every settings-style page: the page colour (settingsBackground) and a titled,
// rounded card that stacks its rows with thin separators, with an optional footer. It keeps no
// state and calls no service; every paint reads the theme, so a light/dark switch changes the
// fill, the border and the rows' colours at once.

#include "ui/Control.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace quillmar::ui {
class Text;
}

namespace quillmar::widgets {

// Light: surface container low; dark: surface. The page and its top bar share it.
QColor settingsBackground(const QWidget *widget);
// Light: surface container lowest with an outline-variant border at 35 %; dark: surface container
// without a border.
QColor sectionCardFill(const QWidget *widget);
std::optional<QColor> sectionCardBorder(const QWidget *widget);

struct SectionCardOptions {
    QString title;
    QList<QWidget *> children;
    QString footer;
};

class SectionCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 16;
    static constexpr int kSeparatorIndent = 60; // where a row's text begins

    explicit SectionCard(SectionCardOptions options, QWidget *parent = nullptr);

    ui::Text *titleText() const { return m_title; }
    ui::Text *footerText() const { return m_footer; }
    // The rounded surface that holds the rows.
    QWidget *surface() const { return m_surface; }
    const QList<QWidget *> &rows() const { return m_rows; }
    // The separator lines as drawn, in the surface's coordinates (one per pair of neighbours).
    QList<QRectF> separators() const;

private:
    ui::Text *m_title = nullptr;
    ui::Text *m_footer = nullptr;
    QWidget *m_surface;
    QList<QWidget *> m_rows;
};

// The rounded shape of the card `widget` stands in, in `widget`'s coordinates; an empty path
// outside a card. Rows clip their press feedback to it.
QPainterPath cardShapeFor(const QWidget *widget);

// A pressable row that may stand in a card: its hover, focus and press feedback keep to the row
// and to the card's rounded corners. Rows that draw more paint the feedback first.
class CardRow : public ui::Control {
    Q_OBJECT
public:
    using ui::Control::Control;

protected:
    // The row's rectangle, with the card's rounded corners where it meets them.
    QPainterPath feedbackShape() const;
    void paintFeedback(QPainter &painter) const;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quillmar::widgets
