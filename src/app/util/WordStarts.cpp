#include "util/WordStarts.h"

#include "util/SearchMatch.h"

#include <QVarLengthArray>

#include <algorithm>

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

// The code point of the UTF-8 sequence at `i`, moving `i` past it; U+FFFD for a malformed
// sequence, which then takes its first byte only (the bytes after a broken lead are continuation
// bytes, each U+FFFD on its own, or a fresh character).
char32_t nextCodePoint(const unsigned char *text, qsizetype length, qsizetype &i)
{
    const unsigned char lead = text[i];
    int extra = 0;
    char32_t code = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, code = lead & 0x07, least = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + extra >= length) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = text[i + k];
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return code;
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

bool wordsBeginUtf8(const char *text, qsizetype length, const QStringList &words)
{
    if (words.isEmpty())
        return false;
    qsizetype longest = 0;
    for (const QString &word : words)
        longest = std::max(longest, word.size());
    QVarLengthArray<bool, 16> found(words.size());
    std::fill(found.begin(), found.end(), false);
    qsizetype left = words.size();
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const auto asciiWord = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); };
    const auto lower = [](unsigned char c) { return char16_t((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c); };

    // Marks the words that `units` (a folded word, or its first `longest` units) begins.
    const auto close = [&](const char16_t *units, qsizetype size) {
        for (qsizetype w = 0; w < words.size(); ++w) {
            const QString &wanted = words[w];
            const auto *want = reinterpret_cast<const char16_t *>(wanted.constData());
            if (!found[w] && size >= wanted.size() && std::equal(want, want + wanted.size(), units)) {
                found[w] = true;
                --left;
            }
        }
    };
    // The word starting at `i`, read character by character and folded: a word holding other
    // than ASCII letters and digits. Returns where it ends.
    QVarLengthArray<char16_t, 64> word;
    const auto foldedWord = [&](qsizetype i) {
        word.clear();
        while (i < length) {
            qsizetype next = i;
            char16_t units[2];
            int count = 0;
            if (bytes[i] < 0x80) {
                if (!asciiWord(bytes[i]))
                    break;
                units[0] = lower(bytes[i]);
                count = 1;
                ++next;
            } else {
                count = foldCharacter(nextCodePoint(bytes, length, next), units);
            }
            // Judged after folding, a character at a time, as wordsBegin judges the folded text.
            const bool pair = count == 2 && QChar::isHighSurrogate(units[0]);
            int ended = -1; // the unit at which the word ended, if it did
            for (int k = 0; k < count; k += pair ? 2 : 1) {
                const char32_t c = pair ? QChar::surrogateToUcs4(units[0], units[1]) : char32_t(units[k]);
                if (!inWord(c)) {
                    ended = k;
                    break;
                }
                for (int u = k; u < k + (pair ? 2 : 1) && word.size() < longest; ++u)
                    word.append(units[u]);
            }
            if (ended == 0 && !word.isEmpty())
                break; // the character after the word: read again by the caller
            i = next;
            if (ended >= 0)
                break; // a boundary of its own, or the word ended inside this character
        }
        if (!word.isEmpty())
            close(word.constData(), word.size());
        return i;
    };

    for (qsizetype i = 0; i < length && left > 0;) {
        const unsigned char byte = bytes[i];
        if (byte >= 0x80) {
            // A character beyond ASCII: a word's start when it folds to a letter, else a boundary.
            i = foldedWord(i);
            continue;
        }
        if (!asciiWord(byte)) {
            ++i;
            continue;
        }
        // An ASCII word: matched on its bytes, unless a character beyond ASCII continues it.
        qsizetype end = i + 1;
        while (end < length && asciiWord(bytes[end]))
            ++end;
        if (end < length && bytes[end] >= 0x80) {
            i = foldedWord(i);
            continue;
        }
        const unsigned char first = byte;
        for (qsizetype w = 0; w < words.size(); ++w) {
            const QString &wanted = words[w];
            if (found[w] || wanted.size() > end - i || wanted.front().unicode() != lower(first))
                continue;
            const auto *want = reinterpret_cast<const char16_t *>(wanted.constData());
            qsizetype k = 1;
            while (k < wanted.size() && want[k] == lower(bytes[i + k]))
                ++k;
            if (k == wanted.size()) {
                found[w] = true;
                --left;
            }
        }
        i = end;
    }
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
