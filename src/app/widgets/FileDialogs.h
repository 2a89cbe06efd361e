#pragma once
// The desktop file picker's windows over Qt Widgets: Qt's file dialog and a small window with the
// running time's note and the stop and cancel buttons while the camera records. Start-up installs
// the one instance (setFileDialogs).

#include "platform/FileDialogs.h"

namespace quillmar::widgets {

class QtFileDialogs final : public FileDialogs {
public:
    static QtFileDialogs &instance();

    QCoro::Task<QStringList> chooseFiles(QString title, QString filter, Choose choose) override;
    QCoro::Task<bool> whileRecording() override;
};

} // namespace quillmar::widgets
