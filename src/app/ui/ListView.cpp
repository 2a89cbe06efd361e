/*
 * Shows the rows of an item model in a scroll area, either painted by a delegate or filled with
 * pooled widgets, measuring row heights only when something needs them. The position is a row plus
 * a pixel offset into it, and the scroll bar is an estimate derived from that pair. A change of
 * position or model ends in the same sequence: clampPosition corrects the pair, syncScrollBar
 * notes the bottom anchor, updates the bar and places widgets, then the viewport repaints. Lists
 * anchored at the bottom also remember a row and its distance from the lower edge, from which the
 * position is rebuilt when heights or rows change.
 */
#include "ui/ListView.h"
#include "ui/Accessible.h"

#include "ui/Scrolling.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <utility>
#include <cmath>

namespace quillmar::ui {

ListView::ListView(QWidget *parent) : QAbstractScrollArea(parent)
{
    installAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, move events come only while a button is held, and the hovered row would
    // not follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    viewport()->setAutoFillBackground(false); // rows sit on whatever the list lies on
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    enableBounce(this); // touch drags, with overshoot at both ends
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Scrolling takes whole pixels, so the fraction is carried over: m_scrollAnimated holds what
    // has really been applied. With values 0.4, 0.8 and 1.3 the steps are 0.4 (nothing), 0.8
    // (scroll 1) and 0.3 (nothing), so rounding errors do not add up over the animation.
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double now = value.toDouble();
        const double step = now - m_scrollAnimated;
        const int whole = int(std::lround(step));
        if (whole != 0) {
            m_scrollAnimated += whole;
            scrollByPixels(whole);
        }
    });
}

ListView::~ListView()
{
    // Cut here because QObject's own destructor drops connections only after this class's members
    // are gone; a model signal arriving in between would reach a half-destroyed list.
    for (auto &connection : m_connections)
        disconnect(connection);
}

void ListView::setModel(QAbstractItemModel *model)
{
    for (auto &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    if (model) {
        m_connections.push_back(connect(model, &QAbstractItemModel::rowsInserted, this, &ListView::onRowsInserted));
        m_connections.push_back(connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                        &ListView::onRowsAboutToBeRemoved));
        m_connections.push_back(connect(model, &QAbstractItemModel::rowsRemoved, this, &ListView::onRowsRemoved));
        // Both signals come while the old rows can still be read, which is the last chance to note
        // which keys are on screen and where; onReset uses them once the new rows stand.
        m_connections.push_back(connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { captureKeys(); }));
        m_connections.push_back(connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { captureKeys(); }));
        m_connections.push_back(connect(model, &QAbstractItemModel::dataChanged, this,
                                        [this](const QModelIndex &a, const QModelIndex &b, const QList<int> &roles) {
                                            onDataChanged(a, b, roles);
                                        }));
        m_connections.push_back(connect(model, &QAbstractItemModel::modelReset, this, &ListView::onReset));
        m_connections.push_back(connect(model, &QAbstractItemModel::layoutChanged, this, &ListView::onReset));
        m_connections.push_back(connect(model, &QAbstractItemModel::rowsMoved, this, &ListView::onRowsMoved));
        m_connections.push_back(connect(model, &QObject::destroyed, this, [this] { onReset(); }));
    }
    // Position, end anchor and remembered keys belong to the old model and must go before onReset,
    // which would otherwise look for the old keys among the new rows. Heights by key go too, since
    // another model may use the same keys for other rows.
    m_anchorRow = 0;
    m_anchorOffset = 0;
    m_currentRow = -1;
    m_endRow = -1;
    m_endDistance = 0;
    m_endKey.clear();
    m_keptKeys.clear();
    m_keyHeights.clear();
    onReset();
    if (m_edge == AnchorEdge::Bottom)
        scrollToBottom();
}

void ListView::setAnchorEdge(AnchorEdge edge)
{
    m_edge = edge;
    settle();
}

void ListView::setKeyRole(int role)
{
    m_keyRole = role;
    // The cached heights are filed under keys read through the former role. Heights already held
    // by row number stay valid.
    m_keyHeights.clear();
}

// An empty string stands for "no key": a negative role, a row out of range or a row without a
// value. Callers check for it before using the key cache.
QString ListView::rowKey(int row) const
{
    if (m_keyRole < 0 || !m_model || row < 0 || row >= rowCount())
        return {};
    return m_model->index(row, 0).data(m_keyRole).toString();
}

// Walks the rows from the start, so the cost grows with the list, and the first of several rows
// with the same key wins. An empty key matches nothing, even if some rows have none.
int ListView::rowOfKey(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    const int count = rowCount();
    for (int row = 0; row < count; ++row)
        if (rowKey(row) == key)
            return row;
    return -1;
}

void ListView::setBuildAhead(int pixels)
{
    m_buildAhead = std::max(0, pixels);
    viewport()->update();
}

void ListView::setDelegate(std::unique_ptr<ListRowDelegate> delegate)
{
    m_delegate = std::move(delegate);
    invalidateHeights();
}

int ListView::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

// Sets one slot per model row to -1, meaning not measured, and clears the sum and count behind the
// average with them. The three must change together or estimatedRowHeight drifts. settle then
// measures again just what the position needs.
void ListView::invalidateHeights()
{
    m_heights.assign(std::size_t(rowCount()), -1);
    m_keyHeights.clear();
    m_measuredSum = 0;
    m_measuredCount = 0;
    settle();
}

// Drops one row's height from both caches. The entry by key has to go as well, or heightOf would
// find it and bring the old height back. The position is left alone here; the next heightOf of the
// row measures it.
void ListView::forgetHeight(int row)
{
    if (row < 0 || row >= int(m_heights.size()))
        return;
    if (m_keyRole >= 0)
        m_keyHeights.remove(rowKey(row));
    int &height = m_heights[std::size_t(row)];
    if (height < 0)
        return;
    m_measuredSum -= height;
    --m_measuredCount;
    height = -1;
}

