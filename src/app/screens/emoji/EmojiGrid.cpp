/*
 * Paints and drives the emoji picker. relayout() turns the loaded groups, the recents copy, the
 * search text and the widget's size into sections, results, columns and offsets. The body reads
 * those values to paint, to hit-test and to set its scroll range, so they must be current before
 * updateRange() runs. Taps and held presses travel from the body to pick() or offerTones(), and a
 * chosen tone comes back through pick() as well. Tabs and scrolling share m_section: a tab tap
 * sets it and glides the list, while a scroll by the user sets it from the offsets.
 */
#include "screens/emoji/EmojiGrid.h"

#include "platform/Haptics.h"
#include "state/EmojiRecents.h"
#include "theme/Theme.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/Route.h"
#include "ui/ScrollBars.h"
#include "ui/SearchLine.h"
#include "ui/Tooltip.h"
#include "ui/WheelGlide.h"
#include "util/Detached.h"

#include <QAction>
#include <QCache>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QCoro/QCoroFuture>

#include <cmath>

namespace quillmar::emoji {

namespace {

const theme::Theme &current() { return theme::CurrentTheme::instance().theme(); }

theme::TextStyle glyphStyle(double size)
{
    theme::TextStyle style;
    style.families = theme::fonts::textFamilies();
    style.size = size;
    style.lineHeight = 1.1;
    style.color = Qt::black;
    return style;
}

} // namespace

// The reference points into the cache and holds only until a later insert evicts that picture, so
// draw it at once and don't keep it. Cell and ratio are part of the key in hundredths: a 43.5 px
// cell at ratio 1.5 gives "|4350|150" after the text, so a new width or screen gets its own
// picture.
const QPixmap &emojiPicture(const QString &text, double cell, double dpr)
{
    static QCache<QString, QPixmap> pictures(4000);
    const QString key = text + QLatin1Char('|') + QString::number(qRound(cell * 100)) + QLatin1Char('|') +
                        QString::number(qRound(dpr * 100));
    if (QPixmap *hit = pictures.object(key))
        return *hit;
    // Rounded up so a fractional cell keeps its last pixel row: 43.5 × 1.5 = 65.25 becomes 66. The
    // minimum of 1 avoids a null pixmap, which could not be painted on.
    const int side = std::max(1, int(std::ceil(cell * dpr)));
    auto *picture = new QPixmap(side, side);
    // Set before the painter opens, so that the drawing below works in logical pixels.
    picture->setDevicePixelRatio(dpr);
    picture->fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the cache.
        QPainter painter(picture);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        ui::drawText(painter, QRectF(0, 0, cell, cell), glyphStyle(0.62 * cell), text, Qt::AlignCenter);
    }
    // The cache owns the picture from here. Each entry costs 1 of 4000, so the new one fits and
    // the lookup after it finds it.
    pictures.insert(key, picture);
    return *pictures.object(key);
}

