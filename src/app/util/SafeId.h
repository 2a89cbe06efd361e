#pragma once
// Ids that arrive from the service or from other users' messages (media ids, custom emoji ids,
// story media ids) are kept exactly as sent, but some of them later become a URL path segment
// or a file name. Before that use, a holder asks isSafeId; a media whose id fails it is treated
// as unavailable. In a URL an id always goes percent-encoded (encodeIdForPath).

#include <QString>
#include <QStringView>

namespace quillmar {

// False for what could leave a folder or a path segment: an empty id, "." and "..", and any id
// holding "/", "\\" or a control character (C0, DEL or C1).
bool isSafeId(QStringView id);

// The id percent-encoded as one URI path segment.
QString encodeIdForPath(const QString &id);

} // namespace quillmar
