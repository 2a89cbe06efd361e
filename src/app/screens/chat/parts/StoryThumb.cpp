/*
 * Turns a Base64 thumbnail into an image just large enough to cover the target, giving a null
 * image at the first step that fails.
 */
#include "screens/chat/parts/StoryThumb.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

QImage decodeStoryThumb(const QString &base64, QSize target)
{
    if (base64.isEmpty() || base64.size() > kStoryThumbTextCap || target.isEmpty())
        return {};
    // fromBase64() skips characters that are not Base64, so bad text is turned away only later,
    // when the reader finds no picture in the bytes.
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kStoryThumbAllocationMiB);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    // Only the covering size is decoded, never the whole picture.
    const double scale = std::min(1.0, std::max(double(target.width()) / size.width(), double(target.height()) / size.height()));
    // A 400 x 200 picture for a 50 x 50 target has scale 0.25 and decodes to 100 x 50. Smaller
    // pictures are never enlarged.
    const QSize scaled(std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale))));
    reader.setScaledSize(scaled);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

} // namespace quillmar::chat
