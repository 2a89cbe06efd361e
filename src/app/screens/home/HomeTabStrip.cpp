/*
 * Keeps a horizontally scrolling row of tabs laid out, painted and clickable, with unread badges
 * and a gliding indicator. Tab rectangles are stored unscrolled, and m_offset is applied when
 * painting, hit testing or handing a rectangle out. New keys, changed counts or another shown tab
 * lead to relayout(), which rebuilds the rectangles and then clamps the scroll. m_current is the
 * tab being switched to and m_shown the one drawn as current; setMotion() moves the second towards
 * the first. The press, move, release and hold handlers share one timer and m_held, so a long
 * press does not also choose.
 */
#include "screens/home/HomeTabStrip.h"

#include "platform/ReduceMotion.h"
#include "screens/home/ChatsPalette.h"
#include "screens/home/TabMenu.h"
#include "state/ChatStore.h"
#include "state/HomeTab.h"
#include "state/HomeTabs.h"
#include "state/UnreadCounts.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

namespace quillmar::home {

namespace {

const QString kFolderPrefix = QStringLiteral("folder-");

// The two weights give one label two widths, so measuring and painting must both pass whether the
// tab is m_shown.
QFont tabFont(bool current)
{
    QFont font;
    font.setPixelSize(15);
    font.setWeight(current ? QFont::Bold : QFont::DemiBold);
    return font;
}

QFont badgeFont()
{
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    return font;
}

// Monotonic, so a change of the system's time cannot make a badge's fill jump or stall.
qint64 steadyNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Blends per channel, alpha included: 0 gives `a`, 1 gives `b`. `t` has to stay within 0 to 1,
// since fromRgbF() takes no channel outside that range.
QColor mixed(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QString countText(int count) { return count > 99 ? QStringLiteral("99+") : QString::number(count); }

// At least as wide as the badge is high, so a single digit sits in a circle: text 6 wide asks for
// 16 and gets 18, text 20 wide gets 30.
int badgeWidth(int count) { return std::max(18, QFontMetrics(badgeFont()).horizontalAdvance(countText(count)) + 10); }

} // namespace

HomeTabStrip::HomeTabStrip(ChatStore &store, HomeTabs *settings, QWidget *parent)
    : QWidget(parent), m_store(store), m_settings(settings)
{
    setFixedHeight(kHeight);
    m_counts = new UnreadCounts(store, UnreadRule{.chats = true, .muted = true, .skipNotes = true}, this);
    connect(m_counts, &UnreadCounts::countsChanged, this, &HomeTabStrip::recounted);
    connect(&store, &ChatStore::foldersChanged, this, &HomeTabStrip::placeFolders);
    placeFolders();
    m_counts->reset();
    // Counts that arrived during the setup above are not changes, so recounts() starts from 0
    // here.
    m_recounts = 0;
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(ui::RightClick::kLongPressMs);
    connect(&m_holdTimer, &QTimer::timeout, this, &HomeTabStrip::hold);
    m_clock = steadyNow;
    m_badgeFrames.setInterval(16);
    connect(&m_badgeFrames, &QTimer::timeout, this, &HomeTabStrip::followBadges);
}

// An empty function brings the real clock back, so m_clock can be called without a check.
void HomeTabStrip::setClock(std::function<qint64()> clock) { m_clock = clock ? std::move(clock) : steadyNow; }

void HomeTabStrip::setTabs(const QStringList &keys, int current)
{
    if (keys == m_keys && current == m_current)
        return;
    // With the same keys only m_current moves here; m_shown and the badge turn wait for
    // setMotion().
    const bool sameKeys = keys == m_keys;
    m_keys = keys;
    m_current = current;
    if (!sameKeys) {
        // Other tabs: whatever was switching stands on the current tab.
        m_from = m_shown = current;
        m_t = 1;
        m_badgeLeft = -1;
        m_badgeTurn.jump(1);
    }
    relayout();
}

void HomeTabStrip::setMotion(int from, int to, double t)
{
    m_from = from;
    m_t = std::clamp(t, 0.0, 1.0);
    // Scrolls as soon as the target changes, so the chosen tab is in view while the indicator is
    // still on its way.
    if (to != m_current) {
        m_current = to;
        keepCurrentInView();
    }
    // Tabs in between get their turn as the shown one: from 0 to 3, t = 0.4 gives 1.2 and shows
    // tab 1, t = 0.5 gives 1.5 and shows tab 2.
    const int shown = int(std::lround(from + (to - from) * m_t));
    if (shown != m_shown) {
        // Must be read before m_shown is overwritten. Only one leaving tab is remembered, so a
        // third badge still fading drops to the plain fill.
        m_badgeLeft = m_shown;
        m_shown = shown;
        const qint64 now = m_clock();
        m_badgeTurn.jump(0);
        m_badgeTurn.moveTo(1, now, motionReduced() ? 0 : kBadgeFillMs, QEasingCurve::Linear);
        relayout(); // the current label is the bolder one
        followBadges();
    }
    update();
}

// Runs the frame timer only while the fill is turning. The tick that finds the turn finished stops
// the timer and still repaints, which puts the final colours on screen.
void HomeTabStrip::followBadges()
{
    if (m_badgeTurn.running(m_clock()))
        m_badgeFrames.start();
    else
        m_badgeFrames.stop();
    update();
}

// The two fills mirror each other: a quarter of the way through, the shown tab has 0.25 and the
// one it replaced 0.75. An m_badgeLeft of -1 matches no tab.
double HomeTabStrip::badgeAccent(int index) const
{
    const double t = m_badgeTurn.at(m_clock());
    if (index == m_shown)
        return t;
    return index == m_badgeLeft ? 1 - t : 0;
}

QRectF HomeTabStrip::labelRect(int index) const
{
    // value() answers a null rectangle for an index out of range, which callers take as "no such
    // label".
    const QRect r = m_rects.value(index);
    if (r.isNull())
        return {};
    const QString key = m_keys.value(index);
    if (key == QLatin1String("new"))
        return QRectF(r.left() + 10, 0, 20, kHeight);
    return QRectF(r.left() + 10, 0, QFontMetrics(tabFont(index == m_shown)).horizontalAdvance(labelOf(key)), kHeight);
}

QRectF HomeTabStrip::indicatorRect() const
{
    const QRectF to = labelRect(m_current);
    if (to.isNull())
        return {};
    // Left edge and width are interpolated separately: from left 20, width 30 to left 80, width
    // 50, halfway is left 50, width 40. If the tab it leaves has no rectangle, the indicator
    // stands on the target.
    const QRectF from = m_t < 1 ? labelRect(m_from) : to;
    const QRectF base = from.isNull() ? to : from;
    const double left = base.left() + (to.left() - base.left()) * m_t;
    const double width = base.width() + (to.width() - base.width()) * m_t;
    return QRectF(left - m_offset, kHeight - 2.5, width, 2.5);
}

// Fixed keys are tried before folders. A folder key whose folder is no longer in the store gets an
// empty label.
QString HomeTabStrip::labelOf(const QString &key) const
{
    if (key == QLatin1String("all"))
        return m_settings ? m_settings->allLabel() : QStringLiteral("All");
    if (key == QLatin1String("new"))
        return {};
    if (const auto tab = homeTabOfKey(key))
        return m_settings ? m_settings->labelOf(*tab) : defaultLabelOf(*tab);
    for (const ChatFolder &folder : m_store.folders())
        if (kFolderPrefix + QString::number(folder.id) == key)
            return folder.name;
    return {};
}

QRect HomeTabStrip::tabRect(int index) const
{
    const QRect r = m_rects.value(index);
    return r.isNull() ? r : r.translated(-m_offset, 0);
}

void HomeTabStrip::scrollTo(int offset)
{
    // right() is one less than the true edge, hence the + 1; the 4 is room after the last tab.
    // Tabs ending at 500 in a strip 400 wide scroll by at most 104, and a row that fits stays at
    // 0.
    const int content = m_rects.isEmpty() ? 0 : m_rects.last().right() + 1 + 4;
    const int most = std::max(0, content - width());
    offset = std::clamp(offset, 0, most);
    if (offset == m_offset)
        return;
    m_offset = offset;
    update();
}

void HomeTabStrip::keepCurrentInView()
{
    const QRect current = m_rects.value(m_current);
    // Even with no current tab, or with one already in view, scrollTo() is called with the old
    // offset: the row or the strip may have changed width, and the offset must be clamped again.
    if (current.isNull())
        return scrollTo(m_offset);
    if (current.left() - m_offset < 0)
        scrollTo(current.left() - 10);
    else if (current.right() + 1 - m_offset > width())
        scrollTo(current.right() + 1 + 10 - width());
    else
        scrollTo(m_offset);
}

void HomeTabStrip::resizeEvent(QResizeEvent *) { keepCurrentInView(); }

void HomeTabStrip::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // A sideways delta wins over a vertical one. A delta of 120 moves the row by 60, towards its
    // start when positive.
    scrollTo(m_offset - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
}

void HomeTabStrip::placeFolders()
{
    QList<UnreadPlace> places;
    QStringList keys;
    // Places and keys are appended in step, so a place's index is also its key's index in
    // m_countKeys; countOf() depends on that.
    for (HomeTab tab : allHomeTabs()) {
        places.append({keyOf(tab), std::nullopt});
        keys.append(keyOf(tab));
    }
    for (const ChatFolder &folder : m_store.folders()) {
        places.append({std::nullopt, folder});
        keys.append(kFolderPrefix + QString::number(folder.id));
    }
    // m_counted tells the first call apart from an unchanged list, as a store without folders
    // equals the initial empty list.
    if (m_counted && m_countedFolders == m_store.folders())
        return; // the same folders: nothing to count again
    m_counted = true;
    m_countedFolders = m_store.folders();
    // Set before setPlaces(), so a recount signalled from inside that call finds the new keys.
    m_countKeys = keys;
    m_counts->setPlaces(places);
}

// Looks up by key, not by tab position: the counted places are all home tabs and folders, while
// m_keys holds what setTabs() was given.
int HomeTabStrip::countOf(const QString &key) const { return int(m_counts->count(int(m_countKeys.indexOf(key)))); }

void HomeTabStrip::recounted()
{
    ++m_recounts;
    relayout();
}

void HomeTabStrip::relayout()
{
    m_rects.clear();
    int x = 10;
    for (int i = 0; i < m_keys.size(); ++i) {
        const QString &key = m_keys.at(i);
        int w = 0;
        if (key == QLatin1String("new")) {
            w = 20 + 20;
        } else {
            // Padding of 10 on both sides, then 5 and the badge: a label 40 wide with an 18 wide
            // badge makes a tab of 83. paintEvent() repeats these distances, so change both
            // together.
            w = QFontMetrics(tabFont(i == m_shown)).horizontalAdvance(labelOf(key)) + 20;
            if (const int count = countOf(key); count > 0 && key != QLatin1String("all"))
                w += 5 + badgeWidth(count);
        }
        m_rects.append(QRect(x, 0, w, kHeight));
        x += w;
    }
    setMinimumWidth(0);
    keepCurrentInView();
    update();
}

void HomeTabStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ChatsPalette &palette = ChatsPalette::of(this);
    painter.fillRect(rect(), palette.bar);
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette.line);
    painter.translate(-m_offset, 0);
    for (int i = 0; i < m_keys.size() && i < m_rects.size(); ++i) {
        const QString &key = m_keys.at(i);
        const QRect r = m_rects.at(i);
        const bool current = i == m_shown;
        if (key == QLatin1String("new")) {
            ui::drawIcon(painter, r, QStringLiteral("create_new_folder"), current ? palette.accent : palette.tabText, 20);
            continue;
        }
        const QString label = labelOf(key);
        const QFont font = tabFont(current);
        const int labelWidth = QFontMetrics(font).horizontalAdvance(label);
        painter.setFont(font);
        painter.setPen(current ? palette.accent : palette.tabText);
        const QRect text(r.left() + 10, 0, labelWidth, kHeight);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, label);
        const int count = key == QLatin1String("all") ? 0 : countOf(key);
        if (count > 0) {
            // right() lies one short of the edge, so + 6 leaves the gap of 5 that relayout()
            // reserved.
            const QRectF box(text.right() + 6, (kHeight - 18) / 2.0, badgeWidth(count), 18);
            painter.setPen(Qt::NoPen);
            painter.setBrush(mixed(palette.tabBadge, palette.accent, badgeAccent(i)));
            painter.drawRoundedRect(box, 9, 9);
            painter.setFont(badgeFont());
            painter.setPen(current || !palette.dark ? QColor(Qt::white) : palette.title);
            painter.drawText(box, Qt::AlignCenter, countText(count));
        }
    }
    // indicatorRect() has already taken the scroll off; with the translation still on it would be
    // taken off twice.
    painter.resetTransform();
    // The indicator: its two top corners rounded, flat on the strip's bottom edge.
    const QRectF line = indicatorRect();
    if (!line.isNull()) {
        painter.save();
        // The shape is drawn at twice the indicator's height and the clip cuts its lower half
        // away, rounded bottom corners included.
        painter.setClipRect(line);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.accent);
        painter.drawRoundedRect(line.adjusted(0, 0, 0, 2.5), 2.5, 2.5);
        painter.restore();
    }
}

