/*
 * Makes the demo's media in memory: JPEG pictures, gzipped Lottie animations, still emoji, WebM
 * clips and WAV tones. The functions share no state, and each returns finished bytes for its
 * caller to keep. A tone number picks the hue by the same sum for pictures, stills and animations,
 * so equal tones match across them. Clips are the exception to working in memory, as they come
 * from an external program that writes into a temporary folder. Captions are drawn as text, for
 * which Qt needs a running QGuiApplication.
 */
#include "DemoPictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QBuffer>
#include <QColor>
#include <QImageWriter>
#include <QPainterPath>

#include <zlib.h>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>

namespace quillmar::demo {

namespace {

QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 86);
    return bytes;
}

// Compresses in a single deflate call. That works because the output is first sized with
// deflateBound, the worst case for this stream, and cut to the real length afterwards.
QByteArray gzipped(const QByteArray &data)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own,
    // which a .tgs file needs.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Steps of 47 spread neighbouring tones around the colour wheel: tone 1 gives hue 47, tone 2 gives
// 94 and tone 8 gives 376 % 360 = 16. As 47 and 360 share no factor, hues repeat only after 360
// tones.
QColor toneColour(quint32 tone)
{
    return QColor::fromHsv(int(tone * 47 % 360), 190, 235);
}

} // namespace

// Fills a shape and a colour into a fixed animation. The shape is centred on its own origin and
// the layer puts it at 32,32 on the 64 x 64 canvas, so it turns and scales about its middle. At
// full size the square's diagonal is about 62, so it still fits while turning. Scale and angle end
// where they began, which makes the loop seamless.
QByteArray makeLottie(quint32 tone, bool circle)
{
    const QColor c = toneColour(tone);
    // Lottie takes colour parts from 0 to 1. A plain %1 formats numbers in the C locale, so the
    // decimal sign stays a point and the JSON stays valid.
    const QString colour = QStringLiteral("[%1,%2,%3,1]").arg(c.redF()).arg(c.greenF()).arg(c.blueF());
    const QString shape = circle ? QStringLiteral(R"({"ty":"el","d":1,"s":{"a":0,"k":[52,52]},"p":{"a":0,"k":[0,0]},"nm":"e"})")
                                 : QStringLiteral(R"({"ty":"rc","d":1,"s":{"a":0,"k":[44,44]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":10},"nm":"r"})");
    // 60 frames at 30 per second: the scale breathes 70 % -> 100 % -> 70 %, the shape turns once.
    const QString json = QStringLiteral(R"({"v":"5.5.2","fr":30,"ip":0,"op":60,"w":64,"h":64,"nm":"demo","ddd":0,"assets":[],
"layers":[{"ddd":0,"ind":1,"ty":4,"nm":"shape","sr":1,"ks":{"o":{"a":0,"k":100},
"r":{"a":1,"k":[{"t":0,"s":[0],"i":{"x":[0.5],"y":[0.5]},"o":{"x":[0.5],"y":[0.5]}},{"t":60,"s":[360]}]},
"p":{"a":0,"k":[32,32,0]},"a":{"a":0,"k":[0,0,0]},
"s":{"a":1,"k":[{"t":0,"s":[70,70,100],"i":{"x":[0.5],"y":[0.5]},"o":{"x":[0.5],"y":[0.5]}},{"t":30,"s":[100,100,100],"i":{"x":[0.5],"y":[0.5]},"o":{"x":[0.5],"y":[0.5]}},{"t":60,"s":[70,70,100]}]}},
"ao":0,"shapes":[%1,{"ty":"fl","c":{"a":0,"k":%2},"o":{"a":0,"k":100},"r":1,"nm":"f"}],"ip":0,"op":60,"st":0,"bm":0}]})")
                             .arg(shape, colour);
    return gzipped(json.toUtf8());
}

