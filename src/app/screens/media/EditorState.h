#pragma once
// The media editor's state: the media being edited (its working file, aspect and crop), the
// strokes with their redo list and the brush, colour and width of the next one; the stroke being
// drawn and its pointer; the items placed on the stage (texts, emoji, stickers, link and poll
// cards) with the running move, size and turn gesture; and the export that turns the drawing and
// the painted items into pixels. The editor screen owns it and its stage shows the lists. Drawing
// a stroke raises `strokeTick` only (the strokes painter repaints); the screen rebuilds on
// `rebuildRequested`.

#include "models/MediaInfo.h"
#include "models/StickerInfo.h"
#include "models/Story.h"
#include "screens/media/TextArt.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRgb>
#include <QSizeF>
#include <QImage>
#include <QJsonObject>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmar::ui {
class Navigator;
}

namespace quillmar {

class ApiClient;
struct RasterStroke;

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

// What an item on the stage is.
enum class ItemKind { text, emoji, sticker, link, poll };

// One item placed on the stage. Its centre is in fractions of the stage's width and height; texts,
// emoji and stickers are sized by `scale` (0.3..6), link and poll cards by their widget's `w` (a
// fraction of the stage width). `angle` turns it about its centre, clockwise, in radians.
struct Item {
    ItemKind kind = ItemKind::text;
    TextLook look;                          // text
    QString emoji;                          // emoji
    std::optional<StickerInfo> sticker;     // sticker
    std::optional<StoryWidget> storyWidget; // link, poll
    QPointF centre{0.5, 0.5};
    double scale = 1;
    double angle = 0;

    // Texts, emoji and stickers are painted into the picture; link and poll cards are not.
    bool painted() const { return kind == ItemKind::text || kind == ItemKind::emoji || kind == ItemKind::sticker; }
    bool card() const { return kind == ItemKind::link || kind == ItemKind::poll; }
};
using ItemPtr = std::shared_ptr<Item>;

// What a tap on the stage asks the screen to open.
struct TapOutcome {
    enum What { nothing, editText, editLink, editPoll, newText } what = nothing;
    ItemPtr item;
};

// Gesture limits and snaps.
inline constexpr double kMinScale = 0.3, kMaxScale = 6.0;
inline constexpr double kLinkMinW = 0.25, kPollMinW = 0.45, kCardMaxW = 0.95;
inline constexpr double kSnapX = 0.015, kSnapY = 0.012, kTurnSnap = 0.05;
inline constexpr double kBinReach = 46; // logical pixels from the bin's centre

class EditorState : public QObject {
    Q_OBJECT
public:
    explicit EditorState(QObject *parent = nullptr) : QObject(parent) {}
    // The editor of `attachment` (a video when its kind is "video"); `story` adds cards and Share.
    EditorState(LocalAttachment attachment, bool story, QObject *parent = nullptr);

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

    // The items in stacking order (last on top), and the selected one (no visible mark).
    const std::vector<ItemPtr> &items() const { return m_items; }
    ItemPtr selected() const { return m_selected; }
    void select(ItemPtr item);
    bool typing() const { return m_typing; }
    // Opens the text entry page over `navigator` for `item` (none: a new text) and applies what
    // it hands back: a new text is added at (0.5, 0.42) and selected, an existing one takes the new
    // look, and an emptied existing one is removed.
    QCoro::Task<> addText(ui::Navigator &navigator, ItemPtr item);
    // Appends an item and selects it.
    ItemPtr add(Item item);
    // Takes an item off the stage (the selection with it).
    void remove(const ItemPtr &item);
    ItemPtr addEmoji(const QString &emoji);
    ItemPtr addSticker(const StickerInfo &sticker);
    // A new link card at (0.5, 0.3), a new poll card at (0.5, 0.62); `card` replaces the widget of
    // an existing one. A second poll is refused (none).
    ItemPtr putLink(StoryWidget widget, ItemPtr card = nullptr);
    ItemPtr putPoll(StoryWidget widget, ItemPtr card = nullptr);
    bool hasPoll() const;

    // ---- pointers and the one- and two-finger gesture ------------------------------------------
    // A pointer landing on `item` (items see their pointer before the stage does).
    void itemDown(ItemPtr item, int pointer);
    void stageDown(int pointer);
    void stageUp();
    int pointers() const { return m_pointers; }
    ItemPtr touched() const { return m_touched; }
    // A tap on the stage: selects the touched item and says what to open.
    TapOutcome tap();
    // The gesture: `focalDelta` is the focal point's movement since the last update in logical
    // pixels, `focal` where it is on the stage, `scale` and `rotation` (radians, clockwise) the
    // totals since the start.
    void scaleStart();
    // A run without a focal point over the stage (the wheel) never reaches the bin.
    void scaleUpdate(QPointF focalDelta, QPointF focal, double scale, double rotation, bool binnable = true);
    void scaleEnd();
    ItemPtr dragged() const { return m_dragged; }
    bool overBin() const { return m_overBin; }
    bool guideX() const { return m_guideX; }
    bool guideY() const { return m_guideY; }
    // Where the bin's centre is on the stage, once laid out.
    void setBinCentre(std::function<std::optional<QPointF>()> find) { m_binCentre = std::move(find); }

