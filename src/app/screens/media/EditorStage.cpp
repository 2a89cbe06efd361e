/*
 * Builds the editor's stage from stacked child widgets, paints the story's items on them and turns
 * mouse, wheel, touchpad and touch input into gestures on a shared EditorState. Input handlers
 * hit-test with itemAt and report to the state; its signals come back to refresh, the bin fade or
 * loadPhoto, which lead to repaints. Item centres are fractions of the stage size, which relayout
 * hands to the state before painting and hit tests can use it. A gesture runs scaleStart,
 * scaleUpdate, scaleEnd; a press that stays nearly still ends in tap instead.
 */
#include "screens/media/EditorStage.h"

#include "media/EditExport.h"
#include "media/PhotoLoader.h"
#include "media/VideoPlayer.h"
#include "screens/chat/parts/StickerView.h"
#include "screens/media/DrawTools.h"
#include "screens/media/StoryWidgetView.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "util/Detached.h"
#include "widgets/FrameView.h"

#include <QApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmar {

namespace {

// Ids given to the state where no touch point id exists; touch() passes the real ids, so these are
// negative to keep them apart.
constexpr int kMouse = -1, kWheel = -2, kPinch = -3;
constexpr double kCorner = 14;
// The bin's centre is worked out from kBinSize alone, so the larger disc grows around the same
// point.
constexpr double kBinBottom = 18, kBinSize = 50, kBinOverSize = 64;
constexpr QRgb kGuide = 0xFFFFD60A, kBinRed = 0xFFE5484D;

double degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

// The painter's device pixels per logical pixel (a capture at ratio r, or the screen's).
double ratioOf(const QPainter &painter, const QWidget *widget)
{
    const QTransform t = painter.deviceTransform();
    // The length of the transformed x unit vector gives the scale even when the painter is turned.
    // A capture at 3 on a screen of ratio 2 gives 3; a capture at 1 there still gives 2.
    return std::max(widget->devicePixelRatioF(), std::hypot(t.m11(), t.m12()));
}

QFont emojiFont(double size)
{
    QFont font(theme::fonts::kColorEmoji);
    // Font pixel sizes are whole and must be above zero, so a tiny emoji of 0.36 rounds to 0 and
    // is lifted to 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

// A layer painted by the stage: the painted items, or the cards.
class StagePainter : public QWidget {
public:
    StagePainter(std::function<void(QPainter &, double)> paint, QWidget *parent) : QWidget(parent), m_paint(std::move(paint))
    {
        // Lets presses and wheel turns fall through to the stage, whose handlers do the hit tests
        // for all layers.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_paint(painter, ratioOf(painter, this));
    }

private:
    std::function<void(QPainter &, double)> m_paint;
};

} // namespace

// ---- probe frame --------------------------------------------------------------------------------

ProbeFrame::ProbeFrame(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ProbeFrame::setFrame(double size, double inset)
{
    // Both values are compared exactly, so a relayout that leaves the frame as it was costs no
    // repaint.
    if (size == m_size && inset == m_inset)
        return;
    m_size = size;
    m_inset = inset;
    update();
}

void ProbeFrame::paintEvent(QPaintEvent *)
{
    // Counts each paint event, also one that draws nothing because no size is set yet.
    ++m_paints;
    if (m_size <= 0)
        return;
    QPainter painter(this);
    // Smoothing would blend the squares' edges with what lies around them, and the probe colours
    // have to stay exact.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The area left after taking the inset off both sides; the spots' centres are relative to it,
    // hence the inset added back below.
    const double w = width() - 2 * m_inset, h = height() - 2 * m_inset;
    for (const ProbeSpot &spot : probeSpots(w, h, m_size))
        painter.fillRect(QRectF(m_inset + spot.centre.x() - m_size / 2, m_inset + spot.centre.y() - m_size / 2, m_size, m_size),
                         QColor::fromRgba(spot.color));
}

// ---- geometry -----------------------------------------------------------------------------------

QSizeF ItemGeometry::sizeOf(const Item &item, double W)
{
    // The factors for text, emoji and stickers set the box that paintItems draws in, and it
    // repeats those for text and emoji: change them together. At W = 400 and scale 1 a text is
    // laid out at size 30 within a width of 352, an emoji has size 80 and a sticker is 144 square.
    switch (item.kind) {
    case ItemKind::text:
        return TextArt::sizeOf(item.look, 0.075 * W * item.scale, 0.88 * W);
    case ItemKind::emoji: {
        const double size = 0.2 * W * item.scale;
        const QFontMetricsF metrics(emojiFont(size));
        // A sequence that advances wider than the font size widens the box, so that drawing and
        // hit tests cover all of it.
        return {std::max(size, metrics.horizontalAdvance(item.emoji)), 1.1 * size};
    }
    case ItemKind::sticker:
        return {0.36 * W * item.scale, 0.36 * W * item.scale};
    case ItemKind::link:
    case ItemKind::poll: {
        // A default QSizeF is -1 by -1, so an item without card data can't be hit: no distance is
        // at most -0.5.
        if (!item.storyWidget)
            return {};
        const QSizeF natural = StoryWidgetView::naturalSize(*item.storyWidget);
        if (natural.width() <= 0)
            return {};
        // paintCards scales by the same factor, which keeps the touchable area equal to the drawn
        // card.
        return natural * storyCardScale(*item.storyWidget, W);
    }
    }
    return {};
}

bool ItemGeometry::contains(const Item &item, QSizeF stage, QPointF point)
{
    const QSizeF size = sizeOf(item, stage.width());
    const QPointF centre(item.centre.x() * stage.width(), item.centre.y() * stage.height());
    // Into the item's own frame: undo the turn about its centre.
    const QPointF d = point - centre;
    // For a 100 × 40 item turned by 90° and a point 40 below its centre, c = 0 and s = -1, so d =
    // (0, 40) becomes (40, 0). That is within 50 and 20, a hit, though the unturned item would be
    // missed.
    const double c = std::cos(-item.angle), s = std::sin(-item.angle);
    const QPointF local(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
    return std::abs(local.x()) <= size.width() / 2 && std::abs(local.y()) <= size.height() / 2;
}

// ---- the stage ----------------------------------------------------------------------------------

EditorStage::EditorStage(EditorState &state, ApiClient *api, PhotoLoader *photos, QWidget *parent)
    : QWidget(parent), m_state(state), m_api(api), m_photos(photos)
{
    setObjectName(QStringLiteral("editor-stage"));
    // Without this attribute the widget gets no touch events, and event() would have nothing to
    // pass to touch().
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Promises Qt that paintEvent covers every pixel, so nothing is erased beforehand; the black
    // fill there keeps that promise.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Siblings stack in the order they are made, so the order of creation below is the order of
    // the layers.
    m_frame = new widgets::FrameView(this);
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frame->hide();
    m_overlay = new ProbeFrame(this);
    m_overlay->setObjectName(QStringLiteral("editor-overlay"));
    // The strokes and the items are children of the overlay and so belong to the captured layer;
    // the cards below have the stage as parent and stay out of it.
    m_strokes = new StrokesPainter(state, m_overlay);
    m_items = new StagePainter([this](QPainter &painter, double ratio) { paintItems(painter, ratio); }, m_overlay);
    m_cards = new StagePainter([this](QPainter &painter, double) { paintCards(painter); }, this);
    m_draw = new DrawLayer(state, this);
    // The signal connected below reports changes, so a tool that is already on has to be taken
    // over here.
    m_draw->setVisible(state.drawingTool());
    m_chrome = new StagePainter(
        [this](QPainter &painter, double) {
            const double W = width(), H = height();
            if (m_state.guideX())
                painter.fillRect(QRectF(W / 2 - 0.5, 0, 1, H), QColor::fromRgba(kGuide));
            if (m_state.guideY())
                painter.fillRect(QRectF(0, H / 2 - 0.5, W, 1), QColor::fromRgba(kGuide));
            painter.setRenderHint(QPainter::Antialiasing);
            // The stage's rounded corners over whatever lies under them.
            QPainterPath outside;
            // Black is painted over the four corners instead of clipping, because the layers
            // underneath are separate widgets that each paint for themselves.
            outside.addRect(QRectF(rect()));
            outside = outside.subtracted(ui::roundedRect(QRectF(rect()), kCorner));
            painter.fillPath(outside, Qt::black);
            if (m_binShown <= 0)
                return;
            // Set after the guides and corners are drawn, so only the bin fades.
            painter.setOpacity(m_binShown);
            const bool over = m_state.overBin();
            const double side = over ? kBinOverSize : kBinSize;
            const QPointF c = binCentre();
            const QRectF disc(c.x() - side / 2, c.y() - side / 2, side, side);
            painter.setBrush(over ? QColor::fromRgba(kBinRed) : QColor(0, 0, 0, 138));
            painter.setPen(over ? QPen(Qt::NoPen) : QPen(Qt::white, 1.5));
            painter.drawEllipse(disc);
            ui::drawIcon(painter, disc, over ? QStringLiteral("delete") : QStringLiteral("delete_outline"), Qt::white,
                         over ? 30 : 24);
        },
        this);
    m_binFade = new QVariantAnimation(this);
    m_binFade->setDuration(160);
    connect(m_binFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_binShown = v.toDouble();
        m_chrome->update();
    });

    state.setOverlay(m_overlay);
    // Gives no centre until the stage has a size, since a bin position worked out from an empty
    // widget would mean nothing.
    state.setBinCentre([this]() -> std::optional<QPointF> {
        if (width() <= 0 || height() <= 0)
            return std::nullopt;
        return binCentre();
    });
    connect(&state, &EditorState::itemsChanged, this, &EditorStage::refresh);
    connect(&state, &EditorState::rebuildRequested, this, &EditorStage::refresh);
    connect(&state, &EditorState::gestureChanged, this, [this] {
        const bool show = bool(m_state.dragged());
        const double target = show ? 1 : 0;
        if (m_binFade->endValue().toDouble() != target || m_binFade->state() != QAbstractAnimation::Running) {
            if (m_binShown != target) {
                m_binFade->stop();
                // A fade starts from the fraction shown now: let go at 0.4, the bin goes from 0.4
                // to 0 without a jump.
                m_binFade->setStartValue(m_binShown);
                m_binFade->setEndValue(target);
                m_binFade->start();
            }
        }
        // Items and cards are redrawn too, because placeItem shrinks and fades the dragged one
        // over the bin.
        m_items->update();
        m_cards->update();
        m_chrome->update();
    });
    connect(&state, &EditorState::drawingToolChanged, this, [this](bool on) {
        m_draw->setVisible(on);
        // Raising the drawing layer puts it over the chrome, so the chrome is raised after it to
        // keep the corners and the bin on top.
        m_draw->raise();
        m_chrome->raise();
    });
    connect(&state, &EditorState::mediaChanged, this, &EditorStage::loadPhoto);
    loadPhoto();
}

EditorStage::~EditorStage()
{
    // The callback captures this stage, so it is taken back before the stage goes. The state is
    // held by reference and must still be alive here.
    m_state.setBinCentre({});
}

QSizeF EditorStage::fit(QSizeF available, double aspect)
{
    if (aspect <= 0)
        return {};
    // Takes the full width first and falls back to the full height. For 400 × 600 at 9:16 the
    // height would be 711, so it becomes 600 and the width 337.5.
    double w = available.width(), h = w / aspect;
    if (h > available.height()) {
        h = available.height();
        w = aspect * h;
    }
    return {w, h};
}

QPointF EditorStage::binCentre() const
{
    // On a stage 700 high the centre is at 700 - 18 - 25 = 657.
    return {width() / 2.0, height() - kBinBottom - kBinSize / 2};
}

void EditorStage::setVideo(VideoPlayer *player)
{
    m_video = player;
    m_frame->setVisible(bool(player));
    // Keeps the video under the overlay, the cards and the chrome.
    m_frame->lower();
    if (player) {
        m_frame->setCover(true);
        // Reads m_video and not the sender, so a late signal from a replaced player can't put its
        // old picture on the stage, and after setVideo(nullptr) nothing is drawn.
        connect(player, &VideoPlayer::frameChanged, m_frame, [this] {
            if (m_video)
                m_frame->setFrame(m_video->frame());
        });
    }
    update();
}

void EditorStage::loadPhoto()
{
    if (m_state.isVideo())
        return;
    const QString path = m_state.path();
    // Returning to the photo already loaded, for example after a video, keeps the picture and
    // decodes nothing.
    if (path == m_photoPath)
        return;
    // Set before decoding starts, as it also tells which request is the latest: a slower result
    // for an earlier path no longer matches and is dropped.
    m_photoPath = path;
    // Decoded in a worker; the old picture stays until the new one is in.
    auto load = [](QPointer<EditorStage> self, QString file) -> QCoro::Task<> {
        // Named first: g++ 12 destroys a capturing temporary inside co_await twice.
        auto work = QtConcurrent::run([file] {
            QImageReader reader(file);
            // Applies the orientation stored in the file, so a photo taken sideways stands
            // upright.
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            // Limits the longer side while decoding, which saves memory: 4000 × 3000 is read as
            // 2560 × 1920. If the format doesn't tell its size in advance, the image is read in
            // full.
            if (size.isValid() && std::max(size.width(), size.height()) > 2560)
                reader.setScaledSize(size.scaled(2560, 2560, Qt::KeepAspectRatio));
            return reader.read();
        });
        QImage image = co_await work;
        // While the worker ran the stage may have been destroyed or given another path, so both
        // are checked before any member is written. An unreadable file leaves the old picture.
        if (!self || self->m_photoPath != file || image.isNull())
            co_return;
        self->m_photo = std::move(image);
        self->update();
    };
    startDetached(load(this, path), QStringLiteral("EditorStage.loadPhoto"));
}

void EditorStage::refresh()
{
    // Sticker pictures of items that left go with them.
    for (auto it = m_art.begin(); it != m_art.end();) {
        // The keys are addresses and are only compared, not followed, since the item may be freed
        // already. Dropping them matters because a later item could get the same address and would
        // show the old sticker.
        const bool kept = std::any_of(m_state.items().begin(), m_state.items().end(),
                                      [&](const ItemPtr &i) { return i.get() == it.key(); });
        if (kept) {
            ++it;
        } else {
            it.value()->deleteLater();
            it = m_art.erase(it);
        }
    }
    m_items->update();
    m_cards->update();
    m_chrome->update();
}

chat::StickerArt *EditorStage::artOf(const Item &item)
{
    if (!item.sticker)
        return nullptr;
    // A reference to the hash's own slot: a missing key adds a null entry that is filled below.
    // Nothing may insert into m_art before that, or the reference could dangle.
    chat::StickerArt *&art = m_art[&item];
    if (!art) {
        art = new chat::StickerArt(*item.sticker, m_api, m_photos, this);
        // Repaints the items whenever the sticker's picture changes, for example once it has
        // arrived.
        connect(art, &chat::StickerArt::changed, m_items, qOverload<>(&QWidget::update));
    }
    return art;
}

void EditorStage::relayout()
{
    const QSizeF stage = size();
    // Comes first, because the painting code takes its size from the state and not from the
    // widget.
    m_state.setStageSize(stage);
    const double r = m_state.ratioFor(stage);
    // kProbeSize is in pixels of the capture, so dividing by its ratio gives the margin in logical
    // pixels.
    const double margin = kProbeSize / r;
    // Widget geometry is whole, so the overlay grows by the rounded-up margin and the frame is
    // inset by the rest. With a margin of 2.4, M is 3 and the inset 0.6, so the probe area reaches
    // exactly 2.4 beyond the stage on each side.
    const int M = int(std::ceil(margin));
    m_overlay->setGeometry(-M, -M, width() + 2 * M, height() + 2 * M);
    m_overlay->setFrame(margin, M - margin);
    // Offset by M inside the enlarged overlay, which puts both layers exactly over the stage.
    m_strokes->setGeometry(M, M, width(), height());
    m_items->setGeometry(M, M, width(), height());
    for (QWidget *layer : {static_cast<QWidget *>(m_frame), m_cards, static_cast<QWidget *>(m_draw), m_chrome})
        layer->setGeometry(rect());
    m_chrome->raise();
}

void EditorStage::resizeEvent(QResizeEvent *)
{
    relayout();
}

void EditorStage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_state.isVideo() && !m_photo.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The photo is stretched to the whole rectangle, so it looks right only if the stage was
        // sized to its aspect, as fit does.
        painter.drawImage(QRectF(rect()), m_photo);
    }
}

