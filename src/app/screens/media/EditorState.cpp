#include "screens/media/EditorState.h"

#include "screens/media/TextEntryScreen.h"
#include "ui/Navigator.h"

#include <algorithm>
#include <cmath>

namespace quillmar {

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
    if (m_strokes.empty() || drawing())
        return;
    m_undone.push_back(std::move(m_strokes.back()));
    m_strokes.pop_back();
    tick();
    emit rebuildRequested();
}

void EditorState::redo()
{
    if (m_undone.empty() || drawing())
        return;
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
    stroke.width = 0.04 * m_width + 0.006;
    stroke.points.push_back(fraction(position));
    m_strokes.push_back(std::move(stroke));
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
    emit rebuildRequested();
}

QCoro::Task<> EditorState::addText(ui::Navigator &navigator, std::shared_ptr<TextItem> item)
{
    QPointer<EditorState> self(this);
    m_typing = true;
    emit typingChanged(true);
    const TextLook start = item ? item->look.copy() : TextLook();
    const std::optional<TextLook> result = co_await openTextEntry(navigator, start);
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
            auto added = std::make_shared<TextItem>();
            added->look = *result;
            m_texts.push_back(added);
            m_selected = added;
        }
    } else if (item) {
        m_texts.erase(std::remove(m_texts.begin(), m_texts.end(), item), m_texts.end());
        if (m_selected == item)
            m_selected.reset();
    }
    emit rebuildRequested();
}

} // namespace quillmar
