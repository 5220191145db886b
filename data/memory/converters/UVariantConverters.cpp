/*
 * Moves values between variant objects and the other data codes. VariantConverter hands out one
 * routine per pair, and these all run through ConvertVariant, which picks a helper by destination,
 * or by source when the destination is a variant. Most helpers first read the variant as a plain
 * number, date or text, then leave fitting, range checks and storing to the writers and converters
 * of the other families. A problem without AllowClip leaves most destinations untouched; with
 * AllowClip a substitute is stored and the problem is still answered.
 */
#include "data/memory/converters/UVariantConverters.h"

#include "data/memory/UBlob.h"
#include "data/memory/UDataValues.h"
#include "data/memory/UDlDataTypeMap.h"
#include "data/memory/UDlEncoding.h"
#include "data/memory/URecordSlot.h"
#include "data/memory/converters/UByteConverters.h"
#include "data/memory/converters/UConverterTable.h"
#include "data/memory/converters/UConverterWriters.h"
#include "data/memory/converters/UDateTimeConverters.h"
#include "data/memory/converters/UDecimalConverters.h"
#include "data/memory/converters/UNumberConverters.h"
#include "data/memory/converters/UTextNumberConverters.h"
#include "platform/UVariant.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tolvane {

namespace {

constexpr std::array<std::uint16_t, 1> VariantCodes = {dtVariant};
// Memos and GUIDs are missing here, so a variant gets no routine towards them.
constexpr std::array<std::uint16_t, 28> FromVariant = {
    dtString, dtExtString, dtWideString, dtExtWideString, dtInt8, dtInt16, dtInt32, dtInt64,
    dtUInt8, dtUInt16, dtUInt32, dtUInt64, dtSingle, dtFloat, dtExtended, dtCurrency, dtBCD,
    dtFMTBCD, dtDate, dtTime, dtDateTime, dtSQLTimeStamp, dtSQLTimeStampOffset, dtBoolean,
    dtBytes, dtVarBytes, dtExtVarBytes, dtBlob};
// Numbers and booleans are left out because ValueWriterConverter, which DataConverter asks
// earlier, stores those into variants.
constexpr std::array<std::uint16_t, 13> IntoVariant = {
    dtString, dtExtString, dtWideString, dtExtWideString, dtDate, dtTime, dtDateTime,
    dtSQLTimeStamp, dtSQLTimeStampOffset, dtBytes, dtVarBytes, dtExtVarBytes, dtBlob};

// The slot holds a pointer to the variant object, not the variant itself. The cast is unchecked,
// so the slot must hold a TVariantObject; a null pointer ends in ConverterAssertionFailed. The
// reference is writable even though the slot is const, which is how ToVariant replaces the value
// in place.
Variant &VariantAt(const void *slot)
{
    auto *object = static_cast<TSharedObject *>(LoadPtr(slot));
    return Required(static_cast<TVariantObject *>(object)).Value;
}

template <class T>
QByteArray BytesOf(T value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

// A number the variant converts to, or the failure status; with clipping a failure gives 0.
template <class T, class TRead>
ConverterStatus ReadNumber(TRead read, ConverterStatus failure, T &value)
{
    try {
        value = read();
        return csSuccess;
    } catch (const Exception &) {
        // Zero is what callers store when clipping is allowed, so value must be set on this path
        // too. Exceptions not derived from Exception pass through.
        value = T(0);
        return failure;
    }
}

ConverterStatus VariantToInteger(TConvertInfo &info, const Variant &v, std::uint16_t dest)
{
    // Unsigned 64-bit values have their own path because the upper half of their range does not
    // fit the qint64 used below.
    if (dest == dtUInt64) {
        quint64 value = 0;
        const ConverterStatus status =
            ReadNumber<quint64>([&] { return v.AsUInt64(); }, csInvalidIntegerValue, value);
        if (status == csSuccess || info.AllowClip)
            Store(info.DstBuf, value);
        return status;
    }
    qint64 value = 0;
    // dtUInt32 is read as 64 bits because its values reach 4294967295, beyond a signed 32-bit
    // integer.
    const bool wide = dest == dtInt64 || dest == dtUInt32;
    const ConverterStatus status = ReadNumber<qint64>(
        [&] { return wide ? v.AsInt64() : qint64(v.AsInteger()); }, csInvalidIntegerValue,
        value);
    if (status != csSuccess && !info.AllowClip)
        return status;
    // A readable number can still miss the code's range: 300 into dtInt8 answers csValueOutOfRange
    // and, with clipping, stores 127. After a failed read the value here is 0, and the read's
    // status is the one answered.
    const ConverterStatus range = StoreIntegerInRange(info, dest, value);
    return status != csSuccess ? status : range;
}

ConverterStatus VariantToFloat(TConvertInfo &info, const Variant &v, std::uint16_t dest)
{
    double value = 0;
    ConverterStatus status = ReadNumber<double>([&] { return v.AsDouble(); },
                                                csInvalidNumericValue, value);
    // A magnitude too large for single precision, such as 1e39, becomes 0 under clipping and not
    // the nearest bound, unlike the integer codes.
    if (dest == dtSingle && std::fabs(value) > FLT_MAX) {
        status = csInvalidNumericValue;
        value = 0;
    }
    if (status != csSuccess && !info.AllowClip)
        return status;
    StoreFloat(dest, info.DstBuf, value);
    return status;
}

// Decimals go the way of a double: its failure status wins over the rule's.
ConverterStatus VariantToDecimal(TConvertInfo &info, const Variant &v, std::uint16_t dest)
{
    double value = 0;
    const ConverterStatus status = ReadNumber<double>([&] { return v.AsDouble(); },
                                                      csInvalidNumericValue, value);
    if (status != csSuccess && !info.AllowClip)
        return status;
    // Only the source is swapped for the local double; the destination, its precision and scale
    // and AllowClip carry over, so the decimal routine writes straight into the caller's buffer.
    // Sizes it may change stay in the copy.
    TConvertInfo decimal = info;
    decimal.SrcBuf = &value;
    const ConverterStatus fitted = DecimalConverter(dtFloat, dest)(decimal);
    return status != csSuccess ? status : fitted;
}

ConverterStatus VariantToDate(TConvertInfo &info, const Variant &v, std::uint16_t dest)
{
    double value = 0;
    // A number beyond every date (or none at all) is no date-time.
    if (ReadNumber<double>([&] { return v.AsDouble(); }, csInvalidDateTimeValue, value)
            != csSuccess
        || !IsDateTimeNumber(value)) {
        if (!info.AllowClip)
            return csInvalidDateTimeValue;
        // The substitutes are not one common date: the first three codes get a zero image, while
        // both timestamp codes get date-time 0, which is 30 December 1899 00:00.
        switch (dest) {
        case dtDate: case dtTime: Store(info.DstBuf, qint32(0)); break;
        case dtDateTime: Store(info.DstBuf, 0.0); break;
        case dtSQLTimeStamp: Store(info.DstBuf, DateTimeToSQLTimeStamp(0)); break;
        default: {
            TSQLTimeStampOffset stamp;
            AddLocalOffset(DateTimeToSQLTimeStamp(0), stamp);
            Store(info.DstBuf, stamp);
        }
        }
        return csInvalidDateTimeValue;
    }
    if (dest == dtDateTime) {
        // The code holds milliseconds, not days: 1.5 (31 December 1899 12:00) is day 693595, so
        // 693595 * 86400000 + 43200000 = 59926651200000 is stored.
        Store(info.DstBuf, DateTimeToMSecs(value));
        return csSuccess;
    }
    // The rest is the conversion of the date-time itself.
    const double msecs = DateTimeToMSecs(value);
    TConvertInfo dateTime = info;
    dateTime.SrcBuf = &msecs;
    return DateTimeConverter(dtDateTime, dest)(dateTime);
}

ConverterStatus VariantToText(TConvertInfo &info, const Variant &v, std::uint16_t dest)
{
    QString text;
    ConverterStatus status = csSuccess;
    try {
        // Null and empty read as the empty text.
        if (!v.IsNull() && !v.IsEmpty())
            text = v.AsString(ConverterFormatSettings());
    } catch (const Exception &) {
        // With clipping the text is still empty here, so the empty text is written and
        // csCannotConvert answered.
        status = csCannotConvert;
        if (!info.AllowClip)
            return status;
    }
    // The whole variant is converted on every call, and SrcPos and DstPos then select the piece to
    // write.
    const ConverterStatus written = dest == dtString || dest == dtExtString
        ? StoreTextAt(info, dest, Encoding::Default().GetBytes(text))
        : StoreTextAt(info, dest, text);
    return status != csSuccess ? status : written;
}

ConverterStatus VariantToBytes(TConvertInfo &info, const Variant &v, std::uint16_t dest)
{
    QByteArray bytes;
    const ConverterStatus status = VariantRawBytes(v, bytes);
    // This is the size of the whole image, not of the part from SrcPos on.
    info.SrcSize = int(bytes.size());
    // No bytes means null, empty, an empty byte array or a type without an image; only the last
    // carries a failure status. The buffer is left alone, and the length becomes DstPos so that
    // pieces written earlier still count. An empty string does not end here, since its image
    // includes the terminator.
    if (bytes.isEmpty()) {
        info.DstSize = info.DstPos;
        return status;
    }
    if (dest != dtBlob)
        return StoreBytesValue(info, dest, bytes);
    int dstLength = info.DstSize, srcLength = int(bytes.size());
    const ConverterStatus written = StoreBlobBytes(bytes.constData(), info.SrcPos,
                                                   info.AllowClip, dstLength, info.DstPos,
                                                   info.DstBuf, srcLength);
    info.DstSize = dstLength;
    return written;
}

ConverterStatus DateToVariant(TConvertInfo &info, std::uint16_t source, Variant &target)
{
    ConverterStatus status = csSuccess;
    TDateTime value = 0;
    switch (source) {
    case dtDate:
        value = TimeStampToDateTimeValue(TTimeStamp{0, Load<qint32>(info.SrcBuf)});
        break;
    case dtTime:
        // DateDelta is the day number of date-time 0, so only the fraction of a day remains:
        // 43200000 milliseconds give 0.5.
        value = TimeStampToDateTimeValue(TTimeStamp{Load<qint32>(info.SrcBuf), DateDelta});
        break;
    case dtDateTime: {
        qint32 day = 0, msecs = 0;
        status = SplitDateTimeMSecs(Load<double>(info.SrcBuf), day, msecs);
        if (status != csSuccess && !info.AllowClip)
            return status;
        value = TimeStampToDateTimeValue(TTimeStamp{msecs, day});
        break;
    }
    default: {
        TSQLTimeStamp stamp;
        if (source == dtSQLTimeStamp) {
            status = CheckSqlTimeStamp(Load<TSQLTimeStamp>(info.SrcBuf), stamp);
        } else {
            TSQLTimeStampOffset checked;
            status = CheckSqlTimeStampOffset(Load<TSQLTimeStampOffset>(info.SrcBuf), checked);
            if (status != csSuccess && !info.AllowClip)
                return status;
            // A date variant has no room for an offset, so the stamp is moved to local time first.
            // A valid stamp can still fail here when its local time leaves the years 1 to 9999; an
            // earlier failure keeps its own status.
            const ConverterStatus local = CheckLocalSqlTimeStamp(checked, stamp);
            if (status == csSuccess)
                status = local;
        }
        if (status != csSuccess && !info.AllowClip)
            return status;
        value = CheckedSqlTimeStampToDateTime(stamp);
        break;
    }
    }
    // The target is assigned only now, so a value refused above leaves the variant as it was.
    target = Variant::FromDateTime(value);
    return status;
}

ConverterStatus ToVariant(TConvertInfo &info, std::uint16_t source)
{
    Variant &target = VariantAt(info.DstBuf);
    if (source >= dtDate && source <= dtSQLTimeStampOffset)
        return DateToVariant(info, source, target);
    if (source == dtString || source == dtExtString) {
        const QByteArray text = Encoding::Default().GetBytes(LoadText(source, info.SrcBuf));
        target = Variant(text);
        info.SrcSize = int(text.size());
        return csSuccess;
    }
    if (source == dtWideString || source == dtExtWideString) {
        const QString text = LoadText(source, info.SrcBuf);
        target = Variant::FromOleStr(text);
        // SrcSize counts bytes without a terminator: "abc" gives 6 here and 3 for the 8-bit codes.
        // SrcPos plays no part for text.
        info.SrcSize = int(text.size() * 2);
        return csSuccess;
    }
    // Bytes and BLOBs become a byte array of what lies from SrcPos on.
    QByteArray bytes;
    if (source == dtBlob) {
        // A missing BLOB is a caller's mistake, whereas a missing heap block further down reads as
        // an empty array.
        TBlob &blob = Required(static_cast<TBlob *>(LoadPtr(info.SrcBuf)));
        bytes = QByteArray(qsizetype(blob.GetSize()), Qt::Uninitialized);
        if (!bytes.isEmpty())
            blob.Read(0, bytes.size(), bytes.data());
    } else if (source == dtBytes) {
        // Fixed bytes carry no length of their own, so the caller must supply it in SrcSize.
        bytes = QByteArray(static_cast<const char *>(info.SrcBuf), std::max(info.SrcSize, 0));
    } else if (source == dtVarBytes) {
        // A two-byte length precedes the data: a prefix of 5 takes the five bytes from offset 2.
        bytes = QByteArray(static_cast<const char *>(info.SrcBuf) + 2,
                           Load<quint16>(info.SrcBuf));
    } else if (const auto *value = static_cast<const char *>(LoadPtr(info.SrcBuf))) {
        bytes = CountedBytes(value);
    }
    // A position past the end gives an empty array and a negative one starts at 0. With 10 bytes
    // and SrcPos 4, six remain and SrcSize becomes 6.
    bytes = bytes.mid(std::clamp<qsizetype>(info.SrcPos, 0, bytes.size()));
    target = Variant::FromBytes(bytes);
    info.SrcSize = int(bytes.size());
    return csSuccess;
}

ConverterStatus ConvertVariant(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    // This test must come first, because for these pairs SrcBuf holds no variant. The range tests
    // below rely on the numeric order of the codes.
    if (dest == dtVariant)
        return ToVariant(info, source);
    const Variant &v = VariantAt(info.SrcBuf);
    if (dest >= dtString && dest <= dtExtWideString)
        return VariantToText(info, v, dest);
    if (dest >= dtBytes && dest <= dtBlob)
        return VariantToBytes(info, v, dest);
    if (dest >= dtInt8 && dest <= dtUInt64)
        return VariantToInteger(info, v, dest);
    if (dest >= dtSingle && dest <= dtCurrency)
        return VariantToFloat(info, v, dest);
    if (dest == dtBCD || dest == dtFMTBCD)
        return VariantToDecimal(info, v, dest);
    if (dest == dtBoolean) {
        bool value = false;
        const ConverterStatus status = ReadNumber<bool>([&] { return v.AsBoolean(); },
                                                        csInvalidBooleanValue, value);
        // A boolean field is 16 bits wide with -1 for true, unlike the one-byte image
        // VariantRawBytes makes.
        if (status == csSuccess || info.AllowClip)
            Store(info.DstBuf, qint16(value ? -1 : 0));
        return status;
    }
    // Only the five date codes of FromVariant are left at this point; a code added to that table
    // needs its own branch above.
    return VariantToDate(info, v, dest);
}

} // namespace

// The image's width follows the variant's own type, not the destination: a varByte gives one byte,
// a varInteger four. Null and empty succeed with no bytes.
ConverterStatus VariantRawBytes(const Variant &value, QByteArray &bytes)
{
    bytes.clear();
    switch (value.VarType()) {
    case varEmpty: case varNull: return csSuccess;
    case varSmallint: bytes = BytesOf(qint16(value.AsInteger())); return csSuccess;
    case varWord: bytes = BytesOf(quint16(value.AsInteger())); return csSuccess;
    case varInteger: bytes = BytesOf(qint32(value.AsInteger())); return csSuccess;
    case varLongWord: bytes = BytesOf(quint32(value.AsInt64())); return csSuccess;
    case varSingle: bytes = BytesOf(float(value.AsDouble())); return csSuccess;
    case varDouble: case varDate: bytes = BytesOf(value.AsDouble()); return csSuccess;
    case varCurrency: bytes = BytesOf(value.AsCurrency().Value); return csSuccess;
    case varInt64: bytes = BytesOf(qint64(value.AsInt64())); return csSuccess;
    case varUInt64: bytes = BytesOf(quint64(value.AsUInt64())); return csSuccess;
    case varBoolean: bytes = BytesOf(qint8(value.AsBoolean() ? -1 : 0)); return csSuccess;
    case varShortInt: bytes = BytesOf(qint8(value.AsInteger())); return csSuccess;
    case varByte: bytes = BytesOf(quint8(value.AsInteger())); return csSuccess;
    case varOleStr: case varUString: {
        const QString text = value.AsString();
        // The terminating zero is part of the image, so "ab" gives 6 bytes here and 3 as a
        // varString.
        bytes = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2 + 2);
        return csSuccess;
    }
    case varString:
        bytes = value.AsAnsiString();
        bytes.append('\0');
        return csSuccess;
    default:
        // Arrays are recognised by this test and not by a case; one that is not of bytes answers
        // csCannotConvert with bytes empty.
        if (value.IsByteArray()) {
            bytes = value.Bytes();
            return csSuccess;
        }
        return csCannotConvert;
    }
}

// The two lookups cover the two directions. A variant to a variant is in neither table and gives
// none.
TDataConverter VariantConverter(std::uint16_t source, std::uint16_t dest)
{
    if (TDataConverter converter =
            TConverterTable<ConvertVariant, VariantCodes, FromVariant>::Find(source, dest))
        return converter;
    return TConverterTable<ConvertVariant, IntoVariant, VariantCodes>::Find(source, dest);
}

} // namespace tolvane
