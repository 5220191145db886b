// How a column or procedure parameter that the driver describes by its SQL type, column size
// and decimal digits is held in the record store.
#include "data/access/providers/UODBCCommand.h"

#include "data/access/providers/UODBCClasses.h"
#include "data/memory/UFieldDesc.h"

#include <algorithm>
#include <limits>

namespace tolvane {

namespace {

// Sub types that only this provider uses.
constexpr std::uint16_t stLob = 100;
constexpr std::uint16_t stClob = 101;
constexpr std::uint16_t stDbClob = 102;
// Codes 2 and 3 get this sub type whichever data type ends up holding their values.
constexpr std::uint16_t stDecimal = 103;

// Tells DescribeFieldType which columns FieldsAsString must leave alone: these are text already
// and keep their reported length instead of the fixed 255.
bool IsCharacterSQLType(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case 1: case 12: case -1: case -8: case -9: case -10: case -95: case -96: case -97:
    case -99: case -350:
        return true;
    default:
        return false;
    }
}

} // namespace

// A size at or above the largest SQLINTEGER counts as no known length: 2147483646 is returned as
// it is, 2147483647 gives 0.
int TODBCCommand::GetBinaryLength(SQLULEN columnSize) const
{
    return columnSize < SQLULEN(std::numeric_limits<SQLINTEGER>::max()) ? int(columnSize) : 0;
}

// DescribeProcParams comes here when a catalog row has a NULL type number. No name is known at
// this level, so such a row ends the describing with an exception.
SQLSMALLINT TODBCCommand::GetSQLTypeByName(const QString &) const
{
    throw Exception(QStringLiteral("Data type is not supported"));
}

// Gives the sub type, which stays closer to the server's type than the data type does. A code
// added here also needs a case in DescribeFieldType, whose own switch otherwise refuses it;
// dtUnknown is what lets UnknownAsString take effect there.
std::uint16_t TODBCCommand::GetDataTypeBySQLType(SQLSMALLINT sqlType, bool isUnsigned) const
{
    switch (sqlType) {
    case 1: return 5;
    case 12: return dtString;
    case -1: return dtMemo;
    case -8: case -95: return 6;
    case -9: case -96: return dtWideString;
    case -10: case -97: return dtWideMemo;
    case 2: case 3: return stDecimal;
    case 4: return isUnsigned ? dtUInt32 : dtInt32;
    case 5: return isUnsigned ? dtUInt16 : dtInt16;
    case -6: return isUnsigned ? dtUInt8 : dtInt8;
    case -5: return isUnsigned ? dtUInt64 : dtInt64;
    case 7: return dtSingle;
    case 6: case 8: return dtFloat;
    case -360: return dtFMTBCD;
    case 9: case 91: return dtDate;
    case 10: case 92: return dtTime;
    case 11: case 93: return dtDateTime;
    case -7: return dtBoolean;
    case -2: return dtBytes;
    case -3: return dtVarBytes;
    case -4: return dtBlob;
    case -98: case -150: case -152: case -370: return stLob;
    case -99: return stClob;
    case -350: return stDbClob;
    case -11: return dtGuid;
    default: return dtUnknown;
    }
}

