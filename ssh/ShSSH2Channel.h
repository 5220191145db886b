#pragma once
#include "ssh/ShChannel.h"

#include <cstdint>
#include <mutex>

// An SSH-2 channel: opening answers, flow control with windows, data, end of data, close and
// channel requests.

namespace tolvane {

class TSsh2Connection;
class TSSH2DataReader;

class TSsh2Channel : public TSshChannel
{
public:
    TSsh2Channel(TSsh2Connection &connection, TKind kind,
                 std::shared_ptr<ISSHChannelEventReceiver> handler,
                 std::shared_ptr<TShSSHChannelInfo> info);
    ~TSsh2Channel() override;

    // Sends in pieces as the server's window allows; the count sent (short when the channel
    // closes or the socket fails).
    int SendData(const std::uint8_t *data, int count) override;
    void SendEof() override;
    // Gives the server more room once the reader has taken enough of the received data: the
    // data buffered plus the server's credit never exceed the window size.
    void TopUpWindow() override;
    void Close() override;
    void SendEnv(const QString &name, const QString &value);

    // A channel the server opened: its numbers are known at once.
    void Confirm(std::uint32_t remoteNumber, std::uint32_t window, std::uint32_t maxPacket);
    // One message for this channel, on the receive thread under the table lock; true when the
    // channel is to leave the table (the server closed it).
    bool HandleMessage(std::uint8_t type, TSSH2DataReader &reader);
    bool IsOpening() const { return FOpening.load(); }

private:
    // Closes; a channel still opening reports the failure (or the connection's close reason)
    // to the thread that waits for the open.
    void Close(const QString &openFailure);
    void SendMessage(const TBytes &payload);
    // One data message of count bytes, laid out in the reused send buffer.
    void SendDataMessage(const std::uint8_t *data, int count);
    void HandleOpenAnswer(std::uint8_t type, TSSH2DataReader &reader);
    void HandleRequest(TSSH2DataReader &reader);

    TSsh2Connection &Connection2();

    std::uint32_t FRemoteNumber = 0;
    std::int64_t FLocalWindow;
    std::int64_t FRemoteWindow = 0;
    int FRemoteMaxPacket = 0;
    std::atomic<bool> FOpening;
    ManualResetEvent FWindowEvent;
    std::mutex FWindowLock;
    const int FWindowSize;
    TShTerminalInfo FTerminal;
    TBytes FSendBuffer; // under the channel lock
};

} // namespace tolvane
