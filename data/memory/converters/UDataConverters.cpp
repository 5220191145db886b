#include "data/memory/converters/UDataConverters.h"

#include "data/memory/converters/UNumberConverters.h"

namespace tolvane {

TDataConverter DataConverter(std::uint16_t source, std::uint16_t dest)
{
    return NumberConverter(source, dest);
}

TDataConverter BackwardDataConverter(std::uint16_t source, std::uint16_t dest)
{
    return DataConverter(dest, source);
}

} // namespace tolvane
