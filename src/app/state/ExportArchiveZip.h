#pragma once
// In the codecs module only (platform/Codecs.h): the archive reader behind exportarchive::unpack.

#include "state/ExportArchive.h"

namespace quillmar::exportarchive {

Outcome unpackZip(const QString &path, const Limits &limits);

} // namespace quillmar::exportarchive
