#pragma once
// File contents for an edited picture: a transparent overlay encoded alone as PNG (a video's
// overlay), or laid over its photo and encoded as JPEG. Both are plain functions over copies of
// their inputs, run in a background worker by their Task forms.
//
// Decoding has an explicit allocation limit: Qt's default (128 MiB) refuses a 48-megapixel camera
// photo, and photos edited here can come from other users, so a picture whose header states more
// than kDecodeLimitMiB of 32-bit pixels is refused before anything is allocated.

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QString>
#include <QCoro/QCoroTask>

#include <stdexcept>

namespace quillmar {

// The decoding limit in MiB of 32-bit pixels: 256 MiB, about 67 megapixels.
inline constexpr int kDecodeLimitMiB = 256;
// Whether a picture of this stated size may be decoded.
bool decodeAllowed(qint64 width, qint64 height);

// The PNG writer's 0–100 value that Qt maps to zlib level 4: level = (100 − value) × 9 ÷ 91.
inline constexpr int kPngLevel4Quality = 50;
inline constexpr int kPhotoJpegQuality = 92;

// A photo that no decoder accepts (or that is over the limit).
class PhotoUnreadable : public std::runtime_error {
public:
    PhotoUnreadable() : std::runtime_error("The photo couldn't be read") {}
};

// The first frame of a picture's bytes, turned upright by its orientation tag, within the
// decoding limit; null when it cannot be decoded.
QImage decodePicture(const QByteArray &bytes);

// `image` with the orientation `transform` applied (mirror and flip first, then a quarter turn).
QImage applyOrientation(QImage image, QImageIOHandler::Transformations transform);

// The reduction (1, 2, 4 or 8) a JPEG stored at `stored` is decoded at to still cover `target`.
int jpegReduction(QSize stored, QSize target);

// `image` (8-bit RGB) resized to `size` by averaging the source pixels each target pixel covers.
QImage averagedResize(const QImage &image, QSize size);

// The photo of `bytes` decoded for an overlay of `target`: a JPEG at the reduction its stored
// size allows, any other format at full size, turned upright by its orientation tag, as 8-bit
// RGB; not yet resized. Throws PhotoUnreadable when nothing decodes it.
QImage decodePhotoFor(const QByteArray &bytes, QSize target);
// The overlay laid over `photo` (8-bit RGB of the overlay's size) pixel by pixel.
void composeOver(QImage &photo, const QByteArray &overlay);

// The overlay (width × height × 4 bytes of straight RGBA) as PNG file contents at zlib level 4.
QByteArray overlayPngNow(const QByteArray &overlay, int width, int height);
QCoro::Task<QByteArray> overlayPng(QByteArray overlay, int width, int height);

// The photo at `path` decoded (a JPEG at the reduction that still covers the overlay), turned
// upright, resized to the overlay's size, with the overlay laid over it, as JPEG file contents of
// quality 92. Throws PhotoUnreadable when nothing decodes it, std::runtime_error with the file
// error when it cannot be read.
QByteArray layOverPhotoNow(const QString &path, const QByteArray &overlay, int width, int height);
QCoro::Task<QByteArray> layOverPhoto(QString path, QByteArray overlay, int width, int height);

} // namespace quillmar
