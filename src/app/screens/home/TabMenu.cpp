/*
 * Lays out, paints and runs a popup card of rows under a held tab. showTabMenu pushes a TabMenu on
 * the root navigator, gives it the resulting route and suspends until that route yields a result.
 * The route's value, eased by progress(), drives the dimming, lit tab and shadow painted here as
 * well as the effect on the card, so they move together. Geometry comes from plain functions of
 * the screen, the tab and the groups, and their heights must agree with the metrics handed to the
 * card. Row choices, dismissals and outside clicks meet in answer(), which lets only the first
 * through.
 */
#include "screens/home/TabMenu.h"

#include "screens/home/ChatsPalette.h"
#include "theme/Theme.h"
#include "ui/FadeScale.h"
#include "ui/Look.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillmar::home {

namespace {

using M = TabMenuMetrics;

// paintTabRow both measures and draws with this font, so the ellipsis falls where the drawn text
// would run out of room.
QFont rowFont()
{
    QFont font;
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
    return font;
}

QFont litFont()
{
    QFont font;
    font.setPixelSize(15); // 14.5 rounded: pixel sizes are whole
    font.setWeight(QFont::Bold);
    return font;
}

QFont pillFont()
{
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    return font;
}

int rowCount(const TabMenuGroups &groups)
{
    int rows = 0;
    for (const auto &group : groups)
        rows += int(group.size());
    return rows;
}

} // namespace

// Groups of 3, 0 and 2 rows give 44 * 5 + 9 * 2 + 12 = 250: the empty group adds no row but still
// a divider. The max keeps an empty list from counting -1 dividers.
int tabMenuContentHeight(const TabMenuGroups &groups)
{
    return M::kRow * rowCount(groups) + M::kDivider * std::max(int(groups.size()) - 1, 0) + 2 * M::kEnds;
}

QRectF tabMenuCardRect(QSizeF screen, const HeldTab &held, const TabMenuGroups &groups, double keyboard)
{
    // The card starts 6 left of the tab unless a margin stops it: on a screen 360 wide a tab at
    // 200 asks for 194 and gets 360 - 220 - 8 = 132. The inner max keeps the upper bound from
    // falling below the lower one on a narrow screen, which std::clamp does not allow.
    const double top = held.stripBottom + M::kGap;
    const double left = std::clamp(held.rect.left() - 6, double(M::kMargin),
                                   std::max(double(M::kMargin), screen.width() - M::kCardWidth - M::kMargin));
    // With a height of 640, a keyboard of 300 and a top of 106, 226 is left, so content of 250 is
    // cut to 226 and scrolls. The floor of 88 wins even when less is free, and the card then
    // reaches past the margin.
    const double available = std::max(double(M::kLeast), screen.height() - keyboard - M::kMargin - top);
    return QRectF(left, top, M::kCardWidth, std::min(double(tabMenuContentHeight(groups)), available));
}

QRectF litTabRect(const HeldTab &held)
{
    const double w = held.rect.width() + 20;
    // A tab 48 high is lit at 34, one 36 high at 30.
    const double h = std::min(held.rect.height() - 6, 34.0);
    return QRectF(held.rect.center().x() - w / 2, held.rect.center().y() - h / 2, w, h);
}

QString tabCountText(int count) { return count >= 100 ? QStringLiteral("99+") : QString::number(count); }

namespace {

// Flattens the groups into one list, where a group survives only as marks on its first row: a
// separator before it and the number of empty groups passed since the last row.
std::vector<ui::MenuItem> cardItems(const TabMenuGroups &groups)
{
    std::vector<ui::MenuItem> items;
    int emptyGroups = 0;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QList<TabMenuItem> &group = groups.at(g);
        if (group.isEmpty()) {
            // Between two groups an empty one leaves a divider of its own.
            if (g > 0 && !items.empty())
                ++emptyGroups;
            continue;
        }
        for (qsizetype i = 0; i < group.size(); ++i) {
            const TabMenuItem &entry = group.at(i);
            ui::MenuItem item = ui::menuItem(entry.id, entry.icon, entry.label, entry.destructive);
            if (i == 0 && !items.empty()) {
                item.separatorBefore = true;
                item.emptyGroupsBefore = emptyGroups;
            }
            items.push_back(std::move(item));
        }
        // The count now belongs to this group's first row; without the reset later groups would
        // repeat it.
        if (!items.empty())
            emptyGroups = 0;
    }
    return items;
}

