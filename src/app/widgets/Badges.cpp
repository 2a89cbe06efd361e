/*
 * Shows the verified tick and the invite star, alone or next to text. The title widget breaks its
 * own lines, so that the tick can follow the centred last line; its height, its tick position and
 * its painting all rely on one layout routine, which remembers the result for the last width. The
 * tick's gap and colour come from the badge class, which keeps the standalone and the inline tick
 * alike. A star below level 1 takes no space and draws nothing.
 */
#include "widgets/Badges.h"

#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillmar::widgets {

VerifiedBadge::VerifiedBadge(double size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Verified"));
}

QSize VerifiedBadge::sizeHint() const
{
    // The gap before the tick is part of the widget's own width, so a row holding it needs no
    // spacing; paintEvent starts drawing after that gap.
    return {int(std::ceil(m_size + spaceBefore)), int(std::ceil(m_size))};
}

void VerifiedBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ui::drawIcon(painter, QRectF(spaceBefore, (height() - m_size) / 2, m_size, m_size), QStringLiteral("verified"),
                 colour, m_size);
}

Ticked::Ticked(QWidget *child, bool ticked, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Lets the child shrink below its preferred width, leaving the badge visible in a narrow row.
    // Its vertical policy is kept.
    child->setSizePolicy(QSizePolicy::Preferred, child->sizePolicy().verticalPolicy());
    row->addWidget(child, 0, Qt::AlignVCenter);
    if (ticked) {
        m_badge = new VerifiedBadge(15, this);
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    row->addStretch(0);
    // Maximum stops the row from growing past its content, which would leave an empty stretch
    // behind the badge.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

TickedTitle::TickedTitle(QString title, bool verified, theme::TextStyle style, double badgeSize, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_verified(verified), m_style(std::move(style)), m_badgeSize(badgeSize)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Wrapping makes the height depend on the width; without this flag layouts wouldn't ask
    // heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Reads m_title because `title` has already been moved from.
    setAccessibleName(verified ? m_title + QStringLiteral(", Verified") : m_title);
    ui::followTheme(this);
}

TickedTitle::Lines TickedTitle::layOut(double width) const
{
    // The width is the only key of the cache, so code that changes the title, the style or the
    // verified flag later would also have to reset m_laidWidth.
    if (width == m_laidWidth)
        return m_laid;
    Lines out;
    const QFont font = m_style.font();
    const QFontMetricsF metrics(font);
    const double badge = m_verified ? m_badgeSize + VerifiedBadge::spaceBefore : 0;
    QTextLayout layout(m_title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> ranges;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A width of zero or less is raised to 1, so the text still breaks into lines.
        line.setLineWidth(std::max(1.0, width));
        ranges.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const bool cut = int(ranges.size()) > maxLines;
    const int shown = std::min<int>(maxLines, int(ranges.size()));
    for (int i = 0; i < shown; ++i) {
        QString text = m_title.mid(ranges[std::size_t(i)].first, ranges[std::size_t(i)].second);
        const bool last = i == shown - 1;
        if (last) {
            // When lines are dropped, the last shown one takes all the remaining text, so the
            // elision below fills the line instead of stopping at the word break. With a width of
            // 200 and 20 for the badge, it is cut to 180.
            if (cut)
                text = m_title.mid(ranges[std::size_t(i)].first);
            text = text.trimmed();
            // The last line leaves room for the badge; what does not fit ends in an ellipsis.
            if (cut || metrics.horizontalAdvance(text) + badge > width)
                text = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, width - badge));
        } else {
            text = text.trimmed();
        }
        out.lines << text;
        // Measured after trimming and eliding, because centring and the badge's position need the
        // width that is really drawn.
        out.widths.push_back(metrics.horizontalAdvance(text));
    }
    m_laidWidth = width;
    m_laid = out;
    return out;
}

int TickedTitle::heightForWidth(int width) const
{
    const Lines lines = layOut(width);
    // Counts at least one line, so the widget keeps a line's height even when there is no text to
    // lay out.
    return int(std::ceil(std::max<qsizetype>(1, lines.lines.size()) * m_style.lineHeightPx()));
}

QSize TickedTitle::sizeHint() const
{
    const QFontMetricsF metrics(m_style.font());
    const double badge = m_verified ? m_badgeSize + VerifiedBadge::spaceBefore : 0;
    // Titles wider than 320, badge included, are asked to wrap; the height is then taken for that
    // same width.
    const int width = int(std::ceil(std::min(metrics.horizontalAdvance(m_title) + badge, 320.0)));
    return {width, heightForWidth(width)};
}

QRectF TickedTitle::badgeRect() const
{
    if (!m_verified)
        return {};
    const Lines lines = layOut(width());
    if (lines.lines.isEmpty())
        return {};
    const double lineHeight = m_style.lineHeightPx();
    const int last = int(lines.lines.size()) - 1;
    const double badge = m_badgeSize + VerifiedBadge::spaceBefore;
    const double total = lines.widths.back() + badge;
    // Text and badge are centred together. For a widget 200 wide, with text 100, a gap of 4 and a
    // badge of 16, the total is 120 and the badge starts at 40 + 100 + 4 = 144.
    const double left = (width() - total) / 2 + lines.widths.back() + VerifiedBadge::spaceBefore;
    const double top = last * lineHeight + (lineHeight - m_badgeSize) / 2;
    return {left, top, m_badgeSize, m_badgeSize};
}

void TickedTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Lines lines = layOut(width());
    const double lineHeight = m_style.lineHeightPx();
    // A colour set in the style wins; otherwise it is looked up at each paint, so a theme change
    // takes effect on the next repaint.
    const QColor colour = m_style.color.isValid() ? m_style.color : ui::schemeOf(this).onSurface;
    const double badge = m_verified ? m_badgeSize + VerifiedBadge::spaceBefore : 0;
    for (int i = 0; i < lines.lines.size(); ++i) {
        const bool last = i == lines.lines.size() - 1;
        // Only the last line makes room for the badge. This must stay in step with badgeRect, or
        // the tick would drift from the text.
        const double w = lines.widths[std::size_t(i)] + (last ? badge : 0);
        const QRectF line((width() - w) / 2, i * lineHeight, lines.widths[std::size_t(i)] + 1, lineHeight);
        ui::drawText(painter, line, m_style, lines.lines[i], Qt::AlignLeft | Qt::AlignVCenter, 1, colour);
    }
    if (m_verified && !lines.lines.isEmpty())
        ui::drawIcon(painter, badgeRect(), QStringLiteral("verified"), VerifiedBadge::colour, m_badgeSize);
}

