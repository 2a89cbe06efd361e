#pragma once
// The system's pickers of files to send: pictures, a video or any file from the user's folders,
// and a photo or a video from the camera. On the desktop the files come from a file dialog (the
// installed FileDialogs) and the camera through the media stack's camera layer (CameraShots);
// start-up or a test can put another in place.

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // Up to `max` pictures in the order picked; empty when the user cancels.
    virtual QCoro::Task<QStringList> pickImages(int max) = 0;
    // One video, or any file; none when the user cancels.
    virtual QCoro::Task<std::optional<QString>> pickVideo() = 0;
    virtual QCoro::Task<std::optional<QString>> pickFile() = 0;
    // One file among the audio files; none when the user cancels.
    virtual QCoro::Task<std::optional<QString>> pickAudio() = 0;
    // A photo or a video taken with the camera, written near `target` (the recorder may choose
    // another name: the answer is the file it wrote); none when the user cancels. Throws when
    // there is no camera or it fails.
    virtual QCoro::Task<std::optional<QString>> takePhoto(QString target) = 0;
    virtual QCoro::Task<std::optional<QString>> recordVideo(QString target) = 0;
};

// The picker in force: the one set last, else the desktop's.
FilePicker &filePicker();
// Not owned; null goes back to the desktop's own.
void setFilePicker(FilePicker *picker);

} // namespace quillmar
