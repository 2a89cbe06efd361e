#include "util/WordStarts.h"

#include "util/SearchMatch.h"

namespace quillmar {

namespace {

bool inWord(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return QChar::isLetterOrNumber(c) || category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
           || category == QChar::Mark_Enclosing;
}

// Calls `each(start, length)` for every word of `text`; a character outside the basic plane
// (a letter of an old script, an emoji) is read whole.
template<typename Each>
void forEachWord(const QString &text, Each each)
{
    qsizetype start = -1;
    qsizetype i = 0;
    while (i <= text.size()) {
        qsizetype width = 1;
        bool letter = false;
        if (i < text.size()) {
            char32_t c = text[i].unicode();
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                width = 2;
            }
            letter = inWord(c);
        }
        if (letter && start < 0)
            start = i;
        else if (!letter && start >= 0) {
            each(int(start), int(i - start));
            start = -1;
        }
        i += width;
    }
}

} // namespace

QStringList messageQueryWords(const QString &query)
{
    QStringList tokens;
    for (const QString &word : searchWords(query))
        forEachWord(word, [&](int start, int length) { tokens.append(word.mid(start, length)); });
    tokens.removeDuplicates();
    return tokens;
}

bool wordsBegin(const QString &text, const QStringList &words)
{
    if (words.isEmpty())
        return false;
    QList<bool> found(words.size(), false);
    qsizetype left = words.size();
    const QString folded = foldForSearch(text);
    forEachWord(folded, [&](int start, int length) {
        if (left == 0)
            return;
        const QStringView word = QStringView(folded).mid(start, length);
        for (qsizetype i = 0; i < words.size(); ++i)
            if (!found[i] && word.startsWith(words[i])) {
                found[i] = true;
                --left;
            }
    });
    return left == 0;
}

QList<std::pair<int, int>> begunWords(const QString &text, const QStringList &words)
{
    QList<std::pair<int, int>> marks;
    if (words.isEmpty())
        return marks;
    forEachWord(text, [&](int start, int length) {
        const QString word = foldForSearch(text.mid(start, length));
        for (const QString &wanted : words)
            if (word.startsWith(wanted)) {
                marks.append({start, length});
                return;
            }
    });
    return marks;
}

} // namespace quillmar
