// The composer's markup: markup to text and entities, back to markup, and what an edit keeps.
#include "util/Markup.h"

#include "util/Json.h"

#include <QJsonArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace quillmar;
using namespace quillmar::markup;

namespace {

// "bold@0+4", "text_link@0+4=https://a", "custom_emoji@3+2#77": entities in a canonical order
// (equal ranges have no fixed order).
QString describe(QList<QJsonObject> entities)
{
    std::sort(entities.begin(), entities.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const auto key = [](const QJsonObject &e) {
            return std::tuple(e["offset"].toInteger(), -e["length"].toInteger(), e["type"].toString(),
                              e["url"].toString());
        };
        return key(a) < key(b);
    });
    QStringList out;
    for (const QJsonObject &e : entities) {
        QString one = QStringLiteral("%1@%2+%3").arg(e["type"].toString()).arg(e["offset"].toInteger()).arg(e["length"].toInteger());
        if (e.contains("url"))
            one += u'=' + e["url"].toString();
        if (e.contains("custom_emoji_id"))
            one += u'#' + e["custom_emoji_id"].toString();
        out << one;
    }
    return out.join(u' ');
}

QJsonObject entity(const char *type, int offset, int length, QJsonObject extra = {})
{
    extra.insert("type", type);
    extra.insert("offset", offset);
    extra.insert("length", length);
    return extra;
}

struct ParseCase {
    const char *markup;
    QString text;
    const char *entities;
    // The markup withMarks writes for the result; nullptr: the input itself.
    const char *marked = nullptr;
};

} // namespace

TEST(Markup, ParsesToTextAndEntitiesAndBack)
{
    const ParseCase cases[] = {
        {"**bold** and __it__", "bold and it", "bold@0+4 italic@9+2"},
        // "__" touching word characters stays literal; alone it is italic.
        {"snake__case__name", "snake__case__name", ""},
        {"__init__", "init", "italic@0+4"},
        {"a__b __c__", "a__b c", "italic@5+1"},
        // Contents edged with white space, empty contents, unclosed marks: literal.
        {"** not bold**", "** not bold**", ""},
        {"****", "****", ""},
        {"**a", "**a", ""},
        {"~~ ~~", "~~ ~~", ""},
        // A refused opening does not end the search: the closing mark just refused opens again.
        {"** a** **b**", "** a** b", "bold@7+1", "** a** **b**"},
        {"`a\nb`", "`a\nb`", ""},
        {"```code\nmore```", "code\nmore", "pre@0+9"},
        {"```\ncode\n```", "```\ncode\n```", ""},
        {"***x***", "*x*", "bold@0+2"},
        {"a **b __c__ d** e", "a b c d e", "bold@2+5 italic@4+1"},
        {"`**a**` b", "**a** b", "code@0+5"},
        {"||s|| ^^u^^ ~~t~~", "s u t", "spoiler@0+1 underline@2+1 strikethrough@4+1"},
        // Overlapping pairs: the earlier start wins, the other stays literal.
        {"**a __b** c__", "a __b c__", "bold@0+5", "**a __b** c__"},
        // Links.
        {"[site](https://a.b/c) x", "site x", "text_link@0+4=https://a.b/c"},
        {"[a](HTTP://x)", "[a](HTTP://x)", ""},
        {"[a b](https://x y)", "[a b](https://x y)", ""},
        {"[m](mailto:a@b.c) [t](tel:+1)", "m t", "text_link@0+1=mailto:a@b.c text_link@2+1=tel:+1"},
        {"**[a](http://x)**", "a", "bold@0+1 text_link@0+1=http://x", "[**a**](http://x)"},
        {"[**a**](http://x)", "a", "bold@0+1 text_link@0+1=http://x", "**[a](http://x)**"},
        // Surrogate pairs count two code units, at either edge of a span.
        {"**😀**x", "😀x", "bold@0+2"},
        {"a __😀__ ~~b😀~~", "a 😀 b😀", "italic@2+2 strikethrough@5+3"},
        {"😀 [😀](https://e)", "😀 😀", "text_link@3+2=https://e"},
        // Quote lines, and entities shifted by the removed prefixes.
        {"> quoted\n> more\nplain", "quoted\nmore\nplain", "blockquote@0+11"},
        {"x\n> q1\n> q2\ny\n> z", "x\nq1\nq2\ny\nz", "blockquote@2+5 blockquote@10+1"},
        {"> ", ">", ""},
        {"a\n> \nb", "a\n\nb", "", "a\n\nb"},
        {"  > **q**", "q", "blockquote@0+1 bold@0+1", "> **q**"},
        {"> **a\n> b** __c__\n> ~~d~~", "a\nb c\nd", "blockquote@0+7 bold@0+3 italic@4+1 strikethrough@6+1"},
        {"```\n> in pre```", "```\nin pre```", "blockquote@4+9"},
        // Trimming shifts every entity by what it removed.
        {"\u00a0\ufeff **b** \u2003", "b", "bold@0+1", "**b**"},
        {"\n\n**a** b\n\n", "a b", "bold@0+1", "**a** b"},
        // Where the rules themselves break the round trip: two pairs over the same span, the
        // inner one written outside, put "__" against a word character when written back.
        {"**__a__**b", "ab", "bold@0+1 italic@0+1", "__**a**__b"},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.markup);
        const Formatted f = parseFormatting(QString::fromUtf8(c.markup));
        EXPECT_EQ(f.text, c.text);
        EXPECT_EQ(describe(f.entities), QString::fromUtf8(c.entities));
        const QString expected = QString::fromUtf8(c.marked ? c.marked : c.markup);
        if (c.marked || QString::fromUtf8(c.markup) == trimmed(QString::fromUtf8(c.markup))) {
            EXPECT_EQ(withMarks(f.text, f.entities), expected);
        }
    }
    // The last case's markup parsed again follows the markup rules afresh; it need not give back the first parse.
    const Formatted again = parseFormatting(QStringLiteral("__**a**__b"));
    EXPECT_EQ(again.text, "__a__b");
    EXPECT_EQ(describe(again.entities), "bold@2+1");
}

