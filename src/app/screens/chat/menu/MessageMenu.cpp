/*
 * Builds, lays out, animates and answers the menu that opens over one chat message.
 * showMessageActions gathers the inputs from the list, awaits openMessageMenu for the picked id
 * and passes that id to MessageActions. In between, layoutMessageMenu turns the inputs into placed
 * pieces, and MessageMenu moves them by one progress value from 0 to 1, from which MenuMotion
 * derives the scales and fades. While that value moves, the child widgets are hidden and painted
 * as pictures; at 1 the real widgets take over. A pick runs the progress back to 0 before the
 * route is popped with the answer.
 */
#include "screens/chat/menu/MessageMenu.h"

#include "platform/Haptics.h"
#include "screens/chat/menu/ReactionStrip.h"
#include "theme/MotionCurves.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/PopGuard.h"
#include "ui/SnackBar.h"
#include "screens/chat/list/MessageList.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <algorithm>

namespace quillmar::chat {

using namespace std::chrono_literals;

// Returns the first piece of that kind, or none. The pill is absent whenever the message offers no
// reactions, so callers must handle an empty answer.
std::optional<MenuPiece> MenuLayout::piece(MenuPiece::Kind kind) const
{
    for (const MenuPiece &each : pieces)
        if (each.kind == kind)
            return each;
    return std::nullopt;
}

QList<QList<MessageMenuItem>> nonEmptyGroups(const QList<QList<MessageMenuItem>> &groups)
{
    QList<QList<MessageMenuItem>> out;
    for (const QList<MessageMenuItem> &group : groups)
        if (!group.isEmpty())
            out.append(group);
    return out;
}

// The height the card needs without scrolling. Empty groups count for nothing: groups of 3, 0 and
// 2 items give five rows and one separator, plus the two ends.
double naturalCardHeight(const QList<QList<MessageMenuItem>> &groups)
{
    const QList<QList<MessageMenuItem>> shown = nonEmptyGroups(groups);
    qsizetype rows = 0;
    for (const QList<MessageMenuItem> &group : shown)
        rows += group.size();
    // With no group left the count would be -1, so the lower bound keeps the height from shrinking
    // below the card's ends.
    const double separators = std::clamp<double>(double(shown.size()) - 1, 0, 99);
    return menu::kRow * double(rows) + menu::kSeparator * separators + menu::kCardEnds;
}

// Each reaction takes 44, the any-emoji button another 44, and 12 is padding. Seven reactions with
// the button want 364; an overlay 360 wide allows 344.
double reactionsWidth(int reactions, bool anyEmoji, double overlayWidth)
{
    const double natural = 44.0 * (reactions + (anyEmoji ? 1 : 0)) + 12;
    // A window narrower than 136 would cross the bounds: the least width wins there.
    return std::max(120.0, std::min(natural, overlayWidth - 16));
}

// Tries three places in order: below the bubble, above it, then over it with the card cut to the
// free height. The pieces come out in overlay coordinates, and each names the corner it grows
// from, which the painting uses as the fixed point of the scaling. The card's x and width are the
// same in all three cases; only y, height and corner differ.
MenuLayout layoutMessageMenu(const MessageMenuInputs &inputs, QSizeF overlay, MenuInsets insets)
{
    const double W = overlay.width(), H = overlay.height();
    const double T = insets.top + 8;
    // The keyboard and the bottom inset overlap rather than add up, so the larger one counts: a
    // height of 800 with insets of 34 and 300 puts the lower limit at 492.
    const double B = H - std::max(insets.bottom, insets.keyboard) - 8;
    const QRectF area = inputs.area.value_or(QRectF(QPointF(0, 0), overlay));
    // Only the visible part of the bubble anchors the menu: a bubble from 50 to 300 in an area
    // starting at 100 counts as 100 to 300. A bubble with no visible part, or the zero-height line
    // used for a message not on screen, keeps its own rectangle.
    QRectF R = inputs.bubbleRect.intersected(area);
    if (R.width() <= 0 || R.height() <= 0)
        R = inputs.bubbleRect;
    const double P = inputs.reactions.isEmpty() ? 0 : menu::kPillBand;
    const double PW = P > 0 ? reactionsWidth(int(inputs.reactions.size()), inputs.anyEmoji, W) : 0;
    const double CW = std::clamp(W - 32, 0.0, menu::kCardMaxWidth);
    const double CH = naturalCardHeight(inputs.groups);
    const bool mine = inputs.mine;
    // Aligns a piece with the bubble's right edge for one's own messages and with its left edge
    // otherwise, at least 8 from the window's sides. The inner max keeps the upper bound from
    // falling below 8, since std::clamp needs ordered bounds.
    auto sideX = [&](double w) { return std::clamp(mine ? R.right() - w : R.left(), 8.0, std::max(8.0, W - 8 - w)); };
    // For others' messages the card stands 24 further in than the pill: a bubble at 10 puts the
    // card at 34, if the window is wide enough.
    auto menuX = [&](double w) {
        return mine ? sideX(w) : std::clamp(R.left() + 24, 8.0, std::max(8.0, W - 8 - w));
    };
    const Qt::Corner top = mine ? Qt::TopRightCorner : Qt::TopLeftCorner;
    const Qt::Corner bottom = mine ? Qt::BottomRightCorner : Qt::BottomLeftCorner;

    MenuLayout layout;
    auto pill = [&](double y, Qt::Corner grows) {
        if (P > 0)
            layout.pieces.append({MenuPiece::Kind::pill, QRectF(sideX(PW), y, PW, menu::kPillHeight), grows});
    };
    // Records the height really given to the card, which in the last case may be less than its
    // natural one.
    auto card = [&](double y, double h, Qt::Corner grows) {
        layout.pieces.append({MenuPiece::Kind::card, QRectF(menuX(CW), y, CW, h), grows});
        layout.cardHeight = h;
    };
    if (R.bottom() + 8 + P + CH <= B) {
        pill(R.bottom() + 8, top);
        card(R.bottom() + 8 + P, CH, top);
        return layout;
    }
    // Above the bubble the order is reversed, card first and pill under it, so the pill stays next
    // to the bubble.
    if (const double Y = R.top() - 8 - P - CH; Y >= T) {
        card(Y, CH, bottom);
        pill(Y + CH + 6, bottom);
        return layout;
    }
    // Neither side has room, so the menu covers the bubble and the card gets at most what the
    // limits leave beside the pill's band.
    const double cut = std::min(CH, B - T - P);
    Qt::Corner grows = top;
    double Y;
    if (!inputs.at) {
        Y = std::clamp(R.top(), T, std::max(T, B - P - cut));
    } else {
        // The menu starts at the pointer, or ends there when it would pass the lower limit. With
        // limits 32 and 600 and a total of 400, a pointer at 500 gives 100, growing from the
        // bottom; a pointer at 300 gives -100, which the clamp raises to 32.
        const double y = inputs.at->y();
        if (y + P + cut > B) {
            Y = y - (P + cut);
            grows = bottom;
        } else {
            Y = y;
        }
        Y = std::clamp(Y, T, std::max(T, B - (P + cut)));
    }
    pill(Y, grows);
    card(Y + P, cut, grows);
    // The half pixel of tolerance keeps rounding from marking a card as scrolling when it fits.
    layout.cardScrolls = CH > cut + 0.5;
    return layout;
}

// Maps linear progress to the drawn values. Closing uses its own curves and is fed a falling t, so
// 1 is fully open in both directions. Opening gives the fade the first half of the run and lets
// the emoji start later, at 0.12.
MenuMotion MenuMotion::at(double t, bool closing)
{
    using namespace theme::motion;
    static const QEasingCurve decelerate = emphasizedDecelerate(), accelerate = emphasizedAccelerate(),
                              outCubic = easeOutCubic(), out = easeOut(), in = easeIn();
    t = std::clamp(t, 0.0, 1.0);
    MenuMotion m;
    if (closing) {
        m.curve = accelerate.valueForProgress(t);
        m.settle = m.curve;
        m.fade = in.valueForProgress(t);
        m.pop = m.curve;
    } else {
        m.curve = decelerate.valueForProgress(t);
        m.settle = outCubic.valueForProgress(t);
        m.fade = interval(out, 0.0, 0.5, t);
        m.pop = interval(outCubic, 0.12, 1.0, t);
    }
    // The pieces grow from 94 % and the emoji from 40 % of their size: a settle of 0.5 gives a
    // scale of 0.97, a pop of 0.5 an emoji scale of 0.7.
    m.scale = 0.94 + (1.0 - 0.94) * m.settle;
    m.emoji = 0.4 + (1.0 - 0.4) * m.pop;
    m.bubble = 1.0;
    return m;
}

namespace {

bool isDark()
{
    return theme::CurrentTheme::instance().brightness() == Brightness::Dark;
}

QColor cardColor()
{
    return isDark() ? QColor(0x1C, 0x26, 0x30) : QColor(Qt::white);
}

// The card's and the pill's box: colour, a faint border in the dark, one soft shadow.
void paintBox(QPainter &painter, const QRectF &box, double radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDark();
    // The shadow: offset 0,6, blur 18, drawn as a few widening translucent outlines.
    const double strength = dark ? 0.5 : 0.18;
    // Goes from the widest, faintest outline to the narrowest, strongest one, so the layers add up
    // towards the box. In the dark the alpha rises from about 0.017 at a growth of 9 to 0.1 at a
    // growth of 1.5.
    for (int i = 6; i >= 1; --i) {
        const double grow = i * 1.5;
        QColor shade(0, 0, 0);
        shade.setAlphaF(float(strength / 10.0 * (7 - i) / 6.0 * 2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(box.translated(0, 6).adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
    painter.setBrush(cardColor());
    if (dark) {
        QColor line(255, 255, 255);
        line.setAlphaF(0.06f);
        painter.setPen(QPen(line, 1));
    }
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// One row of the card: the icon at 21, 14 of space, the label at 15.5 weight 500.
void paintMessageRow(QPainter &painter, const QWidget *menu, const ui::MenuItem &item, const QRectF &row)
{
    const auto &scheme = theme::CurrentTheme::instance().theme().scheme;
    const QColor iconColour = item.destructive ? scheme.error : scheme.onSurfaceVariant;
    const QColor textColour = item.destructive ? scheme.error : scheme.onSurface;
    ui::drawIcon(painter, QRectF(row.left() + 16, row.top() + (row.height() - 21) / 2.0, 21, 21), item.icon,
                 iconColour, 21);
    const double left = row.left() + 16 + 21 + 14;
    ui::drawText(painter, QRectF(left, row.top(), row.right() - left - 16, row.height()),
                 theme::TextRoles::menuEntry(theme::themeOf(menu).textTheme).withColor(textColour), item.label,
                 Qt::AlignVCenter | Qt::AlignLeft);
}

// The card: the kit's menu with the rows of the non-empty groups, a line between groups (a centred
// 1-wide rule in outline-variant at half strength), corners of 18; it scrolls by the wheel when it
// is given less height than the rows need. The message menu closes it in its own way.
ui::PopupMenu *makeMessageCard(const QList<QList<MessageMenuItem>> &groups, QWidget *parent)
{
    QList<std::vector<ui::MenuItem>> items;
    for (const QList<MessageMenuItem> &group : nonEmptyGroups(groups)) {
        std::vector<ui::MenuItem> rows;
        for (const MessageMenuItem &item : group)
            rows.push_back(ui::menuItem(item.id, item.icon, item.label, item.destructive));
        items.append(std::move(rows));
    }
    auto *card = new ui::PopupMenu(ui::menuGroups(items), ui::MenuStyle::standard, parent);
    card->setObjectName(QStringLiteral("message-menu-card"));
    // The row height, ends and divider must stay the same constants naturalCardHeight adds up, or
    // the card would be given a height that does not match its rows. The ends are halved because
    // the constant covers top and bottom together. The least width is 0 since the layout decides
    // the width.
    ui::MenuMetrics metrics = ui::MenuMetrics::of(ui::MenuStyle::standard);
    metrics.rowHeight = int(menu::kRow);
    metrics.ends = int(menu::kCardEnds / 2);
    metrics.divider = int(menu::kSeparator);
    metrics.minWidth = 0;
    metrics.maxWidth = int(menu::kCardMaxWidth);
    metrics.radius = 18;
    card->setCardOptions({.metrics = metrics,
                          .divider = [](const QWidget *) {
                              QColor line = theme::CurrentTheme::instance().theme().scheme.outlineVariant;
                              line.setAlphaF(0.5f);
                              return line;
                          },
                          .shadow = false,
                          .paintRow = paintMessageRow,
                          .closesRoute = false});
    return card;
}

} // namespace

// ---- ReactionsPill

ReactionsPill::ReactionsPill(QStringList reactions, std::optional<QString> myReaction,
                             std::function<void(const QString &)> onPick, std::function<void()> onAny, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reactions-pill"));
    // An empty onAny means the strip is built without its any-emoji button.
    const bool any = bool(onAny);
    // The strip answers "react:" + emoji or "react-any"; the pill hands them on.
    auto answer = [onPick, onAny](const QString &picked) {
        if (picked.startsWith(QLatin1String("react:")))
            onPick(picked.mid(6));
        else if (picked == QLatin1String("react-any") && onAny)
            onAny();
    };
    m_row = new ReactionStrip(std::move(reactions), std::move(myReaction), any, answer, this);
    setFixedHeight(int(menu::kPillHeight));
}

QSize ReactionsPill::sizeHint() const
{
    return {m_row->sizeHint().width() + 12, int(menu::kPillHeight)};
}

// Takes the scale of the emoji row; none, or a value from 0.999 up, shows the live row again. The
// pill's own box is not scaled by it.
void ReactionsPill::setPop(std::optional<double> pop)
{
    m_pop = pop;
    // While the row pops it is drawn scaled from a picture of itself.
    const bool popping = pop && *pop < 0.999;
    m_row->setVisible(!popping);
    update();
}

// Centres the row and leaves at least 6 on either side. When the layout made the pill narrower
// than the row's wish, the row is narrowed to fit.
void ReactionsPill::resizeEvent(QResizeEvent *)
{
    const QSize row = m_row->sizeHint();
    const int w = std::min(row.width(), width() - 12);
    m_row->setGeometry((width() - w) / 2, (height() - row.height()) / 2, w, row.height());
}

// Also runs when the menu renders the hidden pill into a picture, so the row's pop appears inside
// the menu's own scaling. The row's picture is filled transparent and scaled about its centre.
void ReactionsPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, QRectF(rect()), 25);
    if (m_pop && *m_pop < 0.999 && m_row->width() > 0) {
        QPixmap picture(m_row->size() * devicePixelRatioF());
        picture.setDevicePixelRatio(devicePixelRatioF());
        picture.fill(Qt::transparent);
        m_row->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRectF at = m_row->geometry();
        painter.translate(at.center());
        painter.scale(*m_pop, *m_pop);
        painter.translate(-at.center());
        painter.drawPixmap(at.topLeft(), picture);
    }
}

// ---- MessageMenu

MessageMenu::MessageMenu(MessageMenuInputs inputs, std::function<void(std::optional<QString>)> onPick, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("message-menu"));
    setAccessibleName(QStringLiteral("Message"));
    if (!m_inputs.reactions.isEmpty()) {
        std::function<void()> any;
        if (m_inputs.anyEmoji)
            any = [this] { pick(QStringLiteral("react-any")); };
        m_pill = new ReactionsPill(m_inputs.reactions, m_inputs.myReaction,
                                   [this](const QString &emoji) { pick(QStringLiteral("react:") + emoji); }, any, this);
    }
    m_card = makeMessageCard(m_inputs.groups, this);
    connect(m_card, &ui::PopupMenu::chosen, this, [this](const QVariant &id) { pick(id.toString()); });
    connect(m_card, &ui::PopupMenu::dismissed, this, [this] { pick(std::nullopt); });
    setProgress(0, false);
}

// The rectangle of the row with this id in the menu's own coordinates, or an empty one when the
// card has no such item.
QRect MessageMenu::rowRect(const QString &id) const
{
    const std::vector<ui::MenuItem> &items = m_card->items();
    for (int i = 0; i < int(items.size()); ++i)
        if (items[std::size_t(i)].id.toString() == id)
            return m_card->itemRect(i).translated(m_card->pos());
    return {};
}

// Takes the first outcome and ignores later ones, so the answer is given once even if a choice is
// followed by a dismissal or a tap. No value means dismissed. Without an animation of its own the
// menu answers at once; otherwise the answer waits for the end of the closing run.
void MessageMenu::pick(std::optional<QString> result)
{
    if (m_picked)
        return;
    m_picked = true;
    if (result)
        haptics().selectionClick();
    if (!m_run) {
        if (m_onPick)
            m_onPick(std::move(result));
        return;
    }
    // Closing from where the opening got to, then the answer.
    m_run->stop();
    // Drops the opening's handler, so only the one connected below, with the closing curves,
    // follows the reversed run.
    m_run->disconnect(this);
    m_run->setStartValue(m_progress);
    m_run->setEndValue(0.0);
    // Scales the closing time by how far the menu had opened: picked at progress 0.5, it takes
    // half the full closing time.
    m_run->setDuration(int(double(menu::kClosing.count()) * m_progress));
    connect(m_run, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setProgress(value.toDouble(), true); });
    connect(m_run, &QVariantAnimation::finished, this, [this, result] {
        if (m_onPick)
            m_onPick(result);
    });
    m_run->start();
}

// Hands the motion to the menu itself. Call it before the menu is shown, because showEvent is what
// starts the opening run; a second call changes nothing.
void MessageMenu::animateItself()
{
    if (m_run)
        return;
    m_run = new QVariantAnimation(this);
    m_run->setEasingCurve(QEasingCurve::Linear); // the curves are applied where the values are drawn
    setProgress(0, false);
}

void MessageMenu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A repeated show must not replay the opening, so it starts only from progress 0, with no run
    // going and nothing picked.
    if (!m_run || m_picked || m_run->state() == QAbstractAnimation::Running || m_progress > 0)
        return;
    m_run->setStartValue(0.0);
    m_run->setEndValue(1.0);
    m_run->setDuration(int(menu::kOpening.count()));
    connect(m_run, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (!m_picked)
            setProgress(value.toDouble(), false);
    });
    m_run->start();
}

