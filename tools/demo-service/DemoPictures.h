#pragma once
// Pictures made up at start-up: a diagonal gradient in two colours drawn from a number, with a
// caption in the middle. They stand in for people's and chats' photos and for shared photos.

#include <QByteArray>
#include <QSize>
#include <QString>

namespace quillmar::demo {

struct Picture {
    QByteArray bytes;   // JPEG
    QByteArray preview; // JPEG, at most 160 px on its longer side
    QSize size;
};

// The same `tone` always gives the same colours.
Picture makePicture(QSize size, quint32 tone, const QString &caption);

// A gzip-compressed Lottie animation (a ".tgs" file) of a shape that pulses and turns, in a colour.
QByteArray makeLottie(quint32 tone, bool circle);
// A still picture in webp (PNG where the webp writer is missing): a round face or a heart.
QByteArray makeStillEmoji(quint32 tone, bool heart);

// A short silent WebM (VP8) of GStreamer's test patterns, made with gst-launch-1.0: `frames` at
// 10 a second. Empty when the tool is missing or fails (the demo then seeds no videos).
QByteArray makeVideo(QSize size, int frames, const QString &pattern);

// Up to two initials of a name ("Tamsin Rook" -> "TR").
QString initialsOf(const QString &name);

} // namespace quillmar::demo
