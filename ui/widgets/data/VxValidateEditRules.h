#pragma once
// The value of a validating edit without the widget: which characters each display format
// accepts, the clean value text and its limits, the conversions to and from numbers, and the
// text the edit shows for it.
#include "platform/UCurrency.h"
#include "platform/UVariant.h"
#include "ui/base/data/UColors.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace tolvane {

enum TVxValidateEditDisplayFormat {
    dfAlphabetic,
    dfAlphaNumeric,
    dfBinary,
    dfCheckChars,
    dfCurrency,
    dfCustom,
    dfFloat,
    dfFloatGeneral,
    dfHex,
    dfInteger,
    dfNonCheckChars,
    dfNone,
    dfOctal,
    dfPercent,
    dfScientific,
    dfYear,
    dfDecimal,
    dfIdentifier,
    dfFloatFixed
};

bool IsNumericFormat(TVxValidateEditDisplayFormat format);
// The formats whose zero may show as an empty box: the numeric ones but hex.
bool IsZeroBlankableFormat(TVxValidateEditDisplayFormat format);
bool IsFloatKindFormat(TVxValidateEditDisplayFormat format);
bool IsDecimalPlaceFormat(TVxValidateEditDisplayFormat format);
// Numbers sit at the right of the box, texts at the left.
bool IsRightAlignedFormat(TVxValidateEditDisplayFormat format);

// The regional settings the edit follows.
struct TVxValidateLocale
{
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QString CurrencyString = QStringLiteral("$");
    // Indexes of CurrencyFormatPatterns and NegCurrFormatPatterns (platform/UFormatSettings.h).
    int CurrencyFormat = 0;
    int NegCurrFormat = 0;
    int CurrencyDecimals = 2;
    // Two-digit years lie in the century that starts this many years before now.
    int TwoDigitYearCenturyWindow = 50;

    // The process's number and currency settings.
    static TVxValidateLocale Current();
};

// The checks of a value against two critical points and the colours of the font beyond them.
enum TVxValidateEditCriticalPointsCheck { cpNone, cpMinValue, cpMaxValue, cpBoth };

class TVxValidateEditCriticalPoints
{
public:
    TVxValidateEditCriticalPoints();

    TVxValidateEditCriticalPointsCheck CheckPoints() const { return FCheckPoints; }
    void SetCheckPoints(TVxValidateEditCriticalPointsCheck value);
    TColor ColorAbove() const { return FColorAbove; }
    void SetColorAbove(TColor value);
    TColor ColorBelow() const { return FColorBelow; }
    void SetColorBelow(TColor value);
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double value);
    double MinValue() const { return FMinValue; }
    void SetMinValue(double value);
    bool MaxValueIncluded() const { return FMaxValueIncluded; }
    void SetMaxValueIncluded(bool value);
    bool MinValueIncluded() const { return FMinValueIncluded; }
    void SetMinValueIncluded(bool value);
    // Sets the three values and the defaults they are stored against.
    void SetDefaults(TVxValidateEditCriticalPointsCheck checkPoints, TColor colorAbove,
                     TColor colorBelow);
    bool CheckPointsStored() const { return FCheckPoints != FDefCheckPoints; }
    bool ColorAboveStored() const { return FColorAbove != FDefColorAbove; }
    bool ColorBelowStored() const { return FColorBelow != FDefColorBelow; }
    // Copies the checks, colours and points; not the two Included flags.
    void Assign(const TVxValidateEditCriticalPoints &source);

    // Whether the value lies within the checked points.
    bool Passes(double value) const;
    // The font colour for the value: ColorAbove beyond the maximum, ColorBelow beyond the
    // minimum, else the standard colour.
    TColor ColorOf(double value, TColor standard) const;

    std::function<void()> OnChange;

