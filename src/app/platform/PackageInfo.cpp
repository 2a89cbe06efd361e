#include "platform/PackageInfo.h"

#include "api/ClientInfo.h"

#ifndef QUILLMAR_BUILD_NUMBER
#define QUILLMAR_BUILD_NUMBER "0"
#endif

namespace quillmar {

namespace {
std::optional<PackageInfo> &installed()
{
    static std::optional<PackageInfo> info;
    return info;
}
} // namespace

PackageInfo packageInfo()
{
    if (installed())
        return *installed();
    PackageInfo own;
    own.version = ClientInfo::appVersion();
    own.buildNumber = QStringLiteral(QUILLMAR_BUILD_NUMBER);
    return own;
}

void setPackageInfo(std::optional<PackageInfo> info)
{
    installed() = std::move(info);
}

} // namespace quillmar
