#pragma once
// The small picture a story reply carries (another user's data): its Base64 text is read only
// up to a cap, and the picture is decoded through QImageReader straight at the size that covers
// the preview box, under an allocation limit. Anything else gives a null image (the quote then
// shows its story symbol).

#include <QImage>
#include <QSize>
#include <QString>

namespace quillmar::chat {

// A thumb's Base64 text longer than this is not read at all.
inline constexpr qsizetype kStoryThumbTextCap = 96 * 1024;
// What one thumb may take while it decodes, in MiB.
inline constexpr int kStoryThumbAllocationMiB = 8;

// The picture scaled (while decoding) to cover `target`, keeping its aspect; null when the text
// is too long, not Base64 of a picture this build reads, or the picture would need too much.
QImage decodeStoryThumb(const QString &base64, QSize target);

} // namespace quillmar::chat
