/*
 * Converts between the type a cell stores and the types a caller reads or writes. A setter first
 * stores the converted value and then passes the value as given to the TCell setter of the same
 * name, so a conversion that raises stops it before either step. Types that do not fit are not
 * always refused: some setters store a fixed value instead. TStringCell and TTextValueCell parse
 * their text on reading, so text that does not fit the type asked for matters there and not when
 * it is written.
 */
#include "ui/grid/data/GrCellClasses.h"

#include "platform/UFormatSettings.h"

#include <cmath>
#include <limits>

namespace tolvane {

QString FloatCellText(double value)
{
    return FloatToStr(value);
}

QString DateTimeCellText(TDateTime value)
{
    return DateTimeToStr(value);
}

int RoundToInteger(double value)
{
    const double rounded = std::nearbyint(value); // the default rounding: halves to even
    // The negated test lets NaN, for which both comparisons are false, raise too. It comes after
    // rounding: 2147483647.4 passes, while 2147483647.5 becomes 2147483648 and raises.
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    return int(rounded);
}

// ---- boolean ----

QString TBooleanCell::GetAsString() const
{
    return BoolToStr(FValue);
}

void TBooleanCell::SetAsBoolean(bool value)
{
    FValue = value;
    TCell::SetAsBoolean(value);
}

void TBooleanCell::SetAsDateTime(TDateTime value)
{
    // Any date stores false, whatever its value.
    FValue = false;
    TCell::SetAsDateTime(value);
}

void TBooleanCell::SetAsFloat(double value)
{
    FValue = value != 0;
    TCell::SetAsFloat(value);
}

void TBooleanCell::SetAsInteger(int value)
{
    FValue = value != 0;
    TCell::SetAsInteger(value);
}

void TBooleanCell::SetAsString(const QString &value)
{
    // Only "1" and "true" in any letter case are true; other text, even these with blanks around
    // them, gives false without an error.
    FValue = value == QLatin1String("1") || value.toLower() == QLatin1String("true");
    TCell::SetAsString(value);
}

void TBooleanCell::Clear()
{
    FValue = false;
    TCell::Clear();
}

// ---- date-time ----

int TDateTimeCell::GetAsInteger() const
{
    // Dropping the fraction first makes 45000.75 the day 45000, where rounding alone would give
    // 45001. RoundToInteger then only guards the int range.
    return RoundToInteger(std::trunc(FValue));
}

QString TDateTimeCell::GetAsString() const
{
    return DateTimeCellText(FValue);
}

void TDateTimeCell::SetAsBoolean(bool value)
{
    // The flag does not reach FValue: true and false both store Date().
    FValue = Date();
    TCell::SetAsBoolean(value);
}

void TDateTimeCell::SetAsDateTime(TDateTime value)
{
    FValue = value;
    TCell::SetAsDateTime(value);
}

void TDateTimeCell::SetAsFloat(double value)
{
    FValue = value;
    TCell::SetAsFloat(value);
}

void TDateTimeCell::SetAsInteger(int value)
{
    FValue = value;
    TCell::SetAsInteger(value);
}

void TDateTimeCell::SetAsString(const QString &value)
{
    TDateTime parsed = 0;
    // Empty or unreadable text is stored as 0, and the reset drops whatever a failed parse left
    // behind. The base still gets the text as given.
    if (!value.isEmpty() && !TryStrToDateTime(value, parsed))
        parsed = 0;
    FValue = parsed;
    TCell::SetAsString(value);
}

void TDateTimeCell::Clear()
{
    FValue = 0;
    TCell::Clear();
}

// ---- float ----

int TFloatCell::GetAsInteger() const
{
    return RoundToInteger(FValue);
}

QString TFloatCell::GetAsString() const
{
    return FloatCellText(FValue);
}

void TFloatCell::SetAsBoolean(bool value)
{
    // Both flags store 0, where TIntegerCell stores 1 for true.
    FValue = 0;
    TCell::SetAsBoolean(value);
}

void TFloatCell::SetAsDateTime(TDateTime value)
{
    FValue = value;
    TCell::SetAsDateTime(value);
}

void TFloatCell::SetAsFloat(double value)
{
    FValue = value;
    TCell::SetAsFloat(value);
}

void TFloatCell::SetAsInteger(int value)
{
    FValue = value;
    TCell::SetAsInteger(value);
}

void TFloatCell::SetAsString(const QString &value)
{
    // Empty text goes to StrToFloat as it is, while TIntegerCell takes it as 0.
    FValue = StrToFloat(value);
    TCell::SetAsString(value);
}

void TFloatCell::Clear()
{
    FValue = 0;
    TCell::Clear();
}

// ---- integer ----

void TIntegerCell::SetAsBoolean(bool value)
{
    FValue = value ? 1 : 0;
    TCell::SetAsBoolean(value);
}

void TIntegerCell::SetAsDateTime(TDateTime value)
{
    // The date is not converted; any date stores 0.
    FValue = 0;
    TCell::SetAsDateTime(value);
}

void TIntegerCell::SetAsFloat(double value)
{
    // 2.5 stores 2 and 3.5 stores 4; a value beyond int raises before FValue changes.
    FValue = RoundToInteger(value);
    TCell::SetAsFloat(value);
}

void TIntegerCell::SetAsInteger(int value)
{
    FValue = value;
    TCell::SetAsInteger(value);
}

void TIntegerCell::SetAsString(const QString &value)
{
    FValue = value.isEmpty() ? 0 : StrToInt(value);
    TCell::SetAsString(value);
}

void TIntegerCell::Clear()
{
    FValue = 0;
    TCell::Clear();
}

// ---- string ----

bool TStringCell::GetAsBoolean() const
{
    return StrToBool(FValue);
}

TDateTime TStringCell::GetAsDateTime() const
{
    // Empty text counts as 0 here; other text is parsed again at each read.
    return FValue.isEmpty() ? 0 : StrToDateTime(FValue);
}

double TStringCell::GetAsFloat() const
{
    return StrToFloat(FValue);
}

int TStringCell::GetAsInteger() const
{
    return StrToInt(FValue);
}

void TStringCell::SetAsBoolean(bool value)
{
    FValue = BoolToStr(value);
    TCell::SetAsBoolean(value);
}

void TStringCell::SetAsDateTime(TDateTime value)
{
    FValue = DateTimeCellText(value);
    TCell::SetAsDateTime(value);
}

void TStringCell::SetAsFloat(double value)
{
    // Uses the same helper as TFloatCell::GetAsString, so both cells form a number's text alike.
    FValue = FloatCellText(value);
    TCell::SetAsFloat(value);
}

void TStringCell::SetAsInteger(int value)
{
    FValue = QString::number(value);
    TCell::SetAsInteger(value);
}

void TStringCell::SetAsString(const QString &value)
{
    FValue = value;
    TCell::SetAsString(value);
}

void TStringCell::Clear()
{
    FValue.clear();
    TCell::Clear();
}

// ---- running number ----

int TIncrementCell::GetAsInteger() const
{
    // The number is not stored but follows the current row of Cells(), so that row has to be right
    // before reading; row 0 gives 1.
    return Cells().CurrentRow() + 1;
}

// ---- cells with their value as text ----

bool TTextValueCell::GetAsBoolean() const
{
    // This getter and the next three parse GetAsString() at each call, so the text is their one
    // source.
    return StrToBool(GetAsString());
}

TDateTime TTextValueCell::GetAsDateTime() const
{
    // Empty text is not caught first, as TStringCell does, but goes to StrToDateTime.
    return StrToDateTime(GetAsString());
}

double TTextValueCell::GetAsFloat() const
{
    return StrToFloat(GetAsString());
}

int TTextValueCell::GetAsInteger() const
{
    return StrToInt(GetAsString());
}

void TTextValueCell::SetAsBoolean(bool value)
{
    // The text form goes through SetAsString, so storing stays in one place; the typed value then
    // goes to TCell as well.
    SetAsString(BoolToStr(value));
    TCell::SetAsBoolean(value);
}

void TTextValueCell::SetAsDateTime(TDateTime value)
{
    SetAsString(DateTimeCellText(value));
    TCell::SetAsDateTime(value);
}

void TTextValueCell::SetAsFloat(double value)
{
    SetAsString(FloatCellText(value));
    TCell::SetAsFloat(value);
}

void TTextValueCell::SetAsInteger(int value)
{
    SetAsString(QString::number(value));
    TCell::SetAsInteger(value);
}

} // namespace tolvane
