/*
 * Stores converted values into destinations that have a length: text and bytes, in place or in
 * heap blocks, and BLOBs. A writer measures the source from its offset on, asks Fit how much goes
 * in, and returns on a negative count before it touches the destination, so a refused value leaves
 * the old content in place. dstLength passes through by reference: capacity on entry, length held
 * after a store. StoreTextValue, StoreTextAt and NumberToValue feed the writers from a
 * TConvertInfo, and ValueWriterConverter hands out the routines for numbers and BLOBs as table
 * entries bound to one pair.
 */
#include "data/memory/converters/UConverterWriters.h"

#include "data/memory/UBlob.h"
#include "data/memory/UBlockManager.h"
#include "data/memory/UDlEncoding.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/URecordSlot.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/converters/UConverterTable.h"
#include "platform/UBcd.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

// Required calls this on a null pointer, so a missing heap, BLOB or variant object ends in an
// exception and not in a ConverterStatus that a caller could take for a problem of the value.
void ConverterAssertionFailed()
{
    throw EAssertionFailed(QStringLiteral("Assertion failure (DlDataTypeMap)"));
}

namespace {

// Counts units up to the terminator, bytes for char and UTF-16 units for char16_t, not whole
// characters. A text with a zero inside ends there for the writers below.
template <class TChar>
int TextLength(const TChar *text)
{
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

// How many characters or bytes go in, and the status: without clipping a value that does not
// fit answers at once (count -1), and the destination length is left at the room there is.
struct TFit
{
    int Count;
    ConverterStatus Status;
};

// Changes dstLength only when it refuses a value. With 8 units for a room of 6 it gives -1 and
// dstLength 6 without clipping, or 6 and the tooLong status with it. An offset beyond the capacity
// makes the room negative, so the count is negative with clipping too; callers therefore test for
// a count below 0, not for -1.
TFit Fit(int sourceLength, int available, bool limited, bool allowClip, int &dstLength,
         ConverterStatus tooLong)
{
    if (limited && sourceLength > available) {
        if (!allowClip) {
            dstLength = available;
            return {-1, tooLong};
        }
        return {available, tooLong};
    }
    return {sourceLength, csSuccess};
}

// A clipped text ends on a whole character: the cut never splits a UTF-8 sequence or a
// surrogate pair.
template <class TChar>
TFit FitTextTo(const TChar *text, int sourceLength, int available, bool allowClip,
               int &dstLength)
{
    // Text is limited at any capacity: a room of 0 takes only the empty text, and does not mean
    // "no limit" as a length of 0 does for a BLOB.
    TFit fit = Fit(sourceLength, available, true, allowClip, dstLength, csStringTruncated);
    // Only a real cut needs trimming; a refused value or a room of 0 has nothing to split. For
    // example, the 3 UTF-8 bytes of "aé" in a room of 2 are cut to 1, as the second byte only
    // begins the é.
    if (fit.Status != csSuccess && fit.Count > 0) {
        if constexpr (sizeof(TChar) == 1)
            fit.Count = int(FitUtf8(text, sourceLength, fit.Count));
        else
            fit.Count = int(FitUtf16(text, sourceLength, fit.Count));
    }
    return fit;
}

// An offset past the text's end stores the empty rest, as for BLOBs.
template <class TChar> int TextOffset(const TChar *text, int offset)
{
    // A negative offset counts as 0. For a text of 5 units, offset 9 becomes 5, which leaves an
    // empty text to store.
    return std::clamp(offset, 0, TextLength(text));
}

// Writes text straight into the record buffer at dest. With capacity 10, dstOffset 4 and 8 source
// units the room is 6: clipping copies 6 units and sets dstLength to 10, while without it nothing
// is written and dstLength becomes 6.
template <class TChar>
ConverterStatus StoreInlineText(const TChar *source, int sourceOffset, bool allowClip,
                                int &dstLength, int dstOffset, void *dest, int &sourceLength)
{
    sourceOffset = TextOffset(source, sourceOffset);
    sourceLength = TextLength(source) - sourceOffset;
    const TFit fit = FitTextTo(source + sourceOffset, sourceLength, dstLength - dstOffset,
                               allowClip, dstLength);
    if (fit.Count < 0)
        return fit.Status;
    TChar *target = static_cast<TChar *>(dest) + dstOffset;
    std::memcpy(target, source + sourceOffset, size_t(fit.Count) * sizeof(TChar));
    // The terminator lies outside the counted capacity: a full text puts it at index dstLength, so
    // the buffer needs room for one unit more than the capacity.
    target[fit.Count] = 0;
    dstLength = fit.Count + dstOffset;
    return fit.Status;
}

// A new heap block keeps the first dstOffset characters of the block it replaces; what the
// old block did not hold (or no old block) reads as zero characters.
template <class TChar>
ConverterStatus StoreHeapText(TStringHeap &heap, const TChar *source, bool allowClip,
                              int &dstLength, int dstOffset, void *destSlot, int &sourceLength,
                              int sourceOffset)
{
    sourceOffset = TextOffset(source, sourceOffset);
    sourceLength = TextLength(source) - sourceOffset;
    const TFit fit = FitTextTo(source + sourceOffset, sourceLength, dstLength - dstOffset,
                               allowClip, dstLength);
    if (fit.Count < 0)
        return fit.Status;
    // The block is sized for the kept prefix, the new text and a terminator. It is allocated only
    // once the text is accepted, so a refused one leaves the slot and its old block alone.
    auto *block = reinterpret_cast<TChar *>(
        heap.NewBuf(qsizetype(dstOffset + fit.Count + 1) * qsizetype(sizeof(TChar))));
    // Zeroing comes before the old prefix is copied over it, so only the gap stays zero: an old
    // text "ab" with dstOffset 5 gives "ab" and three zeros before the new text.
    std::fill_n(block, dstOffset, TChar(0));
    // The prefix must be taken before the old block is given back. The source is read after that,
    // so it must not lie in the old block.
    if (auto *old = static_cast<const TChar *>(LoadPtr(destSlot))) {
        std::memcpy(block, old, size_t(std::min(TextLength(old), dstOffset)) * sizeof(TChar));
        heap.DisposeBuf(const_cast<TChar *>(old));
    }
    std::memcpy(block + dstOffset, source + sourceOffset, size_t(fit.Count) * sizeof(TChar));
    block[dstOffset + fit.Count] = 0;
    StorePtr(destSlot, block);
    dstLength = fit.Count + dstOffset;
    return fit.Status;
}

// The bytes of the source from the offset on: none when the offset lies past its end.
int BytesFrom(int sourceLength, int sourceOffset)
{
    // Keeps the length passed to memcpy from going negative, which as a size_t would be a huge
    // count.
    return std::max(sourceLength - sourceOffset, 0);
}

const char *Bytes(const void *source, int offset)
{
    return static_cast<const char *>(source) + offset;
}

} // namespace

ConverterStatus StoreAnsiText(const char *source, int sourceOffset, bool allowClip,
                              int &dstLength, int dstOffset, void *dest, int &sourceLength)
{
    return StoreInlineText(source, sourceOffset, allowClip, dstLength, dstOffset, dest,
                           sourceLength);
}

ConverterStatus StoreWideText(const char16_t *source, int sourceOffset, bool allowClip,
                              int &dstLength, int dstOffset, void *dest, int &sourceLength)
{
    return StoreInlineText(source, sourceOffset, allowClip, dstLength, dstOffset, dest,
                           sourceLength);
}

// sourceOffset comes last here, while StoreAnsiText takes it second; both are plain ints beside
// dstOffset, so the compiler does not notice a swap.
ConverterStatus StoreHeapAnsiText(TStringHeap &heap, const char *source, bool allowClip,
                                  int &dstLength, int dstOffset, void *destSlot,
                                  int &sourceLength, int sourceOffset)
{
    return StoreHeapText(heap, source, allowClip, dstLength, dstOffset, destSlot, sourceLength,
                         sourceOffset);
}

ConverterStatus StoreHeapWideText(TStringHeap &heap, const char16_t *source, bool allowClip,
                                  int &dstLength, int dstOffset, void *destSlot,
                                  int &sourceLength, int sourceOffset)
{
    return StoreHeapText(heap, source, allowClip, dstLength, dstOffset, destSlot, sourceLength,
                         sourceOffset);
}

// Fills the field to its full capacity, so no bytes of an earlier value remain behind the new
// ones. With capacity 8, dstOffset 2 and 3 source bytes, bytes 2 to 4 are written, 5 to 7 are
// zeroed and dstLength becomes 5.
ConverterStatus StoreFixedBytes(const void *source, int sourceOffset, bool allowClip,
                                int &dstLength, int dstOffset, void *dest, int &sourceLength)
{
    sourceLength = BytesFrom(sourceLength, sourceOffset);
    const int available = dstLength - dstOffset;
    const TFit fit = Fit(sourceLength, available, true, allowClip, dstLength,
                         csBinaryTruncated);
    if (fit.Count < 0)
        return fit.Status;
    char *target = static_cast<char *>(dest) + dstOffset;
    std::memcpy(target, Bytes(source, sourceOffset), size_t(fit.Count));
    std::memset(target + fit.Count, 0, size_t(std::max(available - fit.Count, 0)));
    dstLength = fit.Count + dstOffset;
    return fit.Status;
}

// The value is a 16-bit length followed by the data. Capacity, offsets and dstLength count data
// bytes only, so the buffer needs 2 bytes more than the capacity.
ConverterStatus StoreVarBytes(const void *source, int sourceOffset, bool allowClip,
                              int &dstLength, int dstOffset, void *dest, int &sourceLength)
{
    sourceLength = BytesFrom(sourceLength, sourceOffset);
    const TFit fit = Fit(sourceLength, dstLength - dstOffset, true, allowClip, dstLength,
                         csBinaryTruncated);
    if (fit.Count < 0)
        return fit.Status;
    // The prefix counts the bytes before dstOffset too; they are left as they stand, so they must
    // already hold valid data when dstOffset is above 0.
    Store(dest, quint16(fit.Count + dstOffset));
    std::memcpy(static_cast<char *>(dest) + 2 + dstOffset, Bytes(source, sourceOffset),
                size_t(fit.Count));
    dstLength = fit.Count + dstOffset;
    return fit.Status;
}

// Builds a new block with the same 16-bit length in front, keeping the first dstOffset data bytes
// of the old one. Unlike heap text it has no terminator, so the old length comes from the prefix.
ConverterStatus StoreHeapVarBytes(TStringHeap &heap, const void *source, bool allowClip,
                                  int &dstLength, int dstOffset, void *destSlot,
                                  int &sourceLength, int sourceOffset)
{
    sourceLength = BytesFrom(sourceLength, sourceOffset);
    const TFit fit = Fit(sourceLength, dstLength - dstOffset, true, allowClip, dstLength,
                         csBinaryTruncated);
    if (fit.Count < 0)
        return fit.Status;
    char *block = heap.NewBuf(qsizetype(fit.Count + dstOffset + 2));
    // Data bytes the old block does not supply read as zero; the copy below takes no more than the
    // old block's own length.
    std::memset(block + 2, 0, size_t(dstOffset));
    if (auto *old = static_cast<char *>(LoadPtr(destSlot))) {
        std::memcpy(block + 2, old + 2, std::min<size_t>(Load<quint16>(old), size_t(dstOffset)));
        heap.DisposeBuf(old);
    }
    Store(block, quint16(fit.Count + dstOffset));
    std::memcpy(block + 2 + dstOffset, Bytes(source, sourceOffset), size_t(fit.Count));
    StorePtr(destSlot, block);
    dstLength = fit.Count + dstOffset;
    return fit.Status;
}

// The slot holds a pointer to an existing BLOB, which is changed in place and not replaced; an
// empty slot raises through Required.
ConverterStatus StoreBlobBytes(const void *source, int sourceOffset, bool allowClip,
                               int &dstLength, int dstOffset, void *blobSlot,
                               int &sourceLength)
{
    sourceLength = BytesFrom(sourceLength, sourceOffset);
    const int available = dstLength > 0 ? dstLength - dstOffset : dstLength;
    const TFit fit = Fit(sourceLength, available, available > 0, allowClip, dstLength,
                         csBinaryTruncated);
    if (fit.Count < 0)
        return fit.Status;
    // Clearing and writing keep the rollback copy themselves once the BLOB asks for one.
    TBlob &blob = Required(static_cast<TBlob *>(LoadPtr(blobSlot)));
    // Must come before Clear and Write, or the content they replace would not be kept for a
    // rollback.
    blob.EnableRollback();
    // A write at offset 0 replaces the whole content; without the clearing, the tail of a longer
    // old value would remain behind a shorter new one. A later piece at a higher offset keeps what
    // is there.
    if (dstOffset == 0)
        blob.Clear();
    blob.Write(dstOffset, fit.Count, Bytes(source, sourceOffset));
    dstLength = fit.Count + dstOffset;
    return fit.Status;
}

// Stores the whole text and ignores SrcPos and DstPos. The new length stays in the local
// dstLength, so DstSize still holds the capacity afterwards, unlike with StoreTextAt.
ConverterStatus StoreTextValue(TConvertInfo &info, std::uint16_t dest, const QString &text)
{
    int dstLength = info.DstSize;
    info.SrcSize = -1;
    if (dest == dtString || dest == dtExtString) {
        const QByteArray ansi = Encoding::Default().GetBytes(text);
        if (dest == dtString)
            return StoreAnsiText(ansi.constData(), 0, info.AllowClip, dstLength, 0, info.DstBuf,
                                 info.SrcSize);
        return StoreHeapAnsiText(Required(info.TextHeap), ansi.constData(), info.AllowClip,
                                 dstLength, 0, info.DstBuf, info.SrcSize, 0);
    }
    // QString's utf16() is zero-terminated, as the writers need to find the end of the text.
    const auto *wide = reinterpret_cast<const char16_t *>(text.utf16());
    if (dest == dtWideString)
        return StoreWideText(wide, 0, info.AllowClip, dstLength, 0, info.DstBuf, info.SrcSize);
    return StoreHeapWideText(Required(info.TextHeap), wide, info.AllowClip, dstLength, 0,
                             info.DstBuf, info.SrcSize, 0);
}

// Takes dtString as the inline destination and any other code as heap text, so the caller must
// pass one of the two 8-bit codes.
ConverterStatus StoreTextAt(TConvertInfo &info, std::uint16_t dest, const QByteArray &ansi)
{
    int dstLength = info.DstSize;
    const ConverterStatus status = dest == dtString
        ? StoreAnsiText(ansi.constData(), info.SrcPos, info.AllowClip, dstLength, info.DstPos,
                        info.DstBuf, info.SrcSize)
        : StoreHeapAnsiText(Required(info.TextHeap), ansi.constData(), info.AllowClip,
                            dstLength, info.DstPos, info.DstBuf, info.SrcSize, info.SrcPos);
    // Set on refusal too, when it receives the room and not a length: DstSize 10 with DstPos 4
    // becomes 6. The caller must look at the status before using it.
    info.DstSize = dstLength;
    return status;
}

ConverterStatus StoreTextAt(TConvertInfo &info, std::uint16_t dest, const QString &wide)
{
    const auto *units = reinterpret_cast<const char16_t *>(wide.utf16());
    int dstLength = info.DstSize;
    const ConverterStatus status = dest == dtWideString
        ? StoreWideText(units, info.SrcPos, info.AllowClip, dstLength, info.DstPos, info.DstBuf,
                        info.SrcSize)
        : StoreHeapWideText(Required(info.TextHeap), units, info.AllowClip, dstLength,
                            info.DstPos, info.DstBuf, info.SrcSize, info.SrcPos);
    info.DstSize = dstLength;
    return status;
}

namespace {

// NumberToValue must know each of these codes: dtBlob is served by the default branch of its
// switch, so a code added here without a case of its own would be written as a BLOB.
constexpr std::array<std::uint16_t, 5> ValueDests = {dtBytes, dtVarBytes, dtExtVarBytes,
                                                      dtBlob, dtVariant};

// The size of a numeric code's value in the record buffer. The default covers the 64-bit integers,
// dtFloat, dtCurrency and dtBCD; a new code of another width needs its own case, or the wrong
// number of bytes is copied.
int ByteWidth(std::uint16_t code)
{
    switch (code) {
    case dtInt8: case dtUInt8: return 1;
    case dtInt16: case dtUInt16: case dtBoolean: return 2;
    case dtInt32: case dtUInt32: case dtSingle: return 4;
    case dtExtended: return ExtendedSize;
    case dtFMTBCD: return int(sizeof(TBcd));
    default: return 8;
    }
}

// Reads the value in its record-buffer form. Integers keep their type and the boolean becomes a
// bool, while floats and decimals all become double, so digits beyond a double's precision are
// lost.
Variant NumberVariant(std::uint16_t code, const void *buf)
{
    switch (code) {
    case dtInt8: return Variant(Load<signed char>(buf));
    case dtUInt8: return Variant(Load<unsigned char>(buf));
    case dtInt16: return Variant(Load<short>(buf));
    case dtUInt16: return Variant(Load<unsigned short>(buf));
    case dtInt32: return Variant(Load<int>(buf));
    case dtUInt32: return Variant(Load<unsigned int>(buf));
    case dtInt64: return Variant(Load<long long>(buf));
    case dtUInt64: return Variant(Load<unsigned long long>(buf));
    case dtSingle: return Variant(double(Load<float>(buf)));
    case dtExtended: {
        // The buffer form and the platform's long double may differ in size: the copy takes the
        // smaller of the two, and bytes it does not reach stay zero.
        long double value = 0;
        std::memcpy(&value, buf, std::min(sizeof value, size_t(ExtendedSize)));
        return Variant(double(value));
    }
    // dtBCD is a 64-bit integer scaled by 10000, so a stored 12345 gives 1.2345.
    case dtBCD: return Variant(double(Load<qint64>(buf)) / 10000);
    case dtFMTBCD: return Variant(BcdToDouble(Load<TBcd>(buf)));
    case dtBoolean: return Variant(Load<qint16>(buf) != 0);
    // Reached by dtFloat and dtCurrency, both held as a double.
    default: return Variant(Load<double>(buf));
    }
}

// Writes the number's raw bytes in machine order, not its text. A dtInt32 into dtBytes of capacity
// 10 gives 4 bytes and 6 zeros; with capacity 2 it answers csBinaryTruncated, storing the first 2
// bytes only when clipping is allowed.
ConverterStatus NumberToValue(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    if (dest == dtVariant) {
        // The slot's pointer is taken as the base TSharedObject first and then cast down, so it
        // must have been stored as a pointer to that base.
        auto *object = static_cast<TSharedObject *>(LoadPtr(info.DstBuf));
        Required(static_cast<TVariantObject *>(object)).Value = NumberVariant(source, info.SrcBuf);
        return csSuccess;
    }
    // The boolean goes out as 1 or 0, whatever bits it was stored with.
    const qint16 flag = source == dtBoolean && Load<qint16>(info.SrcBuf) != 0 ? 1 : 0;
    // May point at the local flag, which works because the writers copy the bytes before they
    // return.
    const void *bytes = source == dtBoolean ? static_cast<const void *>(&flag) : info.SrcBuf;
    info.SrcSize = ByteWidth(source);
    int dstLength = info.DstSize;
    switch (dest) {
    case dtBytes:
        return StoreFixedBytes(bytes, 0, info.AllowClip, dstLength, 0, info.DstBuf,
                               info.SrcSize);
    case dtVarBytes:
        return StoreVarBytes(bytes, 0, info.AllowClip, dstLength, 0, info.DstBuf, info.SrcSize);
    case dtExtVarBytes:
        return StoreHeapVarBytes(Required(info.TextHeap), bytes, info.AllowClip, dstLength, 0,
                                 info.DstBuf, info.SrcSize, 0);
    default:
        return StoreBlobBytes(bytes, 0, info.AllowClip, dstLength, 0, info.DstBuf,
                              info.SrcSize);
    }
}

// The destination slot comes to reference the source's BLOB; counting that reference is the
// business of whoever owns the slot.
ConverterStatus ShareBlob(TConvertInfo &info, std::uint16_t, std::uint16_t)
{
    // Only the pointer is stored: no bytes are copied or converted, DstSize is not looked at, and
    // later changes to the BLOB show through both slots.
    StorePtr(info.DstBuf, LoadPtr(info.SrcBuf));
    return csSuccess;
}

} // namespace

// Tries the number table first, then the BLOB table. In the first, dtInt16 (index 1) to dtBlob
// (index 3) is entry 1 * 5 + 3 = 8, which Make bound to the same pair through 8 / 5 and 8 % 5.
TDataConverter ValueWriterConverter(std::uint16_t source, std::uint16_t dest)
{
    if (TDataConverter converter =
            TConverterTable<NumberToValue, NumericCodes, ValueDests>::Find(source, dest))
        return converter;
    // A BLOB code paired with itself gets no routine here, though the BLOB table would have one.
    // Numbers are not affected, as no code is in both NumericCodes and ValueDests.
    if (source == dest)
        return nullptr;
    return TConverterTable<ShareBlob, BlobCodes, BlobCodes>::Find(source, dest);
}

} // namespace tolvane
