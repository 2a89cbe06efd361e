#include "models/GifLists.h"

#include "util/Json.h"

namespace quillmar {

namespace {

QList<MediaInfo> mediaList(const QJsonObject &json, const char *key)
{
    QList<MediaInfo> list;
    for (const QJsonValue &entry : json::arrayOr(json, key))
        list.append(MediaInfo::fromJson(json::asObject(entry, "a GIF")));
    return list;
}

} // namespace

GifLists GifLists::fromJson(const QJsonObject &json)
{
    return GifLists{.saved = mediaList(json, "saved"), .system = mediaList(json, "system")};
}

GifSearchResults GifSearchResults::fromJson(const QJsonObject &json)
{
    GifSearchResults search;
    search.enabled = json::boolOr(json, "enabled", false);
    for (const QJsonValue &entry : json::arrayOr(json, "results"))
        search.results.append(LibraryGif::fromJson(json::asObject(entry, "a found GIF")));
    return search;
}

} // namespace quillmar
