/*
 * Measures and paints list rows with free functions that need no widget, and wraps them in a
 * control that adds the hover and press overlay, the ink and an optional trailing widget. Height
 * and painting both take the line count from subtitleLinesOf, so they agree on the space a
 * subtitle needs. The divider is a separate thin strip that follows the theme.
 */
#include "ui/ListRow.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QPainter>

#include <algorithm>

namespace quillmar::ui {

namespace {

// The subtitle's lines as drawn: its own line breaks, up to the row's limit.
int subtitleLinesOf(const ListRowContent &row)
{
    if (row.subtitle.isEmpty())
        return 0;
    // A subtitle "a\nb\nc" has three lines, but with subtitleLines = 2 it counts as 2. The inner
    // max keeps the upper bound from falling below 1, which std::clamp requires.
    return std::clamp(int(row.subtitle.count(QLatin1Char('\n'))) + 1, 1, std::max(1, row.subtitleLines));
}

} // namespace

int listRowHeight(const ListRowContent &row)
{
    const int lines = subtitleLinesOf(row);
    return lines == 0 ? 56 : 72 + (lines - 1) * 20;
}

void paintListRow(QPainter &painter, const QRectF &rect, const ListRowContent &row, const theme::Theme &look,
                  const theme::ColorScheme &scheme)
{
    // left and right close in on the text as parts are placed. In a row 320 wide with an icon and
    // a trailing text 40 wide, left ends at 56 and right at 304 - 56 = 248, leaving 192 for the
    // title.
    double left = rect.left() + 16;
    if (!row.icon.isEmpty()) {
        drawIcon(painter, QRectF(left, rect.center().y() - 12, 24, 24), row.icon, scheme.onSurfaceVariant, 24);
        left += 24 + 16;
    }
    double right = rect.right() - 16;
    if (!row.trailing.isEmpty()) {
        const double w = textSize(look.listRow.trailing, row.trailing).width();
        drawText(painter, QRectF(right - w, rect.top(), w, rect.height()), look.listRow.trailing, row.trailing,
                 Qt::AlignRight | Qt::AlignVCenter, 1, scheme.onSurfaceVariant);
        right -= w + 16;
    }
    // A long trailing text can push right past left; the width then stops at 0 instead of going
    // negative.
    const QRectF text(left, rect.top(), std::max(0.0, right - left), rect.height());
    if (row.subtitle.isEmpty()) {
        drawText(painter, text, look.listRow.title, row.title, Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurface);
        return;
    }
    const double titleHeight = look.listRow.title.lineHeightPx();
    const int lines = subtitleLinesOf(row);
    const double subtitleHeight = look.listRow.subtitle.lineHeightPx() * lines;
    // Title and subtitle are centred as one block: line heights of 24 and 20 in a row 72 high put
    // the title 14 below the row's top.
    const double top = text.center().y() - (titleHeight + subtitleHeight) / 2;
    drawText(painter, QRectF(text.left(), top, text.width(), titleHeight), look.listRow.title, row.title,
             Qt::AlignLeft | Qt::AlignTop, 1, scheme.onSurface);
    QString subtitle = row.subtitle;
    if (lines > 1)
        subtitle.replace(QLatin1Char('\n'), QChar::LineSeparator);
    drawText(painter, QRectF(text.left(), top + titleHeight, text.width(), subtitleHeight), look.listRow.subtitle,
             subtitle, Qt::AlignLeft | Qt::AlignTop, lines, scheme.onSurfaceVariant);
}

ListRow::ListRow(ListRowContent content, QWidget *parent) : Control(parent), m_content(std::move(content))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_content.title);
    setAccessibleDescription(m_content.subtitle);
}

void ListRow::setContent(ListRowContent content)
{
    m_content = std::move(content);
    setAccessibleName(m_content.title);
    setAccessibleDescription(m_content.subtitle);
    // The height hint depends on the subtitle, so new content can change the row's height.
    updateGeometry();
    update();
}

void ListRow::setTrailingWidget(QWidget *widget)
{
    m_trailing = widget;
    if (widget) {
        widget->setParent(this);
        widget->show();
    }
    // Places the widget now, without waiting for a resize; the handler ignores its argument, so
    // null is fine here.
    resizeEvent(nullptr);
}

QSize ListRow::sizeHint() const
{
    return {320, listRowHeight(m_content)};
}

void ListRow::resizeEvent(QResizeEvent *)
{
    if (m_trailing) {
        const QSize size = m_trailing->sizeHint();
        m_trailing->setGeometry(width() - 16 - size.width(), (height() - size.height()) / 2, size.width(), size.height());
    }
}

void ListRow::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    const auto s = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    // The overlay and ink go down first so that the text stays on top of them.
    if (overlayOpacity() > 0)
        painter.fillPath(shape, withOpacity(s.onSurface, overlayOpacity()));
    ink().paint(painter, shape, s.onSurface, 0.12);
    QRectF area = QRectF(rect());
    if (m_trailing)
        area.setRight(m_trailing->geometry().left() - 8 + 16);
    paintListRow(painter, area, m_content, look, s);
}

Divider::Divider(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
    followTheme(this);
}

void Divider::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    QPainter painter(this);
    const auto s = schemeOf(this);
    // The divider look: on surface at 0.1 (dark) or 0.08 (light).
    const QColor colour = withOpacity(s.onSurface, s.isDark() ? 0.1 : 0.08);
    painter.fillRect(QRectF(0, 0, width(), look.divider.thickness), colour);
}

} // namespace quillmar::ui
