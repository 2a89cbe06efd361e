/*
 * Opens a screen as a card over the desktop shell, or pushes it as an ordinary page when there is
 * no desktop pane. Two navigators are at work: the outer one holds the card as a popup route, and
 * the one inside the card holds the screen and what is pushed on top of it. A result travels
 * outwards: when the screen's page completes, its handler pops the popup route with the same
 * value. That route exists only once the popup is pushed, so it is attached to the box right
 * afterwards.
 */
#include "desktop/CompactPage.h"

#include "platform/Platform.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "ui/Paint.h"
#include "ui/ScreenSize.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace quillmar::desktop {

using namespace std::chrono_literals;

namespace {

constexpr double kRadius = 14;

// The page below the screen inside the card: never seen; it lets the screen go back like any page.
class EmptyPage : public QWidget {
public:
    EmptyPage() { setObjectName(QStringLiteral("compact-bottom")); }
};

} // namespace

QSize CompactBox::cardSize(QSize window, int width)
{
    // The inner max keeps the upper bound from falling below 320, since std::clamp needs ordered
    // bounds. A request for 480 in a 1280 by 800 window gives 480 by 736; a window 340 wide gives
    // a card 320 wide.
    const int w = std::clamp(width, 320, std::max(320, window.width() - 48));
    const int h = std::clamp(window.height() - 64, 360, 860);
    return {w, h};
}

CompactBox::CompactBox(QWidget *screen, int width, QWidget *parent)
    : QWidget(parent), m_width(width), m_screen(screen), m_navigator(new ui::Navigator(this))
{
    setObjectName(QStringLiteral("compact-page"));
    setFocusPolicy(Qt::StrongFocus);
    ui::followTheme(this);
    // A chat opened inside the card closes the card (and all else over the shell) and shows in
    // the pane.
    m_toPane = std::make_unique<ChatsToPane>([] {
        if (ui::Navigator *root = shellNavigator())
            root->popUntil([](ui::Route *route) { return route->isFirst(); });
    });
    m_navigator->addObserver(m_toPane.get());
    m_navigator->push(new EmptyPage, ui::PageOptions{.name = QStringLiteral("compact-bottom")});
    ui::RouteResult page = m_navigator->push(
        screen, ui::PageOptions{.name = QStringLiteral("compact-screen"), .fullscreenDialog = true, .duration = 0ms, .reverseDuration = 0ms});
    // The page may complete after the box is gone or while no route is attached, so both are
    // checked; a route that is no longer active is not popped again.
    QPointer<CompactBox> self(this);
    page.onDone([self](const std::optional<QVariant> &result) {
        if (!self || !self->m_route || !self->m_route->isActive())
            return;
        self->m_route->pop(result);
    });
}

CompactBox::~CompactBox()
{
    // m_toPane frees the observer as soon as this body ends, while child widgets live until the
    // QWidget base is destroyed, so it is taken off the navigator first.
    m_navigator->removeObserver(m_toPane.get());
}

void CompactBox::attach(ui::Route *route)
{
    m_route = route;
}

QRect CompactBox::cardRect() const
{
    // Mirrors the margins added to the popup's size in showCompactPage: a 480 by 736 card sits in
    // a 528 by 784 widget.
    return rect().adjusted(kShadow, kShadow, -kShadow, -kShadow);
}

void CompactBox::back()
{
    if (m_navigator->canPop())
        m_navigator->pop();
}

void CompactBox::resizeEvent(QResizeEvent *)
{
    const QRect card = cardRect();
    m_navigator->setGeometry(card);
    // The screens inside lay out as on a phone of the card's size.
    ui::setScreenSizeOverride(m_navigator, card.size());
    const QPainterPath shape = ui::roundedRect(QRectF(0, 0, card.width(), card.height()), kRadius);
    m_navigator->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void CompactBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // A soft black shadow under the card, strongest next to it.
    constexpr int kSteps = 12;
    // Translucent layers stack from the widest, 24 pixels out at alpha 0.0054, to the narrowest, 2
    // pixels out at 0.0648, so the darkness adds up towards the card.
    for (int i = kSteps; i >= 1; --i) {
        const double spread = kShadow * double(i) / kSteps;
        QColor shadow(0, 0, 0);
        shadow.setAlphaF(float(0.54 * 0.12 * (1.0 - double(i - 1) / kSteps)));
        painter.fillPath(ui::roundedRect(card.adjusted(-spread, -spread + 6, spread, spread + 6), kRadius + spread), shadow);
    }
    painter.fillPath(ui::roundedRect(card, kRadius), ui::schemeOf(this).surface);
}

void CompactBox::keyPressEvent(QKeyEvent *event)
{
    // The popup route has popOnEscape off, which leaves Escape to go back one page here instead of
    // closing the whole card.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        back();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CompactBox::showEvent(QShowEvent *)
{
    if (hasFocus() || isAncestorOf(QApplication::focusWidget()))
        return;
    // The field the page asked for (its form's first field, a search line), else the card itself,
    // so that its keys (Escape) work.
    ui::Route *top = m_navigator->topRoute();
    QWidget *asked = top ? top->lastFocus() : nullptr;
    if (asked && top->page() && top->page()->isAncestorOf(asked) && asked->isVisibleTo(this))
        asked->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

ui::RouteResult showCompactPage(QWidget *context, QWidget *screen, int width)
{
    if (!isDesktop() || !currentPane()) {
        ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
        // The screen is owned by this function until it is pushed, so it is deleted when no
        // navigator can take it.
        if (!navigator) {
            delete screen;
            return {};
        }
        return navigator->push(screen, ui::PageOptions{.popOnEscape = true, .swipeBack = true});
    }
    ui::Navigator *navigator = shellNavigator();
    if (!navigator && context)
        navigator = ui::Navigator::rootOf(context);
    if (!navigator) {
        delete screen;
        return {};
    }
    auto *box = new CompactBox(screen, width);
    ui::PopupOptions options;
    options.name = QStringLiteral("compact");
    options.barrierOpacity = 0.42;
    options.barrierDismissible = false;
    options.popOnEscape = false;
    options.motion = ui::PopupMotion::FadeScale;
    options.scaleFrom = 0.96;
    options.duration = 180ms;
    options.reverseDuration = 130ms;
    options.place = [width](const QRect &area, QWidget *) {
        const QSize card = CompactBox::cardSize(area.size(), width);
        QRect at(QPoint(0, 0), card + QSize(2 * CompactBox::kShadow, 2 * CompactBox::kShadow));
        at.moveCenter(area.center());
        return at;
    };
    ui::RouteResult result = navigator->pushPopup(box, options);
    box->attach(result.route());
    return result;
}

} // namespace quillmar::desktop
