// The buffers a CLI parameter is bound to, and the conversion of its values into and out of
// the C representations of the driver.
#include "data/access/providers/UODBCCommand.h"

#include "data/memory/UBlob.h"
#include "data/memory/UData.h"
#include "data/memory/UDataValues.h"
#include "data/memory/UFieldDesc.h"
#include "platform/UBcd.h"
#include "platform/UCurrency.h"
#include "platform/UDateTime.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tolvane {

const TFormatSettings &CliDecimalSettings()
{
    // Built once, at the first call, as a copy of the settings then in force. Later changes to the
    // general settings do not reach it, and the copy leaves those settings untouched.
    static const TFormatSettings settings = [] {
        TFormatSettings s = FormatSettings();
        s.DecimalSeparator = u'.';
        s.ThousandSeparator = u',';
        return s;
    }();
    return settings;
}

namespace {

// These types are handled as UTF-16 throughout: two bytes a unit in the buffer and a two-byte
// terminator. NeededItemSize and the wide branches of WriteValue and ReadValue must list the same
// types, or sizes and contents disagree.
bool IsWideType(std::uint16_t dataType)
{
    return dataType == dtWideString || dataType == dtExtWideString || dataType == 6;
}

bool IsBytesType(std::uint16_t dataType)
{
    return dataType == dtBytes || dataType == dtVarBytes || dataType == dtExtVarBytes;
}

// A range test that leans on the order of the type constants: whatever is numbered between dtBlob
// and dtWideMemo counts as a BLOB here.
bool IsBlobType(std::uint16_t dataType)
{
    return dataType >= dtBlob && dataType <= dtWideMemo;
}

// A byte array is taken as it is; any other value goes through its narrow text.
QByteArray ValueBytes(const Variant &value)
{
    return value.IsByteArray() ? value.Bytes() : value.AsAnsiString();
}

// Texts and bytes are counted in the units of the C buffer: bytes, or UTF-16 units.
qsizetype ValueLength(std::uint16_t dataType, const Variant &value)
{
    // A value that is not there needs no room, so a NULL row never enlarges the item size.
    if (value.IsEmpty() || value.IsNull())
        return 0;
    if (IsWideType(dataType))
        return value.AsString().size();
    if (IsBytesType(dataType))
        return ValueBytes(value).size();
    return value.AsAnsiString().size();
}

QByteArray WideBytes(const QString &text)
{
    // The length is in bytes, two for each UTF-16 unit, and leaves out the terminator. The bytes
    // are copied, so the result outlives the text.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// The content of a BLOB in the C form its data type is bound as.
QByteArray BlobBytes(std::uint16_t dataType, TBlob &blob)
{
    // Expects the type CliDataType gives, not the declared one: a dtBlob with a text subtype
    // arrives here as dtMemo or dtWideMemo and is converted as text.
    switch (dataType) {
    case dtBlob: return blob.GetAsBytes();
    case dtWideMemo: return WideBytes(blob.GetAsWideString());
    default: return blob.GetAsAnsiString();
    }
}

// Copies bytes instead of assigning through a cast pointer, because an area inside the character
// buffer need not be aligned for T.
template <typename T>
void Put(char *area, T value)
{
    std::memcpy(area, &value, sizeof(T));
}

template <typename T>
T Get(const char *area)
{
    T value;
    std::memcpy(&value, area, sizeof(T));
    return value;
}

} // namespace

TODBCParamDesc::~TODBCParamDesc() = default;

// An item size of -1 marks that there is no buffer: AllocBuffers then makes one for any positive
// size, and ReadValues returns at once.
void TODBCParamDesc::FreeBuffer()
{
    FBuffer.clear();
    FBuffer.shrink_to_fit();
    FIndicators.clear();
    FIndicators.shrink_to_fit();
    FItemSize = -1;
    FRows = 0;
}

// Layout and item size depend on the type. AllocBuffers keeps a buffer that is large enough, so
// without this release a new type would inherit the old item size. The comparison comes before the
// base call, while the field still holds the old type.
void TODBCParamDesc::SetDataType(std::uint16_t dataType)
{
    if (dataType != FDataType)
        FreeBuffer();
    TParamDesc::SetDataType(dataType);
}

// Direction decides the room as well: an input BLOB needs one unit, while one that comes back
// needs space for its whole content.
void TODBCParamDesc::SetParamType(TParamDirection direction)
{
    if (direction != FParamType)
        FreeBuffer();
    TParamDesc::SetParamType(direction);
}


void TODBCParamDesc::RaiseTooLong(qsizetype length) const
{
    throw EDataMappingError(QStringLiteral("Value of parameter \"%1\" is %2 long, but the "
                                           "parameter's size is %3")
                                .arg(FName)
                                .arg(length)
                                .arg(FSize));
}

// Always throws. Callers rely on that and carry on after the call as if the value were good.
void TODBCParamDesc::RaiseMapping(const QString &reason, const QString &value) const
{
    throw EDataMappingError(
        QStringLiteral("%1: %2 (parameter \"%3\")").arg(reason, value, FName));
}

// Bytes one row takes in the buffer, terminator included, or -1 for an unknown type. All rows
// share one size, so the longest value decides. A wide string declared as 10 with a longest value
// of 4 gives 2 * 10 + 2 = 22; an undeclared narrow output with maxStringSize 4000 gives 4001.
int TODBCParamDesc::NeededItemSize(int rows, int offset, int maxStringSize) const
{
    switch (FDataType) {
    case dtUnknown:
        return -1;
    case dtString:
    case dtExtString:
    case 5:
    case dtWideString:
    case dtExtWideString:
    case 6:
    case dtBytes:
    case dtVarBytes:
    case dtExtVarBytes: {
        // An input value sets the size; a declared size is a limit that is never cut to.
        qsizetype longest = 0;
        // Values of pure outputs and results are not measured, since they are not what is sent.
        if (FParamType != pdOutput && FParamType != pdResult)
            for (int r = 0; r < rows; ++r)
                longest = std::max(longest, ValueLength(FDataType, GetItemValue(offset + r)));
        if (FSize > 0 && longest > FSize)
            RaiseTooLong(longest);
        qsizetype size = std::max<qsizetype>(FSize, longest);
        if (FSize <= 0 && FParamType != pdInput && FParamType != pdUnknown)
            size = std::max<qsizetype>(size, maxStringSize); // room for what comes back
        // Keeps the int results below from overflowing: the largest size let through is
        // 1073741821, and twice that plus 2 is 2147483644. Narrow types obey the same limit.
        if (size > std::numeric_limits<int>::max() / 2 - 2)
            RaiseTooLong(longest);
        // The extra unit is the terminator. Byte values get the spare byte too, which the write's
        // check that the length is below the item size counts on.
        return IsWideType(FDataType) ? int(2 * size + 2) : int(size + 1);
    }
    case dtInt8:
    case dtUInt8:
        return 1;
    case dtInt16:
    case dtUInt16:
    case dtBoolean:
        return 2;
    case dtInt32:
    case dtUInt32:
        return 4;
    case dtInt64:
    case dtUInt64:
    // A single is bound as a double, like the other types of this group, so it needs 8 bytes and
    // not 4.
    case dtSingle:
    case dtFloat:
    case dtCurrency:
        return 8;
    // Decimals travel as text, for which a fixed room is kept instead of measuring each value.
    case dtBCD:
    case dtFMTBCD:
        return 255;
    // Three 16-bit fields: year, month, day or hour, minute, second.
    case dtDate:
    case dtTime:
        return 6;
    // Six 16-bit fields fill the first 12 bytes and a 32-bit fraction the last 4.
    case dtDateTime:
    case dtSQLTimeStamp:
        return 16;
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
        const std::uint16_t cliDataType = CliDataType(rows, offset);
        const int unit = cliDataType == dtWideMemo ? 2 : 1;
        if (FParamType == pdInput || FParamType == pdUnknown)
            return unit; // sent at execution
        // A value that comes back lands in a buffer and then in the BLOB the caller gave.
        qsizetype size = static_cast<qsizetype>(FSize > 0 ? FSize : 4000) * unit;
        for (int r = 0; r < rows; ++r) {
            const Variant value = GetItemValue(offset + r);
            // Each row must already hold a BLOB object, because ReadBlobs fills that object and
            // does not make one. An empty or NULL item therefore raises here, before anything is
            // executed.
            auto *blob = dynamic_cast<TBlob *>(TSharedObject::FromVariant(value));
            if (!blob)
                throw Exception(QStringLiteral("Cannot convert type"));
            // The current content goes out in the same buffer, so it may widen it. With no
            // declared size a wide BLOB starts at 8000 bytes; a content of 5000 units raises that
            // to 10000, and 10002 is returned.
            if (FParamType == pdInputOutput)
                size = std::max(size, BlobBytes(cliDataType, *blob).size());
        }
        if (size > std::numeric_limits<int>::max() / 2)
            RaiseTooLong(size);
        return int(size + unit);
    }
    case dtGuid:
        return 39; // 38 characters and the terminating zero
    default:
        throw Exception(QStringLiteral("Data type is not supported"));
    }
}

