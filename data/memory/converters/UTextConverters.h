#pragma once
// Conversions of text among the four text codes, into BLOBs and memos, to GUIDs (held as their
// 38-character text) and from GUIDs back to text; the source and destination positions let a
// caller write a text in pieces.
#include "data/memory/converters/UConverterManager.h"

#include <QByteArray>
#include <cstdint>

namespace tolvane {

// Writes a GUID's text into a GUID destination (38 characters and a zero).
ConverterStatus GuidTextWriter(const QByteArray &text, int &sourceLength, bool allowClip,
                               int capacity, void *dest);

// The routine of a pair of this family, or none.
TDataConverter TextConverter(std::uint16_t source, std::uint16_t dest);

} // namespace tolvane
