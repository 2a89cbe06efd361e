/*
 * Turns pointer and button input into changes of two lists, the strokes and the placed items, and
 * raises signals so that the page and its stage can follow. A stroke runs through drawDown(),
 * drawMove() and drawUp(), held by one pointer from start to end. An item gesture begins with
 * itemDown() and then stageDown(), and goes on through scaleStart(), scaleUpdate() and scaleEnd(),
 * or ends in tap(). Items are shared pointers, so the selected, touched and dragged ones are the
 * same objects as those in the list.
 */
#include "screens/media/EditorState.h"

#include "platform/Haptics.h"
#include "screens/media/TextEntryScreen.h"
#include "ui/Navigator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmar {

// m_path reads the member, not the parameter, which has been moved from by then; this works
// because m_attachment is declared before m_path in the class.
EditorState::EditorState(LocalAttachment attachment, bool story, QObject *parent)
    : QObject(parent), m_attachment(std::move(attachment)), m_story(story), m_path(m_attachment.path)
{
}

const std::array<BrushInfo, 5> &brushes()
{
    static const std::array<BrushInfo, 5> list{{
        {Brush::pen, "Pen", "edit"},
        {Brush::marker, "Marker", "border_color"},
        {Brush::neon, "Neon", "auto_awesome"},
        {Brush::arrow, "Arrow", "north_east"},
        {Brush::eraser, "Eraser", "auto_fix_high"},
    }};
    return list;
}

void EditorState::setBrush(Brush brush)
{
    m_brush = brush;
    emit drawSettingsChanged();
}

void EditorState::setColor(QRgb color)
{
    m_color = color;
    emit drawSettingsChanged();
}

void EditorState::setWidth(double width)
{
    m_width = std::clamp(width, 0.0, 1.0);
    emit drawSettingsChanged();
}

void EditorState::undo()
{
    // While a stroke is being drawn its entry must stay last in m_strokes, because drawMove()
    // appends to m_strokes.back().
    if (m_strokes.empty() || drawing())
        return;
    haptics().selectionClick();
    m_undone.push_back(std::move(m_strokes.back()));
    m_strokes.pop_back();
    tick();
    emit rebuildRequested();
}

void EditorState::redo()
{
    if (m_undone.empty() || drawing())
        return;
    haptics().selectionClick();
    m_strokes.push_back(std::move(m_undone.back()));
    m_undone.pop_back();
    tick();
    emit rebuildRequested();
}

void EditorState::tick()
{
    ++m_strokeTick;
    emit strokeTickChanged(m_strokeTick);
}

QPointF EditorState::fraction(QPointF position) const
{
    // Before the stage has a size there is nothing to divide by, so the origin is returned. On a
    // 400 × 600 stage the position (500, 300) gives (1, 0.5): points outside stick to the edge.
    const double w = m_stageSize.width(), h = m_stageSize.height();
    if (w <= 0 || h <= 0)
        return {0, 0};
    return {std::clamp(position.x() / w, 0.0, 1.0), std::clamp(position.y() / h, 0.0, 1.0)};
}

void EditorState::drawDown(QPointF position, int pointer)
{
    if (m_strokePointer)
        return; // one pointer draws at a time
    m_strokePointer = pointer;
    Stroke stroke;
    stroke.brush = m_brush;
    stroke.color = m_color;
    // The setting 0..1 maps to 0.006..0.046 of the stage width; the default 0.3 gives 0.018. The
    // value is fixed in the stroke here, so a later setWidth() leaves drawn strokes alone.
    stroke.width = 0.04 * m_width + 0.006;
    // The first point is stored at once, so drawMove() has a last point to measure from.
    stroke.points.push_back(fraction(position));
    m_strokes.push_back(std::move(stroke));
    // A new stroke ends the redo chain: the undone strokes belonged to a drawing without it.
    m_undone.clear();
    tick();
}

void EditorState::drawMove(QPointF position, int pointer)
{
    if (!m_strokePointer || *m_strokePointer != pointer || m_strokes.empty())
        return;
    Stroke &stroke = m_strokes.back();
    const QPointF f = fraction(position);
    const QPointF last = stroke.points.back();
    const double dx = f.x() - last.x(), dy = f.y() - last.y();
    const double d = std::sqrt(dx * dx + dy * dy) * m_stageSize.width();
    if (d < kMinStep)
        return;
    stroke.points.push_back(f);
    tick();
}

void EditorState::drawUp(int pointer)
{
    if (!m_strokePointer || *m_strokePointer != pointer)
        return;
    m_strokePointer.reset();
    // While drawing only the tick was raised, so this is where the page learns that Undo has
    // something to take back.
    emit rebuildRequested();
}

