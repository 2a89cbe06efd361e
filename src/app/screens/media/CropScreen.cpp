/*
 * Runs the page where a picture is turned, flipped and framed, and writes the result as a new
 * file. The page holds one CropEdit; the buttons, the chips and the drags that CropStage passes on
 * change it, and rebuild() then brings the controls and the stage in line with it. Decoding at the
 * start and rendering at the end run on workers, and the coroutines check that the page still
 * exists before touching it again. The outcome leaves through close(), and openCropScreen() hands
 * it to the caller as a path or nothing.
 */
#include "screens/media/CropScreen.h"

#include "media/MediaTools.h"
#include "media/PhotoComposition.h"
#include "platform/Haptics.h"
#include "screens/media/EditorKit.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScrollArea.h"
#include "ui/Text.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "widgets/Motion.h"
#include "widgets/TopNotice.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace quillmar {

namespace {

theme::TextStyle whiteStyle(double size, int weight, double opacity = 1)
{
    theme::TextStyle style;
    style.families = theme::fonts::textFamilies();
    style.size = size;
    style.weight = weight;
    style.lineHeight = 1.25;
    style.color = ui::withOpacity(Qt::white, opacity);
    return style;
}

// The label has no parent yet; the layout it is added to gives it one.
ui::Text *whiteText(const QString &text, double size, int weight, double opacity = 1)
{
    auto *label = new ui::Text(text);
    label->setStyle(whiteStyle(size, weight, opacity));
    return label;
}

// One aspect chip: white with black text when current, else faint with white text; the change
// animates over 140 ms.
class Chip : public QWidget {
public:
    explicit Chip(QString label) : m_label(std::move(label))
    {
        const theme::TextStyle style = whiteStyle(14, 700);
        // The text's width is rounded up so it is not cut, plus 15 on each side. The height of 38
        // is twice the corner radius, which makes the ends round.
        setFixedSize(int(std::ceil(ui::textSize(style, m_label).width())) + 30, 38);
        setAttribute(Qt::WA_TranslucentBackground);
        m_motion = new QVariantAnimation(this);
        m_motion->setDuration(140);
        connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toDouble();
            update();
        });
    }
    void setCurrent(bool current)
    {
        // rebuild() calls this for every chip at each step of a drag; without this return the
        // animation would keep restarting.
        if (current == m_current)
            return;
        m_current = current;
        m_motion->stop();
        // Starting from the value reached so far lets a change in mid-animation turn round without
        // a jump.
        m_motion->setStartValue(m_t);
        m_motion->setEndValue(current ? 1.0 : 0.0);
        m_motion->start();
    }
    bool isCurrent() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor faint = ui::withOpacity(Qt::white, 0.12);
        const QColor fill = ui::blend(QColor(0, 0, 0), Qt::white, m_t);
        painter.setPen(Qt::NoPen);
        // The opacity follows m_t but keeps the resting 0.12 as its floor: 0.05 paints at 0.12,
        // 0.6 at 0.6.
        painter.setBrush(m_t > 0 ? ui::withOpacity(fill, std::max(m_t, 0.12)) : faint);
        painter.drawRoundedRect(QRectF(rect()), 19, 19);
        const QColor text = ui::blend(Qt::white, QColor(0, 0, 0), m_t);
        ui::drawText(painter, QRectF(rect()), whiteStyle(14, 700), m_label, Qt::AlignCenter, 1, text);
    }

private:
    QString m_label;
    bool m_current = false;
    // How far the look has come, from 0 (not current) to 1 (current); it trails m_current while
    // the animation runs.
    double m_t = 0;
    QVariantAnimation *m_motion;
};

// A tool: a 44 × 44 faint circle with the white icon and the label under it; at 0.35 opacity
// while it has no action.
PaintedBox *toolFace(const QString &icon, const QString &label, std::function<bool()> active)
{
    // `active` is asked at each painting, so a change of state shows only after an update() of
    // this box; rebuild() does that for the tools.
    return new PaintedBox(QSize(64, 64), [icon, label, active](QPainter &painter, const QRectF &r) {
        painter.setOpacity(active() ? 1.0 : 0.35);
        const QRectF circle(r.center().x() - 22, 0, 44, 44);
        ui::drawIconDisc(painter, circle, icon, Qt::white, 0.12, 22);
        ui::drawText(painter, QRectF(0, 47, r.width(), 17), whiteStyle(11.5, 600, 0.7), label, Qt::AlignCenter);
    });
}

} // namespace