// A row: the icon at 20 in the subtitle colour, 14 of space, the label at 15 medium in the title
// colour (both in the error colour for a destructive row), cut with an ellipsis.
void paintTabRow(QPainter &painter, const QWidget *menu, const ui::MenuItem &item, const QRectF &row)
{
    const ChatsPalette &palette = ChatsPalette::of(menu);
    const auto scheme = ui::schemeOf(menu);
    const QColor text = item.destructive ? scheme.error : palette.title;
    const QColor icon = item.destructive ? scheme.error : palette.subtitle;
    ui::drawIcon(painter, QRectF(row.left() + 16, row.top(), 20, row.height()).toRect(), item.icon, icon, 20);
    // The label starts 50 from the row's left and stops 16 short of its right, which leaves 154 in
    // a row 220 wide.
    const double labelLeft = row.left() + 16 + 20 + 14;
    const double labelWidth = row.right() - 16 - labelLeft;
    const QFont font = rowFont();
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRectF(labelLeft, row.top(), labelWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(item.label, Qt::ElideRight, labelWidth));
}

// Row height, ends and divider must stay the values tabMenuContentHeight adds up, or the card's
// rectangle no longer fits its rows. The colour callbacks look the palette up when called instead
// of capturing a colour.
ui::MenuCardOptions tabCardOptions()
{
    ui::MenuMetrics metrics = ui::MenuMetrics::of(ui::MenuStyle::standard);
    metrics.rowHeight = M::kRow;
    metrics.ends = M::kEnds;
    metrics.divider = M::kDivider;
    metrics.minWidth = metrics.maxWidth = M::kCardWidth;
    metrics.inset = 0;
    metrics.radius = 16;
    metrics.rowRadius = 0;
    return {.metrics = metrics,
            .fill = [](const QWidget *menu) {
                return ChatsPalette::of(menu).dark ? QColor(0x1e, 0x26, 0x33) : QColor(Qt::white);
            },
            .outline = [](const QWidget *menu) {
                return ChatsPalette::of(menu).dark ? QColor(255, 255, 255, 20) : QColor();
            },
            .highlight = [](const QWidget *menu, bool) {
                QColor hover = ChatsPalette::of(menu).title;
                hover.setAlphaF(0.05f);
                return hover;
            },
            .divider = [](const QWidget *menu) { return ChatsPalette::of(menu).divider; },
            .shadow = false, // the menu draws the card's soft shadow under it
            .paintRow = paintTabRow};
}

} // namespace

