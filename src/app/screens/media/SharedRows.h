#pragma once
// What other pages reuse of the shared-media section: how a message's link row reads
// (`sharedLinkLine`), the tab counts' text, which tabs show, and the section's context menu.
// The rows are painted by the section's one view (SharedMedia.h): no widget per cell or row.

#include "models/ChatMessage.h"
#include "ui/Menu.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace quillmar {

struct SharedTab {
    QString key, label, empty;
};
// "media", "files", "links", "voice", "gifs" with their labels and empty texts.
const QList<SharedTab> &sharedTabs();
// The tabs on show: all but "gifs" while its count is below 1, unless it is the tab on show.
QStringList sharedTabsShown(const QMap<QString, qint64> &counts, const QString &current);
// A tab's count: the number below 10000, else thousands rounded with "K" (12345: "12K"); empty
// for 0.
QString sharedCountText(qint64 count);

// How a link row reads: the link, its first line (the link without "http(s)://", else the whole
// text), the host without "www.", the letter in its square ("#" without a host) and the rest of
// the text (the link taken out, blanks folded).
struct SharedLinkLine {
    QString link, shown, host, initial, rest;
};
SharedLinkLine sharedLinkLine(const ChatMessage &message);

// The context menu of a shared message: "Open link" and "Copy link" when it has a link, "Show in
// chat"; then "Forward" for a stored message and the save item when it has a photo, a plain video
// or a file.
ui::ContextGroups sharedMenuEntries(const ChatMessage &message);

} // namespace quillmar
