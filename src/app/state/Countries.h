#pragma once
// The built-in table of countries with their dial codes and example mobile numbers, the
// lookups by ISO code and by the digits of an international number, and the guess of the
// user's own country.

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

struct Country {
    QString name;    // the English name shown and searched
    QString iso;     // two capital letters
    QString dial;    // the calling code, digits without "+"
    QString example; // a national mobile number with its grouping; may be empty

    // The two regional-indicator symbols of the ISO code.
    QString flag() const;

    bool operator==(const Country &) const = default;
};

// The 245 countries in display order.
const QList<Country> &countries();
// The row of `iso` (any case); India when there is none.
Country countryByIso(const QString &iso);
// The country of an international number's digits (after "+"): the longest of the first 4, 3,
// 2 or 1 digits that is a dial code; of several countries sharing it, the one the code stands
// for, else the first in the table.
std::optional<Country> countryByDial(const QString &digits);

class MyCountry {
public:
    // The platform locale's region (retired codes read as their successors); India when unknown.
    static Country fromLanguage();
    static Country fromRegion(QString region);
    // The country the phone host reports (SIM, network, then time zone), remembered for the
    // process once found; nothing where no host answers (the desktop).
    static QCoro::Task<std::optional<Country>> detect();
    static std::optional<Country> pick(const std::optional<QString> &network, const std::optional<QString> &sim,
                                       const std::optional<QString> &zone);
    // A two-letter code (trimmed, any case) looked up in the table.
    static std::optional<Country> known(const std::optional<QString> &code);
    // Drops the remembered detection (tests).
    static void forget();
};

} // namespace quillmar