void ListView::settle()
{
    // The bottom anchor is put back first, while it still describes the view from before the
    // change: syncScrollBar overwrites it with whatever position it finds.
    if (m_edge == AnchorEdge::Bottom)
        placeEndAnchor();
    clampPosition();
    syncScrollBar();
    viewport()->update();
}

// Reads the cache without measuring; -1 means the row is unmeasured or out of range.
int ListView::measuredHeight(int row) const
{
    return row >= 0 && row < int(m_heights.size()) ? m_heights[std::size_t(row)] : -1;
}

// Returns a row's height, measuring it on first use although the method is const. The sources are
// tried in order: the height remembered for its key, the delegate, a measuring widget, else 0. The
// result is stored by row and by key and added to the running average. A reference into m_heights
// is held across the delegate or widget call, so neither may insert or remove rows of the model
// while measuring.
int ListView::heightOf(int row) const
{
    if (row < 0 || row >= int(m_heights.size()))
        return 0;
    int &height = m_heights[std::size_t(row)];
    if (height < 0) {
        const QString key = rowKey(row);
        if (auto it = m_keyHeights.constFind(key); !key.isEmpty() && it != m_keyHeights.cend())
            height = *it;
        else if (m_delegate && m_model)
            height = std::max(0, m_delegate->rowHeight(m_model->index(row, 0), viewport()->width()));
        else if (m_createRow && m_model)
            height = measureWithWidget(row);
        else
            height = 0;
        if (!key.isEmpty())
            m_keyHeights.insert(key, height);
        m_measuredSum += height;
        ++m_measuredCount;
    }
    return height;
}

// The mean of the heights measured so far, or 40 before there are any. The floor of 1 matters
// because scrollContentsBy divides by this value, and rows of no height could otherwise make it 0.
double ListView::estimatedRowHeight() const
{
    return m_measuredCount > 0 ? std::max(1.0, double(m_measuredSum) / m_measuredCount) : 40.0;
}

// Rewrites the position so that the anchor is the row crossing the viewport's top, without moving
// anything on screen. Row 5 at offset -30 above which row 4 is 50 high becomes row 4 at offset 20;
// row 4 at offset 70 becomes row 5 at offset 20. The first row may keep a negative offset and the
// last an offset beyond its height; clampPosition deals with both.
void ListView::normalizePosition()
{
    const int count = rowCount();
    while (m_anchorOffset < 0 && m_anchorRow > 0) {
        --m_anchorRow;
        m_anchorOffset += heightOf(m_anchorRow);
    }
    while (m_anchorRow < count - 1 && m_anchorOffset > 0 && m_anchorOffset >= heightOf(m_anchorRow)) {
        m_anchorOffset -= heightOf(m_anchorRow);
        ++m_anchorRow;
    }
}

// Brings the position back inside the list after a scroll, a resize or a model change. The row
// number is corrected in any case, but pixels are left alone until the list has its real size,
// since heights measured at a provisional width would be wrong.
void ListView::clampPosition()
{
    const int count = rowCount();
    if (count == 0) {
        m_anchorRow = 0;
        m_anchorOffset = 0;
        return;
    }
    m_anchorRow = std::clamp(m_anchorRow, 0, count - 1);
    if (!hasSize())
        return;
    normalizePosition();
    if (m_anchorRow == count - 1)
        m_anchorOffset = std::min(m_anchorOffset, std::max(0, heightOf(m_anchorRow) - 1));
    const int viewportHeight = viewport()->height();
    // Pixels from the viewport's top to the end of the list, walked no further than `limit`.
    auto contentBottom = [&](int limit) {
        int below = -m_anchorOffset;
        for (int row = m_anchorRow; row < count && below < limit; ++row)
            below += heightOf(row);
        return below;
    };
    if (m_anchorOffset < 0) {
        // Space above the first row: only a list that does not fill the viewport keeps it (at the
        // bottom); otherwise the first row goes to the top.
        if (m_edge == AnchorEdge::Top) {
            m_anchorOffset = 0;
        } else if (m_inModelChange) {
            // A change of the model may be one half of a pair (a day's chip leaves the top and
            // comes back above an older page): the gap is closed once the change is over.
            if (!m_clampQueued) {
                // One queued call serves several model changes in a row; the flag is cleared by
                // closeQueuedGap, whichever caller reaches it first.
                m_clampQueued = true;
                QMetaObject::invokeMethod(this, [this] { closeQueuedGap(); }, Qt::QueuedConnection);
            }
        } else {
            // Closes the gap only as far as there are rows below to pull up. With a viewport of
            // 400, a gap of 100 and 350 pixels of rows, the content ends at 450, so the overflow
            // is 50 and the rows move up to fill 50 to 400.
            const int gap = -m_anchorOffset;
            const int overflow = std::max(0, contentBottom(viewportHeight + gap) - viewportHeight);
            m_anchorOffset += std::min(gap, overflow);
        }
    }
    // The end of the list stays at the bottom of the viewport: never scroll past it.
    const int below = contentBottom(viewportHeight);
    // Rows end above the lower edge, so they are pulled down by the missing pixels: ending at 360
    // in a viewport of 400 takes 40 off the offset, and normalizePosition walks up to the rows
    // that come into view. A list too short for the viewport ends with a negative offset on row 0,
    // which only the bottom anchoring keeps.
    if (below < viewportHeight) {
        m_anchorOffset -= viewportHeight - below;
        normalizePosition();
        if (m_anchorOffset < 0 && m_edge == AnchorEdge::Top)
            m_anchorOffset = 0;
    }
}

// Tells whether the viewport's size can be relied on. Qt marks a widget whose resize event is
// still outstanding, and the mark can still be set while that event is being delivered, hence the
// separate m_resizing flag.
bool ListView::hasSize() const
{
    return m_resizing || !testAttribute(Qt::WA_PendingResizeEvent);
}

