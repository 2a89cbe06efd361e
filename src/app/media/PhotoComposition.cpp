/*
 * Turns a picture and an RGBA overlay of the same pixel size into finished PNG or JPEG bytes. For
 * a photo, the file is read whole, decoded by libjpeg at a reduction or else by Qt, turned
 * upright, averaged down to the overlay's size, blended and encoded. The order matters: turning
 * comes before resizing because the overlay's size refers to the upright picture, and blending
 * needs equal sizes and 8-bit RGB. The Task forms run the same plain functions on a worker and
 * carry failures back as values, which are thrown again in the awaiting coroutine.
 */
#include "media/PhotoComposition.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace quillmar {

namespace {

// libjpeg reports errors through a callback that must not return: it jumps back here.
struct JpegError {
    // Must stay the first member: libjpeg hands back a pointer to this field, and jpegFail casts
    // that pointer to the whole JpegError to reach `back`.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void jpegFail(j_common_ptr info)
{
    // Makes the setjmp in the decoding function return a second time, now with 1, so its guarded
    // block is skipped and the cleanup after it runs.
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->back, 1);
}

void jpegQuiet(j_common_ptr) {}

// The stored size of a JPEG (before any orientation tag); invalid when its header cannot be read.
QSize jpegStoredSize(const QByteArray &bytes)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    // jpeg_std_error fills in handlers whose error_exit ends the process, so the replacement has
    // to come after that call.
    error.manager.error_exit = jpegFail;
    error.manager.output_message = jpegQuiet;
    jpeg_create_decompress(&info);
    // Nothing with a destructor lives in this frame between setjmp and the jump.
    volatile int width = 0, height = 0;
    if (setjmp(error.back) == 0) {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
            width = int(info.image_width);
            height = int(info.image_height);
        }
    }
    // Reached both after a normal read and after a jump, so the decoder's memory is released
    // either way.
    jpeg_destroy_decompress(&info);
    return width > 0 && height > 0 ? QSize(width, height) : QSize();
}

// Decodes a JPEG by the format's own scaled decoding (1/scale) into `out` (8-bit RGB); false when
// the decoder rejects it. `out` is allocated before the decoder starts, so a jump leaves it whole.
bool decodeJpegScaled(const QByteArray &bytes, int scale, QImage &out)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.output_message = jpegQuiet;
    jpeg_create_decompress(&info);
    volatile bool done = false;
    if (setjmp(error.back) == 0) {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
        // libjpeg has no conversion from four components (CMYK, YCCK) to RGB. Such a file leaves
        // `done` false, and decodePhotoFor then tries Qt's reader.
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.num_components != 4) {
            info.scale_num = 1;
            info.scale_denom = unsigned(scale);
            info.out_color_space = JCS_RGB;
            // Fills output_width and output_height from the scale before decompression starts, so
            // the limit can be checked and the image allocated first. libjpeg rounds up: 4001
            // pixels at 1/2 give 2001.
            jpeg_calc_output_dimensions(&info);
            const int width = int(info.output_width), height = int(info.output_height);
            if (decodeAllowed(width, height)) {
                out = QImage(width, height, QImage::Format_RGB888);
                if (!out.isNull()) {
                    jpeg_start_decompress(&info);
                    while (info.output_scanline < info.output_height) {
                        // The row address is asked of QImage each time, since its rows are padded
                        // to a multiple of 4 bytes and width × 3 may be less.
                        JSAMPROW row = out.scanLine(int(info.output_scanline));
                        jpeg_read_scanlines(&info, &row, 1);
                    }
                    jpeg_finish_decompress(&info);
                    done = true;
                }
            }
        }
    }
    jpeg_destroy_decompress(&info);
    if (!done)
        out = QImage();
    return done;
}

// The orientation tag of a picture's bytes.
QImageIOHandler::Transformations orientationOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.transformation();
}

// Any supported format at full size, within the limit, without its orientation applied.
QImage decodeAny(const QByteArray &bytes, bool upright)
{
    // A process-wide setting of Qt, not one of this reader: it applies to other QImageReader uses
    // as well.
    QImageReader::setAllocationLimit(kDecodeLimitMiB);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(upright);
    // A format may not state its size in the header. The picture is then still read, with Qt's
    // allocation limit as the remaining bound.
    const QSize stated = reader.size();
    if (stated.isValid() && !decodeAllowed(stated.width(), stated.height()))
        return {};
    return reader.read();
}