// Call after NeededItemSize and before WriteValues. Indicators are made even when there is no
// value buffer, so a parameter of unknown type can still be sent as NULL.
void TODBCParamDesc::AllocBuffers(int rows, int itemSize)
{
    rows = std::max(rows, 1);
    // Rows start as NULL, so one that nothing has written to does not read as a value.
    if (static_cast<int>(FIndicators.size()) < rows)
        FIndicators.assign(rows, SQL_NULL_DATA);
    if (FDataType == dtUnknown || itemSize <= 0)
        return;
    // A buffer is kept only if both measures suffice. It is not shrunk for smaller values, which
    // spares a new allocation at each execution.
    if (FItemSize >= itemSize && FRows >= rows)
        return;
    // Made again for the larger rows or items; the driver sees the new place at the next bind.
    const int size = std::max(itemSize, FItemSize);
    // The whole buffer is zeroed, so values written earlier are gone and must be written again.
    FBuffer.assign(static_cast<size_t>(size) * rows, 0);
    FItemSize = size;
    FRows = rows;
}

// Fills rows 0 to rows - 1 from the items starting at offset, and gathers over all of them what
// the bind must know: the decimal sizes and whether any row is sent at execution. The buffers must
// have been made for the same rows first.
TODBCParamDesc::TWriteResult TODBCParamDesc::WriteValues(int rows, int offset,
                                                         bool allowEmptyStrings,
                                                         bool longDataAtExec)
{
    TWriteResult result;
    // Cleared first, so that a write that raises does not leave the flag of an earlier call.
    FSentAtExecution = false;
    const std::uint16_t cliDataType = CliDataType(rows, offset);
    for (int r = 0; r < rows; ++r)
        WriteValue(r, GetItemValue(offset + r), cliDataType, allowEmptyStrings, longDataAtExec,
                   result);
    FSentAtExecution = result.HasLongData;
    return result;
}

