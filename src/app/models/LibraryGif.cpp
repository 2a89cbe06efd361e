#include "models/LibraryGif.h"

#include "util/Json.h"

namespace quillmar {

LibraryGif LibraryGif::fromJson(const QJsonObject &json)
{
    LibraryGif gif;
    gif.id = json::textForm(json::get(json, "id"));
    gif.previewUrl = json::requireString(json, "preview_url");
    gif.url = json::requireString(json, "url");
    json::optInt(json, "width");
    json::optInt(json, "height");
    return gif;
}

} // namespace quillmar
