#pragma once
// What the service says about one custom emoji: its format ("tgs", a gzip-compressed Lottie
// animation, or "webp", a still picture), the ordinary emoji it stands for and where its file is.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

class CustomEmojiInfo {
public:
    QString id;
    QString format; // "tgs" or "webp"
    QString emoji;  // "" when the service gives none
    QString url;    // absolute ("http...") or a path on the service

    bool animated() const { return format == QLatin1String("tgs"); }

    // None when "id" or "url" is not text. "format" other than "tgs" (or absent) gives "webp".
    static std::optional<CustomEmojiInfo> fromJson(const QJsonObject &json);

    bool operator==(const CustomEmojiInfo &) const = default;
};

} // namespace quillmar
