#pragma once
#include "platform/UException.h"
#include "platform/UFormatSettings.h"
#include "platform/UVariant.h"
#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>

namespace tolvane {

// zlib failures of the block compressor and uncompressor.
class EZlibError : public Exception
{
public:
    using Exception::Exception;
};
class EZCompressionError : public EZlibError
{
public:
    using EZlibError::EZlibError;
};
class EZDecompressionError : public EZlibError
{
public:
    using EZlibError::EZlibError;
};

// Memory ----------------------------------------------------------------------------------------

// Copies count bytes; source and destination may overlap.
void CopyBuffer(const void *source, void *destination, qsizetype count);
inline void *PointerOffset(void *address, qsizetype n) { return static_cast<char *>(address) + n; }
inline const void *PointerOffset(const void *address, qsizetype n)
{
    return static_cast<const char *>(address) + n;
}
// 1 when a lies after b, -1 when before, 0 when equal.
int ComparePointers(const void *a, const void *b);

// Record buffers keep object references through handles; a handle is the object itself.
inline void *AllocObjectHandle(void *object) { return object; }
inline void *GetHandleObject(void *handle) { return handle; }
inline void *GetPinnedAddress(void *handle) { return handle; }
inline void FreeObjectHandle(void *) {}

// Text ------------------------------------------------------------------------------------------

// Converts UTF-16 to UTF-8 into a buffer with a terminating zero; see the unit's source.
qsizetype WideToUtf8Buffer(char *destination, qsizetype destinationSize, const char16_t *text,
                           qsizetype count);
// Converts UTF-8 to UTF-16 into a buffer of destinationSize characters with a terminating zero.
qsizetype Utf8ToWideBuffer(char16_t *destination, qsizetype destinationSize, const char *bytes,
                           qsizetype count);
QByteArray WideToUtf8(const QString &text);
QString Utf8ToWide(const QByteArray &bytes);
// The ANSI code page of this system is UTF-8, so these two copy.
QByteArray AnsiToUtf8(const QByteArray &text);
QByteArray Utf8ToAnsi(const QByteArray &text);
// Bytes at the end of a buffer that start a UTF-8 sequence without completing it.
int Utf8IncompleteTail(const char *bytes, qsizetype count);
// How much of a UTF-8 text of length bytes a room of maximum bytes keeps: a text that is too
// long is cut before the character that would not fit whole, never in half a character.
qsizetype FitUtf8(const char *text, qsizetype length, qsizetype maximum);
// The same for UTF-16 code units: a surrogate pair is kept whole or not at all.
qsizetype FitUtf16(const char16_t *text, qsizetype length, qsizetype maximum);

qint64 ParseInt64(const QString &text);
bool TryParseInt64(const QString &text, qint64 &value);
bool TryParseGuid(const QString &text, QUuid &guid);

qsizetype WideStrLength(const char16_t *text);
void WideStrCopyMax(char16_t *destination, const char16_t *source, qsizetype maximum);
void TrimRightBufferA(char *buffer, qsizetype length = -1);
void TrimRightBufferW(char16_t *buffer, qsizetype length = -1);
void TrimRightToStringA(const char *buffer, qsizetype length, QByteArray &text);
void TrimRightToStringW(char16_t *buffer, qsizetype length, QString &text);

int LocaleCompareStrW(const QString &a, const QString &b);
int LocaleCompareTextW(const QString &a, const QString &b);
int LocaleCompareStrCountW(const QString &a, const QString &b, qsizetype n);
int LocaleCompareTextCountW(const QString &a, const QString &b, qsizetype n);

void BytesToHexA(const quint8 *bytes, char *text, qsizetype count);
void BytesToHexW(const quint8 *bytes, char16_t *text, qsizetype count);
qsizetype HexAToBytes(const char *text, quint8 *bytes, qsizetype count);
qsizetype HexWToBytes(const char16_t *text, quint8 *bytes, qsizetype count);

// Equality of two values: strings exactly as wide text, Null equals only Null, an empty string
// equals only an empty string, byte arrays by their bytes, the rest as the Variant type decides.
bool VariantsEqual(const Variant &a, const Variant &b);

// Hashing and timing ------------------------------------------------------------------------------

// 32-bit byte hash (lookup3, little-endian byte variant); the state starts at
// 0xDEADBEEF + 4 * length + seed.
quint32 HashBytes(const void *bytes, qsizetype length, quint32 seed);
// later - earlier on unsigned 32-bit tick counts, right across the counter's wrap-around.
inline quint32 TickCountDiff(quint32 earlier, quint32 later) { return later - earlier; }

// Compression -----------------------------------------------------------------------------------

// (destination, in/out destination size, source, source size)
using TCompressProc = void (*)(void *, qsizetype &, const void *, qsizetype);

// The process-wide compressor hooks; they start as the zlib routines below.
TCompressProc &CompressProc();
TCompressProc &UncompressProc();
void ZCompressBlock(void *destination, qsizetype &destinationSize, const void *source,
                    qsizetype sourceSize);
void ZUncompressBlock(void *destination, qsizetype &destinationSize, const void *source,
                      qsizetype sourceSize);

void CheckCompressionLinked();
void CompressBlock(void *destination, qsizetype &destinationSize, const void *source,
                   qsizetype sourceSize);
void UncompressBlock(void *destination, qsizetype &destinationSize, const void *source,
                     qsizetype sourceSize);

} // namespace tolvane
