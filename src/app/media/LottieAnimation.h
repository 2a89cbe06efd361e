#pragma once
// One decoded Lottie animation with its frame clock, shared by every view of one custom emoji:
// frames are rendered in place into one picture on the clock's ticks (never while painting), at
// the largest pixel size a view asked for, and the clock stops when no view painted it since the
// last tick; the next paint starts it again.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <memory>
#include <optional>

namespace rlottie {
class Animation;
}

namespace quillmar {

class LottieAnimation : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kInflatedLimit = 8 * 1024 * 1024;
    // Arrays and objects nested deeper than this do not decode: rlottie's parser recurses once
    // per level, and these files come from other users.
    static constexpr int kNestingLimit = 128;

    // Whether no array or object in the JSON text nests deeper than `limit` (strings skipped,
    // escapes honoured). Pure and linear.
    static bool nestsWithin(const QByteArray &json, int limit = kNestingLimit);

    // Inflates gzip data (gzip framing only) with a hard cap on the output; none past the cap or
    // on any error. Pure: safe on any thread.
    static std::optional<QByteArray> gunzip(const QByteArray &data, qsizetype limit = kInflatedLimit);
    // Decodes a gzip-compressed Lottie file; none when it does not decode. Safe on any thread.
    static std::unique_ptr<rlottie::Animation> decode(const QByteArray &gzipped);
    static bool decodes(const QByteArray &gzipped);
    // decode() made into a renderer; none when it does not decode.
    static std::shared_ptr<LottieAnimation> fromGzip(const QByteArray &gzipped);

    explicit LottieAnimation(std::unique_ptr<rlottie::Animation> animation);
    ~LottieAnimation() override;

    // Called by a view as it paints: the frame to draw, rendered at least at `pixelSize` (the
    // first frame at once when the size grew); starts the clock if it stood.
    const QImage &paintedAt(QSize pixelSize);
    bool running() const { return m_clock.isActive(); }
    int frameIndex() const { return int(m_frame); }

    // Animations alive in the process (tests count renderers with it).
    static int liveCount();

Q_SIGNALS:
    void frameChanged();

private:
    void tick();
    void render();

    std::unique_ptr<rlottie::Animation> m_animation;
    QImage m_image;
    QSize m_size;
    size_t m_frame = 0;
    size_t m_frames = 1;
    bool m_painted = false;
    QTimer m_clock;
};

} // namespace quillmar
