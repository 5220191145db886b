/*
 * Converts byte values to and from other codes by treating a value as its raw bytes. ConvertBytes
 * is the common routine for the pairs that ByteConverter finds: it loads the source into a byte
 * array, then hands it to a writer chosen by the destination. GUID text and dates leave that path
 * early because they are written whole, without the caller's positions. StoreImage fills
 * fixed-size codes and StoreBytesValue fills byte codes; both report the outcome as a status, and
 * in StoreImage a size mismatch outranks a failed check.
 */
#include "data/memory/converters/UByteConverters.h"

#include "data/memory/UBlob.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/URecordSlot.h"
#include "data/memory/converters/UConverterTable.h"
#include "data/memory/converters/UConverterWriters.h"
#include "data/memory/converters/UDateTimeConverters.h"
#include "data/memory/converters/UTextConverters.h"
#include "data/memory/converters/UTextNumberConverters.h"
#include "platform/UBcd.h"
#include "platform/USqlTimeStamp.h"

#include <QUuid>

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

constexpr std::array<std::uint16_t, 30> ByteDestinations = {
    dtString, dtExtString, dtWideString, dtExtWideString, dtInt8, dtInt16, dtInt32, dtInt64,
    dtUInt8, dtUInt16, dtUInt32, dtUInt64, dtSingle, dtFloat, dtExtended, dtCurrency, dtBCD,
    dtFMTBCD, dtDate, dtTime, dtDateTime, dtSQLTimeStamp, dtSQLTimeStampOffset, dtBoolean,
    dtBytes, dtVarBytes, dtExtVarBytes, dtBlob, dtMemo, dtWideMemo};
constexpr std::array<std::uint16_t, 13> IntoBytesSources = {
    dtString, dtExtString, dtWideString, dtExtWideString, dtDate, dtTime, dtDateTime,
    dtSQLTimeStamp, dtSQLTimeStampOffset, dtGuid, dtBlob, dtMemo, dtWideMemo};

const QString ZeroGuid = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

// These tests rely on the codes of each group being consecutive numbers, so a new code put inside
// a range joins its group.
bool IsText(std::uint16_t code) { return code >= dtString && code <= dtExtWideString; }
bool IsBytes(std::uint16_t code) { return code >= dtBytes && code <= dtExtVarBytes; }
bool IsBlob(std::uint16_t code) { return code >= dtBlob && code <= dtWideMemo; }
bool IsDate(std::uint16_t code) { return code >= dtDate && code <= dtSQLTimeStampOffset; }

// Each byte code keeps its length elsewhere: plain bytes in info.SrcSize, var bytes in a 16-bit
// count ahead of the data, and the remaining code in a counted value behind a pointer. A null
// pointer reads as no bytes.
QByteArray LoadBytes(const TConvertInfo &info, std::uint16_t source)
{
    switch (source) {
    case dtBytes:
        return QByteArray(static_cast<const char *>(info.SrcBuf), std::max(info.SrcSize, 0));
    case dtVarBytes:
        return QByteArray(static_cast<const char *>(info.SrcBuf) + 2,
                          Load<quint16>(info.SrcBuf));
    default: {
        const auto *value = static_cast<const char *>(LoadPtr(info.SrcBuf));
        return value ? CountedBytes(value) : QByteArray();
    }
    }
}

QByteArray LoadBlobBytes(const TConvertInfo &info)
{
    TBlob &blob = Required(static_cast<TBlob *>(LoadPtr(info.SrcBuf)));
    QByteArray content(qsizetype(blob.GetSize()), Qt::Uninitialized);
    blob.Read(0, content.size(), content.data());
    return content;
}

// A text source as bytes: its own characters, one byte each for 8-bit text, two for UTF-16.
QByteArray TextBytes(const TConvertInfo &info, std::uint16_t source)
{
    if (source == dtWideString || source == dtExtWideString) {
        const QString text = LoadText(source, info.SrcBuf);
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }
    // Both forms are copied up to their first zero byte, so SrcSize plays no part. A null pointer
    // in the second form gives an empty array.
    return source == dtString ? QByteArray(static_cast<const char *>(info.SrcBuf))
                              : QByteArray(static_cast<const char *>(LoadPtr(info.SrcBuf)));
}

