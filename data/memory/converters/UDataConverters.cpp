#include "data/memory/converters/UDataConverters.h"

#include "data/memory/converters/UConverterWriters.h"
#include "data/memory/converters/UNumberConverters.h"
#include "data/memory/converters/UNumberTextConverters.h"

namespace tolvane {

TDataConverter DataConverter(std::uint16_t source, std::uint16_t dest)
{
    if (TDataConverter converter = NumberConverter(source, dest))
        return converter;
    if (TDataConverter converter = ValueWriterConverter(source, dest))
        return converter;
    return NumberTextConverter(source, dest);
}

TDataConverter BackwardDataConverter(std::uint16_t source, std::uint16_t dest)
{
    return DataConverter(dest, source);
}

} // namespace tolvane
