#pragma once
// A test build that knows itself as 1.59.75 (build 15975) on the service's example domain, and a
// service offering desktop build 1.60.0 with a trusted installer link. `forget` puts the package
// information back.

#include "platform/PackageInfo.h"
#include "support/FakeService.h"

#include <QJsonObject>

namespace quillmar::test {

inline void offerNewerDesktopBuild(FakeService &service)
{
    qputenv("QUILLMAR_WEB_DOMAIN", "quillmar.example");
    qunsetenv("QUILLMAR_WEB_ORIGIN");
    setPackageInfo(PackageInfo{"1.59.75", "15975", {}});
    service.on("GET", "/v1/desktop/version",
               FakeReply::json(QJsonObject{{"build", 16000},
                                           {"version", "1.60.0"},
                                           {"url", "https://quillmar.example/get/Quillmar-Setup.exe"}}));
}

inline void forgetPackageInfo() { setPackageInfo(std::nullopt); }

} // namespace quillmar::test
