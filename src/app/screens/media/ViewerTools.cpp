/*
 * Finds the file behind a viewer item, tells the user when there is none, and closes the gallery
 * from within. viewerFileOr wraps viewerFileOf and tests the asking widget after the wait.
 */
#include "screens/media/ViewerTools.h"

#include "media/MediaCache.h"
#include "screens/media/MediaGalleryScreen.h"

#include <QFileInfo>

namespace quillmar {

QCoro::Task<std::optional<QString>> viewerFileOf(MediaCache &cache, std::optional<MediaInfo> media,
                                                 std::optional<QString> localPath)
{
    if (localPath && !localPath->isEmpty() && QFileInfo(*localPath).isFile())
        co_return *localPath;
    if (!media)
        co_return std::nullopt;
    if (const std::optional<QString> known = cache.cached(*media))
        co_return known;
    // A std::exception from the download ends here as an empty result, so callers test the
    // optional and need no try of their own.
    try {
        co_return co_await cache.get(*media);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> viewerFileOr(QPointer<QWidget> context, MediaCache &cache,
                                                 std::optional<MediaInfo> media, std::optional<QString> localPath,
                                                 QString missing)
{
    const std::optional<QString> file = co_await viewerFileOf(cache, std::move(media), std::move(localPath));
    if (!context)
        co_return std::nullopt;
    if (!file)
        viewerSayIfShown(context, missing);
    co_return file;
}

void viewerSayIfShown(const QPointer<QWidget> &context, const QString &text)
{
    if (context)
        viewerSay(viewerMessenger(context), text);
}

void closeViewer(QWidget *context)
{
    // Starts at context itself, so the gallery may be passed as well as a widget inside it; the
    // first gallery found is closed.
    for (QWidget *w = context; w; w = w->parentWidget())
        if (auto *gallery = qobject_cast<MediaGalleryScreen *>(w)) {
            gallery->close();
            return;
        }
}

} // namespace quillmar
