#include "ssh/ShReceiveBuffer.h"
#include "ssh/ShConsts.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tolvane {

struct TReceiveBuffer::TChunk
{
    explicit TChunk(int size) : Data(static_cast<std::uint8_t *>(Marshal::AllocHGlobal(std::size_t(size)))) {}
    ~TChunk() { Marshal::FreeHGlobal(Data); }
    std::uint8_t *Data;
};

TReceiveBuffer::TReceiveBuffer(int chunkSize) : FChunkSize(chunkSize)
{
    FChunks.push_back(new TChunk(FChunkSize));
}

TReceiveBuffer::~TReceiveBuffer()
{
    for (TChunk *chunk : FChunks)
        delete chunk;
    delete FSpare;
}

void TReceiveBuffer::Write(const TBytes &data, int offset, int count)
{
    if (offset < 0 || count < 0 || std::size_t(offset) + std::size_t(count) > data.size())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    Write(data.data() + offset, count);
}

// The chunk memory is copied outside the lock: only this (the writer's) thread touches the
// bytes behind the write offset.
void TReceiveBuffer::Write(const std::uint8_t *data, int count)
{
    bool wake = false;
    while (count > 0) {
        TChunk *chunk;
        int offset;
        {
            const std::lock_guard lock(FLock);
            if (FClosed)
                break; // Close has woken the reader
            chunk = FChunks.back();
            offset = FWriteOffset;
        }
        const int part = std::min(count, FChunkSize - offset);
        std::memcpy(chunk->Data + offset, data, std::size_t(part));
        data += part;
        count -= part;
        const std::lock_guard lock(FLock);
        FWriteOffset += part;
        if (FWriteOffset == FChunkSize) {
            FChunks.push_back(FSpare ? std::exchange(FSpare, nullptr) : new TChunk(FChunkSize));
            FWriteOffset = 0;
        }
        wake = std::exchange(FReaderWaits, false) || wake;
    }
    // Only a reader that waits needs the event: a system call per write cost as much as the
    // copy. It is set outside the lock, which the woken reader takes at once; a late signal
    // only wakes the reader once more, since WaitEvent always resets the event.
    if (wake)
        FEvent.SetEvent();
}

int TReceiveBuffer::Read(TBytes &buffer, int offset, int count)
{
    if (offset < 0 || count < 0 || std::size_t(offset) + std::size_t(count) > buffer.size())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    return Read(buffer.data() + offset, count);
}

int TReceiveBuffer::Read(std::uint8_t *buffer, int count)
{
    int done = 0;
    while (done < count) {
        TChunk *chunk;
        int limit;
        {
            const std::lock_guard lock(FLock);
            chunk = FChunks.front();
            limit = FChunks.size() == 1 ? FWriteOffset : FChunkSize;
            if (FReadOffset == FChunkSize && FChunks.size() > 1) {
                FChunks.pop_front();
                delete std::exchange(FSpare, chunk);
                FReadOffset = 0;
                continue;
            }
        }
        const int part = std::min(count - done, limit - FReadOffset);
        if (part <= 0)
            break;
        std::memcpy(buffer + done, chunk->Data + FReadOffset, std::size_t(part));
        done += part;
        const std::lock_guard lock(FLock);
        FReadOffset += part;
    }
    return done;
}

int TReceiveBuffer::Available() const
{
    const std::lock_guard lock(FLock);
    if (FChunks.empty())
        return 0;
    return int(FChunks.size() - 1) * FChunkSize + FWriteOffset - FReadOffset;
}

ManualResetEvent *TReceiveBuffer::WaitEvent(int count)
{
    const std::lock_guard lock(FLock);
    const int available = int(FChunks.size() - 1) * FChunkSize + FWriteOffset - FReadOffset;
    if (available >= count || FClosed)
        return nullptr;
    FEvent.Reset();
    FReaderWaits = true;
    return &FEvent;
}

void TReceiveBuffer::Close()
{
    const std::lock_guard lock(FLock);
    FClosed = true;
    FEvent.SetEvent();
}

bool TReceiveBuffer::IsClosed() const
{
    const std::lock_guard lock(FLock);
    return FClosed;
}

int TReceiveBuffer::ChunkCount() const
{
    const std::lock_guard lock(FLock);
    return int(FChunks.size());
}

} // namespace tolvane
