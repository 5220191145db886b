#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tolvane {

// Minimal byte stream the parser reads from and the writer writes to.
class TxdStream
{
public:
    enum { soBeginning = 0, soCurrent = 1, soEnd = 2 };
    virtual ~TxdStream() = default;
    virtual int64_t Read(void *buffer, int64_t count) = 0;
    virtual int64_t Write(const void *buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual void SetSize(int64_t size) = 0;
    int64_t Position() { return Seek(0, soCurrent); }
    int64_t Size();
};

// A memory stream whose block grows in Fibonacci-like steps, so that many small writes cause
// few reallocations. Sizes are 64-bit so that large documents cannot overflow them.
class TxdFastMemStream : public TxdStream
{
public:
    explicit TxdFastMemStream(int64_t capacity);
    ~TxdFastMemStream() override;
    TxdFastMemStream(const TxdFastMemStream &) = delete;
    TxdFastMemStream &operator=(const TxdFastMemStream &) = delete;

    void SetSize(int64_t size) override;
    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, int origin) override;

    const char *Memory() const { return FMemory; }
    int64_t Capacity() const { return FCapacity; }
    int64_t FibonacciTerm() const { return FFibonacci; }
    QByteArray Bytes() const { return QByteArray(FMemory, qsizetype(FSize)); }

private:
    void Grow(int64_t needed);

    char *FMemory = nullptr;
    int64_t FCapacity;
    int64_t FSize = 0;
    int64_t FPosition = 0;
    int64_t FFibonacci;
};

// A memory stream made from a UTF-8 text, positioned at its start.
class TxdStringStream : public TxdFastMemStream
{
public:
    explicit TxdStringStream(const QByteArray &text = QByteArray());
    QByteArray DataString();
};

// Collects writes into chunks of a fixed size and passes each full chunk on to its destination;
// the rest follows when it is destroyed (or flushed).
class TxdBufferWriter : public TxdFastMemStream
{
public:
    TxdBufferWriter(TxdStream &destination, int chunkSize);
    ~TxdBufferWriter() override;
    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    void Flush();

private:
    TxdStream &FDestination;
    int FChunkSize;
    QByteArray FBuffer;
    int FUsed = 0;
};

// A file opened for reading or for writing (created or truncated). Failures raise.
class TxdFileStream : public TxdStream
{
public:
    enum TMode { fmOpenRead, fmCreate };
    TxdFileStream(const QString &fileName, TMode mode);
    ~TxdFileStream() override;
    TxdFileStream(const TxdFileStream &) = delete;
    TxdFileStream &operator=(const TxdFileStream &) = delete;

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    void SetSize(int64_t size) override;

private:
    int FHandle = -1;
};

} // namespace tolvane
