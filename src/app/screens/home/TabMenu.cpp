#include "screens/home/TabMenu.h"

#include "screens/home/ChatsPalette.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Route.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>

namespace quillmar::home {

namespace {

using M = TabMenuMetrics;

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

int tabMenuContentHeight(const TabMenuGroups &groups)
{
    return M::kRow * rowCount(groups) + M::kDivider * std::max(int(groups.size()) - 1, 0) + 2 * M::kEnds;
}

QRectF tabMenuCardRect(QSizeF screen, const HeldTab &held, const TabMenuGroups &groups, double keyboard)
{
    const double top = held.stripBottom + M::kGap;
    const double left = std::clamp(held.rect.left() - 6, double(M::kMargin),
                                   std::max(double(M::kMargin), screen.width() - M::kCardWidth - M::kMargin));
    const double available = std::max(double(M::kLeast), screen.height() - keyboard - M::kMargin - top);
    return QRectF(left, top, M::kCardWidth, std::min(double(tabMenuContentHeight(groups)), available));
}

QRectF litTabRect(const HeldTab &held)
{
    const double w = held.rect.width() + 20;
    const double h = std::min(held.rect.height() - 6, 34.0);
    return QRectF(held.rect.center().x() - w / 2, held.rect.center().y() - h / 2, w, h);
}

QString tabCountText(int count) { return count >= 100 ? QStringLiteral("99+") : QString::number(count); }

TabMenu::TabMenu(HeldTab held, TabMenuGroups groups, QWidget *parent)
    : QWidget(parent), m_held(std::move(held)), m_groups(std::move(groups))
{
    setObjectName(QStringLiteral("tab-menu-outside"));
    setAccessibleName(QStringLiteral("Tab menu"));
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    int y = M::kEnds;
    for (const auto &group : m_groups) {
        if (!m_lines.isEmpty()) {
            m_lines.append({y, std::nullopt});
            y += M::kDivider;
        }
        for (const TabMenuItem &item : group) {
            m_lines.append({y, item});
            y += M::kRow;
        }
    }
}

void TabMenu::setRoute(ui::Route *route)
{
    m_route = route;
    if (route)
        connect(route, &ui::Route::valueChanged, this, qOverload<>(&QWidget::update));
}

void TabMenu::setKeyboardInset(double inset)
{
    m_keyboard = inset;
    update();
}

QRectF TabMenu::cardRect() const { return tabMenuCardRect(size(), m_held, m_groups, m_keyboard); }

bool TabMenu::scrolls() const { return cardRect().height() < tabMenuContentHeight(m_groups) - 0.5; }

double TabMenu::progress() const
{
    if (!m_route)
        return 1;
    const double value = std::clamp(m_route->value(), 0.0, 1.0);
    return m_route->isActive() ? theme::motion::easeOutCubic().valueForProgress(value)
                               : theme::motion::easeInCubic().valueForProgress(value);
}

QRectF TabMenu::rowRect(const QString &id) const
{
    const QRectF card = cardRect();
    for (const Line &line : m_lines)
        if (line.row && line.row->id == id)
            return QRectF(card.left(), card.top() + line.top - m_scroll, card.width(), M::kRow);
    return {};
}

int TabMenu::lineAt(QPointF pos) const
{
    const QRectF card = cardRect();
    if (!card.contains(pos))
        return -1;
    const double y = pos.y() - card.top() + m_scroll;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        const int h = line.row ? M::kRow : M::kDivider;
        if (y >= line.top && y < line.top + h)
            return line.row ? i : -1;
    }
    return -1;
}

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
    painter.fillRect(rect(), QColor(0, 0, 0, int(255 * (palette.dark ? 0.5 : 0.3) * t)));

    painter.save();
    painter.setOpacity(t);
    const QRectF lit = litRect();
    const double litScale = 0.94 + 0.06 * t;
    painter.translate(lit.center());
    painter.scale(litScale, litScale);
    painter.translate(-lit.center());
    paintLitTab(painter);
    painter.restore();

