/*
 * Loads the sticker sets through the store, holds them in m_sets and paints tabs and grid by hand,
 * with no child widget per sticker. The constructor and showEvent() go through askOnce() to ask(),
 * which moves m_state to Sets or Failed; painting and accessibility read that state first.
 * tabRect(), cellSide() and stickerCentre() hold the shared geometry, with the scroll offsets
 * already applied. A press records m_pressed and m_pressAt, a move may turn it into a swipe, and
 * the release picks a sticker, turns to another set or chooses a tab.
 */
#include "screens/emoji/StickerPanel.h"

#include "config/AppConfig.h"
#include "media/PhotoLoader.h"
#include "screens/chat/parts/StickerView.h"
#include "platform/Haptics.h"
#include "state/ChatStore.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace quillmar::emoji {

namespace {
const theme::Theme &theme() { return theme::CurrentTheme::instance().theme(); }
constexpr double kMargin = 8;
} // namespace

StickerPanel::StickerPanel(ChatStore &store, PhotoLoader *photos, std::function<void(const StickerInfo &)> onPick,
                           std::function<void()> onManage, QWidget *parent)
    : QWidget(parent), m_store(store), m_photos(photos), m_onPick(std::move(onPick)), m_onManage(std::move(onManage))
{
    setObjectName(QStringLiteral("sticker-panel"));
    if (m_onManage) {
        auto *manage = new ui::IconButton(QStringLiteral("settings"), QStringLiteral("My sticker packs"), this);
        manage->setObjectName(QStringLiteral("sticker-manage"));
        ui::Tooltip::attach(manage, QStringLiteral("My sticker packs"));
        connect(manage, &ui::IconButton::clicked, this, [this] { m_onManage(); });
        m_manage = manage;
        m_manage->hide();
    }
    m_spinner = new ui::Progress(ui::Progress::Shape::Circular, this);
    // While loading or failed the signal is ignored: ask() reads the store itself once its request
    // succeeds.
    connect(&store, &ChatStore::stickerSetsChanged, this, [this] {
        if (m_state == State::Sets)
            fromStore();
    });
    if (m_photos)
        connect(m_photos, &PhotoLoader::loaded, this, [this] { update(); });
    askOnce();
}

void StickerPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a restored minimised window,
    // and ask for nothing. A first showing during the constructor's request is absorbed by
    // m_asking.
    if (!event->spontaneous())
        askOnce();
}

void StickerPanel::askOnce()
{
    if (m_asking)
        return;
    // Set before ask() is called: a QCoro task runs at once up to its first suspension, so a load
    // that needs no wait clears the flag within this call. Setting it afterwards would leave it
    // true and block later requests.
    m_asking = true;
    ++m_requests;
    startDetached(ask(), QStringLiteral("StickerPanel.ask"));
}

QCoro::Task<> StickerPanel::ask()
{
    // The panel can be destroyed while the load is awaited, so no member may be touched after the
    // co_await until this pointer has been checked.
    QPointer<StickerPanel> self(this);
    // A reload with sets on screen keeps them drawn; the spinner appears for a first load or one
    // that follows a failure.
    if (m_state != State::Sets) {
        m_state = State::Loading;
        // Called directly to place the spinner and the manage button and to switch their
        // visibility, both of which depend on m_state. The handler ignores its argument, so null
        // is fine.
        resizeEvent(nullptr);
        update();
    }
    bool ok = true;
    try {
        co_await m_store.loadStickerSets();
    } catch (const std::exception &) {
        ok = false;
    }
    if (!self)
        co_return;
    m_asking = false;
    if (!ok) {
        m_state = State::Failed;
        // A failed reload also drops the sets shown until now, and the failure text takes the
        // whole panel.
        m_sets.clear();
    } else {
        m_state = State::Sets;
        fromStore();
    }
    resizeEvent(nullptr);
    update();
}