bool ListView::event(QEvent *event)
{
    if (event->type() != QEvent::Resize)
        return QAbstractScrollArea::event(event);
    // The base class lays out the viewport inside this call, which leads to resizeEvent; hasSize
    // must already answer true there. The former value is put back instead of false so a nested
    // resize does not end the outer one early.
    const bool was = std::exchange(m_resizing, true);
    const bool done = QAbstractScrollArea::event(event);
    m_resizing = was;
    return done;
}

// Runs from the queued call and from paintEvent, so a gap that outlasts the model change is closed
// before it is painted. By then m_inModelChange is false and clampPosition takes the branch that
// pulls the rows up.
void ListView::closeQueuedGap()
{
    if (!m_clampQueued)
        return;
    m_clampQueued = false;
    clampPosition();
    syncScrollBar();
    viewport()->update();
}

// Records the row that reaches the viewport's lower edge and how far its bottom lies beyond it.
// With a viewport of 400, an offset of 20 and rows of 200, the bottoms are at 180, 380 and 580, so
// the third row is noted with a distance of 180. The last row with a distance of 0 or less means
// the list is at its end, which onRowsInserted relies on.
void ListView::noteEndAnchor()
{
    if (m_edge != AnchorEdge::Bottom)
        return;
    const int count = rowCount();
    const int viewportHeight = viewport()->height();
    m_endRow = -1;
    m_endDistance = 0;
    int y = -m_anchorOffset;
    for (int row = m_anchorRow; row < count; ++row) {
        y += heightOf(row);
        if (y >= viewportHeight || row == count - 1) {
            // Rows of no height right below one that ends at the edge (a message that has only
            // begun to grow in) stand at the edge too: the last of them is the anchor, so a list
            // at its end stays at its end while they grow, and the next arrival still sticks.
            while (y == viewportHeight && row + 1 < count && heightOf(row + 1) == 0)
                ++row;
            m_endRow = row;
            m_endDistance = y - viewportHeight;
            break;
        }
    }
    m_endKey = rowKey(m_endRow);
}

// The reverse of noteEndAnchor: computes the top of the noted row from its bottom and makes it the
// anchor. A distance of 180, a viewport of 400 and a height of 200 give a top of 380, hence offset
// -380, and normalizePosition walks up from there. A missing or outdated row number falls back to
// the end of the list.
void ListView::placeEndAnchor()
{
    const int count = rowCount();
    if (m_edge != AnchorEdge::Bottom || count == 0 || !hasSize())
        return;
    if (m_endRow < 0 || m_endRow >= count) {
        m_endRow = count - 1;
        m_endDistance = 0;
    }
    const int top = viewport()->height() + m_endDistance - heightOf(m_endRow);
    m_anchorRow = m_endRow;
    m_anchorOffset = -top;
    normalizePosition();
}

// Pixel position of a row relative to the viewport's top, negative above it. It adds up heights
// from the anchor outwards, so a distant row causes every row in between to be measured.
int ListView::rowTop(int row) const
{
    int y = -m_anchorOffset;
    if (row >= m_anchorRow) {
        for (int r = m_anchorRow; r < row; ++r)
            y += heightOf(r);
    } else {
        for (int r = m_anchorRow - 1; r >= row; --r)
            y -= heightOf(r);
    }
    return y;
}

// Pixels left below the viewport, capped at the limit so the walk stops early: a result equal to
// the limit means "at least this far". distanceToStart works the same way upwards, and counts a
// gap above the first row as 0.
int ListView::distanceToEnd(int limit) const
{
    const int count = rowCount();
    const int viewportHeight = viewport()->height();
    int y = -m_anchorOffset;
    for (int row = m_anchorRow; row < count && y - viewportHeight < limit; ++row)
        y += heightOf(row);
    return std::clamp(y - viewportHeight, 0, limit);
}

int ListView::distanceToStart(int limit) const
{
    int above = std::max(0, m_anchorOffset);
    for (int row = m_anchorRow - 1; row >= 0 && above < limit; --row)
        above += heightOf(row);
    return std::min(above, limit);
}

// The sums only decide when to stop; the wanted effect is that heightOf measures and caches rows
// up to m_buildAhead pixels beyond either edge. It runs at the end of painting, so later scrolling
// finds those heights ready.
void ListView::prepareAhead() const
{
    if (m_buildAhead <= 0)
        return;
    const int count = rowCount();
    int above = std::max(0, m_anchorOffset);
    for (int row = m_anchorRow - 1; row >= 0 && above < m_buildAhead; --row)
        above += heightOf(row);
    const int limit = viewport()->height() + m_buildAhead;
    int y = -m_anchorOffset;
    for (int row = m_anchorRow; row < count && y < limit; ++row)
        y += heightOf(row);
}

void ListView::animateScrollBy(double dy, std::chrono::milliseconds duration)
{
    m_scrollAnimation->stop();
    // Counts the pixels already applied by this run, so it must be 0 before the first value
    // arrives. A positive dy moves towards the end of the list; a duration of 0 or less scrolls at
    // once.
    m_scrollAnimated = 0;
    if (duration.count() <= 0) {
        scrollByPixels(dy);
        return;
    }
    m_scrollAnimation->setStartValue(0.0);
    m_scrollAnimation->setEndValue(dy);
    m_scrollAnimation->setDuration(int(duration.count()));
    m_scrollAnimation->start();
}

bool ListView::isScrollAnimating() const
{
    return m_scrollAnimation->state() == QAbstractAnimation::Running;
}

void ListView::stopScrollAnimation()
{
    m_scrollAnimation->stop();
}

