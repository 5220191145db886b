#pragma once
// Conversions of numbers, decimals and booleans (codes 7 to 20 and 26) into the four text
// codes, in the regional number format the data layer started with.
#include "data/memory/converters/UConverterManager.h"

#include <cstdint>

namespace tolvane {

// The routine of a pair of this family, or none.
TDataConverter NumberTextConverter(std::uint16_t source, std::uint16_t dest);

} // namespace tolvane