private:
    template<class T>
    void Change(T &field, T value);
    bool Above(double value) const;
    bool Below(double value) const;

    TVxValidateEditCriticalPointsCheck FCheckPoints = cpNone;
    TColor FColorAbove = 0xFF0000;
    TColor FColorBelow = 0x0000FF;
    double FMaxValue = 0;
    double FMinValue = 0;
    bool FMaxValueIncluded = false;
    bool FMinValueIncluded = false;
    TVxValidateEditCriticalPointsCheck FDefCheckPoints = cpNone;
    TColor FDefColorAbove = 0xFF0000;
    TColor FDefColorBelow = 0x0000FF;
};

// The validating edit's events: a dfCustom key (key, text, position, accepted), the validity
// (valid), and the rounding of a value before it is shown (rounded, value).
using TVxCustomTextValidateEvent = std::function<void(QChar, const QString &, int, bool &)>;
using TVxCustomIsValidEvent = std::function<void(bool &)>;
using TVxCustomDecimalRoundingEvent = std::function<void(double &, double)>;

// The value of a validating edit: the clean value text (EditText) under a display format, its
// limits, its conversions and the decorated text on screen.
class TVxValidateValue
{
public:
    explicit TVxValidateValue(TVxValidateLocale locale = TVxValidateLocale::Current());

    const TVxValidateLocale &Locale() const { return FLocale; }

    TVxValidateEditDisplayFormat DisplayFormat() const { return FDisplayFormat; }
    // Recomputes the accepted characters, the decimals of money and the year's length, and
    // converts the value into the new format.
    void SetDisplayFormat(TVxValidateEditDisplayFormat value);
    // The characters the display format lets through; the check-character formats keep theirs.
    void RecalcCheckChars();
    const QString &CheckChars() const { return FCheckChars; }
    // Honoured only by the formats whose characters are the user's (check characters, non-check
    // characters, none); the value keeps only what the new set allows.
    void SetCheckChars(const QString &value);
    unsigned DecimalPlaces() const { return FDecimalPlaces; }
    // Kept only by the formats that show decimals.
    void SetDecimalPlaces(unsigned value);
    // The longest value text typed; 0 is none. The owner's, but for dfYear, which sets 4, and
    // leaving dfYear, which sets 0 again. Below four digits a year is not widened.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value) { FMaxLength = std::max(value, 0); }

    bool HasMaxValue() const { return FHasMaxValue; }
    void SetHasMaxValue(bool value);
    bool HasMinValue() const { return FHasMinValue; }
    void SetHasMinValue(bool value);
    double MaxValue() const { return FMaxValue; }
    // The minimum follows a maximum set below it.
    void SetMaxValue(double value);
    double MinValue() const { return FMinValue; }
    void SetMinValue(double value);

    bool ZeroEmpty() const { return FZeroEmpty; }
    void SetZeroEmpty(bool value);
    bool AllowEmpty() const { return FAllowEmpty; }
    void SetAllowEmpty(bool value) { FAllowEmpty = value; }
    bool TrimDecimals() const { return FTrimDecimals; }
    void SetTrimDecimals(bool value);
    const QString &DisplayPrefix() const { return FDisplayPrefix; }
    void SetDisplayPrefix(const QString &value) { FDisplayPrefix = value; }
    const QString &DisplaySuffix() const { return FDisplaySuffix; }
    void SetDisplaySuffix(const QString &value) { FDisplaySuffix = value; }

    const QString &EditText() const { return FEditText; }
    // Cleans the text of its decoration, keeps the characters the format accepts, widens a
    // year to four digits and brings a number within the limits.
    void SetEditText(const QString &value);
    // Takes the text as it is, as typing does.
    void SetRawEditText(const QString &value) { FEditText = value; }
    // The text without the prefix, the suffix and the currency text (in a number also where
    // its sign stands outside that text); origins, when given, receives where each character
    // of the clean text stands in the given text.
    QString Clean(const QString &text, QList<qsizetype> *origins = nullptr) const;

