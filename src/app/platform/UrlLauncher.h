#pragma once
// Hands an address to an outside application (the browser, the mail app, the dialler). One
// launcher serves the process; start-up may pick another, tests install a fake.

#include <QUrl>

namespace quillmar {

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when nothing could open it.
    virtual bool open(const QUrl &url) = 0;
};

// The launcher in use: the desktop's (QDesktopServices) unless one was installed.
UrlLauncher &urlLauncher();
// Installs `launcher` (not owned; nullptr restores the desktop's).
void setUrlLauncher(UrlLauncher *launcher);

} // namespace quillmar
