#include "util/SharedWords.h"

#include <QStringList>

namespace quillmar {

QString sharedWord(QString text)
{
    // Literals: copies of them share the program's static data and count no references.
    static const QString words[] = {
        QStringLiteral("private"), QStringLiteral("group"), QStringLiteral("channel"), QStringLiteral("member"),
        QStringLiteral("admin"),   QStringLiteral("owner"), QStringLiteral("text"),    QStringLiteral("photo"),
        QStringLiteral("video"),   QStringLiteral("voice"), QStringLiteral("file"),    QStringLiteral("sticker"),
        QStringLiteral("service"),
    };
    if (text.size() > 7)
        return text;
    for (const QString &word : words)
        if (word == text)
            return word;
    return text;
}

} // namespace quillmar