void ListView::scrollToRowCentered(int row, bool animated)
{
    const int count = rowCount();
    if (row < 0 || row >= count)
        return;
    m_scrollAnimation->stop();
    const int viewportHeight = viewport()->height();
    const int target = (viewportHeight - heightOf(row)) / 2; // the row's top when centred
    // Near rows (within three viewports) scroll there; far ones are jumped to.
    const int reach = viewportHeight * 3;
    // The row count is checked before any walk, so a jump across a long list does not measure
    // everything on the way. If the pixel walk then reaches three viewports, the row counts as far
    // after all.
    bool near = std::abs(row - m_anchorRow) < 200;
    int top = 0;
    if (near) {
        top = -m_anchorOffset;
        if (row >= m_anchorRow) {
            for (int r = m_anchorRow; r < row && top < reach; ++r)
                top += heightOf(r);
        } else {
            for (int r = m_anchorRow - 1; r >= row && top > -reach; --r)
                top -= heightOf(r);
        }
        near = std::abs(top) < reach;
    }
    if (near) {
        // In a viewport of 600, a row 100 high belongs at 250; if its top is now at 900, the list
        // scrolls by 650.
        if (animated)
            animateScrollBy(top - target);
        else
            scrollByPixels(top - target);
        return;
    }
    // Placing the row at its target gives a negative offset, from which normalizePosition walks up
    // to the real top row. Only the rows around the target are measured.
    m_anchorRow = row;
    m_anchorOffset = -target;
    normalizePosition();
    clampPosition();
    syncScrollBar();
    viewport()->update();
    emit scrolled();
}

// After the model changed: the position clamped to the new extent (without reporting it as the
// user's scroll), the scroll bar and the viewport brought up to date.
void ListView::settleAfterModelChange()
{
    // Makes clampPosition postpone closing a gap at the top. The flag covers just this call, since
    // the queued closing needs it to be false again.
    m_inModelChange = true;
    clampPosition();
    m_inModelChange = false;
    syncScrollBar();
    viewport()->update();
}

// Translates the exact position into the scroll bar's estimated pixels: row and fraction, times
// the average height. With an average of 50, row 10 at offset 20 of a height of 40 becomes 10.5 *
// 50 = 525. Call it after clampPosition, because it also stores the end anchor and places the row
// widgets from the position it finds.
void ListView::syncScrollBar()
{
    if (!hasSize())
        return; // the resize syncs it
    noteEndAnchor();
    QScrollBar *bar = verticalScrollBar();
    const int count = rowCount();
    const double average = estimatedRowHeight();
    // Capped because the product can exceed what an int holds in a very long list.
    const int total = int(std::min<double>(count * average, 1e9));
    const int maximum = std::max(0, total - viewport()->height());
    int value = 0;
    if (count > 0) {
        const int anchorHeight = std::max(1, heightOf(m_anchorRow));
        value = int(std::lround((m_anchorRow + double(std::max(0, m_anchorOffset)) / anchorHeight) * average));
        // The estimate seldom meets the maximum exactly, so the end is set outright; the thumb
        // then touches the end just when the last row does.
        if (atBottom())
            value = maximum;
    }
    // Changing the range or value makes the scroll area call scrollContentsBy. Without the flag
    // the rounded estimate would be mapped back and shift the list away from its exact position.
    m_syncing = true;
    bar->setRange(0, maximum);
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(int(std::max(8.0, average / 2)));
    bar->setValue(std::clamp(value, 0, maximum));
    m_syncing = false;
    placeRowWidgets();
}

void ListView::scrollContentsBy(int, int)
{
    if (m_syncing)
        return;
    // The scroll bar (or a QScroller driving it) moved: map its estimate back to a row.
    QScrollBar *bar = verticalScrollBar();
    // The absolute value is used and the deltas ignored, since the bar counts estimated pixels,
    // not real ones. At an average of 50 a value of 525 gives 10.5: row 10, half of its real
    // height down. The maximum goes to the true end, which the estimate could miss.
    const int value = bar->value();
    if (value >= bar->maximum() && bar->maximum() > 0) {
        scrollToBottom();
        return;
    }
    const double average = estimatedRowHeight();
    const double position = value / average;
    const int row = int(std::floor(position));
    m_anchorRow = std::clamp(row, 0, std::max(0, rowCount() - 1));
    m_anchorOffset = int((position - row) * heightOf(m_anchorRow));
    clampPosition();
    // syncScrollBar normally does these two steps, but calling it here would rewrite the bar's
    // value while the user is dragging it.
    noteEndAnchor();
    placeRowWidgets();
    viewport()->update();
    emit scrolled();
}

// Puts the row at the viewport's top, as far as the end of the list allows, then moves on by the
// offset. A row out of range is clamped to the nearest one.
void ListView::scrollToRow(int row, int offset)
{
    m_anchorRow = row;
    m_anchorOffset = 0;
    clampPosition();
    if (offset != 0)
        scrollByPixels(offset);
    syncScrollBar();
    viewport()->update();
    emit scrolled();
}

void ListView::scrollByPixels(double dy)
{
    const int count = rowCount();
    if (count == 0)
        return;
    // Positive values move towards the end. Movements under half a pixel round to nothing and are
    // lost here, which is why the animation keeps its own remainder.
    int move = int(std::lround(dy));
    if (move == 0)
        return;
    if (m_anchorRow == 0 && m_anchorOffset < 0 && move < 0)
        return; // a short list at the bottom: nothing above to show
    m_anchorOffset += move;
    normalizePosition();
    // After normalizePosition the offset can be negative only on row 0, meaning the move went past
    // the start.
    if (m_anchorOffset < 0)
        m_anchorOffset = 0;
    clampPosition();
    syncScrollBar();
    viewport()->update();
    emit scrolled();
}

void ListView::scrollToTop()
{
    scrollToRow(0);
}

void ListView::scrollToBottom()
{
    const int count = rowCount();
    if (count == 0)
        return;
    // With a viewport of 400 and a last row of 60, the rows end 340 short; clampPosition turns
    // that into offset -340 and walks up from it.
    m_anchorRow = count - 1;
    m_anchorOffset = 0;
    clampPosition(); // walks up until the last row's bottom meets the viewport's
    syncScrollBar();
    viewport()->update();
    emit scrolled();
}

// A negative offset counts too: a short list resting at the bottom has nothing above it to scroll
// to.
bool ListView::atTop() const
{
    return m_anchorRow == 0 && m_anchorOffset <= 0;
}

