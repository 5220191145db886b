#pragma once
// Conversions that read BLOBs and memos (codes 30 to 32) into numbers, booleans and dates (as
// raw images) and into text, and that write dates into BLOBs.
#include "data/memory/converters/UConverterManager.h"

#include <cstdint>

namespace tolvane {

// The routine of a pair of this family, or none.
TDataConverter BlobConverter(std::uint16_t source, std::uint16_t dest);

} // namespace tolvane
