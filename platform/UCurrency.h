#pragma once
#include "platform/UFormatSettings.h"

#include <QString>
#include <compare>
#include <cstdint>

namespace tolvane {

// A fixed-point amount with four decimal places, held as the amount times 10000.
struct Currency
{
    static constexpr int64_t Scale = 10000;

    int64_t Value = 0; // the amount times Scale

    static constexpr Currency FromScaled(int64_t scaled) { return Currency{scaled}; }
    friend constexpr auto operator<=>(Currency, Currency) = default;
};

// The largest and smallest amounts: +-922337203685477.5807.
constexpr Currency MaxCurrency = Currency::FromScaled(INT64_MAX);
constexpr Currency MinCurrency = Currency::FromScaled(INT64_MIN);

// Doubles are rounded to the nearest ten-thousandth, halves to the even neighbour, as the
// floating-point unit rounds; a value outside the range or NaN raises EConvertError.
Currency DoubleToCurr(double value);
bool TryDoubleToCurr(double value, Currency &result);
double CurrToDouble(Currency value);
Currency Int64ToCurr(int64_t value); // raises EConvertError beyond the range

// The shortest text: "-1.5", "3" (no trailing zeros), with the settings' decimal separator.
QString CurrToStr(Currency value, const TFormatSettings &settings = FormatSettings());
// Texts are read exactly as decimals with the float syntax of StrToFloat; digits beyond the
// fourth place are rounded, halves to even, like DoubleToCurr.
bool TryStrToCurr(const QString &text, Currency &value,
                  const TFormatSettings &settings = FormatSettings());
Currency StrToCurr(const QString &text, const TFormatSettings &settings = FormatSettings());

} // namespace tolvane