// Stops at the first row that passes the lower edge, so it measures little beyond the screen. An
// empty list counts as being at its end.
bool ListView::atBottom() const
{
    const int count = rowCount();
    if (count == 0)
        return true;
    int y = -m_anchorOffset;
    for (int row = m_anchorRow; row < count; ++row) {
        y += heightOf(row);
        if (y > viewport()->height())
            return false;
    }
    return true;
}

// Moves as little as needed: a row above or cut off at the top goes to the top edge, one below
// comes up until its bottom meets the lower edge, and a row already in view leaves the position
// alone.
void ListView::ensureRowVisible(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    if (row < m_anchorRow || (row == m_anchorRow && m_anchorOffset > 0)) {
        scrollToRow(row);
        return;
    }
    int y = -m_anchorOffset;
    for (int r = m_anchorRow; r < row; ++r) {
        y += heightOf(r);
        if (y > viewport()->height() * 4)
            break; // far below: jump instead of walking
    }
    const int bottom = y + heightOf(row);
    if (y > viewport()->height() * 4) {
        m_anchorRow = row;
        m_anchorOffset = 0;
        // Steps back from the row at the top so that it ends at the lower edge: 340 pixels for a
        // row of 60 in a viewport of 400.
        scrollByPixels(-(viewport()->height() - heightOf(row)));
        return;
    }
    if (bottom > viewport()->height())
        scrollByPixels(bottom - viewport()->height());
}

std::vector<int> ListView::visibleRows() const
{
    std::vector<int> rows;
    const int count = rowCount();
    int y = -m_anchorOffset;
    for (int row = m_anchorRow; row < count && y < viewport()->height(); ++row) {
        const int height = heightOf(row);
        if (y + height > 0)
            rows.push_back(row);
        y += height;
    }
    return rows;
}

// Gives a rectangle only for rows the screen reaches, else an empty one, and so walks no further
// than the viewport. rowRect answers for any existing row, at the price of measuring up to it.
QRect ListView::visualRect(int row) const
{
    const int count = rowCount();
    int y = -m_anchorOffset;
    for (int r = m_anchorRow; r < count && y < viewport()->height(); ++r) {
        const int height = heightOf(r);
        if (r == row)
            return QRect(0, y, viewport()->width(), height);
        y += height;
    }
    return {};
}

QRect ListView::rowRect(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return QRect(0, rowTop(row), viewport()->width(), heightOf(row));
}

// Takes viewport coordinates. Points in the space above or below the rows give -1.
int ListView::rowAt(const QPoint &pos) const
{
    const int count = rowCount();
    int y = -m_anchorOffset;
    for (int row = m_anchorRow; row < count && y < viewport()->height(); ++row) {
        const int height = heightOf(row);
        if (pos.y() >= y && pos.y() < y + height)
            return row;
        y += height;
    }
    return -1;
}

// Accepts -1 for no current row and clamps the rest; an empty model leaves only -1. The signal
// comes after the row has been scrolled into view, and not at all when nothing changed.
void ListView::setCurrentRow(int row)
{
    row = rowCount() == 0 ? -1 : std::clamp(row, -1, rowCount() - 1);
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    if (row >= 0)
        ensureRowVisible(row);
    viewport()->update();
    emit currentRowChanged(row);
}

void ListView::setRowWidgets(std::function<QWidget *()> create, std::function<void(QWidget *, const QModelIndex &)> bind)
{
    m_createRow = std::move(create);
    m_bindRow = std::move(bind);
    invalidateHeights();
    placeRowWidgets();
}

QWidget *ListView::rowWidget(int row) const
{
    for (const auto &[shownRow, widget] : m_shown)
        if (shownRow == row)
            return widget;
    return nullptr;
}

// One hidden widget is kept and bound to each row in turn, so measuring does not create a widget
// per row. heightOf checks that m_createRow is set before calling; m_bindRow must be set along
// with it.
int ListView::measureWithWidget(int row) const
{
    if (!m_measurer) {
        m_measurer = m_createRow();
        m_measurer->setParent(const_cast<ListView *>(this));
        m_measurer->hide();
    }
    m_bindRow(m_measurer, m_model->index(row, 0));
    const int width = viewport()->width();
    return m_measurer->hasHeightForWidth() ? m_measurer->heightForWidth(width) : m_measurer->sizeHint().height();
}

// Matches widgets to the rows on screen. A row that stays visible keeps its widget without being
// bound again; when rows 3 to 6 become 4 to 7, only row 7 is bound. Handlers that renumber rows
// clear m_shown first, since an entry with an old number would keep showing another row's content.
void ListView::placeRowWidgets()
{
    if (!m_createRow || !m_model || !isVisible())
        return; // placed once shown, at the size the list really has
    // Widgets whose rows left the screen go back to the pool; rows that came on screen take one.
    std::vector<std::pair<int, QWidget *>> shown;
    std::vector<QWidget *> free;
    const std::vector<int> rows = visibleRows();
    for (const auto &entry : m_shown)
        if (std::find(rows.begin(), rows.end(), entry.first) != rows.end())
            shown.push_back(entry);
    // m_pool lists the widgets created here whether in use or not, so the free ones are those no
    // kept row holds. The pool grows only when none is free.
    for (QWidget *widget : m_pool)
        if (std::none_of(shown.begin(), shown.end(), [widget](const auto &e) { return e.second == widget; }))
            free.push_back(widget);
    for (int row : rows) {
        auto it = std::find_if(shown.begin(), shown.end(), [row](const auto &e) { return e.first == row; });
        if (it != shown.end())
            continue;
        QWidget *widget = nullptr;
        if (!free.empty()) {
            widget = free.back();
            free.pop_back();
        } else {
            widget = m_createRow();
            widget->setParent(viewport());
            m_pool.push_back(widget);
        }
        m_bindRow(widget, m_model->index(row, 0));
        shown.emplace_back(row, widget);
    }
    for (QWidget *widget : free)
        widget->hide();
    for (const auto &[row, widget] : shown) {
        widget->setGeometry(visualRect(row));
        widget->show();
    }
    m_shown = std::move(shown);
}

