#pragma once
// The letters an avatar shows for a name.

#include <QString>

namespace quillmar::widgets {

// Up to two upper-cased initials (first user-perceived characters of the first two words), or "?".
QString initialsOf(const QString &name);

} // namespace quillmar::widgets
