#pragma once
// The positions, selection modes and base error of the syntax-highlighting editor. Positions
// count from 1: a buffer position is a character (UTF-16 code unit) of a line, a display
// position a column (after tab and wide-glyph expansion) of a row (a line, or a part of one
// under word wrap).
#include "platform/UException.h"

#include <QtGlobal>

namespace tolvane {

struct TBufferCoord
{
    qint32 Char = 0;
    qint32 Line = 0;

    friend bool operator==(const TBufferCoord &, const TBufferCoord &) = default;
};

struct TDisplayCoord
{
    qint32 Column = 0;
    qint32 Row = 0;

    friend bool operator==(const TDisplayCoord &, const TDisplayCoord &) = default;
};

constexpr TBufferCoord BufferCoord(qint32 aChar, qint32 aLine) { return {aChar, aLine}; }
constexpr TDisplayCoord DisplayCoord(qint32 aColumn, qint32 aRow) { return {aColumn, aRow}; }

enum TSxSelectionMode : quint8 { smNormal, smLine, smColumn };

class ESxError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace tolvane
