#pragma once
// Conversions among the integer, floating-point and boolean codes (7 to 18 and 26): range
// checks with clipping to the destination's bounds, truncation of fractions, rounding to the
// destination's precision.
#include "data/memory/converters/UConverterManager.h"

#include <cstdint>

namespace tolvane {

// The routine for a pair of distinct codes of these families, or none for any other pair.
TDataConverter NumberConverter(std::uint16_t source, std::uint16_t dest);

} // namespace tolvane
