#pragma once
// Files the tests make themselves: gzip streams (as Lottie stickers and emoji travel),
// pictures with an alpha channel in any format Qt writes, the writing itself checked, and a WAV
// tone.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

namespace quillmar::test {

inline QByteArray gzipped(const QByteArray &data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// One colour over the whole picture, written as `format`; a failed write fails the test.
inline QByteArray writtenPicture(QSize size, QColor colour, const char *format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, format).write(image));
    return bytes;
}

// A second of a 440 Hz tone as 16-bit mono PCM at 8 kHz, in a WAV file.
inline QByteArray toneWav()
{
    const int rate = 8000;
    QByteArray samples;
    for (int i = 0; i < rate; ++i) {
        const qint16 value = qToLittleEndian(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)));
        samples.append(reinterpret_cast<const char *>(&value), 2);
    }
    auto le32 = [](quint32 v) { v = qToLittleEndian(v); return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto le16 = [](quint16 v) { v = qToLittleEndian(v); return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    return "RIFF" + le32(36 + samples.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
           le32(rate * 2) + le16(2) + le16(16) + "data" + le32(samples.size()) + samples;
}

// toneWav() written as `folder`/tone.wav; the file's path.
inline QString toneWavIn(const QString &folder)
{
    const QString path = folder + QStringLiteral("/tone.wav");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(toneWav()) > 0) << path.toStdString();
    return path;
}

} // namespace quillmar::test
