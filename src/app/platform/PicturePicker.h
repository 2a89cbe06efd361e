#pragma once
// The system's picker for one picture from the user's files. On the desktop it is a file
// dialog; start-up or a test can put another in its place.

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class PicturePicker {
public:
    virtual ~PicturePicker() = default;
    // The full path of the chosen picture, none when the user cancels. Throws when the picker
    // cannot be shown.
    virtual QCoro::Task<std::optional<QString>> pickImage() = 0;
};

// The picker in force: the one set last, else the desktop's file dialog.
PicturePicker &picturePicker();
// Not owned; null goes back to the desktop's own.
void setPicturePicker(PicturePicker *picker);

} // namespace quillmar
