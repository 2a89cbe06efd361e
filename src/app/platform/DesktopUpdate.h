#pragma once
// The desktop's update step. The service offers a Windows installer; the app never downloads or
// starts one. `install` hands the service's own download page to the browser instead, so the
// user fetches the new build from the web site themselves, and the app keeps running.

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
};

} // namespace quillmar
