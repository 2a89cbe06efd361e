/*
 * Measures and paints the pieces of a message bubble: its wrapped text, the meta row beside or
 * under it, and the width of the column around them. BubbleText needs layout() before its height,
 * last line end or drawing mean anything, while maxIntrinsicWidth() works without it. The
 * placement and column functions work on plain numbers and callbacks and know nothing of the text
 * class. metaRowIn() decides which items there are, and measuring and painting share itemWidth(),
 * so that both agree on the spacing.
 */
#include "screens/chat/list/BubbleLayout.h"

#include "screens/chat/list/MessageRules.h"
#include "ui/Paint.h"
#include "util/TextUtils.h"
#include "widgets/TickIcon.h"

#include <QFontMetricsF>
#include <QJsonObject>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

// ---------------------------------------------------------------------------------------------
// BubbleText

BubbleText::BubbleText(QString text, const theme::TextStyle &style)
    : m_text(std::move(text)), m_style(style), m_layout(std::make_unique<QTextLayout>(m_text, style.font()))
{
    QTextOption option;
    // A word longer than the line is broken inside rather than running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
}

BubbleText::~BubbleText() = default;

void BubbleText::layout(double maxWidth)
{
    if (maxWidth == m_width)
        return;
    m_width = maxWidth;
    const double lineHeight = m_style.lineHeightPx();
    m_layout->beginLayout();
    double y = 0;
    m_natural = 0;
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        if (maxWidth > 0)
            line.setLineWidth(maxWidth);
        else
            line.setNumColumns(std::numeric_limits<int>::max() / 4);
        const double glyphs = line.ascent() + line.descent();
        // The glyphs are centred in the line height: 16 px of glyphs in a 20 px line start 2 px
        // down. Glyphs taller than the line height make the line advance by their own height
        // instead.
        line.setPosition(QPointF(0, y + (lineHeight - glyphs) / 2));
        y += std::max(lineHeight, glyphs);
        m_natural = std::max(m_natural, line.naturalTextWidth());
    }
    m_layout->endLayout();
    m_height = y;
}

double BubbleText::maxIntrinsicWidth() const
{
    // A negative value means not measured yet. The text and style stay fixed after construction,
    // so one measurement serves every later call, whatever the layout width.
    if (m_oneLine < 0) {
        const QFontMetricsF metrics(m_style.font());
        m_oneLine = 0;
        for (const QString &paragraph : m_text.split(QLatin1Char('\n')))
            m_oneLine = std::max(m_oneLine, metrics.horizontalAdvance(paragraph));
    }
    return m_oneLine;
}

std::optional<double> BubbleText::lastLineEnd() const
{
    if (m_layout->lineCount() == 0)
        return std::nullopt;
    // Trailing blanks are dropped first, so for "ok" followed by a space and a line break the end
    // is that of the "k", even if the layout has a further empty line.
    int trimmed = int(m_text.size());
    while (trimmed > 0 && (m_text.at(trimmed - 1).isSpace() || m_text.at(trimmed - 1) == QChar::LineSeparator))
        --trimmed;
    if (trimmed == 0)
        return std::nullopt;
    // The last user-perceived character, however many code points it takes.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, m_text.left(trimmed));
    clusters.toEnd();
    // toPreviousBoundary() gives the start of the last cluster, or -1 when there is none, which
    // the lower bound turns into 0. The line is looked up from that start, so an emoji of several
    // code points counts as one character.
    const int lastCluster = std::max(0, int(clusters.toPreviousBoundary()));
    const QTextLine line = m_layout->lineForTextPosition(lastCluster);
    if (!line.isValid())
        return std::nullopt;
    for (int i = line.textStart(); i < trimmed; ++i) {
        const auto direction = m_text.at(i).direction();
        if (direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirRLE
            || direction == QChar::DirRLO || direction == QChar::DirRLI)
            return std::nullopt; // a right-to-left run on the last line: the meta goes below
    }
    // The end is measured both as the cursor position after the visible text and as the trailing
    // edge of the last cluster. The larger one wins, so the meta does not overlap the last
    // character.
    const double end = std::max(line.cursorToX(trimmed), line.cursorToX(lastCluster, QTextLine::Trailing));
    return line.x() + end;
}

void BubbleText::draw(QPainter &painter, const QPointF &topLeft, const QColor &colour) const
{
    const QPen was = painter.pen();
    // QTextLayout draws in the painter's pen colour, so the caller's pen is put back afterwards.
    painter.setPen(colour);
    m_layout->draw(&painter, topLeft);
    painter.setPen(was);
}