// The tab row: one tab per section, the current one highlighted; the trailing control at its end.
class EmojiTabs : public QWidget {
public:
    explicit EmojiTabs(EmojiGrid &grid) : QWidget(&grid), m_grid(grid)
    {
        setFixedHeight(EmojiGrid::kTabsHeight);
        setMouseTracking(true);
        m_slide = new QVariantAnimation(this);
        m_slide->setDuration(180);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        // The value is a fractional tab index, not a pixel position: 1.5 is halfway between the
        // second and third tab. The highlight therefore stays right when the tab width changes
        // during the slide.
        connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_at = v.toDouble();
            update();
        });
    }
    void setTrailing(QWidget *trailing)
    {
        m_trailing = trailing;
        if (trailing) {
            // Reparenting hides a widget, so it has to be shown again. Its position is set in
            // resizeEvent().
            trailing->setParent(this);
            trailing->show();
        }
    }
    double tabsWidth() const { return width() - (m_trailing ? m_trailing->sizeHint().width() : 0); }
    // Gives 0 while there are no sections. Callers test for that before they divide by the width
    // or paint.
    double tabWidth() const
    {
        const int n = int(m_grid.m_sections.size());
        return n ? tabsWidth() / n : 0;
    }
    void moveTo(int section, bool animate)
    {
        const double target = section;
        if (!animate || !isVisible()) {
            m_slide->stop();
            m_at = target;
            update();
            return;
        }
        m_slide->stop();
        // Starts from where the highlight is now, so a new target in the middle of a slide causes
        // no jump.
        m_slide->setStartValue(m_at);
        m_slide->setEndValue(target);
        m_slide->start();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (m_trailing) {
            const QSize hint = m_trailing->sizeHint();
            m_trailing->setGeometry(width() - hint.width(), (height() - hint.height()) / 2, hint.width(), hint.height());
        }
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto &scheme = current().scheme;
        const double w = tabWidth();
        if (w <= 0)
            return;
        QColor highlight = scheme.primary;
        highlight.setAlphaF(0.16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(highlight);
        painter.drawRoundedRect(QRectF(m_at * w + 2, 4, w - 4, height() - 8), 15, 15);
        for (int i = 0; i < m_grid.m_sections.size(); ++i) {
            // The ink follows m_section and changes at once, while the highlight follows m_at and
            // is still sliding.
            const QColor ink = i == m_grid.m_section ? scheme.primary : scheme.onSurfaceVariant;
            ui::drawIcon(painter, QRectF(i * w, 0, w, height()), m_grid.m_sections[i].icon, ink, 20);
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const double w = tabWidth();
        if (w <= 0 || event->button() != Qt::LeftButton || event->position().x() >= tabsWidth())
            return;
        // A press may be released left of the row, where x is negative; the clamp makes that the
        // first tab. With tabs 40 px wide, x = 130 gives index 3.
        m_grid.selectSection(std::clamp(int(event->position().x() / w), 0, int(m_grid.m_sections.size()) - 1));
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            const auto *help = static_cast<QHelpEvent *>(event);
            const double w = tabWidth();
            const int i = w > 0 ? int(help->pos().x() / w) : -1;
            // Over the trailing widget's area the index is past the last section, so the event
            // goes on to QWidget.
            if (i >= 0 && i < m_grid.m_sections.size()) {
                ui::Tooltip::showOver(this, QRect(int(i * w), 0, int(std::ceil(w)), height()), m_grid.m_sections[i].name);
                return true;
            }
        }
        return QWidget::event(event);
    }

private:
    EmojiGrid &m_grid;
    QWidget *m_trailing = nullptr;
    QVariantAnimation *m_slide = nullptr;
    double m_at = 0;
};

namespace {

// The tone choice: the emoji and its tones in one row, each 44 × 48 at 28 px.
class ToneRow : public QWidget {
public:
    // Choice 0 is the plain emoji and the tones follow. With five tones there are six choices, so
    // the row is 6 × 44 + 16 = 280 px wide and 64 px high, with an 8 px margin all round.
    explicit ToneRow(const Emoji &emoji) : m_choices(QStringList{emoji.text} + emoji.tones)
    {
        setObjectName(QStringLiteral("emoji-tones"));
        setFixedSize(int(m_choices.size()) * 44 + 16, 48 + 16);
    }
    const QStringList &choices() const { return m_choices; }
    QPoint centreOf(int i) const { return QPoint(8 + i * 44 + 22, 8 + 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int i = 0; i < m_choices.size(); ++i)
            ui::drawText(painter, QRectF(8 + i * 44, 8, 44, 48), glyphStyle(28), m_choices[i], Qt::AlignCenter);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int i = int((event->position().x() - 8) / 44);
        // The conversion to int truncates towards zero, so x = 3 would give index 0. The separate
        // test against 8 keeps the left margin dead.
        if (event->position().x() < 8 || i < 0 || i >= m_choices.size())
            return;
        if (auto *nav = ui::Navigator::of(this)) {
            // The popped text is the dialog's result, which offerTones() awaits.
            if (auto *route = nav->routeOf(this))
                route->pop(m_choices[i]);
        }
    }

private:
    QStringList m_choices;
};

} // namespace