// Builds the rows from top to bottom, sets their first state with rebuild() and leaves the
// decoding to a queued call. The painted faces read m_saving, m_image and m_edit when they paint,
// so whatever changes those must go through rebuild().
CropScreen::CropScreen(QString path, QWidget *parent) : QWidget(parent), m_path(std::move(path))
{
    setObjectName(QStringLiteral("crop-screen"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);

    // Top row: close, title, Reset.
    auto *top = new QHBoxLayout;
    top->setContentsMargins(8, 4, 8, 4);
    auto *closeFace = new PaintedBox(QSize(48, 48), [this](QPainter &painter, const QRectF &r) {
        painter.setOpacity(m_saving ? 0.35 : 1);
        ui::drawIcon(painter, r, QStringLiteral("close"), Qt::white, 24);
    });
    auto *closeButton = pressable(closeFace, [this] { cancel(); }, 0.9);
    closeButton->setObjectName(QStringLiteral("crop-cancel"));
    ui::Tooltip::attach(closeButton, QStringLiteral("Cancel"));
    closeButton->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel = closeButton;
    top->addWidget(closeButton);
    top->addSpacing(8);
    auto *title = whiteText(QStringLiteral("Crop and turn"), 18, 700);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    top->addWidget(title, 1);
    auto *resetFace = new PaintedBox(QSize(72, 40), [this](QPainter &painter, const QRectF &r) {
        const bool enabled = m_edit.changed() && !m_saving;
        ui::drawText(painter, r, whiteStyle(15, 600, enabled ? 1 : 0.3), QStringLiteral("Reset"), Qt::AlignCenter);
    });
    auto *resetButton = pressable(resetFace, [this] { reset(); }, 0.94);
    resetButton->setObjectName(QStringLiteral("crop-reset"));
    resetButton->setAccessibleName(QStringLiteral("Reset"));
    m_reset = resetButton;
    top->addWidget(resetButton);
    column->addLayout(top);

    // The stage area, 22 of space on every side.
    m_stageArea = new QWidget;
    auto *area = new QGridLayout(m_stageArea);
    area->setContentsMargins(22, 22, 22, 22);
    // The spinner, the failure text and the stage share one grid cell. rebuild() shows exactly one
    // of them: the spinner until decoding ends, then the text or the stage.
    m_loading = new Spinner(28, 3, Qt::white);
    area->addWidget(m_loading, 0, 0, Qt::AlignCenter);
    m_failedText = whiteText(QStringLiteral("Couldn't open this picture"), 15, 500, 0.7);
    m_failedText->setObjectName(QStringLiteral("crop-failed"));
    m_failedText->hide();
    area->addWidget(m_failedText, 0, 0, Qt::AlignCenter);
    m_stage = new CropStage(this);
    m_stage->hide();
    area->addWidget(m_stage, 0, 0);
    column->addWidget(m_stageArea, 1);

    // The preset row.
    auto *chips = new QWidget;
    chips->setAttribute(Qt::WA_TranslucentBackground);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(8, 0, 8, 0);
    chipRow->setSpacing(8);
    for (const CropPreset &preset : cropPresets()) {
        auto *chip = new Chip(QString::fromLatin1(preset.label));
        const std::optional<double> ratio = preset.ratio;
        // A chip pressed before the picture is decoded does nothing, since the frame for an aspect
        // depends on the picture's size.
        auto *target = pressable(chip, [this, ratio] {
            if (!m_image.isNull())
                setShape(ratio);
        }, 0.92);
        target->setObjectName(QStringLiteral("crop-chip-") + QString::fromLatin1(preset.label));
        target->setAccessibleName(QString::fromLatin1(preset.label));
        chipRow->addWidget(target);
        // The chips keep the order of cropPresets(); rebuild() pairs the two by index, so no chip
        // may be left out or moved.
        m_chips.emplace_back(chip, target);
    }
    // The stretch keeps the chips at the left when the row is wider than they need; a narrower row
    // scrolls, with no bar shown.
    chipRow->addStretch(1);
    auto *scroll = new ui::ScrollArea;
    scroll->setWidget(chips);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(38);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    column->addSpacing(8);
    column->addWidget(scroll);
    column->addSpacing(12);

    // The bottom row: Turn, Flip, space, Done.
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 0, 16, 0);
    bottom->setSpacing(12);
    struct CropTool {
        const char *icon, *label, *name;
        void (CropScreen::*action)();
    };
    for (const CropTool &tool : {CropTool{"rotate_right", "Turn", "crop-turn", &CropScreen::turn},
                                 CropTool{"flip", "Flip", "crop-flip", &CropScreen::mirror}}) {
        auto *face = toolFace(QString::fromLatin1(tool.icon), QString::fromLatin1(tool.label),
                              [this] { return !m_image.isNull() && !m_saving; });
        // `tool` refers into a list that is gone after the loop, while presses come later, so the
        // closure takes its own copy of the member pointer.
        const auto action = tool.action;
        auto *target = pressable(face, [this, action] { (this->*action)(); }, 0.9);
        target->setObjectName(QString::fromLatin1(tool.name));
        target->setAccessibleName(QString::fromLatin1(tool.label));
        bottom->addWidget(target);
        m_tools.push_back(target);
    }
    bottom->addStretch(1);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    auto *doneFace = new QWidget;
    doneFace->setFixedSize(120, 48);
    doneFace->setAttribute(Qt::WA_TranslucentBackground);
    // The pill reads the colour scheme at each painting. While saving it leaves out the check
    // mark, whose place the spinner takes.
    auto *pill = new PaintedBox(QSize(120, 48), [this](QPainter &painter, const QRectF &r) {
        const theme::ColorScheme s = ui::schemeOf(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.primary);
        painter.drawRoundedRect(r, 24, 24);
        if (!m_saving)
            ui::drawIcon(painter, QRectF(18, 13.5, 21, 21), QStringLiteral("check"), s.onPrimary, 21);
        theme::TextStyle style = whiteStyle(15.5, 700);
        ui::drawText(painter, QRectF(46, 0, r.width() - 60, r.height()), style, QStringLiteral("Done"),
                     Qt::AlignLeft | Qt::AlignVCenter, 1, s.onPrimary);
    }, doneFace);
    pill->move(0, 0);
    // Created after the pill, so it is stacked above it. At (19, 15) with a size of 18 its centre
    // is (28, 24), almost that of the check mark at (28.5, 24).
    m_doneSpinner = new Spinner(18, 2.4, scheme.onPrimary, doneFace);
    m_doneSpinner->move(19, 15);
    m_doneSpinner->hide();
    m_doneFace = pill;
    m_done = pressable(doneFace, [this] { done(); }, 0.94);
    m_done->setObjectName(QStringLiteral("crop-done"));
    m_done->setAccessibleName(QStringLiteral("Done"));
    bottom->addWidget(m_done);
    column->addLayout(bottom);

    rebuild();
    QPointer<CropScreen> self(this);
    // Queued, so the decoding starts only once control is back in the event loop, with the
    // constructor finished and the caller able to connect to loaded() first.
    QMetaObject::invokeMethod(this, [self] {
        if (!self)
            return;
        startDetached(self->load(), QStringLiteral("CropScreen.load"));
    }, Qt::QueuedConnection);
}

