#pragma once
// Turns a routine that converts between codes given at run time into one routine per pair, as
// the registry keeps them: the pair is bound at compile time, over the source and destination
// codes of a family.
#include "data/memory/UFieldDesc.h"
#include "data/memory/converters/UConverterManager.h"

#include <array>
#include <cstdint>
#include <utility>

namespace tolvane {

// The families of codes the conversions are grouped by.
constexpr std::array<std::uint16_t, 4> TextCodes = {dtString, dtExtString, dtWideString,
                                                     dtExtWideString};
// The integers, floats, decimals and the boolean.
constexpr std::array<std::uint16_t, 15> NumericCodes = {
    dtInt8, dtInt16, dtInt32, dtInt64, dtUInt8, dtUInt16, dtUInt32, dtUInt64,
    dtSingle, dtFloat, dtExtended, dtCurrency, dtBCD, dtFMTBCD, dtBoolean};
constexpr std::array<std::uint16_t, 5> DateCodes = {dtDate, dtTime, dtDateTime, dtSQLTimeStamp,
                                                     dtSQLTimeStampOffset};
constexpr std::array<std::uint16_t, 3> ByteCodes = {dtBytes, dtVarBytes, dtExtVarBytes};
constexpr std::array<std::uint16_t, 3> BlobCodes = {dtBlob, dtMemo, dtWideMemo};
constexpr std::array<std::uint16_t, 1> GuidCodes = {dtGuid};

using TPairRoutine = ConverterStatus (*)(TConvertInfo &info, std::uint16_t source,
                                         std::uint16_t dest);

template <TPairRoutine Routine, const auto &Sources, const auto &Dests>
class TConverterTable
{
public:
    // The routine of the pair, or none when either code is not of the family.
    static TDataConverter Find(std::uint16_t source, std::uint16_t dest)
    {
        const int s = IndexOf(Sources, source), d = IndexOf(Dests, dest);
        if (s < 0 || d < 0)
            return nullptr;
        return Routines[size_t(s) * Dests.size() + size_t(d)];
    }

private:
    template <std::uint16_t Source, std::uint16_t Dest>
    static ConverterStatus Convert(TConvertInfo &info)
    {
        return Routine(info, Source, Dest);
    }

    template <size_t... I>
    static constexpr std::array<TDataConverter, sizeof...(I)> Make(std::index_sequence<I...>)
    {
        return {&Convert<Sources[I / Dests.size()], Dests[I % Dests.size()]>...};
    }

    template <class TCodes>
    static int IndexOf(const TCodes &codes, std::uint16_t code)
    {
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == code)
                return int(i);
        return -1;
    }

    static constexpr auto Routines =
        Make(std::make_index_sequence<Sources.size() * Dests.size()>());
};

} // namespace tolvane
