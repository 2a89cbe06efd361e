#pragma once
// Matching typed search text against names the client already holds (chats, contacts, members).
//
// Text is folded (lower-cased, common Latin accents removed) before it is compared, a query is
// split into words, and a candidate gets a rank from 0 (its handle is the query) to 4 (every word
// occurs or nearly matches, despite one typo, or two in long words); no rank means no match.
// Lengths and positions are UTF-16 code units.
//
// The global search ranks every chat on every keystroke, so the work per candidate is kept
// small: fold the query once with searchWords and rank each candidate against those words.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace quillmar {

// Full Unicode lower-casing, then each of the 61 marked Latin letters of the folding table (ß
// among them) to its plain letter. Lone surrogates stay as they are.
QString foldForSearch(const QString &text);
// One character (not a surrogate) folded as foldForSearch folds it, written to `out` as UTF-16
// units: one, or two (a character outside the basic plane, or the dotted capital I's "i" and
// combining dot). How many.
int foldCharacter(char32_t code, char16_t out[2]);

// The folded words of a query; "@" counts as a blank, so "@anna" searches for "anna".
QStringList searchWords(const QString &text);

// 0 the handle equals the words written together; 1 the name or the handle starts with the
// first word; 2 the first word starts a later word of the name; 3 every word occurs in the name
// or handle; 4 every word occurs or nearly matches one of their words; none otherwise, and for
// a query without words.
std::optional<int> searchRank(const QString &name, const std::optional<QString> &handle, const QString &query);
// The same against words already made by searchWords.
std::optional<int> searchRank(const QString &name, const std::optional<QString> &handle, const QStringList &words);

// Whether `other` is `word` misspelt a little (one edit, two when `word` has 8 units or more),
// or starts with such a misspelling. Words of 3 units or fewer never match nearly.
bool nearWord(QStringView word, QStringView other);

} // namespace quillmar
