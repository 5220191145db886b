#pragma once
#include "ssh/ShSSHUtil.h"
#include "ssh/ShThread.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <netinet/in.h>

// The socket layer of the SSH library: IPv4 addresses, name look-up and a socket object whose
// every blocking wait also watches the socket's close event, so closing it from another thread
// wakes the waiter at once.

namespace tolvane {

class IPAddress
{
public:
    explicit IPAddress(std::uint32_t networkOrder = 0) : FAddress(networkOrder) {}
    // A dotted IPv4 address; anything else, the broadcast address 255.255.255.255 included,
    // raises Exception "<text> is not a valid IP address".
    static IPAddress Parse(const QByteArray &text);
    std::uint32_t Address() const { return FAddress; }
    QString ToString() const;

private:
    std::uint32_t FAddress;
};

class IPHostEntry
{
public:
    std::vector<IPAddress> AddressList;
};

class Dns
{
public:
    // The IPv4 addresses of a host name; SocketException "Wrong host name" when it has none.
    static IPHostEntry GetHostEntry(const QByteArray &name);
};

class IPEndPoint
{
public:
    // A port outside 0..65535 raises SocketException "Port was out of the range of valid
    // values"; no address means 0.0.0.0.
    IPEndPoint(std::optional<IPAddress> address, int port);
    explicit IPEndPoint(const sockaddr_in &address);
    const IPAddress &Address() const { return FAddress; }
    int Port() const;
    const sockaddr_in &SocketAddress() const { return FSocketAddress; }

private:
    IPAddress FAddress;
    sockaddr_in FSocketAddress{};
};

class Socket;

// The SSH library shares this class name with the data layer: its own inline namespace keeps
// the two classes apart for the linker.
inline namespace ssh_runtime {

// The receive worker of a socket: waits for a receive to be asked for, then for the socket to
// become readable, then completes the receive through the callback.
class TAsyncReceiveThread : public TDlThread
{
public:
    using TDlThread::TDlThread;
    ManualResetEvent &Event() { return FEvent; }

protected:
    void InternalExecute() override;

private:
    friend class tolvane::Socket;
    ManualResetEvent FEvent;
    bool FBegunHere = false; // only touched on this thread
    Socket *FSocket = nullptr;
    std::function<void()> FCallback;
};

} // namespace ssh_runtime

class Socket
{
public:
    static constexpr int AddressFamilyInterNetwork = AF_INET;
    static constexpr int SocketTypeStream = SOCK_STREAM;

    // An IPv4 stream socket with TCP keep-alive (15 s idle, 1 s interval) and a receive
    // time-out of 15 seconds.
    Socket(int family = AF_INET, int type = SOCK_STREAM, int protocol = 0);
    // Wraps an accepted descriptor.
    static std::unique_ptr<Socket> CreateFromHandle(int family, int handle, int protocol,
                                                    int type);
    ~Socket();
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    void Bind(const IPEndPoint &endPoint);
    // Connects; a negative time waits as long as the system does. After a failure, or when
    // the time runs out ("Connection timeout expired", code -1), the handle is closed.
    void Connect(const IPEndPoint &endPoint, int milliseconds = -1);
    void Listen(int backlog);
    std::unique_ptr<Socket> Accept();
    // Whether data (or the peer's close) is there within the time; -1 waits without limit.
    // Only the read mode (0) exists. A socket closed meanwhile answers false.
    bool WaitForData(int milliseconds, int mode = 0);
    // One receive of at most count bytes; 0 when the peer closed or the socket was closed.
    // Nothing within the receive time-out raises a SocketException with the code EAGAIN.
    int Receive(TBytes &buffer, int offset, int flags, int count);
    int ReceiveAll(TBytes &buffer);
    int Send(const TBytes &data, int offset, int flags, int count);
    // Starts a receive that the receive worker completes: callback runs on that worker once
    // data is there, and calls EndReceive.
    void BeginReceive(TBytes &buffer, int offset, int count, std::function<void()> callback);
    int EndReceive();
    int GetOption(int level, int name);
    void SetOption(int level, int name, int value);
    void SetReceiveTimeout(int seconds);
    const IPEndPoint &RemoteEndPoint() const;
    const IPEndPoint *LocalEndPoint() const { return FLocalEndPoint.get(); }
    void Shutdown(int how);
    // Has a handle and no close has begun.
    bool IsOpen() const { return FHandle.load() >= 0 && !FClosed.load(); }
    int Handle() const { return FHandle.load(); }
    QString LastErrorText() const;
    // Closes once: wakes every wait, shuts the connection down, stops the receive worker and
    // waits for it (unless called on it), then releases the descriptor. Called on the receive
    // worker, the descriptor is only shut down; the owner's Close or the destructor releases
    // it, so no other thread can ever use a descriptor number that was handed out again.
    void Close();
    bool IsReceiveWorker() const;

private:
    friend class ssh_runtime::TAsyncReceiveThread;
    explicit Socket(int family, int type, int protocol, int handle);
    [[noreturn]] void RaiseError(const char *format, int code, bool withSystemText,
                                 bool closeHandle);
    // Waits until the descriptor is ready for `events` or the socket is closed (false) or the
    // time runs out (false; `timedOut` tells which).
    bool WaitFor(short events, int milliseconds, bool *timedOut = nullptr);
    void CheckHandle() const;
    void ReleaseHandle();

    std::atomic<int> FHandle{-1};
    int FDescriptor = -1; // kept until released, even after a close on the receive worker
    mutable std::mutex FErrorLock;
    QString FLastError;
    std::unique_ptr<TDlThreadWrapper, TDlThreadWrapper::TFree> FReceiveWorker;
    std::unique_ptr<IPEndPoint> FLocalEndPoint;
    std::unique_ptr<IPEndPoint> FRemoteEndPoint;
    int FFamily;
    int FType;
    int FProtocol;
    std::recursive_mutex FLock;
    std::atomic<bool> FReceivePending{false};
    std::atomic<bool> FClosed{false};
    std::atomic<int> FReceiveTimeout{0};
    ManualResetEvent FCloseEvent;
    TBytes *FReceiveBuffer = nullptr;
    int FReceiveOffset = 0;
    int FReceiveCount = 0;
};

} // namespace tolvane
