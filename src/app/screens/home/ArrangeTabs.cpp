/*
 * Lets the user reorder the home tabs and folders by dragging, and hide tabs with switches, under
 * a live preview of the strip. ArrangeSheet turns the settings and the store's folders into rows
 * and a preview, and ArrangeList handles the dragging and reports a drop by its two indexes. The
 * sheet then writes the new order to the settings and sends a changed folder order to the store;
 * their signals bring it back to rebuild(). Row motion is stored by object name, not by widget, so
 * it outlives the rows that a rebuild replaces.
 */
#include "screens/home/ArrangeTabs.h"

#include "api/FailureText.h"
#include "models/ChatFolder.h"
#include "platform/Haptics.h"
#include "platform/ReduceMotion.h"
#include "screens/home/ChatsPalette.h"
#include "screens/home/HomeActions.h"
#include "state/ChatStore.h"
#include "state/HomeTab.h"
#include "state/HomeTabs.h"
#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Text.h"
#include "ui/Toggles.h"
#include "util/Detached.h"
#include "widgets/TopNotice.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quillmar::home {

namespace {

// A folder's key in the strip order is this prefix and its id, so folder 12 is "folder-12".
const QString kFolderPrefix = QStringLiteral("folder-");

// Blends each channel linearly, alpha included: t = 0 gives a, t = 1 gives b.
QColor mixed(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Milliseconds of a monotonic clock, so changing the system time can't make an animation jump. The
// origin is arbitrary; only differences mean anything.
qint64 steadyNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString kindIcon(HomeTab tab)
{
    switch (tab) {
    case HomeTab::User: return QStringLiteral("person_outline");
    case HomeTab::Channel: return QStringLiteral("campaign");
    case HomeTab::Group: return QStringLiteral("groups");
    case HomeTab::Bot: return QStringLiteral("smart_toy");
    }
    // Reached only by a value outside the cases above; without a default branch a compiler can
    // warn when a new tab isn't handled.
    return {};
}

// One row: the grip, the kind's or folder's icon in a tinted circle, the label, then the switch
// (a kind) or the chat count (a folder). A switched-off kind is drawn faded.
class ArrangeRow : public QWidget {
public:
    // The optional has three meanings: empty for a folder, which gets no switch, and true or false
    // for a tab that is shown or hidden. A hidden tab starts fully faded; the list then sets the
    // fade from its stored motion.
    ArrangeRow(QString key, QString icon, QString label, std::optional<bool> shown, QString detail, QWidget *parent)
        : QWidget(parent), m_icon(std::move(icon)), m_label(std::move(label)), m_detail(std::move(detail)),
          m_off(shown && !*shown), m_offFade(m_off ? 1 : 0)
    {
        setObjectName(QStringLiteral("arrange-") + key);
        setAccessibleName(m_label);
        setFixedHeight(ArrangeList::kRowHeight);
        if (shown) {
            m_switch = new ui::Switch(this);
            m_switch->setObjectName(QStringLiteral("arrange-show-") + key);
            m_switch->setAccessibleName(m_label);
            // Set before the sheet connects to the switch, so the starting state isn't mistaken
            // for a tap by the user.
            m_switch->setChecked(*shown);
        }
    }

    ui::Switch *toggle() const { return m_switch; }
    bool off() const { return m_off; }
    // How far the row has faded to its switched-off look (0 shown, 1 off).
    void setOffFade(double fade)
    {
        // The list calls this for all rows on each animation frame; rows whose value stays the
        // same aren't repainted.
        if (fade == m_offFade)
            return;
        m_offFade = fade;
        update();
    }
    // How far the row is lifted off the list: 0 resting, 1 at the full elevation.
    void setLift(double lift)
    {
        if (lift == m_lift)
            return;
        m_lift = lift;
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (m_switch) {
            const QSize size = m_switch->sizeHint();
            m_switch->setGeometry(width() - size.width() - 4, (height() - size.height()) / 2, size.width(), size.height());
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ChatsPalette &palette = ChatsPalette::of(this);
        // At rest the row paints no background of its own. When lifted it needs an opaque one, as
        // it passes over other rows, and the shadow grows with the lift.
        if (m_lift > 0) {
            ui::paintSoftShadow(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 14,
                                ArrangeList::kLiftElevation * m_lift, 0.25);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ui::schemeOf(this).surface);
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 14, 14);
        }
        ui::drawIcon(painter, QRectF(0, 0, ArrangeList::kHandleWidth - 12, height()), QStringLiteral("drag_indicator"),
                     palette.meta, 22);
        const QRectF circle(ArrangeList::kHandleWidth, (height() - 38) / 2.0, 38, 38);
        QColor fill = palette.accent;
        fill.setAlphaF(palette.dark ? 0.18 : 0.10);
        // Fully off gives 1 - 0.55 = 0.45 for the circle and icon. The opacity is put back to 1
        // afterwards, since the label fades by mixing its colour instead.
        painter.setOpacity(1 - 0.55 * m_offFade);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        ui::drawIcon(painter, circle, m_icon, palette.accent, 21);
        painter.setOpacity(1);
        const double left = circle.right() + 14;
        // The row is laid out from the right: the switch or the chat count takes its width first,
        // and the label is elided into what remains.
        double right = width() - 8;
        if (m_switch)
            right = m_switch->x() - 8;
        QFont detail;
        detail.setPixelSize(14);
        if (!m_detail.isEmpty()) {
            const double w = QFontMetricsF(detail).horizontalAdvance(m_detail);
            painter.setFont(detail);
            painter.setPen(palette.subtitle);
            painter.drawText(QRectF(right - w, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter, m_detail);
            right -= w + 8;
        }
        QFont label;
        label.setPixelSize(17);
        label.setWeight(QFont::DemiBold);
        painter.setFont(label);
        painter.setPen(mixed(palette.title, palette.subtitle, m_offFade));
        painter.drawText(QRectF(left, 0, right - left, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(label).elidedText(m_label, Qt::ElideRight, right - left));
    }

private:
    QString m_icon, m_label, m_detail;
    bool m_off = false;
    double m_offFade = 0;
    double m_lift = 0;
    ui::Switch *m_switch = nullptr;
};

// The strip as it will look: "All" with its bar, then the shown tabs' labels, clipped at the box.
// When the labels change, the row's width glides to its new width (220 ms, ease-out cubic),
// anchored at the left: a label that came is uncovered, one that went is covered up.
class TabsPreview : public QWidget {
public:
    static constexpr int kResizeMs = 220;

    explicit TabsPreview(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("arrange-preview"));
        // Top margin, label, gap, bar and bottom margin: 55 px in all, the same height the sheet
        // gives the box around it.
        setFixedHeight(10 + 24 + 8 + 3 + 10);
        m_frames.setInterval(16);
        connect(&m_frames, &QTimer::timeout, this, [this] {
            // The timer stops itself once the width has arrived; the update after it still runs,
            // so the final width is painted.
            if (!m_width.running(m_clock()))
                m_frames.stop();
            update();
        });
    }

    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    void setLabels(QString all, QStringList labels)
    {
        // m_set tells "never filled" from "filled with empty labels", so the first call always
        // gets through, and it jumps to its width instead of growing from nothing.
        if (all == m_all && labels == m_labels && m_set)
            return;
        m_all = std::move(all);
        m_labels = std::move(labels);
        const double width = rowWidth();
        if (!m_set || motionReduced()) {
            m_width.jump(width);
        } else {
            m_width.moveTo(width, m_clock(), kResizeMs, theme::motion::easeOutCubic());
            m_frames.start();
        }
        m_set = true;
        update();
    }

    // The row's width now and the width it is going to.
    double rowWidthNow() const { return m_width.at(m_clock()); }
    double rowWidthTarget() const { return m_width.target(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ChatsPalette &palette = ChatsPalette::of(this);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(palette.line, 1));
        painter.setBrush(palette.bar);
        painter.drawRoundedRect(box, 14, 14);
        const QRectF row(14, 0, rowWidthNow(), height());
        // The labels are drawn at their final places from the start; just this clip moves. It is
        // cut to the box as well, so a strip that is too long ends at the right margin.
        painter.setClipRect(box.adjusted(14, 0, -14, 0).intersected(row));
        double x = 14;
        for (int i = 0; i <= m_labels.size(); ++i) {
            const bool first = i == 0;
            const QString text = first ? m_all : m_labels.at(i - 1);
            const QFont font = labelFont(first);
            const double w = QFontMetricsF(font).horizontalAdvance(text);
            painter.setFont(font);
            painter.setPen(first ? palette.accent : palette.tabText);
            painter.drawText(QRectF(x, 10, w + 1, 24), Qt::AlignLeft | Qt::AlignVCenter, text);
            if (first) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(palette.accent);
                painter.drawRoundedRect(QRectF(x, 10 + 24 + 8, 22, 2.5), 2, 2);
            }
            // The 18 px gap must match the one in rowWidth(), or the clip would cut the last label
            // or leave the strip too wide.
            x += w + 18;
        }
    }

private:
    static QFont labelFont(bool first)
    {
        QFont font;
        font.setPixelSize(15);
        font.setWeight(first ? QFont::Bold : QFont::Medium);
        return font;
    }
    double rowWidth() const
    {
        double width = 0;
        // Measures with the same fonts as paintEvent(), the bold one for the first label. Labels
        // of 20 and 60 px give 38 + 78 = 116.
        for (int i = 0; i <= m_labels.size(); ++i)
            width += QFontMetricsF(labelFont(i == 0)).horizontalAdvance(i == 0 ? m_all : m_labels.at(i - 1)) + 18;
        return width;
    }

    QString m_all;
    QStringList m_labels;
    bool m_set = false;
    ui::Tween m_width;
    std::function<qint64()> m_clock = steadyNow;
    QTimer m_frames;
};

} // namespace

