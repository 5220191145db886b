/*
 * Moves bytes to and from memory blocks and files behind one stream interface, and gathers small
 * writes into fixed chunks before passing them on. A memory stream tracks its own position and
 * size, while a file stream relies on the offset the system keeps for its descriptor. The chunk
 * writer owns only its buffer: the destination must outlive it, since destroying the writer
 * flushes the rest there. File errors are thrown as exceptions, and a memory stream throws when
 * its block cannot be allocated.
 */
#include "common/src/xml/xdStreams.h"

#include "platform/UException.h"
#include "platform/UFileIO.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <unistd.h>

namespace tolvane {

// Measures by seeking to the end and back, so the position is the same afterwards, but the stream
// must be seekable.
int64_t TxdStream::Size()
{
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

// The lower bound of 4 on both numbers keeps the steps in Grow positive, so its loop always
// advances.
TxdFastMemStream::TxdFastMemStream(int64_t capacity)
    : FCapacity(capacity < 4 ? 4 : capacity), FFibonacci(capacity / 2 < 4 ? 4 : capacity / 2)
{
    FMemory = static_cast<char *>(std::malloc(size_t(FCapacity)));
    if (!FMemory)
        throw std::bad_alloc();
}

TxdFastMemStream::~TxdFastMemStream()
{
    std::free(FMemory);
}

void TxdFastMemStream::Grow(int64_t needed)
{
    if (FCapacity >= needed)
        return;
    // Each step adds the previous capacity: from 4096 with term 2048, a need of 10000 goes to
    // 6144, then 10240, and the term ends at 6144.
    while (FCapacity < needed) {
        const int64_t next = FCapacity + FFibonacci;
        FFibonacci = FCapacity;
        FCapacity = next;
    }
    auto *memory = static_cast<char *>(std::realloc(FMemory, size_t(FCapacity)));
    if (!memory)
        throw std::bad_alloc();
    FMemory = memory;
}

void TxdFastMemStream::SetSize(int64_t size)
{
    if (size < 0)
        size = 0;
    Grow(size);
    FSize = size;
    // A position beyond the new end is pulled back to it; one inside stays. Bytes gained by
    // growing are not cleared.
    if (size < FPosition)
        Seek(0, soEnd);
}

int64_t TxdFastMemStream::Read(void *buffer, int64_t count)
{
    if (FPosition < 0 || count < 0 || FPosition >= FSize)
        return 0;
    const int64_t n = std::min(count, FSize - FPosition);
    std::memcpy(buffer, FMemory + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TxdFastMemStream::Write(const void *buffer, int64_t count)
{
    if (FPosition < 0 || count < 0 || FPosition + count <= 0)
        return 0;
    const int64_t end = FPosition + count;
    Grow(end);
    // Overwriting inside the data leaves the size alone; only a write past the end extends it.
    if (end > FSize)
        FSize = end;
    std::memcpy(FMemory + FPosition, buffer, size_t(count));
    FPosition = end;
    return count;
}

// Does no range check: a negative position is kept, and Read and Write then answer 0.
int64_t TxdFastMemStream::Seek(int64_t offset, int origin)
{
    switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    case soEnd: FPosition = FSize + offset; break;
    default: break;
    }
    return FPosition;
}

TxdStringStream::TxdStringStream(const QByteArray &text) : TxdFastMemStream(4096)
{
    // Sizing first gets the block in one allocation; the position is still 0, so Write fills it
    // from the start.
    SetSize(text.size());
    Write(text.constData(), text.size());
    Seek(0, soBeginning);
}

// Leaves the position at the end of the data, wherever it was before.
QByteArray TxdStringStream::DataString()
{
    const int64_t size = Size();
    QByteArray result(qsizetype(size), Qt::Uninitialized);
    Seek(0, soBeginning);
    Read(result.data(), size);
    return result;
}

TxdBufferWriter::TxdBufferWriter(TxdStream &destination, int chunkSize)
    : TxdFastMemStream(4096), FDestination(destination), FChunkSize(chunkSize < 1 ? 1 : chunkSize),
      FBuffer(FChunkSize, Qt::Uninitialized)
{
}

TxdBufferWriter::~TxdBufferWriter()
{
    try {
        Flush();
    } catch (...) {
        // A failing destination was already reported by the write that hit it.
    }
}

int64_t TxdBufferWriter::Read(void *, int64_t)
{
    throw Exception(QStringLiteral("not implemented"));
}

int64_t TxdBufferWriter::Write(const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const char *bytes = static_cast<const char *>(buffer);
    int64_t left = count;
    // With chunks of 4096, 4000 bytes held and 5000 coming, 96 complete the first chunk, 4096 make
    // a second and 808 remain. The rest is always shorter than a chunk, so it fits the buffer.
    while (FUsed + left >= FChunkSize) {
        const int take = FChunkSize - FUsed;
        std::memcpy(FBuffer.data() + FUsed, bytes, size_t(take));
        FDestination.Write(FBuffer.constData(), FChunkSize);
        FUsed = 0;
        bytes += take;
        left -= take;
    }
    std::memcpy(FBuffer.data() + FUsed, bytes, size_t(left));
    FUsed += int(left);
    return count;
}

void TxdBufferWriter::Flush()
{
    if (FUsed > 0) {
        const int used = FUsed;
        // Emptied before the write, so that if the destination throws, the destructor does not
        // send the same bytes again.
        FUsed = 0;
        FDestination.Write(FBuffer.constData(), used);
    }
}

TxdFileStream::TxdFileStream(const QString &fileName, TMode mode)
{
    if (mode == fmOpenRead) {
        // Opened without blocking and refused unless a regular file: a named pipe put in place
        // of the file would otherwise hold the run until something writes to it.
        TFileHandle file = OpenHandleForReading(fileName);
        // Other readers may share the file; a writer holding an exclusive lock keeps us out.
        if (::flock(file.Get(), LOCK_SH | LOCK_NB) != 0)
            throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                                .arg(EscapeControlChars(fileName), SystemErrorText(errno)));
        FHandle = file.Release();
        return;
    }
    const QByteArray path = fileName.toLocal8Bit();
    FHandle = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (FHandle < 0) {
        // Saved at once, as building the message may change errno.
        const int error = errno;
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(fileName, QString::fromLocal8Bit(std::strerror(error))));
    }
}

TxdFileStream::~TxdFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

// May return fewer bytes than asked for, and 0 at the end of the file; only an interrupted call is
// repeated.
int64_t TxdFileStream::Read(void *buffer, int64_t count)
{
    for (;;) {
        const ssize_t n = ::read(FHandle, buffer, size_t(count));
        if (n >= 0)
            return n;
        if (errno != EINTR)
            throw EInOutError(errno);
    }
}

int64_t TxdFileStream::Write(const void *buffer, int64_t count)
{
    const char *bytes = static_cast<const char *>(buffer);
    int64_t done = 0;
    // The system may take only part of the bytes, so the loop goes on from where it stopped.
    while (done < count) {
        const ssize_t n = ::write(FHandle, bytes + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError(errno);
        }
        done += n;
    }
    return count;
}

int64_t TxdFileStream::Seek(int64_t offset, int origin)
{
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t result = ::lseek(FHandle, off_t(offset), whence);
    if (result < 0)
        throw EInOutError(errno);
    return result;
}

void TxdFileStream::SetSize(int64_t size)
{
    // Unlike in the memory stream, the position stays where it was, even beyond the new end.
    if (::ftruncate(FHandle, off_t(size)) != 0)
        throw EInOutError(errno);
}

} // namespace tolvane