// Writes narrow text with its terminator. The indicator holds the length without it: "12.5" stores
// five bytes and reports 4.
void TODBCParamDesc::WriteText(int row, const QByteArray &bytes)
{
    // The item size was made from these values: a value that does not fit is a broken
    // invariant, never cut.
    Q_ASSERT(bytes.size() < FItemSize);
    char *area = FBuffer.data() + static_cast<size_t>(row) * FItemSize;
    std::memcpy(area, bytes.constData(), bytes.size());
    area[bytes.size()] = 0;
    FIndicators[row] = bytes.size();
}

void TODBCParamDesc::WriteValue(int row, const Variant &value, std::uint16_t cliDataType,
                                bool allowEmptyStrings, bool longDataAtExec,
                                TWriteResult &result)
{
    // WriteText sets this same element, so the branches that call it must return and not reach the
    // end of the method, where the indicator becomes 0.
    SQLLEN &indicator = FIndicators[row];
    if (IsBlobType(FDataType)) {
        TSharedObject *object = TSharedObject::FromVariant(value);
        auto *blob = dynamic_cast<TBlob *>(object);
        if (object && !blob)
            throw Exception(QStringLiteral("Cannot convert type"));
        // A BLOB that holds no value goes as NULL; an empty text or BLOB is a value.
        const bool isNull = blob ? blob->IsNull() : value.IsEmpty() || value.IsNull();
        const bool empty = isNull || (blob ? blob->GetSize() == 0 : ValueBytes(value).isEmpty());
        if (isNull || (empty && !allowEmptyStrings)) {
            indicator = SQL_NULL_DATA;
            return;
        }
        if (empty) {
            // Nothing to send at execution: the empty value goes in the buffer.
            std::memset(FBuffer.data() + static_cast<size_t>(row) * FItemSize, 0, FItemSize);
            indicator = 0;
            return;
        }
        // The content is written without a terminator; its length in the indicator marks the end.
        if (!longDataAtExec) {
            // An input-output BLOB: its content goes in the buffer the answer comes back in.
            if (!blob)
                throw Exception(QStringLiteral("Cannot convert type"));
            const QByteArray bytes = BlobBytes(cliDataType, *blob);
            Q_ASSERT(bytes.size() < FItemSize);
            std::memcpy(FBuffer.data() + static_cast<size_t>(row) * FItemSize, bytes.constData(),
                        bytes.size());
            indicator = bytes.size();
            return;
        }
        // Tells the driver to ask for the content while the statement runs; LongData then supplies
        // it. Nothing of the value is put in the buffer.
        indicator = SQL_DATA_AT_EXEC;
        result.HasLongData = true;
        return;
    }
    // With allowEmptyStrings off, an empty string is sent as NULL. Only string values are tested,
    // so an empty byte array stays a value.
    if (value.IsEmpty() || value.IsNull() ||
        (!allowEmptyStrings && value.IsStr() && value.AsString().isEmpty())) {
        indicator = SQL_NULL_DATA;
        return;
    }
    // Without a buffer the item size is -1; clamping it keeps the offset from going negative
    // before the switch rejects the type.
    char *area = FBuffer.data() + static_cast<size_t>(row) * std::max(FItemSize, 0);
    // Checks the range before the narrowing cast, which would otherwise wrap silently: 300 for a
    // dtUInt8 raises instead of being stored as 44.
    auto checkedInteger = [&](std::int64_t low, std::int64_t high) {
        std::int64_t number = 0;
        try {
            number = value.AsInt64();
        } catch (const EVariantError &) {
            RaiseMapping(QStringLiteral("Value cannot be converted"), VarToStr(value));
        }
        if (number < low || number > high)
            RaiseMapping(QStringLiteral("Value is out of range"), VarToStr(value));
        return number;
    };
    try {
        switch (FDataType) {
        case dtString:
        case dtExtString:
        case 5: {
            QByteArray bytes = value.AsAnsiString();
            // Collapsed in place. The item was sized from the text before collapsing, so the
            // shorter result fits.
            if (FConvertEOL) {
                const qsizetype n = CollapseLineBreaksA(bytes.constData(), bytes.size(),
                                                        bytes.data(), bytes.size());
                bytes.truncate(n);
            }
            WriteText(row, bytes);
            return;
        }
        case dtWideString:
        case dtExtWideString:
        case 6: {
            QString text = value.AsString();
            if (FConvertEOL) {
                auto *units = reinterpret_cast<char16_t *>(text.data());
                text.truncate(CollapseLineBreaksW(units, text.size(), units, text.size()));
            }
            Q_ASSERT(text.size() * 2 < FItemSize);
            std::memcpy(area, text.utf16(), text.size() * 2);
            Put<char16_t>(area + text.size() * 2, 0);
            // The indicator counts bytes, not units: a text of 4 units reports 8.
            indicator = text.size() * 2;
            return;
        }
        case dtInt8: Put<std::int8_t>(area, std::int8_t(checkedInteger(-128, 127))); break;
        case dtUInt8: Put<std::uint8_t>(area, std::uint8_t(checkedInteger(0, 255))); break;
        case dtInt16: Put<std::int16_t>(area, std::int16_t(checkedInteger(-32768, 32767))); break;
        case dtUInt16: Put<std::uint16_t>(area, std::uint16_t(checkedInteger(0, 65535))); break;
        case dtInt32:
            Put<std::int32_t>(area, std::int32_t(checkedInteger(INT32_MIN, INT32_MAX)));
            break;
        case dtUInt32:
            Put<std::uint32_t>(area, std::uint32_t(checkedInteger(0, UINT32_MAX)));
            break;
        case dtInt64: Put<std::int64_t>(area, value.AsInt64()); break;
        case dtUInt64: Put<std::uint64_t>(area, value.AsUInt64()); break;
        case dtSingle:
        case dtFloat:
        case dtCurrency: Put<double>(area, value.AsDouble()); break;
        // The amount goes as text with a point, and precision and scale are the same for every
        // row.
        case dtBCD: {
            const Currency amount = value.AsCurrency();
            WriteText(row, CurrToStr(amount, CliDecimalSettings()).toLatin1());
            result.Precision = std::max(result.Precision, 18);
            result.Scale = 4;
            return;
        }
        case dtFMTBCD: {
            const TBcd number =
                value.VarType() == varFMTBcd ? value.AsBcd() : value.AsBcd(CliDecimalSettings());
            // Precision gathers only the digits before the point here, at least one. Rows of 123.4
            // and 5.678 contribute 3 integer digits and 3 places, which come from different rows;
            // the larger total of either row alone, 4, would not hold both.
            const int scale = BcdScale(number);
            const int integerDigits = std::max(BcdPrecision(number) - scale, 1);
            // The column size must hold every row's integer digits and every row's places.
            result.Scale = std::max(result.Scale, scale);
            result.Precision = std::max(result.Precision, integerDigits);
            WriteText(row, BcdToStr(number, CliDecimalSettings()).toLatin1());
            return;
        }
        case dtDate: {
            int year, month, day;
            DecodeDate(value.AsDateTime(), year, month, day);
            Put<std::int16_t>(area, std::int16_t(year));
            Put<std::uint16_t>(area + 2, std::uint16_t(month));
            Put<std::uint16_t>(area + 4, std::uint16_t(day));
            break;
        }
        case dtTime: {
            int hour, minute, second, millisecond;
            DecodeTime(value.AsDateTime(), hour, minute, second, millisecond);
            Put<std::uint16_t>(area, std::uint16_t(hour));
            Put<std::uint16_t>(area + 2, std::uint16_t(minute));
            Put<std::uint16_t>(area + 4, std::uint16_t(second));
            break;
        }
        case dtDateTime:
        case dtSQLTimeStamp: {
            const TSQLTimeStamp stamp = value.AsSQLTimeStamp();
            Put<std::int16_t>(area, stamp.Year);
            Put<std::uint16_t>(area + 2, stamp.Month);
            Put<std::uint16_t>(area + 4, stamp.Day);
            Put<std::uint16_t>(area + 6, stamp.Hour);
            Put<std::uint16_t>(area + 8, stamp.Minute);
            Put<std::uint16_t>(area + 10, stamp.Second);
            // Milliseconds become the billionths of a second the CLI expects: 123 is stored as
            // 123000000.
            Put<std::uint32_t>(area + 12, stamp.Fractions * 1000000u);
            break;
        }
        case dtBoolean: Put<std::int16_t>(area, value.AsBoolean() ? 1 : 0); break;
        case dtBytes:
        case dtVarBytes:
        case dtExtVarBytes: {
            const QByteArray bytes = ValueBytes(value);
            Q_ASSERT(bytes.size() < FItemSize);
            std::memcpy(area, bytes.constData(), bytes.size());
            indicator = bytes.size();
            return;
        }
        case dtGuid: {
            const QByteArray text = value.AsAnsiString();
            if (text.size() >= FItemSize) // a GUID text has 38 characters at most
                RaiseMapping(QStringLiteral("Value cannot be converted"), VarToStr(value));
            WriteText(row, text);
            return;
        }
        default:
            throw Exception(QStringLiteral("Data type is not supported"));
        }
    } catch (const EVariantError &) {
        // Conversion failures from the value classes are turned into a mapping error that names
        // the parameter, which the original exception could not do.
        RaiseMapping(QStringLiteral("Value cannot be converted"), VarToStr(value));
    } catch (const EBcdException &) {
        RaiseMapping(QStringLiteral("Value is out of range"), VarToStr(value));
    } catch (const EConvertError &) {
        RaiseMapping(QStringLiteral("Value cannot be converted"), VarToStr(value));
    }
    // Reached by the fixed-size types only. The driver needs no length for them, just an indicator
    // that does not mean NULL or data at execution.
    indicator = 0;
}