CropScreen::~CropScreen() = default;

// Reads and decodes the file on a worker, then stores either the image or the failure. loaded() is
// emitted in both cases, after the widgets show the outcome.
QCoro::Task<> CropScreen::load()
{
    QPointer<CropScreen> self(this);
    // The worker gets its own copy of the path, so it never reaches into a page that may be
    // deleted meanwhile.
    const QString path = m_path;
    QImage image;
    try {
        // The worker's closure is named first: g++ 12 destroys a temporary with members inside
        // a co_await expression twice.
        auto decoding = QtConcurrent::run([path]() -> QImage {
            QFile file(path);
            // A file that cannot be opened gives a null image, just as a failed decoding or an
            // exception does; all end in the same message.
            if (!file.open(QIODevice::ReadOnly))
                return {};
            return decodePicture(file.readAll());
        });
        image = co_await decoding;
    } catch (...) {
        image = QImage();
    }
    // The page may have been closed during the wait, so no member is touched before this check.
    if (!self)
        co_return;
    if (image.isNull())
        m_failed = true;
    else
        m_image = std::move(image);
    rebuild();
    emit loaded();
}

// Derives the state of all controls from m_image, m_failed, m_saving and m_edit. It can be called
// at any time after the constructor has built the widgets, and must follow each change to those
// fields.
void CropScreen::rebuild()
{
    const bool decoded = !m_image.isNull();
    m_loading->setVisible(!decoded && !m_failed);
    m_failedText->setVisible(m_failed);
    m_stage->setVisible(decoded);
    if (decoded)
        m_stage->refresh();
    const bool active = decoded && !m_saving;
    for (auto *tool : m_tools) {
        setActive(tool, active);
        // The face picks its opacity while painting, so it needs its own repaint besides the
        // change to the press target.
        tool->child()->update();
    }
    setActive(m_done, active);
    // The casts are unchecked: m_cancel and m_reset must go on holding the widgets that
    // pressable() returned in the constructor.
    setActive(static_cast<widgets::Pressable *>(m_cancel), !m_saving);
    setActive(static_cast<widgets::Pressable *>(m_reset), m_edit.changed() && !m_saving);
    m_cancel->findChild<PaintedBox *>()->update();
    m_reset->findChild<PaintedBox *>()->update();
    for (size_t i = 0; i < m_chips.size(); ++i) {
        setActive(m_chips[i].second, decoded);
        // The comparison uses the edit's aspect, not the chip last pressed, so after a turn with
        // 16:9 the 9:16 chip lights up. A turned 4:5 is 1.25 and lights none.
        static_cast<Chip *>(m_chips[i].first)->setCurrent(aspectMatches(cropPresets()[i].ratio, m_edit.aspect));
    }
    m_doneSpinner->setVisible(m_saving);
    m_doneFace->update();
}