QString arrangeHint(bool folders)
{
    return folders ? QStringLiteral("Drag your tabs and folders into the order you want. Switch off the tabs you don't need.")
                   : QStringLiteral("Drag to change the order. Switch off the ones you don't need.");
}

// Moves one key, with "to" meaning its index in the finished list: moving 0 to 2 in a, b, c, d
// gives b, c, a, d. An invalid "from" returns the keys unchanged.
QStringList movedKey(QStringList keys, int from, int to)
{
    if (from < 0 || from >= keys.size())
        return keys;
    const QString key = keys.takeAt(from);
    // The size is read after the key was taken out, so a "to" that is too large puts the key at
    // the end.
    keys.insert(std::clamp(to, 0, int(keys.size())), key);
    return keys;
}

// Picks the folders out of the mixed keys in their new order. The keys user, folder-2, channel,
// folder-1 with folders 1, 2 give 2, 1. Moving a tab past a folder leaves the folders' own order
// alone and gives nullopt, so the caller has nothing to send.
std::optional<QList<ChatFolder>> folderOrderAfter(const QStringList &keys, const QList<ChatFolder> &folders)
{
    QList<ChatFolder> order;
    for (const QString &key : keys) {
        if (!key.startsWith(kFolderPrefix))
            continue;
        const qint64 id = key.mid(kFolderPrefix.size()).toLongLong();
        for (const ChatFolder &folder : folders)
            if (folder.id == id)
                order.append(folder);
    }
    bool same = order.size() == folders.size();
    // The size test comes first through "same", so the index is valid in both lists.
    for (qsizetype i = 0; same && i < order.size(); ++i)
        same = order.at(i).id == folders.at(i).id;
    if (same)
        return std::nullopt;
    return order;
}

