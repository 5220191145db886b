#include "data/memory/converters/UDataConverters.h"

#include "data/memory/UFieldDesc.h"
#include "data/memory/converters/UBlobConverters.h"
#include "data/memory/converters/UByteConverters.h"
#include "data/memory/converters/UConverterWriters.h"
#include "data/memory/converters/UDateTimeConverters.h"
#include "data/memory/converters/UDecimalConverters.h"
#include "data/memory/converters/UNumberConverters.h"
#include "data/memory/converters/UNumberTextConverters.h"
#include "data/memory/converters/UTextConverters.h"
#include "data/memory/converters/UTextNumberConverters.h"
#include "data/memory/converters/UVariantConverters.h"

namespace tolvane {

TDataConverter DataConverter(std::uint16_t source, std::uint16_t dest)
{
    // The first family that converts the pair gives its routine; variants come last.
    using TFamily = TDataConverter (*)(std::uint16_t, std::uint16_t);
    static constexpr TFamily Families[] = {
        NumberConverter,     DecimalConverter,    ValueWriterConverter,
        NumberTextConverter, TextNumberConverter, DateTimeConverter,
        TextConverter,       ByteConverter,       BlobConverter,
    };
    for (const TFamily family : Families)
        if (TDataConverter converter = family(source, dest))
            return converter;
    return VariantConverter(source, dest);
}

TDataConverter BackwardDataConverter(std::uint16_t source, std::uint16_t dest)
{
    // Writing a currency field back into a BCD column reads it as the double it is: the
    // tolerance of the currency conversion serves only values read from the column.
    if (source == dtBCD && dest == dtCurrency)
        return DataConverter(dtFloat, dtBCD);
    return DataConverter(dest, source);
}

} // namespace tolvane