void CropScreen::turn()
{
    if (m_image.isNull() || m_saving)
        return;
    haptics().selectionClick();
    m_edit.turn();
    rebuild();
}

void CropScreen::mirror()
{
    if (m_image.isNull() || m_saving)
        return;
    haptics().selectionClick();
    m_edit.mirror();
    rebuild();
}

void CropScreen::setShape(std::optional<double> ratio)
{
    if (m_image.isNull())
        return;
    haptics().selectionClick();
    // The size goes in unturned; CropEdit::setShape() swaps width and height itself for odd turns.
    m_edit.setShape(ratio, m_image.size());
    rebuild();
}

void CropScreen::reset()
{
    // No check for an image is needed: the edit stays at its defaults until one is there, so
    // changed() is false before that.
    if (!m_edit.changed() || m_saving)
        return;
    m_edit.reset();
    rebuild();
}

void CropScreen::grabFrame(QPointF start, QSizeF stage)
{
    // What is held is decided once per press and kept for the whole drag, so passing near another
    // edge does not switch to it. `start` is measured from the corner of the fitted photo, not of
    // the widget.
    m_grab = cropGrab(m_edit.crop, start, stage);
}

void CropScreen::dragFrame(QPointF delta, QSizeF stage)
{
    // `delta` is the movement since the last event, applied to the frame as it now stands.
    const CropFrame next = cropDrag(m_edit.crop, m_grab, delta, stage, m_edit.aspect);
    // A press that held nothing, or a frame already against its limit, gives back the same frame
    // and skips the rebuild.
    if (next == m_edit.crop)
        return;
    m_edit.crop = next;
    rebuild();
}

void CropScreen::cancel()
{
    // While a save runs the page stays open: save() itself closes it or brings the controls back
    // after a failure.
    if (!m_saving)
        close(std::nullopt);
}

void CropScreen::done()
{
    if (m_image.isNull() || m_saving)
        return;
    // An unedited picture is not encoded again. The page closes without a path, the same result as
    // Cancel.
    if (!m_edit.changed()) {
        close(std::nullopt);
        return;
    }
    startDetached(save(), QStringLiteral("CropScreen.done"));
}

