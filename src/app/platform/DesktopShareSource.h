#pragma once
// Where shares come from on the desktop, which has no share sheet: the files "Open with" put on
// this copy's command line, and those a second copy was given and handed over. Each batch becomes
// one IncomingShare in ShareInbox::pending, which the signed-in root takes (a chat export opens
// the import).

#include "state/ShareInbox.h"

#include <QObject>
#include <QStringList>

namespace quillmar {

class LinkHandOff;

class DesktopShareSource : public QObject {
    Q_OBJECT
public:
    // Publishes the command line's files at once and every later batch as it arrives.
    explicit DesktopShareSource(LinkHandOff &links, QObject *parent = nullptr);

    // The share of these files (paths already checked): name, media type and size of each.
    static IncomingShare shareOf(const QStringList &paths);
    static void publish(const QStringList &paths);
};

} // namespace quillmar
