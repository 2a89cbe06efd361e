// Folding, query words, ranks and typo tolerance of the local name search.
#include "util/SearchMatch.h"

#include <QHash>

#include <gtest/gtest.h>

#include <optional>

using namespace quillmar;

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(SearchMatch, Folding)
{
    const struct {
        const char *text;
        const char *folded;
    } cases[] = {
        {"Ünïcödé", "unicode"},
        {"Straße", "strase"},
        // Every letter of the table, in lower and in upper case.
        {"àáâãäåāăą çćč ďđ èéêëēėęě ğ ìíîïīı łľ ñńň òóôõöøōő ř śšşß ťţ ùúûüūůű ýÿ žźż",
         "aaaaaaaaa ccc dd eeeeeeee g iiiiii ll nnn oooooooo r ssss tt uuuuuuu yy zzz"},
        {"ÀÁÂÃÄÅĀĂĄ ÇĆČ ĎĐ ÈÉÊËĒĖĘĚ Ğ ÌÍÎÏĪ ŁĽ ÑŃŇ ÒÓÔÕÖØŌŐ Ř ŚŠŞ ŤŢ ÙÚÛÜŪŮŰ Ý ŽŹŻ",
         "aaaaaaaaa ccc dd eeeeeeee g iiiii ll nnn oooooooo r sss tt uuuuuuu y zzz"},
        // Marked letters outside the table, other scripts, digits and signs only lose their case.
        {"Ŵŷ Æ Þ ǅ", "ŵŷ æ þ ǆ"},
        {"Дом 42 Ωμέγα", "дом 42 ωμέγα"},
        {"#1-@x!", "#1-@x!"},
        // Full lower-casing: the dotted capital I becomes i and a combining dot.
        {"İz", "i\u0307z"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(foldForSearch(u(c.text)), u(c.folded)) << c.text;
}

TEST(SearchMatch, FoldingLowerCasesEveryCharacterAsTheTextLibraryDoes)
{
    // The reference: QString's full lower-casing, then the folding table (its own copy here).
    const std::pair<char16_t, const char *> rows[] = {
        {u'a', "àáâãäåāăą"}, {u'c', "çćč"}, {u'd', "ďđ"}, {u'e', "èéêëēėęě"}, {u'g', "ğ"},
        {u'i', "ìíîïīı"},    {u'l', "łľ"},  {u'n', "ñńň"}, {u'o', "òóôõöøōő"}, {u'r', "ř"},
        {u's', "śšşß"},      {u't', "ťţ"},  {u'u', "ùúûüūůű"}, {u'y', "ýÿ"},   {u'z', "žźż"},
    };
    QHash<char16_t, char16_t> table;
    for (const auto &[plain, marked] : rows) {
        for (const QChar c : u(marked))
            table.insert(c.unicode(), plain);
    }
    EXPECT_EQ(table.size(), 61);
    const auto reference = [&](const QString &text) {
        QString folded = text.toLower();
        for (QChar &c : folded)
            c = QChar(table.value(c.unicode(), c.unicode()));
        return folded;
    };

    int mismatches = 0;
    // Planes 2 to 16 hold no letters with case.
    for (char32_t code = 0; code <= 0x1FFFF && mismatches < 5; ++code) {
        // Surrogate code points stand for lone surrogate units.
        const QString text = QChar::isSurrogate(code) ? QString(QChar(char16_t(code))) : QString::fromUcs4(&code, 1);
        const QString expected = reference(text);
        if (foldForSearch(text) != expected) {
            ++mismatches;
            ADD_FAILURE() << "U+" << std::hex << unsigned(code);
        }
    }
    // Lone surrogates stay as they are, beside other characters too (QString::toLower turns a
    // lone low surrogate into U+FFFD, but only once something before it has changed case).
    const QChar units[] = {QChar(0xD800), QChar(u'A'), QChar(0xDC00), QChar(u'\u00C4')};
    const QChar folded[] = {QChar(0xD800), QChar(u'a'), QChar(0xDC00), QChar(u'a')};
    EXPECT_EQ(foldForSearch(QString(units, 4)), QString(folded, 4));
}

TEST(SearchMatch, QueryWords)
{
    const struct {
        const char *query;
        QStringList words;
    } cases[] = {
        {"  @Anna   Maria  ", {"anna", "maria"}},
        {"@ @@  \t", {}},
        {"", {}},
        {"anna@maria", {"anna", "maria"}},
        {"Zoë\tMÜLLER\nx\u00A0y", {"zoe", "muller", "x", "y"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(searchWords(u(c.query)), c.words) << c.query;
}

TEST(SearchMatch, Ranks)
{
    const std::optional<QString> none;
    const struct {
        const char *name;
        std::optional<QString> handle;
        const char *query;
        std::optional<int> rank;
    } cases[] = {
        // The handle is the query's words written together.
        {"Anna Maria", "annam", "Anna M", 0},
        {"Anna Maria", "annam", "@annam", 0},
        {"X", u("Zoë"), "@zoe", 0},
        {"annam", none, "annam", 1}, // without a handle only the name counts
        // The name or the handle starts with the first word.
        {"Anna Maria", "annam", "Anna", 1},
        {"Zed", "jonny", "jon", 1},
        {"Zoë Müller", none, "ZOE mul", 1},
        {"francois", none, "FRANÇOIS", 1},
        {"Jonathan", none, "jonat", 1},
        // The first word starts a later word of the name.
        {"Anna Maria", "annam", "Maria", 2},
        {"Team Alpha", none, "alpha", 2},
        {"Team-Alpha", none, "alpha", 2},
        {"Xalpha alpha", none, "alpha", 2}, // the search goes on past a hit inside a word
        {"Team Alpha", none, "alpha team", 2},
        // Every word occurs somewhere.
        {"Teamalpha", none, "alpha", 3},
        {"Team1alpha", none, "alpha", 3}, // a digit does not start a word
        {"Zed", "team_alpha", "alpha", 3}, // a later word of the handle is not rank 2
        {"Anna Maria", "xannam", "nnam", 3},
        {"Anna Maria", "annam", "ria ann", 3},
        // Every word occurs or nearly matches.
        {"Jonathan", none, "jonatan", 4},  // one unit missing
        {"Jonathan", none, "jomathan", 4}, // one unit changed
        {"Jonathan", none, "jonahtan", 4}, // two neighbours swapped
        {"Jonathan", none, "jomathen", 4}, // 8 units tolerate two edits
        {"Jonathan Smith", none, "smith jonatan", 4},
        {"Zed", "jonathan_s", "jonatan", 4}, // near a word of the handle
        {"Alexandria", none, "alexamd", 4},  // a misspelt beginning of a longer word
        {"Michael", none, "mixhael", 4},
        // No match.
        {"Jonathan", none, "jnothan", std::nullopt}, // two edits in 7 units
        {"Michael", none, "mixhaek", std::nullopt},
        {"Jonathan Smith", none, "jonathan brown", std::nullopt},
        {"Bob", none, "bbo", std::nullopt}, // 3 units never match nearly
        {"Jonathan", none, "jno", std::nullopt},
        {"Anna Maria", "annam", "@ @", std::nullopt},
        {"Anna Maria", "annam", "", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.query);
        EXPECT_EQ(searchRank(u(c.name), c.handle, u(c.query)), c.rank);
        // Ranking against words made once gives the same.
        EXPECT_EQ(searchRank(u(c.name), c.handle, searchWords(u(c.query))), c.rank);
    }
}

TEST(SearchMatch, LettersBeyondTheBasicPlaneStayInsideAWord)
{
    // U+20000 is a CJK letter written as a surrogate pair: it neither starts a word nor splits one.
    EXPECT_EQ(searchRank(u("x\U00020000alpha"), std::nullopt, QStringLiteral("alpha")), 3);
    EXPECT_EQ(searchRank(u("x\U0001F600alpha"), std::nullopt, QStringLiteral("alpha")), 2); // an emoji does
    EXPECT_EQ(searchRank(u("\U00020000jonathan"), std::nullopt, QStringLiteral("jonatan")), std::nullopt);
    EXPECT_EQ(searchRank(u("\U0001F600jonathan"), std::nullopt, QStringLiteral("jonatan")), 4);
}

TEST(SearchMatch, NearWords)
{
    const struct {
        const char *word;
        const char *other;
        bool near;
    } cases[] = {
        {"abcd", "abdc", true},   // a swap is one edit
        {"hello", "help", false}, // two edits
        {"abcde", "abcdx", true},
        {"abcd", "abcde", true},
        {"abcde", "abcd", true},
        {"abcdefg", "abcdexy", false}, // 7 units: one edit only
        {"abcdefgh", "abcdefxy", true}, // 8 units: two edits
        {"abcdefgh", "abcdef", true},
        {"abcdefgh", "abcde", false},
        {"abcdefg", "abxdefghijk", true}, // the beginning of a longer word
        {"abcdefg", "abxdexghijk", false},
        {"abcdefgh", "xycdefghijk", true},
        // Each unit takes part in one edit only: "ca" to "abc" is three edits, not a swap and an
        // insertion.
        {"caxyzuvw", "abcxyzuvw", false},
        {"abc", "abd", false},  // the word is too short
        {"abcd", "ab", false},  // the other word is too short
        {"abcd", "abx", false},
        {"abcd", "abc", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nearWord(u(c.word), u(c.other)), c.near) << c.word << " / " << c.other;
}
