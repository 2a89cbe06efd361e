#pragma once
// Pictures for the tests, as the bytes of a file: any image in a format Qt writes, or one colour.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace quillmar::test {

inline QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray solid(QColor colour, int width, int height, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image, format);
}

} // namespace quillmar::test
