#pragma once
#include "platform/UObject.h"

#include <QChar>
#include <QLatin1String>
#include <QString>

namespace tolvane {

// The ways a numeric source text is written; the identifiers appear in the debug log.
enum TNumberFormat {
    nfUndefined = 0,  // not classified yet
    nfNethedland = 1, // decimal comma or trailing minus
    nfBoolean = 2,    // a yes/no word
    nfHex = 3,        // hexadecimal digits with at least one letter
    nfDollar = 4,     // after "$" or "US$"
    nfNumberInt = 5,  // NumberInt(...)
    nfNumberLong = 6, // NumberLong(...)
    nfNormal = 7,
};

// "nfHex"; empty for a value outside the enumeration.
const char *NumberFormatName(TNumberFormat format);

// The target for a parameter value that the program parses in its own locale; any other target
// prepares an SQL literal.
inline constexpr QLatin1String NumberTargetDB("DB");

// Sorts a numeric source text into a kind and converts it into a number text the database takes.
// Both work on the text without surrounding blanks and without one level of enclosing single and
// then double quotes, so a quoted or padded value is read like the bare one.
class TNumberFormatParser : public TObject
{
public:
    // Takes the decimal separator of the program's format settings.
    TNumberFormatParser();

    QChar DecimalSeparator() const { return FDecimalSeparator; }

    // One of the kinds after nfUndefined.
    TNumberFormat Classify(const QString &text) const;
    // Raises EConvertError for hexadecimal digits beyond 64 bits. The text for the target "DB"
    // is the SQL literal with the locale's decimal separator in place of its point: the two
    // always mean the same number.
    QString Convert(const QString &text, TNumberFormat format, const QString &target) const;

private:
    bool IsNethedland(const QString &text) const;
    // The number as an SQL literal, with a decimal point and no thousands separators.
    QString SqlNumber(const QString &text, TNumberFormat format) const;
    bool LocaleHasDecimalComma() const { return FDecimalSeparator == u','; }

    QChar FDecimalSeparator;
};

} // namespace tolvane
