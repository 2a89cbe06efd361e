#pragma once
// The desktop's update step. The service offers a Windows installer; the app never downloads or
// starts one. `install` hands the service's own download page to the browser instead, so the
// user fetches the new build from the web site themselves, and the app keeps running.

#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

namespace quillmar {

class DesktopUpdate {
public:
    // True only for an https link on the service's web domain or one of its subdomains whose
    // path ends in ".exe".
    static bool trusted(const QUrl &link);
    // For a trusted `link`: opens webOrigin() + "/download" through the URL launcher and answers
    // whether it opened. Anything else: false. Nothing is fetched, written or started.
    static QCoro::Task<bool> install(QUrl link, QString version);

    // The rules of a downloaded installer, for a build that would fetch one itself:
    // "Quillmar-Setup-" + the version's digits and points + ".exe" ("Quillmar-Setup.exe" for an
    // empty version), and a file of at least 1,000,000 bytes that begins with "MZ".
    static constexpr qint64 kLeastInstallerSize = 1'000'000;
    static QString installerFileName(const QString &version);
    static bool acceptableInstaller(qint64 size, QByteArrayView firstBytes);
};

// No build of ours runs downloaded code. These checks alone would not make it safe: a Windows
// build that downloads and silently starts an installer must first verify its signature against
// a pinned key, and write it into a private temporary folder rather than under a predictable name
// in the shared one, before anything is started.


} // namespace quillmar
