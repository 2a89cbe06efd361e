#include "platform/ShareLayer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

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
    Outcome shareFile(const QString &text, const QString &path, const QString &) override
    {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setMimeData(fileShareData(text, path));
        return Outcome::copied;
    }
};

ShareLayer *g_installed = nullptr;

} // namespace

QMimeData *fileShareData(const QString &text, const QString &path)
{
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    data->setText(text);
    return data;
}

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
