#pragma once
// Made-up stills for the media benchmarks: a tinted picture with a ring, and its JPEG bytes as
// the media cache would keep them.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>

namespace quillmar::bench {

// The `index`th still (its tint turns with the index) at `size`.
inline QImage benchStill(int index, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv(index * 100 % 360, 160, 220));
    painter.drawEllipse(image.rect().adjusted(20, 20, -20, -20));
    painter.end();
    return image;
}

inline QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

} // namespace quillmar::bench
