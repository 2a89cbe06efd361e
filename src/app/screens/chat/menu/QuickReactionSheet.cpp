/*
 * Builds the sheet for choosing the quick reaction and runs it to a stored result. The constructor
 * reads the current choice once and makes a cell per emoji; a click on a cell and an answer from
 * the whole picker both end in the same close callback. pickQuickReaction supplies that callback,
 * which pops the route with the emoji, then waits for the route's result and stores it. The
 * heights depend on each other: sampleExtra feeds gridTop, on which heightForWidth and layoutCells
 * both build, and paintEvent adds the same extra to its preview.
 */
#include "screens/chat/menu/QuickReactionSheet.h"

#include "screens/emoji/PickReaction.h"
#include "state/QuickReaction.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "util/Detached.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

namespace {

// Painted parts and child widgets both take their places from these, so they move together; the
// gaps of 6 and 18 are literals in gridTop and again in paintEvent, and have to change in both.
constexpr int kSide = 20;
constexpr int kTitle = 30;
constexpr int kHelp = 40;
constexpr int kPreview = 96;
constexpr int kMore = 40;

const QString kHelpText = QStringLiteral("Double-tap any message to react with it. Double-tap again to take it back.");
const QString kSample = QStringLiteral("Double-tap a message like this one");
// The 24 is the padding of 12 that paintEvent leaves on each side of the text.
constexpr double kSampleWidth = 260.0 - 24; // the bubble is at most 260 wide

theme::TextStyle sampleStyle(const QWidget *widget)
{
    const theme::Theme &theme = theme::themeOf(widget);
    return theme::TextRoles::entry(theme.textTheme).withColor(theme.scheme.onSurface);
}

// The sample wraps rather than being cut: the preview grows by the lines after the first.
int sampleExtra(const QWidget *widget)
{
    const theme::TextStyle style = sampleStyle(widget);
    // Two lines of 20.4 px give (2 - 1) * 21 = 21 px extra, one line gives 0; the minimum of one
    // line keeps an empty layout from giving a negative height.
    const int lines = std::max(1, ui::layText(style, kSample, kSampleWidth, 2)->lineCount());
    return (lines - 1) * int(std::ceil(style.lineHeightPx()));
}

bool dark(const QWidget *widget)
{
    return theme::themeOf(widget).isDark();
}

// One choice: a 50 circle, tinted and ringed when it is the current one.
class Choice : public ui::Control {
public:
    // `selected` is fixed for the cell's life: a pick ends the sheet, so no cell changes its mark
    // while shown.
    Choice(QString emoji, bool selected, QWidget *parent)
        : ui::Control(parent), m_emoji(std::move(emoji)), m_selected(selected)
    {
        setObjectName(QStringLiteral("quick-reaction-") + m_emoji);
        setAccessibleName(m_emoji);
        setCursor(Qt::PointingHandCursor);
    }
    bool selected() const { return m_selected; }
    const QString &emoji() const { return m_emoji; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &scheme = theme::themeOf(this).scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(QPointF(width() / 2.0 - 25, height() / 2.0 - 25), QSizeF(50, 50));
        if (m_selected) {
            QColor fill = scheme.primary;
            fill.setAlphaF(0.16f);
            painter.setBrush(fill);
            painter.setPen(QPen(scheme.primary, 2));
            painter.drawEllipse(circle.adjusted(1, 1, -1, -1)); // the ring inside the circle
        }
        // Drawn between the tint and the emoji, so the ink covers the fill but not the glyph.
        if (overlayOpacity() > 0) {
            QColor ink = scheme.onSurface;
            ink.setAlphaF(float(overlayOpacity()));
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawEllipse(circle);
        }
        theme::TextStyle emoji;
        emoji.families = theme::fonts::textFamilies();
        emoji.size = 27;
        emoji.lineHeight = 1.1;
        ui::drawText(painter, circle, emoji, m_emoji, Qt::AlignCenter, 1, scheme.onSurface);
    }

private:
    QString m_emoji;
    bool m_selected;
};

} // namespace