// The bytes for an item that was marked as sent at execution. They are taken from the item's
// current value, not from the buffer, and index counts items, with the offset already added. A
// plain value that is no object is accepted as text or bytes.
QByteArray TODBCParamDesc::LongData(int index) const
{
    const Variant value = GetItemValue(index);
    const std::uint16_t cliDataType = CliDataType(1, index);
    if (auto *blob = dynamic_cast<TBlob *>(TSharedObject::FromVariant(value)))
        return BlobBytes(cliDataType, *blob);
    if (TSharedObject::FromVariant(value))
        throw Exception(QStringLiteral("Cannot convert type"));
    if (cliDataType == dtWideMemo)
        return WideBytes(value.AsString());
    return ValueBytes(value);
}

// Expects a row that has a buffer and is not NULL; ReadValues checks both beforehand.
Variant TODBCParamDesc::ReadValue(int row) const
{
    const char *area = FBuffer.data() + static_cast<size_t>(row) * FItemSize;
    const SQLLEN indicator = FIndicators[row];
    // A driver reports the whole length of a value it had to cut; only the buffer is read.
    auto textBytes = [&](int unit) -> qsizetype {
        // Room without the terminator, rounded down to whole units: an item of 22 bytes holds 20
        // bytes of wide text, so a reported length of 50 is read as 20.
        const qsizetype room = (FItemSize - unit) / unit * unit;
        // A negative indicator here means the driver gave no length, as NULL was handled before.
        // The end is then found by the terminator, or by the end of the room.
        if (indicator < 0) {
            qsizetype n = 0;
            while (n < room && std::memcmp(area + n, "\0\0", unit) != 0)
                n += unit;
            return n;
        }
        return std::min<qsizetype>(indicator, room) / unit * unit;
    };
    switch (FDataType) {
    case dtString:
    case dtExtString:
    case 5: {
        QByteArray bytes(area, textBytes(1));
        if (FConvertEOL) {
            // Each character can grow to two at most, so twice the length plus one is enough.
            QByteArray expanded(bytes.size() * 2 + 1, 0);
            const qsizetype n = ExpandLineBreaksA(bytes.constData(), bytes.size(),
                                                  expanded.data(), expanded.size());
            expanded.truncate(n);
            bytes = expanded;
        }
        return QString::fromUtf8(bytes);
    }
    case dtWideString:
    case dtExtWideString:
    case 6: {
        const qsizetype units = textBytes(2) / 2;
        QString text(units, QChar());
        std::memcpy(text.data(), area, units * 2);
        if (FConvertEOL) {
            QString expanded(units * 2 + 1, QChar());
            auto *target = reinterpret_cast<char16_t *>(expanded.data());
            const qsizetype n = ExpandLineBreaksW(reinterpret_cast<const char16_t *>(text.utf16()),
                                                  units, target, expanded.size());
            expanded.truncate(n);
            text = expanded;
        }
        return text;
    }
    case dtInt8: return Variant(static_cast<signed char>(Get<std::int8_t>(area)));
    case dtInt16: return Variant(Get<std::int16_t>(area));
    case dtInt32: return Variant(Get<std::int32_t>(area));
    case dtInt64: return Variant(static_cast<long long>(Get<std::int64_t>(area)));
    case dtUInt8: return Variant(Get<std::uint8_t>(area));
    case dtUInt16: return Variant(Get<std::uint16_t>(area));
    case dtUInt32: return Variant(Get<std::uint32_t>(area));
    case dtUInt64: return Variant(static_cast<unsigned long long>(Get<std::uint64_t>(area)));
    case dtSingle:
    case dtFloat:
    case dtCurrency: return Variant(Get<double>(area));
    // The text is parsed as an exact decimal first. dtFMTBCD returns it whole; dtBCD narrows it to
    // a currency, and an amount too large for that raises.
    case dtBCD:
    case dtFMTBCD: {
        const QString text = QString::fromLatin1(area, textBytes(1));
        TBcd number;
        if (!TryStrToBcd(text, number, CliDecimalSettings()))
            RaiseMapping(QStringLiteral("Value cannot be converted"), text);
        if (FDataType == dtFMTBCD)
            return Variant(number);
        try {
            return Variant(BcdToCurr(number));
        } catch (const Exception &) {
            RaiseMapping(QStringLiteral("Value is out of range"), text);
        }
    }
    // Fields that form no valid date give the zero date instead of an error; times and timestamps
    // below behave alike.
    case dtDate: {
        TDateTime date = 0;
        if (!TryEncodeDateValue(Get<std::int16_t>(area), Get<std::uint16_t>(area + 2),
                                Get<std::uint16_t>(area + 4), date))
            date = 0;
        return Variant::FromDateTime(date);
    }
    case dtTime: {
        TDateTime time = 0;
        if (!TryEncodeTimeValue(Get<std::uint16_t>(area), Get<std::uint16_t>(area + 2),
                                Get<std::uint16_t>(area + 4), 0, time))
            time = 0;
        return Variant::FromDateTime(time);
    }
    case dtDateTime:
    case dtSQLTimeStamp: {
        TSQLTimeStamp stamp;
        stamp.Year = Get<std::int16_t>(area);
        stamp.Month = Get<std::uint16_t>(area + 2);
        stamp.Day = Get<std::uint16_t>(area + 4);
        stamp.Hour = Get<std::uint16_t>(area + 6);
        stamp.Minute = Get<std::uint16_t>(area + 8);
        stamp.Second = Get<std::uint16_t>(area + 10);
        // Back to milliseconds by integer division, so finer parts are dropped: 123456789 becomes
        // 123.
        stamp.Fractions = Get<std::uint32_t>(area + 12) / 1000000u;
        TDateTime value = 0;
        if (!TryEncodeDateTimeValue(stamp.Year, stamp.Month, stamp.Day, stamp.Hour, stamp.Minute,
                                    stamp.Second, int(stamp.Fractions), value))
            return FDataType == dtSQLTimeStamp ? Variant(TSQLTimeStamp())
                                               : Variant::FromDateTime(0);
        return FDataType == dtSQLTimeStamp ? Variant(stamp) : Variant::FromDateTime(value);
    }
    case dtBoolean: return Variant(Get<std::int16_t>(area) != 0);
    case dtBytes:
    case dtVarBytes:
    case dtExtVarBytes:
        // Bytes have no terminator, so the whole item may be used. Clamping covers a reported
        // length larger than the buffer.
        return Variant::FromBytes(QByteArray(area, std::clamp<SQLLEN>(indicator, 0, FItemSize)));
    case dtGuid: {
        QString text = QString::fromLatin1(area, textBytes(1));
        // Gives one form whatever the driver returns: a bare text of 36 characters becomes 38 with
        // its braces.
        if (!text.startsWith(QLatin1Char('{')))
            text = QLatin1Char('{') + text + QLatin1Char('}');
        return text;
    }
    default:
        throw Exception(QStringLiteral("Data type is not supported"));
    }
}

