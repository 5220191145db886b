#pragma once
#include <QRegularExpression>
#include <QStringView>
#include <QVarLengthArray>
#include <QString>

#include <optional>
#include <vector>

namespace tolvane {

class TDateLocaleTranslator;

// The parts of a format in the program's date-format language.
enum TDateElementKind {
    dkLiteral,           // a character that stands for itself
    dkYear,              // yyyy
    dkShortYear,         // yy: a year of 2000 to 2099
    dkMonth,             // mm
    dkMonthName,         // mon: a month name, short or full, of the locale or English
    dkDay,               // dd
    dkDayName,           // dy: a weekday name, which only repeats what the date says
    dkHour,              // hh24
    dkHour12,            // hh: an hour of 1 to 12 with an AM/PM designator
    dkMinute,            // mi
    dkSecond,            // ss
    dkFraction,          // f to ffffffffffff: fractions of seconds, Digits of them
    dkOffset,            // TZR: a time-zone offset
    dkZoneName,          // GMT, UTC or Z: Text is the name
    dkDateTimeSeparator, // the ISO "T" between date and time
    dkMeridian,          // AM: an AM/PM designator
};

struct TDateElement
{
    TDateElementKind Kind = dkLiteral;
    QString Text;   // the character of a literal, the name of a zone
    int Digits = 0; // the number of fraction digits
    int Groups = 0; // the groups of the expression that read the element
};

// A value as its format reads it. Parts the format lacks keep their defaults (1900-01-01
// 00:00:00); an AM/PM designator is already applied to the hour.
struct TDateReading
{
    int Year = 1900, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    // The fraction digits as written, padded with zeros to the number the format names.
    QString Fraction;
    // The parts form a date and time that exists: a month name or designator that is one,
    // a day that the month has, an hour of the clock the format uses.
    bool Real = false;
};

// One format of the detector's table taken apart: its elements in order and the groups of its
// expression that read each of them. Built once, when the date-format parser is set up; reading
// a value then costs one match of the compiled expression.
class TDatePattern
{
public:
    // The elements of the format must account for every group of the expression; a pattern
    // whose do not reads nothing (IsUsable is false).
    TDatePattern(const QString &format, const QRegularExpression &expression);
    // The value inside an ISODate("...") wrapper: an ISO date with optional time, seconds,
    // fraction (up to three digits) and zone, read as "yyyy-mm-ddThh24:mi:ss.fffTZR".
    static TDatePattern IsoDate();

    const QString &Format() const { return FFormat; }
    const std::vector<TDateElement> &Elements() const { return FElements; }
    bool IsUsable() const { return FUsable; }
    // Values of the format are read without matching the expression where they have its plain
    // shape: numbers between separators, as in yyyy-mm-dd or dd.mm.yyyy hh24:mi:ss.
    bool ReadsDirectly() const { return FDirect; }

    // The reading of a value prepared as detection prepares it (trimmed, unquoted, upper case),
    // or nothing when the expression does not match it.
    std::optional<TDateReading> Read(const QString &value,
                                     const TDateLocaleTranslator &translator) const;

    // The elements of a format, without their groups.
    static std::vector<TDateElement> ElementsOf(const QString &format);

private:
    // The texts of the expression's groups, in the order of their numbers.
    using TGroupViews = QVarLengthArray<QStringView, 16>;

    // Reads a value of a plain format (numbers between separators) without the expression: the
    // texts its groups would capture. False where the value is not of that plain shape, and
    // the expression decides.
    bool ReadDirect(QStringView text, TGroupViews &groups) const;
    std::optional<TDateReading> Interpret(const TGroupViews &groups,
                                          const TDateLocaleTranslator &translator) const;

    QString FFormat;
    QRegularExpression FExpression;
    std::vector<TDateElement> FElements;
    bool FUsable = false;
    bool FWrapped = false; // the value sits in an ISODate("...") wrapper
    bool FDirect = false;  // the format is plain: ReadDirect reads its values
};

} // namespace tolvane
