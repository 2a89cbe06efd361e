/*
 * Draws a text in a theme role or a style of its own and answers layout's questions about its
 * size. Changes that affect the lines go through changed(), which drops the cached layout, and
 * laid() builds it again when next needed. Colour is passed in only at drawing, so the colour
 * setters just repaint. The size methods lay the text out separately, because they are asked about
 * widths other than the current one.
 */
#include "ui/Text.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace quillmar::ui {

const theme::TextStyle &textRole(const theme::TextTheme &t, Text::Role role)
{
    using R = Text::Role;
    switch (role) {
    case R::displayLarge: return t.displayLarge;
    case R::displayMedium: return t.displayMedium;
    case R::displaySmall: return t.displaySmall;
    case R::headlineLarge: return t.headlineLarge;
    case R::headlineMedium: return t.headlineMedium;
    case R::headlineSmall: return t.headlineSmall;
    case R::titleLarge: return t.titleLarge;
    case R::titleMedium: return t.titleMedium;
    case R::titleSmall: return t.titleSmall;
    case R::bodyLarge: return t.bodyLarge;
    case R::bodyMedium: return t.bodyMedium;
    case R::bodySmall: return t.bodySmall;
    case R::labelLarge: return t.labelLarge;
    case R::labelMedium: return t.labelMedium;
    case R::labelSmall: return t.labelSmall;
    }
    // Reached only by a value outside the enum.
    return t.bodyMedium;
}

Text::Text(QString text, Role role, QWidget *parent) : QWidget(parent), m_text(std::move(text)), m_role(role)
{
    setAccessibleName(m_text);
    setAttribute(Qt::WA_TranslucentBackground);
    followTheme(this);
    // A repaint alone would draw the cached layout in the old theme's type, so the layout is
    // dropped as well.
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, [this] { changed(); });
}

// Pass false when the size the text asks for stays the same, as with alignment; the parent's
// layout is then left alone.
void Text::changed(bool geometry)
{
    m_laid.reset();
    if (geometry)
        updateGeometry();
    update();
}

void Text::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    changed();
}

void Text::setRole(Role role)
{
    // The same role still has work to do when an own style is set, since choosing a role removes
    // that style.
    if (role == m_role && !m_style)
        return;
    m_role = role;
    m_style.reset();
    changed();
}

// Kept apart from the role and the own style and applied over either in style(), so it outlasts a
// change of both.
void Text::setWeight(int weight)
{
    m_weight = weight;
    changed();
}

// Drops the fixed colour and the own style's colour, which color() would otherwise prefer to the
// role.
void Text::setColorRole(ColorRole role)
{
    m_colorRole = role;
    m_colour.reset();
    m_styleColour = false;
    update();
}

// With no value the colour falls back to the scheme role, not to the own style's colour.
void Text::setColor(std::optional<QColor> colour)
{
    m_colour = std::move(colour);
    m_styleColour = false;
    update();
}

void Text::setStyle(std::optional<theme::TextStyle> style)
{
    m_style = std::move(style);
    // A style without a valid colour leaves the choice to the scheme role.
    m_styleColour = m_style && m_style->color.isValid();
    changed();
}

void Text::setMaxLines(int lines)
{
    // Negative counts become 0, no limit. The size policy is kept in step with
    // hasHeightForWidth(): only a single line has a height that does not depend on its width.
    m_maxLines = std::max(0, lines);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(m_maxLines != 1);
    setSizePolicy(policy);
    changed();
}

void Text::setAlignment(Qt::Alignment align)
{
    m_align = align;
    // An alignment with no vertical part gets the top: AlignRight alone becomes AlignRight with
    // AlignTop.
    if (!(align & Qt::AlignVertical_Mask))
        m_align |= Qt::AlignTop;
    changed(false);
}

void Text::setPreferredWidth(int width)
{
    m_preferredWidth = width;
    changed();
}

theme::TextStyle Text::style() const
{
    theme::TextStyle style = m_style ? *m_style : textRole(lookOf(this).textTheme, m_role);
    if (m_weight > 0)
        style.weight = m_weight;
    return style;
}

QColor Text::color() const
{
    if (m_colour)
        return *m_colour;
    if (m_styleColour)
        return m_style->color;
    return schemeOf(this).*m_colorRole;
}

// Fills the cache on first use for the current contents width. The reference holds only until the
// next reset, so it should not be kept across a change.
const LaidText &Text::laid() const
{
    if (!m_laid)
        m_laid = layText(style(), m_text, contentsRect().width(), m_maxLines, m_align);
    return *m_laid;
}

bool Text::isElided() const
{
    return laid().isElided();
}

QString Text::shownLastLine() const
{
    return laid().lastLine();
}

// Sizes are the text's plus the contents margins.
QSize Text::sizeHint() const
{
    const QMargins m = contentsMargins();
    const theme::TextStyle s = style();
    const double natural = layText(s, m_text, 0, 1)->naturalWidth();
    const int lineHeight = int(std::ceil(s.lineHeightPx()));
    if (m_maxLines == 1)
        return QSize(int(std::ceil(natural)), lineHeight).grownBy(m);
    // With a natural width of 300, a preferred width of 200 and side margins of 10, this asks for
    // 220; heightForWidth takes the margins off again and wraps at 200.
    int width = int(std::ceil(natural));
    if (m_preferredWidth > 0)
        width = std::min(width, m_preferredWidth);
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

// The width may shrink to 40 px plus margins. For wrapping text the height is still taken at the
// preferred or natural width, since wrapping at 40 px would demand a very tall minimum.
QSize Text::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    const theme::TextStyle s = style();
    const int lineHeight = int(std::ceil(s.lineHeightPx()));
    const int natural = int(std::ceil(layText(s, m_text, 0, 1)->naturalWidth()));
    if (m_maxLines == 1)
        return QSize(std::min(natural, 40), lineHeight).grownBy(m);
    const int width = std::min(natural, m_preferredWidth > 0 ? m_preferredWidth : natural);
    return {std::min(natural, 40) + m.left() + m.right(), heightForWidth(std::max(1, width) + m.left() + m.right())};
}

// Empty text still counts as one line, so the widget keeps its height. Three lines of 20.5 px make
// 61.5, rounded up to 62, plus the margins.
int Text::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const theme::TextStyle s = style();
    const auto laid = layText(s, m_text, std::max(1, width - m.left() - m.right()), m_maxLines, m_align);
    return int(std::ceil(std::max(1, laid->lineCount()) * s.lineHeightPx())) + m.top() + m.bottom();
}

void Text::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    laid().draw(painter, QRectF(contentsRect()), m_align, color());
}

void Text::resizeEvent(QResizeEvent *event)
{
    // The line breaks and the cut belong to the old width.
    m_laid.reset();
    QWidget::resizeEvent(event);
}

void Text::changeEvent(QEvent *event)
{
    // Changed margins alter the wrapping width without a resize, so they need a reset of their
    // own.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ScreenChangeInternal ||
        event->type() == QEvent::ContentsRectChange)
        m_laid.reset();
    QWidget::changeEvent(event);
}

} // namespace quillmar::ui