// Moves rows 0 to rows - 1 of the buffer back into the items starting at offset. Without a buffer
// the values stay as they were.
void TODBCParamDesc::ReadValues(int rows, int offset)
{
    if (FItemSize <= 0)
        return;
    if (IsBlobType(FDataType)) {
        ReadBlobs(rows, offset);
        return;
    }
    // The second bound stops at the rows that were allocated, even if the caller asks for more.
    for (int r = 0; r < rows && r < FRows; ++r) {
        if (FIndicators[r] == SQL_NULL_DATA) {
            // A parameter without an array has one value, which is set to NULL as a whole; in an
            // array only this row's item is.
            if (FArraySize < 2)
                SetNull(true);
            else
                SetItemValue(offset + r, Variant::Null());
            continue;
        }
        SetItemValue(offset + r, ReadValue(r));
    }
}

// The type the values are really bound as. It differs from the declared one only for a dtBlob with
// a text subtype. If one of three such BLOBs is Unicode, all three go as dtWideMemo, with two
// bytes a unit. Items that are no BLOB do not influence the choice.
std::uint16_t TODBCParamDesc::CliDataType(int rows, int offset) const
{
    if (FDataType != dtBlob || (FSubDataType != dtMemo && FSubDataType != dtWideMemo))
        return FDataType;
    // One binding serves every row: a single Unicode BLOB makes them all go wide, which
    // loses nothing of the others.
    for (int r = 0; r < rows; ++r) {
        auto *blob = dynamic_cast<TBlob *>(TSharedObject::FromVariant(GetItemValue(offset + r)));
        if (blob && blob->IsUnicode())
            return dtWideMemo;
    }
    return dtMemo;
}

