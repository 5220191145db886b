#pragma once
#include <QHash>
#include <QLatin1String>
#include <QRegularExpression>
#include <QString>

#include <array>
#include <vector>

namespace tolvane {

// The answer of detection when a value fits no known date format.
inline constexpr QLatin1String CannotDetectFormat("Cannot Detect");

// Finds the date format of one value text. An ordered table pairs regular expressions with
// format names in the program's date-format language ("yyyy-mm-dd hh24:mi:ss", "dd mon yyyy",
// "Excel Date"); the first expression that the prepared value matches names its format, so the
// order settles ambiguities (05/06/2020 is month first, 13/06/2020 day first).
class TDateFormatDetector
{
public:
    TDateFormatDetector();

    // The format of the value, or CannotDetectFormat. The value is trimmed, upper-cased and
    // freed of one level of enclosing double and then single quotes before matching.
    QString Detect(const QString &value) const;

    // The table, in its order; the date-format parser derives its maps from it.
    int Count() const { return int(FEntries->size()); }
    const QString &Expression(int index) const { return FEntries->at(size_t(index)).Expression; }
    const QString &Format(int index) const { return FEntries->at(size_t(index)).Format; }
    const QRegularExpression &Regex(int index) const { return FEntries->at(size_t(index)).Regex; }

private:
    struct TEntry
    {
        QString Expression;
        QString Format;
        QRegularExpression Regex;
    };
    static const std::vector<TEntry> &SharedEntries();

    const std::vector<TEntry> *FEntries;
};

// Turns the local AM/PM designators and short month names of the program's format settings into
// English ones, so that values written in the local language can be parsed. The names are taken
// when the translator is created.
class TDateLocaleTranslator
{
public:
    TDateLocaleTranslator();

    // Comparisons are case-sensitive; only the first occurrence of a name is replaced.
    bool HasLocalAmPm(const QString &value) const;
    QString TranslateAmPm(const QString &value) const;
    bool HasLocalMonthName(const QString &value) const;
    QString TranslateMonthNames(const QString &value) const;
    // Local names become English ones, then the text is lower-cased and the first English month
    // name of each month becomes its number ("jun" becomes "6").
    QString MonthNameToNumber(const QString &value) const;

    // The month (1-12) that a whole name stands for, or 0. Names of the locale and English names
    // are taken in any case, with or without a closing point: the short names, the full names and
    // every start of a full name of at least three letters that no other month's full name
    // shares ("Okt", "Mär", "Sept", "January").
    int MonthNumber(const QString &name) const;
    // A whole AM/PM designator, in any case: the locale's or "AM", "PM", "A.M.", "P.M.". Sets
    // afternoon for the second kind; false for any other text.
    bool ReadMeridian(const QString &text, bool &afternoon) const;

    const std::array<QString, 2> &LocalAmPm() const { return FLocalAmPm; }
    const std::array<QString, 12> &LocalMonthNames() const { return FLocalMonthNames; }
    static constexpr std::array<QLatin1String, 12> EnglishMonthNames{
        QLatin1String("jan"), QLatin1String("feb"), QLatin1String("mar"), QLatin1String("apr"),
        QLatin1String("may"), QLatin1String("jun"), QLatin1String("jul"), QLatin1String("aug"),
        QLatin1String("sep"), QLatin1String("oct"), QLatin1String("nov"), QLatin1String("dec")};

    static constexpr std::array<QLatin1String, 12> EnglishFullMonthNames{
        QLatin1String("january"), QLatin1String("february"), QLatin1String("march"),
        QLatin1String("april"), QLatin1String("may"), QLatin1String("june"),
        QLatin1String("july"), QLatin1String("august"), QLatin1String("september"),
        QLatin1String("october"), QLatin1String("november"), QLatin1String("december")};

private:
    std::array<QString, 2> FLocalAmPm;
    std::array<QString, 12> FLocalMonthNames;
    // Upper-case name without a closing point → month; the locale's names are looked up first.
    QHash<QString, int> FLocalMonthNumbers;
    QHash<QString, int> FEnglishMonthNumbers;
};

} // namespace tolvane