// If the groups are loaded already, the first relayout() shows them without a spinner. The child
// widgets and the glide must exist before that call, since relayout() uses them directly or
// through the scroll bar's signal.
EmojiGrid::EmojiGrid(std::function<void(const QString &)> onPick, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_onPick(std::move(onPick)), m_trailing(trailing), m_groups(EmojiData::groups()),
      m_recents(EmojiRecents::list())
{
    setObjectName(QStringLiteral("emoji-grid"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_search = new ui::SearchLine({.placeholder = QStringLiteral("Search emoji"), .height = kSearchHeight}, this);
    m_search->setObjectName(QStringLiteral("emoji-search"));
    m_search->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed); // the grid may be narrower than its hint
    connect(m_search, &QLineEdit::textChanged, this, [this] { relayout(); });
    column->addWidget(m_search);

    m_tabs = new EmojiTabs(*this);
    m_tabs->setTrailing(trailing);
    column->addWidget(m_tabs);

    m_body = new EmojiBody(*this);
    column->addWidget(m_body, 1);

    // A child of the viewport and in no layout, so relayout() centres it by hand.
    m_spinner = new ui::Progress(ui::Progress::Shape::Circular, m_body->viewport());
    m_spinner->setObjectName(QStringLiteral("emoji-loading"));

    m_glide = new QVariantAnimation(this);
    m_glide->setDuration(260);
    m_glide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_glide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_body->verticalScrollBar()->setValue(qRound(v.toDouble())); });
    connect(m_body->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });

    relayout();
    // Both loads run together; once both are done (at once when they already were), the grid takes
    // the groups and a fresh copy of the recents.
    QPointer<EmojiGrid> self(this);
    // The lambda captures nothing and takes the pointer as a parameter. A coroutine's parameters
    // are kept in its frame, whereas captures would be gone with the temporary lambda at the first
    // suspension.
    startDetached(
        [](QPointer<EmojiGrid> self) -> QCoro::Task<> {
            auto recents = EmojiRecents::load();
            QFuture<QList<EmojiGroup>> data = EmojiData::load();
            co_await std::move(recents);
            try {
                co_await data;
            } catch (const std::exception &) {
                co_return; // no data: the grid keeps its loading indicator
            }
            // The grid may have been destroyed while the loads ran.
            if (self)
                self->loaded();
        }(self),
        QStringLiteral("EmojiGrid.load"));
}

EmojiGrid::~EmojiGrid() = default;

void EmojiGrid::loaded()
{
    m_groups = EmojiData::groups();
    m_recents = EmojiRecents::list();
    relayout();
}

// Trimmed, so a field with only spaces counts as no query and the sections stay.
QString EmojiGrid::query() const
{
    return m_search->text().trimmed();
}

// Measures the height below the search field and leaves the tab row out, so hiding or showing the
// tabs cannot flip the mode. A grid 159 px high leaves 119 and is a strip; at 160 it is not.
bool EmojiGrid::strip() const
{
    return height() - kSearchHeight < kStripBelow;
}

void EmojiGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ui::keepOwnWheel(m_body, strip()); // the strip turns any wheel sideways: no glide
    relayout();
}

