#pragma once
// What every viewer action uses: the item's file on this computer, and the short notices (4 s,
// replacing the one showing). The notices belong to the window, not to the gallery, so a notice
// said as the gallery closes ("Photo updated") stays for its time.

#include "models/MediaInfo.h"
#include "widgets/TopNotice.h"

#include <QCoro/QCoroTask>

#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace quillmar {

class MediaCache;

// The item's file: the local file when one is there, else the cache's whole file, else its
// download; none when that fails or there is no media.
QCoro::Task<std::optional<QString>> viewerFileOf(MediaCache &cache, std::optional<MediaInfo> media,
                                                 std::optional<QString> localPath);
// viewerFileOf, saying `missing` (while `context` is still there) when there is no file; none
// then, and also when `context` went meanwhile.
QCoro::Task<std::optional<QString>> viewerFileOr(QPointer<QWidget> context, MediaCache &cache,
                                                 std::optional<MediaInfo> media, std::optional<QString> localPath,
                                                 QString missing);
// A notice through the messenger of `context`, while it is still there.
void viewerSayIfShown(const QPointer<QWidget> &context, const QString &text);
// Closes the gallery holding `context` (its own way out, so the photo flies back to its tile);
// outside a gallery nothing happens.
void closeViewer(QWidget *context);

// The messenger `context` shows its notices through, taken before a wait so that what is said
// after it still reaches the window.
inline QPointer<widgets::TopNoticeMessenger> viewerMessenger(const QWidget *context)
{
    return context ? widgets::TopNoticeMessenger::maybeOf(context) : nullptr;
}

inline void viewerSay(widgets::TopNoticeMessenger *host, const QString &text)
{
    if (!host)
        return;
    host->hideCurrentNotice();
    widgets::NoticeRequest request;
    request.text = text;
    host->showNotice(std::move(request));
}

} // namespace quillmar
