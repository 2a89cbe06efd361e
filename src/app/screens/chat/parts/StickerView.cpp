/*
 * Draws one sticker into a square, through LottieSticker when it is animated and
 * paintStillSticker() when it is not. StickerArt emits changed() when there is something new to
 * draw, and StickerView turns that into a widget update, whose paint event calls back into
 * StickerArt.
 */
#include "screens/chat/parts/StickerView.h"

#include "media/PhotoLoader.h"
#include "screens/chat/parts/StickerBox.h"
#include "theme/Theme.h"

#include <QPainter>

#include <cmath>

namespace quillmar::chat {

// The address is built from m_sticker, as the parameter has been moved from by then; this relies
// on m_sticker being declared before m_url.
StickerArt::StickerArt(StickerInfo sticker, ApiClient *api, PhotoLoader *photos, QObject *parent)
    : QObject(parent), m_sticker(std::move(sticker)), m_url(stickerUrl(m_sticker.url)), m_photos(photos)
{
    if (m_sticker.lottie) {
        m_lottie = new LottieSticker(api, m_url, m_sticker.emoji, this);
        connect(m_lottie, &LottieSticker::changed, this, &StickerArt::changed);
    } else if (m_photos) {
        connect(m_photos, &PhotoLoader::loaded, this, [this](const QString &address) {
            if (address == m_url)
                emit changed();
        });
    }
}

void StickerArt::paint(QPainter &painter, const QRectF &square, double pixelRatio, const QColor &textColour)
{
    if (m_lottie) {
        m_lottie->paint(painter, square, pixelRatio);
        return;
    }
    const int side = int(std::lround(square.width() * pixelRatio));
    // No previous picture is passed, so the emoji shows again if a new size has to load.
    paintStillSticker(painter, square, m_photos, m_url, m_sticker.emoji, side, true, textColour);
}

StickerView::StickerView(StickerInfo sticker, int size, ApiClient *api, PhotoLoader *photos, QWidget *parent)
    : QWidget(parent), m_size(size), m_art(new StickerArt(std::move(sticker), api, photos, this))
{
    setFixedSize(size, size);
    connect(m_art, &StickerArt::changed, this, qOverload<>(&QWidget::update));
}

void StickerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_art->paint(painter, QRectF(rect()), devicePixelRatioF(), theme::themeOf(this).scheme.onSurface);
}

} // namespace quillmar::chat
