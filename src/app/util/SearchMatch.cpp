#include "util/SearchMatch.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace quillmar {

namespace {

// ---- folding ---------------------------------------------------------------------------------

// Every letter of the folding table lies in U+00C0..U+017F (Latin-1 Supplement and Latin
// Extended-A), so one small array answers a lookup.
constexpr char16_t kFoldFirst = 0x00C0;
constexpr char16_t kFoldLast = 0x017F;
using FoldTable = std::array<char16_t, kFoldLast - kFoldFirst + 1>;

struct FoldRow {
    char16_t plain;
    const char16_t *marked; // lower-case forms only: folding runs after lower-casing
};

constexpr FoldRow kFoldRows[] = {
    {u'a', u"àáâãäåāăą"}, {u'c', u"çćč"},     {u'd', u"ďđ"},      {u'e', u"èéêëēėęě"},
    {u'g', u"ğ"},         {u'i', u"ìíîïīı"},  {u'l', u"łľ"},      {u'n', u"ñńň"},
    {u'o', u"òóôõöøōő"},  {u'r', u"ř"},       {u's', u"śšşß"},    {u't', u"ťţ"},
    {u'u', u"ùúûüūůű"},   {u'y', u"ýÿ"},      {u'z', u"žźż"},
};

constexpr FoldTable makeFoldTable()
{
    FoldTable table{};
    for (const FoldRow &row : kFoldRows) {
        for (const char16_t *c = row.marked; *c; ++c)
            table[*c - kFoldFirst] = row.plain;
    }
    return table;
}

constexpr FoldTable kFoldTable = makeFoldTable();

// The plain letter for a folded unit, or 0 when the unit stays as it is.
inline char16_t foldedUnit(char16_t unit)
{
    if (unit < kFoldFirst || unit > kFoldLast)
        return 0;
    return kFoldTable[unit - kFoldFirst];
}

// A folded text kept on the stack when it is short: names are folded once per candidate on
// every keystroke, and then cost no allocation at all.
//
// Lower-casing goes one character at a time through the platform's tables (QChar::toLower),
// which gives what QString::toLower gives: full lower-casing differs from the single-character
// mapping only for the dotted capital I, which becomes i and a combining dot above.
class FoldedText {
public:
    explicit FoldedText(QStringView text)
    {
        m_units.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            if (unit < 0x80) {
                m_units.append((unit >= u'A' && unit <= u'Z') ? char16_t(unit + (u'a' - u'A')) : unit);
                continue;
            }
            char32_t code = unit;
            if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(unit, text[++i].unicode());
            char16_t folded[2];
            m_units.append(folded, foldCharacter(code, folded));
        }
    }

    QStringView view() const { return QStringView(m_units.constData(), m_units.size()); }

private:
    QVarLengthArray<char16_t, 128> m_units;
};

// ---- word boundaries -------------------------------------------------------------------------

// Whether unit `i` belongs to a character that is neither a letter nor a digit, the character
// class [^\p{L}\p{N}]. A surrogate pair is judged as the one character it encodes, so letters
// outside the Basic Multilingual Plane do not split words; a lone surrogate is a boundary.
bool isWordStart(QStringView text, qsizetype i)
{
    const QChar unit = text[i];
    char32_t code = unit.unicode();
    if (code < 0x80)
        return !((code >= u'a' && code <= u'z') || (code >= u'0' && code <= u'9') || (code >= u'A' && code <= u'Z'));
    if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(unit, text[i + 1]);
    else if (unit.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
        code = QChar::surrogateToUcs4(text[i - 1], unit);
    return !QChar::isLetterOrNumber(code);
}

// Calls `match` with each non-empty piece of `text` between boundary units until it answers
// true; whether one did.
template<typename Match>
bool anyPiece(QStringView text, Match match)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isWordStart(text, i))
            continue;
        if (i > start && match(text.sliced(start, i - start)))
            return true;
        start = i + 1;
    }
    return false;
}

// ---- typos -----------------------------------------------------------------------------------