// Writes the edited picture to a new file and closes with its path. On failure the page stays open
// with the edit intact, so Done can be pressed again.
QCoro::Task<> CropScreen::save()
{
    QPointer<CropScreen> self(this);
    // Set before the first wait, so a second press of Done finds it and returns. After a success
    // it stays set, as the page is closing.
    m_saving = true;
    rebuild();
    // Copying a QImage only shares its pixels, so this is cheap even for a large photo, and the
    // worker's copy outlives the page if need be.
    const QImage picture = m_image;
    const CropEdit edit = m_edit;
    QString written;
    try {
        // Rendering, encoding and writing are pure work on copies: a worker does them.
        auto writing = QtConcurrent::run([picture, edit]() -> QString {
            const QImage result = edit.render(picture);
            if (result.isNull())
                return {};
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // Encoding into memory first means a failure here happens before any file is opened.
            if (!result.save(&buffer, "PNG"))
                return {};
            // The desktop has no image compressor to make a JPEG of it: the crop is kept as PNG.
            const QString target = outboxPath(QStringLiteral(".png"));
            // QSaveFile writes to a temporary file and puts it in place on commit(). A short write
            // returns before that, so no partial picture appears at the target.
            QSaveFile file(target);
            if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
                return {};
            return target;
        });
        written = co_await writing;
    } catch (...) {
        // An empty path is the one sign of failure below, whether a step returned early or threw.
        written.clear();
    }
    if (!self)
        co_return;
    if (written.isEmpty()) {
        m_saving = false;
        rebuild();
        // Without a messenger around the page the failure goes unannounced, but the controls still
        // come back.
        if (auto *notices = widgets::TopNoticeMessenger::maybeOf(this)) {
            widgets::NoticeRequest request;
            request.text = QStringLiteral("Couldn't crop this picture.");
            notices->showNotice(std::move(request));
        }
        co_return;
    }
    close(written);
}

void CropScreen::close(std::optional<QString> path)
{
    // Lets finished() be emitted and the route be popped once, however many calls arrive.
    if (m_closed)
        return;
    m_closed = true;
    emit finished(path);
    // Outside a navigator the signal is the only way the result gets out.
    if (auto *navigator = ui::Navigator::of(this)) {
        if (auto *route = navigator->routeOf(this)) {
            // The path travels as a QVariant holding a string, which openCropScreen() turns back;
            // leaving without a result pops nothing.
            route->pop(path ? std::optional<QVariant>(QVariant(*path)) : std::nullopt);
            return;
        }
    }
}