void EditorStage::placeItem(QPainter &painter, const ItemPtr &item) const
{
    const QSizeF stage = m_state.stageSize();
    // Changes the painter's transform and perhaps its opacity; callers save it before and restore
    // it after.
    painter.translate(item->centre.x() * stage.width(), item->centre.y() * stage.height());
    painter.rotate(degrees(item->angle));
    // Over the bin: half its size and faded, about to go.
    if (item == m_state.dragged() && m_state.overBin()) {
        // The origin is already at the item's centre, so it shrinks in place.
        painter.scale(0.5, 0.5);
        painter.setOpacity(0.55);
    }
}

void EditorStage::paintItems(QPainter &painter, double ratio)
{
    const QSizeF stage = m_state.stageSize();
    const double W = stage.width();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Later items are painted over earlier ones; itemAt walks the list backwards to match.
    for (const ItemPtr &item : m_state.items()) {
        if (!item->painted())
            continue;
        painter.save();
        placeItem(painter, item);
        const QSizeF size = ItemGeometry::sizeOf(*item, W);
        // Centred on the origin, which placeItem has moved to the item's centre.
        const QRectF box(-size.width() / 2, -size.height() / 2, size.width(), size.height());
        switch (item->kind) {
        case ItemKind::text:
            TextArt::paint(painter, box.topLeft(), item->look, 0.075 * W * item->scale, 0.88 * W);
            break;
        case ItemKind::emoji:
            painter.setFont(emojiFont(0.2 * W * item->scale));
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, item->emoji);
            break;
        case ItemKind::sticker:
            // The art is made on the first paint, and is null for an item without sticker data.
            if (chat::StickerArt *art = artOf(*item))
                art->paint(painter, box, ratio, Qt::white);
            break;
        default:
            break;
        }
        painter.restore();
    }
}