QCoro::Task<> EditorState::addText(ui::Navigator &navigator, ItemPtr item)
{
    QPointer<EditorState> self(this);
    m_typing = true;
    emit typingChanged(true);
    const TextLook start = item ? item->look.copy() : TextLook();
    const std::optional<TextLook> result = co_await openTextEntry(navigator, start);
    // The editor may be closed while the text page is open; after that no member may be touched.
    if (!self)
        co_return;
    m_typing = false;
    emit typingChanged(false);
    if (!result)
        co_return;
    if (!result->text.isEmpty()) {
        if (item) {
            item->look = *result;
        } else {
            Item added;
            added.kind = ItemKind::text;
            added.look = *result;
            added.centre = QPointF(0.5, 0.42);
            add(std::move(added));
        }
    } else if (item) {
        m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
        if (m_selected == item)
            m_selected.reset();
    }
    emit itemsChanged();
    emit rebuildRequested();
}

void EditorState::select(ItemPtr item)
{
    m_selected = std::move(item);
}

ItemPtr EditorState::add(Item item)
{
    auto added = std::make_shared<Item>(std::move(item));
    m_items.push_back(added);
    m_selected = added;
    emit itemsChanged();
    emit rebuildRequested();
    return added;
}

void EditorState::remove(const ItemPtr &item)
{
    m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
    if (m_selected == item)
        m_selected.reset();
    if (m_touched == item)
        m_touched.reset();
    emit itemsChanged();
    emit rebuildRequested();
}

ItemPtr EditorState::addEmoji(const QString &emoji)
{
    Item item;
    item.kind = ItemKind::emoji;
    item.emoji = emoji;
    return add(std::move(item));
}

ItemPtr EditorState::addSticker(const StickerInfo &sticker)
{
    Item item;
    item.kind = ItemKind::sticker;
    item.sticker = sticker;
    return add(std::move(item));
}

ItemPtr EditorState::putCard(ItemKind kind, StoryWidget widget, ItemPtr card, QPointF centre)
{
    // The kind decides the widget's type, whatever the caller put there. An existing card keeps
    // its centre and angle, while its whole widget, width included, is replaced.
    widget.type = kind == ItemKind::poll ? QStringLiteral("poll") : QStringLiteral("link");
    if (card) {
        card->storyWidget = std::move(widget);
        emit itemsChanged();
        emit rebuildRequested();
        return card;
    }
    Item item;
    item.kind = kind;
    item.storyWidget = std::move(widget);
    item.centre = centre;
    return add(std::move(item));
}

ItemPtr EditorState::putLink(StoryWidget widget, ItemPtr card)
{
    return putCard(ItemKind::link, std::move(widget), std::move(card), QPointF(0.5, 0.3));
}

bool EditorState::hasPoll() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const ItemPtr &i) { return i->kind == ItemKind::poll; });
}

ItemPtr EditorState::putPoll(StoryWidget widget, ItemPtr card)
{
    if (!card && hasPoll())
        return nullptr;
    return putCard(ItemKind::poll, std::move(widget), std::move(card), QPointF(0.5, 0.62));
}

bool EditorState::overlayHasContent() const
{
    return !m_strokes.empty() || std::any_of(m_items.begin(), m_items.end(), [](const ItemPtr &i) { return i->painted(); });
}

void EditorState::setAspect(std::optional<double> aspect)
{
    m_aspect = aspect;
    emit mediaChanged();
    emit rebuildRequested();
}

void EditorState::setDrawingTool(bool on)
{
    if (m_drawingTool == on)
        return;
    m_drawingTool = on;
    if (on)
        m_selected.reset();
    emit drawingToolChanged(on);
    emit rebuildRequested();
}

void EditorState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

void EditorState::setProgress(std::optional<double> progress)
{
    m_progress = progress;
    emit progressChanged();
}

// ---- pointers and gestures ---------------------------------------------------------------------

void EditorState::itemDown(ItemPtr item, int pointer)
{
    m_touched = std::move(item);
    m_touchPointer = pointer;
}

void EditorState::stageDown(int pointer)
{
    // Only the first finger may clear the touched item; a second one landing beside it must leave
    // it, or a small item could not be pinched.
    if (m_pointers == 0 && m_touchPointer != pointer)
        m_touched.reset(); // the first finger landed off every item
    ++m_pointers;
    if (m_touchPointer == pointer)
        m_touchPointer.reset(); // the mouse comes back under the same id: it marks one press only
}

void EditorState::stageUp()
{
    // Held at zero, so a release without a matching press can't make the count negative and hide
    // the next first finger from stageDown().
    m_pointers = std::max(0, m_pointers - 1);
}

