#pragma once
// Conversions among the integer, floating-point and boolean codes (7 to 18 and 26): range
// checks with clipping to the destination's bounds, truncation of fractions, rounding to the
// destination's precision.
#include "data/memory/converters/UConverterManager.h"

#include <QtGlobal>
#include <cstdint>

namespace tolvane {

// Stores an integer into an integer code when it lies in the code's range; one beyond it is
// clipped to the nearer bound when clipping is allowed (csValueOutOfRange either way).
ConverterStatus StoreIntegerInRange(TConvertInfo &info, std::uint16_t dest, qint64 value);
// Stores a number into a floating-point code, rounded to its precision.
void StoreFloat(std::uint16_t dest, void *buf, long double value);
// Wide enough for every value of the signed and unsigned 64-bit codes.
using TWideInt = __int128;
// The value of an integer code.
TWideInt LoadInteger(std::uint16_t source, const void *buf);
// The value of a floating-point code.
long double LoadFloat(std::uint16_t source, const void *buf);

// The routine for a pair of distinct codes of these families, or none for any other pair.
TDataConverter NumberConverter(std::uint16_t source, std::uint16_t dest);

} // namespace tolvane