void MessageMenu::setInsets(MenuInsets insets)
{
    m_insets = insets;
    relayout();
}

// The one entry for motion: stores the progress, derives the drawn values and then updates the
// pieces and the painting. The pieces' rectangles do not depend on it.
void MessageMenu::setProgress(double t, bool closing)
{
    m_progress = t;
    m_closing = closing;
    m_motion = MenuMotion::at(t, closing);
    placePieces();
    update();
}

void MessageMenu::resizeEvent(QResizeEvent *)
{
    relayout();
}

void MessageMenu::relayout()
{
    m_layout = layoutMessageMenu(m_inputs, QSizeF(size()), m_insets);
    placePieces();
    update();
}

// Runs after each change of layout or progress. Hidden pieces receive no mouse events, so a click
// on the card's picture while it is still moving reaches the menu itself and counts as a tap
// outside.
void MessageMenu::placePieces()
{
    // The pieces stand in place while the menu is fully in; moving, they are drawn as pictures.
    const bool still = !m_closing && m_progress >= 1.0;
    for (const MenuPiece &piece : m_layout.pieces) {
        QWidget *widget = piece.kind == MenuPiece::Kind::pill ? static_cast<QWidget *>(m_pill) : m_card;
        if (!widget)
            continue;
        // Widgets need whole pixels, so the rectangle is rounded outwards: a top of 10.5 with a
        // height of 50 becomes 10 to 61.
        const QRect at = piece.rect.toAlignedRect();
        if (widget->geometry() != at)
            widget->setGeometry(at);
        widget->setVisible(still);
    }
    if (m_pill)
        m_pill->setPop(m_motion.emoji >= 0.999 ? std::nullopt : std::optional<double>(m_motion.emoji));
}