// ---- the list ---------------------------------------------------------------------------------

ArrangeList::ArrangeList(QWidget *parent) : QWidget(parent), m_clock(steadyNow)
{
    setObjectName(QStringLiteral("arrange-rows"));
    m_hold.setSingleShot(true);
    // Pressing a row outside its grip for half a second starts a drag; the grip doesn't need the
    // wait.
    m_hold.setInterval(500);
    connect(&m_hold, &QTimer::timeout, this, &ArrangeList::startDrag);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &ArrangeList::follow);
}

// An empty function restores the real clock, so m_clock can be called without a test.
void ArrangeList::setClock(std::function<qint64()> clock) { m_clock = clock ? std::move(clock) : steadyNow; }

void ArrangeList::setRows(QList<QWidget *> rows)
{
    // Old rows go at once from view and from lookups by name; they are deleted later because one
    // of them may be delivering the event that rebuilt the list. A new row of the same key takes
    // over the old one's motion (the rows are rebuilt right after a drop, while one settles).
    QSet<QString> names;
    // The object names serve as the keys of m_motion, so rows need distinct names that stay the
    // same from one rebuild to the next.
    for (QWidget *row : std::as_const(rows))
        names.insert(row->objectName());
    // Motion of a row that is gone is dropped; a row that comes back later under the same name
    // starts afresh. erase() returns the next entry, which keeps the iterator valid.
    for (auto it = m_motion.begin(); it != m_motion.end();)
        it = names.contains(it.key()) ? std::next(it) : m_motion.erase(it);
    for (QWidget *row : std::as_const(m_rows)) {
        row->removeEventFilter(this);
        row->hide();
        row->setObjectName(QString());
        for (QWidget *child : row->findChildren<QWidget *>())
            child->setObjectName(QString());
        row->deleteLater();
    }
    m_rows = std::move(rows);
    // Both are indexes into the old rows. A hold timer still running finds m_pressed at -1 and
    // starts no drag.
    m_pressed = m_dragged = -1;
    const qint64 now = m_clock();
    for (QWidget *row : std::as_const(m_rows)) {
        row->setParent(this);
        row->installEventFilter(this);
        row->show();
        RowMotion &motion = motionOf(row);
        // The parameter is a list of plain widgets, but they must be ArrangeRow objects: this cast
        // and those in follow() don't check.
        const bool off = static_cast<ArrangeRow *>(row)->off();
        if (!motion.wasOff || motionReduced())
            motion.off.jump(off ? 1 : 0);
        else
            motion.off.moveTo(off ? 1 : 0, now, kOffFadeMs, QEasingCurve::Linear);
        // The next rebuild reads this when it chooses between a jump and a fade.
        motion.wasOff = off;
    }
    setFixedHeight(int(m_rows.size()) * kRowHeight);
    place();
    updateGeometry();
}