void StickerPanel::fromStore()
{
    m_sets = m_store.stickerSets().value_or(QList<StickerSetInfo>());
    // The choice is kept by index. With set 3 chosen and the list cut to three sets, the panel
    // goes back to set 0. An empty list leaves 0 as well, so code that indexes m_sets checks for
    // emptiness or range first.
    if (m_current >= m_sets.size())
        m_current = 0;
    update();
}

void StickerPanel::resizeEvent(QResizeEvent *)
{
    const QSize spin = m_spinner->sizeHint();
    m_spinner->setGeometry((width() - spin.width()) / 2, (height() - spin.height()) / 2, spin.width(), spin.height());
    m_spinner->setVisible(m_state == State::Loading);
    if (m_manage) {
        m_manage->setVisible(m_state == State::Sets);
        // Ends 4 px before the right edge: in a 400 px panel it covers 356 to 396, and the tabs
        // are clipped at 352.
        m_manage->setGeometry(width() - 44, 2, 40, 40);
    }
}

void StickerPanel::choose(int set)
{
    if (set < 0 || set >= m_sets.size())
        return;
    m_current = set;
    m_pageScroll = 0;
    update();
}

QRectF StickerPanel::tabRect(int set) const
{
    // With m_tabScroll at 100, set 3 starts at 3 * 52 - 100 = 56.
    return QRectF(set * 52.0 - m_tabScroll, 0, 52, kTabHeight);
}

double StickerPanel::cellSide() const
{
    return (width() - 2 * kMargin) / kColumns;
}

QPointF StickerPanel::stickerCentre(int i) const
{
    const double side = cellSide();
    // In a 376 px panel a cell is (376 - 16) / 5 = 72 px. Sticker 7 is in column 2 of row 1, so
    // its centre is x = 8 + 144 + 36 = 188 and, unscrolled, y = 44 + 8 + 72 + 36 = 160.
    return QPointF(kMargin + (i % kColumns) * side + side / 2,
                   pageTop() + kMargin + (i / kColumns) * side + side / 2 - m_pageScroll);
}

std::vector<ui::AccessibleItem> StickerPanel::accessibleItems() const
{
    std::vector<ui::AccessibleItem> items;
    if (m_state != State::Sets)
        return items;
    const QRect shown = rect();
    for (int s = 0; s < m_sets.size(); ++s)
        if (const QRect tab = tabRect(s).toAlignedRect(); tab.intersects(shown))
            items.push_back({m_sets[s].title, {}, tab.intersected(shown), QAccessible::PageTab, s == m_current});
    if (m_current < 0 || m_current >= m_sets.size())
        return items;
    const QList<StickerInfo> &stickers = m_sets[m_current].stickers;
    const double side = cellSide();
    // Cells are cut to the page, so one scrolled partly under the tab row reports just its visible
    // part.
    const QRect page(0, int(pageTop()), width(), height() - int(pageTop()));
    for (int i = 0; i < stickers.size(); ++i) {
        const QPointF c = stickerCentre(i);
        const QRect cell = QRectF(c.x() - side / 2, c.y() - side / 2, side, side).toAlignedRect();
        if (cell.intersects(page))
            items.push_back({stickers[i].emoji, QStringLiteral("Sticker"), cell.intersected(page), QAccessible::ListItem});
    }
    return items;
}

QString StickerPanel::pageText() const
{
    switch (m_state) {
    case State::Loading:
        return {};
    case State::Failed:
        return kFailed;
    case State::Sets:
        if (m_sets.isEmpty())
            return {};
        if (m_sets[m_current].stickers.isEmpty())
            return QStringLiteral("\u201C") + m_sets[m_current].title + QStringLiteral("\u201D has no stickers yet.");
        return {};
    }
    return {};
}