// Paints the dimming, then the bubble's picture on top of it so the message stays bright, then the
// moving pieces. The bubble is clipped to the list's area, so a half-scrolled message does not
// spill over what surrounds the list.
void MessageMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    QColor backdrop(0, 0, 0);
    backdrop.setAlphaF(float((isDark() ? 0.55 : 0.32) * std::clamp(m_motion.curve, 0.0, 1.0)));
    painter.fillRect(rect(), backdrop);
    if (!m_inputs.bubble.isNull()) {
        painter.save();
        painter.setClipRect(m_inputs.area.value_or(QRectF(rect())));
        painter.drawPixmap(m_inputs.bubbleRect.topLeft(), m_inputs.bubble);
        painter.restore();
    }
    // Fully open, the child widgets paint themselves; drawing their pictures too would double
    // them.
    if (!m_closing && m_progress >= 1.0)
        return;
    for (const MenuPiece &piece : m_layout.pieces) {
        QWidget *widget = piece.kind == MenuPiece::Kind::pill ? static_cast<QWidget *>(m_pill) : m_card;
        if (!widget || widget->width() <= 0 || widget->height() <= 0)
            continue;
        QPixmap picture(widget->size() * devicePixelRatioF());
        picture.setDevicePixelRatio(devicePixelRatioF());
        picture.fill(Qt::transparent);
        widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRectF at(piece.rect.topLeft(), QSizeF(widget->size()));
        const bool fromTop = piece.grows == Qt::TopLeftCorner || piece.grows == Qt::TopRightCorner;
        const bool fromRight = piece.grows == Qt::TopRightCorner || piece.grows == Qt::BottomRightCorner;
        // Each piece slides towards its place from the side it grows from, by 5 % of its height: a
        // card 400 high starts 20 above its place when it grows from the top, 20 below when from
        // the bottom.
        const double slide = 0.05 * at.height() * (1 - m_motion.curve) * (fromTop ? -1 : 1);
        const QPointF corner(fromRight ? at.right() : at.left(), fromTop ? at.top() : at.bottom());
        painter.save();
        painter.setOpacity(std::clamp(m_motion.fade, 0.0, 1.0));
        painter.translate(0, slide);
        // Moving the origin to the corner and back makes the scaling leave that corner where it
        // is.
        painter.translate(corner);
        painter.scale(m_motion.scale, m_motion.scale);
        painter.translate(-corner);
        painter.drawPixmap(at.topLeft(), picture);
        painter.restore();
    }
}