void EditorStage::paintCards(QPainter &painter)
{
    const QSizeF stage = m_state.stageSize();
    const double W = stage.width();
    for (const ItemPtr &item : m_state.items()) {
        if (!item->card() || !item->storyWidget)
            continue;
        const QSizeF natural = StoryWidgetView::naturalSize(*item->storyWidget);
        if (natural.width() <= 0)
            continue;
        painter.save();
        placeItem(painter, item);
        const double k = storyCardScale(*item->storyWidget, W);
        painter.scale(k, k);
        // Follows the scaling, so it is measured in the card's natural units: with a natural size
        // of 200 × 80 and k = 1.5, the top left corner lands at (-150, -60) from the centre.
        painter.translate(-natural.width() / 2, -natural.height() / 2);
        StoryWidgetView::paint(painter, *item->storyWidget, false);
        painter.restore();
    }
}

ItemPtr EditorStage::itemAt(QPointF point) const
{
    const auto &items = m_state.items();
    const QSizeF stage = m_state.stageSize();
    // Cards lie over the painted items; within each layer the last is on top.
    for (bool cards : {true, false})
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if ((*it)->card() == cards && ItemGeometry::contains(**it, stage, point))
                return *it;
    return nullptr;
}

// ---- input --------------------------------------------------------------------------------------

