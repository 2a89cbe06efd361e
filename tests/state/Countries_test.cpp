// The country table's rows (their order, the shared calling codes, the telling example numbers)
// and its lookups: by the digits of an international number (longest code first,
// the code's own country among those sharing it), by a two-letter code, and from a locale.
#include "state/Countries.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace quillmar;

// Checks the lookups one by one, with inputs picked so that a simpler rule would give a different
// answer.
TEST(Countries, LookUpByDialCodeIsoAndRegion)
{
    // A missing country is turned into an empty string, which compares equal to "", so hits and
    // misses share one check.
    struct Row {
        const char *digits;
        const char *iso; // "" for none
    };
    // "2621234" matches 262, shared by YT and RE, and gives RE. "16847331234" starts with 1 and
    // 684, the digits in the example number of AS, but the lookup goes by the calling code 1 alone
    // and gives US. "999" fits no code at all.
    const QList<Row> rows{
        {"447400123456", "GB"}, {"79123456789", "RU"}, {"2621234", "RE"}, {"2901", "SH"},
        {"999", ""},            {"1", "US"},           {"16847331234", "US"}, {"3581", "FI"},
    };
    for (const Row &row : rows) {
        const std::optional<Country> found = countryByDial(row.digits);
        EXPECT_EQ(found ? found->iso : QString(), QString(row.iso)) << row.digits;
    }
    // Spaces and letter case are ignored, but exactly two letters must remain: "USA" and "U" are
    // refused.
    EXPECT_EQ(MyCountry::known(QStringLiteral(" us "))->iso, "US");
    EXPECT_FALSE(MyCountry::known(QStringLiteral("USA")));
    EXPECT_FALSE(MyCountry::known(QStringLiteral("U")));
    // "ZR" is not a key of the table, yet it still leads to a country. An empty region falls back
    // to IN.
    EXPECT_EQ(MyCountry::fromRegion("ZR").name, "Congo (Kinshasa)");
    EXPECT_EQ(MyCountry::fromRegion("").iso, "IN");
    // The first argument wins when it names a country, here "de" in lower case, and "FR" is not
    // reached.
    EXPECT_EQ(MyCountry::pick("de", "", "FR")->iso, "DE");
    // The flag is made of two regional indicator symbols, one per letter. They start at U+1F1E6
    // for A, so D, three further on, is U+1F1E9.
    EXPECT_EQ(countryByIso("de").flag(), QString::fromUtf8("\U0001F1E9\U0001F1EA"));
    EXPECT_EQ(countries().last().name, QString::fromUtf8("Åland Islands"));
}