// Remembers that the press began on the menu itself. A release without such a press, as from a
// button already held when the menu appeared, does not close it.
void MessageMenu::mousePressEvent(QMouseEvent *event)
{
    m_pressedOutside = true;
    event->accept();
}

void MessageMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // The backdrop and the bubble's picture both answer nothing.
    if (m_pressedOutside && rect().contains(event->position().toPoint()))
        pick(std::nullopt);
    m_pressedOutside = false;
}

// ---- the route

QCoro::Task<std::optional<QString>> openMessageMenu(QWidget *context, const MessageMenuInputs &inputs,
                                                    std::function<void()> closed)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator) {
        if (closed)
            closed();
        co_return std::nullopt;
    }
    // The menu needs its callback before the route exists, so both share this holder, filled after
    // the push. The weak pointer and the isActive check keep a late answer from popping a route
    // that is gone or no longer active.
    auto route = std::make_shared<QPointer<ui::Route>>();
    auto *menu = new MessageMenu(inputs, [route](std::optional<QString> result) {
        if (*route && (*route)->isActive())
            (*route)->pop(result ? std::optional<QVariant>(*result) : std::nullopt);
    });
    if (closed)
        QObject::connect(menu, &QObject::destroyed, [closed] { closed(); });
    menu->animateItself();
    // Escape and the other ways back close it as a tap outside does: by the reverse curves.
    ui::guardUserPops(menu, [] { return false; }, [m = QPointer<MessageMenu>(menu)] {
        if (m)
            m->pick(std::nullopt);
    });
    ui::PopupOptions options;
    options.name = QStringLiteral("MessageMenu");
    options.barrierOpacity = 0; // the menu dims the window itself
    options.barrierLabel = QStringLiteral("Message");
    options.motion = ui::PopupMotion::None;
    options.duration = std::chrono::milliseconds(0); // the menu moves itself
    options.reverseDuration = std::chrono::milliseconds(0);
    options.place = [](const QRect &area, QWidget *) { return area; };
    ui::RouteResult result = navigator->pushPopup(menu, options);
    *route = result.route();
    const std::optional<QVariant> picked = co_await result;
    // An invalid variant would turn into an empty string, which a caller would take for an id; it
    // counts as dismissed instead.
    if (!picked || !picked->isValid())
        co_return std::nullopt;
    co_return picked->toString();
}