void EditorStage::mousePressEvent(QMouseEvent *event)
{
    // A press refused here leaves m_pressed false, so the moves and the release that follow do
    // nothing either.
    if (event->button() != Qt::LeftButton || m_state.drawingTool() || m_pinching)
        return;
    if (ItemPtr hit = itemAt(event->position()))
        m_state.itemDown(hit, kMouse);
    m_state.stageDown(kMouse);
    m_pressed = true;
    m_moving = false;
    m_pressAt = m_lastAt = event->position();
}

void EditorStage::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF at = event->position();
    // Shorter ways still count as a tap. The distance adds both axes: with a limit of 10, 6 across
    // and 5 down start a drag.
    if (!m_moving && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_moving = true;
        m_state.scaleStart();
    }
    if (!m_moving)
        return;
    // The first update carries the way from the press, so the item stays under the pointer.
    m_state.scaleUpdate(at - m_lastAt, at, 1, 0);
    m_lastAt = at;
}

void EditorStage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (m_moving) {
        m_moving = false;
        m_state.scaleEnd();
    } else {
        // Reached when the pointer never went far enough, so no scaleStart is left open.
        const TapOutcome outcome = m_state.tap();
        if (outcome.what != TapOutcome::nothing)
            emit tapped(outcome);
    }
    // Balances the stageDown of the press, after a drag as well as after a tap.
    m_state.stageUp();
}