void ListView::paintEvent(QPaintEvent *event)
{
    if (!m_delegate || !m_model)
        return;
    // Must come before the position is read below, as it may still move the rows.
    closeQueuedGap();
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const int count = rowCount();
    const int width = viewport()->width();
    int y = -m_anchorOffset;
    const bool focused = hasFocus();
    for (int row = m_anchorRow; row < count && y < viewport()->height(); ++row) {
        const int height = heightOf(row);
        const QRect rect(0, y, width, height);
        if (rect.intersects(dirty)) {
            ListRowState state;
            state.hovered = row == m_hoverRow;
            state.pressed = row == m_pressedRow;
            state.current = row == m_currentRow;
            state.focused = focused;
            state.exposed = rect & dirty;
            // Saved and restored around each row so that a pen, clip or transform set by the
            // delegate does not carry over to the next.
            painter.save();
            m_delegate->paintRow(painter, rect, m_model->index(row, 0), state);
            painter.restore();
        }
        y += height;
    }
    prepareAhead();
}

void ListView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    placeRowWidgets();
}

void ListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Heights depend on the width, so a change of height alone keeps them. A new width drops them
    // by row and by key.
    if (viewport()->width() != m_measuredWidth) {
        m_measuredWidth = viewport()->width();
        m_heights.assign(std::size_t(rowCount()), -1);
        m_keyHeights.clear();
        m_measuredSum = 0;
        m_measuredCount = 0;
    }
    if (m_edge == AnchorEdge::Bottom)
        placeEndAnchor(); // the row at the bottom keeps its place there
    clampPosition();
    syncScrollBar();
}

void ListView::wheelEvent(QWheelEvent *event)
{
    double dy = 0;
    // Touchpads may report real pixels, which are used as they are; otherwise 120 units of angle
    // make one wheel step. The sign flips because turning the wheel away from the user is positive
    // but moves towards the start.
    if (!event->pixelDelta().isNull())
        dy = -event->pixelDelta().y();
    else
        dy = -event->angleDelta().y() / 120.0 * m_wheelStep;
    if (dy == 0) {
        event->ignore();
        return;
    }
    // Decided before scrolling, so the event that brings the list to its end is still its own;
    // only the next one passes to an outer scrollable.
    const bool blocked = (dy < 0 && atTop()) || (dy > 0 && atBottom());
    scrollByPixels(dy);
    if (blocked)
        event->ignore(); // at an end: let an outer scrollable take it
    else
        event->accept();
}

void ListView::keyPressEvent(QKeyEvent *event)
{
    // Keys with Ctrl, Alt, Shift or Meta belong to the views around the list (the window's
    // shortcuts step between chats with Alt+Down or Ctrl+Page Down).
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        event->ignore();
        return;
    }
    const int count = rowCount();
    // One less than the rows on screen, so that a page step keeps a row in common with the page
    // before; at least 1, so the keys still move when a single row fills the view.
    const int visible = std::max(1, int(visibleRows().size()) - 1);
    switch (event->key()) {
    case Qt::Key_Down:
        setCurrentRow(m_currentRow < 0 ? m_anchorRow : std::min(count - 1, m_currentRow + 1));
        break;
    case Qt::Key_Up:
        setCurrentRow(m_currentRow < 0 ? m_anchorRow : std::max(0, m_currentRow - 1));
        break;
    case Qt::Key_PageDown:
        setCurrentRow(std::min(count - 1, std::max(0, m_currentRow) + visible));
        break;
    case Qt::Key_PageUp:
        setCurrentRow(std::max(0, m_currentRow - visible));
        break;
    case Qt::Key_Home:
        setCurrentRow(0);
        break;
    case Qt::Key_End:
        setCurrentRow(count - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_currentRow >= 0)
            emit rowActivated(m_currentRow);
        else
            event->ignore();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_pressedRow = rowAt(event->position().toPoint());
    viewport()->update();
    event->accept();
}

void ListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const int row = rowAt(event->position().toPoint());
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    viewport()->update();
    // A click needs press and release on the same row. The current row is set directly, not
    // through setCurrentRow, so a row cut off at an edge does not scroll under the pointer; the
    // signal is sent even if the row was current already.
    if (row >= 0 && row == pressed) {
        m_currentRow = row;
        emit currentRowChanged(row);
        emit rowClicked(row);
    }
    event->accept();
}

// The first press and release have already sent rowClicked. This handler leaves m_pressedRow at
// -1, so the release that follows does not send a second click.
void ListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        emit rowActivated(row);
    event->accept();
}

