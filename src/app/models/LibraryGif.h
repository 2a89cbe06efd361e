#pragma once
// A GIF search result of the GIF library.

#include <QJsonObject>
#include <QString>

namespace quillmar {

class LibraryGif {
public:
    QString id;         // any JSON value, kept in its text form
    QString previewUrl; // the small animated preview
    QString url;        // the GIF's address, passed to the GIF import

    // Throws json::TypeError on a missing or non-text "preview_url" or "url", and on a
    // non-integer "width" or "height" (read, not kept).
    static LibraryGif fromJson(const QJsonObject &json);

    bool operator==(const LibraryGif &) const = default;
};

} // namespace quillmar
