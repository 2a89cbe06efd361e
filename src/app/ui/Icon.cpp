/*
 * Paints one named glyph in a fixed square, with a colour looked up at each paint. A fixed colour
 * wins over the theme role.
 */
#include "ui/Icon.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QPainter>

namespace quillmar::ui {

Icon::Icon(QString name, int size, QWidget *parent) : QWidget(parent), m_name(std::move(name)), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(m_name);
    followTheme(this);
}

void Icon::setName(const QString &name)
{
    m_name = name;
    setAccessibleName(name);
    update();
}

void Icon::setIconSize(int size)
{
    m_size = size;
    setFixedSize(size, size);
    update();
}

void Icon::setColorRole(ColorRole role)
{
    // The role is a pointer to a member of the scheme, not a colour, so the current scheme decides
    // at paint time. Choosing a role drops any fixed colour; setColor(std::nullopt) also returns
    // to the role.
    m_role = role;
    m_colour.reset();
    update();
}

void Icon::setColor(std::optional<QColor> colour)
{
    m_colour = std::move(colour);
    update();
}

QColor Icon::color() const
{
    return m_colour ? *m_colour : schemeOf(this).*m_role;
}

void Icon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawIcon(painter, QRectF(rect()), m_name, color(), m_size);
}

} // namespace quillmar::ui