QSize ArrangeList::sizeHint() const { return {320, int(m_rows.size()) * kRowHeight}; }

void ArrangeList::resizeEvent(QResizeEvent *) { place(); }

// The slot nearest to the dragged row's top edge: at 1.4 row heights it is 1, at 1.6 it is 2. The
// inner max keeps the clamp's range valid when the list is empty.
int ArrangeList::target() const
{
    return std::clamp(int(std::lround(m_dragY / kRowHeight)), 0, std::max(int(m_rows.size()) - 1, 0));
}

// Creates an empty entry for a name not seen before, so callers get a motion in every case. The
// two lookups below search without creating one.
ArrangeList::RowMotion &ArrangeList::motionOf(const QWidget *row) { return m_motion[row->objectName()]; }

// Takes the key without the "arrange-" prefix that the row's object name carries; an unknown key
// counts as not faded.
double ArrangeList::offFadeOf(const QString &key) const
{
    const auto it = m_motion.constFind(QStringLiteral("arrange-") + key);
    return it == m_motion.cend() ? 0 : it->off.at(m_clock());
}

double ArrangeList::elevationOf(const QString &key) const
{
    const auto it = m_motion.constFind(QStringLiteral("arrange-") + key);
    return it == m_motion.cend() ? 0 : kLiftElevation * it->lift.at(m_clock());
}