    // Whether the format accepts the key at the 1-based position in the text; a currency
    // format may turn "(" into "-". A selection lets a sign be typed again.
    bool IsValidChar(const QString &text, QChar &key, int position, bool hasSelection) const;
    // The characters of the text the format accepts, each checked against the text before it.
    QString MakeValid(const QString &text) const;
    // Judges a character (text before it, key, 1-based position); it may change the key.
    using TVxCharRule = std::function<bool(const QString &, QChar &, int)>;
    // The characters of the text the rule accepts, each checked against the text before it.
    static QString MakeValid(const QString &text, const TVxCharRule &isValidChar);

    int64_t AsInteger() const;
    void SetAsInteger(int64_t value);
    double AsFloat() const;
    void SetAsFloat(double value);
    Currency AsCurrency() const;
    void SetAsCurrency(Currency value);
    // The value as the format gives it; a text format answers the window text without its
    // prefix and suffix.
    Variant Value(const QString &windowText) const;
    // A null or empty variant clears the value when AllowEmpty is on; otherwise it raises the
    // variant's conversion error, as any variant the format cannot take.
    void SetValue(const Variant &value);

    // The text the edit shows for the value.
    QString DisplayText() const;

    // Decides the keys of dfCustom (key, text, position, accepted).
    TVxCustomTextValidateEvent OnCustomValidate;
    // Rounds a value before it is shown (rounded, value).
    TVxCustomDecimalRoundingEvent OnDecimalRounding;
    // Keeps the characters of a value text being set; unset, MakeValid does. The edit hands in
    // its own, so that the rule of an edit derived from it decides too.
    std::function<QString(const QString &)> OnMakeValid;
    // Runs after every setting of the value text (typing's raw text is no setting).
    std::function<void()> OnEditTextSet;

private:
    QString Kept(const QString &text) const;
    // Sets a number carried over from another format by its value: a whole-number format takes
    // its whole part, any other every digit of it.
    void SetCarriedValue(double value);
    // The value within the enabled limits.
    double Clamped(double value) const;
    int64_t ClampedInteger(int64_t value) const;
    Currency ClampedCurrency(Currency value) const;
    // A limit setter enforces only its own limit: a value the other limit refuses is left as
    // typed until the value text is set.
    void EnforceMaxValue();
    void EnforceMinValue();
    // Sets the value to the limit when the limit is on and the value lies beyond it.
    void EnforceLimit(bool on, bool beyond, double limit);
    QString FloatText(double value, bool scientificDefault) const;
    double Rounded() const;
    // Where the amount's decimal separator stands in a display text, -1 without one.
    qsizetype AmountSeparator(const QString &text) const;
    QString TrimmedDecimals(const QString &text) const;

    TVxValidateLocale FLocale;
    TVxValidateEditDisplayFormat FDisplayFormat = dfInteger;
    QString FCheckChars = QStringLiteral("01234567890");
    unsigned FDecimalPlaces = 0;
    int FMaxLength = 0;
    bool FHasMaxValue = false;
    bool FHasMinValue = false;
    double FMaxValue = 0;
    double FMinValue = 0;
    bool FZeroEmpty = false;
    bool FAllowEmpty = false;
    bool FTrimDecimals = false;
    QString FDisplayPrefix;
    QString FDisplaySuffix;
    QString FEditText;
    bool FEnforcingMinMaxValue = false;
};

// Number texts as the edit writes them, with the locale's separators.
// Fixed decimals ("%.*f"), with thousand separators when asked ("%.*n").
QString FormatFixed(double value, int decimals, bool thousands, const TVxValidateLocale &locale);
// The shortest form with up to the given significant digits (15 for 0) ("%.*g").
QString FormatGeneral(double value, int digits, const TVxValidateLocale &locale);
// A mantissa of the given significant digits (15 for 0) and an exponent of at least three
// digits: "1.50E+003" ("%.*e").
QString FormatScientific(double value, int digits, const TVxValidateLocale &locale);
// Money with thousand separators and the currency text placed as the locale says ("%.*m").
QString FormatMoney(double value, int decimals, const TVxValidateLocale &locale);

} // namespace tolvane
