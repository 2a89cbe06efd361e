#pragma once
// Matching a typed query against message text: the text's words are its runs of letters, marks
// and digits, folded as foldForSearch does; a message matches when every word of the query
// begins one of them ("pho" finds "photos", "Éte" finds "été", never the middle of a word).
// Punctuation and search syntax in the query ('"', '*', ':', brackets) only separate its words.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace quillmar {

// The folded word tokens of a query: searchWords, each split at every character that is no
// letter, mark or digit.
QStringList messageQueryWords(const QString &query);

// Every one of `words` (from messageQueryWords) begins a word of `text`; false for no words.
bool wordsBegin(const QString &text, const QStringList &words);

// The same over `length` bytes of UTF-8 text, read in place: what the scan of the kept messages
// asks of every row, so it makes no string, copy or allocation. A malformed byte separates words,
// as the replacement character it decodes to would.
bool wordsBeginUtf8(const char *text, qsizetype length, const QStringList &words);

// The words of `text` that one of `words` begins, as (start, length) in `text`'s UTF-16 units,
// in order: what a result row marks.
QList<std::pair<int, int>> begunWords(const QString &text, const QStringList &words);

} // namespace quillmar