// ---------------------------------------------------------------------------------------------
// Meta beside or below the text

MetaPlacement placeTrailingMeta(const MeasuredBody &body, const QSizeF &meta, double maxWidth, double minWidth)
{
    MetaPlacement out;
    const double metaW = meta.width(), metaH = meta.height();
    // The tolerance can eat into the gap. With the last line ending at 100, a meta 50 wide and 155
    // offered, the need of 156 still passes; the width is then held at 155 and the meta starts at
    // 105, leaving a gap of 5.
    if (body.lastLineEnd && *body.lastLineEnd + metaGap + metaW <= maxWidth + 1.5) {
        const double need = std::max(body.width, *body.lastLineEnd + metaGap + metaW);
        out.natural = std::min(maxWidth, need);
        // The clamp needs minWidth to be at most maxWidth. The meta offset is taken from the
        // clamped width, so the meta stays at the right edge even when minWidth widens the box.
        out.width = std::clamp(need, minWidth, maxWidth);
        out.metaOffset = QPointF(out.width - metaW, body.height - metaH);
        out.height = body.height;
        out.beside = true;
        return out;
    }
    const double need = std::max(body.width, metaW);
    out.natural = std::min(maxWidth, need);
    out.width = std::clamp(need, minWidth, maxWidth);
    out.metaOffset = QPointF(out.width - metaW, body.height + metaBelow);
    out.height = body.height + metaBelow + metaH;
    return out;
}

// Without a last line end there is no telling whether the meta fits beside the text. The height
// can thus exceed the one placeTrailingMeta() gives: a body of 20 and a meta of 12 make 34 here,
// but 20 when beside.
QSizeF trailingMetaDryLayout(const QSizeF &body, const QSizeF &meta, double maxWidth, double minWidth)
{
    return QSizeF(std::clamp(std::max(body.width(), meta.width()), minWidth, maxWidth),
                  body.height() + metaBelow + meta.height());
}

std::optional<double> wrapLastLineEnd(const std::vector<double> &childTops, double width)
{
    if (childTops.empty())
        return std::nullopt;
    for (double top : childTops)
        if (std::abs(top - childTops.front()) >= 1)
            return std::nullopt; // more than one run
    return width;
}

// ---------------------------------------------------------------------------------------------
// The column's width