// m_choices is computed from m_chosen, so m_chosen has to stay declared before it in the class.
QuickReactionSheet::QuickReactionSheet(std::function<void(const QString &)> close, QWidget *parent)
    : QWidget(parent), m_close(std::move(close)), m_chosen(QuickReaction::chosen()),
      m_choices(QuickReaction::choicesFor(m_chosen))
{
    setObjectName(QStringLiteral("quick-reaction-sheet"));
    for (const QString &emoji : m_choices) {
        auto *cell = new Choice(emoji, emoji == m_chosen, this);
        connect(cell, &ui::Control::clicked, this, [this, emoji] {
            if (m_close)
                m_close(emoji);
        });
        m_cells.append(cell);
    }
    auto *more = new ui::Button(ui::Button::Kind::Text, QStringLiteral("More emoji"), this);
    more->setIcon(QStringLiteral("add_reaction"));
    more->setObjectName(QStringLiteral("quick-reaction-more"));
    connect(more, &ui::Control::clicked, this, [this] {
        // The lambda captures nothing and takes the guard as a parameter: parameters are copied
        // into the coroutine's frame, while captures would live in the lambda object, which is
        // gone once this click handler returns.
        auto ask = [](QPointer<QuickReactionSheet> self) -> QCoro::Task<> {
            const std::optional<QString> emoji = co_await emoji::pickReaction(self);
            // The sheet may have been destroyed during the wait, so the guard is tested before its
            // callback is read. Without an answer the sheet stays as it was.
            if (self && emoji && self->m_close)
                self->m_close(*emoji);
        };
        startDetached(ask(QPointer<QuickReactionSheet>(this)), QStringLiteral("QuickReactionSheet.more"));
    });
    m_more = more;
}

int QuickReactionSheet::cellSide(int width) const
{
    // A cell's height; its width is the same sixth without the cap of 60. At 420 wide a cell is
    // 380 / 6 = 63 by 60, at 320 it is 280 / 6 = 46 both ways.
    return std::min(60, std::max(1, (width - 2 * kSide) / 6));
}

int QuickReactionSheet::gridTop() const
{
    // With the sample on one line: 30 + 6 + 40 + 18 + 96 + 18 = 208.
    return kTitle + 6 + kHelp + 18 + kPreview + sampleExtra(this) + 18;
}

int QuickReactionSheet::heightForWidth(int width) const
{
    // The same arithmetic as in layoutCells; if the two differ, the reserved height no longer fits
    // the grid. At 420 wide there are 380 / 63 = 6 per row, eighteen choices make (18 + 5) / 6 = 3
    // rows, and the height is 208 + 180 + 6 + 40 + 16 = 450 plus the sample's extra.
    const int perRow = std::max(1, (width - 2 * kSide) / std::max(1, (width - 2 * kSide) / 6));
    const int rows = int((m_choices.size() + perRow - 1) / perRow);
    return gridTop() + rows * cellSide(width) + 6 + kMore + 16;
}

QSize QuickReactionSheet::sizeHint() const
{
    return {420, heightForWidth(420)};
}

void QuickReactionSheet::resizeEvent(QResizeEvent *)
{
    layoutCells();
}

void QuickReactionSheet::layoutCells()
{
    const int available = width() - 2 * kSide;
    // At least 1, since the next division would otherwise be by zero on a very narrow sheet.
    const int cellWidth = std::max(1, available / 6);
    const int cellHeight = cellSide(width());
    const int perRow = std::max(1, available / cellWidth);
    // Fills row by row from the left: with six per row, cell 7 lands in column 1 of row 1, both
    // counted from 0.
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setGeometry(kSide + (i % perRow) * cellWidth, gridTop() + (i / perRow) * cellHeight, cellWidth,
                                cellHeight);
    const int rows = int((m_cells.size() + perRow - 1) / perRow);
    const QSize more = m_more->sizeHint();
    m_more->setGeometry((width() - more.width()) / 2, gridTop() + rows * cellHeight + 6, more.width(), more.height());
}

