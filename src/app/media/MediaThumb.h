#pragma once
// The tiny preview picture a MediaInfo carries inline, Base64-encoded. The media cache keeps
// the decoded bytes per media id; this is the decoding it relies on.

#include <QByteArray>

#include <optional>

namespace quillmar {

class MediaInfo;

class MediaThumb {
public:
    // nullopt when the media has no thumb; a thumb that is not valid Base64 throws
    // json::FormatError.
    static std::optional<QByteArray> decode(const MediaInfo &media);
};

} // namespace quillmar
