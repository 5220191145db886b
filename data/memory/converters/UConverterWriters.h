#pragma once
// The writers that store a converted value into a destination with a length (text, bytes,
// BLOB): they check the capacity, report a value that does not fit, cut it when clipping is
// allowed, allocate heap blocks and terminate text. Also the conversions that store numbers
// and booleans as raw bytes, into a BLOB or into a variant, and those among the BLOB codes.
#include "data/memory/converters/UConverterManager.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace tolvane {

class TStringHeap;

// A destination without the BLOB, variant object or text heap it needs, or a BLOB of the other
// character width: a mistake of the caller.
[[noreturn]] void ConverterAssertionFailed();

template <class T>
T &Required(T *object)
{
    if (!object)
        ConverterAssertionFailed();
    return *object;
}

// Text writers: 0, or csStringTruncated when the text exceeds the room left. The source is
// zero-terminated; sourceLength receives its length from sourceOffset on, dstLength the
// length now held (dstOffset included).
ConverterStatus StoreAnsiText(const char *source, int sourceOffset, bool allowClip,
                              int &dstLength, int dstOffset, void *dest, int &sourceLength);
ConverterStatus StoreHeapAnsiText(TStringHeap &heap, const char *source, bool allowClip,
                                  int &dstLength, int dstOffset, void *destSlot,
                                  int &sourceLength, int sourceOffset);
ConverterStatus StoreWideText(const char16_t *source, int sourceOffset, bool allowClip,
                              int &dstLength, int dstOffset, void *dest, int &sourceLength);
ConverterStatus StoreHeapWideText(TStringHeap &heap, const char16_t *source, bool allowClip,
                                  int &dstLength, int dstOffset, void *destSlot,
                                  int &sourceLength, int sourceOffset);

// Byte writers: 0, or csBinaryTruncated when the bytes exceed the room left. sourceLength
// holds the bytes from the start of source on entry.
ConverterStatus StoreFixedBytes(const void *source, int sourceOffset, bool allowClip,
                                int &dstLength, int dstOffset, void *dest, int &sourceLength);
ConverterStatus StoreVarBytes(const void *source, int sourceOffset, bool allowClip,
                              int &dstLength, int dstOffset, void *dest, int &sourceLength);
ConverterStatus StoreHeapVarBytes(TStringHeap &heap, const void *source, bool allowClip,
                                  int &dstLength, int dstOffset, void *destSlot,
                                  int &sourceLength, int sourceOffset);
// A destination length of 0 or less puts no limit on the BLOB.
ConverterStatus StoreBlobBytes(const void *source, int sourceOffset, bool allowClip,
                               int &dstLength, int dstOffset, void *blobSlot,
                               int &sourceLength);

// Stores a text into a destination of one of the four text codes, 8-bit text in the system's
// code page, with the capacity DstSize; SrcSize receives the text's length.
ConverterStatus StoreTextValue(TConvertInfo &info, std::uint16_t dest, const QString &text);

// Stores 8-bit or UTF-16 text into a text code from character SrcPos of the text on, after
// the first DstPos characters of the destination, within DstSize; SrcSize receives the text's
// length from SrcPos on and DstSize the destination's new length.
ConverterStatus StoreTextAt(TConvertInfo &info, std::uint16_t dest, const QByteArray &ansi);
ConverterStatus StoreTextAt(TConvertInfo &info, std::uint16_t dest, const QString &wide);

// The routine of a pair of this family (numbers and booleans to codes 27 to 30 and 33, the
// BLOB codes among themselves), or none.
TDataConverter ValueWriterConverter(std::uint16_t source, std::uint16_t dest);

} // namespace tolvane
