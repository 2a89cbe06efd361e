#include "models/MediaInfo.h"

#include "util/Json.h"
#include "util/SafeId.h"
#include "util/UrlParts.h"

namespace quillmar {

MediaInfo MediaInfo::fromJson(const QJsonObject &json)
{
    MediaInfo media;
    media.id = json::requireString(json, "id");
    media.kind = json::requireString(json, "kind");
    media.mime = json::stringOr(json, "mime", media.mime);
    media.size = json::intOr(json, "size", 0);
    media.name = json::stringOr(json, "name", media.name);
    media.width = json::optInt(json, "width");
    media.height = json::optInt(json, "height");
    media.durationMs = json::optInt(json, "duration_ms");
    media.thumb = json::optString(json, "thumb");
    media.hasPreview = json::boolOr(json, "has_preview", false);
    media.waveform = json::optIntList(json, "waveform");
    media.animated = json::boolOr(json, "animated", false);
    media.note = json::boolOr(json, "note", false);
    media.overlay = json::optString(json, "overlay");
    media.expired = json::boolOr(json, "expired", false);
    return media;
}

QJsonObject MediaInfo::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("mime"), mime},
        {QStringLiteral("size"), size},
        {QStringLiteral("name"), name},
        {QStringLiteral("width"), json::orNull(width)},
        {QStringLiteral("height"), json::orNull(height)},
        {QStringLiteral("duration_ms"), json::orNull(durationMs)},
        {QStringLiteral("thumb"), json::orNull(thumb)},
        {QStringLiteral("has_preview"), hasPreview},
        {QStringLiteral("waveform"), json::orNull(waveform)},
        {QStringLiteral("animated"), animated},
        {QStringLiteral("note"), note},
        {QStringLiteral("overlay"), json::orNull(overlay)},
        {QStringLiteral("expired"), expired},
    };
}

QString MediaInfo::url() const
{
    return QStringLiteral("/v1/media/") + url::encodeSegment(id);
}

QString MediaInfo::previewUrl() const
{
    return hasPreview ? url() + QStringLiteral("?variant=preview") : url();
}

bool MediaInfo::hasUsableId() const
{
    return isSafeId(id);
}

std::optional<QString> MediaInfo::overlayId() const
{
    if (!overlay)
        return std::nullopt;
    // The segment becomes a cache file name and a URL segment: only a safe one names a media.
    const QString id = overlay->section(QLatin1Char('/'), -1);
    if (!isSafeId(id))
        return std::nullopt;
    return id;
}

LocalAttachment LocalAttachment::fromJson(const QJsonObject &json)
{
    LocalAttachment local;
    local.path = json::requireString(json, "path");
    local.kind = json::requireString(json, "kind");
    local.name = json::requireString(json, "name");
    local.mime = json::requireString(json, "mime");
    local.width = json::optInt(json, "width");
    local.height = json::optInt(json, "height");
    local.durationMs = json::optInt(json, "duration_ms");
    local.waveform = json::optIntList(json, "waveform");
    local.mirror = json::optString(json, "mirror");
    local.overlayPath = json::optString(json, "overlay_path");
    local.album = json::optString(json, "album");
    return local;
}

QJsonObject LocalAttachment::toJson() const
{
    return {
        {QStringLiteral("path"), path},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("name"), name},
        {QStringLiteral("mime"), mime},
        {QStringLiteral("width"), json::orNull(width)},
        {QStringLiteral("height"), json::orNull(height)},
        {QStringLiteral("duration_ms"), json::orNull(durationMs)},
        {QStringLiteral("waveform"), json::orNull(waveform)},
        {QStringLiteral("mirror"), json::orNull(mirror)},
        {QStringLiteral("album"), json::orNull(album)},
        {QStringLiteral("overlay_path"), json::orNull(overlayPath)},
    };
}

} // namespace quillmar