// Gives each row its target, then lets follow() apply it. During a drag the other rows close up
// and leave the target slot free: with row 0 of four held over slot 2, rows 1 and 2 go to slots 0
// and 1, and row 3 stays in slot 3.
void ArrangeList::place()
{
    // Where each row is going; the dragged one is under the pointer.
    const qint64 now = m_clock();
    const bool reduced = motionReduced();
    const int to = m_dragged >= 0 ? target() : -1;
    int slot = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        RowMotion &motion = motionOf(m_rows.at(i));
        if (i == m_dragged) {
            // Jumps instead of gliding, so the row doesn't lag behind the pointer.
            motion.y.jump(m_dragY);
            motion.placed = true;
            continue;
        }
        if (slot == to)
            ++slot;
        const double y = slot * kRowHeight;
        // A row that has no position yet appears in its place at once instead of sliding in from
        // the top.
        if (!motion.placed || reduced)
            motion.y.jump(y);
        else
            motion.y.moveTo(y, now, kGlideMs, theme::motion::easeInOutCubic());
        motion.placed = true;
        ++slot;
    }
    follow();
}

// Applies the motions as they stand now. It runs from place() and on each timer tick, and keeps
// the timer going only while some row is still moving, lifting or fading.
void ArrangeList::follow()
{
    const qint64 now = m_clock();
    bool moving = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        QWidget *row = m_rows.at(i);
        const RowMotion &motion = motionOf(row);
        row->setGeometry(0, int(std::lround(motion.y.at(now))), width(), kRowHeight);
        static_cast<ArrangeRow *>(row)->setLift(motion.lift.at(now));
        static_cast<ArrangeRow *>(row)->setOffFade(motion.off.at(now));
        // A dropped row also stays above its neighbours until its lift has run down to 0.
        if (motion.lift.at(now) > 0)
            row->raise();
        moving = moving || motion.y.running(now) || motion.lift.running(now) || motion.off.running(now);
    }
    if (moving)
        m_frames.start();
    else
        m_frames.stop();
}

// Called directly for a press on the grip, or by the hold timer for a press elsewhere on the row.
void ArrangeList::startDrag()
{
    if (m_pressed < 0)
        return;
    m_dragged = m_pressed;
    // The drag starts from the row's own slot, so the row doesn't move until the pointer does.
    m_dragY = m_dragged * kRowHeight;
    motionOf(m_rows.at(m_dragged)).lift.moveTo(1, m_clock(), motionReduced() ? 0 : kLiftMs, theme::motion::easeOut());
    place();
}