// Fills the BLOB objects the items already hold, so whoever shares such an object sees the new
// content.
void TODBCParamDesc::ReadBlobs(int rows, int offset)
{
    // Determined once before the loop, because it depends on the Unicode state of the very BLOBs
    // the loop changes.
    const std::uint16_t cliDataType = CliDataType(rows, offset);
    const int unit = cliDataType == dtWideMemo ? 2 : 1;
    for (int r = 0; r < rows && r < FRows; ++r) {
        auto *blob = dynamic_cast<TBlob *>(TSharedObject::FromVariant(GetItemValue(offset + r)));
        if (!blob)
            continue;
        const SQLLEN indicator = FIndicators[r];
        // NULL empties the object but leaves it in place as the item's value.
        if (indicator == SQL_NULL_DATA) {
            blob->Clear();
            continue;
        }
        // What fits in the buffer; a driver reports the whole length of what it cut.
        const qsizetype length =
            std::clamp<SQLLEN>(indicator, 0, FItemSize - unit) / unit * unit;
        // In a wide item of 8002 bytes the length is at most 8000, and an odd length is rounded
        // down so that no half unit is read.
        const char *area = FBuffer.data() + static_cast<size_t>(r) * FItemSize;
        if (cliDataType == dtWideMemo)
            blob->SetAsWideString(QString(reinterpret_cast<const QChar *>(area), length / 2));
        else if (cliDataType == dtMemo)
            blob->SetAsAnsiString(QByteArray(area, length));
        else
            blob->SetAsBytes(QByteArray(area, length));
    }
}

} // namespace tolvane
