/*
 * Holds the table of countries with their dial codes and answers three kinds of question from it:
 * which country an ISO code names, which one a typed number starts with, and which one the device
 * most likely belongs to. The lookups are linear scans over one constant list, whose order also
 * settles ties between countries that share a dial code. Detection asks the host for SIM, network
 * and time-zone codes and keeps a country it found in g_detected until forget is called. Where an
 * answer is always required, India stands in for an unknown code; the other lookups return an
 * empty optional instead.
 */
#include "state/Countries.h"

#include "platform/HostChannel.h"

#include <QHash>
#include <QLocale>
#include <QVariantMap>

namespace quillmar {

namespace {

// The dial codes several countries share, and the one a bare code stands for.
const QHash<QString, QString> &preferredByDial()
{
    // Without an entry here countryByDial returns the first row of the table with that code. For
    // "1" that would be American Samoa, for "7" Kazakhstan, for "44" Guernsey, for "262" Mayotte
    // and for "599" the Caribbean Netherlands. Code "290" is shared as well but has no entry, so
    // St. Helena wins there by coming before Tristan da Cunha. The values must be ISO codes of
    // rows that carry the same dial code, otherwise the entry has no effect.
    static const QHash<QString, QString> preferred{
        {QStringLiteral("1"), QStringLiteral("US")},   {QStringLiteral("7"), QStringLiteral("RU")},
        {QStringLiteral("44"), QStringLiteral("GB")},  {QStringLiteral("61"), QStringLiteral("AU")},
        {QStringLiteral("39"), QStringLiteral("IT")},  {QStringLiteral("47"), QStringLiteral("NO")},
        {QStringLiteral("212"), QStringLiteral("MA")}, {QStringLiteral("262"), QStringLiteral("RE")},
        {QStringLiteral("358"), QStringLiteral("FI")}, {QStringLiteral("590"), QStringLiteral("GP")},
        {QStringLiteral("599"), QStringLiteral("CW")},
    };
    return preferred;
}

// The country the last successful detect found. It is empty before the first detection and also
// after one that recognised nothing, so in both cases the next detect asks the host again. It is
// shared by the whole process and has no lock, so detect and forget need to run on the same
// thread.
std::optional<Country> g_detected;

} // namespace

// Builds the flag emoji from the ISO code, as Unicode writes a flag as a pair of regional
// indicator symbols, one for each letter. The code must be in capitals, as it is in the table; a
// small letter would land on a different symbol. An empty code gives an empty string.
QString Country::flag() const
{
    QString out;
    for (const QChar letter : iso) {
        // The offset moves 'A' (65) to 127462, which is U+1F1E6, the first regional indicator. For
        // "US", 'U' (85) becomes 127482 (U+1F1FA) and 'S' (83) becomes 127480 (U+1F1F8), and the
        // two together are shown as one flag.
        const char32_t symbol = char32_t(letter.unicode()) + 127397;
        // These symbols lie above U+FFFF and do not fit into one QChar, so fromUcs4 turns each
        // into a surrogate pair. A two-letter code therefore gives a string of size 4, which
        // matters to code that measures or cuts it.
        out += QString::fromUcs4(&symbol, 1);
    }
    return out;
}

// Returns the one list all lookups here share. It is built on the first call and lives until the
// process ends, so references to its rows stay valid. Each row holds name, ISO code, dial code and
// example, in that order, and all four are strings, so swapped columns would still compile. Dial
// codes are plain digits without a plus. Countries under "1" carry just that digit, and their area
// code is part of the example, as in "(684) 733-1234" for American Samoa.
const QList<Country> &countries()
{
    // Sorted by name in code-point order. The examples are national mobile numbers, written
    // as the number field groups the digits the user types.
    static const QList<Country> table{
        {QStringLiteral("Afghanistan"), QStringLiteral("AF"), QStringLiteral("93"), QStringLiteral("70 123 4567")},
        {QStringLiteral("Albania"), QStringLiteral("AL"), QStringLiteral("355"), QStringLiteral("66 212 3456")},
        {QStringLiteral("Algeria"), QStringLiteral("DZ"), QStringLiteral("213"), QStringLiteral("551 23 45 67")},
        {QStringLiteral("American Samoa"), QStringLiteral("AS"), QStringLiteral("1"), QStringLiteral("(684) 733-1234")},
        {QStringLiteral("Andorra"), QStringLiteral("AD"), QStringLiteral("376"), QStringLiteral("312 345")},
        {QStringLiteral("Angola"), QStringLiteral("AO"), QStringLiteral("244"), QStringLiteral("923 123 456")},
        {QStringLiteral("Anguilla"), QStringLiteral("AI"), QStringLiteral("1"), QStringLiteral("(264) 235-1234")},
        {QStringLiteral("Antigua & Barbuda"), QStringLiteral("AG"), QStringLiteral("1"), QStringLiteral("(268) 464-1234")},
        {QStringLiteral("Argentina"), QStringLiteral("AR"), QStringLiteral("54"), QStringLiteral("11 15-2345-6789")},
        {QStringLiteral("Armenia"), QStringLiteral("AM"), QStringLiteral("374"), QStringLiteral("77 123456")},
        {QStringLiteral("Aruba"), QStringLiteral("AW"), QStringLiteral("297"), QStringLiteral("560 1234")},
        {QStringLiteral("Ascension Island"), QStringLiteral("AC"), QStringLiteral("247"), QStringLiteral("40123")},
        {QStringLiteral("Australia"), QStringLiteral("AU"), QStringLiteral("61"), QStringLiteral("412 345 678")},
        {QStringLiteral("Austria"), QStringLiteral("AT"), QStringLiteral("43"), QStringLiteral("664 123456")},
        {QStringLiteral("Azerbaijan"), QStringLiteral("AZ"), QStringLiteral("994"), QStringLiteral("40 123 45 67")},
        {QStringLiteral("Bahamas"), QStringLiteral("BS"), QStringLiteral("1"), QStringLiteral("(242) 359-1234")},
        {QStringLiteral("Bahrain"), QStringLiteral("BH"), QStringLiteral("973"), QStringLiteral("3600 1234")},
        {QStringLiteral("Bangladesh"), QStringLiteral("BD"), QStringLiteral("880"), QStringLiteral("1812-345678")},
        {QStringLiteral("Barbados"), QStringLiteral("BB"), QStringLiteral("1"), QStringLiteral("(246) 250-1234")},
        {QStringLiteral("Belarus"), QStringLiteral("BY"), QStringLiteral("375"), QStringLiteral("8 029 491-19-11")},
        {QStringLiteral("Belgium"), QStringLiteral("BE"), QStringLiteral("32"), QStringLiteral("470 12 34 56")},
        {QStringLiteral("Belize"), QStringLiteral("BZ"), QStringLiteral("501"), QStringLiteral("622-1234")},
        {QStringLiteral("Benin"), QStringLiteral("BJ"), QStringLiteral("229"), QStringLiteral("90 01 12 34")},
        {QStringLiteral("Bermuda"), QStringLiteral("BM"), QStringLiteral("1"), QStringLiteral("(441) 370-1234")},
        {QStringLiteral("Bhutan"), QStringLiteral("BT"), QStringLiteral("975"), QStringLiteral("17 12 34 56")},
        {QStringLiteral("Bolivia"), QStringLiteral("BO"), QStringLiteral("591"), QStringLiteral("71234567")},
        {QStringLiteral("Bosnia & Herzegovina"), QStringLiteral("BA"), QStringLiteral("387"), QStringLiteral("61 123 456")},
        {QStringLiteral("Botswana"), QStringLiteral("BW"), QStringLiteral("267"), QStringLiteral("71 123 456")},
        {QStringLiteral("Brazil"), QStringLiteral("BR"), QStringLiteral("55"), QStringLiteral("(11) 96123-4567")},
        {QStringLiteral("British Indian Ocean Territory"), QStringLiteral("IO"), QStringLiteral("246"), QStringLiteral("380 1234")},
        {QStringLiteral("British Virgin Islands"), QStringLiteral("VG"), QStringLiteral("1"), QStringLiteral("(284) 300-1234")},
        {QStringLiteral("Brunei"), QStringLiteral("BN"), QStringLiteral("673"), QStringLiteral("712 3456")},
        {QStringLiteral("Bulgaria"), QStringLiteral("BG"), QStringLiteral("359"), QStringLiteral("48 123 456")},
        {QStringLiteral("Burkina Faso"), QStringLiteral("BF"), QStringLiteral("226"), QStringLiteral("70 12 34 56")},
        {QStringLiteral("Burundi"), QStringLiteral("BI"), QStringLiteral("257"), QStringLiteral("79 56 12 34")},
        {QStringLiteral("Cambodia"), QStringLiteral("KH"), QStringLiteral("855"), QStringLiteral("91 234 567")},
        {QStringLiteral("Cameroon"), QStringLiteral("CM"), QStringLiteral("237"), QStringLiteral("6 71 23 45 67")},
        {QStringLiteral("Canada"), QStringLiteral("CA"), QStringLiteral("1"), QStringLiteral("(506) 234-5678")},
        {QStringLiteral("Cape Verde"), QStringLiteral("CV"), QStringLiteral("238"), QStringLiteral("991 12 34")},
        {QStringLiteral("Caribbean Netherlands"), QStringLiteral("BQ"), QStringLiteral("599"), QStringLiteral("318 1234")},
        {QStringLiteral("Cayman Islands"), QStringLiteral("KY"), QStringLiteral("1"), QStringLiteral("(345) 323-1234")},
        {QStringLiteral("Central African Republic"), QStringLiteral("CF"), QStringLiteral("236"), QStringLiteral("70 01 23 45")},
        {QStringLiteral("Chad"), QStringLiteral("TD"), QStringLiteral("235"), QStringLiteral("63 01 23 45")},
        {QStringLiteral("Chile"), QStringLiteral("CL"), QStringLiteral("56"), QStringLiteral("2 2123 4567")},
        {QStringLiteral("China"), QStringLiteral("CN"), QStringLiteral("86"), QStringLiteral("131 2345 6789")},
        {QStringLiteral("Christmas Island"), QStringLiteral("CX"), QStringLiteral("61"), QStringLiteral("412 345 678")},
        {QStringLiteral("Cocos (Keeling) Islands"), QStringLiteral("CC"), QStringLiteral("61"), QStringLiteral("412 345 678")},
        {QStringLiteral("Colombia"), QStringLiteral("CO"), QStringLiteral("57"), QStringLiteral("321 1234567")},
        {QStringLiteral("Comoros"), QStringLiteral("KM"), QStringLiteral("269"), QStringLiteral("321 23 45")},
        {QStringLiteral("Congo (Brazzaville)"), QStringLiteral("CG"), QStringLiteral("242"), QStringLiteral("06 123 4567")},
        {QStringLiteral("Congo (Kinshasa)"), QStringLiteral("CD"), QStringLiteral("243"), QStringLiteral("991 234 567")},
        {QStringLiteral("Cook Islands"), QStringLiteral("CK"), QStringLiteral("682"), QStringLiteral("71 234")},
        {QStringLiteral("Costa Rica"), QStringLiteral("CR"), QStringLiteral("506"), QStringLiteral("8312 3456")},
        {QStringLiteral("Croatia"), QStringLiteral("HR"), QStringLiteral("385"), QStringLiteral("92 123 4567")},
        {QStringLiteral("Cuba"), QStringLiteral("CU"), QStringLiteral("53"), QStringLiteral("5 1234567")},
        {QStringLiteral("Curaçao"), QStringLiteral("CW"), QStringLiteral("599"), QStringLiteral("9 518 1234")},
        {QStringLiteral("Cyprus"), QStringLiteral("CY"), QStringLiteral("357"), QStringLiteral("96 123456")},
        {QStringLiteral("Czechia"), QStringLiteral("CZ"), QStringLiteral("420"), QStringLiteral("601 123 456")},
        {QStringLiteral("Côte d'Ivoire"), QStringLiteral("CI"), QStringLiteral("225"), QStringLiteral("01 23 45 6789")},
        {QStringLiteral("Denmark"), QStringLiteral("DK"), QStringLiteral("45"), QStringLiteral("32 12 34 56")},
        {QStringLiteral("Djibouti"), QStringLiteral("DJ"), QStringLiteral("253"), QStringLiteral("77 83 10 01")},
        {QStringLiteral("Dominica"), QStringLiteral("DM"), QStringLiteral("1"), QStringLiteral("(767) 225-1234")},
        {QStringLiteral("Dominican Republic"), QStringLiteral("DO"), QStringLiteral("1"), QStringLiteral("(809) 234-5678")},
        {QStringLiteral("Ecuador"), QStringLiteral("EC"), QStringLiteral("593"), QStringLiteral("99 123 4567")},
        {QStringLiteral("Egypt"), QStringLiteral("EG"), QStringLiteral("20"), QStringLiteral("100 123 4567")},
        {QStringLiteral("El Salvador"), QStringLiteral("SV"), QStringLiteral("503"), QStringLiteral("7012 3456")},
        {QStringLiteral("Equatorial Guinea"), QStringLiteral("GQ"), QStringLiteral("240"), QStringLiteral("222 123 456")},
        {QStringLiteral("Eritrea"), QStringLiteral("ER"), QStringLiteral("291"), QStringLiteral("7 123 456")},
        {QStringLiteral("Estonia"), QStringLiteral("EE"), QStringLiteral("372"), QStringLiteral("5123 4567")},
        {QStringLiteral("Eswatini"), QStringLiteral("SZ"), QStringLiteral("268"), QStringLiteral("7612 3456")},
        {QStringLiteral("Ethiopia"), QStringLiteral("ET"), QStringLiteral("251"), QStringLiteral("91 123 4567")},
        {QStringLiteral("Falkland Islands"), QStringLiteral("FK"), QStringLiteral("500"), QStringLiteral("51234")},
        {QStringLiteral("Faroe Islands"), QStringLiteral("FO"), QStringLiteral("298"), QStringLiteral("211234")},
        {QStringLiteral("Fiji"), QStringLiteral("FJ"), QStringLiteral("679"), QStringLiteral("701 2345")},
        {QStringLiteral("Finland"), QStringLiteral("FI"), QStringLiteral("358"), QStringLiteral("41 2345678")},
        {QStringLiteral("France"), QStringLiteral("FR"), QStringLiteral("33"), QStringLiteral("6 12 34 56 78")},
        {QStringLiteral("French Guiana"), QStringLiteral("GF"), QStringLiteral("594"), QStringLiteral("694 20 12 34")},
        {QStringLiteral("French Polynesia"), QStringLiteral("PF"), QStringLiteral("689"), QStringLiteral("87 12 34 56")},
        {QStringLiteral("Gabon"), QStringLiteral("GA"), QStringLiteral("241"), QStringLiteral("06 03 12 34")},
        {QStringLiteral("Gambia"), QStringLiteral("GM"), QStringLiteral("220"), QStringLiteral("301 2345")},
        {QStringLiteral("Georgia"), QStringLiteral("GE"), QStringLiteral("995"), QStringLiteral("555 12 34 56")},
        {QStringLiteral("Germany"), QStringLiteral("DE"), QStringLiteral("49"), QStringLiteral("1512 3456789")},
        {QStringLiteral("Ghana"), QStringLiteral("GH"), QStringLiteral("233"), QStringLiteral("23 123 4567")},
        {QStringLiteral("Gibraltar"), QStringLiteral("GI"), QStringLiteral("350"), QStringLiteral("57123456")},
        {QStringLiteral("Greece"), QStringLiteral("GR"), QStringLiteral("30"), QStringLiteral("691 234 5678")},
        {QStringLiteral("Greenland"), QStringLiteral("GL"), QStringLiteral("299"), QStringLiteral("22 12 34")},
        {QStringLiteral("Grenada"), QStringLiteral("GD"), QStringLiteral("1"), QStringLiteral("(473) 403-1234")},
        {QStringLiteral("Guadeloupe"), QStringLiteral("GP"), QStringLiteral("590"), QStringLiteral("690 00 12 34")},
        {QStringLiteral("Guam"), QStringLiteral("GU"), QStringLiteral("1"), QStringLiteral("(671) 300-1234")},
        {QStringLiteral("Guatemala"), QStringLiteral("GT"), QStringLiteral("502"), QStringLiteral("5123 4567")},
        {QStringLiteral("Guernsey"), QStringLiteral("GG"), QStringLiteral("44"), QStringLiteral("7781 123456")},
        {QStringLiteral("Guinea"), QStringLiteral("GN"), QStringLiteral("224"), QStringLiteral("601 12 34 56")},
        {QStringLiteral("Guinea-Bissau"), QStringLiteral("GW"), QStringLiteral("245"), QStringLiteral("955 012 345")},
        {QStringLiteral("Guyana"), QStringLiteral("GY"), QStringLiteral("592"), QStringLiteral("609 1234")},
        {QStringLiteral("Haiti"), QStringLiteral("HT"), QStringLiteral("509"), QStringLiteral("34 10 1234")},
        {QStringLiteral("Honduras"), QStringLiteral("HN"), QStringLiteral("504"), QStringLiteral("9123-4567")},
        {QStringLiteral("Hong Kong"), QStringLiteral("HK"), QStringLiteral("852"), QStringLiteral("5123 4567")},
        {QStringLiteral("Hungary"), QStringLiteral("HU"), QStringLiteral("36"), QStringLiteral("20 123 4567")},
        {QStringLiteral("Iceland"), QStringLiteral("IS"), QStringLiteral("354"), QStringLiteral("611 1234")},
        {QStringLiteral("India"), QStringLiteral("IN"), QStringLiteral("91"), QStringLiteral("81234 56789")},
        {QStringLiteral("Indonesia"), QStringLiteral("ID"), QStringLiteral("62"), QStringLiteral("812-345-678")},
        {QStringLiteral("Iran"), QStringLiteral("IR"), QStringLiteral("98"), QStringLiteral("912 345 6789")},
        {QStringLiteral("Iraq"), QStringLiteral("IQ"), QStringLiteral("964"), QStringLiteral("791 234 5678")},
        {QStringLiteral("Ireland"), QStringLiteral("IE"), QStringLiteral("353"), QStringLiteral("85 012 3456")},
        {QStringLiteral("Isle of Man"), QStringLiteral("IM"), QStringLiteral("44"), QStringLiteral("7924 123456")},
        {QStringLiteral("Israel"), QStringLiteral("IL"), QStringLiteral("972"), QStringLiteral("50-234-5678")},
        {QStringLiteral("Italy"), QStringLiteral("IT"), QStringLiteral("39"), QStringLiteral("312 345 6789")},
        {QStringLiteral("Jamaica"), QStringLiteral("JM"), QStringLiteral("1"), QStringLiteral("(876) 210-1234")},
        {QStringLiteral("Japan"), QStringLiteral("JP"), QStringLiteral("81"), QStringLiteral("90-1234-5678")},
        {QStringLiteral("Jersey"), QStringLiteral("JE"), QStringLiteral("44"), QStringLiteral("7797 712345")},
        {QStringLiteral("Jordan"), QStringLiteral("JO"), QStringLiteral("962"), QStringLiteral("7 9012 3456")},
        {QStringLiteral("Kazakhstan"), QStringLiteral("KZ"), QStringLiteral("7"), QStringLiteral("8 (771) 000 9998")},
        {QStringLiteral("Kenya"), QStringLiteral("KE"), QStringLiteral("254"), QStringLiteral("712 123456")},
        {QStringLiteral("Kiribati"), QStringLiteral("KI"), QStringLiteral("686"), QStringLiteral("72001234")},
        {QStringLiteral("Kosovo"), QStringLiteral("XK"), QStringLiteral("383"), QStringLiteral("43 201 234")},
        {QStringLiteral("Kuwait"), QStringLiteral("KW"), QStringLiteral("965"), QStringLiteral("500 12345")},
        {QStringLiteral("Kyrgyzstan"), QStringLiteral("KG"), QStringLiteral("996"), QStringLiteral("700 123 456")},
        {QStringLiteral("Laos"), QStringLiteral("LA"), QStringLiteral("856"), QStringLiteral("20 23 123 456")},
        {QStringLiteral("Latvia"), QStringLiteral("LV"), QStringLiteral("371"), QStringLiteral("21 234 567")},
        {QStringLiteral("Lebanon"), QStringLiteral("LB"), QStringLiteral("961"), QStringLiteral("71 123 456")},
        {QStringLiteral("Lesotho"), QStringLiteral("LS"), QStringLiteral("266"), QStringLiteral("5012 3456")},
        {QStringLiteral("Liberia"), QStringLiteral("LR"), QStringLiteral("231"), QStringLiteral("77 012 3456")},
        {QStringLiteral("Libya"), QStringLiteral("LY"), QStringLiteral("218"), QStringLiteral("91-2345678")},
        {QStringLiteral("Liechtenstein"), QStringLiteral("LI"), QStringLiteral("423"), QStringLiteral("660 234 567")},
        {QStringLiteral("Lithuania"), QStringLiteral("LT"), QStringLiteral("370"), QStringLiteral("(0-612) 34567")},
        {QStringLiteral("Luxembourg"), QStringLiteral("LU"), QStringLiteral("352"), QStringLiteral("628 123 456")},
        {QStringLiteral("Macao"), QStringLiteral("MO"), QStringLiteral("853"), QStringLiteral("6612 3456")},
        {QStringLiteral("Madagascar"), QStringLiteral("MG"), QStringLiteral("261"), QStringLiteral("32 12 345 67")},
        {QStringLiteral("Malawi"), QStringLiteral("MW"), QStringLiteral("265"), QStringLiteral("991 23 45 67")},
        {QStringLiteral("Malaysia"), QStringLiteral("MY"), QStringLiteral("60"), QStringLiteral("12-345 6789")},
        {QStringLiteral("Maldives"), QStringLiteral("MV"), QStringLiteral("960"), QStringLiteral("771-2345")},
        {QStringLiteral("Mali"), QStringLiteral("ML"), QStringLiteral("223"), QStringLiteral("65 01 23 45")},
        {QStringLiteral("Malta"), QStringLiteral("MT"), QStringLiteral("356"), QStringLiteral("9696 1234")},
        {QStringLiteral("Marshall Islands"), QStringLiteral("MH"), QStringLiteral("692"), QStringLiteral("235-1234")},
        {QStringLiteral("Martinique"), QStringLiteral("MQ"), QStringLiteral("596"), QStringLiteral("696 20 12 34")},
        {QStringLiteral("Mauritania"), QStringLiteral("MR"), QStringLiteral("222"), QStringLiteral("22 12 34 56")},
        {QStringLiteral("Mauritius"), QStringLiteral("MU"), QStringLiteral("230"), QStringLiteral("5251 2345")},
        {QStringLiteral("Mayotte"), QStringLiteral("YT"), QStringLiteral("262"), QStringLiteral("639 01 23 45")},
        {QStringLiteral("Mexico"), QStringLiteral("MX"), QStringLiteral("52"), QStringLiteral("222 123 4567")},
        {QStringLiteral("Micronesia"), QStringLiteral("FM"), QStringLiteral("691"), QStringLiteral("350 1234")},
        {QStringLiteral("Moldova"), QStringLiteral("MD"), QStringLiteral("373"), QStringLiteral("621 12 345")},
        {QStringLiteral("Monaco"), QStringLiteral("MC"), QStringLiteral("377"), QStringLiteral("6 12 34 56 78")},
        {QStringLiteral("Mongolia"), QStringLiteral("MN"), QStringLiteral("976"), QStringLiteral("8812 3456")},
        {QStringLiteral("Montenegro"), QStringLiteral("ME"), QStringLiteral("382"), QStringLiteral("67 622 901")},
        {QStringLiteral("Montserrat"), QStringLiteral("MS"), QStringLiteral("1"), QStringLiteral("(664) 492-3456")},
        {QStringLiteral("Morocco"), QStringLiteral("MA"), QStringLiteral("212"), QStringLiteral("650-123456")},
        {QStringLiteral("Mozambique"), QStringLiteral("MZ"), QStringLiteral("258"), QStringLiteral("82 123 4567")},
        {QStringLiteral("Myanmar"), QStringLiteral("MM"), QStringLiteral("95"), QStringLiteral("9 212 3456")},
        {QStringLiteral("Namibia"), QStringLiteral("NA"), QStringLiteral("264"), QStringLiteral("81 123 4567")},
        {QStringLiteral("Nauru"), QStringLiteral("NR"), QStringLiteral("674"), QStringLiteral("555 1234")},
        {QStringLiteral("Nepal"), QStringLiteral("NP"), QStringLiteral("977"), QStringLiteral("984-1234567")},
        {QStringLiteral("Netherlands"), QStringLiteral("NL"), QStringLiteral("31"), QStringLiteral("6 12345678")},
        {QStringLiteral("New Caledonia"), QStringLiteral("NC"), QStringLiteral("687"), QStringLiteral("75 12 34")},
        {QStringLiteral("New Zealand"), QStringLiteral("NZ"), QStringLiteral("64"), QStringLiteral("21 123 4567")},
        {QStringLiteral("Nicaragua"), QStringLiteral("NI"), QStringLiteral("505"), QStringLiteral("8123 4567")},
        {QStringLiteral("Niger"), QStringLiteral("NE"), QStringLiteral("227"), QStringLiteral("93 12 34 56")},
        {QStringLiteral("Nigeria"), QStringLiteral("NG"), QStringLiteral("234"), QStringLiteral("802 123 4567")},
        {QStringLiteral("Niue"), QStringLiteral("NU"), QStringLiteral("683"), QStringLiteral("888 4012")},
        {QStringLiteral("Norfolk Island"), QStringLiteral("NF"), QStringLiteral("672"), QStringLiteral("3 81234")},
        {QStringLiteral("North Korea"), QStringLiteral("KP"), QStringLiteral("850"), QStringLiteral("192 123 4567")},
        {QStringLiteral("North Macedonia"), QStringLiteral("MK"), QStringLiteral("389"), QStringLiteral("72 345 678")},
        {QStringLiteral("Northern Mariana Islands"), QStringLiteral("MP"), QStringLiteral("1"), QStringLiteral("(670) 234-5678")},
        {QStringLiteral("Norway"), QStringLiteral("NO"), QStringLiteral("47"), QStringLiteral("406 12 345")},
        {QStringLiteral("Oman"), QStringLiteral("OM"), QStringLiteral("968"), QStringLiteral("9212 3456")},
        {QStringLiteral("Pakistan"), QStringLiteral("PK"), QStringLiteral("92"), QStringLiteral("301 2345678")},
        {QStringLiteral("Palau"), QStringLiteral("PW"), QStringLiteral("680"), QStringLiteral("620 1234")},
        {QStringLiteral("Palestine"), QStringLiteral("PS"), QStringLiteral("970"), QStringLiteral("599 123 456")},
        {QStringLiteral("Panama"), QStringLiteral("PA"), QStringLiteral("507"), QStringLiteral("6123-4567")},
        {QStringLiteral("Papua New Guinea"), QStringLiteral("PG"), QStringLiteral("675"), QStringLiteral("7012 3456")},
        {QStringLiteral("Paraguay"), QStringLiteral("PY"), QStringLiteral("595"), QStringLiteral("961 456789")},
        {QStringLiteral("Peru"), QStringLiteral("PE"), QStringLiteral("51"), QStringLiteral("912 345 678")},
        {QStringLiteral("Philippines"), QStringLiteral("PH"), QStringLiteral("63"), QStringLiteral("905 123 4567")},
        {QStringLiteral("Poland"), QStringLiteral("PL"), QStringLiteral("48"), QStringLiteral("512 345 678")},
        {QStringLiteral("Portugal"), QStringLiteral("PT"), QStringLiteral("351"), QStringLiteral("912 345 678")},
        {QStringLiteral("Puerto Rico"), QStringLiteral("PR"), QStringLiteral("1"), QStringLiteral("(787) 234-5678")},
        {QStringLiteral("Qatar"), QStringLiteral("QA"), QStringLiteral("974"), QStringLiteral("3312 3456")},
        {QStringLiteral("Romania"), QStringLiteral("RO"), QStringLiteral("40"), QStringLiteral("712 034 567")},
        {QStringLiteral("Russia"), QStringLiteral("RU"), QStringLiteral("7"), QStringLiteral("8 (912) 345-67-89")},
        {QStringLiteral("Rwanda"), QStringLiteral("RW"), QStringLiteral("250"), QStringLiteral("720 123 456")},
        {QStringLiteral("Réunion"), QStringLiteral("RE"), QStringLiteral("262"), QStringLiteral("692 12 34 56")},
        {QStringLiteral("Samoa"), QStringLiteral("WS"), QStringLiteral("685"), QStringLiteral("72 12345")},
        {QStringLiteral("San Marino"), QStringLiteral("SM"), QStringLiteral("378"), QStringLiteral("66 66 12 12")},
        {QStringLiteral("Saudi Arabia"), QStringLiteral("SA"), QStringLiteral("966"), QStringLiteral("51 234 5678")},
        {QStringLiteral("Senegal"), QStringLiteral("SN"), QStringLiteral("221"), QStringLiteral("70 123 45 67")},
        {QStringLiteral("Serbia"), QStringLiteral("RS"), QStringLiteral("381"), QStringLiteral("60 1234567")},
        {QStringLiteral("Seychelles"), QStringLiteral("SC"), QStringLiteral("248"), QStringLiteral("2 510 123")},
        {QStringLiteral("Sierra Leone"), QStringLiteral("SL"), QStringLiteral("232"), QStringLiteral("25 123456")},
        {QStringLiteral("Singapore"), QStringLiteral("SG"), QStringLiteral("65"), QStringLiteral("8123 4567")},
        {QStringLiteral("Sint Maarten"), QStringLiteral("SX"), QStringLiteral("1"), QStringLiteral("(721) 520-5678")},
        {QStringLiteral("Slovakia"), QStringLiteral("SK"), QStringLiteral("421"), QStringLiteral("912 123 456")},
        {QStringLiteral("Slovenia"), QStringLiteral("SI"), QStringLiteral("386"), QStringLiteral("31 234 567")},
        {QStringLiteral("Solomon Islands"), QStringLiteral("SB"), QStringLiteral("677"), QStringLiteral("74 21234")},
        {QStringLiteral("Somalia"), QStringLiteral("SO"), QStringLiteral("252"), QStringLiteral("7 1123456")},
        {QStringLiteral("South Africa"), QStringLiteral("ZA"), QStringLiteral("27"), QStringLiteral("71 123 4567")},
        {QStringLiteral("South Korea"), QStringLiteral("KR"), QStringLiteral("82"), QStringLiteral("10-2000-0000")},
        {QStringLiteral("South Sudan"), QStringLiteral("SS"), QStringLiteral("211"), QStringLiteral("977 123 456")},
        {QStringLiteral("Spain"), QStringLiteral("ES"), QStringLiteral("34"), QStringLiteral("612 34 56 78")},
        {QStringLiteral("Sri Lanka"), QStringLiteral("LK"), QStringLiteral("94"), QStringLiteral("71 234 5678")},
        {QStringLiteral("St Barthélemy"), QStringLiteral("BL"), QStringLiteral("590"), QStringLiteral("690 00 12 34")},
        {QStringLiteral("St. Helena"), QStringLiteral("SH"), QStringLiteral("290"), QStringLiteral("51234")},
        {QStringLiteral("St. Kitts & Nevis"), QStringLiteral("KN"), QStringLiteral("1"), QStringLiteral("(869) 765-2917")},
        {QStringLiteral("St. Lucia"), QStringLiteral("LC"), QStringLiteral("1"), QStringLiteral("(758) 284-5678")},
        {QStringLiteral("St. Martin"), QStringLiteral("MF"), QStringLiteral("590"), QStringLiteral("690 00 12 34")},
        {QStringLiteral("St. Pierre & Miquelon"), QStringLiteral("PM"), QStringLiteral("508"), QStringLiteral("55 12 34")},
        {QStringLiteral("St. Vincent & Grenadines"), QStringLiteral("VC"), QStringLiteral("1"), QStringLiteral("(784) 430-1234")},
        {QStringLiteral("Sudan"), QStringLiteral("SD"), QStringLiteral("249"), QStringLiteral("91 123 1234")},
        {QStringLiteral("Suriname"), QStringLiteral("SR"), QStringLiteral("597"), QStringLiteral("741-2345")},
        {QStringLiteral("Svalbard & Jan Mayen"), QStringLiteral("SJ"), QStringLiteral("47"), QStringLiteral("412 34 567")},
        {QStringLiteral("Sweden"), QStringLiteral("SE"), QStringLiteral("46"), QStringLiteral("70-123 45 67")},
        {QStringLiteral("Switzerland"), QStringLiteral("CH"), QStringLiteral("41"), QStringLiteral("78 123 45 67")},
        {QStringLiteral("Syria"), QStringLiteral("SY"), QStringLiteral("963"), QStringLiteral("944 567 890")},
        {QStringLiteral("São Tomé & Príncipe"), QStringLiteral("ST"), QStringLiteral("239"), QStringLiteral("981 2345")},
        {QStringLiteral("Taiwan"), QStringLiteral("TW"), QStringLiteral("886"), QStringLiteral("912 345 678")},
        {QStringLiteral("Tajikistan"), QStringLiteral("TJ"), QStringLiteral("992"), QStringLiteral("91 712 3456")},
        {QStringLiteral("Tanzania"), QStringLiteral("TZ"), QStringLiteral("255"), QStringLiteral("621 234 567")},
        {QStringLiteral("Thailand"), QStringLiteral("TH"), QStringLiteral("66"), QStringLiteral("81 234 5678")},
        {QStringLiteral("Timor-Leste"), QStringLiteral("TL"), QStringLiteral("670"), QStringLiteral("7721 2345")},
        {QStringLiteral("Togo"), QStringLiteral("TG"), QStringLiteral("228"), QStringLiteral("90 11 23 45")},
        {QStringLiteral("Tokelau"), QStringLiteral("TK"), QStringLiteral("690"), QStringLiteral("7290")},
        {QStringLiteral("Tonga"), QStringLiteral("TO"), QStringLiteral("676"), QStringLiteral("771 5123")},
        {QStringLiteral("Trinidad & Tobago"), QStringLiteral("TT"), QStringLiteral("1"), QStringLiteral("(868) 291-1234")},
        {QStringLiteral("Tristan da Cunha"), QStringLiteral("TA"), QStringLiteral("290"), QStringLiteral("")},
        {QStringLiteral("Tunisia"), QStringLiteral("TN"), QStringLiteral("216"), QStringLiteral("20 123 456")},
        {QStringLiteral("Turkey"), QStringLiteral("TR"), QStringLiteral("90"), QStringLiteral("501 234 56 78")},
        {QStringLiteral("Turkmenistan"), QStringLiteral("TM"), QStringLiteral("993"), QStringLiteral("66 123456")},
        {QStringLiteral("Turks & Caicos Islands"), QStringLiteral("TC"), QStringLiteral("1"), QStringLiteral("(649) 231-1234")},
        {QStringLiteral("Tuvalu"), QStringLiteral("TV"), QStringLiteral("688"), QStringLiteral("901234")},
        {QStringLiteral("U.S. Virgin Islands"), QStringLiteral("VI"), QStringLiteral("1"), QStringLiteral("(340) 642-1234")},
        {QStringLiteral("Uganda"), QStringLiteral("UG"), QStringLiteral("256"), QStringLiteral("712 345678")},
        {QStringLiteral("Ukraine"), QStringLiteral("UA"), QStringLiteral("380"), QStringLiteral("50 123 4567")},
        {QStringLiteral("United Arab Emirates"), QStringLiteral("AE"), QStringLiteral("971"), QStringLiteral("50 123 4567")},
        {QStringLiteral("United Kingdom"), QStringLiteral("GB"), QStringLiteral("44"), QStringLiteral("7400 123456")},
        {QStringLiteral("United States"), QStringLiteral("US"), QStringLiteral("1"), QStringLiteral("(201) 555-0123")},
        {QStringLiteral("Uruguay"), QStringLiteral("UY"), QStringLiteral("598"), QStringLiteral("94 231 234")},
        {QStringLiteral("Uzbekistan"), QStringLiteral("UZ"), QStringLiteral("998"), QStringLiteral("91 234 56 78")},
        {QStringLiteral("Vanuatu"), QStringLiteral("VU"), QStringLiteral("678"), QStringLiteral("591 2345")},
        {QStringLiteral("Vatican City"), QStringLiteral("VA"), QStringLiteral("39"), QStringLiteral("312 345 6789")},
        {QStringLiteral("Venezuela"), QStringLiteral("VE"), QStringLiteral("58"), QStringLiteral("412-1234567")},
        {QStringLiteral("Vietnam"), QStringLiteral("VN"), QStringLiteral("84"), QStringLiteral("91 234 56 78")},
        {QStringLiteral("Wallis & Futuna"), QStringLiteral("WF"), QStringLiteral("681"), QStringLiteral("82 12 34")},
        {QStringLiteral("Western Sahara"), QStringLiteral("EH"), QStringLiteral("212"), QStringLiteral("650-123456")},
        {QStringLiteral("Yemen"), QStringLiteral("YE"), QStringLiteral("967"), QStringLiteral("712 345 678")},
        {QStringLiteral("Zambia"), QStringLiteral("ZM"), QStringLiteral("260"), QStringLiteral("95 5123456")},
        {QStringLiteral("Zimbabwe"), QStringLiteral("ZW"), QStringLiteral("263"), QStringLiteral("71 234 5678")},
        {QStringLiteral("Åland Islands"), QStringLiteral("AX"), QStringLiteral("358"), QStringLiteral("41 2345678")},
    };
    // Code-point order puts accented letters after all plain ones: Côte d'Ivoire follows Czechia,
    // Réunion follows Rwanda, and the Åland Islands come last. A new row has to keep to this, and
    // if it shares its dial code with another row, its position can change what countryByDial
    // returns for codes that preferredByDial does not list.
    return table;
}

// Always returns a country, so callers need no empty case, but they cannot tell a real match from
// the fallback. MyCountry::known is the strict counterpart that reports an unknown code.
Country countryByIso(const QString &iso)
{
    // Case does not matter, but blanks do: "gb" finds the United Kingdom, while " gb" matches no
    // row and ends at the fallback. known trims its input first; this function does not.
    const QString wanted = iso.toUpper();
    for (const Country &country : countries())
        if (country.iso == wanted)
            return country;
    // An unknown code such as "ZZ" gets India. This is a second scan because the first one has to
    // reach the end before the code is known to be missing.
    for (const Country &country : countries())
        if (country.iso == QLatin1String("IN"))
            return country;
    // Reached only if the table had no row for India. first() needs a list that is not empty,
    // which the fixed table guarantees.
    return countries().first();
}

// Finds the country whose dial code the digits start with; whatever follows the code is ignored,
// so it works on a full number as well as on a half-typed one. The input must be digits only: with
// a leading plus no prefix equals a dial code and the result is empty. Empty input gives an empty
// result too.
std::optional<Country> countryByDial(const QString &digits)
{
    // Tries the longest prefix first, so a longer code would win over a shorter one that begins
    // it. For "12015550123" the prefixes "1201", "120" and "12" match no row, and "1" leads to the
    // United States. A dial code of more than four digits would never be found by this loop.
    for (int length = 4; length >= 1; --length) {
        // left() returns the whole string when it is shorter than asked, so without this check a
        // short input would be compared several times with the same text. For "44" the loop starts
        // its real work at length 2.
        if (digits.size() < length)
            continue;
        const QString code = digits.left(length);
        std::optional<Country> first;
        // For a code without a preference value() gives an empty string. No row has an empty ISO
        // code, so the comparison below never succeeds then and the first matching row is used.
        const QString preferred = preferredByDial().value(code);
        for (const Country &country : countries()) {
            if (country.dial != code)
                continue;
            // The preferred row may come after others with the same code, so the scan goes on past
            // the first match. For "7" Kazakhstan is noted in first, and then Russia is reached
            // and returned.
            if (country.iso == preferred)
                return country;
            if (!first)
                first = country;
        }
        // Returned only after the whole table was scanned without meeting a preferred row. This
        // covers codes that belong to a single country, such as "49" for Germany, and shared ones
        // without a preference. Shorter prefixes are no longer tried.
        if (first)
            return first;
    }
    return std::nullopt;
}

std::optional<Country> MyCountry::known(const std::optional<QString> &code)
{
    // A missing code becomes an empty string and is then refused by the length check, so it needs
    // no branch of its own. Trimming and capitals let " gb " find the United Kingdom.
    const QString iso = code.value_or(QString()).trimmed().toUpper();
    // Spares the scan for text that cannot be an ISO code of this table, whose codes all have two
    // letters. Two letters are not enough by themselves: "UK" passes here but matches no row,
    // because the table uses "GB".
    if (iso.size() != 2)
        return std::nullopt;
    for (const Country &country : countries())
        if (country.iso == iso)
            return country;
    return std::nullopt;
}

// Turns a region code into a country and always gives one. The parameter is taken by value because
// it is cleaned and translated in place.
Country MyCountry::fromRegion(QString region)
{
    // Codes withdrawn from ISO 3166, with the code of the country that took their place. The table
    // knows only current codes, so without this step a system that still reports "TP" would get
    // India instead of Timor-Leste. Each value has to be the code of a row in the table.
    static const QHash<QString, QString> retired{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    // Has to come before the lookup, because the keys of retired are in capitals: "zr" becomes
    // "ZR" and then "CD", which is Congo (Kinshasa).
    region = region.trimmed().toUpper();
    // The second argument is the default, so a code that is not retired passes through unchanged.
    region = retired.value(region, region);
    if (std::optional<Country> found = known(region))
        return *found;
    // Empty, malformed and unknown regions all end here, with India as the answer.
    return countryByIso(QStringLiteral("IN"));
}

// Takes the country from the region of the current locale: de_AT gives "AT" and so Austria. It
// tells what the language settings say, not where the device is. It needs no host and no wait, and
// through fromRegion it always yields a country.
Country MyCountry::fromLanguage()
{
    const QLocale locale; // the system's, unless the process set another
    // A locale without a particular territory is passed on as an empty region, which fromRegion
    // answers with India.
    const QString region = locale.territory() == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(locale.territory());
    return fromRegion(region);
}

// Chooses between up to three country codes. The parameters are in the order network, sim, zone,
// but they are tried in the order sim, network, zone. All three have the same type, so the
// compiler would not notice swapped arguments; a call has to follow the parameter order, as detect
// does.
std::optional<Country> MyCountry::pick(const std::optional<QString> &network, const std::optional<QString> &sim,
                                       const std::optional<QString> &zone)
{
    // A code that is present but unknown does not end the search: with sim "XX" and network "de"
    // the result is Germany. The time zone decides only when neither of the other two names a
    // country of the table.
    for (const std::optional<QString> &code : {sim, network, zone})
        if (std::optional<Country> found = known(code))
            return found;
    return std::nullopt;
}

// Asks the host side for the country once and remembers it. Failures do not reach the caller; they
// show as an empty result, the same as an answer without a usable code. A caller that needs a
// country in every case has to bring its own fallback, such as fromLanguage.
QCoro::Task<std::optional<Country>> MyCountry::detect()
{
    // A remembered country is returned without asking the host again, so a changed SIM or network
    // is noticed only after forget.
    if (g_detected)
        co_return g_detected;
    try {
        const QVariant answer = co_await HostChannel::invoke(QStringLiteral("quillmar/notifications"), QStringLiteral("country"));
        // An empty answer is not remembered, so a later call asks again.
        if (!answer.isValid() || answer.isNull())
            co_return std::nullopt;
        // An answer that is not a map converts to an empty one, and then all three codes are
        // missing and pick finds nothing.
        const QVariantMap map = answer.toMap();
        auto text = [&](const char *key) -> std::optional<QString> {
            const QVariant value = map.value(QLatin1String(key));
            // Accepts real strings only. Without this check toString would turn a number into text
            // and pass it on as a code. An absent key gives an invalid QVariant, which is refused
            // here in the same way.
            if (value.typeId() != QMetaType::QString)
                return std::nullopt;
            return value.toString();
        };
        const std::optional<QString> sim = text("sim");
        const std::optional<QString> network = text("network");
        const std::optional<QString> zone = text("zone");
        // The arguments follow pick's parameter order, not its order of preference. If no code is
        // known this stores an empty optional, which leaves the next call free to ask again.
        g_detected = pick(network, sim, zone);
    } catch (...) {
        // No bridge (the desktop) or a failing one: nothing is known.
    }
    // Also reached after an exception. g_detected is then whatever it was, which is empty unless
    // another detect filled it during the wait.
    co_return g_detected;
}

// Drops the remembered country, so that the next detect asks the host anew. Calling it with
// nothing remembered does no harm.
void MyCountry::forget()
{
    g_detected.reset();
}

} // namespace quillmar
