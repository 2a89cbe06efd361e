/*
 * Tints and clips a rounded box for quoted text and fits one child widget inside it. The size
 * answers and the child's geometry come from the same spacing, so a change of look has to lay the
 * child out again as well as repaint. The child is held weakly: if it is destroyed elsewhere, the
 * frame goes on as an empty box.
 */
#include "screens/text/QuoteFrame.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace quillmar::text {

namespace {

// The quote mark of the Material icon font (U+E244, "format_quote").
const QString kMark = QString(QChar(0xE244));

} // namespace

// An explicit inset wins even when the mark is shown, so it has to leave room for the mark itself.
QMarginsF QuoteFrameLook::spacing() const
{
    return inset ? *inset : QMarginsF(10, 4, showMark ? 22 : 8, 4);
}

void paintQuoteFrame(QPainter &painter, const QRectF &box, const QuoteFrameLook &look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setClipPath(ui::roundedRect(box, look.radius));
    painter.fillRect(box, ui::withOpacity(look.color, 0.12));
    painter.fillRect(QRectF(box.left(), box.top(), 3, box.height()), look.color);
    painter.setClipping(false);
    if (look.showMark) {
        const QFont font = ui::iconFont(14);
        const QFontMetricsF metrics(font);
        const double glyphWidth = metrics.horizontalAdvance(kMark);
        const double glyphHeight = metrics.height();
        double top = (box.height() - glyphHeight) / 2;
        // With a glyph 14 high, a box of 30 gives 8 and stays centred; a box of 32 gives 9, so the
        // mark moves up to 4.
        if (top > 8)
            top = 4; // tall quotes keep the mark near the top
        painter.setFont(font);
        painter.setPen(look.color);
        painter.drawText(QPointF(box.right() - 4 - glyphWidth, box.top() + top + metrics.ascent()), kMark);
    }
    painter.restore();
}

QuoteFrame::QuoteFrame(QuoteFrameLook look, QWidget *child, QWidget *parent)
    : QWidget(parent), m_look(std::move(look)), m_child(child)
{
    if (m_child)
        m_child->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void QuoteFrame::setLook(const QuoteFrameLook &look)
{
    if (look == m_look)
        return;
    m_look = look;
    // The handler ignores its event, so null will do. m_look must be set first, since the child's
    // place is worked out from it.
    resizeEvent(nullptr);
    updateGeometry();
    update();
}

QSize QuoteFrame::sizeHint() const
{
    const QMarginsF s = m_look.spacing();
    const QSize inner = m_child ? m_child->sizeHint() : QSize();
    return {int(std::ceil(inner.width() + s.left() + s.right())), int(std::ceil(inner.height() + s.top() + s.bottom()))};
}

QSize QuoteFrame::minimumSizeHint() const
{
    const QMarginsF s = m_look.spacing();
    return {int(std::ceil(s.left() + s.right())), int(std::ceil(s.top() + s.bottom()))};
}

bool QuoteFrame::hasHeightForWidth() const
{
    return m_child && m_child->hasHeightForWidth();
}

int QuoteFrame::heightForWidth(int width) const
{
    const QMarginsF s = m_look.spacing();
    if (!m_child)
        return int(std::ceil(s.top() + s.bottom()));
    // With the mark and no inset, a width of 200 leaves the child 168; a child 40 high there makes
    // the frame 48.
    const int inner = std::max(0, int(width - s.left() - s.right()));
    const int h = m_child->hasHeightForWidth() ? m_child->heightForWidth(inner) : m_child->sizeHint().height();
    return int(std::ceil(h + s.top() + s.bottom()));
}

void QuoteFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintQuoteFrame(painter, rect(), m_look);
}

void QuoteFrame::resizeEvent(QResizeEvent *)
{
    // toAlignedRect() rounds outwards, so a fractional inset may lose part of a pixel to the
    // child.
    if (m_child)
        m_child->setGeometry(QRectF(rect()).marginsRemoved(m_look.spacing()).toAlignedRect());
}

} // namespace quillmar::text
