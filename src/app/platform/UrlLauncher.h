#pragma once
// Hands an address to an outside application (the browser, the mail app, the dialler, the file
// browser). One launcher serves the process; start-up may pick another, tests install a fake.

#include <QUrl>
#include <QCoro/QCoroTask>

#include <chrono>

namespace quillmar {

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // True once a program took the address; false when nothing could open it.
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

// The launcher in use: the desktop's unless one was installed. The desktop's hands the address,
// as one argument and through no shell, to the system's opener ("xdg-open"), and answers false
// when none is found, it cannot start, or it ends with an error within `launchWait`: an opener
// with no program for the address gives up at once, while one that started a browser may stay
// until that browser closes. Without an opener it asks Qt's desktop services. An address without
// a scheme, or one that would read as an option, is refused.
UrlLauncher &urlLauncher();
// Installs `launcher` (not owned; nullptr restores the desktop's).
void setUrlLauncher(UrlLauncher *launcher);

// How long the desktop's launcher waits for its opener to fail; tests shorten it.
extern std::chrono::milliseconds launchWait;

} // namespace quillmar