void ListView::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    if (row != m_hoverRow) {
        m_hoverRow = row;
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ListView::leaveEvent(QEvent *event)
{
    if (m_hoverRow >= 0) {
        m_hoverRow = -1;
        viewport()->update();
    }
    QAbstractScrollArea::leaveEvent(event);
}

bool ListView::viewportEvent(QEvent *event)
{
    // The pointer can leave the viewport and still be inside the list, over the scroll bar for
    // example; then leaveEvent does not come, and the hover has to be cleared here.
    if (event->type() == QEvent::Leave && m_hoverRow >= 0) {
        m_hoverRow = -1;
        viewport()->update();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ListView::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    m_shown.clear(); // row numbers moved: every widget is bound afresh
    const int added = last - first + 1;
    // The signal comes after the insertion, so the former count is worked out backwards. The new
    // slots start at -1 and leave the average as it was.
    const int before = rowCount() - added;
    m_heights.insert(m_heights.begin() + std::clamp(first, 0, int(m_heights.size())), std::size_t(added), -1);
    // Rows inserted above (or at) the top row push it down by as many rows: what is on screen
    // stays where it is.
    if (first <= m_anchorRow && rowCount() > added)
        m_anchorRow += added;
    if (m_currentRow >= first)
        m_currentRow += added;
    if (m_edge == AnchorEdge::Bottom) {
        // Following new rows needs the last old row at or above the lower edge, m_stick set, and
        // the insertion behind it. With 10 rows and the end anchor on row 9 at distance 0, two
        // rows added at 10 move the anchor to 11. Otherwise the noted row keeps its place,
        // renumbered if rows came in before it.
        const bool atEnd = before == 0 || (m_endRow == before - 1 && m_endDistance <= 0);
        if (before == 0 || (m_stick && atEnd && first >= before)) {
            m_endRow = rowCount() - 1; // arrivals at the end stay in view
            m_endDistance = 0;
        } else if (first <= m_endRow) {
            m_endRow += added;
        }
        placeEndAnchor();
    }
    settleAfterModelChange();
}

void ListView::onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    m_survivorRow = -1;
    if (parent.isValid())
        return;
    // A removed anchor gives the position to the row taking its place (the one after the removed
    // rows, else the one before), which stays at its own pixel.
    // Without keys, anchored at the top, the row that follows simply becomes the top row.
    if (m_edge == AnchorEdge::Top && m_keyRole < 0)
        return;
    const int anchor = m_edge == AnchorEdge::Bottom ? m_endRow : m_anchorRow;
    if (anchor < first || anchor > last)
        return;
    // Pixel positions must be read now, while the rows and their heights still exist.
    // m_survivorRow is already the number after the removal: when rows 3 to 5 go, old row 6
    // becomes row 3, which is first. If nothing follows, the row before keeps its number; if
    // nothing is left at all, it stays -1.
    const int count = rowCount();
    if (last + 1 < count) {
        m_survivorTop = rowTop(last + 1);
        m_survivorRow = first;
    } else if (first > 0) {
        m_survivorTop = rowTop(first - 1);
        m_survivorRow = first - 1;
    }
}

void ListView::onRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    m_shown.clear(); // row numbers moved: every widget is bound afresh
    const int removed = last - first + 1;
    // The average loses the removed rows before their slots are erased. Heights by key are kept,
    // so a row that comes back need not be measured again.
    for (int row = first; row <= last && row < int(m_heights.size()); ++row) {
        if (m_heights[std::size_t(row)] >= 0) {
            m_measuredSum -= m_heights[std::size_t(row)];
            --m_measuredCount;
        }
    }
    const int from = std::clamp(first, 0, int(m_heights.size()));
    const int to = std::clamp(last + 1, from, int(m_heights.size()));
    m_heights.erase(m_heights.begin() + from, m_heights.begin() + to);
    // Puts the row chosen before the removal back at its old pixel: a top of 120 is offset -120,
    // and normalizePosition fills in the rows above. The heights must already be erased, because
    // that walk uses the new row numbers.
    if (m_survivorRow >= 0 && m_survivorRow < rowCount()) {
        m_anchorRow = m_survivorRow;
        m_anchorOffset = -m_survivorTop;
        normalizePosition();
        if (m_edge == AnchorEdge::Bottom) {
            m_endRow = m_survivorRow;
            m_endDistance = m_survivorTop + heightOf(m_survivorRow) - viewport()->height();
        }
    } else {
        // The anchor itself was not handed over, so it only needs renumbering: row 8 becomes 5
        // when rows 2 to 4 go. If it was removed, the row now at first takes the top.
        if (last < m_anchorRow) {
            m_anchorRow -= removed;
        } else if (first <= m_anchorRow) {
            m_anchorRow = first;
            m_anchorOffset = 0;
        }
        if (m_edge == AnchorEdge::Bottom) {
            if (last < m_endRow)
                m_endRow -= removed;
            else if (first <= m_endRow)
                m_endRow = -1; // nothing left to take its place: the end
        }
    }
    m_survivorRow = -1;
    if (m_currentRow > last)
        m_currentRow -= removed;
    else if (m_currentRow >= first)
        m_currentRow = -1;
    if (m_hoverRow >= first)
        m_hoverRow = -1;
    m_pressedRow = -1;
    if (m_edge == AnchorEdge::Bottom)
        placeEndAnchor();
    settleAfterModelChange();
}

void ListView::onRowsMoved(const QModelIndex &parent, int first, int last, const QModelIndex &destination, int row)
{
    if (parent.isValid() || destination.isValid())
        return;
    const int size = int(m_heights.size());
    // A range that does not fit the cached heights cannot be followed slot by slot, so everything
    // is rebuilt.
    if (first < 0 || last < first || last >= size || row < 0 || row > size) {
        onReset();
        return;
    }
    m_shown.clear(); // row numbers moved: every widget is bound afresh
    // The rows first..last now stand before what was row `row`; their heights go with them.
    const int count = last - first + 1;
    // The destination is counted before the move, so it shrinks by the block's size when the block
    // moves down. Moving rows 2 and 3 before row 7 gives 5: old row 5 becomes 3, while old row 7
    // stays 7.
    const int to = row > last ? row - count : row;
    std::vector<int> moved(m_heights.begin() + first, m_heights.begin() + last + 1);
    m_heights.erase(m_heights.begin() + first, m_heights.begin() + last + 1);
    m_heights.insert(m_heights.begin() + to, moved.begin(), moved.end());
    const auto outside = [&](int r) { // where a row that did not move stands now
        const int without = r > last ? r - count : r;
        return without >= to ? without + count : without;
    };
    // What is on screen stays where it is, as with an insertion and a removal.
    if (m_anchorRow >= first && m_anchorRow <= last) {
        // The row that followed the moved block takes over the top edge, so the view does not
        // travel with the block; if the block was last, the result is clamped to the last row.
        m_anchorRow = std::min(outside(first), int(m_heights.size()) - 1);
        m_anchorOffset = 0;
    } else {
        m_anchorRow = outside(m_anchorRow);
    }
    if (m_currentRow >= first && m_currentRow <= last)
        m_currentRow = to + (m_currentRow - first);
    else if (m_currentRow >= 0)
        m_currentRow = outside(m_currentRow);
    if (m_edge == AnchorEdge::Bottom && m_endRow >= 0) {
        m_endRow = m_endRow >= first && m_endRow <= last ? to + (m_endRow - first) : outside(m_endRow);
        placeEndAnchor();
    }
    m_hoverRow = -1;
    m_pressedRow = -1;
    settleAfterModelChange();
}