    // ---- the media and the screen's flags --------------------------------------------------------
    const LocalAttachment &attachment() const { return m_attachment; }
    LocalAttachment &attachment() { return m_attachment; }
    bool story() const { return m_story; }
    bool isVideo() const { return m_attachment.kind == QLatin1String("video"); }
    QString path() const { return m_path; }
    std::optional<double> aspect() const { return m_aspect; }
    void setAspect(std::optional<double> aspect);
    bool cropped() const { return m_cropped; }
    bool drawingTool() const { return m_drawingTool; }
    void setDrawingTool(bool on);
    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    std::optional<double> progress() const { return m_progress; }
    void setProgress(std::optional<double> progress);
    // Strokes, items (any kind) or a crop: what leaving would lose. A caption alone is none.
    bool hasEdits() const { return !m_strokes.empty() || !m_items.empty() || m_cropped; }
    // Strokes or painted items: what the export has to draw.
    bool overlayHasContent() const;

    // ---- export ----------------------------------------------------------------------------------
    // The captured layer: the stage plus a margin of 6 ÷ r on every side.
    void setOverlay(QWidget *layer) { m_overlay = layer; }
    QWidget *overlay() const { return m_overlay; }
    // Renders the layer at pixel ratio r; tests put a failing or crafted read-back here.
    using ReadBackSeam = std::function<QImage(QWidget *layer, double ratio)>;
    void setReadBackSeam(ReadBackSeam seam) { m_readBackSeam = std::move(seam); }
    static QImage renderLayer(QWidget *layer, double ratio);
    // The service the "edit_saved" note goes to (none: not sent).
    void setApi(ApiClient *api) { m_api = api; }

    // The export pixel ratio of a stage size: long side 1280 (video) or 1600 (photo), 1..6.
    double ratioFor(QSizeF stage) const;
    // The attachment to hand back, or none when the export failed.
    QCoro::Task<std::optional<LocalAttachment>> result();
    // The written overlay PNG (video) or flattened JPEG (photo), or none.
    QCoro::Task<std::optional<QString>> flatten();
    // pw × ph straight RGBA pixels of the layer without its probe margin, or none.
    QByteArray readBack(int pw, int ph, double ratio);
    static std::optional<QSize> sizeOf(const QString &path);
    // The drawn strokes as the worker's rasteriser takes them (points as x, y pairs).
    std::vector<RasterStroke> strokesToRaster() const;
    void noteSave(const QString &how, int tries, int pw, int ph);
    // Reads the photo's aspect (0.75 when unreadable).
    QCoro::Task<> readAspect();
    // Crop and turn: flattens first when there is something painted, then the crop page.
    QCoro::Task<> crop(ui::Navigator &navigator);
    // Takes the crop page's file as the working photo; `flattened`: the drawing and the painted
    // items went into it, so they leave the stage.
    QCoro::Task<> applyCrop(QString cropped, bool flattened);
    // Files the export replaced that must wait until the story is posted (story mode only).
    QStringList &deferredCleanups() { return m_deferred; }

signals:
    void strokeTickChanged(int tick);
    void drawSettingsChanged(); // brush, colour or width
    void rebuildRequested();    // the screen shows what changed (a stroke ended, a text applied)
    void typingChanged(bool typing);
    void busyChanged(bool busy);
    void progressChanged();
    void itemsChanged();       // an item moved, sized, turned, came or went
    void gestureChanged();     // guides, bin or the dragged item
    void mediaChanged();       // the working file or its aspect
    void drawingToolChanged(bool on);

private:
    void tick();
    ItemPtr putCard(ItemKind kind, StoryWidget widget, ItemPtr card, QPointF centre);

    std::vector<Stroke> m_strokes;
    std::vector<Stroke> m_undone;
    int m_strokeTick = 0;
    Brush m_brush = Brush::pen;
    QRgb m_color = 0xFFFF3B30;
    double m_width = 0.3;
    std::optional<int> m_strokePointer;
    QSizeF m_stageSize;
    std::vector<ItemPtr> m_items;
    ItemPtr m_selected;
    bool m_typing = false;

    ItemPtr m_touched;
    std::optional<int> m_touchPointer;
    int m_pointers = 0;
    ItemPtr m_dragged;
    QPointF m_dragAt;
    double m_startScale = 1;
    double m_startAngle = 0;
    bool m_overBin = false;
    bool m_guideX = false, m_guideY = false;
    std::function<std::optional<QPointF>()> m_binCentre;

    LocalAttachment m_attachment;
    bool m_story = false;
    QString m_path;
    std::optional<double> m_aspect;
    bool m_cropped = false;
    bool m_drawingTool = false;
    bool m_busy = false;
    std::optional<double> m_progress;

    QPointer<QWidget> m_overlay;
    ReadBackSeam m_readBackSeam;
    ApiClient *m_api = nullptr;
    QStringList m_deferred;
};

} // namespace quillmar

Q_DECLARE_METATYPE(quillmar::TapOutcome)
