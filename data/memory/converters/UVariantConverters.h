#pragma once
// Conversions into and out of variants (code 33): a variant to numbers, booleans, dates, text,
// bytes and BLOBs through the variant's own conversions, and dates, text, bytes and BLOBs into
// a variant.
#include "data/memory/converters/UConverterManager.h"

#include <QByteArray>
#include <cstdint>

namespace tolvane {

class Variant;

// The bytes a variant holds as they lie in memory; csCannotConvert for a kind without any.
ConverterStatus VariantRawBytes(const Variant &value, QByteArray &bytes);

// The routine of a pair of this family, or none.
TDataConverter VariantConverter(std::uint16_t source, std::uint16_t dest);

} // namespace tolvane
