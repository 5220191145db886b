/*
 * Decodes and encodes SSH's length-prefixed, big-endian data. The reader moves FPosition through
 * FData up to FLimit, and its reads check the bytes left through Need before they touch the data.
 * Variable-length reads first peek at the length with ReadLength, check the prefix and body
 * together, and only then advance. The stream appends at FLength and lets Grow enlarge FBuffer,
 * whose size is the capacity and not the amount written. The SSH2 classes add the big integer
 * formats on top.
 */
#include "ssh/ShReaderWriter.h"
#include "ssh/ShConsts.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tolvane {

namespace {

[[noreturn]] void EndOfData()
{
    throw EShError(QString::fromLatin1(SUnexpectedEndOfData));
}

} // namespace

TSSHDataReader::TSSHDataReader(TBytes bytes)
    : FData(std::move(bytes))
{
    // Positions and limits are ints, so a larger array could not be addressed.
    if (FData.size() > std::size_t(std::numeric_limits<int>::max()))
        EndOfData();
    FLimit = int(FData.size());
}

TSSHDataReader::TSSHDataReader(TBytes bytes, int limit)
    : TSSHDataReader(std::move(bytes))
{
    // The delegated constructor has set FLimit to the array size, so for 6 bytes a limit of 10
    // becomes 6 and a negative one 0.
    FLimit = std::clamp(limit, 0, FLimit);
}

TBytes TSSHDataReader::TakeData()
{
    // With both values at zero, later reads of data fail in Need and do not index the moved-from
    // array.
    FPosition = 0;
    FLimit = 0;
    return std::move(FData);
}

void TSSHDataReader::Need(std::int64_t count) const
{
    // The sum is formed in 64 bits, so a length close to 2^31 cannot wrap round and pass the
    // check.
    if (count < 0 || FPosition + count > FLimit)
        EndOfData();
}

// Leaves the position on the prefix: callers must skip the four bytes themselves once the body is
// checked. 00 00 01 02 gives 258.
int TSSHDataReader::ReadLength()
{
    Need(4);
    const std::uint32_t value = (std::uint32_t(FData[FPosition]) << 24)
                                | (std::uint32_t(FData[FPosition + 1]) << 16)
                                | (std::uint32_t(FData[FPosition + 2]) << 8)
                                | FData[FPosition + 3];
    if (value > std::uint32_t(std::numeric_limits<int>::max()))
        EndOfData();
    return int(value);
}

std::uint32_t TSSHDataReader::ReadInt32()
{
    Need(4);
    const std::uint8_t *p = FData.data() + FPosition;
    FPosition += 4;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
           | p[3];
}

std::uint8_t TSSHDataReader::ReadByte()
{
    Need(1);
    return FData[FPosition++];
}

std::uint8_t TSSHDataReader::PeekByte() const
{
    Need(1);
    return FData[FPosition];
}

TBytes TSSHDataReader::ReadBytes(int count)
{
    Need(count);
    TBytes bytes(FData.begin() + FPosition, FData.begin() + FPosition + count);
    FPosition += count;
    return bytes;
}

TBytes TSSHDataReader::ReadString()
{
    const int length = ReadLength();
    Need(std::int64_t(4) + length); // a refused read leaves the position
    FPosition += 4;
    return ReadBytes(length);
}

QByteArray TSSHDataReader::ReadAString()
{
    int length = 0;
    const std::uint8_t *data = ReadStringInPlace(length);
    return QByteArray(reinterpret_cast<const char *>(data), length);
}

QString TSSHDataReader::ReadWString()
{
    int length = 0;
    const std::uint8_t *data = ReadStringInPlace(length);
    // The length counts UTF-8 bytes, not characters; fromUtf8 replaces invalid sequences and does
    // not fail.
    return QString::fromUtf8(reinterpret_cast<const char *>(data), length);
}

const std::uint8_t *TSSHDataReader::ReadStringInPlace(int &length)
{
    length = ReadLength();
    Need(std::int64_t(4) + length);
    // Points into FData itself, so the bytes have no terminator and the caller must keep to
    // length.
    const std::uint8_t *data = FData.data() + FPosition + 4;
    FPosition += 4 + length;
    return data;
}

TBytes TSSHDataReader::ReadRest()
{
    // Runs to FLimit, which may lie before the end of the array; with nothing left the result is
    // empty.
    return ReadBytes(Rest());
}

TBigInteger TSSH2DataReader::ReadMPInt()
{
    return TBigInteger::CreateFromBytes(ReadString());
}

TBytes TSSH2DataReader::ReadMPIntBytes()
{
    int length = ReadLength();
    Need(std::int64_t(4) + length);
    FPosition += 4;
    // Drops a single leading zero, the sign byte: 00 00 00 02 00 80 yields just 80. Testing the
    // length first keeps an empty integer from reading past the limit.
    if (length > 0 && FData[FPosition] == 0) {
        ++FPosition;
        --length;
    }
    return ReadBytes(length);
}

