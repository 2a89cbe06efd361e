/*
 * Implements the desktop's file picker on top of two replaceable parts, the installed dialogs and
 * the media stack's camera layer. The pick methods share one helper that awaits the file dialog,
 * and cancelling gives the same empty answer as having no dialogs installed. Camera shots are
 * passed on to the functions in CameraShots. The picker and the dialogs in force are plain global
 * pointers, looked up at each use.
 */
#include "platform/FilePicker.h"

#include "platform/CameraShots.h"
#include "platform/FileDialogs.h"
#include "platform/MediaStack.h"

namespace quillmar {

namespace {

// The installed file dialog, awaited; the chosen files, none when cancelled or none is installed.
QCoro::Task<QStringList> chooseFiles(QString title, QString filter, FileDialogs::Choose choose)
{
    // Looked up at each call, so dialogs installed after the picker was first used still take
    // effect.
    FileDialogs *dialogs = fileDialogs();
    if (!dialogs)
        co_return QStringList();
    co_return co_await dialogs->chooseFiles(std::move(title), std::move(filter), choose);
}

class DesktopFilePicker : public FilePicker {
public:
    QCoro::Task<QStringList> pickImages(int max) override
    {
        QStringList files = co_await chooseFiles(QStringLiteral("Choose photos"),
                                                 QStringLiteral("Pictures (*.jpg *.jpeg *.png *.webp *.bmp *.gif *.heic)"),
                                                 FileDialogs::Choose::files);
        // The dialog has no limit of its own, so the cut is made here: with max 3 and five files
        // chosen, the first three are kept.
        co_return files.mid(0, max);
    }

    QCoro::Task<std::optional<QString>> pickVideo() override
    {
        const QStringList files = co_await chooseFiles(
            QStringLiteral("Choose a video"), QStringLiteral("Videos (*.mp4 *.mov *.mkv *.webm *.3gp *.avi)"),
            FileDialogs::Choose::oneFile);
        if (files.isEmpty())
            co_return std::nullopt;
        co_return files.constFirst();
    }

    QCoro::Task<std::optional<QString>> pickFile() override
    {
        const QStringList files = co_await chooseFiles(QStringLiteral("Choose a file"), QString(), FileDialogs::Choose::oneFile);
        if (files.isEmpty())
            co_return std::nullopt;
        co_return files.constFirst();
    }

    QCoro::Task<std::optional<QString>> pickAudio() override
    {
        const QStringList files = co_await chooseFiles(
            QStringLiteral("Choose a song"), QStringLiteral("Audio (*.mp3 *.m4a *.aac *.ogg *.opus *.wav *.flac)"),
            FileDialogs::Choose::oneFile);
        if (files.isEmpty())
            co_return std::nullopt;
        co_return files.constFirst();
    }

    // The camera layer is the media stack's, loaded at the first photo or video taken.
    QCoro::Task<std::optional<QString>> takePhoto(QString target) override
    {
        std::shared_ptr<CameraLayer> layer = mediaStack().cameraLayer();
        co_return co_await takePhotoWith(std::move(layer), std::move(target));
    }

    QCoro::Task<std::optional<QString>> recordVideo(QString target) override
    {
        std::shared_ptr<CameraLayer> layer = mediaStack().cameraLayer();
        // The dialogs may be null here; recordVideoWith then ends as cancelled.
        co_return co_await recordVideoWith(std::move(layer), std::move(target), fileDialogs());
    }
};

// Neither pointer is owned, so whoever installs an object must set null again before destroying
// it.
FilePicker *g_picker = nullptr;
FileDialogs *g_dialogs = nullptr;

} // namespace

FilePicker &filePicker()
{
    // Built on the first call and kept even while another picker is set, so going back to null
    // returns the same desktop picker.
    static DesktopFilePicker desktop;
    return g_picker ? *g_picker : desktop;
}

void setFilePicker(FilePicker *picker) { g_picker = picker; }

FileDialogs *fileDialogs() { return g_dialogs; }

void setFileDialogs(FileDialogs *dialogs) { g_dialogs = dialogs; }

} // namespace quillmar
