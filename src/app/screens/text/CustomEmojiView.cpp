#include "screens/text/CustomEmojiView.h"

#include "ui/Paint.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace quillmar::text {

CustomEmojiView::CustomEmojiView(QString id, QString fallback, double size, theme::TextStyle style)
    : m_id(std::move(id)), m_fallback(std::move(fallback)), m_size(size), m_style(std::move(style))
{
}

CustomEmojiView::~CustomEmojiView() = default;

void CustomEmojiView::paint(QPainter &painter, const QRectF &square) const
{
    paintPlain(painter, square, m_fallback, m_style);
}

void CustomEmojiView::paintPlain(QPainter &painter, const QRectF &square, const QString &fallback,
                                 const theme::TextStyle &style)
{
    const std::shared_ptr<const ui::LaidText> laid = ui::layText(style, fallback, 0, 1);
    const double w = std::max(1.0, laid->naturalWidth());
    const double h = std::max(1.0, laid->height());
    const double scale = std::min({1.0, square.width() / w, square.height() / h});
    painter.save();
    painter.translate(square.center());
    painter.scale(scale, scale);
    const QRectF box(-w / 2, -h / 2, w, h);
    laid->draw(painter, box, Qt::AlignLeft | Qt::AlignTop, style.color);
    painter.restore();
}

} // namespace quillmar::text