// Answers -1 in the margin before the first tab and past the last one.
int HomeTabStrip::indexAt(QPoint pos) const
{
    for (int i = 0; i < m_rects.size(); ++i)
        if (m_rects.at(i).contains(pos + QPoint(m_offset, 0)))
            return i;
    return -1;
}

HeldTab HomeTabStrip::heldTab(int index) const
{
    HeldTab held;
    const QString key = m_keys.value(index);
    ui::Navigator *navigator = ui::Navigator::rootOf(this);
    // A default HeldTab, recognised by its empty key, means there is nothing to hold. A negative
    // index ends here too, because value() gives an empty key for it.
    if (key.isEmpty() || key == QLatin1String("new") || !navigator || index >= m_rects.size())
        return held;
    held.key = key;
    held.label = labelOf(key);
    const QRect tab = tabRect(index);
    held.rect = QRectF(navigator->mapFromGlobal(mapToGlobal(tab.topLeft())), tab.size());
    held.stripBottom = navigator->mapFromGlobal(mapToGlobal(QPoint(0, height()))).y();
    held.count = key == QLatin1String("all") ? 0 : countOf(key);
    if (key.startsWith(kFolderPrefix))
        for (const ChatFolder &folder : m_store.folders())
            if (kFolderPrefix + QString::number(folder.id) == key)
                held.folder = folder;
    return held;
}

