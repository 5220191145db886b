#pragma once
#include "ssh/ShBigInteger.h"
#include "ssh/ShSSHUtil.h"
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tolvane {

// Reads the SSH data types (bytes, booleans, uint32, strings, mpints) from a byte array. Every
// read is checked against the limit: a short or negative length raises EShError "Unexpected end
// of data packet" and leaves the position where it was.
class TSSHDataReader
{
public:
    explicit TSSHDataReader(TBytes bytes);
    TSSHDataReader(TBytes bytes, int limit); // only the first limit bytes hold data
    virtual ~TSSHDataReader() = default;

    virtual TBigInteger ReadMPInt() = 0;
    virtual void Reset() { FPosition = 0; }

    std::uint32_t ReadInt32();
    std::uint8_t ReadByte();
    std::uint8_t PeekByte() const;
    bool ReadBoolean() { return ReadByte() != 0; }
    TBytes ReadBytes(int count);
    TBytes ReadString();
    // A string as 8-bit text as it is, and as UTF-8 text (the stream's WriteAString and
    // WriteWString read back).
    QByteArray ReadAString();
    QString ReadWString();
    // A string's bytes where they lie, without a copy: valid while the reader lives.
    const std::uint8_t *ReadStringInPlace(int &length);
    TBytes ReadRest();
    // Hands the underlying bytes back (the reader is empty afterwards).
    TBytes TakeData();
    int Rest() const { return FLimit - FPosition; }
    int Position() const { return FPosition; }

protected:
    void Need(std::int64_t count) const; // raises unless count bytes are left
    // A length or bit count read from the data: refused when 2^31 or more.
    int ReadLength();

    TBytes FData;
    int FPosition = 0;
    int FLimit = 0;
};

class TSSH2DataReader : public TSSHDataReader
{
public:
    using TSSHDataReader::TSSHDataReader;
    TBigInteger ReadMPInt() override;
    TBytes ReadMPIntBytes();
    TBigInteger ReadBitCountInteger();
    std::uint8_t ReadMessageType() { return ReadByte(); }
};

class TKeyWriter
{
public:
    virtual ~TKeyWriter() = default;
    virtual void WriteMPInt(const TBigInteger &value) = 0;
};

// Writes the SSH data types into a growing buffer.
class TSSHDataStream : public TKeyWriter
{
public:
    explicit TSSHDataStream(int capacity = 256);

    void WriteMPInt(const TBigInteger &) override {}
    void Clear() { FLength = 0; }
    TBytes ToBytes() const;
    int Length() const { return FLength; }
    int Capacity() const { return int(FBuffer.size()); }

    void WriteByte(std::uint8_t value);
    void WriteBoolean(bool flag) { WriteByte(flag ? 1 : 0); }
    void WriteInt32(std::uint32_t value);
    void WriteBytes(const TBytes &bytes);
    void WriteBytes(const TBytes &bytes, int offset, int count);
    void WriteBytes(const std::uint8_t *bytes, int count);
    void WriteString(const TBytes &bytes);
    void WriteString(const TBytes &bytes, int offset, int count);
    void WriteAString(const QByteArray &text); // 8-bit text as it is
    void WriteWString(const QString &text);    // UTF-8

protected:
    void Grow(int count);

    TBytes FBuffer;
    int FLength = 0;
};

class TSSH2DataStream : public TSSHDataStream
{
public:
    using TSSHDataStream::TSSHDataStream;
    void WriteMPInt(const TBigInteger &value) override;
    void WriteMPIntBytes(const TBytes &bytes);
    void WriteBitCountInteger(const TBigInteger &value);
    void WriteMessageType(std::uint8_t type) { WriteByte(type); }
};

} // namespace tolvane
