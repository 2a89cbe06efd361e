#pragma once
// The editor's stage: the photo or the playing video at its own aspect, and over it, from the
// bottom, the captured overlay layer (the probe frame in its margin, the strokes, then the texts,
// emoji and stickers), the link and poll cards, the drawing layer while drawing, the centre guides
// and the bin. A left-button drag moves an item (the one-finger gesture); the wheel sizes the item
// under the pointer (else the selected one) and Shift+wheel turns it; a touchpad pinch or rotation
// and two touch points size and turn it too. Hit tests follow each item's turn.

#include "screens/media/EditorState.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class QNativeGestureEvent;
class QTouchEvent;
class QVariantAnimation;

namespace quillmar {

class ApiClient;
class DrawLayer;
class PhotoLoader;
class StrokesPainter;
class VideoPlayer;

namespace widgets {
class FrameView;
}
namespace chat {
class StickerArt;
}

// The probe squares painted into the margin of the captured layer: eight exact colours, each a
// square of side `size` (logical pixels), in the corners and edge middles of the area (width ×
// height inside the widget's rectangle, starting `inset` in). Repaints only when `size` changes.
class ProbeFrame : public QWidget {
    Q_OBJECT
public:
    explicit ProbeFrame(QWidget *parent = nullptr);
    void setFrame(double size, double inset);
    double size() const { return m_size; }
    int paints() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_size = 0;
    double m_inset = 0;
    int m_paints = 0;
};

// How the stage sizes an item and where it lies; shared by hit tests, painting and the export.
struct ItemGeometry {
    // The item's unturned size at stage width `W`.
    static QSizeF sizeOf(const Item &item, double W);
    // Whether `point` (stage pixels) lies on the item as drawn (turned by its angle).
    static bool contains(const Item &item, QSizeF stage, QPointF point);
};

class EditorStage : public QWidget {
    Q_OBJECT
public:
    EditorStage(EditorState &state, ApiClient *api, PhotoLoader *photos, QWidget *parent = nullptr);
    ~EditorStage() override;

    // The stage's size for an available area and an aspect (width ÷ height).
    static QSizeF fit(QSizeF available, double aspect);

    // The video on the stage (none: a black area until it is ready).
    void setVideo(VideoPlayer *player);
    // The captured layer (found by the export through the state) and its parts.
    QWidget *overlay() const { return m_overlay; }
    ProbeFrame *probeFrame() const { return m_overlay; }
    QWidget *itemsLayer() const { return m_items; }
    QWidget *cardsLayer() const { return m_cards; }
    DrawLayer *drawLayer() const { return m_draw; }
    QWidget *chrome() const { return m_chrome; }
    // The bin's centre in stage pixels, and its shown fraction (0 hidden .. 1 shown).
    QPointF binCentre() const;
    double binShown() const { return m_binShown; }
    // The item under a stage point, topmost first (cards are over the painted items).
    ItemPtr itemAt(QPointF point) const;
    // Paints the painted items (what the overlay's item layer shows) at the painter's ratio.
    void paintItems(QPainter &painter, double ratio);
    void paintCards(QPainter &painter);

    // The wheel's steps: one notch sizes by this factor, or turns by this angle with Shift.
    static constexpr double kWheelScale = 1.1;
    static constexpr double kWheelTurn = 0.2617993877991494; // 15°

signals:
    // A tap that asks the screen to open a page (a text, a link or poll sheet, a new text).
    void tapped(TapOutcome outcome);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void relayout();
    // Moves the painter to the item's centre and turn (and shrinks it over the bin).
    void placeItem(QPainter &painter, const ItemPtr &item) const;
    void loadPhoto();
    void refresh();
    void pinch(QNativeGestureEvent *event);
    void touch(QTouchEvent *event);
    chat::StickerArt *artOf(const Item &item);

    EditorState &m_state;
    ApiClient *m_api;
    PhotoLoader *m_photos;
    QImage m_photo;
    QString m_photoPath;
    QPointer<VideoPlayer> m_video;
    widgets::FrameView *m_frame;
    ProbeFrame *m_overlay;
    StrokesPainter *m_strokes;
    QWidget *m_items;
    QWidget *m_cards;
    DrawLayer *m_draw;
    QWidget *m_chrome;
    QHash<const Item *, chat::StickerArt *> m_art;

    // The running mouse gesture.
    bool m_pressed = false;
    bool m_moving = false;
    QPointF m_pressAt, m_lastAt;
    // The running pinch (touchpad or touch).
    bool m_pinching = false;
    double m_pinchScale = 1, m_pinchTurn = 0;
    QPointF m_pinchFocal;
    double m_touchStartSpan = 0, m_touchStartAngle = 0;
    int m_touchPoints = 0;

    double m_binShown = 0;
    QVariantAnimation *m_binFade;
};

} // namespace quillmar