QByteArray SourceBytes(const TConvertInfo &info, std::uint16_t source)
{
    if (IsBytes(source))
        return LoadBytes(info, source);
    if (IsBlob(source))
        return LoadBlobBytes(info);
    if (IsText(source))
        return TextBytes(info, source);
    // The remaining sources are dates, held in the record buffer itself with a length fixed by
    // their code.
    return QByteArray(static_cast<const char *>(info.SrcBuf), ImageSize(source));
}

// Text ends at the first zero character. For a wide destination the bytes are taken in pairs, so 5
// bytes give 2 characters and the odd last byte is dropped.
ConverterStatus BytesToText(TConvertInfo &info, std::uint16_t dest, const QByteArray &bytes)
{
    if (dest == dtString || dest == dtExtString)
        return StoreTextAt(info, dest, QByteArray(bytes.constData(), qstrnlen(bytes.constData(),
                                                                            bytes.size())));
    QString text(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData(), size_t(text.size()) * 2);
    const qsizetype end = text.indexOf(QChar(0));
    return StoreTextAt(info, dest, end < 0 ? text : text.left(end));
}

ConverterStatus BytesToGuid(TConvertInfo &info, const QByteArray &bytes)
{
    QString text = ZeroGuid;
    ConverterStatus status = csSuccess;
    if (bytes.size() == 16) {
        // The digits follow the byte order as stored, with no swapping of the leading fields,
        // which matches the order toRfc4122 gives in GuidBytes. Bytes 00 11 22 33 44 55 begin the
        // text as {00112233-4455-.
        const QString hex = QString::fromLatin1(bytes.toHex().toUpper());
        text = u'{' + hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-'
            + hex.mid(16, 4) + u'-' + hex.mid(20) + u'}';
    } else {
        status = csInvalidGUIDValue;
        if (!info.AllowClip)
            return status;
    }
    const ConverterStatus written =
        GuidTextWriter(text.toLatin1(), info.SrcSize, info.AllowClip, 38, info.DstBuf);
    return status != csSuccess ? status : written;
}

// The 16 bytes of a GUID's text, braces optional; false when the text is no GUID.
bool GuidBytes(const void *buf, QByteArray &bytes)
{
    QString text = QString::fromLatin1(static_cast<const char *>(buf));
    if (!text.startsWith(u'{'))
        text = u'{' + text + u'}';
    QUuid guid;
    if (!TryParseGuid(text, guid))
        return false;
    bytes = guid.toRfc4122();
    return true;
}

// A value's own bytes, written from the start of both sides.
ConverterStatus StoreWholeBytes(TConvertInfo &info, std::uint16_t dest, const QByteArray &bytes)
{
    // Works on a copy so that the caller's SrcPos and DstPos survive; only the two lengths left by
    // the writer come back.
    TConvertInfo whole = info;
    whole.SrcPos = 0;
    whole.DstPos = 0;
    const ConverterStatus status = StoreBytesValue(whole, dest, bytes);
    info.SrcSize = whole.SrcSize;
    info.DstSize = whole.DstSize;
    return status;
}

// A destination smaller than 16 bytes gets the GUID's first bytes when clipping is allowed;
// the loss is reported either way, and var bytes that take nothing are left empty. Text that
// is no GUID is refused, or stored as zeros when clipping is allowed.
ConverterStatus GuidToBytes(TConvertInfo &info, std::uint16_t dest)
{
    QByteArray bytes;
    ConverterStatus status = csSuccess;
    if (!GuidBytes(info.SrcBuf, bytes)) {
        status = csInvalidGUIDValue;
        if (!info.AllowClip)
            return status;
        bytes = QByteArray(16, '\0');
    }
    const ConverterStatus written = StoreWholeBytes(info, dest, bytes);
    // Clears the leading 16-bit count, which is the length that LoadBytes reads for this code.
    if (written != csSuccess && !info.AllowClip && dest == dtVarBytes)
        Store(info.DstBuf, quint16(0));
    return status != csSuccess ? status : written;
}

