/*
 * Draws a settings card as one painted surface with the rows laid out on it. SectionCard stacks
 * the rows with a gap of one unit between neighbours, and CardSurface works out the separator
 * lines from the rows' geometry when it paints, so there are no separator widgets. A CardRow finds
 * its surface by walking up its parents to a known object name, then clips its feedback to the
 * card's corners.
 */
#include "widgets/SectionCard.h"

#include "ui/Look.h"
#include "ui/Text.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillmar::widgets {

QColor settingsBackground(const QWidget *widget)
{
    const theme::ColorScheme scheme = ui::schemeOf(widget);
    if (scheme.isDark())
        return scheme.surface;
    // A scheme without this container colour yields an invalid one, and the plain surface stands
    // in.
    return scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface;
}

QColor sectionCardFill(const QWidget *widget)
{
    const theme::ColorScheme scheme = ui::schemeOf(widget);
    const QColor fill = scheme.isDark() ? scheme.surfaceContainer : scheme.surfaceContainerLowest;
    return fill.isValid() ? fill : scheme.surface;
}

std::optional<QColor> sectionCardBorder(const QWidget *widget)
{
    const theme::ColorScheme scheme = ui::schemeOf(widget);
    if (scheme.isDark())
        return std::nullopt;
    return ui::withOpacity(scheme.outlineVariant, 0.35);
}

namespace {

constexpr double kSeparatorThickness = 0.6;

QVBoxLayout *padded(QWidget *widget, QMargins margins)
{
    // Made without a parent: the caller must add it to another layout, which then owns it.
    auto *box = new QVBoxLayout;
    box->setContentsMargins(margins);
    box->addWidget(widget);
    return box;
}

class CardSurface : public QWidget {
public:
    explicit CardSurface(QWidget *parent) : QWidget(parent)
    {
        ui::followTheme(this);
        // cardShapeFor finds the card by this name, so both places must use the same string.
        setObjectName(QStringLiteral("sectionCardSurface"));
    }

    QList<QRectF> separators() const
    {
        QList<QRectF> lines;
        const QList<QWidget *> rows = shownRows();
        for (qsizetype i = 1; i < rows.size(); ++i) {
            // The slot is the single unit directly above the row. A hidden row leaves its spacing
            // behind, but only the slot next to a shown row gets a line.
            const double top = rows[i]->geometry().top() - 1;
            // Centres the line in its slot: (1 - 0.6) / 2 = 0.2, so for a row at 55 the line runs
            // from 54.2 to 54.8.
            lines.append(QRectF(SectionCard::kSeparatorIndent, top + (1 - kSeparatorThickness) / 2,
                                width() - SectionCard::kSeparatorIndent, kSeparatorThickness));
        }
        return lines;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), SectionCard::kRadius, SectionCard::kRadius);
        painter.fillPath(shape, sectionCardFill(this));
        for (const QRectF &line : separators())
            painter.fillRect(line, ui::withOpacity(ui::schemeOf(this).outlineVariant, 0.55));
        if (const std::optional<QColor> border = sectionCardBorder(this)) {
            // One unit inside the edge.
            QPainterPath inner;
            // A pen 1 wide reaches half a unit to each side of its path, so the inset of 0.5 keeps
            // the whole stroke inside the widget. The radius shrinks by the same 0.5 to stay
            // concentric with the fill.
            inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), SectionCard::kRadius - 0.5,
                                 SectionCard::kRadius - 0.5);
            painter.setPen(QPen(*border, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(inner);
        }
    }

private:
    QList<QWidget *> shownRows() const
    {
        QList<QWidget *> rows;
        // The children stand in the order the layout adopted them, which is top to bottom. Raising
        // a row would move it to the end of this list and misplace the separators. The cast skips
        // the layout, which is a child too.
        for (QObject *child : children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            // isHidden() asks about the row itself; isVisible() would also be false while the
            // card's window is not shown.
            if (widget && !widget->isHidden())
                rows.append(widget);
        }
        return rows;
    }
};

} // namespace

SectionCard::SectionCard(SectionCardOptions options, QWidget *parent) : QWidget(parent), m_rows(options.children)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(0);
    const theme::Theme &look = ui::lookOf(this);
    if (!options.title.isEmpty()) {
        m_title = new ui::Text(options.title, ui::Text::Role::labelLarge, this);
        m_title->setWeight(600);
        m_title->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        column->addLayout(padded(m_title, QMargins(16, 6, 16, 8)));
    }
    m_surface = new CardSurface(this);
    auto *rows = new QVBoxLayout(m_surface);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < options.children.size(); ++i) {
        if (i > 0)
            rows->addSpacing(1); // the separator's slot
        rows->addWidget(options.children[i]);
    }
    column->addWidget(m_surface);
    if (!options.footer.isEmpty()) {
        m_footer = new ui::Text(options.footer, ui::Text::Role::bodySmall, this);
        m_footer->setStyle(look.textTheme.bodySmall.withLineHeight(1.35));
        m_footer->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        m_footer->setMaxLines(0);
        column->addLayout(padded(m_footer, QMargins(16, 8, 16, 2)));
    }
}

QList<QRectF> SectionCard::separators() const
{
    // The cast holds because the constructor only ever stores a CardSurface here.
    return static_cast<CardSurface *>(m_surface)->separators();
}

QPainterPath cardShapeFor(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (up->objectName() == QLatin1String("sectionCardSurface")) {
            QPainterPath shape;
            const QPoint offset = widget->mapTo(up, QPoint(0, 0));
            // Moves the card's rectangle into the widget's coordinates. For a row 55 below the top
            // of a card 110 high it spans -55 to 55, so only the bottom corners can cut the row.
            shape.addRoundedRect(QRectF(up->rect()).translated(-offset), SectionCard::kRadius, SectionCard::kRadius);
            return shape;
        }
    }
    return {};
}

QPainterPath CardRow::feedbackShape() const
{
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    // Outside a card the path is empty, and intersecting with it would leave no feedback at all.
    if (const QPainterPath card = cardShapeFor(this); !card.isEmpty())
        shape = shape.intersected(card);
    return shape;
}

void CardRow::paintFeedback(QPainter &painter) const
{
    const QPainterPath shape = feedbackShape();
    const QColor tint = ui::schemeOf(this).onSurface;
    // The painter belongs to the caller, who may go on drawing with it, so its state is put back
    // afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (overlayOpacity() > 0)
        painter.fillPath(shape, ui::withOpacity(tint, overlayOpacity()));
    ink().paint(painter, shape, tint, 0.12);
    painter.restore();
}

void CardRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFeedback(painter);
}

} // namespace quillmar::widgets
