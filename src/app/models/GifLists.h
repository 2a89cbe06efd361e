#pragma once
// The GIF panel's answers: the GIFs the user keeps with the service's own, and a search of the
// service's GIF library.

#include "models/LibraryGif.h"
#include "models/MediaInfo.h"

#include <QJsonObject>
#include <QList>

namespace quillmar {

struct GifLists {
    QList<MediaInfo> saved;  // the user's saved GIFs, in the order sent
    QList<MediaInfo> system; // the service's own GIFs, in the order sent

    // A missing list is empty. Throws json::TypeError on a list of the wrong type or an entry
    // that does not read as media.
    static GifLists fromJson(const QJsonObject &json);

    bool operator==(const GifLists &) const = default;
};

struct GifSearchResults {
    bool enabled = false; // whether the service's GIF search is available at all
    QList<LibraryGif> results;

    // Without "enabled" the search counts as off; without "results" the list is empty. Throws
    // json::TypeError on a key of the wrong type or a result that does not read.
    static GifSearchResults fromJson(const QJsonObject &json);

    bool operator==(const GifSearchResults &) const = default;
};

} // namespace quillmar
