/*
 * Unpacks, vets and plays a Lottie file. decode chains gunzip, nestsWithin and the rlottie parser,
 * and fromGzip wraps the result. After that painting drives everything: paintedAt sets m_painted
 * and starts the clock, and tick advances a frame only if that flag was set since the last tick.
 * Both draw through render into the one shared m_image.
 */
#include "media/LottieAnimation.h"

#include <rlottie.h>
#include <zlib.h>

#include <atomic>
#include <cmath>

namespace quillmar {

namespace {

std::atomic<int> g_live{0};

} // namespace

std::optional<QByteArray> LottieAnimation::gunzip(const QByteArray &data, qsizetype limit)
{
    z_stream stream{};
    // 16 + MAX_WBITS: gzip framing only.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray out;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    char chunk[64 * 1024];
    int status = Z_OK;
    // Output comes in pieces of up to 64 KiB, and the limit is tested before each append, so `out`
    // never grows past it. Bytes after the end of the gzip stream are ignored. Each way out calls
    // inflateEnd, which frees zlib's state.
    while (status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&stream);
            return std::nullopt;
        }
        const qsizetype produced = qsizetype(sizeof chunk - stream.avail_out);
        if (out.size() + produced > limit) {
            inflateEnd(&stream);
            return std::nullopt;
        }
        out.append(chunk, produced);
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
            inflateEnd(&stream); // truncated
            return std::nullopt;
        }
    }
    inflateEnd(&stream);
    return out;
}

bool LottieAnimation::nestsWithin(const QByteArray &json, int limit)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, [[1]] passes and [[[1]]] fails at its third bracket.
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::unique_ptr<rlottie::Animation> LottieAnimation::decode(const QByteArray &gzipped)
{
    const std::optional<QByteArray> json = gunzip(gzipped);
    // The nesting test has to come before the parser, whose recursion it bounds.
    if (!json || json->isEmpty() || !nestsWithin(*json))
        return nullptr;
    // The last argument turns off rlottie's own model cache; LottieCache holds the finished
    // animations.
    auto animation = rlottie::Animation::loadFromData(json->toStdString(), std::string(), std::string(), false);
    if (!animation || animation->totalFrame() == 0)
        return nullptr;
    return animation;
}

bool LottieAnimation::decodes(const QByteArray &gzipped)
{
    return decode(gzipped) != nullptr;
}

std::shared_ptr<LottieAnimation> LottieAnimation::fromGzip(const QByteArray &gzipped)
{
    std::unique_ptr<rlottie::Animation> decoded = decode(gzipped);
    return decoded ? std::make_shared<LottieAnimation>(std::move(decoded)) : nullptr;
}

LottieAnimation::LottieAnimation(std::unique_ptr<rlottie::Animation> animation) : m_animation(std::move(animation))
{
    ++g_live;
    // At least 1, because tick takes the frame number modulo this count.
    m_frames = std::max<size_t>(1, m_animation->totalFrame());
    const double rate = m_animation->frameRate();
    // A rate of 60 gives 17 ms. A rate of 0 or 240 is outside the accepted range and falls back to
    // 30, which gives 33 ms.
    m_clock.setInterval(int(std::lround(1000.0 / (rate > 0 && rate <= 120 ? rate : 30))));
    connect(&m_clock, &QTimer::timeout, this, &LottieAnimation::tick);
}

LottieAnimation::~LottieAnimation()
{
    --g_live;
}

int LottieAnimation::liveCount()
{
    return g_live.load();
}

const QImage &LottieAnimation::paintedAt(QSize pixelSize)
{
    m_painted = true;
    if (pixelSize.width() > m_size.width() || pixelSize.height() > m_size.height()) {
        // The size only grows, each side by itself: 64 × 64 followed by 32 × 96 gives 64 × 96, and
        // smaller views get this larger picture too.
        m_size = m_size.expandedTo(pixelSize);
        // rlottie writes premultiplied 32-bit ARGB, so the format must match.
        m_image = QImage(m_size, QImage::Format_ARGB32_Premultiplied);
        render();
    }
    if (!m_clock.isActive())
        m_clock.start();
    return m_image;
}

void LottieAnimation::tick()
{
    if (!m_painted) {
        m_clock.stop(); // nobody showed it since the last frame
        return;
    }
    // Cleared before the signal, so a view that paints in answer to it already counts for the next
    // tick.
    m_painted = false;
    m_frame = (m_frame + 1) % m_frames;
    render();
    emit frameChanged();
}

void LottieAnimation::render()
{
    // The picture is null when the only size asked for so far was empty.
    if (m_image.isNull())
        return;
    // A view that kept a copy of the QImage keeps its old frame, since writing detaches the shared
    // pixels.
    m_image.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(m_image.bits()), size_t(m_image.width()),
                             size_t(m_image.height()), size_t(m_image.bytesPerLine()));
    // The last argument keeps the animation's aspect ratio inside the picture.
    m_animation->renderSync(m_frame, surface, true);
}

} // namespace quillmar
