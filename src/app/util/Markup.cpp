/*
 * Converts between markup and plain text with entity maps. Reading goes through parseFormatting:
 * parseInto strips mark pairs found by MarkSearch and collects spans, quotesInto then strips quote
 * prefixes and moves those spans, and a last pass trims, clips and sorts. Writing goes through
 * withMarks, which gathers insertions by position and emits them in one walk. keptOnEdit works on
 * entity maps only and restores what markup cannot express. The white-space set behind isSpace
 * also feeds the link pattern through spaceClass, so both agree on what a space is.
 */
#include "util/Markup.h"

#include "util/Json.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace quillmar::markup {

namespace {

// Unicode White_Space, plus U+FEFF; ranges are inclusive.
constexpr std::pair<char16_t, char16_t> kSpaces[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
    {0xFEFF, 0xFEFF},
};

// The same string opens and closes a pair. Where nests is false, the inner text is copied as it
// stands, so marks inside code stay visible characters.
struct Mark {
    QLatin1String mark;
    QLatin1String type;
    bool nests;
};

// Order matters: on equal starts the earlier row wins ("```" over "`").
const Mark kMarks[] = {
    {QLatin1String("```"), QLatin1String("pre"), false},
    {QLatin1String("`"), QLatin1String("code"), false},
    {QLatin1String("**"), QLatin1String("bold"), true},
    {QLatin1String("__"), QLatin1String("italic"), true},
    {QLatin1String("^^"), QLatin1String("underline"), true},
    {QLatin1String("~~"), QLatin1String("strikethrough"), true},
    {QLatin1String("||"), QLatin1String("spoiler"), true},
};

// Group 1 is the label, without brackets or line breaks; group 2 is the address, which must begin
// with one of the listed schemes and may hold neither white space nor parentheses.
// MarkSearch::next relies on this group order.
const QRegularExpression &linkRe()
{
    static const QRegularExpression re(QStringLiteral(R"(\[([^\[\]\n]+)\]\(((?:https?://|mailto:|tel:)[^%1()]+)\))")
                                           .arg(spaceClass()));
    return re;
}

struct Span {
    QString type;
    int offset = 0;
    int length = 0;
    std::optional<QString> url;
};

// Judges the pair that opens at b and closes at c. The answer depends only on the text around
// these two positions, which is what allows MarkSearch to keep a found pair while it walks on.
bool accepted(const QString &s, const Mark &row, int b, int c)
{
    const int len = int(row.mark.size());
    const int innerStart = b + len;
    // An empty pair is no mark: in "****" the closing is found at 2, exactly where the inner text
    // would begin.
    if (c <= innerStart)
        return false;
    // Underscores inside a word are left alone, so "a__b__" stays plain. Since isWordChar knows
    // ASCII only, an accented letter before the mark does not prevent italics.
    if (row.mark == QLatin1String("__")) {
        if (b > 0 && isWordChar(s[b - 1]))
            return false;
        if (c + len < s.size() && isWordChar(s[c + len]))
            return false;
    }
    if (isSpace(s[innerStart]) || isSpace(s[c - 1]))
        return false;
    if (row.type == QLatin1String("code") && QStringView(s).mid(innerStart, c - innerStart).contains(u'\n'))
        return false;
    return true;
}

// Appends the plain text of s to out and records spans as positions in out, not in s, so spans
// from a nested call need no shifting. "**a __b__**" writes "a b" and records italic at 2 with
// length 1, then bold at 0 with length 3: inner spans come before the outer one, and
// parseFormatting sorts them later.
void parseInto(const QString &s, QString &out, std::vector<Span> &spans)
{
    int pos = 0;
    while (pos < s.size()) {
        const std::optional<Found> f = next(s, pos);
        if (!f)
            break;
        out += QStringView(s).mid(pos, f->start - pos);
        const int mark = int(out.size());
        const QString inner = s.mid(f->innerStart, f->innerEnd - f->innerStart);
        if (f->nests)
            parseInto(inner, out, spans);
        else
            out += inner;
        const int written = int(out.size()) - mark;
        pos = f->end;
        if (written > 0)
            spans.push_back({f->type, mark, written, f->url});
    }
    out += QStringView(s).mid(pos);
}

// Joins neighbouring "> " lines into one block and replaces spans with versions that fit the
// returned text. "> a\n> b\nc" becomes "a\nb\nc" with a blockquote at 0 of length 3.
QString quotesInto(const QString &t, std::vector<Span> &spans)
{
    QString out;
    std::vector<int> removed; // positions in t of the removed "> " prefixes
    std::vector<std::pair<int, int>> blocks;
    int open = -1; // where the quote block being read starts in `out`, or -1
    int p = 0;
    while (true) {
        int lineEnd = int(t.indexOf(u'\n', p));
        const bool last = lineEnd < 0;
        if (last)
            lineEnd = int(t.size());
        const QStringView line = QStringView(t).mid(p, lineEnd - p);
        if (line.startsWith(QLatin1String("> "))) {
            removed.push_back(p);
            if (open < 0)
                open = int(out.size());
            out += line.mid(2);
        } else {
            if (open >= 0) {
                // out already ends with the line break after the last quoted line; the block
                // leaves it out. A quote that consists of one empty line thus gets no block.
                const int end = int(out.size()) - 1;
                if (end > open)
                    blocks.emplace_back(open, end);
                open = -1;
            }
            out += line;
        }
        if (last)
            break;
        out += u'\n';
        p = lineEnd + 1;
    }
    if (open >= 0 && int(out.size()) > open)
        blocks.emplace_back(open, int(out.size()));
    // Nothing was cut, so the spans still fit and stay untouched.
    if (removed.empty())
        return t;

    // Maps a position in t to one in out by taking off the prefixes that begin before it. In ">
    // a\n> b" the "b" at 6 has two prefixes before it and lands at 2. The min covers a position
    // inside a prefix, which moves to the start of its line.
    const auto shifted = [&](int at) {
        int minus = 0;
        for (int prefix : removed)
            if (prefix < at)
                minus += std::min(at - prefix, 2);
        return at - minus;
    };
    std::vector<Span> moved;
    for (const Span &span : spans) {
        const int offset = shifted(span.offset);
        const int end = shifted(span.offset + span.length);
        // A span that covered nothing but removed prefixes has no text left and is dropped.
        if (end - offset >= 1)
            moved.push_back({span.type, offset, end - offset, span.url});
    }
    // Blocks were measured in out already, so they are added after the shifting and must not pass
    // through it.
    for (const auto &[start, end] : blocks)
        moved.push_back({QStringLiteral("blockquote"), start, end - start, std::nullopt});
    spans = std::move(moved);
    return out;
}

QJsonObject toMap(const Span &span)
{
    QJsonObject map{{QStringLiteral("type"), span.type},
                    {QStringLiteral("offset"), span.offset},
                    {QStringLiteral("length"), span.length}};
    if (span.url)
        map.insert(QStringLiteral("url"), *span.url);
    return map;
}

// offset and length of a map when both are integers with offset >= 0, length >= minLength and
// the end within n.
std::optional<std::pair<int, int>> rangeOf(const QJsonObject &map, qsizetype n, int minLength = 1)
{
    const QJsonValue offset = map.value(QLatin1String("offset"));
    const QJsonValue length = map.value(QLatin1String("length"));
    if (!json::isInteger(offset) || !json::isInteger(length))
        return std::nullopt;
    const qint64 o = offset.toInteger();
    const qint64 l = length.toInteger();
    if (o < 0 || l < minLength || o + l > n)
        return std::nullopt;
    return std::pair{int(o), int(l)};
}

// withMarks writes both kinds as "> " lines, so markup loses the difference; keptOnEdit brings it
// back.
bool isQuoteType(const QJsonValue &type)
{
    return type == QLatin1String("blockquote") || type == QLatin1String("expandable_blockquote");
}

} // namespace

bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    for (const auto &[low, high] : kSpaces)
        if (u >= low && u <= high)
            return true;
    return false;
}

QString spaceClass()
{
    QString out;
    for (const auto &[low, high] : kSpaces) {
        // Four hex digits in braces, so a single character gives "\x{0020}" and a range two such
        // parts joined by "-". The surrounding brackets are left to the caller, which can then add
        // characters of its own, as linkRe does.
        out += QStringLiteral("\\x{%1}").arg(int(low), 4, 16, QLatin1Char('0'));
        if (high != low)
            out += QStringLiteral("-\\x{%1}").arg(int(high), 4, 16, QLatin1Char('0'));
    }
    return out;
}

bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

QString trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpace(text[start]))
        ++start;
    while (end > start && isSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString trimmedEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && isSpace(text[end - 1]))
        --end;
    return text.left(end);
}

MarkSearch::MarkSearch(const QString &text) : m_text(text) { forget(); }

// Returns each row and the link to the unknown state, so the next call searches anew from its own
// position.
void MarkSearch::forget()
{
    m_rows.fill(Row{});
    m_link = Link{};
    m_from = 0;
}

// Returns the earliest candidate among the mark rows and the link. A row is searched again only
// when its kept pair begins before from.
std::optional<Found> MarkSearch::next(int from)
{
    // What was found from an earlier position holds for a later one as long as it starts at or
    // after it: each pair's acceptance depends on its own opening and closing alone, and the link
    // pattern looks neither behind nor at where the search began.
    if (from < m_from)
        forget();
    m_from = from;
    const QString &s = m_text;
    std::optional<Found> best;
    int rowIndex = 0;
    for (const Mark &row : kMarks) {
        Row &memo = m_rows[rowIndex++];
        // No acceptable pair from an earlier position means none from a later one either, so the
        // row is skipped until forget clears it.
        if (memo.none)
            continue;
        if (!memo.known || memo.b < from) {
            memo.known = true;
            const int len = int(row.mark.size());
            int b = int(s.indexOf(row.mark, from));
            memo.b = -1;
            while (b >= 0) {
                const int c = int(s.indexOf(row.mark, b + len));
                if (c < 0)
                    break; // no later opening can be closed either
                if (accepted(s, row, b, c)) {
                    memo.b = b;
                    memo.c = c;
                    break;
                }
                // Moves on by one unit rather than by the mark's length, so overlapping openings
                // are tried: in "****a**" the empty pair at 0 is refused and the pair at 1 and 5
                // is taken.
                b = int(s.indexOf(row.mark, b + 1));
            }
            if (memo.b < 0) {
                memo.none = true;
                continue;
            }
        }
        if (!best || memo.b < best->start) {
            const int len = int(row.mark.size());
            best = Found{memo.b, memo.b + len, memo.c, memo.c + len, row.type, row.nests, std::nullopt};
        }
    }
    if (!m_link.none && (!m_link.known || m_link.start < from)) {
        m_link.known = true;
        const QRegularExpressionMatch link = linkRe().match(s, from);
        if (link.hasMatch()) {
            m_link.start = int(link.capturedStart());
            m_link.labelLength = int(link.capturedLength(1));
            m_link.end = int(link.capturedEnd());
            m_link.url = link.captured(2);
        } else {
            m_link.none = true;
        }
    }
    // The link wins only if it begins first. In "[**a**](tel:1)" it starts at 0 and the bold at 1,
    // so the link is returned and parseInto finds the bold inside its label.
    if (!m_link.none && (!best || m_link.start < best->start))
        return Found{m_link.start, m_link.start + 1, m_link.start + 1 + m_link.labelLength, m_link.end,
                     QStringLiteral("text_link"), true, m_link.url};
    return best;
}

