#pragma once
// The photo of the group forms: a circle of radius 38 on the primary container showing a freshly
// chosen local file or the chat's photo, else the kit's blank of size 76.

#include <QString>
#include <QWidget>

#include <optional>

namespace quillmar {

class PhotoLoader;

// The view for the form's photo row: the local file when given, else the photo address (loaded
// through `photos`), else the blank.
QWidget *groupPhotoView(const std::optional<QString> &localPath, const std::optional<QString> &photoUrl,
                        PhotoLoader &photos);

} // namespace quillmar
