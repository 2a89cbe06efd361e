#pragma once
// The process entry of the app: the host program calls it with its command line. It starts the
// app in its fixed order (see AppMain.cpp), runs the event loop and returns the exit code:
// 0 after the window closed or a termination signal, and also when another copy already runs
// on this application-support folder (that copy is handed the link given, if any); non-zero
// when start-up could not use the folder.

#include <QJsonObject>

#include <functional>
#include <optional>

namespace quillmar {

namespace ui {
class Navigator;
}

int appMain(int argc, char **argv);

// Process-wide values start-up sets once.
struct ProcessValues {
    // The current saved account has a user and no account is being added (none until read).
    std::optional<bool> startsSignedIn;
    // Sends one event to the service's debug log; empty until the API client exists.
    std::function<void(QJsonObject event)> debugEvent;
    // The app's single root navigator, once the app root exists.
    ui::Navigator *navigator = nullptr;
};
ProcessValues &processValues();

} // namespace quillmar
