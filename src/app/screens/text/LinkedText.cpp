/*
 * Wraps a MessageText built with an empty entity list, which finds the links itself, and turns its
 * link taps into plain strings; layout() has to run before paint() or linkAt() has anything to
 * work on.
 */
#include "screens/text/LinkedText.h"

namespace quillmar::text {

LinkedText::LinkedText(QString text, theme::TextStyle style, QColor linkColor, Qt::Alignment align, int maxLines)
    : m_text(std::move(text))
{
    MessageTextOptions options;
    options.style = std::move(style);
    options.linkColor = std::move(linkColor);
    options.align = align;
    options.maxLines = maxLines;
    options.elide = maxLines > 0;
    m_laid = std::make_unique<MessageText>(m_text, QList<TextEntity>{}, options);
}

void LinkedText::layout(double width)
{
    // The stored width starts at -1, so a first call with a width of 0 or more gets through.
    if (width == m_width)
        return;
    m_width = width;
    m_laid->layout(width, m_state);
}

void LinkedText::paint(QPainter &painter, QPointF at) const
{
    if (!m_text.isEmpty())
        m_laid->paint(painter, at);
}

std::optional<QString> LinkedText::linkAt(QPointF pos) const
{
    if (m_text.isEmpty())
        return std::nullopt;
    const TextTap tap = m_laid->tapAt(pos);
    if (tap.kind != TextTap::Kind::link)
        return std::nullopt;
    return tap.text;
}

} // namespace quillmar::text