// Watches the rows' mouse events on behalf of the list. A press picks the row, a move drags it or
// cancels the hold, and a release drops it. Events it doesn't use go on to the row.
bool ArrangeList::eventFilter(QObject *watched, QEvent *event)
{
    const int index = int(m_rows.indexOf(static_cast<QWidget *>(watched)));
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_pressed = index;
        // Measured in the list's coordinates, because the row itself moves during the drag and a
        // position relative to it would shift along.
        m_pressY = mapFromGlobal(mouse->globalPosition()).y();
        if (mouse->position().x() < kHandleWidth)
            startDrag();
        else
            m_hold.start();
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const double y = mapFromGlobal(mouse->globalPosition()).y();
        if (m_dragged < 0) {
            // More than 8 px of movement before the hold is over means the user isn't holding
            // still: 9 px cancels the drag to come, 8 px doesn't.
            if (std::abs(y - m_pressY) > 8)
                m_hold.stop();
            break;
        }
        // The starting slot plus the pointer's distance since the press, kept between the first
        // and the last slot. With four rows the limit is three row heights.
        m_dragY = std::clamp(m_dragged * kRowHeight + (y - m_pressY), 0.0, double((m_rows.size() - 1) * kRowHeight));
        place();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        m_hold.stop();
        m_pressed = -1;
        if (m_dragged < 0)
            break;
        // Cleared before place(), which would otherwise still treat the row as held. target()
        // works after this, as it reads m_dragY.
        const int from = std::exchange(m_dragged, -1);
        const int to = target();
        // The row settles from under the pointer into its place and comes down.
        RowMotion &motion = motionOf(m_rows.at(from));
        const qint64 now = m_clock();
        const int ms = motionReduced() ? 0 : kLiftMs;
        motion.lift.moveTo(0, now, ms, theme::motion::easeOut());
        motion.y.moveTo(to * kRowHeight, now, ms, theme::motion::easeOut());
        // The rows take their new order before place() hands out slots, so the dropped row's slot
        // is the one it is already settling into.
        m_rows.move(from, to);
        place();
        // Comes last: the receiver may rebuild the list, after which the motion reference and the
        // old indexes must not be used.
        emit dropped(from, to);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the sheet --------------------------------------------------------------------------------

ArrangeSheet::ArrangeSheet(HomeTabs &settings, ChatStore *store, QWidget *notices, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_store(store), m_notices(notices)
{
    setObjectName(QStringLiteral("arrange-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 16);
    column->setSpacing(0);
    auto *title = new ui::Text(QStringLiteral("Arrange tabs"), ui::Text::Role::headlineSmall, this);
    title->setWeight(700);
    column->addWidget(title);
    column->addSpacing(4);
    auto *hint = new ui::Text(QString(), ui::Text::Role::bodyMedium, this);
    hint->setMaxLines(0);
    hint->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_hint = hint;
    column->addWidget(hint);
    column->addSpacing(16);
    m_preview = new QWidget(this);
    m_preview->setFixedHeight(55);
    auto *previewBox = new QVBoxLayout(m_preview);
    previewBox->setContentsMargins(0, 0, 0, 0);
    m_previewRow = new TabsPreview(m_preview);
    previewBox->addWidget(m_previewRow);
    column->addWidget(m_preview);
    column->addSpacing(14);
    m_list = new ArrangeList(this);
    connect(m_list, &ArrangeList::dropped, this, &ArrangeSheet::drop);
    column->addWidget(m_list);
    column->addSpacing(18);
    auto *done = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("arrange-done"));
    done->setFixedHeight(50);
    connect(done, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(this))
                route->pop();
    });
    column->addWidget(done);
    column->addSpacing(4);
    auto *reset = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Reset to default"), this);
    reset->setObjectName(QStringLiteral("arrange-reset"));
    connect(reset, &ui::Control::clicked, this, [this] {
        // With the default order and switches already in force there is nothing to write.
        if (!m_settings.tabsAsDefault())
            m_settings.resetTabs();
    });
    m_reset = reset;
    column->addWidget(reset, 0, Qt::AlignHCenter);

    // Switches, drops and the reset just change the settings; this signal brings the result back
    // into the rows and the preview.
    connect(&settings, &HomeTabs::tabsChanged, this, &ArrangeSheet::rebuild);
    // The store is optional. Without one the sheet arranges the tabs alone, and rebuild() works
    // with an empty folder list.
    if (store)
        connect(store, &ChatStore::foldersChanged, this, &ArrangeSheet::rebuild);
    rebuild();
}

void ArrangeSheet::rebuild()
{
    // Replacing the rows in the middle of a drag would reset the drag and take the held row away
    // from under the pointer.
    if (m_list->dragging())
        return; // the drop rebuilds
    const QList<ChatFolder> folders = m_store ? m_store->folders() : QList<ChatFolder>();
    QList<qint64> ids;
    for (const ChatFolder &folder : folders)
        ids.append(folder.id);
    // The rows include the hidden tabs, so they can be switched on again, while the preview uses
    // the visible ones. m_rows is kept because drop() translates the list's indexes into keys with
    // it.
    m_rows = m_settings.stripOrder(m_settings.availableTabs(), ids);
    const QStringList shown = m_settings.stripOrder(m_settings.visibleTabs(), ids);

    // Returns a pointer into the local folder list, valid only during this call, or null when no
    // folder has that key.
    auto folderOf = [&](const QString &key) -> const ChatFolder * {
        for (const ChatFolder &folder : folders)
            if (kFolderPrefix + QString::number(folder.id) == key)
                return &folder;
        return nullptr;
    };
    m_previewLabels.clear();
    for (const QString &key : shown) {
        if (const auto tab = homeTabOfKey(key))
            m_previewLabels.append(m_settings.labelOf(*tab));
        else if (const ChatFolder *folder = folderOf(key))
            m_previewLabels.append(folder->name);
    }
    static_cast<ui::Text *>(m_hint)->setText(arrangeHint(!folders.isEmpty()));
    static_cast<TabsPreview *>(m_previewRow)->setLabels(m_settings.allLabel(), m_previewLabels);

    QList<QWidget *> rows;
    for (const QString &key : std::as_const(m_rows)) {
        if (const auto tab = homeTabOfKey(key)) {
            auto *row = new ArrangeRow(key, kindIcon(*tab), m_settings.labelOf(*tab), !m_settings.isTabHidden(*tab), {}, nullptr);
            // A copy for the handler, which runs long after the loop's own variable is gone.
            const HomeTab kind = *tab;
            connect(row->toggle(), &ui::Checkable::toggled, this, [this, kind](bool on) {
                haptics().selectionClick();
                // The switch says "shown" while the setting says "hidden", hence the negation.
                m_settings.setTabHidden(kind, !on);
            });
            rows.append(row);
        } else if (const ChatFolder *folder = folderOf(key)) {
            rows.append(new ArrangeRow(key, QStringLiteral("folder"), folder->name, std::nullopt,
                                       manyChats(folder->chatIds.size()), nullptr));
        }
    }
    m_list->setRows(rows);
    m_reset->setEnabled(!m_settings.tabsAsDefault());
}

void ArrangeSheet::setClock(std::function<qint64()> clock)
{
    // The list gets a copy because the function is moved into the preview next. The preview has no
    // fallback of its own, so an empty function is replaced here.
    m_list->setClock(clock);
    static_cast<TabsPreview *>(m_previewRow)->setClock(clock ? std::move(clock) : std::function<qint64()>(steadyNow));
}

double ArrangeSheet::previewWidth() const { return static_cast<TabsPreview *>(m_previewRow)->rowWidthNow(); }

double ArrangeSheet::previewTargetWidth() const { return static_cast<TabsPreview *>(m_previewRow)->rowWidthTarget(); }

// Stores the new strip order first, then sends the folders' order if there is a store and the move
// changed it.
void ArrangeSheet::drop(int from, int to)
{
    // A separate list, still needed after setStripOrder(), whose change signal may run rebuild()
    // and replace m_rows.
    const QStringList keys = movedKey(m_rows, from, to);
    haptics().selectionClick();
    m_settings.setStripOrder(keys);
    if (!m_store)
        return;
    if (std::optional<QList<ChatFolder>> order = folderOrderAfter(keys, m_store->folders()))
        startDetached(sendFolderOrder(std::move(*order)), QStringLiteral("arrange tabs"));
}

// Saves the order in the background and speaks up only on failure. drop() calls it only when there
// is a store, so m_store isn't tested here.
QCoro::Task<> ArrangeSheet::sendFolderOrder(QList<ChatFolder> order)
{
    QPointer<ArrangeSheet> self(this);
    // Copied before the wait: the sheet may be closed by the time the answer comes, and the notice
    // can still be shown on this widget if it exists.
    QPointer<QWidget> notices = m_notices;
    bool failed = false;
    try {
        co_await m_store->saveFolders(std::move(order));
    } catch (...) {
        failed = true;
    }
    if (!failed)
        co_return;
    const QString text = unreachedFailureText(QStringLiteral("move the folder"));
    // The sheet and the notice widget are tested separately, as either can outlive the other.
    if (self)
        self->m_lastNotice = text;
    if (notices)
        widgets::say(notices, text);
}

// Completes when the sheet has closed, or at once when the context has no navigator. The context
// also serves as the place for notices, since it can outlast the sheet.
QCoro::Task<> showArrangeTabsSheet(QWidget *context, HomeTabs &settings, ChatStore *store)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return;
    auto *sheet = new ArrangeSheet(settings, store, context);
    ui::RouteResult result = ui::showBottomSheet(*navigator, sheet);
    co_await result;
}

} // namespace quillmar::home