// Works in three steps that depend on their order: choose the data type, from a rule or from the
// SQL type; bring the sub type in line with a wide data type; then move longer values to the
// extended types. Raises for a type that neither a rule nor an option covers.
TODBCFieldType TODBCCommand::DescribeFieldType(SQLSMALLINT sqlType, SQLULEN columnSize,
                                               SQLSMALLINT decimalDigits, bool isUnsigned,
                                               const TODBCDescribeOptions &options) const
{
    TODBCFieldType field;
    field.SubDataType = GetDataTypeBySQLType(sqlType, isUnsigned);
    // May be null: then the command's own switches decide alone and text is not widened.
    const auto *connection = static_cast<const TODBCConnection *>(FConnection);
    // Each switch is on when the command or its connection sets it.
    bool enableBCD = FEnableBCD;
    bool enableFMTBCD = FEnableFMTBCD;
    bool useUnicode = false;
    if (connection) {
        enableBCD = enableBCD || connection->EnableBCD();
        enableFMTBCD = enableFMTBCD || connection->EnableFMTBCD();
        useUnicode = connection->UseUnicode();
    }

    // Capped while still unsigned, so that a huge size reported for an unlimited column cannot
    // turn negative in the signed length.
    std::int64_t length = static_cast<std::int64_t>(
        std::min<SQLULEN>(columnSize, std::numeric_limits<int>::max()));
    int digits = decimalDigits;
    // A rule's type is taken as it stands, past the numeric switches and the Unicode widening. The
    // steps after this branch still apply, so a rule's dtString of length 40 can become
    // dtExtString.
    if (options.RuleDataType != 0) {
        field.DataType = options.RuleDataType;
        field.Length = static_cast<int>(length);
        field.Scale = digits;
    } else {
        if (options.FieldsAsString && !IsCharacterSQLType(sqlType)) {
            // Only the local code changes. The sub type was set before, so an integer read as text
            // still has dtInt32 or dtUInt32 there.
            sqlType = 12;
            length = 255;
        } else if (field.SubDataType == dtUnknown && options.UnknownAsString) {
            // Without the switch an unknown type is refused below, not read as some text.
            sqlType = 12;
            length = 255;
        }
        // Taken after the length may have become 255, so replaced columns are measured by their
        // new length.
        const bool big = length > 4095;
        auto memoOrString = [&](std::uint16_t memo, std::uint16_t string) {
            // Length 0 means no usable limit, hence a memo. Otherwise 254 is a string, 255 to 4095
            // a string only with LongStrings, and 4096 a memo in either case.
            const bool memoType = length == 0 || (length > 254 && (!options.LongStrings || big));
            field.DataType = memoType ? memo : string;
            field.Length = static_cast<int>(length);
        };
        switch (sqlType) {
        case 1: case 12: memoOrString(dtMemo, dtString); break;
        case -8: case -9: case -95: case -96: memoOrString(dtWideMemo, dtWideString); break;
        case -1: case -99: field.DataType = dtMemo; field.Length = 0; break;
        case -10: case -97: case -350: field.DataType = dtWideMemo; field.Length = 0; break;
        case 2: case 3:
            // FMTBCD wins when both switches are on. Precision outside 1 to 32 becomes 32, and the
            // scale never exceeds it: 38 with 10 digits gives 32 and 10.
            if (enableFMTBCD) {
                field.DataType = dtFMTBCD;
                field.Length = length >= 1 && length <= 32 ? int(length) : 32;
                field.Scale = std::min(field.Length, digits);
            } else if (enableBCD) {
                field.DataType = dtBCD;
                field.Scale = digits < 5 ? digits : 4;
                // Keeps the digits before the point, at most 14, and adds the reduced scale: 18
                // with 6 digits gives 12 + 4 = 16, while 30 with 4 gives 4 + 14 = 18.
                field.Length = length - digits < 15 ? int(length + field.Scale - digits)
                                                    : field.Scale + 14;
            } else {
                field.DataType = dtFloat;
                field.Length = int(length);
                field.Scale = digits;
            }
            break;
        case 4: field.DataType = isUnsigned ? dtUInt32 : dtInt32; field.Length = int(length); break;
        case 5: field.DataType = isUnsigned ? dtUInt16 : dtInt16; field.Length = int(length); break;
        case -6: field.DataType = isUnsigned ? dtUInt8 : dtInt8; field.Length = int(length); break;
        case -5: field.DataType = dtInt64; field.Length = int(length); break;
        case -7: field.DataType = dtBoolean; field.Length = int(length); break;
        case 6: case 7: case 8:
            // Code 7 lands here too; only its sub type, dtSingle, still tells it from the others.
            field.DataType = dtFloat;
            field.Length = int(length);
            field.Scale = digits;
            break;
        case 9: case 91: field.DataType = dtDate; break;
        case 10: case 92: field.DataType = dtTime; break;
        case 11: case 93: field.DataType = dtDateTime; break;
        case -98: case -150: case -152: case -370: field.DataType = dtBlob; field.Length = 0; break;
        case -360:
            if (enableFMTBCD) {
                field.DataType = dtFMTBCD;
                if (length == 34 && digits == 0) {
                    field.Length = 32;
                    field.Scale = 8;
                } else if (length == 16 && digits == 0) {
                    field.Length = 24;
                    field.Scale = 8;
                } else {
                    field.Length = length >= 1 && length <= 32 ? int(length) : 32;
                    // With no digits reported the scale is 8, as in the two fixed cases above.
                    field.Scale = digits > 0 ? std::min(digits, field.Length) : 8;
                }
            } else {
                field.DataType = dtString;
                // Room for the value as text: size 16 gives 64, 34 gives 129, 35 gives 255.
                field.Length = length <= 16 ? 64 : length > 34 ? 255 : 129;
            }
            break;
        case -2: field.DataType = dtBytes; field.Length = int(length); break;
        case -3:
            field.DataType = length == 0 || big ? dtBlob : dtVarBytes;
            field.Length = int(length);
            break;
        case -4:
            field.DataType = length == 0 || big ? dtBlob : dtVarBytes;
            // Uses the uncapped column size, so an enormous one is stored as 0, not as the capped
            // maximum.
            field.Length = GetBinaryLength(columnSize);
            break;
        // The text form with braces: 32 hex digits, 4 hyphens and 2 braces.
        case -11: field.DataType = dtGuid; field.Length = 38; break;
        default:
            throw Exception(QStringLiteral("Data type is not supported"));
        }
        // Must come before the extended types are chosen, since these tests know only the plain
        // ones.
        if (useUnicode) {
            if (field.DataType == dtString)
                field.DataType = dtWideString;
            else if (field.DataType == 5)
                field.DataType = 6;
            else if (field.DataType == dtMemo)
                field.DataType = dtWideMemo;
        }
    }
    // GetSQLType looks at the sub type of a wide string: a code 1 column widened here gets sub
    // type 6 and is bound as -8, not -9.
    if (field.DataType == dtWideString || field.DataType == 6 || field.DataType == dtWideMemo) {
        if (field.SubDataType == dtString)
            field.SubDataType = dtWideString;
        else if (field.SubDataType == 5)
            field.SubDataType = 6;
        else if (field.SubDataType == dtMemo)
            field.SubDataType = dtWideMemo;
    }
    // Read from the sub type because code 1 columns get dtString or dtMemo as data type, which no
    // longer shows the fixed width.
    field.Fixed = field.SubDataType == 5 || field.SubDataType == 6;
    // A variable string of 31 stays dtString and one of 32 becomes dtExtString. Fixed-width
    // columns and flat buffers keep the plain types at any length.
    if (!options.FlatBuffers && !field.Fixed && field.Length >= 32) {
        if (field.DataType == dtString)
            field.DataType = dtExtString;
        else if (field.DataType == dtWideString)
            field.DataType = dtExtWideString;
        else if (field.DataType == dtVarBytes)
            field.DataType = dtExtVarBytes;
    }
    return field;
}

} // namespace tolvane
