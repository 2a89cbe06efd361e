/*
 * Shows a popup card of things to create above the floating button and answers the id of the
 * chosen one. showNewMenu() pushes a NewMenuLayer onto the context's navigator, whose place
 * callback has arrange() put the card above the anchor and a close button on it. The rows come
 * from newMenuItems() and are drawn by paintNewRow(). The caller's coroutine stays suspended until
 * the route ends, and a close without a choice answers nothing.
 */
#include "screens/home/NewMenu.h"

#include "platform/Haptics.h"
#include "screens/home/ChatsPalette.h"
#include "screens/home/RaisedLayer.h"
#include "theme/TextRoles.h"
#include "ui/Look.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace quillmar::home {

// Built once and shared by reference. The order here is the order of the rows, and the colour
// becomes the tint of the row's circle and icon.
const QList<NewMenuItem> &newMenuItems()
{
    static const QList<NewMenuItem> items{
        {"chat", "person", "New chat", "By @username or phone number", QColor(0x1A9BE6)},
        {"group", "group", "New group", "Up to 120,000 members, with admins", QColor(0xE08A1E)},
        {"channel", "campaign", "New channel", "Post to unlimited subscribers", QColor(0x1E9E86)},
        {"bot", "smart_toy", "New bot", "Make one with @ForgeBot", QColor(0x7C5CE0)},
    };
    return items;
}

QRect defaultNewAnchor(QSize screen)
{
    // On a 400 by 800 screen this is x 328, y 662: 16 from the right edge, with its lower edge 82
    // above the bottom.
    return QRect(screen.width() - 16 - 56, screen.height() - 16 - 66 - 56, 56, 56);
}

QRect newMenuCard(QSize screen, std::optional<QRect> anchor, int height)
{
    const QRect a = anchor.value_or(defaultNewAnchor(screen));
    const int width = std::min(screen.width() - 32, 312);
    // Lines the card's right edge up with the anchor's but keeps it at least 16 from the screen's
    // edge. With the default anchor on a 400 by 800 screen, a card 272 high is 312 wide at x 72, y
    // 378, ending 12 above the button. A screen 320 wide narrows it to 288.
    const int rightInset = std::max(screen.width() - (a.x() + a.width()), 16);
    const int bottom = a.y() - 12;
    return QRect(screen.width() - rightInset - width, bottom - height, width, height);
}

namespace {

// Used both for the menu's metrics and for centring the circle in paintNewRow(), so the two cannot
// drift apart.
constexpr int kRowHeight = 64;

// The card: four rows, each a tinted circle with the item's icon, the title over the subtitle.
void paintNewRow(QPainter &painter, const QWidget *menu, const ui::MenuItem &item, const QRectF &row)
{
    const auto scheme = ui::schemeOf(menu);
    const bool dark = scheme.brightness == Brightness::Dark;
    // Must stay the same choice as the fill given in makeNewMenuCard(): the circle is blended
    // against this colour, not painted translucent over the card.
    const QColor card = dark ? scheme.surfaceContainerHigh : scheme.surface;
    const QRectF circle(16, row.top() + (kRowHeight - 40) / 2.0, 40, 40);
    // The tint's share of the circle, larger on dark cards. In light mode a card channel of 1.0
    // and a tint channel of 0.1 give 0.856.
    const double share = dark ? 0.30 : 0.16;
    const QColor fill = QColor::fromRgbF(card.redF() + (item.tint.redF() - card.redF()) * share,
                                         card.greenF() + (item.tint.greenF() - card.greenF()) * share,
                                         card.blueF() + (item.tint.blueF() - card.blueF()) * share);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    QColor icon = item.tint;
    // On a dark card the icon goes a quarter of the way to white, so a channel of 0.2 becomes 0.4.
    if (dark)
        icon = QColor::fromRgbF(icon.redF() + (1 - icon.redF()) * 0.25, icon.greenF() + (1 - icon.greenF()) * 0.25,
                                icon.blueF() + (1 - icon.blueF()) * 0.25);
    ui::drawIcon(painter, circle, item.icon, icon, 22);
    const theme::TextTheme &type = ui::lookOf(menu).textTheme;
    // Text starts 14 after the circle, which ends at 56, and the 86 taken off the width leaves 16
    // free on the right. The title fills 12 to 32 of the row and the subtitle 34 to 52, one line
    // each.
    ui::drawText(painter, QRectF(70, row.top() + 12, menu->width() - 86, 20), theme::TextRoles::menuEntry(type),
                 item.label, Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurface);
    ui::drawText(painter, QRectF(70, row.top() + 34, menu->width() - 86, 18), theme::TextRoles::hint(type),
                 item.subtitle, Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurfaceVariant);
}

ui::PopupMenu *makeNewMenuCard()
{
    std::vector<ui::MenuItem> items;
    for (const NewMenuItem &item : newMenuItems())
        items.push_back({.id = item.id, .label = item.title, .icon = item.icon, .subtitle = item.subtitle,
                         .tint = item.colour});
    auto *card = new ui::PopupMenu(std::move(items));
    card->setObjectName(QStringLiteral("new-menu-card"));
    ui::MenuMetrics metrics = ui::MenuMetrics::of(ui::MenuStyle::standard);
    metrics.rowHeight = kRowHeight;
    metrics.ends = 8;
    metrics.radius = 24;
    card->setCardOptions({.metrics = metrics,
                          .fill = [](const QWidget *menu) {
                              const auto scheme = ui::schemeOf(menu);
                              return scheme.brightness == Brightness::Dark ? scheme.surfaceContainerHigh
                                                                           : scheme.surface;
                          },
                          .shadow = false,
                          .paintRow = paintNewRow});
    // Comes after the options so that the size hint can take the metrics in. arrange() reads this
    // height to place the card, before any layout has run.
    card->setFixedHeight(card->sizeHint().height());
    return card;
}

// Where the floating button was: a button of the same kind that closes the menu, its pencil
// turned into a cross.
class NewMenuClose : public QWidget {
public:
    explicit NewMenuClose(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("new-menu-close"));
        ui::Tooltip::attach(this, QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintFloatingDisc(painter, *this, QStringLiteral("close"));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the button does nothing, so dragging off it cancels the click.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        // The parent is the layer that was pushed as the route's content, which is how the route
        // is found. It is popped without a value, so no item is answered.
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(parentWidget()))
                route->pop();
    }
};

