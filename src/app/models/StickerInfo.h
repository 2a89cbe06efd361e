#pragma once
// A sticker, as a message's extra data and the sticker packs carry it.

#include <QJsonObject>
#include <QString>

namespace quillmar {

class StickerInfo {
public:
    qint64 id = 0;
    qint64 setId = 0;
    QString emoji;       // shown while the picture loads or when it fails
    QString url;         // where the sticker file is
    bool lottie = false; // "format" is "tgs": gzip-compressed Lottie; otherwise a still picture

    // Throws json::TypeError on a missing "id" or "url" and on any key of the wrong type.
    static StickerInfo fromJson(const QJsonObject &json);

    bool operator==(const StickerInfo &) const = default;
};

} // namespace quillmar
