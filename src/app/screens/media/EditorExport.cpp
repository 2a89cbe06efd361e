// The editor's export: the captured overlay layer read back at the export ratio and checked
// against its probe frame, the processor rasteriser when the capture cannot be trusted and only
// strokes are drawn, the overlay laid over the photo or kept as a video's transparent PNG, the
// photo's aspect, and Crop and turn.
#include "screens/media/EditorState.h"

#include "api/ApiClient.h"
#include "media/EditExport.h"
#include "media/MediaTools.h"
#include "media/PhotoComposition.h"
#include "screens/media/CropScreen.h"
#include "ui/Navigator.h"
#include "util/Detached.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>
#include <QCoro/QCoroTimer>

#include <cmath>

namespace quillmar {

namespace {

// The event loop's turn after the paint pending now.
QCoro::Task<> nextFrame()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

// Writes `bytes` to a fresh outbox file with `extension`; throws with the file's error.
QString writeOutbox(const QByteArray &bytes, const QString &extension)
{
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed or short
    // write leaves no half-written file at the path.
    const QString path = outboxPath(extension);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    return path;
}

} // namespace

double EditorState::ratioFor(QSizeF stage) const
{
    return exportRatio(stage, isVideo() ? kVideoLongSide : kPhotoLongSide);
}

// Draws the overlay widget into a transparent image at the export ratio, whatever ratio the screen
// has. The capture is cut by less than one logical pixel on each side so that it starts exactly on
// the probe frame.
QImage EditorState::renderLayer(QWidget *layer, double ratio)
{
    // The layer's own margin is whole logical pixels; the probe frame sits 6 ÷ r inside the
    // stage's edge, so the capture starts where the frame does.
    const double margin = kProbeSize / ratio;
    // With a margin of 2.4 the layer leaves 3 whole logical pixels, so the inset is 0.6 and the
    // captured area is 1.2 narrower and 1.2 lower than the widget. A whole margin gives an inset
    // of 0.
    const double inset = std::ceil(margin) - margin;
    const QSizeF area(layer->width() - 2 * inset, layer->height() - 2 * inset);
    // At least 1 × 1, because a painter cannot open a null image.
    QImage image(std::max(1, int(std::lround(area.width() * ratio))), std::max(1, int(std::lround(area.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.translate(-inset, -inset);
        // Only the children are drawn: with the widget's own background left out, untouched pixels
        // stay transparent for the photo or video beneath.
        layer->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return image;
}

// Every failure comes back as an empty array, be it a hidden overlay, a null image, a failed probe
// check or an exception. flatten() needs only that sign to try again or fall back.
QByteArray EditorState::readBack(int pw, int ph, double ratio)
{
    try {
        QWidget *layer = m_overlay;
        if (!layer || !layer->isVisible())
            return {};
        QImage image = m_readBackSeam ? m_readBackSeam(layer, ratio) : renderLayer(layer, ratio);
        if (image.isNull())
            return {};
        // Straight alpha, 4 × width bytes a row.
        image = image.convertToFormat(QImage::Format_RGBA8888);
        const int w = image.width(), h = image.height();
        QByteArray bytes(qsizetype(w) * h * 4, Qt::Uninitialized);
        for (int y = 0; y < h; ++y)
            std::memcpy(bytes.data() + qsizetype(y) * w * 4, image.constScanLine(y), size_t(w) * 4);
        image = QImage();
        // The probe check has to see the whole w × h capture, frame included, so it runs before
        // the crop to pw × ph.
        if (!probesOk(bytes, w, h))
            return {};
        return cropFrame(bytes, w, h, pw, ph);
    } catch (...) {
        return {};
    }
}

std::optional<QSize> EditorState::sizeOf(const QString &path)
{
    return imageSize(path);
}

// Copies the strokes into plain values, apart from m_strokes, for the rasteriser. Points become
// one flat run of x and y: (1, 2) and (3, 4) turn into 1, 2, 3, 4, which is why twice the point
// count is reserved.
std::vector<RasterStroke> EditorState::strokesToRaster() const
{
    std::vector<RasterStroke> strokes;
    strokes.reserve(m_strokes.size());
    for (const Stroke &stroke : m_strokes) {
        RasterStroke raster;
        raster.brush = int(stroke.brush);
        raster.argb = stroke.color;
        raster.width = stroke.width;
        raster.points.reserve(stroke.points.size() * 2);
        for (const QPointF &p : stroke.points) {
            raster.points.push_back(float(p.x()));
            raster.points.push_back(float(p.y()));
        }
        strokes.push_back(std::move(raster));
    }
    return strokes;
}

// Reports how an export went without holding it up: the send is detached, and exceptions from
// building or sending the note are swallowed.
void EditorState::noteSave(const QString &how, int tries, int pw, int ph)
{
    try {
        if (!m_api)
            return;
        QJsonObject event;
        event.insert(QStringLiteral("ev"), QStringLiteral("edit_saved"));
        event.insert(QStringLiteral("how"), how);
        event.insert(QStringLiteral("tries"), tries);
        event.insert(QStringLiteral("w"), pw);
        event.insert(QStringLiteral("h"), ph);
        event.insert(QStringLiteral("video"), isVideo());
        event.insert(QStringLiteral("items"), int(m_items.size()));
        QList<QJsonObject> events{event};
        // A note that does not arrive changes nothing for the user.
        auto quiet = [](QCoro::Task<> send) -> QCoro::Task<> {
            // The send is a by-value parameter and so lives in the coroutine's own frame; the
            // lambda captures nothing, so it may go away while the send is still waiting.
            try {
                co_await std::move(send);
            } catch (...) {
            }
        };
        startDetached(quiet(m_api->sendDebugLog(std::move(events))), QStringLiteral("EditorState.noteSave"));
    } catch (...) {
    }
}

// Turns the overlay into a file: up to three captures, then the stroke rasteriser, then a PNG or a
// JPEG in the outbox. The editor can be closed during a wait, so self is checked before members
// are used again. An empty result means that no file could be made.
QCoro::Task<std::optional<QString>> EditorState::flatten()
{
    QPointer<EditorState> self(this);
    const QSizeF stage = m_stageSize;
    if (stage.width() <= 0 || stage.height() <= 0)
        co_return std::nullopt;
    const double r = ratioFor(stage);
    const int pw = roundOut(stage.width() * r), ph = roundOut(stage.height() * r);
    QByteArray pixels;
    int tries = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            // The first attempt runs at once; a later one first gives the event loop a turn, so a
            // pending paint can change what is captured.
            co_await nextFrame();
            if (!self)
                co_return std::nullopt;
        }
        ++tries;
        pixels = readBack(pw, ph, r);
        if (!pixels.isEmpty())
            break;
    }
    QString how = QStringLiteral("chip");
    if (pixels.isEmpty()) {
        // The rasteriser is given strokes only. With a painted item on the stage its picture would
        // lack that item, so the export fails rather than save an incomplete one.
        const bool painted = std::any_of(m_items.begin(), m_items.end(), [](const ItemPtr &i) { return i->painted(); });
        if (painted) {
            how = QStringLiteral("failed");
        } else {
            try {
                std::vector<RasterStroke> strokes = strokesToRaster();
                pixels = co_await drawStrokes(std::move(strokes), pw, ph);
            } catch (...) {
                pixels.clear();
            }
            if (!self)
                co_return std::nullopt;
            how = pixels.isEmpty() ? QStringLiteral("failed") : QStringLiteral("processor");
        }
    }
    // Sent before the overlay is encoded or laid over the photo, so it speaks of the pixels alone;
    // an error in those later steps adds a second note.
    noteSave(how, tries, pw, ph);
    if (pixels.isEmpty())
        co_return std::nullopt;
    const bool video = isVideo();
    const QString photo = m_path;
    try {
        if (video) {
            const QByteArray png = co_await overlayPng(pixels, pw, ph);
            if (png.isEmpty())
                throw std::runtime_error("the overlay could not be encoded");
            co_return writeOutbox(png, QStringLiteral(".png"));
        }
        const QByteArray jpeg = co_await layOverPhoto(photo, pixels, pw, ph);
        if (jpeg.isEmpty())
            throw std::runtime_error("the photo could not be encoded");
        co_return writeOutbox(jpeg, QStringLiteral(".jpg"));
    } catch (const std::exception &error) {
        if (self)
            noteSave(QStringLiteral("compose failed: ") + QString::fromUtf8(error.what()), tries, pw, ph);
    }
    co_return std::nullopt;
}

// There are three ways out with a value: the attachment as it was, the video with a new overlay
// file, or a new photo attachment. An empty result means that the export failed or the editor went
// away.
QCoro::Task<std::optional<LocalAttachment>> EditorState::result()
{
    QPointer<EditorState> self(this);
    const bool content = overlayHasContent();
    // Handed back as copies: QCoro moves out of whatever co_return names, members included.
    if (!content && !m_cropped) {
        LocalAttachment same = m_attachment;
        co_return same;
    }
    if (isVideo()) {
        const std::optional<QString> overlay = co_await flatten();
        if (!self || !overlay)
            co_return std::nullopt;
        const std::optional<QString> previous = m_attachment.overlayPath;
        if (m_story) {
            // Until the story is up the previous overlay may still be needed by another try.
            LocalAttachment copy = m_attachment;
            copy.overlayPath = *overlay;
            if (previous)
                m_deferred.append(*previous);
            co_return copy;
        }
        // The new overlay is already on disk here, so the old one can go. m_attachment then names
        // the new one, which the next call will treat as the previous.
        co_await cleanOutbox(previous);
        if (!self)
            co_return std::nullopt;
        m_attachment.overlayPath = *overlay;
        LocalAttachment same = m_attachment;
        co_return same;
    }
    std::optional<QString> file;
    if (content) {
        file = co_await flatten();
        if (!self)
            co_return std::nullopt;
    } else {
        file = m_path;
    }
    if (!file)
        co_return std::nullopt;
    const std::optional<QSize> size = sizeOf(*file);
    // The replaced files: a cropped intermediate that the flattening replaced, and the
    // attachment's own outbox copy. In story mode the stage still shows them until the story is
    // up, so they wait for that.
    QStringList replaced;
    // Say the attachment is a, the crop b and the flattened file c: both b and a are replaced.
    // With a crop alone the file is b itself, so only a goes.
    if (m_path != m_attachment.path && m_path != *file)
        replaced.append(m_path);
    if (m_attachment.path != *file)
        replaced.append(m_attachment.path);
    if (m_story) {
        for (const QString &path : replaced)
            if (!m_deferred.contains(path))
                m_deferred.append(path);
    } else {
        for (const QString &path : replaced)
            co_await cleanOutbox(path);
        if (!self)
            co_return std::nullopt;
    }
    LocalAttachment out;
    out.path = *file;
    out.kind = QStringLiteral("photo");
    // flatten() writes photos as .jpg, so a .png here can only be a cropped file used as it is;
    // name and type follow the extension.
    const bool png = file->endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    out.name = png ? QStringLiteral("photo.png") : QStringLiteral("photo.jpg");
    out.mime = png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
    if (size) {
        out.width = size->width();
        out.height = size->height();
    }
    out.album = m_attachment.album;
    co_return out;
}

QCoro::Task<> EditorState::readAspect()
{
    QPointer<EditorState> self(this);
    // Stays at 3:4 when the file's size cannot be read or is zero. A 1080 × 1920 file gives
    // 0.5625.
    double aspect = 0.75;
    if (const std::optional<QSize> size = sizeOf(m_path); size && size->width() > 0 && size->height() > 0)
        aspect = double(size->width()) / size->height();
    if (!self)
        co_return;
    setAspect(aspect);
}

// Existing edits are flattened first, so the crop works on a picture that contains them. The
// temporary file made for that is removed again unless the crop screen returned that very file.
QCoro::Task<> EditorState::crop(ui::Navigator &navigator)
{
    QPointer<EditorState> self(this);
    QPointer<ui::Navigator> nav(&navigator);
    QString source = m_path;
    const bool flattened = overlayHasContent();
    if (flattened) {
        const std::optional<QString> written = co_await flatten();
        if (!self || !written)
            co_return;
        source = *written;
    }
    if (!self || !nav)
        co_return;
    const std::optional<QString> cropped = co_await openCropScreen(*nav, source);
    if (!self)
        co_return;
    if (!cropped) {
        // A cancelled crop leaves strokes and items as they were, since only applyCrop() clears
        // them; just the flattened copy goes.
        if (source != m_path)
            co_await cleanOutbox(source);
        co_return;
    }
    if (source != m_path && source != *cropped)
        co_await cleanOutbox(source);
    if (!self)
        co_return;
    co_await applyCrop(*cropped, flattened);
}

QCoro::Task<> EditorState::applyCrop(QString cropped, bool flattened)
{
    QPointer<EditorState> self(this);
    if (flattened) {
        // The edits now live in the pixels.
        m_strokes.clear();
        m_undone.clear();
        m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [](const ItemPtr &i) { return i->painted(); }),
                      m_items.end());
        // A selection left on an erased item would keep naming something that is no longer in
        // m_items.
        if (m_selected && m_selected->painted())
            m_selected.reset();
        emit itemsChanged();
    }
    // A crop of a crop: the earlier cropped file is no longer shown or needed.
    if (m_path != m_attachment.path && m_path != cropped)
        co_await cleanOutbox(m_path);
    if (!self)
        co_return;
    m_path = cropped;
    m_cropped = true;
    // The old proportions no longer fit; the aspect stays unset while the signals go out, until
    // readAspect() works it out from the new file.
    m_aspect.reset();
    emit mediaChanged();
    emit rebuildRequested();
    tick();
    co_await readAspect();
}

} // namespace quillmar