    painter.save();
    painter.setOpacity(t);
    const QRectF card = cardRect();
    const double cardScale = 0.9 + 0.1 * t;
    painter.translate(card.topLeft());
    painter.scale(cardScale, cardScale);
    painter.translate(-card.topLeft());
    paintCard(painter, card);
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
    const QString count = m_held.count > 0 ? tabCountText(m_held.count) : QString();
    const double pillWidth = count.isEmpty() ? 0 : std::max(18.0, QFontMetricsF(pillFont()).horizontalAdvance(count) + 10);
    const double content = labelWidth + (count.isEmpty() ? 0 : 5 + pillWidth);
    // The content is centred and shrunk to fit the box.
    const double fit = std::min(1.0, (box.width() - 8) / std::max(content, 1.0));
    painter.save();
    painter.translate(box.center());
    painter.scale(fit, fit);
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

void TabMenu::paintCard(QPainter &painter, const QRectF &card)
{
    const ChatsPalette &palette = ChatsPalette::of(this);
    const auto scheme = ui::schemeOf(this);
    ui::paintSoftShadow(painter, card, 16, 16, 0.22);
    QPainterPath shape;
    shape.addRoundedRect(card, 16, 16);
    painter.setPen(palette.dark ? QPen(QColor(255, 255, 255, 20), 1) : Qt::NoPen);
    painter.setBrush(palette.dark ? QColor(0x1e, 0x26, 0x33) : QColor(Qt::white));
    painter.drawPath(shape);
    painter.setClipPath(shape, Qt::IntersectClip);
    const QFont font = rowFont();
    const QFontMetricsF metrics(font);
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        const double top = card.top() + line.top - m_scroll;
        if (!line.row) {
            painter.fillRect(QRectF(card.left(), top + M::kDivider / 2.0 - 0.5, card.width(), 1), palette.divider);
            continue;
        }
        const QRectF row(card.left(), top, card.width(), M::kRow);
        if (!row.intersects(card))
            continue;
        if (i == m_hover || i == m_pressed) {
            QColor hover = palette.title;
            hover.setAlphaF(i == m_pressed ? 0.1 : 0.05);
            painter.fillRect(row, hover);
        }
        const TabMenuItem &item = *line.row;
        const QColor text = item.destructive ? scheme.error : palette.title;
        const QColor icon = item.destructive ? scheme.error : palette.subtitle;
        ui::drawIcon(painter, QRectF(row.left() + 16, row.top(), 20, row.height()).toRect(), item.icon, icon, 20);
        const double labelLeft = row.left() + 16 + 20 + 14;
        const double labelWidth = row.right() - 16 - labelLeft;
        painter.setFont(font);
        painter.setPen(text);
        painter.drawText(QRectF(labelLeft, row.top(), labelWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(item.label, Qt::ElideRight, labelWidth));
    }
}

void TabMenu::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = lineAt(event->position());
    update();
}

void TabMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    const int pressed = std::exchange(m_pressed, -1);
    update();
    if (cardRect().contains(pos)) {
        // A row answers when the press began and ended on it; the card's padding and dividers
        // answer nothing.
        const int line = lineAt(pos);
        if (line >= 0 && line == pressed)
            answer(m_lines.at(line).row->id);
        return;
    }
    // The lit tab and the dimmed area close the menu alike.
    answer(std::nullopt);
}

void TabMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int hover = lineAt(event->position());
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void TabMenu::leaveEvent(QEvent *)
{
    m_hover = -1;
    update();
}

void TabMenu::wheelEvent(QWheelEvent *event)
{
    if (!scrolls())
        return;
    const int most = int(tabMenuContentHeight(m_groups) - cardRect().height());
    m_scroll = std::clamp(m_scroll - event->angleDelta().y() / 3, 0, std::max(most, 0));
    update();
}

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
    options.motion = ui::PopupMotion::None;
    options.duration = std::chrono::milliseconds(240);
    options.reverseDuration = std::chrono::milliseconds(160);
    options.place = [](const QRect &area, QWidget *) { return area; };
    ui::RouteResult result = navigator->pushPopup(menu, options);
    menu->setRoute(result.route());
    const std::optional<QVariant> answer = co_await result;
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace quillmar::home