void ListView::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (m_bindRow && m_model)
        for (const auto &[row, widget] : m_shown)
            if (row >= topLeft.row() && row <= bottomRight.row())
                m_bindRow(widget, m_model->index(row, 0));
    // Rows whose height stays are repainted alone; a height that changed moves what is below.
    // A row never measured has never been on screen: it is measured when it comes into view.
    bool sameHeights = true;
    QRect dirty;
    for (int row = std::max(0, topLeft.row()); row <= bottomRight.row() && row < int(m_heights.size()); ++row) {
        int &height = m_heights[std::size_t(row)];
        // Forgotten before measuring, or heightOf would return the remembered height and the
        // change would go unnoticed. This also holds for rows not measured yet.
        if (m_keyRole >= 0)
            m_keyHeights.remove(rowKey(row));
        if (height < 0)
            continue;
        const int before = height;
        m_measuredSum -= height;
        --m_measuredCount;
        height = -1;
        // Measuring again at once shows whether the rows below have to move. If no height changed,
        // only the collected area is repainted and the position stays untouched; visualRect is
        // empty for rows off screen.
        if (heightOf(row) != before)
            sameHeights = false;
        else
            dirty |= m_delegate ? m_delegate->changedPart(visualRect(row), m_model->index(row, 0), roles) : visualRect(row);
    }
    if (sameHeights) {
        if (!dirty.isEmpty())
            viewport()->update(dirty);
        return;
    }
    // A resized anchor keeps its edge where it was: its top (anchored at the top) or its bottom.
    if (m_edge == AnchorEdge::Bottom)
        placeEndAnchor();
    settleAfterModelChange();
}

void ListView::captureKeys()
{
    m_keptKeys.clear();
    if (m_keyRole < 0)
        return;
    // The rows on screen, the anchor first, then the others nearest to it.
    std::vector<int> rows = visibleRows();
    const int anchor = m_edge == AnchorEdge::Bottom ? m_endRow : m_anchorRow;
    // The order is the order of preference in restoreKeys. The sort is stable, so of two rows
    // equally far from the anchor the upper one comes first.
    std::stable_sort(rows.begin(), rows.end(),
                     [anchor](int a, int b) { return std::abs(a - anchor) < std::abs(b - anchor); });
    // Nothing may be on screen, for instance without a height; the anchor alone then still keeps
    // the place.
    if (rows.empty() && anchor >= 0 && anchor < rowCount())
        rows.push_back(anchor);
    for (int row : rows)
        m_keptKeys.emplace_back(rowKey(row), rowTop(row));
}

// Finds the first remembered key that still exists and puts its row back at its old top. With
// bottom anchoring, a top of 350, a height of 80 and a viewport of 400 give an end distance of 30.
// Having nothing remembered leaves the position as it is for clampPosition to correct.
void ListView::restoreKeys()
{
    const auto kept = std::move(m_keptKeys);
    m_keptKeys.clear();
    if (kept.empty())
        return;
    // One pass builds the lookup, instead of a walk through the model for each remembered key. Of
    // rows sharing a key the last one counts.
    QHash<QString, int> rowsByKey;
    const int count = rowCount();
    for (int row = 0; row < count; ++row)
        rowsByKey.insert(rowKey(row), row);
    for (const auto &[key, top] : kept) {
        const auto it = rowsByKey.constFind(key);
        if (it == rowsByKey.cend())
            continue;
        m_anchorRow = *it;
        m_anchorOffset = -top;
        normalizePosition();
        if (m_edge == AnchorEdge::Bottom) {
            m_endRow = *it;
            m_endDistance = top + heightOf(*it) - viewport()->height();
        }
        return;
    }
    // None of them is left: the start, or the end when anchored there.
    m_anchorRow = 0;
    m_anchorOffset = 0;
    m_endRow = -1;
}

// Rebuilds everything held by row number after a reset, a new layout or a new model. The current
// row keeps its number if that still exists. Heights by key stay, so a row whose height changes
// must be dropped through forgetHeight or a dataChanged signal.
void ListView::onReset()
{
    m_shown.clear(); // row numbers moved: every widget is bound afresh
    m_heights.assign(std::size_t(rowCount()), -1);
    m_measuredSum = 0;
    m_measuredCount = 0;
    m_hoverRow = -1;
    m_pressedRow = -1;
    if (m_currentRow >= rowCount())
        m_currentRow = -1;
    if (m_keyRole >= 0)
        restoreKeys(); // heights come back from the keys as rows are measured again
    if (m_edge == AnchorEdge::Bottom)
        placeEndAnchor();
    settleAfterModelChange();
}


// Describes just the rows on screen, and none while the list is hidden. Names come from
// m_rowSpeech when it is set, else from the model's accessible text.
std::vector<AccessibleItem> ListView::accessibleItems() const
{
    std::vector<AccessibleItem> items;
    if (!m_model || !isVisible())
        return items;
    const QPoint viewportAt = viewport()->geometry().topLeft();
    for (const int row : visibleRows()) {
        AccessibleItem item;
        if (m_rowSpeech) {
            RowSpeech speech = m_rowSpeech(row);
            item.name = std::move(speech.name);
            item.description = std::move(speech.description);
        } else {
            item.name = m_model->index(row, 0).data(Qt::AccessibleTextRole).toString();
        }
        // Cut to the visible part first, in viewport coordinates, then shifted to the list's own;
        // the other way round the two rectangles would not share an origin.
        item.rect = visualRect(row).intersected(viewport()->rect()).translated(viewportAt);
        item.selected = row == m_currentRow;
        item.focused = item.selected && hasFocus();
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace quillmar::ui
