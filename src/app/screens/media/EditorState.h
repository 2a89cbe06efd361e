#pragma once
// The part of the media editor's state that drawing and texts use: the strokes with their redo
// list and the brush, colour and width of the next one; the stroke being drawn and its pointer;
// the stage's size; the text items and whether the entry page is open. The editor screen owns it
// and its stage shows the lists. Drawing a stroke raises `strokeTick` only (the strokes painter
// repaints); the screen rebuilds when a stroke ends or a text is applied.

#include "screens/media/TextArt.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRgb>
#include <QSizeF>
#include <QCoro/QCoroTask>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace quillmar::ui {
class Navigator;
}

namespace quillmar {

// The brushes, in the order of their numbers.
enum class Brush { pen = 0, marker = 1, neon = 2, arrow = 3, eraser = 4 };

struct BrushInfo {
    Brush brush;
    const char *label;
    const char *icon;
};
const std::array<BrushInfo, 5> &brushes();

// One drawn stroke; its points grow while it is drawn, then it does not change.
struct Stroke {
    Brush brush = Brush::pen;
    QRgb color = 0xFFFF3B30;
    double width = 0.018;        // a fraction of the stage width: 0.04 × the width setting + 0.006
    std::vector<QPointF> points; // fractions of the stage's width and height, each within 0..1
};

// A text on the stage.
struct TextItem {
    TextLook look;
    QPointF centre{0.5, 0.42};
    double scale = 1;
    double angle = 0;
};

class EditorState : public QObject {
    Q_OBJECT
public:
    explicit EditorState(QObject *parent = nullptr) : QObject(parent) {}

    // Moves closer than this (logical pixels) to the last kept point are dropped.
    static constexpr double kMinStep = 1.5;

    const std::vector<Stroke> &strokes() const { return m_strokes; }
    const std::vector<Stroke> &undone() const { return m_undone; }
    int strokeTick() const { return m_strokeTick; }
    Brush brush() const { return m_brush; }
    QRgb color() const { return m_color; }
    double width() const { return m_width; }
    bool drawing() const { return m_strokePointer.has_value(); }
    std::optional<int> strokePointer() const { return m_strokePointer; }
    QSizeF stageSize() const { return m_stageSize; }
    void setStageSize(QSizeF size) { m_stageSize = size; }

    void setBrush(Brush brush);
    void setColor(QRgb color);
    void setWidth(double width);
    // Undo and redo of whole strokes (the editor's top bar).
    void undo();
    void redo();

    // Pointer input of the drawing layer: positions in the stage's logical pixels.
    void drawDown(QPointF position, int pointer);
    void drawMove(QPointF position, int pointer);
    void drawUp(int pointer);
    // A position as fractions of the stage's size, each held within 0..1.
    QPointF fraction(QPointF position) const;

    // The text items, oldest first, and the selected one.
    const std::vector<std::shared_ptr<TextItem>> &texts() const { return m_texts; }
    std::shared_ptr<TextItem> selected() const { return m_selected; }
    bool typing() const { return m_typing; }
    // Opens the text entry page over `navigator` for `item` (none: a new text) and applies what
    // it hands back: a new text is added at (0.5, 0.42) and selected, an existing one takes the new
    // look, and an emptied existing one is removed.
    QCoro::Task<> addText(ui::Navigator &navigator, std::shared_ptr<TextItem> item);

signals:
    void strokeTickChanged(int tick);
    void drawSettingsChanged(); // brush, colour or width
    void rebuildRequested();    // the screen shows what changed (a stroke ended, a text applied)
    void typingChanged(bool typing);

private:
    void tick();

    std::vector<Stroke> m_strokes;
    std::vector<Stroke> m_undone;
    int m_strokeTick = 0;
    Brush m_brush = Brush::pen;
    QRgb m_color = 0xFFFF3B30;
    double m_width = 0.3;
    std::optional<int> m_strokePointer;
    QSizeF m_stageSize;
    std::vector<std::shared_ptr<TextItem>> m_texts;
    std::shared_ptr<TextItem> m_selected;
    bool m_typing = false;
};

} // namespace quillmar
