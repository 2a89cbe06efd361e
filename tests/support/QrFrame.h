#pragma once
// A camera frame showing the QR code a computer draws for a text, as a phone's camera sees the
// sign-in screen: the code at 260 px on a white 640 x 480 picture.

#include "desktop/QrArt.h"

#include <QImage>
#include <QPainter>

namespace quillmar::test {

inline QImage qrCameraFrame(const QString &text)
{
    desktop::QrArt art(text, desktop::QrLook::joined, 260, Qt::black, QImage());
    art.resize(260, 260);
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::white);
    QPainter painter(&frame);
    art.render(&painter, QPoint(190, 110));
    return frame;
}

} // namespace quillmar::test
