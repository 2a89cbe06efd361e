#include "platform/ShareLayer.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillmar {

namespace {

class ClipboardShare final : public ShareLayer {
public:
    Outcome share(const QString &text) override
    {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
        return Outcome::copied;
    }
};

ShareLayer *g_installed = nullptr;

} // namespace

ShareLayer &shareLayer()
{
    static ClipboardShare clipboard;
    return g_installed ? *g_installed : clipboard;
}

void setShareLayer(ShareLayer *layer)
{
    g_installed = layer;
}

} // namespace quillmar
