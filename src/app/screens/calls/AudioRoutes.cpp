/*
 * Builds and places the popup that lists a call's sound outputs. itemsOf() turns the routes into
 * menu items, cardOptions() gives the menu its look and paints the rows, and audioRoutesPlace()
 * computes the rectangle both when the popup is laid out and after each change of the call
 * service. showAudioRoutes() ties these together and stays suspended until the popup closes.
 */
#include "screens/calls/AudioRoutes.h"

#include "calls/CallService.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPointer>

namespace quillmar::calls {

namespace {

constexpr int kWidth = 300;
constexpr int kRow = 52;
// The call views' own dark panel, the same over a light and a dark theme.
const QColor kPanel(0x11, 0x18, 0x22);
const QColor kCheck(0x4A, 0xDE, 0x80);

// Each item's id is the route's key; the menu hands that id back when a row is chosen, and it goes
// on to `select`. A `current` that matches no route leaves every row without a check.
std::vector<ui::MenuItem> itemsOf(const QList<AudioRoute> &routes, const QString &current)
{
    std::vector<ui::MenuItem> items;
    for (const AudioRoute &route : routes) {
        ui::MenuItem item = ui::menuItem(route.key(), audioRouteIcon(route.kind), route.name);
        // The second line carries the state the row paints: its check.
        item.subtitle = route.key() == current ? QStringLiteral("current") : QString();
        items.push_back(std::move(item));
    }
    return items;
}

ui::MenuCardOptions cardOptions()
{
    ui::MenuCardOptions card;
    ui::MenuMetrics metrics = ui::MenuMetrics::of(ui::MenuStyle::standard);
    metrics.rowHeight = kRow;
    metrics.minWidth = kWidth;
    metrics.maxWidth = kWidth;
    metrics.radius = 20;
    metrics.ends = 8;
    card.metrics = metrics;
    card.fill = [](const QWidget *) { return kPanel; };
    // Paints a row by hand. A non-empty subtitle serves as the "current" flag and its text is not
    // drawn.
    card.paintRow = [](QPainter &painter, const QWidget *menu, const ui::MenuItem &item, const QRectF &row) {
        const QColor ink(Qt::white);
        ui::drawIcon(painter, QRectF(row.left() + 18, row.top() + (row.height() - 24) / 2, 24, 24), item.icon, ink, 22);
        const bool current = !item.subtitle.isEmpty();
        // The label stops short of the check on the current row. In a row 300 wide it runs from 58
        // to 248 there, with the check's box at 258, and from 58 to 282 on the other rows.
        const double end = row.right() - (current ? 52 : 18);
        theme::TextStyle style = theme::TextRoles::menuEntry(theme::themeOf(menu).textTheme);
        ui::drawText(painter, QRectF(row.left() + 58, row.top(), end - row.left() - 58, row.height()), style, item.label,
                     Qt::AlignLeft | Qt::AlignVCenter, 1, ink);
        if (current)
            ui::drawIcon(painter, QRectF(row.right() - 42, row.top() + (row.height() - 24) / 2, 24, 24),
                         QStringLiteral("check"), kCheck, 22);
    };
    return card;
}

} // namespace

// Example: in a 400 by 800 area at the origin, with an anchor 56 wide at x 180, y 700, the centre
// is 208, so left is 58; bottom is 686, and a panel 172 high starts at 514. The width of `size` is
// not used.
QRect audioRoutesPlace(const QRect &area, const std::optional<QRect> &anchor, QSize size)
{
    const int centre = anchor ? anchor->left() + anchor->width() / 2 : area.left() + area.width() / 2;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. In an area 320 wide the upper bound would be 4, so both become 16. The +1 is there
    // because QRect::right() is left + width - 1.
    const int left = std::clamp(centre - kWidth / 2, area.left() + 16, std::max(area.left() + 16, area.right() + 1 - kWidth - 16));
    const int bottom = anchor ? anchor->top() - 14 : area.bottom() + 1 - 120;
    // A list taller than the space above the anchor is cut to that space, and the height never
    // goes negative.
    const int height = std::min(size.height(), std::max(0, bottom - area.top()));
    return {left, bottom - height, kWidth, height};
}

QString audioRouteIcon(const QString &kind)
{
    if (kind == QLatin1String("bluetooth"))
        return QStringLiteral("bluetooth_audio");
    if (kind == QLatin1String("wired-headset"))
        return QStringLiteral("headset");
    if (kind == QLatin1String("speaker"))
        return QStringLiteral("volume_up");
    // Any kind not named above gets the phone icon too.
    return QStringLiteral("phone_in_talk");
}

// The three functions are copied into the coroutine and its handlers and may be called for as long
// as the list is open, so whatever they capture must live that long.
QCoro::Task<> showAudioRoutes(QWidget *anchor, CallService &calls, std::function<QString()> currentKey,
                              std::function<void(const QString &key)> select,
                              std::function<QList<AudioRoute>()> routes)
{
    ui::Navigator *navigator = anchor ? ui::Navigator::of(anchor) : nullptr;
    if (!navigator)
        co_return;
    std::optional<QRect> anchorRect;
    if (anchor->isVisible()) {
        // Goes up to the window and back down into the navigator, since mapTo() needs an ancestor
        // and the navigator need not be one of the anchor. The rectangle is taken once; later
        // placing does not touch the anchor widget.
        const QPoint origin = navigator->mapFrom(navigator->window(), anchor->mapTo(anchor->window(), QPoint(0, 0)));
        anchorRect = QRect(origin, anchor->size());
    }
    auto *menu = new ui::PopupMenu(itemsOf(routes(), currentKey()));
    menu->setObjectName(QStringLiteral("call-routes"));
    menu->setAccessibleName(QStringLiteral("Sound output"));
    menu->setCardOptions(cardOptions());
    QPointer<ui::PopupMenu> shown(menu);
    QPointer<ui::Navigator> nav(navigator);
    // The list follows the controller: rows come, go and move their check as it changes.
    QObject::connect(&calls, &CallService::changed, menu, [menu, nav, anchorRect, currentKey, routes] {
        // The items are set before sizeHint() is read, because the number of rows decides the
        // height. The bottom edge stays fixed, so the panel grows and shrinks at its top.
        menu->setItems(itemsOf(routes(), currentKey()));
        if (nav)
            menu->setGeometry(audioRoutesPlace(nav->rect(), anchorRect, menu->sizeHint()));
    });
    QObject::connect(menu, &ui::PopupMenu::chosen, menu, [select](const QVariant &id) { select(id.toString()); });

    ui::PopupOptions options;
    options.name = QStringLiteral("call-routes");
    options.barrierOpacity = 0.26;
    options.barrierLabel = QStringLiteral("Close");
    options.barrierDismissible = false;
    options.motion = ui::PopupMotion::FadeScale;
    options.scaleFrom = 0.94;
    // Scales about the middle of the bottom edge, so the panel seems to grow out of the button
    // below it.
    options.scaleAbout = [](QWidget *content) { return QPointF(content->width() / 2.0, content->height()); };
    options.duration = std::chrono::milliseconds(180);
    options.reverseDuration = std::chrono::milliseconds(180);
    options.place = [anchorRect](const QRect &area, QWidget *content) {
        return audioRoutesPlace(area, anchorRect, content->sizeHint());
    };
    co_await navigator->pushPopup(menu, std::move(options));
}

} // namespace quillmar::calls
