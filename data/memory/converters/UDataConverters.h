#pragma once
// The data converters: for a pair of data type codes, the routine that turns a value of the
// first into a value of the second, chosen by the families of the two codes.
#include "data/memory/converters/UConverterManager.h"

#include <cstdint>

namespace tolvane {

// The routine that converts a value of the source code into the destination code, or none
// while no conversion of that direction exists.
TDataConverter DataConverter(std::uint16_t source, std::uint16_t dest);
// The routine that writes a mapped field (of code dest) back into its column (of code source).
TDataConverter BackwardDataConverter(std::uint16_t source, std::uint16_t dest);

} // namespace tolvane
