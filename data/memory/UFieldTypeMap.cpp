#include "data/memory/UFieldTypeMap.h"

#include "data/memory/UDlAssert.h"
#include "data/memory/UFieldDesc.h"

namespace tolvane {

namespace {

// Forward: the field type of each data type code; -1 for codes that have none.
constexpr int ForwardTable[] = {
    ftUnknown,     ftString,     ftString,    ftWideString, ftWideString, -1,
    -1,            ftShortint,   ftSmallint,  ftInteger,    ftLargeint,   ftByte,
    ftWord,        ftLongWord,   ftLargeint,  ftSingle,     ftFloat,      ftExtended,
    ftCurrency,    ftBCD,        ftFMTBcd,    ftDate,       ftTime,       ftDateTime,
    ftTimeStamp,   ftTimeStampOffsetField, ftBoolean, ftBytes, ftVarBytes, ftVarBytes,
    ftBlob,        ftMemo,       ftWideMemo,  ftVariant,    ftADT,        ftReference,
    ftArray,       ftDataSet,    ftGuid,      ftCursor};
static_assert(std::size(ForwardTable) == 40);

// Reverse: the data type code of each field type ordinal; 0 for the types without one.
constexpr quint16 ReverseTable[FieldTypeCount] = {
    /* ftUnknown */ dtUnknown,      /* ftString */ dtString,        /* ftSmallint */ dtInt16,
    /* ftInteger */ dtInt32,        /* ftWord */ dtUInt16,          /* ftBoolean */ dtBoolean,
    /* ftFloat */ dtFloat,          /* ftCurrency */ dtCurrency,    /* ftBCD */ dtBCD,
    /* ftDate */ dtDate,            /* ftTime */ dtTime,            /* ftDateTime */ dtDateTime,
    /* ftBytes */ dtBytes,          /* ftVarBytes */ dtVarBytes,    /* ftAutoInc */ dtInt32,
    /* ftBlob */ dtBlob,            /* ftMemo */ dtMemo,            /* ftGraphic */ dtBlob,
    /* ftFmtMemo */ dtMemo,         /* ftParadoxOle */ dtUnknown,   /* ftDBaseOle */ dtUnknown,
    /* ftTypedBinary */ dtUnknown,  /* ftCursor */ dtCursor,        /* ftFixedChar */ dtString,
    /* ftWideString */ dtWideString, /* ftLargeint */ dtInt64,      /* ftADT */ dtObject,
    /* ftArray */ dtArray,          /* ftReference */ dtReference,  /* ftDataSet */ dtTable,
    /* ftOraBlob */ dtUnknown,      /* ftOraClob */ dtUnknown,      /* ftVariant */ dtVariant,
    /* ftInterface */ dtUnknown,    /* ftIDispatch */ dtUnknown,    /* ftGuid */ dtGuid,
    /* ftTimeStamp */ dtSQLTimeStamp, /* ftFMTBcd */ dtFMTBCD,      /* ftFixedWideChar */ dtWideString,
    /* ftWideMemo */ dtWideMemo,    /* ftOraTimeStamp */ dtUnknown, /* ftOraInterval */ dtUnknown,
    /* ftLongWord */ dtUInt32,      /* ftShortint */ dtInt8,        /* ftByte */ dtUInt8,
    /* ftExtended */ dtExtended,    /* ftConnection */ dtUnknown,   /* ftParams */ dtUnknown,
    /* ftStream */ dtUnknown,       /* ftTimeStampOffset */ dtSQLTimeStampOffset,
    /* ftObject */ dtUnknown,       /* ftSingle */ dtSingle};

bool IsPreferredSubType(quint16 subType)
{
    return subType == dtInt8 || subType == dtUInt8 || subType == dtUInt32 || subType == dtSingle;
}

} // namespace

int TFieldTypeMap::GetFieldType(quint16 dataType) const
{
    if (dataType >= std::size(ForwardTable) || ForwardTable[dataType] < 0)
        throw EAssertionFailed(QStringLiteral("Unknown data type"));
    return ForwardTable[dataType];
}

quint16 TFieldTypeMap::GetDataType(int fieldType, quint16 subType) const
{
    if (fieldType == ftTimeStampOffsetField)
        return dtSQLTimeStampOffset;
    if (fieldType < 0 || fieldType >= FieldTypeCount)
        return dtUnknown;
    const quint16 code = ReverseTable[fieldType];
    // The caller's preferred sub type wins for these columns, whatever its family: a float
    // column asked to hold unsigned 32-bit values holds them.
    if ((code == dtInt16 || code == dtInt64 || code == dtFloat) && IsPreferredSubType(subType))
        return subType;
    return code;
}

const TFieldTypeMap &TFieldTypeMap::Instance()
{
    static const TFieldTypeMap map;
    return map;
}

} // namespace tolvane
