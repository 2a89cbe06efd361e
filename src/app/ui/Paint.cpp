#include "ui/Paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillmar::ui {

namespace {

struct Laid {
    std::vector<QTextLine> lines;
    bool cut = false;
};

QTextOption plainOption(Qt::Alignment align)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(align & Qt::AlignHorizontal_Mask);
    return option;
}

Laid layOut(QTextLayout &layout, double width, int maxLines)
{
    Laid laid;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width > 0 ? width : 1e7);
        if (maxLines > 0 && int(laid.lines.size()) == maxLines) {
            laid.cut = true;
            break;
        }
        laid.lines.push_back(line);
    }
    layout.endLayout();
    return laid;
}

} // namespace

QSizeF textSize(const theme::TextStyle &style, const QString &text, double maxWidth, int maxLines)
{
    const QFont font = style.font();
    QString plain = text;
    plain.replace('\n', QChar::LineSeparator);
    QTextLayout layout(plain, font);
    layout.setTextOption(plainOption(Qt::AlignLeft));
    const Laid laid = layOut(layout, maxWidth, maxLines);
    double width = 0;
    for (const QTextLine &line : laid.lines)
        width = std::max(width, line.naturalTextWidth());
    if (style.tabularFigures && laid.lines.size() == 1)
        width = tabularWidth(font, text);
    if (maxWidth > 0)
        width = std::min(width, maxWidth);
    const int lines = std::max<int>(1, int(laid.lines.size()));
    return {std::ceil(width), std::ceil(lines * style.lineHeightPx())};
}

void drawText(QPainter &painter, const QRectF &rect, const theme::TextStyle &style, const QString &text,
              Qt::Alignment align, int maxLines, QColor colour)
{
    if (text.isEmpty())
        return;
    const QFont font = style.font();
    painter.save();
    painter.setFont(font);
    painter.setPen(colour.isValid() ? colour : style.color);
    const double lineHeight = style.lineHeightPx();
    const double baseline = style.baselineInLine();
    if (style.tabularFigures && maxLines == 1) {
        const double width = tabularWidth(font, text);
        double x = rect.left();
        if (align & Qt::AlignRight)
            x = rect.right() - width;
        else if (align & Qt::AlignHCenter)
            x = rect.center().x() - width / 2;
        const double top = (align & Qt::AlignTop) ? rect.top() : rect.center().y() - lineHeight / 2;
        drawTabularLine(painter, QPointF(x, top + baseline), font, text);
        painter.restore();
        return;
    }
    QString plain = text;
    plain.replace('\n', QChar::LineSeparator);
    QTextLayout layout(plain, font);
    layout.setTextOption(plainOption(align));
    const int fit = std::max(1, int(std::floor((rect.height() + 0.5) / lineHeight)));
    const int limit = maxLines > 0 ? std::min(maxLines, fit) : fit;
    const Laid laid = layOut(layout, rect.width(), limit);
    const double blockHeight = double(laid.lines.size()) * lineHeight;
    double top = rect.top();
    if (!(align & Qt::AlignTop))
        top = (align & Qt::AlignBottom) ? rect.bottom() - blockHeight : rect.center().y() - blockHeight / 2;
    const QFontMetricsF metrics(font);
    for (std::size_t i = 0; i < laid.lines.size(); ++i) {
        const QTextLine &line = laid.lines[i];
        const double y = top + double(i) * lineHeight + baseline;
        const bool last = i + 1 == laid.lines.size();
        if (last && (laid.cut || line.naturalTextWidth() > rect.width() + 0.5)) {
            const QString rest = plain.mid(line.textStart()).replace(QChar::LineSeparator, ' ');
            const QString elided = metrics.elidedText(rest, Qt::ElideRight, rect.width());
            double x = rect.left();
            const double w = metrics.horizontalAdvance(elided);
            if (align & Qt::AlignRight)
                x = rect.right() - w;
            else if (align & Qt::AlignHCenter)
                x = rect.center().x() - w / 2;
            painter.drawText(QPointF(x, y), elided);
        } else {
            line.draw(&painter, QPointF(rect.left(), y - line.ascent()));
        }
    }
    painter.restore();
}

namespace {
double digitCell(const QFontMetricsF &metrics)
{
    double cell = 0;
    for (char d = '0'; d <= '9'; ++d)
        cell = std::max(cell, metrics.horizontalAdvance(QChar(d)));
    return cell;
}
} // namespace

double tabularWidth(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    const double cell = digitCell(metrics);
    double width = 0;
    QString run;
    for (QChar c : text) {
        if (c.isDigit() && c.unicode() < 128) {
            width += metrics.horizontalAdvance(run) + cell;
            run.clear();
        } else {
            run += c;
        }
    }
    return width + metrics.horizontalAdvance(run);
}

void drawTabularLine(QPainter &painter, QPointF at, const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    const double cell = digitCell(metrics);
    QString run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        painter.drawText(at, run);
        at.rx() += metrics.horizontalAdvance(run);
        run.clear();
    };
    painter.setFont(font);
    for (QChar c : text) {
        if (c.isDigit() && c.unicode() < 128) {
            flush();
            const double advance = metrics.horizontalAdvance(c);
            painter.drawText(QPointF(at.x() + (cell - advance) / 2, at.y()), QString(c));
            at.rx() += cell;
        } else {
            run += c;
        }
    }
    flush();
}

QFont iconFont(double pixelSize)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setStyleStrategy(QFont::NoFontMerging); // an unknown name must not fall back to letters
    return font;
}

void drawIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &colour, double size)
{
    if (name.isEmpty())
        return;
    painter.save();
    painter.setFont(iconFont(size));
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, name); // the font's ligatures
    painter.restore();
}

QPainterPath roundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath topRoundedRect(const QRectF &rect, double radius)
{
    const double r = std::min({radius, rect.width() / 2, rect.height()});
    QPainterPath path;
    path.moveTo(rect.left(), rect.bottom());
    path.lineTo(rect.left(), rect.top() + r);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(rect.right() - r, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

void drawFocusRing(QPainter &painter, const QPainterPath &shape, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 2));
    painter.drawPath(shape);
    painter.restore();
}

} // namespace quillmar::ui
