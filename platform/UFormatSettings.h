#pragma once
#include "platform/UException.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <array>
#include <cstdint>

class QLocale;

namespace tolvane {

// How an amount of money is written: "$" stands for the currency text, "1" for the amount
// without sign, the rest as it stands. Indexed by CurrencyFormat and NegCurrFormat.
inline constexpr std::array<const char16_t *, 4> CurrencyFormatPatterns{u"$1", u"1$", u"$ 1",
                                                                        u"1 $"};
inline constexpr std::array<const char16_t *, 16> NegCurrFormatPatterns{
    u"($1)", u"-$1", u"$-1", u"$1-", u"(1$)", u"-1$",  u"1-$",  u"1$-",
    u"-1 $", u"-$ 1", u"1 $-", u"$ 1-", u"$ -1", u"1- $", u"($ 1)", u"(1 $)"};

// A text could not be turned into a number, date or other value, or a value is out of the
// range of its target.
class EConvertError : public Exception
{
public:
    explicit EConvertError(QString message);
};

// The regional formats that number and date texts follow. Date and time formats are written in
// the program's date-time format language (see FormatDateTime): "/" stands for the date
// separator and ":" for the time separator. Month names are indexed 0 (January) to 11, day names
// 0 (Sunday) to 6. A null separator character means "none".
struct TFormatSettings
{
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u',';
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames;
    std::array<QString, 7> LongDayNames;
    QString CurrencyString = QStringLiteral("$");
    // Where the currency text stands by a positive amount: an index of CurrencyFormatPatterns.
    int CurrencyFormat = 0;
    // How a negative amount is written: an index of NegCurrFormatPatterns.
    int NegCurrFormat = 0;
    int CurrencyDecimals = 2;
    // A two-digit year lies in the hundred years that start this many years before now.
    int TwoDigitYearCenturyWindow = 50;
    // The locale the settings were taken from, as Qt names it ("ja_JP"); empty for settings
    // made by hand. Its alternative calendar gives the era names and years of a date format.
    QString LocaleName;

    // The settings of a locale, with its formats translated into the format language. The C
    // locale has no national date form; it gets the ISO order "yyyy-mm-dd".
    static TFormatSettings FromLocale(const QLocale &locale);
    // The settings of a locale given by name ("de_DE").
    static TFormatSettings FromLocaleName(const QString &name);
};

// The process-wide settings: taken from the system locale on first use. Any thread may read
// them: they change only through TFormatSettingsOverride.
const TFormatSettings &FormatSettings();

// Replaces the process-wide settings while it lives and restores the previous ones when it
// ends. Meant for tests and for start-up: it has no lock, so it is for the main thread only
// (asserted), at a time when no other thread reads the settings.
class TFormatSettingsOverride
{
public:
    explicit TFormatSettingsOverride(const TFormatSettings &settings);
    ~TFormatSettingsOverride();
    TFormatSettingsOverride(const TFormatSettingsOverride &) = delete;
    TFormatSettingsOverride &operator=(const TFormatSettingsOverride &) = delete;

private:
    TFormatSettings FPrevious;
};

// Text to numbers and back, with the program's number syntax.
// Integers: optional blanks around, an optional sign, then decimal digits or hexadecimal digits
// after "$", "x" or "0x" (any case). Floats: optional blanks around, an optional sign, digits
// with at most one decimal separator of the settings, an optional exponent "E" with an optional
// sign; no thousand separators. A failed Try leaves the target unchanged.
bool TryStrToInt(const QString &text, int32_t &value);
bool TryStrToInt64(const QString &text, int64_t &value);
bool TryStrToFloat(const QString &text, double &value,
                   const TFormatSettings &settings = FormatSettings());
// Booleans: "True"/"False" in any case, else a number (non-zero is true).
bool TryStrToBool(const QString &text, bool &value,
                  const TFormatSettings &settings = FormatSettings());

// A decimal number text taken apart: optional blanks and control characters around, an
// optional sign, decimal digits with at most one decimal separator of the settings and, when
// allowed, an exponent "E" (any case) with an optional sign. Digits holds every digit, leading
// zeros included; the value is Digits / 10^FractionDigits * 10^Exponent.
struct TNumberText
{
    // Far beyond the range of every number type, yet small enough that sums of it and a
    // digit count cannot overflow.
    static constexpr int64_t MaxExponent = 1000000;
    bool Negative = false;
    QByteArray Digits;
    qsizetype FractionDigits = 0;
    int64_t Exponent = 0;
};
bool ScanNumberText(const QString &text, const TFormatSettings &settings, bool allowExponent,
                    TNumberText &result);

// "'text' is not a valid " + kind: the message of a text that does not convert. A CR or LF in
// the text shows as "\r" or "\n", so the message stays one line.
QString InvalidTextMessage(const QString &text, const char *kind);
// A text of a file quoted in a message or a log line: a value can be hundreds of megabytes,
// which no reader of a message wants and every copy of the message would hold again. So at most
// MaxShownChars characters are shown, then "... (" and the text's length in characters ")".
constexpr qsizetype MaxShownChars = 4096;
QString CutShown(const QString &text);
// The text cut as CutShown does, with CR and LF written as \r and \n: a value from a file
// quoted in a line of the run's log or of stderr must not start a line the program did not write.
QString ShowLineBreaks(const QString &text);

// As the Try forms; raise EConvertError naming the text.
int32_t StrToInt(const QString &text);
int64_t StrToInt64(const QString &text);
double StrToFloat(const QString &text, const TFormatSettings &settings = FormatSettings());
bool StrToBool(const QString &text, const TFormatSettings &settings = FormatSettings());

// The shortest form with 15 significant digits (or as many as given), with the settings'
// decimal separator; the exponent form ("1E20", "1.5E-7") when the decimal exponent is below -4
// or not below the digit count. NaN and the infinities are "NAN", "INF" and "-INF".
QString FloatToStr(double value, const TFormatSettings &settings = FormatSettings(),
                   int significantDigits = 15);
// "True" or "False".
QString BoolToStr(bool value);

} // namespace tolvane
