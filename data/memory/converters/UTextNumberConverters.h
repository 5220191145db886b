#pragma once
// Conversions of the four text codes into numbers, decimals and booleans (codes 7 to 20 and
// 26), with the program's number syntax and the regional decimal separator the data layer
// started with.
#include "data/memory/converters/UConverterManager.h"

#include <QString>
#include <cstdint>

namespace tolvane {

// The text a text code holds; a heap code's missing text reads as empty.
QString LoadText(std::uint16_t source, const void *buf);
// The same without the blanks and control characters around it.
QString LoadTrimmedText(std::uint16_t source, const void *buf);

// The routine of a pair of this family, or none.
TDataConverter TextNumberConverter(std::uint16_t source, std::uint16_t dest);

} // namespace tolvane
