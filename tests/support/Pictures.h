#pragma once
// Pictures for the tests, as the bytes of a file: any image in a format Qt writes, or one colour;
// and what a test reads back from a widget's picture.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>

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

// How many pixels inside `box` stand out from `ground` (their lightness more than `apart` away):
// the ink of words or marks painted there. Pixels outside the picture count as none.
inline int inkIn(const QImage &shot, const QRect &box, QColor ground, int apart = 90)
{
    const QRect inside = box.intersected(shot.rect());
    int ink = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ink += std::abs(shot.pixelColor(x, y).lightness() - ground.lightness()) > apart ? 1 : 0;
    return ink;
}

} // namespace quillmar::test
