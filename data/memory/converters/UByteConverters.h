#pragma once
// Conversions that treat byte values as raw images: bytes (codes 27 to 29) to every other
// code but the variant, and dates, text, GUIDs and BLOBs to bytes. Also the writing of a raw
// image into a fixed-size code, with the checks of the date kinds, which BLOB sources share.
#include "data/memory/converters/UConverterManager.h"

#include <QByteArray>
#include <cstdint>

namespace tolvane {

// The size of the record-buffer form of a fixed-size code (7 to 26), 0 for others.
int ImageSize(std::uint16_t code);

// Writes a raw image into a fixed-size code: an image of another size answers wrongSize (and
// writes only with clipping, as many bytes as it has), then dates and timestamps are checked
// and a boolean normalised.
ConverterStatus StoreImage(TConvertInfo &info, std::uint16_t dest, const QByteArray &image,
                           ConverterStatus wrongSize);
// Writes bytes into a byte code (27 to 29) from SrcPos on at DstPos, within DstSize.
ConverterStatus StoreBytesValue(TConvertInfo &info, std::uint16_t dest, const QByteArray &bytes);

// The routine of a pair of this family, or none.
TDataConverter ByteConverter(std::uint16_t source, std::uint16_t dest);

} // namespace tolvane
