/*
 * Paints stickers straight onto the caller's painter: still ones as pixmaps from the photo loader,
 * animated ones as frames of a shared Lottie composition. Painting drives the work: the first
 * paint starts an animation's read or the learning of a still picture's shape, and signals then
 * ask the owner to repaint or lay out again. Learnt ratios live in one process-wide table keyed by
 * full address, so boxes showing the same sticker share them. StickerBoxes keeps one StickerBox
 * per row key and passes its signals on with that key.
 */
#include "screens/chat/parts/StickerBox.h"

#include "api/ApiClient.h"
#include "config/AppConfig.h"
#include "media/LottieAnimation.h"
#include "media/LottieCache.h"
#include "media/PhotoLoader.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "util/Detached.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

namespace {

QHash<QString, double> &shapes()
{
    static QHash<QString, double> held; // never emptied: a shape is learnt once per process
    return held;
}

const QColor kGrey(0x9E, 0x9E, 0x9E);

void drawEmoji(QPainter &painter, const QRectF &box, const QString &emoji, double fontSize, const QColor &colour)
{
    if (emoji.isEmpty() || fontSize <= 0)
        return;
    theme::TextStyle style;
    style.families = theme::fonts::textFamilies();
    style.size = fontSize;
    style.color = colour;
    ui::drawText(painter, box, style, emoji, Qt::AlignCenter, 1, colour);
}

// `size` fitted inside `box`, centred.
QRectF contained(const QSizeF &size, const QRectF &box)
{
    if (size.isEmpty())
        return box;
    // A 200 x 100 picture in a 100 x 100 box at the origin becomes 100 x 50, placed at (0, 25).
    const QSizeF fitted = size.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

QSize askFor(int decodeSide, bool wide)
{
    // At least 1, so a box that rounds to no pixels never asks for an empty size.
    const int n = std::max(1, decodeSide);
    // The loader decodes to cover what is asked: one pixel across the other side leaves the
    // longer side at n.
    return wide ? QSize(n, 1) : QSize(1, n);
}

} // namespace

QString stickerUrl(const QString &url)
{
    if (url.startsWith(QLatin1String("http")))
        return url;
    return apiBase() + url;
}

// No value means not learnt yet, which callers can tell apart from a learnt ratio of 1.
std::optional<double> stickerShape(const QString &fullUrl)
{
    const auto it = shapes().constFind(fullUrl);
    return it == shapes().constEnd() ? std::nullopt : std::optional(*it);
}

void setStickerShape(const QString &fullUrl, double ratio)
{
    shapes().insert(fullUrl, ratio);
}

void forgetStickerShapesForTests()
{
    shapes().clear();
}

// ---------------------------------------------------------------------------------------------

LottieSticker::LottieSticker(ApiClient *api, QString url, QString emoji, QObject *parent)
    : QObject(parent), m_api(api), m_url(std::move(url)), m_emoji(std::move(emoji))
{
}

void LottieSticker::setUrl(QString url, QString emoji)
{
    // The emoji is taken even when the address stays the same; in that case nothing is read again
    // and no signal goes out.
    m_emoji = std::move(emoji);
    if (url == m_url)
        return;
    // Changing m_url also makes a read still under way for the old address drop its result, since
    // load() compares the two when it resumes.
    m_url = std::move(url);
    take(nullptr);
    m_asked = false;
    emit changed();
}

void LottieSticker::take(std::shared_ptr<LottieAnimation> animation)
{
    // The composition is shared, so it may live on after this sticker lets go of it; still
    // connected, its frames would keep emitting changed() here.
    if (m_composition)
        disconnect(m_composition.get(), nullptr, this, nullptr);
    m_composition = std::move(animation);
    if (m_composition)
        connect(m_composition.get(), &LottieAnimation::frameChanged, this, &LottieSticker::changed);
}

// Runs on across a wait during which this sticker may be deleted or given another address. It
// therefore works from local copies and looks at the members again only through `self`.
QCoro::Task<> LottieSticker::load()
{
    QPointer<LottieSticker> self(this);
    const QString url = m_url;
    QPointer<ApiClient> api = m_api;
    LottieCache::Read read;
    read.key = url;
    read.maxBytes = kStickerFileLimit;
    // Captures copies and not `this`, as the fetch may run after the sticker is gone.
    read.fetch = [api, url]() -> QCoro::Task<std::optional<QByteArray>> {
        if (!api)
            co_return std::nullopt;
        co_return co_await api->customEmojiFile(url);
    };
    std::shared_ptr<LottieAnimation> animation = co_await LottieCache::instance().animation(std::move(read));
    // `self` is tested first because the next test reads through it. A read that gave nothing
    // leaves m_asked set, so this sticker keeps its emoji and does not ask again on each frame.
    if (!self || self->m_url != url || !animation)
        co_return;
    self->take(std::move(animation));
    emit self->changed();
}

void LottieSticker::paint(QPainter &painter, const QRectF &box, double pixelRatio)
{
    if (!m_asked && m_api) {
        // Set before the read starts, so that repaints during the wait do not start a second one.
        m_asked = true;
        if (std::shared_ptr<LottieAnimation> known = LottieCache::instance().ready(m_url))
            take(std::move(known)); // read before by another sticker: no wait
        else
            startDetached(load(), QStringLiteral("LottieSticker.load"));
    }
    if (!m_composition) {
        drawEmoji(painter, box, m_emoji, 0.45 * box.height(), kGrey);
        return;
    }
    // The side in device pixels: a 120 x 120 box at pixel ratio 1.5 asks for a 180 x 180 frame.
    const int side = int(std::lround(std::min(box.width(), box.height()) * pixelRatio));
    const QImage &frame = m_composition->paintedAt(QSize(side, side));
    if (frame.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(contained(frame.size(), box), frame);
    painter.restore();
}

// ---------------------------------------------------------------------------------------------

void paintStillSticker(QPainter &painter, const QRectF &box, PhotoLoader *photos, const QString &fullUrl,
                       const QString &emoji, int decodeSide, bool wide, const QColor &textColour, QPixmap *previous)
{
    QPixmap picture = photos ? photos->photo(fullUrl, askFor(decodeSide, wide)) : QPixmap();
    // `previous` is both read and written: a picture that arrives replaces it, and it is drawn
    // only while the loader is still busy with the address. After a failed load the emoji shows
    // instead.
    if (previous) {
        // The picture shown before stays while the same address decodes at a new size.
        if (!picture.isNull())
            *previous = picture;
        else if (photos && photos->loading(fullUrl))
            picture = *previous;
    }
    // In a box 120 high the emoji is 48 in grey while loading, and 60 in the text colour once
    // loading has ended without a picture or when there is no loader.
    if (picture.isNull()) {
        if (photos && photos->loading(fullUrl))
            drawEmoji(painter, box, emoji, 0.4 * box.height(), kGrey);
        else
            drawEmoji(painter, box, emoji, 0.5 * box.height(), textColour);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target is fitted from the size in logical units, while the source rectangle is in the
    // pixmap's own pixels, so a pixmap with a pixel ratio above 1 is still drawn whole.
    painter.drawPixmap(contained(picture.deviceIndependentSize(), box), picture, QRectF(picture.rect()));
    painter.restore();
}

// ---------------------------------------------------------------------------------------------

StickerBox::StickerBox(StickerInfo sticker, ApiClient *api, PhotoLoader *photos, QObject *parent)
    : QObject(parent), m_api(api), m_photos(photos)
{
    setSticker(std::move(sticker));
}

StickerBox::~StickerBox()
{
    stop();
}

void StickerBox::setSticker(StickerInfo sticker)
{
    const QString url = stickerUrl(sticker.url);
    // Compared before the move below overwrites m_sticker.
    const bool same = url == m_url && sticker.lottie == m_sticker.lottie;
    m_sticker = std::move(sticker);
    // With the same address and kind, the animation, the shape watch and the last picture are kept
    // and only the emoji can change. An animated sticker that has no LottieSticker yet goes on to
    // get one.
    if (same && (m_lottie || !m_sticker.lottie)) {
        if (m_lottie)
            m_lottie->setUrl(m_url, m_sticker.emoji);
        return;
    }
    stop();
    m_url = url;
    m_learning = false;
    // Otherwise the old address's picture would stand in while the new one loads.
    m_previous = QPixmap();
    delete m_lottie;
    m_lottie = nullptr;
    if (m_sticker.lottie) {
        m_lottie = new LottieSticker(m_api, m_url, m_sticker.emoji, this);
        connect(m_lottie, &LottieSticker::changed, this, &StickerBox::changed);
    }
}

QSizeF StickerBox::boxFor(double size) const
{
    // The longer side is always `size`. For size 200, ratio 2 gives 200 x 100, ratio 0.5 gives 100
    // x 200, and ratio 8 is clamped to 4 and gives 200 x 50.
    const double r = std::clamp(m_sticker.lottie ? 1.0 : stickerShape(m_url).value_or(1.0), 0.25, 4.0);
    return r >= 1 ? QSizeF(size, size / r) : QSizeF(size * r, size);
}

void StickerBox::paint(QPainter &painter, const QRectF &box, double pixelRatio, const QColor &textColour)
{
    if (m_lottie) {
        m_lottie->paint(painter, box, pixelRatio);
        return;
    }
    // The tolerance counts a square box as wide even when rounding leaves its width a hair short,
    // so the size asked of the loader does not flip between the two forms.
    const bool wide = box.width() >= box.height() - 0.01;
    const int decodeSide = int(std::lround((wide ? box.width() : box.height()) * pixelRatio));
    if (!m_learning && !stickerShape(m_url))
        learnShape(decodeSide); // once per address and box: a load error is not retried on every frame
    paintStillSticker(painter, box, m_photos, m_url, m_sticker.emoji, decodeSide, wide, textColour, &m_previous);
    // Neither loading nor present means the load ended without a picture. m_learning stays true,
    // so later paints do not start learning again for this address.
    if (m_watch && m_photos && !m_photos->loading(m_url) && m_photos->photo(m_url, askFor(decodeSide, wide)).isNull())
        stop(); // it could not be loaded: no shape, it stays square
}

void StickerBox::learnShape(int decodeSide)
{
    stop();
    if (m_sticker.lottie || stickerShape(m_url) || !m_photos)
        return; // animated stickers stay square; a known shape is not learnt again
    m_learning = true;
    const QSize ask = askFor(decodeSide, true);
    // Asks the loader for the picture and, once there is one, stores its ratio: 512 x 256 gives 2.
    // The watch is let go before reshaped() is emitted, so watching() is already false for its
    // receivers.
    auto check = [this, ask] {
        const QPixmap picture = m_photos ? m_photos->photo(m_url, ask) : QPixmap();
        if (picture.width() <= 0 || picture.height() <= 0)
            return false;
        setStickerShape(m_url, double(picture.width()) / picture.height());
        stop();
        emit reshaped();
        return true;
    };
    // The watch is the connection's context object, so deleting it ends the connection.
    m_watch = new QObject(this);
    connect(m_photos, &PhotoLoader::loaded, m_watch, [this, check](const QString &address) {
        // The loader reports every address it loads, not just this one.
        if (address == m_url)
            check();
    });
    // A picture the loader already holds is used at once, without waiting for a signal.
    check();
}

void StickerBox::stop()
{
    if (m_watch)
        m_watch->deleteLater(); // may be called from the watch's own slot
    m_watch = nullptr;
}

// ---------------------------------------------------------------------------------------------

StickerBoxes::StickerBoxes(ApiClient *api, PhotoLoader *photos, QObject *parent)
    : QObject(parent), m_api(api), m_photos(photos)
{
}

// The box belongs to this object, and the pointer is good only until keepOnly() drops its row, so
// callers ask again for each use.
StickerBox *StickerBoxes::boxFor(const QString &rowKey, const StickerInfo &sticker)
{
    StickerBox *box = m_boxes.value(rowKey);
    if (box) {
        if (!(box->sticker() == sticker))
            box->setSticker(sticker);
        return box;
    }
    box = new StickerBox(sticker, m_api, m_photos, this);
    connect(box, &StickerBox::changed, this, [this, rowKey] { emit changed(rowKey); });
    // Laid out again outside the paint that learnt the shape.
    connect(box, &StickerBox::reshaped, this, [this, rowKey] { emit reshaped(rowKey); }, Qt::QueuedConnection);
    // `box` is the context, so the connection ends with it. Its address is read when the signal
    // comes, so it follows a later setSticker().
    if (m_photos && !sticker.lottie)
        connect(m_photos, &PhotoLoader::loaded, box, [this, rowKey, box](const QString &address) {
            if (address == box->fullUrl())
                emit changed(rowKey);
        });
    m_boxes.insert(rowKey, box);
    return box;
}

// Deletes the dropped boxes at once, with their last pictures and their hold on animations. Learnt
// shapes stay in the process-wide table, so a still sticker that returns gets its right size from
// the start.
void StickerBoxes::keepOnly(const QSet<QString> &rowKeys)
{
    for (auto it = m_boxes.begin(); it != m_boxes.end();) {
        if (rowKeys.contains(it.key())) {
            ++it;
        } else {
            delete it.value();
            // erase() gives the next entry, so only the other branch steps forward.
            it = m_boxes.erase(it);
        }
    }
}

} // namespace quillmar::chat
