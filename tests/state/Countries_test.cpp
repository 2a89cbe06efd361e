// The country table's lookups: by the digits of an international number (longest code first,
// the code's own country among those sharing it), by a two-letter code, and from a locale.
#include "state/Countries.h"

#include <gtest/gtest.h>

using namespace quillmar;

TEST(Countries, LookUpByDialCodeIsoAndRegion)
{
    struct Row {
        const char *digits;
        const char *iso; // "" for none
    };
    const QList<Row> rows{
        {"447400123456", "GB"}, {"79123456789", "RU"}, {"2621234", "RE"}, {"2901", "SH"},
        {"999", ""},            {"1", "US"},           {"16847331234", "US"}, {"3581", "FI"},
    };
    for (const Row &row : rows) {
        const std::optional<Country> found = countryByDial(row.digits);
        EXPECT_EQ(found ? found->iso : QString(), QString(row.iso)) << row.digits;
    }
    EXPECT_EQ(MyCountry::known(QStringLiteral(" us "))->iso, "US");
    EXPECT_FALSE(MyCountry::known(QStringLiteral("USA")));
    EXPECT_FALSE(MyCountry::known(QStringLiteral("U")));
    EXPECT_EQ(MyCountry::fromRegion("ZR").name, "Congo (Kinshasa)");
    EXPECT_EQ(MyCountry::fromRegion("").iso, "IN");
    EXPECT_EQ(MyCountry::pick("de", "", "FR")->iso, "DE");
    EXPECT_EQ(countryByIso("de").flag(), QString::fromUtf8("\U0001F1E9\U0001F1EA"));
    EXPECT_EQ(countries().last().name, QString::fromUtf8("Åland Islands"));
}
