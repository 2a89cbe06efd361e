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

// Up to two initials of a name ("Tamsin Rook" -> "TR").
QString initialsOf(const QString &name);

} // namespace quillmar::demo