ConverterStatus BytesToBlob(TConvertInfo &info, const QByteArray &bytes)
{
    int dstLength = info.DstSize, srcLength = int(bytes.size());
    const ConverterStatus status = StoreBlobBytes(bytes.constData(), info.SrcPos, info.AllowClip,
                                                  dstLength, info.DstPos, info.DstBuf,
                                                  srcLength);
    info.SrcSize = srcLength;
    info.DstSize = dstLength;
    return status;
}

ConverterStatus ConvertBytes(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    // GUID text has to be parsed, so it is taken before SourceBytes, which would treat it as a
    // fixed-size image with an ImageSize of 0.
    if (source == dtGuid)
        return GuidToBytes(info, dest);
    if (IsDate(source))
        return StoreWholeBytes(info, dest, SourceBytes(info, source));
    // Past this point a source that is not a byte code can only have a byte destination, since
    // ByteConverter pairs IntoBytesSources with ByteCodes alone; the branches after the next one
    // therefore serve byte sources.
    const QByteArray bytes = SourceBytes(info, source);
    if (IsBytes(dest))
        return StoreBytesValue(info, dest, bytes);
    if (IsText(dest))
        return BytesToText(info, dest, bytes);
    if (dest == dtGuid)
        return BytesToGuid(info, bytes);
    if (IsBlob(dest))
        return BytesToBlob(info, bytes);
    return StoreImage(info, dest, bytes, csInvalidBinaryValue);
}

// A timestamp image is assembled in zeroed bytes, checked, and written when valid or clipped.
template <class TStamp>
ConverterStatus StoreTimeStampImage(TConvertInfo &info, const QByteArray &image, int count,
                                    ConverterStatus (*check)(const TStamp &, TStamp &))
{
    // Bytes that a short image lacks stay zero. The result of the check goes to a separate
    // variable, and the destination is untouched when the check fails without clipping.
    TStamp value{};
    std::memcpy(&value, image.constData(), size_t(count));
    TStamp checked;
    const ConverterStatus status = check(value, checked);
    if (status == csSuccess || info.AllowClip)
        Store(info.DstBuf, checked);
    return status;
}

// The date kinds check the copied value; a bad one is replaced only when clipping.
ConverterStatus CheckDateImage(TConvertInfo &info, std::uint16_t dest, bool wholeImage)
{
    // StoreImage has already copied the bytes into DstBuf, so the value is checked in place. A
    // replacement does not clear the status: a dtDate of -5 with clipping becomes DateDelta and
    // still answers csInvalidDateTimeValue.
    ConverterStatus status = csSuccess;
    switch (dest) {
    case dtDate:
        if (Load<qint32>(info.DstBuf) < 0) {
            status = csInvalidDateTimeValue;
            if (info.AllowClip)
                Store(info.DstBuf, qint32(DateDelta));
        }
        break;
    case dtTime:
        if (Load<qint32>(info.DstBuf) < 0) {
            status = csInvalidDateTimeValue;
            if (info.AllowClip)
                Store(info.DstBuf, qint32(0));
        }
        break;
    case dtDateTime: {
        qint32 day = 0, msecs = 0;
        // An image of the wrong length, which gets here only with clipping, is not decoded. It is
        // replaced by day DateDelta in milliseconds, even when the image was longer than the 8
        // bytes needed.
        if (wholeImage)
            status = SplitDateTimeMSecs(Load<double>(info.DstBuf), day, msecs);
        if (info.AllowClip && (status != csSuccess || !wholeImage))
            Store(info.DstBuf, double(qint64(DateDelta) * MSecsPerDay));
        break;
    }
    default:
        break;
    }
    return status;
}

} // namespace