// Members are initialised in the order the header declares them: the card is built from m_groups
// and the effect from m_card, so that order must hold.
TabMenu::TabMenu(HeldTab held, TabMenuGroups groups, QWidget *parent)
    : QWidget(parent), m_held(std::move(held)), m_groups(std::move(groups)),
      m_card(new ui::PopupMenu(cardItems(m_groups), ui::MenuStyle::standard, this)),
      m_grow(new ui::FadeScaleEffect(Qt::TopLeftCorner, 0.9, m_card))
{
    setObjectName(QStringLiteral("tab-menu-outside"));
    setAccessibleName(QStringLiteral("Tab menu"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_card->setObjectName(QStringLiteral("tab-menu-card"));
    m_card->setCardOptions(tabCardOptions());
    m_card->setGraphicsEffect(m_grow);
    // Without a route nothing calls follow(), so the effect starts at its end.
    m_grow->setProgress(1);
    connect(m_card, &ui::PopupMenu::chosen, this, [this](const QVariant &id) { answer(id.toString()); });
    connect(m_card, &ui::PopupMenu::dismissed, this, [this] { answer(std::nullopt); });
    setFocusProxy(m_card);
}

// Calling follow() at once brings the card to the route's present value instead of waiting for the
// next change; a null route shows the menu in full.
void TabMenu::setRoute(ui::Route *route)
{
    m_route = route;
    if (route)
        connect(route, &ui::Route::valueChanged, this, &TabMenu::follow);
    follow();
}

// The card is animated by its effect, everything else by paintEvent, so each step has to move
// both.
void TabMenu::follow()
{
    m_grow->setProgress(progress());
    update();
}

// The inset shortens the card through cardRect(); the repaint is for the shadow, which this widget
// draws around the card's new geometry.
void TabMenu::setKeyboardInset(double inset)
{
    m_keyboard = inset;
    placeCard();
    update();
}

void TabMenu::placeCard()
{
    m_card->setGeometry(cardRect().toRect());
}

// Both the clamped left edge and the available height depend on this widget's size.
void TabMenu::resizeEvent(QResizeEvent *)
{
    placeCard();
}

void TabMenu::showEvent(QShowEvent *)
{
    m_card->setFocus(Qt::PopupFocusReason);
}

QRectF TabMenu::cardRect() const { return tabMenuCardRect(size(), m_held, m_groups, m_keyboard); }

// A card that fits is exactly as high as its content; the half pixel absorbs rounding in the
// subtraction.
bool TabMenu::scrolls() const { return cardRect().height() < tabMenuContentHeight(m_groups) - 0.5; }

// An active route follows the opening curve, any other the closing one. The guarded pointer also
// reads as null once the route is destroyed, which gives 1.
double TabMenu::progress() const
{
    if (!m_route)
        return 1;
    const double value = std::clamp(m_route->value(), 0.0, 1.0);
    return m_route->isActive() ? theme::motion::easeOutCubic().valueForProgress(value)
                               : theme::motion::easeInCubic().valueForProgress(value);
}

// The card reports rows in its own coordinates, hence the shift by its position. The first row
// with the id wins.
QRectF TabMenu::rowRect(const QString &id) const
{
    const std::vector<ui::MenuItem> &items = m_card->items();
    for (int i = 0; i < int(items.size()); ++i)
        if (items[std::size_t(i)].id.toString() == id)
            return QRectF(m_card->itemRect(i).translated(m_card->pos()));
    return {};
}

// The flag is set before the signal goes out, so a slot that triggers another answer, or a click
// while the menu is closing, changes nothing. A route that is no longer active is already leaving
// and is not popped again.
void TabMenu::answer(std::optional<QString> id)
{
    if (m_answered)
        return;
    m_answered = true;
    emit answered(id);
    if (m_route && m_route->isActive())
        m_route->pop(id ? std::optional<QVariant>(*id) : std::nullopt);
}

void TabMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ChatsPalette &palette = ChatsPalette::of(this);
    const double t = progress();
    // Fully open, the black has an alpha of 127 in the dark palette and 76 in the light one.
    painter.fillRect(rect(), QColor(0, 0, 0, int(255 * (palette.dark ? 0.5 : 0.3) * t)));

    painter.save();
    painter.setOpacity(t);
    const QRectF lit = litRect();
    const double litScale = 0.94 + 0.06 * t;
    // Moving the centre to the origin, scaling and moving back makes the tab grow about its own
    // centre.
    painter.translate(lit.center());
    painter.scale(litScale, litScale);
    painter.translate(-lit.center());
    paintLitTab(painter);
    painter.restore();

    // The card's shadow, growing with the card (which draws itself over it).
    painter.save();
    painter.setOpacity(t);
    const QRectF card = QRectF(m_card->geometry());
    // These must match the effect's 0.9 and top-left corner, since the effect leaves the card's
    // geometry unscaled: at t = 0.5 the scale is 0.95 and the shadow follows a card 209 wide.
    const double cardScale = 0.9 + 0.1 * t;
    painter.translate(card.topLeft());
    painter.scale(cardScale, cardScale);
    painter.translate(-card.topLeft());
    ui::paintSoftShadow(painter, card, 16, 16, 0.22);
    painter.restore();
}

void TabMenu::paintLitTab(QPainter &painter)
{
    const ChatsPalette &palette = ChatsPalette::of(this);
    const QRectF box = litRect();
    ui::paintSoftShadow(painter, box, 17, 6, 0.18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.bar);
    painter.drawRoundedRect(box, 17, 17);

    const QFontMetricsF labelMetrics(litFont());
    const double labelWidth = labelMetrics.horizontalAdvance(m_held.label);
    // An empty text stands for no pill and drops its gap too.
    const QString count = m_held.count > 0 ? tabCountText(m_held.count) : QString();
    // The minimum equals the pill's height of 18, so a single narrow digit sits in a circle.
    const double pillWidth = count.isEmpty() ? 0 : std::max(18.0, QFontMetricsF(pillFont()).horizontalAdvance(count) + 10);
    // A box 100 wide leaves 92 for content, so content of 115 is scaled by 0.8. The floor of 1
    // below avoids dividing by zero when there is neither label nor count.
    const double content = labelWidth + (count.isEmpty() ? 0 : 5 + pillWidth);
    // The content is centred and shrunk to fit the box.
    const double fit = std::min(1.0, (box.width() - 8) / std::max(content, 1.0));
    painter.save();
    painter.translate(box.center());
    painter.scale(fit, fit);
    // The origin is now the box's centre, so half the content lies on each side of it.
    const double left = -content / 2;
    painter.setFont(litFont());
    painter.setPen(palette.accent);
    painter.drawText(QRectF(left, -box.height() / 2, labelWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_held.label);
    if (!count.isEmpty()) {
        const QRectF pill(left + labelWidth + 5, -9, pillWidth, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.accent);
        painter.drawRoundedRect(pill, 9, 9);
        painter.setFont(pillFont());
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter, count);
    }
    painter.restore();
}

// Qt passes a release that the card ignores on to this parent, so the card's area has to be ruled
// out here.
void TabMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // The card answers its own rows; its padding and dividers answer nothing. The lit tab and
    // the dimmed area close the menu alike.
    if (event->button() != Qt::LeftButton || m_card->geometry().contains(event->position().toPoint()))
        return;
    answer(std::nullopt);
}

// Without a context or a navigator it answers none before any menu is made.
QCoro::Task<std::optional<QString>> showTabMenu(QWidget *context, TabMenuGroups groups, HeldTab held)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *menu = new TabMenu(std::move(held), std::move(groups));
    ui::PopupOptions options;
    options.name = QStringLiteral("tab-menu");
    options.barrierOpacity = 0; // the menu dims the screen itself, following its own curve
    options.barrierLabel = QStringLiteral("Tab menu");
    // The menu animates itself, so the popup adds no motion; the durations below still pace the
    // route's value that it follows.
    options.motion = ui::PopupMotion::None;
    options.duration = std::chrono::milliseconds(240);
    options.reverseDuration = std::chrono::milliseconds(160);
    // The menu takes the whole area, as it has to dim all of it and receive the clicks beside the
    // card.
    options.place = [](const QRect &area, QWidget *) { return area; };
    ui::RouteResult result = navigator->pushPopup(menu, options);
    // The route exists only once the popup is pushed, and must be attached before the wait for the
    // opening to be animated.
    menu->setRoute(result.route());
    // The menu pointer is not used after this wait, as the popup has closed by then.
    const std::optional<QVariant> answer = co_await result;
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace quillmar::home
