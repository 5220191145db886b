#pragma once
#include "ssh/ShSSHUtil.h"

#include <QString>

// The receive buffer between the socket and the packet layer, and the interfaces through which
// the socket hands received bytes to that layer.

namespace tolvane {

// Received bytes not yet parsed lie between ReadPos and WritePos. The four bytes before the
// first byte are kept free for the packet layer, which writes the sequence number there for
// the MAC check.
class TDataPacket
{
public:
    static constexpr int InitialSize = 35840; // the largest packet the transport accepts
    static constexpr int Reserved = 4;
    // The most a packet can still lack: its length field, the largest body and the longest MAC.
    static constexpr int MaxMissing = InitialSize + 4 + 64;

    TDataPacket() : Buffer(InitialSize) {}
    // Makes room for n more bytes behind WritePos; the buffer never shrinks.
    void EnsureRoom(int n);
    // Moves the unread bytes back to position 4.
    void Compact();
    bool HasData() const { return ReadPos < WritePos; }
    int Free() const { return static_cast<int>(Buffer.size()) - WritePos; }

    TBytes Buffer;
    int ReadPos = Reserved;
    int WritePos = Reserved;
};

class IHandlerBase
{
public:
    virtual ~IHandlerBase() = default;
    virtual void OnClosed() = 0;
    virtual void OnError(const QString &text) = 0;
};

// Takes what the socket received: parses whole packets from the buffer and answers how many
// bytes the current packet still lacks (0 when none).
class IByteArrayHandler : public IHandlerBase
{
public:
    virtual void OnData(TDataPacket &data, int &missing) = 0;
};

} // namespace tolvane