void StickerPanel::drawSticker(QPainter &painter, const StickerInfo &sticker, const QRectF &box)
{
    // The suffix keeps a still and an animated sticker with the same address apart.
    const QString key = sticker.url + (sticker.lottie ? QStringLiteral("|tgs") : QString());
    chat::StickerArt *art = m_arts.value(key);
    if (!art) {
        // Made on first drawing with the m_api held at that time. The panel is its parent, so it
        // is kept for later paints and freed with the panel.
        art = new chat::StickerArt(sticker, m_api, m_photos, this);
        connect(art, &chat::StickerArt::changed, this, qOverload<>(&QWidget::update));
        m_arts.insert(key, art);
    }
    art->paint(painter, box, devicePixelRatioF(), theme().scheme.onSurface);
}

void StickerPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto &t = theme();
    if (m_state == State::Failed) {
        ui::drawText(painter, rect(), t.textTheme.bodyMedium, kFailed, Qt::AlignCenter, 2, t.scheme.onSurfaceVariant);
        return;
    }
    if (m_state != State::Sets)
        return;
    // The tabs.
    painter.save();
    painter.setClipRect(QRectF(0, 0, width() - (m_manage ? 48 : 0), kTabHeight));
    for (int s = 0; s < m_sets.size(); ++s) {
        const QRectF tab = tabRect(s);
        if (s == m_current) {
            QColor fill = t.scheme.primary;
            fill.setAlphaF(0.16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(tab.adjusted(3, 4, -3, -4), 12, 12);
        }
        const auto &set = m_sets[s];
        if (set.stickers.isEmpty()) {
            ui::drawText(painter, tab.adjusted(4, 0, -4, 0), t.textTheme.labelSmall, set.title, Qt::AlignCenter, 1,
                         t.scheme.onSurfaceVariant);
        } else {
            const QPointF c = tab.center();
            drawSticker(painter, set.stickers.first(), QRectF(c.x() - 15, c.y() - 15, 30, 30));
        }
    }
    // Drops the tab row's clip, which would otherwise cut away the page text drawn below.
    painter.restore();
    if (m_sets.isEmpty())
        return;
    const QString text = pageText();
    const QRectF page(0, pageTop(), width(), height() - pageTop());
    if (!text.isEmpty()) {
        ui::drawText(painter, page, t.textTheme.bodyMedium, text, Qt::AlignCenter, 2, t.scheme.onSurfaceVariant);
        return;
    }
    painter.setClipRect(page);
    const double side = cellSide();
    const auto &stickers = m_sets[m_current].stickers;
    for (int i = 0; i < stickers.size(); ++i) {
        const QPointF c = stickerCentre(i);
        // Skipping rows outside the page also saves work, since drawSticker() creates the art for
        // whatever it is asked to draw.
        if (c.y() + side / 2 < page.top() || c.y() - side / 2 > height())
            continue;
        // Cells of 72 px give a 62 px sticker, shrunk to about 55 px while pressed; wider cells
        // stop at 64 px.
        double size = std::min(64.0, side - 10);
        if (i == m_pressed)
            size *= 0.88;
        drawSticker(painter, stickers[i], QRectF(c.x() - size / 2, c.y() - size / 2, size, size));
    }
}