TapOutcome EditorState::tap()
{
    if (m_drawingTool)
        return {};
    ItemPtr touched = std::move(m_touched);
    m_touched.reset();
    if (touched) {
        m_selected = touched;
        switch (touched->kind) {
        case ItemKind::text: return {TapOutcome::editText, touched};
        case ItemKind::link: return {TapOutcome::editLink, touched};
        case ItemKind::poll: return {TapOutcome::editPoll, touched};
        default: return {TapOutcome::nothing, touched};
        }
    }
    // A tap on the empty stage first drops the selection; only the next one asks for a new text.
    if (m_selected) {
        m_selected.reset();
        emit rebuildRequested();
        return {};
    }
    return {TapOutcome::newText, nullptr};
}

void EditorState::scaleStart()
{
    if (m_drawingTool)
        return;
    ItemPtr target = m_touched ? m_touched : m_selected;
    if (!target)
        return;
    m_dragged = target;
    m_selected = target;
    m_dragAt = target->centre;
    // Cards are sized by their widget's w, other items by scale, so the start value comes from the
    // field that scaleUpdate() will write.
    m_startScale = target->card() && target->storyWidget ? target->storyWidget->w : target->scale;
    m_startAngle = target->angle;
    auto at = std::find(m_items.begin(), m_items.end(), target);
    if (at != m_items.end()) {
        m_items.erase(at);
        m_items.push_back(target); // on top
    }
    emit itemsChanged();
    emit gestureChanged();
}

void EditorState::scaleUpdate(QPointF focalDelta, QPointF focal, double scale, double rotation, bool binnable)
{
    const double W = m_stageSize.width(), H = m_stageSize.height();
    if (!m_dragged || W <= 0 || H <= 0)
        return;
    // m_dragAt gathers the raw movement, without clamping or snapping; storing the snapped value
    // would hold a slowly moved item at the guide. On a stage 400 wide, 4 pixels right of 0.5 give
    // 0.51, shown as 0.5; 4 more give 0.52, which is past kSnapX, and the item moves on.
    m_dragAt += QPointF(focalDelta.x() / W, focalDelta.y() / H);
    double x = std::clamp(m_dragAt.x(), 0.0, 1.0), y = std::clamp(m_dragAt.y(), 0.0, 1.0);
    const bool snapX = std::abs(x - 0.5) < kSnapX, snapY = std::abs(y - 0.5) < kSnapY;
    if (snapX)
        x = 0.5;
    if (snapY)
        y = 0.5;
    // m_guideX and m_guideY still hold the previous update, so the click comes once on reaching a
    // guide and not on each move along it.
    if ((snapX && !m_guideX) || (snapY && !m_guideY))
        haptics().selectionClick();

    // Adds the total turn to the start angle, then snaps to the nearest quarter turn: 1.60 rounds
    // to one quarter, 1.571, and lies 0.029 from it, so the quarter is taken.
    double angle = m_startAngle + rotation;
    const double quarter = std::numbers::pi / 2;
    const double q = std::round(angle / quarter) * quarter;
    if (std::abs(angle - q) < kTurnSnap)
        angle = q;

    bool over = false;
    if (m_binCentre && binnable)
        if (const std::optional<QPointF> bin = m_binCentre()) {
            const QPointF d = focal - *bin;
            over = std::hypot(d.x(), d.y()) < kBinReach;
        }
    if (over && !m_overBin)
        haptics().mediumImpact();

    m_dragged->centre = QPointF(x, y);
    m_dragged->angle = angle;
    if (m_dragged->card() && m_dragged->storyWidget) {
        const double low = m_dragged->kind == ItemKind::poll ? kPollMinW : kLinkMinW;
        // scale is the total since the start, so it multiplies the start width and not the current
        // one: 0.4 × 3 = 1.2 is held at 0.95.
        m_dragged->storyWidget->w = std::clamp(m_startScale * scale, low, kCardMaxW);
    } else {
        m_dragged->scale = std::clamp(m_startScale * scale, kMinScale, kMaxScale);
    }
    m_guideX = snapX;
    m_guideY = snapY;
    m_overBin = over;
    emit itemsChanged();
    emit gestureChanged();
}

void EditorState::scaleEnd()
{
    // The bin takes effect on release only; an item dragged out of its reach before that stays.
    if (m_dragged && m_overBin) {
        m_items.erase(std::remove(m_items.begin(), m_items.end(), m_dragged), m_items.end());
        if (m_selected == m_dragged)
            m_selected.reset();
        emit itemsChanged();
        emit rebuildRequested();
    }
    m_dragged.reset();
    m_overBin = m_guideX = m_guideY = false;
    m_touched.reset();
    emit gestureChanged();
}

} // namespace quillmar
