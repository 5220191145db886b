/*
 * Moves text between text codes, into BLOBs and memos, and into and out of GUID fields, which hold
 * their value as text. TextConverter tries the table of each group of pairs in turn; they share
 * ConvertText, which chooses the routine by the destination code. Text is loaded as 8-bit or wide
 * characters to suit the destination. SrcPos and DstPos select the piece to write, and SrcSize and
 * DstSize are updated for the caller. A failed check without clipping returns before anything is
 * written to the BLOB or GUID.
 */
#include "data/memory/converters/UTextConverters.h"

#include "data/memory/UBlob.h"
#include "data/memory/UDlEncoding.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/URecordSlot.h"
#include "data/memory/converters/UConverterTable.h"
#include "data/memory/converters/UConverterWriters.h"
#include "data/memory/converters/UTextNumberConverters.h"

#include <QUuid>

#include <algorithm>

namespace tolvane {

namespace {


// Codes whose text is stored as 8-bit characters. A GUID belongs here because its field holds
// characters, not 16 binary bytes.
bool IsAnsi(std::uint16_t code)
{
    return code == dtString || code == dtExtString || code == dtGuid;
}

// An 8-bit source keeps its bytes as they are; a wide one is brought into the code page.
QByteArray LoadAnsi(std::uint16_t source, const void *buf)
{
    switch (source) {
    case dtString: case dtGuid: return QByteArray(static_cast<const char *>(buf));
    // A null pointer yields an empty array, so a missing heap text is treated as empty.
    case dtExtString: return QByteArray(static_cast<const char *>(LoadPtr(buf)));
    default: return Encoding::Default().GetBytes(LoadText(source, buf));
    }
}

QString LoadWide(std::uint16_t source, const void *buf)
{
    // LoadText does not know the GUID code and would take the first bytes of the field for a
    // pointer.
    if (source == dtGuid)
        return Encoding::Default().GetString(QByteArray(static_cast<const char *>(buf)));
    return LoadText(source, buf);
}

ConverterStatus TextToText(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    if (IsAnsi(dest))
        return StoreTextAt(info, dest, LoadAnsi(source, info.SrcBuf));
    if (source != dtGuid)
        return StoreTextAt(info, dest, LoadWide(source, info.SrcBuf));
    // A GUID's text goes to wide text whole, from the start of the destination.
    TConvertInfo whole = info;
    // Only the copy loses its positions; the sizes are brought back below, so the caller sees them
    // updated while its own SrcPos and DstPos stay as they were.
    whole.SrcPos = 0;
    whole.DstPos = 0;
    const ConverterStatus status = StoreTextAt(whole, dest, LoadWide(source, info.SrcBuf));
    info.SrcSize = whole.SrcSize;
    info.DstSize = whole.DstSize;
    return status;
}

// Positions and sizes count characters here, 16-bit units for dtWideMemo and bytes otherwise;
// width turns them into bytes at the write. With clipping, wide text abcdef, SrcPos 2, DstPos 3
// and DstSize 5 has four units left and room for two, so cd goes to byte offset 6 and DstSize ends
// as 5.
ConverterStatus TextToBlob(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    const bool wide = dest == dtWideMemo;
    QByteArray content;
    int length;
    if (wide) {
        const QString text = LoadText(source, info.SrcBuf);
        content = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        length = int(text.size());
    } else {
        content = LoadAnsi(source, info.SrcBuf);
        length = int(content.size());
    }
    const int width = wide ? 2 : 1;
    // A start beyond the text's end leaves nothing to write, and nothing is read past it.
    const int srcPos = std::clamp(info.SrcPos, 0, length);
    info.SrcSize = length - srcPos;
    // DstSize arrives counted from the start of the BLOB, and taking off DstPos leaves the room
    // for this piece. A DstSize of 0 sets no limit.
    if (info.DstSize > 0)
        info.DstSize -= info.DstPos;
    ConverterStatus status = csSuccess;
    if (info.DstSize > 0 && info.DstSize < info.SrcSize) {
        status = csStringTruncated;
        if (!info.AllowClip)
            return status;
        // Clipped on a whole character, as text fields are.
        const char *from = content.constData() + qsizetype(srcPos) * width;
        info.DstSize = wide ? int(FitUtf16(reinterpret_cast<const char16_t *>(from),
                                           info.SrcSize, info.DstSize))
                            : int(FitUtf8(from, info.SrcSize, info.DstSize));
    } else {
        info.DstSize = info.SrcSize;
    }
    TBlob &blob = Required(static_cast<TBlob *>(LoadPtr(info.DstBuf)));
    // An empty BLOB takes on the character width of this text. One with content must already have
    // it, even for a write from position 0, because this test runs before the clear.
    if (blob.IsEmpty())
        blob.SetIsUnicode(wide);
    else if (blob.IsUnicode() != wide)
        ConverterAssertionFailed();
    // Comes before Clear and Write, the two calls that change the content.
    blob.EnableRollback();
    // A piece at position 0 replaces the old content and later pieces add to it, so a text written
    // in pieces must start with the one at 0.
    if (info.DstPos == 0)
        blob.Clear();
    blob.Write(qint64(info.DstPos) * width, qint64(info.DstSize) * width,
                content.constData() + qsizetype(srcPos) * width);
    // Counted from the start of the BLOB again, as the caller passed it.
    info.DstSize += info.DstPos;
    return status;
}

ConverterStatus TextToGuid(TConvertInfo &info, std::uint16_t source, std::uint16_t)
{
    QString text = LoadTrimmedText(source, info.SrcBuf);
    // Adds missing braces, so a bare 36-character GUID reaches the full 38. Empty or one-character
    // text is left to fail the parse.
    if (text.size() > 1) {
        if (!text.startsWith(u'{'))
            text.prepend(u'{');
        if (!text.endsWith(u'}'))
            text.append(u'}');
    }
    // Serves only to check the text: what is stored is the text itself, not the parsed value.
    QUuid guid;
    ConverterStatus status = csSuccess;
    if (!TryParseGuid(text, guid)) {
        status = csInvalidGUIDValue;
        if (!info.AllowClip)
            return status;
        // With clipping, unreadable text is replaced by the GUID of zeros, and csInvalidGUIDValue
        // is still returned.
        text = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    }
    const ConverterStatus written =
        GuidTextWriter(text.toLatin1(), info.SrcSize, info.AllowClip, 38, info.DstBuf);
    return status != csSuccess ? status : written;
}

ConverterStatus ConvertText(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    if (dest == dtGuid)
        return TextToGuid(info, source, dest);
    // Relies on the BLOB and memo codes lying together from dtBlob to dtWideMemo.
    if (dest >= dtBlob && dest <= dtWideMemo)
        return TextToBlob(info, source, dest);
    return TextToText(info, source, dest);
}

} // namespace

ConverterStatus GuidTextWriter(const QByteArray &text, int &sourceLength, bool allowClip,
                               int capacity, void *dest)
{
    // Overwrites whatever length the caller had, so TextToGuid's info.SrcSize has no influence on
    // the store.
    sourceLength = -1;
    return StoreAnsiText(text.constData(), 0, allowClip, capacity, 0, dest, sourceLength);
}

TDataConverter TextConverter(std::uint16_t source, std::uint16_t dest)
{
    if (TDataConverter converter =
            TConverterTable<ConvertText, TextCodes, TextCodes>::Find(source, dest))
        return converter;
    if (TDataConverter converter =
            TConverterTable<ConvertText, TextCodes, BlobCodes>::Find(source, dest))
        return converter;
    if (TDataConverter converter =
            TConverterTable<ConvertText, TextCodes, GuidCodes>::Find(source, dest))
        return converter;
    // GUIDs are paired with the text codes alone; GUID to GUID and GUID to BLOB are in none of
    // these tables.
    return TConverterTable<ConvertText, GuidCodes, TextCodes>::Find(source, dest);
}

} // namespace tolvane