// The popup's content: the card with room around it for its shadow and, over the anchor, the
// close button; a click beside the card closes the menu as the barrier does.
class NewMenuLayer : public RaisedLayer {
public:
    NewMenuLayer() : RaisedLayer(24), m_card(makeNewMenuCard()), m_close(new NewMenuClose(this))
    {
        // The card was made without a parent; from here on the layer owns it and deletes it along
        // with itself.
        m_card->setParent(this);
        setRaisedCard(m_card);
    }

    // Places the card and the button for a navigator of `area` and answers the rectangle that
    // holds both.
    QRect arrange(const QRect &area, std::optional<QRect> anchor)
    {
        // Both rectangles are worked out relative to the area's top left corner, so an anchor
        // passed in must be measured from there too.
        const QRect a = anchor.value_or(defaultNewAnchor(area.size()));
        const QRect card = newMenuCard(area.size(), a, m_card->height());
        // The union also covers the button, which lies below the card and would otherwise be cut
        // off by the layer's bounds.
        const QRect all = card.adjusted(-kShadow, -kShadow, kShadow, kShadow).united(a);
        // Children are placed relative to the layer, hence the shift by the union's corner; only
        // the answer is moved back by the area's own position.
        m_card->setGeometry(card.translated(-all.topLeft()));
        m_close->setGeometry(a.translated(-all.topLeft()));
        return all.translated(area.topLeft());
    }

private:
    ui::PopupMenu *m_card;
    NewMenuClose *m_close;
};

} // namespace

void paintFloatingDisc(QPainter &painter, const QWidget &button, const QString &icon)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const ChatsPalette &palette = ChatsPalette::of(&button);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.accent);
    // Drawn one pixel inside the widget so that the smoothed edge is not clipped.
    painter.drawEllipse(button.rect().adjusted(1, 1, -1, -1));
    ui::drawIcon(painter, button.rect(), icon, palette.onAccent, 24);
}

QCoro::Task<std::optional<QString>> showNewMenu(QWidget *context, std::optional<QRect> anchor)
{
    // Without a context or a navigator around it no popup opens, and the answer is the same as for
    // a menu closed without a choice.
    ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    const bool dark = ui::schemeOf(context).brightness == Brightness::Dark;
    ui::PopupOptions options;
    options.name = QStringLiteral("new-menu");
    // 0x38 of 0xFF is 56 of 255, about 0.22.
    options.barrierOpacity = dark ? 0.40 : double(0x38) / 0xFF;
    options.barrierLabel = QStringLiteral("Close");
    options.scaleFrom = 0.86;
    options.duration = std::chrono::milliseconds(220);
    options.reverseDuration = std::chrono::milliseconds(150);
    RaisedLayer::growFromCardCorner(options);
    // The anchor is captured by value, so the callback does not depend on this function's own
    // copy. The cast holds because the content pushed below is a NewMenuLayer; pushing another
    // widget means changing both.
    options.place = [anchor](const QRect &area, QWidget *content) {
        return static_cast<NewMenuLayer *>(content)->arrange(area, anchor);
    };
    haptics().selectionClick();
    ui::RouteResult result = navigator->pushPopup(new NewMenuLayer, options);
    // The context may be destroyed while the menu is open, so the code after this point uses only
    // the answer.
    const std::optional<QVariant> answer = co_await result;
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace quillmar::home