TEST(Countries, TheTableHasItsRowsInOrderWithTheSharedCodesAndTheTellingExamples)
{
    // The 245 keys in table order; the names run in code-point order ("Åland Islands" last).
    const QStringList keys{
        "AF", "AL", "DZ", "AS", "AD", "AO", "AI", "AG", "AR", "AM", "AW", "AC", "AU", "AT", "AZ", "BS", "BH", "BD",
        "BB", "BY", "BE", "BZ", "BJ", "BM", "BT", "BO", "BA", "BW", "BR", "IO", "VG", "BN", "BG", "BF", "BI", "KH",
        "CM", "CA", "CV", "BQ", "KY", "CF", "TD", "CL", "CN", "CX", "CC", "CO", "KM", "CG", "CD", "CK", "CR", "HR",
        "CU", "CW", "CY", "CZ", "CI", "DK", "DJ", "DM", "DO", "EC", "EG", "SV", "GQ", "ER", "EE", "SZ", "ET", "FK",
        "FO", "FJ", "FI", "FR", "GF", "PF", "GA", "GM", "GE", "DE", "GH", "GI", "GR", "GL", "GD", "GP", "GU", "GT",
        "GG", "GN", "GW", "GY", "HT", "HN", "HK", "HU", "IS", "IN", "ID", "IR", "IQ", "IE", "IM", "IL", "IT", "JM",
        "JP", "JE", "JO", "KZ", "KE", "KI", "XK", "KW", "KG", "LA", "LV", "LB", "LS", "LR", "LY", "LI", "LT", "LU",
        "MO", "MG", "MW", "MY", "MV", "ML", "MT", "MH", "MQ", "MR", "MU", "YT", "MX", "FM", "MD", "MC", "MN", "ME",
        "MS", "MA", "MZ", "MM", "NA", "NR", "NP", "NL", "NC", "NZ", "NI", "NE", "NG", "NU", "NF", "KP", "MK", "MP",
        "NO", "OM", "PK", "PW", "PS", "PA", "PG", "PY", "PE", "PH", "PL", "PT", "PR", "QA", "RO", "RU", "RW", "RE",
        "WS", "SM", "SA", "SN", "RS", "SC", "SL", "SG", "SX", "SK", "SI", "SB", "SO", "ZA", "KR", "SS", "ES", "LK",
        "BL", "SH", "KN", "LC", "MF", "PM", "VC", "SD", "SR", "SJ", "SE", "CH", "SY", "ST", "TW", "TJ", "TZ", "TH",
        "TL", "TG", "TK", "TO", "TT", "TA", "TN", "TR", "TM", "TC", "TV", "VI", "UG", "UA", "AE", "GB", "US", "UY",
        "UZ", "VU", "VA", "VE", "VN", "WF", "EH", "YE", "ZM", "ZW", "AX"};
    // Comparing the complete list catches a missing, an added and a misplaced row alike.
    QStringList found;
    for (const Country &country : countries())
        found.append(country.iso);
    EXPECT_EQ(found, keys);
    // Starts at 1 because each name is compared with the one before it. Strictly less also rules
    // out two rows with the same name.
    for (qsizetype i = 1; i < countries().size(); ++i)
        EXPECT_LT(countries().at(i - 1).name, countries().at(i).name) << countries().at(i).name.toStdString();

    // Each shared calling code: its members in table order, and the member the code alone comes
    // back as.
    struct Shared {
        const char *dial;
        QStringList members;
        const char *preferred;
    };
    // The preferred country cannot be taken from its position: for 39 it is the first member, for
    // 7 the second and for 1 the last. A lookup that returned the first match would give AS for 1.
    const QList<Shared> shared{
        {"1", {"AS", "AI", "AG", "BS", "BB", "BM", "VG", "CA", "KY", "DM", "DO", "GD", "GU", "JM", "MS", "MP", "PR", "SX",
               "KN", "LC", "VC", "TT", "TC", "VI", "US"}, "US"},
        {"7", {"KZ", "RU"}, "RU"},       {"39", {"IT", "VA"}, "IT"},     {"44", {"GG", "IM", "JE", "GB"}, "GB"},
        {"47", {"NO", "SJ"}, "NO"},      {"61", {"AU", "CX", "CC"}, "AU"}, {"212", {"MA", "EH"}, "MA"},
        {"262", {"YT", "RE"}, "RE"},     {"290", {"SH", "TA"}, "SH"},     {"358", {"FI", "AX"}, "FI"},
        {"590", {"GP", "BL", "MF"}, "GP"}, {"599", {"BQ", "CW"}, "CW"},
    };
    for (const Shared &code : shared) {
        SCOPED_TRACE(code.dial);
        // Collected by walking the table, so the members come in table order and the comparison
        // covers both who shares the code and in which order.
        QStringList members;
        for (const Country &country : countries())
            if (country.dial == QLatin1String(code.dial))
                members.append(country.iso);
        EXPECT_EQ(members, code.members);
        // Looks up the bare code with no digits after it, where nothing but the preference can
        // decide.
        EXPECT_EQ(countryByDial(QString(code.dial))->iso, code.preferred);
    }

    // The example numbers the phone field groups by.
    const QList<std::pair<const char *, const char *>> examples{
        {"US", "(201) 555-0123"},   {"AS", "(684) 733-1234"},     {"GB", "7400 123456"},     {"IN", "81234 56789"},
        {"RU", "8 (912) 345-67-89"}, {"KZ", "8 (771) 000 9998"},  {"BY", "8 029 491-19-11"}, {"LT", "(0-612) 34567"},
        {"KR", "10-2000-0000"},     {"JP", "90-1234-5678"},       {"AR", "11 15-2345-6789"}, {"SH", "51234"},
        {"TA", ""},
    };
    // TA shares code 290 with SH but must keep its own empty example and not take over "51234".
    for (const auto &[iso, example] : examples)
        EXPECT_EQ(countryByIso(iso).example, QString::fromUtf8(example)) << iso;
}