TEST(Markup, EntitiesSortOuterFirst)
{
    const Formatted f = parseFormatting(QStringLiteral("**a __b__** __c__"));
    ASSERT_EQ(f.entities.size(), 3);
    EXPECT_EQ(f.entities[0]["type"], "bold");
    EXPECT_EQ(f.entities[1]["type"], "italic");
    EXPECT_EQ(f.entities[1]["offset"], 2);
    EXPECT_EQ(f.entities[2]["offset"], 4);
    // The wire form: type, offset, length and url, nothing else.
    EXPECT_EQ(parseFormatting("[a](https://x)").entities.first(),
              (QJsonObject{{"type", "text_link"}, {"offset", 0}, {"length", 1}, {"url", "https://x"}}));
}

TEST(Markup, WithMarksWritesEntitiesBack)
{
    struct Case {
        QString text;
        QList<QJsonObject> entities;
        QString marked;
    };
    const Case cases[] = {
        {"say hi there", {entity("blockquote", 4, 2)}, "say > hi there"},
        {"ab cd", {entity("bold", 0, 4), entity("italic", 2, 3)}, "**ab__ c**d__"},
        {"see x.io @bob", {entity("url", 4, 4), entity("mention", 9, 4)}, "see x.io @bob"},
        {"  q\nr\n", {entity("expandable_blockquote", 2, 4)}, ">   q\n> r\n"},
        {"a\nb", {entity("blockquote", 0, 3), entity("blockquote", 2, 1)}, "> a\n> b"},
        {"x 😀", {entity("custom_emoji", 2, 2, {{"custom_emoji_id", "7"}}), entity("code", 2, 2)}, "x `😀`"},
        {"w", {entity("text_link", 0, 1, {{"url", "https://u"}}), entity("text_link", 0, 1)}, "[w](https://u)"},
        // Entities the checks refuse: negative, empty, past the end, mistyped.
        {"abc",
         {entity("bold", -1, 2), entity("bold", 1, 0), entity("bold", 2, 2),
          QJsonObject{{"type", "bold"}, {"offset", "0"}, {"length", 1}},
          QJsonObject{{"type", "bold"}, {"offset", 0.5}, {"length", 1}}, entity("blockquote", 1, 9)},
         "abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(withMarks(c.text, c.entities), c.marked);
    }
}

TEST(Markup, KeptOnEditCarriesCustomEmojiAndExpandableQuotes)
{
    const QString oldText = QStringLiteral("hi 😀 and 😀 end");
    const QList<QJsonObject> old = {
        entity("custom_emoji", 3, 2, {{"custom_emoji_id", "11"}}),
        entity("custom_emoji", 10, 2, {{"custom_emoji_id", 22}}),
        entity("custom_emoji", 13, 9, {{"custom_emoji_id", "33"}}), // past the end
        entity("custom_emoji", 0, 2),                                // no id
    };
    // Both found again in order, at their new positions; the id always as text.
    EXPECT_EQ(describe(keptOnEdit("😀😀 new", {entity("bold", 5, 3)}, oldText, old)),
              "custom_emoji@0+2#11 custom_emoji@2+2#22 bold@5+3");
    // One occurrence left: the first takes it, the second is dropped.
    EXPECT_EQ(describe(keptOnEdit("so 😀", {}, oldText, old)), "custom_emoji@3+2#11");
    EXPECT_EQ(describe(keptOnEdit("gone", {}, oldText, old)), "");

    const QString quoted = QStringLiteral("one\ntwo  \nrest");
    const QList<QJsonObject> oldQuote = {entity("expandable_blockquote", 0, 9), entity("blockquote", 10, 4)};
    const Formatted same = parseFormatting("> one\n> two\nrest changed");
    EXPECT_EQ(describe(keptOnEdit(same.text, same.entities, quoted, oldQuote)), "expandable_blockquote@0+7");
    const Formatted changed = parseFormatting("> one\n> three\nrest");
    EXPECT_EQ(describe(keptOnEdit(changed.text, changed.entities, quoted, oldQuote)), "blockquote@0+9");
    // Sorted by offset only: the kept emoji after the new entity before it.
    const QList<QJsonObject> result = keptOnEdit("a 😀", {entity("bold", 0, 1)}, oldText, old);
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[1]["custom_emoji_id"], "11");
}

