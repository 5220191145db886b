#pragma once
// The stand-in for the system's era names and years: the alternative calendar of a locale as
// the C library's locale data describes it (the era table of LC_TIME), such as the Japanese
// imperial eras or the years of the Republic of China. Most locales have none.
#include <QString>

#include <optional>

namespace tolvane {

struct TLocaleEra
{
    QString Name; // "令和"
    int Year = 0; // the year within the era: 6 for 2024 in the Japanese calendar
};

// The era of a date in the alternative calendar of a locale named as Qt names it ("ja_JP"):
// nothing when the locale has no such calendar, the system does not have the locale, or no
// era of it covers the date.
std::optional<TLocaleEra> LocaleEraOf(const QString &localeName, int year, int month, int day);

} // namespace tolvane