std::optional<Found> next(const QString &s, int from) { return MarkSearch(s).next(from); }

// Marks are resolved before quotes, so a prefix inside a mark still counts: "**> a**" first
// becomes "> a" in bold, then "a" with both bold and blockquote.
Formatted parseFormatting(const QString &markup)
{
    QString out;
    std::vector<Span> spans;
    parseInto(trimmed(markup), out, spans);
    QString text = quotesInto(out, spans);

    // Stripping can bring white space to the front although the markup was trimmed: "> \n> a"
    // leaves "\na". Its lead of 1 is taken off each offset, and clamping turns the quote from 0 to
    // 2 into 0 to 1.
    int lead = 0;
    while (lead < text.size() && isSpace(text[lead]))
        ++lead;
    text = trimmed(text);
    const int n = int(text.size());

    std::vector<Span> kept;
    for (const Span &span : spans) {
        const int a = std::clamp(span.offset - lead, 0, n);
        const int e = std::clamp(span.offset + span.length - lead, 0, n);
        if (a < e)
            kept.push_back({span.type, a, e - a, span.url});
    }
    // Longer spans come first on equal offsets, so an enclosing entity precedes what it holds. The
    // stable sort keeps the collected order for identical ranges.
    std::stable_sort(kept.begin(), kept.end(), [](const Span &x, const Span &y) {
        return x.offset != y.offset ? x.offset < y.offset : x.length > y.length;
    });
    Formatted result{text, {}};
    for (const Span &span : kept)
        result.entities.append(toMap(span));
    return result;
}

