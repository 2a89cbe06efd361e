#include "models/StorySongs.h"

#include <QRegularExpression>
#include <QStringList>

namespace quillmar {

SongGuess guessFromName(const QString &fileName)
{
    QString name = fileName;
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0)
        name.truncate(dot);
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    name = name.simplified();
    static const QRegularExpression dash(QStringLiteral("\\s[-\u2013\u2014]\\s"));
    const QStringList pieces = name.split(dash);
    if (pieces.size() < 2 || pieces.first().trimmed().isEmpty())
        return {name, QString()};
    return {pieces.mid(1).join(QStringLiteral(" - ")).trimmed(), pieces.first().trimmed()};
}

QString songLabel(const StorySong &song)
{
    QStringList parts;
    for (const QString &part : {song.title, song.performer})
        if (!part.isEmpty())
            parts.append(part);
    return parts.isEmpty() ? song.fileName : parts.join(QStringLiteral(" · "));
}

} // namespace quillmar