ColumnWidth bubbleColumnWidth(const std::vector<ColumnPart> &parts, double minWidth, double maxWidth)
{
    ColumnWidth out;
    // Callbacks may lay their part out as they answer. The last call is made at the width that is
    // returned, so such a part ends up laid out for the final column.
    auto layOut = [&](double width) {
        std::vector<std::optional<ColumnPart::Natural>> found;
        for (const ColumnPart &part : parts)
            found.push_back(part.layoutAt ? part.layoutAt(width) : std::nullopt);
        ++out.passes;
        return found;
    };
    // A tight range leaves nothing to choose, so one pass at maxWidth is enough.
    if (minWidth >= maxWidth) {
        out.width = maxWidth;
        layOut(maxWidth);
        return out;
    }
    double widest = 0;
    for (const ColumnPart &part : parts)
        widest = std::max(widest, part.maxIntrinsicWidth);
    out.width = std::clamp(widest, minWidth, maxWidth);
    const auto found = layOut(out.width);
    double need = 0;
    bool any = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (found[i]) {
            // The difference is the insets around the part, which the column must keep. In a
            // column of 300, a text offered 276 that needs 200 asks for 200 + 24 = 224.
            need = std::max(need, found[i]->natural + (out.width - found[i]->maxWidth));
            any = true;
        } else {
            // A part that reports no natural width holds the column open at its intrinsic width,
            // so the second pass cannot squeeze it below that unless maxWidth already does.
            need = std::max(need, parts[i].maxIntrinsicWidth);
        }
    }
    // A gain of half a pixel or less is not worth another pass. When no part reported a natural
    // width, only minWidth can make the column wider than needed, and a second pass would give the
    // same width.
    if (any && need < out.width - 0.5) {
        out.width = std::clamp(need, minWidth, maxWidth);
        layOut(out.width);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The meta row

std::vector<MetaItem> metaRowIn(const MetaInputs &in)
{
    const ChatMessage &message = in.message;
    const Chat &chat = in.chat;
    const QJsonObject extra = message.extra.value_or(QJsonObject());
    // Only an object under this key marks an import; a plain true does not.
    const bool imported = extra.value(QLatin1String("imported")).isObject();
    std::vector<MetaItem> items;
    if (chat.isChannel() && message.seq && !chat.countHidden)
        items.push_back({MetaItem::Kind::Views, compact(message.views), false});
    if (chat.isChannel() && chat.signMessages)
        items.push_back({MetaItem::Kind::Text, in.signature + QLatin1String("  "), true});
    // A deleted message loses its bot, edit and import marks, but keeps views, signature, time and
    // ticks where they apply.
    if (!message.deleted) {
        const QJsonValue via = extra.value(QLatin1String("via_bot"));
        const QString bot = via.isObject() ? via.toObject().value(QLatin1String("username")).toString() : QString();
        if (!bot.isEmpty())
            items.push_back({MetaItem::Kind::Text, QLatin1String("via @") + bot + QLatin1String("  "), true});
        if (message.editedAt)
            items.push_back({MetaItem::Kind::Text,
                             extra.value(QLatin1String("media_edited")).toBool() ? QStringLiteral("photo edited  ")
                                                                                   : QStringLiteral("edited  "),
                             false});
        if (imported)
            items.push_back({MetaItem::Kind::Text, QStringLiteral("imported  "), false});
    }
    items.push_back({MetaItem::Kind::Text, clock12(message.createdAt.dateTime()), false});
    // An imported message gets no ticks, even when it is one's own.
    if (in.mine && !imported)
        items.push_back({MetaItem::Kind::Ticks, {}, false, in.ticks});
    return items;
}

namespace {

constexpr double eyeSize = 13, eyeGap = 3, viewsGap = 6, tickGap = 3, tickSize = 15;

double itemWidth(const MetaItem &item, const QFont &font)
{
    switch (item.kind) {
    // The views item carries its gap after the count, the ticks carry theirs in front, and texts
    // bring their own trailing spaces. A count 20 wide makes 13 + 3 + 20 + 6 = 42.
    case MetaItem::Kind::Views: return eyeSize + eyeGap + ui::tabularWidth(font, item.text) + viewsGap;
    case MetaItem::Kind::Text: return ui::tabularWidth(font, item.text);
    case MetaItem::Kind::Ticks: return tickGap + tickSize;
    }
    return 0;
}

} // namespace

double metaRowWidth(const std::vector<MetaItem> &items, const theme::TextStyle &style)
{
    const QFont font = style.font();
    double width = 0;
    for (const MetaItem &item : items)
        width += itemWidth(item, font);
    return width;
}

void paintMetaRow(QPainter &painter, const QRectF &rect, const std::vector<MetaItem> &items,
                  const theme::TextStyle &style, const QColor &colour, const theme::ColorScheme &scheme)
{
    const QFont font = style.font();
    // The whole row is measured first so that its end meets the right edge; items are then drawn
    // from left to right.
    double x = rect.right() - metaRowWidth(items, style);
    const double mid = rect.center().y();
    for (const MetaItem &item : items) {
        const double width = itemWidth(item, font);
        switch (item.kind) {
        case MetaItem::Kind::Views: {
            ui::drawIcon(painter, QRectF(x, mid - eyeSize / 2, eyeSize, eyeSize), QStringLiteral("visibility"), colour,
                         eyeSize);
            const double textX = x + eyeSize + eyeGap;
            // This width still includes the gap after the count, which gives the digits some
            // slack.
            ui::drawText(painter, QRectF(textX, rect.top(), width - eyeSize - eyeGap, rect.height()), style, item.text,
                         Qt::AlignLeft | Qt::AlignVCenter, 1, colour);
            break;
        }
        case MetaItem::Kind::Text:
            // The extra pixel is slack for rounding in the text's box only. x still advances by
            // the measured width, so the next item does not move.
            ui::drawText(painter, QRectF(x, rect.top(), width + 1, rect.height()), style, item.text,
                         Qt::AlignLeft | Qt::AlignVCenter, 1, colour);
            break;
        case MetaItem::Kind::Ticks:
            widgets::paintTicks(painter, QRectF(x + tickGap, mid - tickSize / 2, tickSize, tickSize), item.ticks, scheme,
                                tickSize, colour);
            break;
        }
        x += width;
    }
}

} // namespace quillmar::chat
