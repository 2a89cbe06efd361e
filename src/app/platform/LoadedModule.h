#pragma once
// The app's modules that no program links (the media stack, the codecs): each is a library
// installed beside libquillmar-core.so, loaded at its first use and kept for the process.

#include <QString>

namespace quillmar {

// The function `entry` of the module `file` (a file name in core's own folder), loading the
// module; null when it or one of its libraries cannot be loaded, with `failure` saying why.
void *moduleEntry(const QString &file, const char *entry, QString &failure);

} // namespace quillmar
