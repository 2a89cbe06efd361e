/*
 * Checks and encodes ids independently: "a/b" fails isSafeId, while encodeIdForPath turns it into
 * "a%2Fb" without asking whether it passes.
 */
#include "util/SafeId.h"

#include <QUrl>

namespace quillmar {

bool isSafeId(QStringView id)
{
    if (id.isEmpty() || id == u"." || id == u"..")
        return false;
    for (QChar c : id) {
        const char16_t unit = c.unicode();
        if (unit == u'/' || unit == u'\\' || unit < 0x20 || (unit >= 0x7f && unit <= 0x9f))
            return false;
    }
    return true;
}

QString encodeIdForPath(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace quillmar