// Entities with an invalid range are skipped, as are types without a mark, such as custom_emoji;
// their text remains. Insertions are keyed by positions in the original text, so they never shift
// one another.
QString withMarks(const QString &text, const QList<QJsonObject> &entities)
{
    const qsizetype n = text.size();
    std::set<int> prefixes;
    std::map<int, QString> openings;
    std::map<int, QString> closings;

    for (const QJsonObject &entity : entities) {
        if (!isQuoteType(entity.value(QLatin1String("type"))))
            continue;
        const auto range = rangeOf(entity, n);
        if (!range)
            continue;
        const auto [offset, length] = *range;
        int lineStart = 0;
        // At offset 0 the search would start from -1, which lastIndexOf takes as the last
        // character, hence the separate case.
        if (offset > 0) {
            const qsizetype lastBreak = text.lastIndexOf(u'\n', offset - 1);
            lineStart = lastBreak < 0 ? 0 : int(lastBreak) + 1;
        }
        // If only white space stands before the quote on its line, the prefix moves to the line
        // start, since quotesInto recognises "> " only there.
        bool blank = true;
        for (int i = lineStart; i < offset; ++i)
            blank = blank && isSpace(text[i]);
        prefixes.insert(blank ? lineStart : offset);
        // Each further line needs its own prefix: a quote over "a\nb" inserts at 0 and 2. A break
        // that ends the text has no line after it and adds none. The set keeps overlapping quotes
        // from doubling a prefix.
        for (int i = offset; i < offset + length; ++i)
            if (text[i] == u'\n' && i != n - 1)
                prefixes.insert(i + 1);
    }

    for (const QJsonObject &entity : entities) {
        const auto range = rangeOf(entity, n);
        if (!range)
            continue;
        const auto [offset, length] = *range;
        const QJsonValue type = entity.value(QLatin1String("type"));
        QString open, close;
        if (type == QLatin1String("text_link")) {
            const QJsonValue url = entity.value(QLatin1String("url"));
            if (!url.isString())
                continue;
            open = QStringLiteral("[");
            close = QStringLiteral("](") + url.toString() + u')';
        } else {
            const auto row = std::find_if(std::begin(kMarks), std::end(kMarks),
                                          [&](const Mark &mark) { return type == mark.type; });
            if (row == std::end(kMarks))
                continue;
            open = close = row->mark;
        }
        // Openings are appended and closings prepended, so marks on one range close in reverse
        // order: bold then italic over "a" gives "**__a__**".
        openings[offset] += open;
        closings[offset + length].prepend(close);
    }

    if (prefixes.empty() && openings.empty() && closings.empty())
        return text;
    QString out;
    out.reserve(n + 16);
    // Runs through n itself, because marks that reach the end of the text close there. At one
    // position closings go first, then the quote prefix, then openings, so that "> " stays at the
    // line start with new marks behind it.
    for (int j = 0; j <= n; ++j) {
        if (const auto it = closings.find(j); it != closings.end())
            out += it->second;
        if (prefixes.contains(j))
            out += QLatin1String("> ");
        if (const auto it = openings.find(j); it != openings.end())
            out += it->second;
        if (j < n)
            out += text[j];
    }
    return out;
}

// Finds old custom emoji and expandable quotes again by the text they covered, not by position,
// since the edit may have moved them.
QList<QJsonObject> keptOnEdit(const QString &newText, const QList<QJsonObject> &newEntities,
                              const QString &oldText, const QList<QJsonObject> &oldEntities)
{
    QList<QJsonObject> result = newEntities;

    // Each match moves the cursor past itself, so equal emoji take successive places: two over "x"
    // in "x x" land at 0 and 2. One whose text is not found ahead is left out and the cursor
    // stays.
    int cursor = 0;
    for (const QJsonObject &old : oldEntities) {
        if (old.value(QLatin1String("type")) != QLatin1String("custom_emoji"))
            continue;
        const QJsonValue id = json::get(old, "custom_emoji_id");
        const auto range = rangeOf(old, oldText.size());
        if (id.isUndefined() || !range)
            continue;
        const QString covered = oldText.mid(range->first, range->second);
        const qsizetype at = newText.indexOf(covered, cursor);
        if (at < 0)
            continue;
        result.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("custom_emoji")},
                                  {QStringLiteral("offset"), int(at)},
                                  {QStringLiteral("length"), range->second},
                                  {QStringLiteral("custom_emoji_id"), json::textForm(id)}});
        cursor = int(at) + range->second;
    }

    QList<QString> expandable;
    for (const QJsonObject &old : oldEntities) {
        if (old.value(QLatin1String("type")) != QLatin1String("expandable_blockquote"))
            continue;
        if (const auto range = rangeOf(old, oldText.size()))
            expandable.append(trimmedEnd(oldText.mid(range->first, range->second)));
    }
    if (!expandable.isEmpty()) {
        // Only a quote whose text is unchanged, apart from white space at its end, becomes
        // expandable again; a reworded one stays a plain blockquote.
        for (QJsonObject &entity : result) {
            if (entity.value(QLatin1String("type")) != QLatin1String("blockquote"))
                continue;
            const auto range = rangeOf(entity, newText.size());
            if (range && expandable.contains(trimmedEnd(newText.mid(range->first, range->second))))
                entity.insert(QStringLiteral("type"), QStringLiteral("expandable_blockquote"));
        }
    }

    // At equal offsets the new entities stay ahead of the emoji appended above.
    std::stable_sort(result.begin(), result.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QLatin1String("offset")).toInteger() < b.value(QLatin1String("offset")).toInteger();
    });
    return result;
}

} // namespace quillmar::markup
