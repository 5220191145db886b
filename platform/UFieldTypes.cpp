/*
 * Turns a field type's ordinal into its identifier through a constant table parallel to the
 * enumeration.
 */
#include "platform/UFieldTypes.h"

namespace tolvane {

const char *FieldTypeName(TFieldType type)
{
    // Position is the ordinal: ftString = 1 finds the second entry. Missing names at the end would
    // be null pointers.
    static constexpr const char *Names[FieldTypeCount] = {
        "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
        "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
        "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle",
        "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString", "ftLargeint", "ftADT",
        "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
        "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar",
        "ftWideMemo", "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint", "ftByte",
        "ftExtended", "ftConnection", "ftParams", "ftStream", "ftTimeStampOffset", "ftObject",
        "ftSingle"};
    const int index = static_cast<int>(type);
    // The enumeration's unsigned base rules out negative indexes, so one bound is enough: 51 gives
    // "ftSingle", 52 the empty text.
    return index < FieldTypeCount ? Names[index] : "";
}

} // namespace tolvane