// The optimal-string-alignment distance between `s` and `t` (insertions, deletions,
// substitutions and swaps of two neighbouring units, each unit edited at most once), row by row
// over the units of `s` with three rows held. As soon as a whole row exceeds `limit` the
// distance can only be larger, so that row's smallest cell is returned at once.
int typos(QStringView s, QStringView t, int limit)
{
    const qsizetype width = t.size() + 1;
    QVarLengthArray<int, 3 * 64> cells(3 * width);
    int *beforePrevious = cells.data();
    int *previous = beforePrevious + width;
    int *current = previous + width;

    for (qsizetype j = 0; j < width; ++j)
        previous[j] = int(j);

    for (qsizetype i = 1; i <= s.size(); ++i) {
        current[0] = int(i);
        int smallest = current[0];
        for (qsizetype j = 1; j < width; ++j) {
            const int substitution = previous[j - 1] + (s[i - 1] == t[j - 1] ? 0 : 1);
            int cell = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
            if (i > 1 && j > 1 && s[i - 1] == t[j - 2] && s[i - 2] == t[j - 1])
                cell = std::min(cell, beforePrevious[j - 2] + 1);
            current[j] = cell;
            smallest = std::min(smallest, cell);
        }
        if (smallest > limit)
            return smallest;
        std::swap(beforePrevious, previous);
        std::swap(previous, current);
    }
    return previous[width - 1];
}

// ---- ranks -----------------------------------------------------------------------------------

// Whether `handle` is the words written one after another without separator.
bool isWordsJoined(QStringView handle, const QStringList &words)
{
    qsizetype at = 0;
    for (const QString &word : words) {
        if (handle.size() - at < word.size() || handle.sliced(at, word.size()) != word)
            return false;
        at += word.size();
    }
    return at == handle.size();
}

// Whether `word` starts a word of `name` other than its first: a hit after position 0 whose
// preceding unit is a boundary.
bool startsLaterWord(QStringView name, QStringView word)
{
    for (qsizetype at = name.indexOf(word, 1); at > 0; at = name.indexOf(word, at + 1)) {
        if (isWordStart(name, at - 1))
            return true;
    }
    return false;
}

} // namespace

int foldCharacter(char32_t code, char16_t out[2])
{
    if (code < 0x80) {
        out[0] = (code >= u'A' && code <= u'Z') ? char16_t(code + (u'a' - u'A')) : char16_t(code);
        return 1;
    }
    if (code == 0x0130) {
        out[0] = u'i';
        out[1] = u'\u0307';
        return 2;
    }
    const char32_t lower = QChar::toLower(code);
    if (QChar::requiresSurrogates(lower)) {
        out[0] = QChar::highSurrogate(lower);
        out[1] = QChar::lowSurrogate(lower);
        return 2;
    }
    const char16_t plain = foldedUnit(char16_t(lower));
    out[0] = plain ? plain : char16_t(lower);
    return 1;
}

QString foldForSearch(const QString &text)
{
    return FoldedText(text).view().toString();
}

QStringList searchWords(const QString &text)
{
    const QString folded = foldForSearch(text);
    QStringList words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        if (i < folded.size() && !folded[i].isSpace() && folded[i] != QLatin1Char('@'))
            continue;
        if (i > start)
            words.append(folded.sliced(start, i - start));
        start = i + 1;
    }
    return words;
}

std::optional<int> searchRank(const QString &name, const std::optional<QString> &handle, const QString &query)
{
    return searchRank(name, handle, searchWords(query));
}

std::optional<int> searchRank(const QString &name, const std::optional<QString> &handle, const QStringList &words)
{
    if (words.isEmpty())
        return std::nullopt;
    const FoldedText foldedName(name);
    const FoldedText foldedHandle(handle.value_or(QString()));
    const QStringView a = foldedName.view();
    const QStringView b = foldedHandle.view();

    // The name and the handle are searched as one text with a blank between them; a word holds
    // no blank, so it occurs in that text exactly when it occurs in one of the two.
    const auto occurs = [&](const QString &word) { return a.contains(word) || b.contains(word); };

    if (std::all_of(words.cbegin(), words.cend(), occurs)) {
        if (!b.isEmpty() && isWordsJoined(b, words))
            return 0;
        const QString &first = words.first();
        if (a.startsWith(first) || (!b.isEmpty() && b.startsWith(first)))
            return 1;
        if (startsLaterWord(a, first))
            return 2;
        return 3;
    }

    const auto nearly = [&](const QString &word) {
        const auto near = [&](QStringView piece) { return nearWord(word, piece); };
        return occurs(word) || anyPiece(a, near) || anyPiece(b, near);
    };
    if (std::all_of(words.cbegin(), words.cend(), nearly))
        return 4;
    return std::nullopt;
}

bool nearWord(QStringView word, QStringView other)
{
    if (word.size() <= 3 || other.size() <= 2)
        return false;
    const int allowed = word.size() < 8 ? 1 : 2;
    const qsizetype difference = word.size() > other.size() ? word.size() - other.size() : other.size() - word.size();
    if (difference <= allowed && typos(word, other, allowed) <= allowed)
        return true;
    // A slightly misspelt beginning of a longer word.
    return word.size() < other.size() && typos(word, other.first(word.size()), allowed) <= allowed;
}

} // namespace quillmar
