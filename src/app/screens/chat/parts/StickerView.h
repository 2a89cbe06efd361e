#pragma once
// The plain square sticker of the sticker panel, the sticker pack screens and the media editor:
// `StickerArt` draws one sticker into any square (animated through LottieSticker, still through
// the photo loader decoded no larger than the square in device pixels, its emoji standing in),
// and `StickerView` is a widget of size × size showing one. It learns no shape and takes no tap.

#include "models/StickerInfo.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quillmar {
class ApiClient;
class PhotoLoader;
}

namespace quillmar::chat {

class LottieSticker;

class StickerArt : public QObject {
    Q_OBJECT
public:
    StickerArt(StickerInfo sticker, ApiClient *api, PhotoLoader *photos, QObject *parent = nullptr);

    const StickerInfo &sticker() const { return m_sticker; }
    void paint(QPainter &painter, const QRectF &square, double pixelRatio, const QColor &textColour);
    LottieSticker *lottie() const { return m_lottie; }

Q_SIGNALS:
    void changed();

private:
    StickerInfo m_sticker;
    QString m_url;
    QPointer<PhotoLoader> m_photos;
    LottieSticker *m_lottie = nullptr;
};

class StickerView : public QWidget {
    Q_OBJECT
public:
    StickerView(StickerInfo sticker, int size, ApiClient *api, PhotoLoader *photos, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(m_size, m_size); }
    StickerArt &art() { return *m_art; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    StickerArt *m_art;
};

} // namespace quillmar::chat