QByteArray makeStillEmoji(quint32 tone, bool heart)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background must be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toneColour(tone));
    if (heart) {
        // The outline runs from the tip at the bottom up the left side to the notch at 50,30 and
        // back down the right. The right half mirrors the left, x becoming 100 - x; change both
        // together.
        QPainterPath path;
        path.moveTo(50, 88);
        path.cubicTo(8, 60, 6, 22, 30, 16);
        path.cubicTo(42, 13, 50, 24, 50, 30);
        path.cubicTo(50, 24, 58, 13, 70, 16);
        path.cubicTo(94, 22, 92, 60, 50, 88);
        painter.drawPath(path);
    } else {
        painter.drawEllipse(QRectF(6, 6, 88, 88));
        painter.setBrush(QColor(40, 30, 20));
        painter.drawEllipse(QRectF(30, 34, 10, 14));
        painter.drawEllipse(QRectF(60, 34, 10, 14));
        painter.setPen(QPen(QColor(40, 30, 20), 6, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Going from 200 to 340 degrees draws the lower part of the oval, a smile.
        painter.drawArc(QRectF(28, 40, 44, 36), 200 * 16, 140 * 16);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "webp").write(image)) {
        // A failed write may have left bytes behind, so the buffer is rewound and emptied;
        // otherwise the PNG would not start at the beginning.
        buffer.seek(0);
        bytes.clear();
        image.save(&buffer, "PNG");
    }
    return bytes;
}

// A word that starts with a sign is skipped whole: "(old) Ada Cole" gives "AC". If no word
// qualifies, the first character of the name is used, and an empty name stays empty.
QString initialsOf(const QString &name)
{
    QString initials;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar first = word.at(0);
        if (!first.isLetterOrNumber())
            continue;
        initials += first.toUpper();
        if (initials.size() == 2)
            break;
    }
    return initials.isEmpty() ? name.left(1) : initials;
}

Picture makePicture(QSize size, quint32 tone, const QString &caption)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int hue = int(tone * 47u % 360u);
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
    gradient.setColorAt(0, QColor::fromHsv(hue, 150, 235));
    gradient.setColorAt(1, QColor::fromHsv((hue + 70) % 360, 200, 150));
    painter.fillRect(image.rect(), gradient);
    // A few soft circles, so photos of the same tone still differ.
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        // Unsigned overflow wraps here and serves to scatter the bits. Everything about a circle
        // comes from this one number, so the same tone and size give the same circles. The
        // position takes x from the remainder by 997 and y from the quotient, which lets the two
        // vary separately.
        const quint32 mix = tone * 2654435761u + quint32(i) * 40503u;
        painter.setBrush(QColor(255, 255, 255, 28 + int(mix % 30)));
        const double r = size.height() * (0.18 + double(mix % 17) / 60.0);
        painter.drawEllipse(
            QPointF(double(mix % 997) / 997.0 * size.width(), double(mix / 997 % 991) / 991.0 * size.height()), r, r);
    }
    QFont font;
    font.setWeight(QFont::DemiBold);
    const bool square = size.width() == size.height();
    // Square pictures get large text, 80 px at a height of 200; others get a caption line of a
    // eleventh, 60 px at 660.
    font.setPixelSize(square ? size.height() * 2 / 5 : size.height() / 11);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 235));
    painter.drawText(image.rect().adjusted(size.width() / 12, 0, -size.width() / 12, 0),
        Qt::AlignCenter | Qt::TextWordWrap, caption);
    painter.end();

    Picture picture;
    picture.size = size;
    picture.bytes = jpeg(image);
    // The aspect ratio is kept, so 640 x 480 becomes 160 x 120. Smaller pictures are scaled up to
    // 160 as well.
    picture.preview = jpeg(image.scaled(QSize(160, 160), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return picture;
}

QList<QByteArray> makeVideos(const QList<DemoVideo> &wanted)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    QTemporaryDir folder;
    if (tool.isEmpty() || !folder.isValid() || wanted.isEmpty())
        return {};
    QStringList arguments{QStringLiteral("-q")};
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const DemoVideo &video = wanted[i];
        // Each clip is a chain of its own in one pipeline: no "!" follows its filesink, so the
        // next videotestsrc starts afresh. The buffer count ends the stream and lets the tool
        // exit; 30 frames at 10 a second make 3 seconds.
        arguments << QStringLiteral("videotestsrc") << QStringLiteral("num-buffers=%1").arg(video.frames)
                  << QStringLiteral("pattern=") + video.pattern << QStringLiteral("!")
                  << QStringLiteral("video/x-raw,width=%1,height=%2,framerate=10/1").arg(video.size.width()).arg(video.size.height())
                  << QStringLiteral("!") << QStringLiteral("vp8enc") << QStringLiteral("!") << QStringLiteral("webmmux")
                  << QStringLiteral("!") << QStringLiteral("filesink")
                  << QStringLiteral("location=") + folder.filePath(QStringLiteral("%1.webm").arg(i));
    }
    QProcess process;
    process.start(tool, arguments);
    // Blocks the caller for up to 30 seconds. A tool that fails to start also ends here, as the
    // wait then returns false.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    QList<QByteArray> videos;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        QFile file(folder.filePath(QStringLiteral("%1.webm").arg(i)));
        // One unreadable file discards the whole list, so a result that is not empty matches
        // `wanted` index by index. The files are read now because the folder is deleted on return.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        videos.append(file.readAll());
    }
    return videos;
}

