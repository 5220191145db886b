#pragma once
#include "platform/UCurrency.h"
#include "platform/UFormatSettings.h"

#include <QString>
#include <cstdint>

namespace tolvane {

constexpr int MaxBcdPrecision = 64; // digits of a TBcd
constexpr int MaxBcdScale = 63;     // digits after the decimal point
constexpr uint8_t BcdSignBit = 0x80;
constexpr uint8_t BcdScaleMask = 0x3F;

// An exact decimal number of up to 64 digits as the database layer stores it: the number of
// digits, a byte with the sign in its high bit and the number of digits after the decimal point
// in its low six bits, and the digits packed two per byte, the first digit in the high half of
// the first byte. A record of zeros (precision 0) reads as 0.
struct TBcd
{
    uint8_t Precision = 0;
    uint8_t SignSpecialPlaces = 0;
    uint8_t Fraction[32] = {};
};
static_assert(sizeof(TBcd) == 34, "the decimal record is stored byte for byte");

// A decimal value could not be read or converted; EBcdOverflowException when it does not fit.
class EBcdException : public Exception
{
public:
    explicit EBcdException(QString message);
};

class EBcdOverflowException : public EBcdException
{
public:
    explicit EBcdOverflowException(QString message);
};

// Texts: optional blanks around, an optional sign, digits with at most one decimal separator of
// the settings; no exponent. Leading zeros are dropped, trailing fraction digits are kept so
// that "1.50" has scale 2. More than 64 digits, or more than 63 after the point, fail.
bool TryStrToBcd(const QString &text, TBcd &value,
                 const TFormatSettings &settings = FormatSettings());
TBcd StrToBcd(const QString &text, const TFormatSettings &settings = FormatSettings());
// The shortest exact text: no leading zeros but one before the point, no trailing fraction
// zeros, "-" for negative values.
QString BcdToStr(const TBcd &value, const TFormatSettings &settings = FormatSettings());

// Doubles are taken with their 15 significant digits (the general text form); NaN, the
// infinities and values of more than 64 digits raise.
TBcd DoubleToBcd(double value);
double BcdToDouble(const TBcd &value);
// Currency keeps its four places.
TBcd CurrToBcd(Currency value);
// Digits beyond the fourth place are rounded, halves to even; out of range raises.
Currency BcdToCurr(const TBcd &value);
TBcd Int64ToBcd(int64_t value);
// The fraction is cut toward zero; out of range raises.
int64_t BcdToInt64(const TBcd &value);

// -1, 0 or 1 by value (the scale does not matter: 1.50 equals 1.5).
int BcdCompare(const TBcd &a, const TBcd &b);
// The value with the given precision and scale. Fraction digits beyond the scale are cut toward
// zero, integer digits beyond the room are lost; the answer is false when a non-zero digit was
// lost. A precision outside 1 to 64 or a scale above it (or above 63) raises.
bool NormalizeBcd(const TBcd &value, TBcd &result, int precision, int places);
// The digits needed at the value's scale: integer digits without leading zeros plus the scale.
int BcdPrecision(const TBcd &value);
// The number of digits after the decimal point.
int BcdScale(const TBcd &value);

} // namespace tolvane