struct Tap {
    int index;
    float weight;
};

// For each target index, the source indices its footprint covers and their shares.
std::vector<std::vector<Tap>> averagingTaps(int from, int to)
{
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
    // Source pixels per target pixel. From 10 to 4 the step is 2.5, so target 1 covers 2.5 to 5:
    // half of source 2 and all of 3 and 4, with shares 0.2, 0.4 and 0.4.
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
        double start = i * step, end = (i + 1) * step;
        if (step < 1) { // enlarging: a footprint one source pixel wide centred on the target's centre
            const double centre = (i + 0.5) * step;
            // The footprint is cut at the picture's edges, and dividing by the shortened span
            // still makes the shares sum to 1. From 2 to 4, target 0 covers 0 to 0.75 and takes
            // source 0 alone.
            start = std::max(0.0, centre - 0.5);
            end = std::min(double(from), centre + 0.5);
        }
        const double span = end - start;
        for (int s = int(start); s < from && s < end; ++s) {
            const double share = std::min(end, s + 1.0) - std::max(start, double(s));
            // Drops slivers that come from floating-point error at a pixel border; they would add
            // a tap of no weight and could widen the span for every target.
            if (share > 1e-9)
                taps[size_t(i)].push_back({s, float(share / span)});
        }
    }
    return taps;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    // QFile::readAll returns what it got before a failure, so the error state is the only sign of
    // a partial read.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    return bytes;
}

// What a worker hands back: the bytes, or what went wrong.
struct Outcome {
    QByteArray bytes;
    QString error;
    bool unreadable = false;
};