namespace {

// Random well-formed markup: words (with surrogate pairs), nested pairs whose contents never
// begin or end with white space, links and quote lines. Italic pairs always stand between white
// space or the ends of their content's sequence, never at a content's edge, so "__" never meets a
// word character when written back (the table above holds that case).
class MarkupGen {
public:
    explicit MarkupGen(quint32 seed) : m_random(seed) {}

    QString document()
    {
        QStringList lines;
        const int count = 1 + pick(4);
        for (int i = 0; i < count; ++i)
            lines << (pick(3) == 0 ? QStringLiteral("> ") : QString()) + sequence(0, false);
        return lines.join(u'\n');
    }

private:
    int pick(int n) { return int(m_random.bounded(n)); }

    QString word()
    {
        static const char *const words[] = {"a", "bc", "😀", "й", "x1", "*", "_", "[", "]", "(", ">"};
        return QString::fromUtf8(words[pick(std::size(words))]);
    }

    // One or more pieces; the first and the last are never white space nor an italic pair.
    QString sequence(int depth, bool inCode)
    {
        QString out = word();
        const int count = pick(4);
        for (int i = 0; i < count; ++i) {
            const int kind = inCode || depth > 2 ? 0 : pick(6);
            if (kind == 0)
                out += (pick(2) ? QStringLiteral(" ") : QString()) + word();
            else if (kind == 1)
                out += u' ' + pair(depth) + u' ' + word();
            else if (kind == 2)
                out += QStringLiteral(" __") + sequence(depth + 1, false) + QStringLiteral("__ ") + word();
            else if (kind == 3)
                out += u' ' + link(depth) + u' ' + word();
            else
                out += pair(depth) + word();
        }
        return out;
    }

    QString pair(int depth)
    {
        static const char *const marks[] = {"```", "`", "**", "^^", "~~", "||"};
        const QString mark = QString::fromLatin1(marks[pick(std::size(marks))]);
        const bool code = mark.startsWith(u'`');
        return mark + sequence(depth + 1, code) + mark;
    }

    QString link(int depth)
    {
        QString label = sequence(depth + 1, false);
        label.remove(u'[').remove(u']').remove(u'\n');
        if (label.isEmpty() || isSpace(label.front()) || isSpace(label.back()))
            label = QStringLiteral("l");
        return u'[' + label + QStringLiteral("](https://h.io/p)");
    }

    QRandomGenerator m_random;
};

} // namespace

TEST(Markup, RandomMarkupParsesBackToItself)
{
    int failures = 0;
    for (quint32 seed = 1; seed <= 3000 && failures < 5; ++seed) {
        const QString markup = MarkupGen(seed).document();
        const Formatted f = parseFormatting(markup);
        for (const QJsonObject &e : f.entities) {
            const qint64 offset = e["offset"].toInteger();
            const qint64 length = e["length"].toInteger();
            EXPECT_TRUE(offset >= 0 && length >= 1 && offset + length <= f.text.size())
                << markup.toStdString() << " " << describe(f.entities).toStdString();
        }
        const QString marked = withMarks(f.text, f.entities);
        const Formatted again = parseFormatting(marked);
        if (again.text != f.text || describe(again.entities) != describe(f.entities)) {
            ++failures;
            ADD_FAILURE() << "markup: " << markup.toStdString() << "\nmarked: " << marked.toStdString()
                          << "\nfirst: " << describe(f.entities).toStdString()
                          << "\nagain: " << again.text.toStdString() << " " << describe(again.entities).toStdString();
        }
    }
}