void EditorStage::wheelEvent(QWheelEvent *event)
{
    if (m_state.drawingTool() || m_pressed || m_pinching) {
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    // One notch is 120, so 240 makes 2 steps and a fine wheel's 60 makes half a step. The
    // horizontal value is used when the vertical is zero, as some platforms report a wheel turned
    // with Shift as sideways.
    const double steps = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    if (steps == 0)
        return;
    if (ItemPtr hit = itemAt(event->position()))
        m_state.itemDown(hit, kWheel);
    // Each wheel event is a whole gesture of its own; scaleStart and scaleEnd stay paired even if
    // there is no item to change.
    m_state.scaleStart();
    if (m_state.dragged()) {
        if (event->modifiers() & Qt::ShiftModifier)
            m_state.scaleUpdate({}, event->position(), 1, steps * kWheelTurn, false);
        else
            m_state.scaleUpdate({}, event->position(), std::pow(kWheelScale, steps), 0, false);
    }
    m_state.scaleEnd();
    event->accept();
}

void EditorStage::pinch(QNativeGestureEvent *event)
{
    switch (event->gestureType()) {
    case Qt::BeginNativeGesture:
        // Refusing the start leaves m_pinching false, so the rest of this gesture is ignored.
        if (m_pressed || m_state.drawingTool())
            return;
        if (ItemPtr hit = itemAt(event->position()))
            m_state.itemDown(hit, kPinch);
        m_pinching = true;
        m_pinchScale = 1;
        m_pinchTurn = 0;
        m_pinchFocal = event->position();
        m_state.scaleStart();
        break;
    case Qt::ZoomNativeGesture:
    case Qt::RotateNativeGesture:
        if (!m_pinching)
            return;
        // The touchpad reports increments while scaleUpdate gets totals since the start: two zooms
        // of 0.1 make 1.1 × 1.1 = 1.21. The move, in contrast, is passed as the step since the
        // last event.
        if (event->gestureType() == Qt::ZoomNativeGesture)
            m_pinchScale *= 1 + event->value();
        else
            m_pinchTurn -= event->value() * std::numbers::pi / 180; // the touchpad's positive turn is anticlockwise
        m_state.scaleUpdate(event->position() - m_pinchFocal, event->position(), m_pinchScale, m_pinchTurn);
        m_pinchFocal = event->position();
        break;
    case Qt::EndNativeGesture:
        if (!m_pinching)
            return;
        m_pinching = false;
        m_state.scaleEnd();
        break;
    default:
        break;
    }
}

void EditorStage::touch(QTouchEvent *event)
{
    const auto &points = event->points();
    QPointF focal;
    int down = 0;
    for (const QEventPoint &p : points) {
        if (p.state() == QEventPoint::Pressed) {
            // The item is reported before the pointer, in the same order as for a mouse press.
            if (ItemPtr hit = itemAt(p.position()))
                m_state.itemDown(hit, p.id());
            m_state.stageDown(p.id());
        }
        // Lifted fingers are left out, so the focal point is the middle of those still down.
        if (p.state() != QEventPoint::Released) {
            focal += p.position();
            ++down;
        }
    }
    if (down > 0)
        focal /= down;
    // Stay 0 with a single finger, which then moves the item without sizing or turning it.
    double span = 0, angle = 0;
    if (down >= 2) {
        QPointF a, b;
        int seen = 0;
        for (const QEventPoint &p : points)
            if (p.state() != QEventPoint::Released) {
                (seen == 0 ? a : b) = p.position();
                if (++seen == 2)
                    break;
            }
        span = std::hypot(b.x() - a.x(), b.y() - a.y());
        angle = std::atan2(b.y() - a.y(), b.x() - a.x());
    }
    const bool ending = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel || down == 0;
    if (!ending && down != m_touchPoints) {
        // A finger came or went: the gesture goes on from here without a jump.
        if (m_pinching && m_touchStartSpan > 0 && m_touchPoints >= 2) {
            // keep the running totals
        }
        // Measuring restarts with the fingers now down, and this event sends no update; otherwise
        // the focal point's leap to the new middle would move the item.
        m_touchStartSpan = span;
        m_touchStartAngle = angle;
        m_pinchFocal = focal;
        // Only the first contact sets the point from which the tap distance is measured.
        if (event->type() == QEvent::TouchBegin)
            m_pressAt = focal;
        m_touchPoints = down;
        // A second finger starts the gesture at once, without waiting for the drag distance.
        if (!m_pinching && down >= 2) {
            m_pinching = true;
            m_pinchScale = 1;
            m_pinchTurn = 0;
            m_state.scaleStart();
        }
    } else if (!ending) {
        if (!m_pinching && (focal - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_pinching = true;
            m_pinchScale = 1;
            m_pinchTurn = 0;
            m_state.scaleStart();
        }
        if (m_pinching) {
            double scale = m_pinchScale, turn = m_pinchTurn;
            // Two points on the same spot give a span of 0, which can't be divided by.
            if (down >= 2 && m_touchStartSpan > 0) {
                // Scales the total by this step's ratio: from 100 to 150 gives 1.5, then from 150
                // to 180 gives 1.5 × 1.2 = 1.8.
                scale *= span / m_touchStartSpan;
                turn += angle - m_touchStartAngle;
            }
            m_state.scaleUpdate(focal - m_pinchFocal, focal, scale, turn);
            m_pinchFocal = focal;
            if (down >= 2 && m_touchStartSpan > 0) {
                // Fold this step into the totals so that the next one starts from here.
                m_pinchScale = scale;
                m_pinchTurn = turn;
                m_touchStartSpan = span;
                m_touchStartAngle = angle;
            }
        }
    }
    for (const QEventPoint &p : points)
        if (p.state() == QEventPoint::Released)
            m_state.stageUp();
    // A gesture under way is closed even when cancelled, but a cancelled touch doesn't count as a
    // tap.
    if (ending) {
        if (m_pinching) {
            m_pinching = false;
            m_state.scaleEnd();
        } else if (event->type() != QEvent::TouchCancel) {
            const TapOutcome outcome = m_state.tap();
            if (outcome.what != TapOutcome::nothing)
                emit tapped(outcome);
        }
        // A cancel may come without its points being marked as released, so the pointers still
        // counted are taken off here. The loop relies on stageUp lowering that count.
        if (event->type() == QEvent::TouchCancel)
            while (m_state.pointers() > 0)
                m_state.stageUp();
        // Makes the next touch differ from the stored count, so its first event sets fresh
        // starting values.
        m_touchPoints = 0;
    }
}

bool EditorStage::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::NativeGesture:
        pinch(static_cast<QNativeGestureEvent *>(event));
        return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // While drawing, touches get the default handling and move no items.
        if (m_state.drawingTool())
            return QWidget::event(event);
        touch(static_cast<QTouchEvent *>(event));
        // Qt sends the later updates of a touch only to a widget that accepted its beginning.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

} // namespace quillmar
