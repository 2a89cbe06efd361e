#pragma once
// Pictures made up at start-up: a diagonal gradient in two colours drawn from a number, with a
// caption in the middle. They stand in for people's and chats' photos and for shared photos.

#include <QByteArray>
#include <QList>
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

// Short silent WebM (VP8) files of GStreamer's test patterns, all made by one gst-launch-1.0 run:
// `frames` at 10 a second each. Empty when the tool is missing or fails (the demo then seeds no
// videos).
struct DemoVideo {
    QSize size;
    int frames = 10;
    QString pattern;
};
QList<QByteArray> makeVideos(const QList<DemoVideo> &wanted);

// Up to two initials of a name ("Tamsin Rook" -> "TR").
QString initialsOf(const QString &name);

// A mono 16-bit PCM WAV file of `seconds`: a tone of `hertz` whose loudness rises and falls like
// speech (voice) or holds with a slow swell (music); `levels` gets 40 levels 0..31 of its
// loudness over time.
QByteArray makeSound(double seconds, double hertz, bool voice, QList<qint64> *levels);

} // namespace quillmar::demo