void QuickReactionSheet::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::themeOf(this);
    const auto &scheme = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF band(kSide, 0, width() - 2 * kSide, kTitle);
    ui::drawText(painter, band, theme.textTheme.titleLarge.withColor(scheme.onSurface),
                 QStringLiteral("Quick reaction"), Qt::AlignCenter);
    ui::drawText(painter, QRectF(kSide, kTitle + 6, width() - 2 * kSide, kHelp),
                 theme.textTheme.bodyMedium.withColor(scheme.onSurfaceVariant), kHelpText,
                 Qt::AlignHCenter | Qt::AlignTop, 2);
    // The preview: a panel with a sample incoming bubble wearing the choice.
    const int extra = sampleExtra(this);
    const QRectF panel(kSide, kTitle + 6 + kHelp + 18, width() - 2 * kSide, kPreview + extra);
    QColor panelColour = scheme.surfaceContainerHighest;
    panelColour.setAlphaF(dark(this) ? 0.6f : 0.7f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(panelColour);
    painter.drawRoundedRect(panel, 18, 18);
    const theme::TextStyle style = sampleStyle(this);
    // One pixel of slack over the measured width, capped so that the bubble with its padding stays
    // within 236 + 24 = 260.
    const double textWidth = std::min(kSampleWidth, ui::textSize(style, kSample, kSampleWidth, 2).width() + 1);
    const QRectF bubble(panel.left() + 14, panel.top() + 16, textWidth + 24, panel.height() - 32);
    QPainterPath shape;
    shape.addRoundedRect(bubble, 16, 16);
    painter.setBrush(dark(this) ? QColor(0x1C, 0x26, 0x30) : QColor(Qt::white));
    painter.drawPath(shape);
    const double lines = std::max(20.0, std::ceil(style.lineHeightPx())) + extra;
    ui::drawText(painter, QRectF(bubble.left() + 12, bubble.top() + 9, textWidth, lines), style, kSample,
                 Qt::AlignLeft | Qt::AlignTop, 2);
    const QString chip = m_chosen + QStringLiteral(" 1");
    const theme::TextStyle chipStyle = theme::TextRoles::caption(theme::themeOf(this).textTheme).withWeight(600).withColor(scheme.onPrimary);
    const QSizeF chipText = ui::textSize(chipStyle, chip);
    // Counted from the bubble's top: 9 of padding, 20 for the first line, the extra lines, then a
    // gap of 7. The chip moves down by exactly what the panel grows.
    const QRectF chipBox(bubble.left() + 12, bubble.top() + 9 + 20 + extra + 7, chipText.width() + 16,
                         chipText.height() + 6);
    painter.setBrush(scheme.primary);
    painter.drawRoundedRect(chipBox, chipBox.height() / 2, chipBox.height() / 2);
    ui::drawText(painter, chipBox, chipStyle, chip, Qt::AlignCenter);
}

QCoro::Task<> pickQuickReaction(QWidget *context)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return;
    // The sheet needs its callback before the route exists, so both sides share this holder, which
    // is filled once showBottomSheet has returned. The QPointer inside turns null if the route is
    // destroyed first.
    auto route = std::make_shared<QPointer<ui::Route>>();
    auto *sheet = new QuickReactionSheet([route](const QString &emoji) {
        if (*route && (*route)->isActive())
            (*route)->pop(QVariant(emoji));
    });
    ui::RouteResult shown = ui::showBottomSheet(*navigator, sheet);
    *route = shown.route();
    const std::optional<QVariant> picked = co_await shown;
    // No result or an empty one leaves the stored choice untouched.
    if (!picked || picked->toString().isEmpty())
        co_return;
    co_await QuickReaction::choose(picked->toString());
}

} // namespace quillmar::chat
