#include "media/MediaThumb.h"

#include "models/MediaInfo.h"
#include "util/Json.h"

namespace quillmar {

std::optional<QByteArray> MediaThumb::decode(const MediaInfo &media)
{
    if (!media.thumb)
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(media.thumb->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters outside Latin-1 into "?", which the decoder refuses.
    if (!result)
        throw json::FormatError("the media's thumb is not valid Base64");
    return std::move(*result);
}

} // namespace quillmar