InviteStar::InviteStar(int level, QWidget *parent) : QWidget(parent), m_level(level)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (level >= 1)
        setAccessibleName(nameOf(level));
    else
        setFixedSize(0, 0);
}

QColor InviteStar::colorOf(int level)
{
    static const QColor colours[] = {QColor(0xFFB87333), QColor(0xFF8E9AA6), QColor(0xFFF2A900)};
    // Levels outside 1 to 3 take the nearest colour: 0 gives the first and 7 the third. nameOf
    // clamps the same way, so colour and name agree.
    return colours[std::clamp(level - 1, 0, 2)];
}

QString InviteStar::nameOf(int level)
{
    static const QString names[] = {QStringLiteral("Bronze star"), QStringLiteral("Silver star"),
                                    QStringLiteral("Gold star")};
    return names[std::clamp(level - 1, 0, 2)];
}

QString InviteStar::tooltipText() const
{
    return nameOf(std::min(m_level, 3)) + QStringLiteral(": brought friends to Quillmar");
}

QSize InviteStar::sizeHint() const
{
    if (m_level < 1)
        return {0, 0};
    // The 4 is the gap to the left of the star and has to match the x position in paintEvent.
    return {int(std::ceil(4 + starSize)), int(std::ceil(starSize))};
}

void InviteStar::paintEvent(QPaintEvent *)
{
    if (m_level < 1)
        return;
    QPainter painter(this);
    ui::drawIcon(painter, QRectF(4, (height() - starSize) / 2, starSize, starSize), QStringLiteral("star"),
                 colorOf(std::min(m_level, 3)), starSize);
}

void InviteStar::mouseReleaseEvent(QMouseEvent *event)
{
    // Shows the tooltip on a left click, when the button is released inside the star; dragging off
    // before releasing does nothing.
    if (m_level >= 1 && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        ui::Tooltip::show(this, tooltipText());
}

} // namespace quillmar::widgets