QByteArray makeSound(double seconds, double hertz, bool voice, QList<qint64> *levels)
{
    constexpr int rate = 16000;
    const int samples = int(seconds * rate);
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    std::vector<double> loudness(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        // Speech: syllables of about 0.2 s in words with pauses; music: a slow swell.
        const double envelope = voice ? std::max(0.0, std::sin(t * 2 * M_PI * 2.5)) * (0.55 + 0.45 * std::sin(t * 1.7))
                                      : 0.6 + 0.3 * std::sin(t * 2 * M_PI / 6);
        // Fades in and out over a twentieth of a second, so the sound starts and ends without a
        // click.
        const double fade = std::min({1.0, t * 20, (seconds - t) * 20});
        const double value = envelope * fade
                             * (voice ? std::sin(2 * M_PI * hertz * t) * 0.7 + std::sin(2 * M_PI * hertz * 2.01 * t) * 0.3
                                      : std::sin(2 * M_PI * hertz * t) * 0.5 + std::sin(2 * M_PI * hertz * 1.5 * t) * 0.3
                                            + std::sin(2 * M_PI * hertz * 2 * t) * 0.2);
        // The loudness is kept without the tone's own swing, so the levels follow the envelope and
        // not single waves.
        loudness[std::size_t(i)] = envelope * fade;
        const qint16 sample = qint16(std::clamp(value, -1.0, 1.0) * 0.6 * 32767);
        pcm[2 * i] = char(sample & 0xff);
        pcm[2 * i + 1] = char((sample >> 8) & 0xff);
    }
    if (levels) {
        levels->clear();
        for (int bar = 0; bar < 40; ++bar) {
            // Multiplying before dividing leaves no gaps between bars even when the samples don't
            // divide by 40. Each bar takes its peak: 0.9 gives 27.9, rounded to 28.
            const int from = samples * bar / 40, to = samples * (bar + 1) / 40;
            double peak = 0;
            for (int i = from; i < to; ++i)
                peak = std::max(peak, loudness[std::size_t(i)]);
            levels->append(std::clamp<qint64>(qint64(std::lround(peak * 31)), 0, 31));
        }
    }
    QByteArray wav;
    const auto put32 = [&wav](quint32 v) {
        for (int k = 0; k < 4; ++k)
            wav.append(char((v >> (8 * k)) & 0xff));
    };
    const auto put16 = [&wav](quint16 v) {
        wav.append(char(v & 0xff));
        wav.append(char((v >> 8) & 0xff));
    };
    wav.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36. One second
    // of sound is 32000 bytes, so 32036 is written.
    put32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}

} // namespace quillmar::demo