// Runs `work` on the worker and turns its exceptions into an Outcome, which keeps the unreadable
// photo distinct from other errors until `delivered` throws again. PhotoUnreadable derives from
// std::runtime_error, so its handler has to come first.
template<typename Work>
Outcome guarded(Work work)
{
    Outcome outcome;
    try {
        outcome.bytes = work();
    } catch (const PhotoUnreadable &) {
        outcome.unreadable = true;
    } catch (const std::exception &error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

QByteArray delivered(const Outcome &outcome)
{
    if (outcome.unreadable)
        throw PhotoUnreadable();
    if (!outcome.error.isNull())
        throw std::runtime_error(outcome.error.toStdString());
    return outcome.bytes;
}

} // namespace

bool decodeAllowed(qint64 width, qint64 height)
{
    // The product is taken in 64 bits, where the sides of a large picture would overflow an int.
    // 8192 × 8192 × 4 is exactly 256 MiB and still passes.
    return width > 0 && height > 0 && width * height * 4 <= qint64(kDecodeLimitMiB) * 1024 * 1024;
}

QImage applyOrientation(QImage image, QImageIOHandler::Transformations transform)
{
    if (transform == QImageIOHandler::TransformationNone || image.isNull())
        return image;
    // Mirror and flip together are a half turn, so a three-quarter turn, which Qt states as all
    // three flags, comes out right when the quarter turn follows.
    image = std::move(image).mirrored(transform.testFlag(QImageIOHandler::TransformationMirror),
                                      transform.testFlag(QImageIOHandler::TransformationFlip));
    if (transform.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

QImage decodePicture(const QByteArray &bytes)
{
    return decodeAny(bytes, true);
}

int jpegReduction(QSize stored, QSize target)
{
    // Doubles while the next reduction still covers both sides. Stored 4000 × 3000 for a target of
    // 1000 × 750 passes 2 (2000 × 1500) and 4 (1000 × 750), then stops as 8 would give 500 × 375.
    // The result is 4.
    int s = 1;
    while (s < 8) {
        if (stored.width() / (2 * s) < target.width() || stored.height() / (2 * s) < target.height())
            break;
        s *= 2;
    }
    return s;
}

QImage averagedResize(const QImage &source, QSize size)
{
    const QImage image = source.format() == QImage::Format_RGB888 ? source : source.convertToFormat(QImage::Format_RGB888);
    // With an equal or empty size the picture comes back unresized, though already converted to
    // 8-bit RGB.
    if (image.size() == size || size.isEmpty() || image.isNull())
        return image;
    const int sw = image.width(), sh = image.height(), tw = size.width(), th = size.height();
    // The shares as 14-bit fixed point, flattened: every target index has `span` taps (unused
    // ones weigh nothing), so the inner loops run without indirection.
    struct Flat {
        int span = 1;
        std::vector<int> first;
        std::vector<int> weights; // span per target index, summing to 1 << 14
    };
    auto flatten = [](int from, int to) {
        const auto taps = averagingTaps(from, to);
        Flat flat;
        for (const auto &list : taps)
            flat.span = std::max(flat.span, int(list.size()));
        flat.first.resize(size_t(to));
        flat.weights.assign(size_t(to) * flat.span, 0);
        for (int i = 0; i < to; ++i) {
            const auto &list = taps[size_t(i)];
            // Moves the first index back near the far edge so that first + span never passes the
            // source's end. From 2 to 4 the span is 2: the last target uses source 1 alone, so it
            // starts at 0 and its weight sits in the second slot.
            flat.first[size_t(i)] = list.empty() ? 0 : std::min(list.front().index, from - flat.span < 0 ? 0 : from - flat.span);
            const int base = flat.first[size_t(i)];
            int given = 0;
            for (size_t k = 0; k < list.size(); ++k) {
                // Shares 0.2, 0.4 and 0.4 round to 3277, 6554 and 6554, which is 16385. The
                // difference of -1 is then added to the first tap, so the sum is exactly 16384 and
                // an evenly coloured area keeps its value.
                const int w = int(std::lround(list[k].weight * 16384));
                flat.weights[size_t(i) * flat.span + size_t(list[k].index - base)] += w;
                given += w;
            }
            if (!list.empty()) // rounding left over goes to the largest share
                flat.weights[size_t(i) * flat.span + size_t(list[0].index - base)] += 16384 - given;
        }
        return flat;
    };
    const Flat across = flatten(sw, tw);
    const Flat down = flatten(sh, th);

    // Across into 16-bit values (8 fractional bits), then down into the result; rows in parallel.
    std::vector<quint16> middle(size_t(tw) * sh * 3);
    std::vector<int> rows(static_cast<size_t>(sh));
    for (int y = 0; y < sh; ++y)
        rows[size_t(y)] = y;
    const int spanX = across.span;
    // blockingMap returns once every row is done, so `middle` is complete before the second pass
    // reads it. Each call writes its own row only, which is why no lock is needed.
    QtConcurrent::blockingMap(rows, [&](int y) {
        const uchar *row = image.constScanLine(y);
        quint16 *out = middle.data() + size_t(y) * tw * 3;
        for (int x = 0; x < tw; ++x) {
            const uchar *p = row + across.first[size_t(x)] * 3;
            const int *w = across.weights.data() + size_t(x) * spanX;
            int r = 0, g = 0, b = 0;
            for (int k = 0; k < spanX; ++k) {
                r += p[k * 3] * w[k];
                g += p[k * 3 + 1] * w[k];
                b += p[k * 3 + 2] * w[k];
            }
            // Drops 6 of the 14 weight bits, with half a unit added for rounding. The largest
            // value, 255 × 16384, becomes 65280 and fits 16 bits.
            out[x * 3] = quint16((r + (1 << 5)) >> 6);
            out[x * 3 + 1] = quint16((g + (1 << 5)) >> 6);
            out[x * 3 + 2] = quint16((b + (1 << 5)) >> 6);
        }
    });
    QImage result(tw, th, QImage::Format_RGB888);
    std::vector<int> targets(static_cast<size_t>(th));
    for (int y = 0; y < th; ++y)
        targets[size_t(y)] = y;
    const int spanY = down.span;
    QtConcurrent::blockingMap(targets, [&](int y) {
        const int base = down.first[size_t(y)];
        const int *w = down.weights.data() + size_t(y) * spanY;
        uchar *out = result.scanLine(y);
        thread_local std::vector<int> sum;
        // Starts at half of 1 << 22 for rounding: 8 fractional bits from the first pass plus 14
        // weight bits are shifted out below. The largest sum, 65280 × 16384 plus this half, stays
        // under the int limit. The buffer is kept per thread, so it must be refilled for each row.
        sum.assign(size_t(tw) * 3, 1 << 21);
        for (int k = 0; k < spanY; ++k) {
            const quint16 *from = middle.data() + size_t(base + k) * tw * 3;
            const int weight = w[k];
            if (weight == 0)
                continue;
            for (int i = 0; i < tw * 3; ++i)
                sum[size_t(i)] += from[i] * weight;
        }
        for (int i = 0; i < tw * 3; ++i)
            out[i] = uchar(std::clamp(sum[size_t(i)] >> 22, 0, 255));
    });
    return result;
}

QByteArray overlayPngNow(const QByteArray &overlay, int width, int height)
{
    if (width <= 0 || height <= 0 || overlay.size() < qint64(width) * height * 4)
        throw std::runtime_error("the overlay has the wrong size");
    // Wraps the overlay's bytes without copying them, so the size check above guards the reads,
    // and `overlay` has to outlive `image`.
    const QImage image(reinterpret_cast<const uchar *>(overlay.constData()), width, height, width * 4,
                       QImage::Format_RGBA8888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(kPngLevel4Quality);
    if (!writer.write(image))
        throw std::runtime_error(writer.errorString().toStdString());
    return bytes;
}

QImage decodePhotoFor(const QByteArray &bytes, QSize target)
{
    QImage photo;
    const bool jpeg = bytes.size() > 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8;
    if (jpeg) {
        // The reduction is chosen from the size as stored, before the orientation turns it.
        const QSize stored = jpegStoredSize(bytes);
        // Refuses by the stored size, even where a reduced decode would fit the limit.
        if (stored.isValid() && !decodeAllowed(stored.width(), stored.height()))
            throw PhotoUnreadable();
        const int scale = stored.isValid() ? jpegReduction(stored, target) : 1;
        // The result needs no check: a failed decode leaves `photo` null, which leads to Qt's
        // reader below.
        decodeJpegScaled(bytes, scale, photo);
    }
    if (photo.isNull())
        photo = decodeAny(bytes, false);
    if (photo.isNull())
        throw PhotoUnreadable();
    photo = applyOrientation(std::move(photo), orientationOf(bytes));
    if (photo.format() != QImage::Format_RGB888)
        photo = photo.convertToFormat(QImage::Format_RGB888);
    return photo;
}

void composeOver(QImage &photo, const QByteArray &overlay)
{
    const int width = photo.width(), height = photo.height();
    if (overlay.size() < qint64(width) * height * 4)
        throw std::runtime_error("the overlay has the wrong size");
    const auto *over = reinterpret_cast<const uchar *>(overlay.constData());
    for (int y = 0; y < height; ++y) {
        uchar *row = photo.scanLine(y);
        const uchar *src = over + size_t(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const unsigned a = src[x * 4 + 3];
            if (a == 0)
                continue;
            uchar *p = row + x * 3;
            if (a == 255) {
                p[0] = src[x * 4];
                p[1] = src[x * 4 + 1];
                p[2] = src[x * 4 + 2];
                continue;
            }
            // Straight alpha, rounded to nearest by the 127. Overlay 200 at alpha 128 over 100
            // gives (25600 + 12700 + 127) / 255 = 150.
            for (int c = 0; c < 3; ++c)
                p[c] = uchar((src[x * 4 + c] * a + p[c] * (255 - a) + 127) / 255);
        }
    }
}

QByteArray layOverPhotoNow(const QString &path, const QByteArray &overlay, int width, int height)
{
    if (width <= 0 || height <= 0 || overlay.size() < qint64(width) * height * 4)
        throw std::runtime_error("the overlay has the wrong size");
    QImage photo = decodePhotoFor(readAll(path), QSize(width, height));
    // Stretches to exactly the overlay's size without keeping proportions, since composeOver
    // matches pixels by position.
    if (photo.size() != QSize(width, height))
        photo = averagedResize(photo, QSize(width, height));
    composeOver(photo, overlay);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!photo.save(&buffer, "JPEG", kPhotoJpegQuality))
        throw std::runtime_error("the photo could not be encoded");
    return out;
}

QCoro::Task<QByteArray> overlayPng(QByteArray overlay, int width, int height)
{
    // The lambda holds its own copies of the inputs, so the worker does not depend on the
    // coroutine's frame while it is suspended.
    auto work = QtConcurrent::run(
        [overlay, width, height] { return guarded([&] { return overlayPngNow(overlay, width, height); }); });
    const Outcome outcome = co_await work;
    co_return delivered(outcome);
}

QCoro::Task<QByteArray> layOverPhoto(QString path, QByteArray overlay, int width, int height)
{
    auto work = QtConcurrent::run([path, overlay, width, height] {
        return guarded([&] { return layOverPhotoNow(path, overlay, width, height); });
    });
    const Outcome outcome = co_await work;
    co_return delivered(outcome);
}

} // namespace quillmar