TBigInteger TSSH2DataReader::ReadBitCountInteger()
{
    const int bits = ReadLength();
    // Rounds the bits up to whole bytes, so 17 bits take 3 bytes. The 64-bit sum keeps a count
    // near 2^31 from overflowing.
    const std::int64_t count = (std::int64_t(bits) + 7) / 8;
    Need(4 + count);
    FPosition += 4;
    return TBigInteger::CreateFromBytes(ReadBytes(int(count)));
}

TSSHDataStream::TSSHDataStream(int capacity)
    : FBuffer(std::size_t(std::max(capacity, 0)), 0)
{
}

TBytes TSSHDataStream::ToBytes() const
{
    // Copies only what was written; the rest of the buffer is spare capacity.
    return TBytes(FBuffer.begin(), FBuffer.begin() + FLength);
}

// Grows by the larger of the current capacity (at most 1024) and what is missing.
void TSSHDataStream::Grow(int count)
{
    const std::int64_t needed = std::int64_t(FLength) + count;
    const std::int64_t capacity = std::int64_t(FBuffer.size());
    if (needed <= capacity)
        return;
    // With capacity 256 and length 250, writing 10 bytes grows the buffer to 512; a full 4096
    // grows to 5120 for one more byte. From capacity 0 the missing amount decides.
    const std::int64_t grown =
        capacity + std::max(std::min<std::int64_t>(capacity, 1024), needed - capacity);
    if (grown > std::numeric_limits<int>::max())
        throw std::length_error("SSH data stream too large");
    FBuffer.resize(std::size_t(grown));
}

void TSSHDataStream::WriteByte(std::uint8_t value)
{
    Grow(1);
    FBuffer[FLength++] = value;
}

void TSSHDataStream::WriteInt32(std::uint32_t value)
{
    const std::uint8_t bytes[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 8), std::uint8_t(value)};
    WriteBytes(bytes, 4);
}

void TSSHDataStream::WriteBytes(const std::uint8_t *bytes, int count)
{
    // An empty array may have a null data pointer, so nothing is copied for it.
    if (count <= 0)
        return;
    Grow(count);
    // The source must not lie in this stream's own buffer, since Grow may have just moved it.
    std::memcpy(FBuffer.data() + FLength, bytes, std::size_t(count));
    FLength += count;
}

void TSSHDataStream::WriteBytes(const TBytes &bytes)
{
    WriteBytes(bytes.data(), int(bytes.size()));
}

void TSSHDataStream::WriteBytes(const TBytes &bytes, int offset, int count)
{
    CheckBytesRange(bytes, offset, count, SInvalidInputArgs);
    WriteBytes(bytes.data() + offset, count);
}

void TSSHDataStream::WriteString(const TBytes &bytes)
{
    WriteString(bytes, 0, int(bytes.size()));
}

void TSSHDataStream::WriteString(const TBytes &bytes, int offset, int count)
{
    // Checked before the length goes out: a refused range leaves the stream as it was.
    CheckBytesRange(bytes, offset, count, SInvalidInputArgs);
    WriteInt32(std::uint32_t(count));
    WriteBytes(bytes.data() + offset, count);
}

void TSSHDataStream::WriteAString(const QByteArray &text)
{
    WriteInt32(std::uint32_t(text.size()));
    WriteBytes(reinterpret_cast<const std::uint8_t *>(text.constData()), int(text.size()));
}

void TSSHDataStream::WriteWString(const QString &text)
{
    // Converted first, so the length written is that of the UTF-8 bytes: a single "é" gets length
    // 2.
    WriteAString(text.toUtf8());
}

void TSSH2DataStream::WriteMPInt(const TBigInteger &value)
{
    // Zero goes out as an empty string, a length of 0 with no body.
    WriteMPIntBytes(value.IsZero() ? TBytes() : TBigInteger::GetBytes(value));
}

void TSSH2DataStream::WriteMPIntBytes(const TBytes &bytes)
{
    // An mpint is signed, so a set top bit would read as negative. A zero byte goes in front and
    // is counted: 80 is written as 00 00 00 02 00 80.
    if (!bytes.empty() && bytes[0] >= 0x80) {
        WriteInt32(std::uint32_t(bytes.size() + 1));
        WriteByte(0);
    } else {
        WriteInt32(std::uint32_t(bytes.size()));
    }
    WriteBytes(bytes);
}

void TSSH2DataStream::WriteBitCountInteger(const TBigInteger &value)
{
    WriteInt32(std::uint32_t(TBigInteger::BitCount(value)));
    // The prefix holds bits, not bytes, and ReadBitCountInteger derives the body size from it, so
    // the body must be exactly (bits + 7) / 8 bytes long. Zero gets no body.
    if (!value.IsZero())
        WriteBytes(TBigInteger::GetBytes(value));
}

} // namespace tolvane