CropStage::CropStage(CropScreen *screen) : m_screen(screen)
{
    setObjectName(QStringLiteral("crop-stage"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CropStage::refresh()
{
    const CropEdit &edit = m_screen->edit();
    // Compares with the edit last painted. The aspect is left out because it draws nothing itself:
    // choosing "Free" keeps the frame and needs no repaint.
    if (edit.crop != m_painted.crop || edit.turns != m_painted.turns || edit.mirrored != m_painted.mirrored)
        update();
}

// The largest size with the proportions of `shown` that fits: 4000 × 3000 in 800 × 500 would be
// 600 high at full width, so it becomes about 667 × 500. Empty input gives an invalid size, for
// which cropDrag() leaves the frame alone.
QSizeF CropStage::fitted(QSizeF shown, QSizeF available)
{
    if (shown.isEmpty() || available.isEmpty())
        return {};
    double width = available.width();
    double height = width * shown.height() / shown.width();
    if (height > available.height()) {
        height = available.height();
        width = shown.width() * available.height() / shown.height();
    }
    return {width, height};
}

// Paints the photo with the same order of turn and mirroring as CropEdit::render(), so the preview
// matches the result, then lays the frame over it.
void CropStage::paintEvent(QPaintEvent *)
{
    const QImage &image = m_screen->image();
    if (image.isNull())
        return;
    const CropEdit &edit = m_screen->edit();
    const QSizeF size = fitted(QSizeF(edit.shown(image.size())), QSizeF(this->size()));
    const QRectF box(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform); // medium quality: bilinear
    painter.save();
    painter.translate(box.center());
    painter.rotate(edit.turns * 90.0);
    if (edit.mirrored)
        painter.scale(-1, 1);
    // The painter is already turned, so the rectangle is given in the photo's own directions: a
    // box of 300 × 400 after one turn is drawn as 400 × 300.
    const QSizeF drawn = edit.turns % 2 ? size.transposed() : size;
    // The photo at the stage's size is kept until that size changes, so a drag over a camera
    // photo repaints from a small copy.
    const QSize pixels = (drawn * devicePixelRatioF()).toSize();
    // The size is in device pixels, so a move to a screen with another scale also renews the copy;
    // the cache key tells one image from another.
    if (m_shownFor != pixels || m_shownOf != image.cacheKey()) {
        m_shown = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_shownFor = pixels;
        m_shownOf = image.cacheKey();
    }
    painter.drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), m_shown);
    // The frame's fractions refer to the photo as shown, so it is drawn without the turn and the
    // mirroring.
    painter.restore();

    // The frame: the outside dimmed, the thirds, the outline and the corners.
    painter.setRenderHint(QPainter::Antialiasing);
    const CropFrame &f = edit.crop;
    const QRectF frame(box.left() + f.left * size.width(), box.top() + f.top * size.height(),
                       (f.right - f.left) * size.width(), (f.bottom - f.top) * size.height());
    QPainterPath dim;
    // With the odd-even rule the frame, covered by both rectangles, counts as outside the path, so
    // only the area around it is dimmed.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(box);
    dim.addRect(frame);
    painter.fillPath(dim, QColor::fromRgba(0xA6000000));
    painter.setPen(QPen(QColor::fromRgba(0x80FFFFFF), 0.8));
    for (int i = 1; i <= 2; ++i) {
        const double x = frame.left() + frame.width() * i / 3, y = frame.top() + frame.height() * i / 3;
        painter.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        painter.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
    }
    painter.setPen(QPen(Qt::white, 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    QPen corner(Qt::white, 4);
    corner.setCapStyle(Qt::RoundCap);
    painter.setPen(corner);
    const double arm = 20;
    // The signs point both arms of a corner into the frame: from the top right one runs left (-1)
    // and the other down (+1).
    for (const auto &[point, sx, sy] : {std::tuple{frame.topLeft(), 1, 1}, std::tuple{frame.topRight(), -1, 1},
                                         std::tuple{frame.bottomLeft(), 1, -1}, std::tuple{frame.bottomRight(), -1, -1}}) {
        painter.drawLine(point, point + QPointF(sx * arm, 0));
        painter.drawLine(point, point + QPointF(0, sy * arm));
    }
    // Remembered for refresh(), which asks for a repaint only when the edit differs from this.
    m_painted = edit;
    ++m_paints;
}

void CropStage::mousePressEvent(QMouseEvent *event)
{
    const QImage &image = m_screen->image();
    if (image.isNull() || event->button() != Qt::LeftButton)
        return;
    // The size and the origin must be worked out as in paintEvent(), or presses would miss the
    // edges as drawn.
    const QSizeF size = fitted(QSizeF(m_screen->edit().shown(image.size())), QSizeF(this->size()));
    const QPointF origin((width() - size.width()) / 2, (height() - size.height()) / 2);
    m_last = event->position();
    m_screen->grabFrame(event->position() - origin, size);
}

void CropStage::mouseMoveEvent(QMouseEvent *event)
{
    const QImage &image = m_screen->image();
    if (image.isNull() || !(event->buttons() & Qt::LeftButton))
        return;
    const QSizeF size = fitted(QSizeF(m_screen->edit().shown(image.size())), QSizeF(this->size()));
    // A difference of two positions needs no origin; the fitted size is still passed on, to turn
    // pixels into fractions.
    const QPointF delta = event->position() - m_last;
    m_last = event->position();
    m_screen->dragFrame(delta, size);
}

// Shows the page and waits until it is popped. None means that no new file was made: cancelled,
// unchanged or dismissed without a result.
QCoro::Task<std::optional<QString>> openCropScreen(ui::Navigator &navigator, QString path)
{
    auto *page = new CropScreen(std::move(path));
    ui::PageOptions options;
    options.name = QStringLiteral("crop");
    options.fullscreenDialog = true;
    const std::optional<QVariant> result = co_await navigator.push(page, options);
    if (!result || !result->canConvert<QString>())
        co_return std::nullopt;
    co_return result->toString();
}

} // namespace quillmar
