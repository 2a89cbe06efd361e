#pragma once
// The font files installed for a family, as the system's font configuration lists them. A
// family often comes in several packagings of the same font (TrueType, and web fonts such as
// WOFF2 that must be decompressed every time they are opened); this lets a caller pick one.

#include <QString>
#include <QStringList>

namespace quillmar {

// Every installed file of `family` (regular and other styles), in the configuration's order;
// none when the family is not installed or there is no font configuration.
QStringList fontFilesOf(const QString &family);

// The first of `family`'s files that is plain TrueType or OpenType (.ttf, .otf); empty when it
// has none.
QString plainFontFileOf(const QString &family);

} // namespace quillmar