void StickerPanel::wheelEvent(QWheelEvent *event)
{
    if (m_state != State::Sets || m_sets.isEmpty())
        return;
    if (event->position().y() < kTabHeight) {
        // Ten tabs take 520 px; a 400 px panel leaves 352 for them, so the row scrolls by at most
        // 168. A usual wheel notch of 120 moves it 60 px.
        const double most = std::max(0.0, m_sets.size() * 52.0 - (width() - 48));
        m_tabScroll = std::clamp(m_tabScroll - event->angleDelta().y() / 2.0 - event->angleDelta().x() / 2.0, 0.0, most);
    } else if (std::abs(event->angleDelta().x()) > std::abs(event->angleDelta().y())) {
        // A sideways swipe: one set per notch's worth.
        m_sideways += event->angleDelta().x();
        // Touchpads send many small deltas, so they add up to a full notch before the set turns.
        // The sum is cleared even at the first or last set, so pushing against the end stores
        // nothing up.
        if (std::abs(m_sideways) >= 120) {
            const int next = m_current + (m_sideways < 0 ? 1 : -1);
            m_sideways = 0;
            if (next >= 0 && next < m_sets.size())
                choose(next);
        }
        return;
    } else {
        const double rows = std::ceil(double(m_sets[m_current].stickers.size()) / kColumns);
        // With 23 stickers there are 5 rows; at 72 px cells the content is 16 + 360 = 376 px, and
        // a 300 px panel shows 256 of it, leaving 120 to scroll.
        const double most = std::max(0.0, kMargin * 2 + rows * cellSide() - (height() - pageTop()));
        m_pageScroll = std::clamp(m_pageScroll - event->angleDelta().y() / 2.0, 0.0, most);
    }
    update();
}

void StickerPanel::mousePressEvent(QMouseEvent *event)
{
    // Cleared before the early returns, so a press on a tab leaves no sticker or swipe from an
    // earlier press.
    m_pressed = -1;
    m_pressAt.reset();
    m_swiping = false;
    if (m_state != State::Sets || m_sets.isEmpty() || event->position().y() < pageTop())
        return;
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position();
    const double side = cellSide();
    const double x = event->position().x() - kMargin;
    const double y = event->position().y() - pageTop() - kMargin + m_pageScroll;
    // Negative values must be refused here, because int() rounds towards zero and would put a
    // press in the margin into the first row or column.
    if (x < 0 || y < 0 || x >= side * kColumns)
        return;
    // The inverse of stickerCentre(): the point (190, 160) at 72 px cells gives column 182 / 72 =
    // 2 and row 108 / 72 = 1, hence sticker 7.
    const int i = int(y / side) * kColumns + int(x / side);
    if (i < m_sets[m_current].stickers.size())
        m_pressed = i;
    update();
}

void StickerPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt || m_swiping)
        return;
    const QPointF d = event->position() - *m_pressAt;
    // Mostly sideways past a small slop: a swipe, and no sticker is picked by it.
    if (std::abs(d.x()) > 12 && std::abs(d.x()) > std::abs(d.y())) {
        // Stays set until the release, even if the pointer comes back, so the drag can no longer
        // become a pick.
        m_swiping = true;
        m_pressed = -1;
        update();
    }
}

void StickerPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_state != State::Sets || m_sets.isEmpty())
        return;
    const std::optional<QPointF> pressAt = std::exchange(m_pressAt, std::nullopt);
    if (std::exchange(m_swiping, false)) {
        const double dx = pressAt ? event->position().x() - pressAt->x() : 0;
        // Measured from press to release: a swipe that ends 13 to 59 px away turns no set and
        // picks nothing. Leftwards means the next set.
        if (std::abs(dx) >= kSwipe) {
            const int next = m_current + (dx < 0 ? 1 : -1);
            if (next >= 0 && next < m_sets.size())
                choose(next);
        }
        return;
    }
    if (event->position().y() < kTabHeight) {
        for (int s = 0; s < m_sets.size(); ++s) {
            if (tabRect(s).contains(event->position()))
                choose(s);
        }
        return;
    }
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    if (pressed < 0 || event->button() != Qt::LeftButton)
        return;
    const QPointF c = stickerCentre(pressed);
    const double side = cellSide();
    // The release must land in the pressed sticker's cell, so dragging off it cancels the pick.
    if (!QRectF(c.x() - side / 2, c.y() - side / 2, side, side).contains(event->position()))
        return;
    haptics().selectionClick();
    // A copy, so the callback's argument stays valid even if the callback changes m_sets.
    const StickerInfo sticker = m_sets[m_current].stickers[pressed];
    if (m_onPick)
        m_onPick(sticker);
}

} // namespace quillmar::emoji
