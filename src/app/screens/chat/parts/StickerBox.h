#pragma once
// Stickers as the chat draws them, painted with no widget per message:
//
// - `stickerUrl`: a sticker's address made full (a path on the service gets the API origin).
// - `LottieSticker`: an animated sticker: its emoji in grey until the animation is read (once
//   per process and address through LottieCache, the bytes from ApiClient::customEmojiFile, none
//   past 1,048,576 bytes), then the shared renderer's frame fitted in its square. A read that gave
//   nothing is tried again by the next sticker that needs it.
// - `StickerBox`: the sticker of a sticker message: square until the picture's shape is known,
//   then sized to its width / height ratio (clamped to 0.25 ... 4), learnt once per address for
//   the whole process.
// - `paintStillSticker`: a still sticker's picture through the photo loader, fitted in a box; its
//   emoji stands in while the picture loads (grey, 0.4 of the box) and when it cannot (0.5).

#include "models/StickerInfo.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QPainter;

namespace quillmar {
class ApiClient;
class LottieAnimation;
class PhotoLoader;
}

namespace quillmar::chat {

QString stickerUrl(const QString &url);

inline constexpr qsizetype kStickerFileLimit = 1048576;

// The process-wide shapes (width / height) of still stickers by full address.
std::optional<double> stickerShape(const QString &fullUrl);
void setStickerShape(const QString &fullUrl, double ratio);
void forgetStickerShapesForTests();

class LottieSticker : public QObject {
    Q_OBJECT
public:
    LottieSticker(ApiClient *api, QString url, QString emoji, QObject *parent = nullptr);

    // A new address: the old animation goes and the new one is read at the next paint.
    void setUrl(QString url, QString emoji);
    const QString &url() const { return m_url; }
    LottieAnimation *composition() const { return m_composition.get(); }
    // Draws into the square `box`; the first paint starts the read.
    void paint(QPainter &painter, const QRectF &box, double pixelRatio);

Q_SIGNALS:
    void changed(); // the animation arrived or drew a new frame

private:
    QCoro::Task<> load();
    void take(std::shared_ptr<LottieAnimation> animation);

    QPointer<ApiClient> m_api;
    QString m_url;
    QString m_emoji;
    std::shared_ptr<LottieAnimation> m_composition;
    bool m_asked = false;
};

// Draws the still sticker at `fullUrl` fitted in `box`, decoded at most `decodeSide` device
// pixels on its longer side (`wide` says which side that is); the emoji stands in. With
// `previous`, the last picture drawn stays while the address decodes at another size.
void paintStillSticker(QPainter &painter, const QRectF &box, PhotoLoader *photos, const QString &fullUrl,
                       const QString &emoji, int decodeSide, bool wide, const QColor &textColour,
                       QPixmap *previous = nullptr);

class StickerBox : public QObject {
    Q_OBJECT
public:
    StickerBox(StickerInfo sticker, ApiClient *api, PhotoLoader *photos, QObject *parent = nullptr);
    ~StickerBox() override;

    void setSticker(StickerInfo sticker);
    const StickerInfo &sticker() const { return m_sticker; }
    const QString &fullUrl() const { return m_url; }

    // The box for the side `size`: square until the shape is known.
    QSizeF boxFor(double size) const;
    // Draws the sticker in `box` (from boxFor); the first paint of a still sticker starts
    // learning its shape.
    void paint(QPainter &painter, const QRectF &box, double pixelRatio, const QColor &textColour);
    LottieSticker *lottie() const { return m_lottie; }
    bool watching() const { return m_watch != nullptr; }

Q_SIGNALS:
    void changed();  // a new frame or picture: repaint
    void reshaped(); // the shape was learnt: lay out again

private:
    void learnShape(int decodeSide);
    void stop();

    StickerInfo m_sticker;
    QString m_url;
    QPointer<ApiClient> m_api;
    QPointer<PhotoLoader> m_photos;
    LottieSticker *m_lottie = nullptr;
    QObject *m_watch = nullptr; // the connection to the loader while the shape is learnt
    bool m_learning = false;    // learning started for this address
    QPixmap m_previous;         // the picture last drawn
};

// The sticker boxes of one message list, by row key: made when a sticker row is laid out, let go
// once the row leaves the screen and the build-ahead.
class StickerBoxes : public QObject {
    Q_OBJECT
public:
    StickerBoxes(ApiClient *api, PhotoLoader *photos, QObject *parent = nullptr);

    StickerBox *boxFor(const QString &rowKey, const StickerInfo &sticker);
    void keepOnly(const QSet<QString> &rowKeys);
    int count() const { return int(m_boxes.size()); }

Q_SIGNALS:
    void changed(const QString &rowKey);
    void reshaped(const QString &rowKey);

private:
    QPointer<ApiClient> m_api;
    QPointer<PhotoLoader> m_photos;
    QHash<QString, StickerBox *> m_boxes;
};

} // namespace quillmar::chat