void HomeTabStrip::hold()
{
    const int index = m_pressedIndex;
    const QString key = m_keys.value(index);
    // Leaves m_held false, so a long press on the folder-managing tab still chooses it on release.
    if (key.isEmpty() || key == QLatin1String("new") || !isVisible())
        return;
    const HeldTab held = heldTab(index);
    if (held.key.isEmpty())
        return; // not laid out over a navigator yet
    m_held = true;
    if (onHold)
        onHold(held);
}

void HomeTabStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A hold whose release never reached the strip would otherwise swallow this click.
    m_held = false;
    m_pressAt = event->position().toPoint();
    m_pressedIndex = indexAt(m_pressAt);
    if (m_pressedIndex >= 0)
        m_holdTimer.start();
}

void HomeTabStrip::mouseMoveEvent(QMouseEvent *event)
{
    // Distance is across plus down, so 5 and 4 make 9 and cancel the hold. The release can still
    // choose a tab.
    if (m_holdTimer.isActive() && (event->position().toPoint() - m_pressAt).manhattanLength() > 8)
        m_holdTimer.stop();
    QWidget::mouseMoveEvent(event);
}

void HomeTabStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_holdTimer.stop();
    // Reads and clears the flag in one step: this release ends the hold, and the next one may
    // choose again.
    if (std::exchange(m_held, false))
        return;
    const int index = indexAt(event->position().toPoint());
    if (index >= 0 && onChoose)
        onChoose(index);
}

} // namespace quillmar::home
