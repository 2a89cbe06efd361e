#pragma once
// The windows the desktop's file picker opens: the file dialog and the small window that runs
// while the camera records. The picker's logic is here, below the toolkit; the windows are the
// kit's (widgets::QtFileDialogs), which start-up installs. With none installed nothing opens:
// no file is chosen and a recording ends as cancelled.

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

namespace quillmar {

class FileDialogs {
public:
    enum class Choose { oneFile, files };

    virtual ~FileDialogs() = default;
    // A file dialog over the active window, awaited; the chosen files, none when cancelled.
    virtual QCoro::Task<QStringList> chooseFiles(QString title, QString filter, Choose choose) = 0;
    // The window shown while a video records, with its stop and cancel buttons; true when the
    // user stopped it to keep the video, false when cancelled.
    virtual QCoro::Task<bool> whileRecording() = 0;
};

// The windows in force; null when none is installed.
FileDialogs *fileDialogs();
// Not owned; null takes them away.
void setFileDialogs(FileDialogs *dialogs);

} // namespace quillmar