// Polls the flag every 10 ms until it is set or the bound has passed, and does not tell the caller
// which. A flag already set returns without waiting. Taking the shared pointer by value keeps the
// flag alive across the awaits.
QCoro::Task<> waitForMenuClosed(std::shared_ptr<bool> closed, std::chrono::milliseconds bound)
{
    QTimer timer;
    timer.setInterval(10ms);
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!*closed && std::chrono::steady_clock::now() < until) {
        timer.start();
        co_await timer;
    }
}

} // namespace quillmar::chat

// ---- the chat screen's `_actions`

namespace quillmar::chat {

// Collects all the menu needs in the coordinates of `window`, which must be an ancestor of the
// list's viewport for mapTo to work. Everything is copied out, so the result does not depend on
// the list afterwards.
MessageMenuInputs messageMenuInputs(QWidget *window, MessageActions &actions, MessageListView &list, const Chat &chat,
                                    qint64 myId, const MessagePtr &message, std::optional<QPointF> windowAt)
{
    MessageMenuInputs inputs;
    inputs.reactions = reactionsFor(*message, chat);
    // In a channel even one's own post counts as not mine, so the menu aligns with the bubble's
    // left edge there.
    inputs.mine = message->senderId == myId && !chat.isChannel();
    inputs.myReaction = message->myReaction;
    inputs.anyEmoji = chat.type == QLatin1String("private");
    inputs.at = windowAt;
    const MenuGroups groups = menuGroups(*message, chat, myId, int(actions.withAlbum(message).size()));
    for (const QList<MessageMenuItem> &group : groups)
        inputs.groups.append(group);
    QWidget *viewport = list.viewport();
    const QPoint listOrigin = viewport->mapTo(window, QPoint(0, 0));
    if (viewport->width() > 0 && viewport->height() > 0)
        inputs.area = QRectF(QRect(listOrigin, viewport->size()));
    const int row = list.rows().rowOfKey(QStringLiteral("m:") + messageKey(*message));
    const QRect bubble = row >= 0 ? list.bubbleRect(row) : QRect();
    if (bubble.isEmpty()) {
        // Not on screen: a line across the window at 45 % of its height, and no picture.
        const double y = 0.45 * window->height();
        // In a window 800 high this is a line at 360 with no height; the layout then places the
        // menu around it as it would around a bubble.
        inputs.bubbleRect = QRectF(QPointF(16, y), QPointF(window->width() - 16, y));
        return inputs;
    }
    inputs.bubbleRect = QRectF(QRect(bubble.topLeft() + listOrigin, bubble.size()));
    // The bubble's picture: its part of the row painted alone.
    const QRect rowBox = list.rowRect(row);
    const QImage image = list.rowImage(row);
    const double ratio = image.devicePixelRatio();
    const QRect inRow(bubble.topLeft() - rowBox.topLeft(), bubble.size());
    // The row image is in device pixels while the rectangles are logical: at a ratio of 2, a
    // bubble at 12,4 sized 200 by 50 is cut at 24,8 as 400 by 100. The ratio set on the cut makes
    // it draw at 200 by 50 again.
    QImage cut = image.copy(QRect((QPointF(inRow.topLeft()) * ratio).toPoint(), (QSizeF(inRow.size()) * ratio).toSize()));
    cut.setDevicePixelRatio(ratio);
    inputs.bubble = QPixmap::fromImage(cut);
    return inputs;
}

// Opens the menu for a message and carries out what was picked. In a previewed channel it shows
// only a snack bar. `list` is read before the first co_await and not after it.
QCoro::Task<> showMessageActions(QWidget *screen, MessageActions &actions, MessageListView &list, ChatPtr chat,
                                 qint64 myId, MessagePtr message, std::optional<QPointF> windowAt)
{
    if (!screen || !message || !chat)
        co_return;
    if (chat->preview && chat->isChannel()) {
        if (ui::SnackBarHost *host = ui::SnackBarHost::of(screen))
            host->show({.text = kJoinToAct});
        co_return;
    }
    QWidget *window = screen->window();
    MessageMenuInputs inputs = messageMenuInputs(window, actions, list, *chat, myId, message, windowAt);
    // The screen and the actions may be destroyed while the menu is open, so both are held weakly
    // and checked again after the waits that precede an action.
    QPointer<QWidget> shown(screen);
    QPointer<MessageActions> acting(&actions);
    auto closed = std::make_shared<bool>(false);
    std::function<void()> whenClosed = [closed] { *closed = true; };
    const std::optional<QString> picked = co_await openMessageMenu(screen, inputs, whenClosed);
    if (!shown || !acting || !picked)
        co_return;
    if (*picked == QLatin1String("react-any")) {
        co_await acting->reactWithAny(message);
    } else if (picked->startsWith(QLatin1String("react:"))) {
        co_await acting->reactTo(message, picked->mid(6));
    } else {
        // These three start only once the menu widget is destroyed or the wait has run out; the
        // other ids go ahead as soon as the answer arrives.
        if (*picked == QLatin1String("delete") || *picked == QLatin1String("deleteme")
            || *picked == QLatin1String("discard")) {
            co_await waitForMenuClosed(closed);
            if (!shown || !acting)
                co_return;
        }
        co_await acting->doAction(*picked, message);
    }
}

} // namespace quillmar::chat