// These sizes decide how many bytes are read from and written to the record buffer, so they must
// match the layout of each code. Zero means the code has no fixed image.
int ImageSize(std::uint16_t code)
{
    switch (code) {
    case dtInt8: case dtUInt8: return 1;
    case dtInt16: case dtUInt16: case dtBoolean: return 2;
    case dtInt32: case dtUInt32: case dtSingle: case dtDate: case dtTime: return 4;
    case dtInt64: case dtUInt64: case dtFloat: case dtCurrency: case dtBCD: case dtDateTime:
        return 8;
    case dtExtended: return ExtendedSize;
    case dtSQLTimeStamp: return int(sizeof(TSQLTimeStamp));
    case dtSQLTimeStampOffset: return int(sizeof(TSQLTimeStampOffset));
    case dtFMTBCD: return int(sizeof(TBcd));
    default: return 0;
    }
}

ConverterStatus StoreImage(TConvertInfo &info, std::uint16_t dest, const QByteArray &image,
                           ConverterStatus wrongSize)
{
    const int size = ImageSize(dest);
    ConverterStatus status = csSuccess;
    if (image.size() != size) {
        status = wrongSize;
        if (!info.AllowClip)
            return status;
    }
    // Copies no more than the destination holds and no more than the image has. With clipping, 6
    // bytes into dtInt32 store the first 4, while 3 bytes leave its fourth byte as it was.
    const int count = std::min(int(image.size()), size);
    ConverterStatus check = csSuccess;
    if (dest == dtBoolean) {
        // The zero start gives a defined value when a one-byte image fills only part of the flag.
        // True is stored as -1, so an image holding 1 or 256 becomes -1 as well.
        qint16 flag = 0;
        std::memcpy(&flag, image.constData(), size_t(count));
        Store(info.DstBuf, qint16(flag != 0 ? -1 : 0));
    } else if (dest == dtSQLTimeStamp) {
        check = StoreTimeStampImage<TSQLTimeStamp>(info, image, count, CheckSqlTimeStamp);
    } else if (dest == dtSQLTimeStampOffset) {
        check = StoreTimeStampImage<TSQLTimeStampOffset>(info, image, count,
                                                          CheckSqlTimeStampOffset);
    } else {
        std::memcpy(info.DstBuf, image.constData(), size_t(count));
        check = CheckDateImage(info, dest, status == csSuccess);
    }
    return status != csSuccess ? status : check;
}

ConverterStatus StoreBytesValue(TConvertInfo &info, std::uint16_t dest, const QByteArray &bytes)
{
    int dstLength = info.DstSize, srcLength = int(bytes.size());
    ConverterStatus status;
    switch (dest) {
    case dtBytes:
        status = StoreFixedBytes(bytes.constData(), info.SrcPos, info.AllowClip, dstLength,
                                 info.DstPos, info.DstBuf, srcLength);
        break;
    case dtVarBytes:
        status = StoreVarBytes(bytes.constData(), info.SrcPos, info.AllowClip, dstLength,
                               info.DstPos, info.DstBuf, srcLength);
        break;
    // Only this form keeps its data behind a pointer, so only here is info.TextHeap needed.
    default:
        status = StoreHeapVarBytes(Required(info.TextHeap), bytes.constData(), info.AllowClip,
                                   dstLength, info.DstPos, info.DstBuf, srcLength, info.SrcPos);
        break;
    }
    info.SrcSize = srcLength;
    info.DstSize = dstLength;
    return status;
}

TDataConverter ByteConverter(std::uint16_t source, std::uint16_t dest)
{
    // The first two tables share the byte sources and differ in their destinations; the third
    // reverses the direction, with byte codes as destinations.
    if (TDataConverter converter =
            TConverterTable<ConvertBytes, ByteCodes, ByteDestinations>::Find(source, dest))
        return converter;
    if (TDataConverter converter =
            TConverterTable<ConvertBytes, ByteCodes, GuidCodes>::Find(source, dest))
        return converter;
    return TConverterTable<ConvertBytes, IntoBytesSources, ByteCodes>::Find(source, dest);
}

} // namespace tolvane