// Rebuilds everything derived from the groups, the recents, the query and the size. It replaces
// the lists that EmojiBody::Hit points into, so no Hit may be kept across a call. The order
// matters: offsets need the sections and columns, and updateRange() needs all of them.
void EmojiGrid::relayout()
{
    m_sections.clear();
    if (m_groups) {
        if (!m_recents.isEmpty()) {
            Section recents{kRecentsName, QStringLiteral("schedule"), {}, true};
            // A recent is stored as text alone, so its other fields stay empty and it has no tones
            // to offer.
            for (const QString &text : m_recents)
                recents.emoji.append(Emoji{text, {}, {}});
            m_sections.append(std::move(recents));
        }
        for (const EmojiGroup &group : *m_groups)
            m_sections.append(Section{group.name, group.icon, group.emoji, false});
    }
    const QString q = query();
    m_results = q.isEmpty() ? QList<Emoji>() : EmojiData::search(q);
    m_firstGroup = m_groups && !m_groups->isEmpty() ? m_groups->first().emoji.mid(0, kStripCount) : QList<Emoji>();

    const double w = width();
    // At width 360, 348 / 42 gives 8 columns and cells of 43.5 px. At width 200 the floor would be
    // 4, so the minimum of 6 applies and cells shrink to about 31 px; at 1000 the maximum of 14
    // makes them about 71 px.
    m_columns = std::clamp(int(std::floor((w - 12) / 42)), 6, 14);
    m_cell = (w - 12) / m_columns;
    m_offsets.clear();
    double at = 0;
    // Each offset is the top of a section's heading in scroll coordinates. With 8 columns of 43.5
    // px, a first section of 20 emoji takes 3 rows, so the second starts at 28 + 130.5 = 158.5.
    for (const Section &section : m_sections) {
        m_offsets.append(at);
        at += kHeading + std::ceil(double(section.emoji.size()) / m_columns) * m_cell;
    }
    m_tabs->setVisible(m_groups && q.isEmpty() && !strip());
    // The section count can shrink between calls, and the tabs and the body index by m_section.
    if (m_section >= m_sections.size())
        m_section = 0;
    m_body->updateRange();
    m_spinner->setVisible(loading());
    const QSize spin = m_spinner->sizeHint();
    m_spinner->setGeometry((m_body->viewport()->width() - spin.width()) / 2,
                           (m_body->viewport()->height() - spin.height()) / 2, spin.width(), spin.height());
    m_body->viewport()->update();
    m_tabs->update();
}

// Does nothing during a glide, so the sections passed on the way don't take the highlight from the
// tapped tab. Search results and the strip have no sections to follow.
void EmojiGrid::scrolled()
{
    if (m_glide->state() == QAbstractAnimation::Running || m_offsets.isEmpty() || !query().isEmpty() || strip())
        return;
    // The 8 px make a section current just before its heading reaches the top. With the second
    // offset at 158.5, a scroll of 150 is still the first section and 151 is the second.
    const double position = m_body->verticalScrollBar()->value() + 8;
    int section = 0;
    for (int i = 0; i < m_offsets.size(); ++i) {
        if (m_offsets[i] <= position)
            section = i;
    }
    if (section != m_section) {
        m_section = section;
        m_tabs->moveTo(section, true);
        m_tabs->update();
    }
}

void EmojiGrid::selectSection(int s)
{
    if (s < 0 || s >= m_sections.size())
        return;
    m_section = s;
    m_tabs->moveTo(s, true);
    m_tabs->update();
    QScrollBar *bar = m_body->verticalScrollBar();
    // A short last section cannot reach the top, so its target is the end of the range.
    const int target = std::clamp(int(std::lround(m_offsets[s])), bar->minimum(), bar->maximum());
    m_glide->stop();
    if (!isVisible()) {
        bar->setValue(target);
        return;
    }
    m_glide->setStartValue(double(bar->value()));
    m_glide->setEndValue(double(target));
    m_glide->start();
}

// The reverse of EmojiBody::hitAt(), and it must use the same margins and sizes as that and the
// painting. With 8 columns of 43.5 px, index 10 in a section at 158.5 is row 1, column 2, so its
// centre is (114.75, 251.75) when unscrolled.
QPointF EmojiGrid::cellCentre(int s, int i) const
{
    if (strip())
        return QPointF(i * kStripCell + kStripCell / 2.0 - m_body->horizontalScrollBar()->value(),
                       m_body->viewport()->height() / 2.0);
    const double row = std::floor(double(i) / m_columns);
    const double x = 6 + (i % m_columns) * m_cell + m_cell / 2;
    const double top = query().isEmpty() ? m_offsets.value(s) + kHeading : 0;
    return QPointF(x, top + row * m_cell + m_cell / 2 - m_body->verticalScrollBar()->value());
}

