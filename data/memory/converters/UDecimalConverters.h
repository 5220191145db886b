#pragma once
// Conversions into and out of the two decimal codes: BCD (19, the value times 10000 in 64
// bits) and FMTBCD (20, the decimal record of up to 64 digits), with the rules that fit a
// value to the destination's precision and scale.
#include "data/memory/converters/UConverterManager.h"

#include "platform/UBcd.h"

#include <QtGlobal>
#include <cstdint>

namespace tolvane {

// Stores a BCD value (times 10000) after checking it against the destination scale (0 to 3):
// digits below the scale give csInvalidScale and, with clipping, are cut.
ConverterStatus StoreScaledBcd(void *dest, int precision, bool allowClip, int scale,
                               qint64 value);
// Fits a decimal to the destination precision and scale (either above 0 turns the check on):
// csInvalidScale for fraction digits beyond the scale, csValueOutOfRange for more digits than
// the precision. result receives the value to store; without clipping a problem stores none.
ConverterStatus FitFmtBcd(const TBcd &value, int precision, int scale, bool allowClip,
                          TBcd &result);

// The routine of a pair of this family, or none.
TDataConverter DecimalConverter(std::uint16_t source, std::uint16_t dest);

} // namespace tolvane
