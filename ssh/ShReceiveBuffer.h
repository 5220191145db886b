#pragma once
#include "ssh/ShCLRClasses.h"

#include <deque>
#include <mutex>

// A first-in, first-out byte buffer of fixed-size chunks between one writer thread and one
// reader thread: the channel data received for a reader, or the data waiting to be sent.

namespace tolvane {

class TReceiveBuffer
{
public:
    explicit TReceiveBuffer(int chunkSize);
    ~TReceiveBuffer();
    TReceiveBuffer(const TReceiveBuffer &) = delete;
    TReceiveBuffer &operator=(const TReceiveBuffer &) = delete;

    // Never blocks; a closed buffer drops what is written.
    void Write(const std::uint8_t *data, int count);
    void Write(const TBytes &data, int offset, int count);
    // Never blocks: the bytes there, at most count (0 when none).
    int Read(std::uint8_t *buffer, int count);
    int Read(TBytes &buffer, int offset, int count);
    int Available() const;
    // None when at least `count` bytes are there or the buffer is closed; otherwise the event,
    // reset, for the caller to wait on.
    ManualResetEvent *WaitEvent(int count);
    // Wakes every waiter; later waits return at once.
    void Close();
    bool IsClosed() const;
    int ChunkCount() const;

private:
    struct TChunk;
    mutable std::mutex FLock;
    std::deque<TChunk *> FChunks; // front: being read; back: being written
    // A chunk the reader finished, kept for the writer's next one: fresh memory would cost a
    // page fault per page on its first write.
    TChunk *FSpare = nullptr;
    int FReadOffset = 0;
    int FWriteOffset = 0;
    const int FChunkSize;
    ManualResetEvent FEvent;
    bool FReaderWaits = false; // a reader took the event after finding too little
    bool FClosed = false;
};

} // namespace tolvane
