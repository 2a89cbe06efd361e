#include "platform/UrlLauncher.h"

#include <QDesktopServices>

namespace quillmar {

namespace {

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

UrlLauncher *g_installed = nullptr;

} // namespace

UrlLauncher &urlLauncher()
{
    static DesktopUrlLauncher desktop;
    return g_installed ? *g_installed : desktop;
}

void setUrlLauncher(UrlLauncher *launcher)
{
    g_installed = launcher;
}

} // namespace quillmar