void EmojiGrid::pick(const QString &text)
{
    haptics().selectionClick();
    EmojiRecents::add(text);
    // The callback comes last, so nothing of the grid is used after it has run.
    if (m_onPick)
        m_onPick(text);
}

void EmojiGrid::offerTones(const Emoji &emoji)
{
    if (emoji.tones.isEmpty())
        return;
    ui::Navigator *nav = ui::Navigator::rootOf(this);
    if (!nav)
        return;
    haptics().selectionClick();
    // ToneRow copies the strings, so `emoji` is not needed once the dialog is open, even if the
    // grid's lists are rebuilt meanwhile.
    ui::RouteResult result = ui::showDialog(*nav, new ToneRow(emoji));
    QPointer<EmojiGrid> self(this);
    startDetached(
        [](QPointer<EmojiGrid> self, ui::RouteResult result) -> QCoro::Task<> {
            const std::optional<QVariant> chosen = co_await result;
            // A dialog closed without a choice yields no text, and then nothing is picked. A toned
            // choice goes through pick(), so the recents get the toned form.
            if (self && chosen && !chosen->toString().isEmpty())
                self->pick(chosen->toString());
        }(self, result),
        QStringLiteral("EmojiGrid.tones"));
}

EmojiBody::EmojiBody(EmojiGrid &grid) : QAbstractScrollArea(&grid), m_grid(grid)
{
    setObjectName(QStringLiteral("emoji-body"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // The bar is hidden but still holds the strip's scroll position.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::useKitScrollBars(this); // in the theme's colours, not the platform's light bar
    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(500);
    connect(m_hold, &QTimer::timeout, this, [this] { longPress(); });
}

void EmojiBody::wheelEvent(QWheelEvent *event)
{
    // The strip scrolls sideways, whichever way the wheel turns.
    if (m_grid.strip()) {
        const QPoint delta = event->angleDelta();
        QScrollBar *bar = horizontalScrollBar();
        // A sideways delta wins over a vertical one. One usual notch of 120 moves the strip 60 px,
        // and the bar keeps the value within its range.
        bar->setValue(bar->value() - (delta.x() ? delta.x() : delta.y()) / 2);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void EmojiBody::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

// Only one direction has a range at a time; setting the other to 0 also drops its old scroll
// position.
void EmojiBody::updateRange()
{
    const int h = viewport()->height();
    if (m_grid.strip()) {
        const qsizetype n = m_grid.stripItems().size();
        verticalScrollBar()->setRange(0, 0);
        // Forty items take 1840 px, so a viewport 360 px wide can scroll by 1480.
        horizontalScrollBar()->setRange(0, std::max(0, int(n * EmojiGrid::kStripCell) - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        return;
    }
    horizontalScrollBar()->setRange(0, 0);
    double total = 0;
    if (!m_grid.query().isEmpty()) {
        total = std::ceil(double(m_grid.m_results.size()) / m_grid.m_columns) * m_grid.m_cell;
    } else if (!m_grid.m_sections.isEmpty()) {
        const auto &last = m_grid.m_sections.constLast();
        // The last offset already covers the sections before it. With that offset at 158.5 and 10
        // emoji in 8 columns of 43.5 px, the total is 158.5 + 28 + 87 + 12 = 285.5. Search results
        // have no heading or end space.
        total = m_grid.m_offsets.constLast() + EmojiGrid::kHeading +
                std::ceil(double(last.emoji.size()) / m_grid.m_columns) * m_grid.m_cell + EmojiGrid::kEndSpace;
    }
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(total)) - h));
    verticalScrollBar()->setPageStep(h);
    verticalScrollBar()->setSingleStep(int(m_grid.m_cell));
}

// Goes through every cell and keeps those that touch the viewport, clipped to it and moved from
// viewport to body coordinates.
std::vector<ui::AccessibleItem> EmojiBody::accessibleItems() const
{
    std::vector<ui::AccessibleItem> items;
    const EmojiGrid &g = m_grid;
    if (g.loading() || !isVisible())
        return items;
    const QRect shown = viewport()->rect();
    const QPoint viewportAt = viewport()->geometry().topLeft();
    const double cell = g.strip() ? double(EmojiGrid::kStripCell) : g.m_cell;
    const auto add = [&](int s, int i, const Emoji &emoji) {
        const QPointF centre = g.cellCentre(s, i);
        const QRect box = QRectF(centre.x() - cell / 2, centre.y() - cell / 2, cell, cell).toAlignedRect();
        if (box.intersects(shown))
            items.push_back({emoji.text, emoji.name, box.intersected(shown).translated(viewportAt), QAccessible::ListItem});
    };
    if (g.strip() || !g.query().isEmpty()) {
        const QList<Emoji> &list = g.strip() ? g.stripItems() : g.m_results;
        for (int i = 0; i < list.size(); ++i)
            add(0, i, list[i]);
        return items;
    }
    for (int s = 0; s < g.m_sections.size(); ++s)
        for (int i = 0; i < g.m_sections[s].emoji.size(); ++i)
            add(s, i, g.m_sections[s].emoji[i]);
    return items;
}

// The result points into the grid's own lists and holds only until the next relayout(). Margins,
// headings and the unused places of a last row give an empty Hit.
EmojiBody::Hit EmojiBody::hitAt(QPointF point) const
{
    const EmojiGrid &g = m_grid;
    if (g.loading())
        return {};
    if (g.strip()) {
        const auto &items = g.stripItems();
        const int i = int((point.x() + horizontalScrollBar()->value()) / EmojiGrid::kStripCell);
        return i >= 0 && i < items.size() ? Hit{&items[i], false} : Hit{};
    }
    const double x = point.x() - 6;
    const double y = point.y() + verticalScrollBar()->value();
    if (x < 0 || x >= g.m_columns * g.m_cell)
        return {};
    const int column = int(x / g.m_cell);
    if (!g.query().isEmpty()) {
        // With 8 columns of 43.5 px, y = 100 is row 2, so column 3 gives index 19.
        const int i = int(y / g.m_cell) * g.m_columns + column;
        return i >= 0 && i < g.m_results.size() ? Hit{&g.m_results[i], false} : Hit{};
    }
    // Offsets ascend, so going backwards the first one not below the point is the point's section.
    for (int s = int(g.m_offsets.size()) - 1; s >= 0; --s) {
        if (g.m_offsets[s] > y)
            continue;
        const double inside = y - g.m_offsets[s] - EmojiGrid::kHeading;
        if (inside < 0)
            return {};
        const int i = int(inside / g.m_cell) * g.m_columns + column;
        const auto &section = g.m_sections[s];
        // Below a section's last emoji, the end space included, the index is past its size.
        return i < section.emoji.size() ? Hit{&section.emoji[i], section.recents} : Hit{};
    }
    return {};
}

// Paints only the cells that meet the exposed area. Every branch derives its first row or index
// from the scroll position and stops at the first cell past the far edge.
void EmojiBody::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const EmojiGrid &g = m_grid;
    const auto &theme = current();
    const QRectF visible = event->rect();
    const double dpr = devicePixelRatioF();
    if (g.loading())
        return; // the grid's spinner shows over the body
    if (g.strip() || !g.query().isEmpty()) {
        const auto &items = g.strip() ? g.stripItems() : g.m_results;
        if (items.isEmpty() && !g.query().isEmpty()) {
            theme::TextStyle style = theme.textTheme.bodyMedium;
            ui::drawText(painter, viewport()->rect(), style,
                         QStringLiteral("No emoji for \u201C") + g.query() + QStringLiteral("\u201D"), Qt::AlignCenter, 2,
                         theme.scheme.outline);
            return;
        }
        if (g.strip()) {
            const double x0 = -horizontalScrollBar()->value();
            const double h = viewport()->height();
            // Scrolled by 100 px, 100 / 46 gives index 2, whose cell starts at -8 and is still
            // partly in view.
            const int first = std::max(0, int(-x0 / EmojiGrid::kStripCell));
            for (int i = first; i < items.size(); ++i) {
                const double x = x0 + i * EmojiGrid::kStripCell;
                if (x > visible.right())
                    break;
                const QPixmap &picture = emojiPicture(items[i].text, g.m_cell, dpr);
                // The picture has the grid's cell size, not the strip's, so it is centred in its
                // 46 px place.
                painter.drawPixmap(QPointF(x + (EmojiGrid::kStripCell - g.m_cell) / 2, (h - g.m_cell) / 2), picture);
            }
            return;
        }
        const double top = -verticalScrollBar()->value();
        const int firstRow = std::max(0, int((visible.top() - top) / g.m_cell));
        for (int i = firstRow * g.m_columns; i < items.size(); ++i) {
            const double y = top + (i / g.m_columns) * g.m_cell;
            if (y > visible.bottom())
                break;
            painter.drawPixmap(QPointF(6 + (i % g.m_columns) * g.m_cell, y), emojiPicture(items[i].text, g.m_cell, dpr));
        }
        return;
    }
    const double scroll = verticalScrollBar()->value();
    theme::TextStyle heading = theme.textTheme.titleSmall;
    heading.weight = 700;
    for (int s = 0; s < g.m_sections.size(); ++s) {
        const double begin = g.m_offsets[s] - scroll;
        const auto &section = g.m_sections[s];
        const double rows = std::ceil(double(section.emoji.size()) / g.m_columns);
        const double end = begin + EmojiGrid::kHeading + rows * g.m_cell;
        // Sections above the area are skipped, and the first one below it ends the loop, which
        // relies on ascending offsets.
        if (end < visible.top())
            continue;
        if (begin > visible.bottom())
            break;
        if (begin + EmojiGrid::kHeading >= visible.top())
            ui::drawText(painter, QRectF(12, begin, viewport()->width() - 24, EmojiGrid::kHeading), heading,
                         section.name, Qt::AlignLeft | Qt::AlignVCenter, 1, theme.scheme.onSurfaceVariant);
        const double top = begin + EmojiGrid::kHeading;
        // The maximum with 0 covers a section whose cells start below the area's top, where the
        // quotient is negative.
        const int firstRow = std::max(0, int((visible.top() - top) / g.m_cell));
        for (int i = firstRow * g.m_columns; i < section.emoji.size(); ++i) {
            const double y = top + (i / g.m_columns) * g.m_cell;
            if (y > visible.bottom())
                break;
            painter.drawPixmap(QPointF(6 + (i % g.m_columns) * g.m_cell, y),
                               emojiPicture(section.emoji[i].text, g.m_cell, dpr));
        }
    }
}

void EmojiBody::mousePressEvent(QMouseEvent *event)
{
    // Kept for longPress(), because the timer's signal carries no position.
    m_pressAt = event->position();
    m_held = false;
    if (event->button() == Qt::LeftButton)
        m_hold->start();
}

// A press held on an emoji without tones, or on a recent, leaves m_held false, so its release
// still picks like a tap.
void EmojiBody::longPress()
{
    const Hit hit = hitAt(m_pressAt);
    if (!hit.emoji || hit.recents || hit.emoji->tones.isEmpty())
        return;
    m_held = true;
    m_grid.offerTones(*hit.emoji);
}

void EmojiBody::mouseReleaseEvent(QMouseEvent *event)
{
    m_hold->stop();
    // The hold has already opened the tone dialog, so this release must not pick the plain emoji
    // too.
    if (m_held) {
        m_held = false;
        return;
    }
    const Hit hit = hitAt(event->position());
    if (!hit.emoji)
        return;
    // Copy first: the pick may change what the grid holds.
    const Emoji emoji = *hit.emoji;
    if (event->button() == Qt::RightButton) {
        if (!hit.recents)
            m_grid.offerTones(emoji);
        return;
    }
    if (event->button() == Qt::LeftButton)
        m_grid.pick(emoji.text);
}

} // namespace quillmar::emoji
