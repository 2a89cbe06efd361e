/*
 * Builds the letters by splitting the name at blanks and taking one grapheme per word, so "anna
 * maria lopez" gives "AM".
 */
#include "widgets/Initials.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace quillmar::widgets {

namespace {
// The first user-perceived character of a word.
QString firstGrapheme(const QString &word)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    // With no boundary found, the whole word stands in.
    return word.left(end > 0 ? end : word.size());
}
} // namespace

QString initialsOf(const QString &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    QString initials;
    int taken = 0;
    for (const QString &word : words) {
        const QString first = firstGrapheme(word);
        if (first.trimmed().isEmpty())
            continue;
        initials += first.toUpper();
        // Counts words, not characters: upper-casing can lengthen an initial, as ß becomes SS.
        if (++taken == 2)
            break;
    }
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

} // namespace quillmar::widgets
