/*
 * Turns BLOB and memo contents into raw fixed-size values or text, and writes the bytes of a date
 * into a BLOB. BlobConverter picks the routine for a pair of codes from three tables, all of which
 * lead to ConvertBlob, which branches on the destination. Positions, sizes and the clipping flag
 * travel in TConvertInfo, and the text path rewrites some of them before the shared text writer
 * sees them. Checking the image and storing the bytes are left to StoreImage and the other
 * writers.
 */
#include "data/memory/converters/UBlobConverters.h"

#include "data/memory/UBlob.h"
#include "data/memory/UDlEncoding.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/URecordSlot.h"
#include "data/memory/converters/UByteConverters.h"
#include "data/memory/converters/UConverterTable.h"
#include "data/memory/converters/UConverterWriters.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

constexpr std::array<std::uint16_t, 1> BlobSource = {dtBlob};
constexpr std::array<std::uint16_t, 20> ImageCodes = {
    dtInt8, dtInt16, dtInt32, dtInt64, dtUInt8, dtUInt16, dtUInt32, dtUInt64, dtSingle, dtFloat,
    dtExtended, dtCurrency, dtBCD, dtFMTBCD, dtDate, dtTime, dtDateTime, dtSQLTimeStamp,
    dtSQLTimeStampOffset, dtBoolean};

// A negative count becomes an empty array, and the BLOB is then not touched.
QByteArray Read(TBlob &blob, qint64 position, qint64 count)
{
    QByteArray bytes(qsizetype(std::max<qint64>(count, 0)), Qt::Uninitialized);
    if (!bytes.isEmpty())
        blob.Read(position, bytes.size(), bytes.data());
    return bytes;
}

// An empty BLOB reads as an image of zero bytes.
ConverterStatus BlobToImage(TConvertInfo &info, std::uint16_t dest)
{
    TBlob &blob = Required(static_cast<TBlob *>(LoadPtr(info.SrcBuf)));
    const qint64 size = blob.GetSize();
    const int imageSize = ImageSize(dest);
    if (size == 0)
        return StoreImage(info, dest, QByteArray(imageSize, '\0'), csInvalidBlobValue);
    // One byte beyond the image is requested so that StoreImage can tell a longer BLOB from an
    // exact one without loading it all. For a 4-byte dtInt32 and a BLOB of 1000 bytes, 5 bytes
    // arrive, 5 differs from 4, and csInvalidBlobValue results; with clipping the first 4 are
    // stored.
    return StoreImage(info, dest, Read(blob, 0, std::min<qint64>(size, imageSize + 1)),
                      csInvalidBlobValue);
}

// At most the room's characters are read from the content, a character the room would cut in
// half not at all; the text ends at its first zero. ANSI content goes to an ANSI target as it
// stands, so no byte is lost to a decode and encode.
ConverterStatus BlobToText(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    TBlob &blob = Required(static_cast<TBlob *>(LoadPtr(info.SrcBuf)));
    const bool wide = source == dtWideMemo;
    // The character width below follows the source code, so a BLOB that disagrees would be cut at
    // the wrong byte offsets.
    if (blob.IsUnicode() != wide)
        ConverterAssertionFailed();
    const int width = wide ? 2 : 1;
    const qint64 characters = blob.GetSize() / width;
    const int srcPos = int(std::clamp<qint64>(info.SrcPos, 0, characters));
    info.SrcSize = int(characters - srcPos);
    // Positions and room count characters, not bytes. A wide memo of 10 bytes has 5 characters;
    // with SrcPos 2, DstSize 4 and DstPos 2, SrcSize becomes 3 and room 2, so 4 bytes are read
    // from byte 4.
    const int room = std::clamp(info.DstSize - info.DstPos, 0, info.SrcSize);
    QByteArray content = Read(blob, qint64(srcPos) * width, qint64(room) * width);
    // The content read already begins at the requested position, so the position must not be
    // applied a second time.
    info.SrcPos = 0;
    const bool ansiTarget = dest == dtString || dest == dtExtString;
    if (!wide) {
        content.truncate(FitUtf8(content.constData(), info.SrcSize, room));
        content.truncate(qstrnlen(content.constData(), size_t(content.size())));
        if (ansiTarget)
            return StoreTextAt(info, dest, content);
        return StoreTextAt(info, dest, Encoding::Default().GetString(content));
    }
    QString text(content.size() / 2, Qt::Uninitialized);
    std::memcpy(text.data(), content.constData(), size_t(text.size()) * 2);
    text.truncate(FitUtf16(reinterpret_cast<const char16_t *>(text.constData()), info.SrcSize,
                           room));
    const qsizetype end = text.indexOf(QChar(0));
    if (end >= 0)
        text.truncate(end);
    if (ansiTarget)
        return StoreTextAt(info, dest, Encoding::Default().GetBytes(text));
    return StoreTextAt(info, dest, text);
}

// A date's own bytes make the BLOB's whole content.
ConverterStatus DateToBlob(TConvertInfo &info, std::uint16_t source)
{
    info.SrcSize = ImageSize(source);
    int dstLength = info.DstSize;
    return StoreBlobBytes(info.SrcBuf, 0, info.AllowClip, dstLength, 0, info.DstBuf,
                          info.SrcSize);
}

ConverterStatus ConvertBlob(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    if (dest == dtBlob)
        return DateToBlob(info, source);
    if (dest >= dtString && dest <= dtExtWideString)
        return BlobToText(info, source, dest);
    return BlobToImage(info, dest);
}

} // namespace

TDataConverter BlobConverter(std::uint16_t source, std::uint16_t dest)
{
    if (TDataConverter converter =
            TConverterTable<ConvertBlob, BlobSource, ImageCodes>::Find(source, dest))
        return converter;
    if (TDataConverter converter =
            TConverterTable<ConvertBlob, BlobCodes, TextCodes>::Find(source, dest))
        return converter;
    return TConverterTable<ConvertBlob, DateCodes, BlobSource>::Find(source, dest);
}

} // namespace tolvane
