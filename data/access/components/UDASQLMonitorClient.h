#pragma once
// The process-wide sender of monitor messages: traced operations queue messages in a ring of
// 1001 slots (at most 1000 wait; more are dropped), and one background thread connects to the
// monitor program lazily and sends them. Network failures never reach the traced operation.
#include "data/access/components/UDASQLMonitorMessages.h"
#include "data/access/provider/UDlConnectionPool.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tolvane {

// What the SQL monitor hands over for one start or end message.
struct TMonitorEvent
{
    std::int32_t EventNo = 0;
    std::int32_t EventKind = 0;
    std::uint32_t ObjectHash = 0;
    QString ObjectLabel;
    std::int32_t ObjectKind = 0;
    QString ObjectClass;
    std::uint32_t OwnerHash = 0;
    QString OwnerLabel;
    std::int32_t OwnerKind = 0;
    QString OwnerClass;
    QString Summary;
    QString SQLText;
    TMsgSQLParams ParamList;
    bool Failure = false;
    QString FailureText;
    std::int32_t RowCount = 0;
    std::vector<QString> Stack;
};

class TDBMonitor;

// The sender thread of a monitor: it sends what the monitor queues until it is told to stop.
// ConnectSignal is set after each decision to connect or not, EndSignal when the thread
// leaves (ConnectSignal then too). A loadable library's creator and destroyer wait on them;
// a program needs no such wait.
class TEventSendThread
{
public:
    explicit TEventSendThread(TDBMonitor &monitor);
    // Joins the thread, which must have been told to stop.
    ~TEventSendThread();
    TEventSendThread(const TEventSendThread &) = delete;
    TEventSendThread &operator=(const TEventSendThread &) = delete;

    TDlManualResetEvent ConnectSignal{false};
    TDlManualResetEvent EndSignal{false};

private:
    void Execute();

    TDBMonitor &FMonitor;
    std::thread FThread;
};

class TDBMonitor
{
public:
    static constexpr int RingSize = 1001;

    TDBMonitor();
    // Tells the sender to stop; it still sends what was queued when it last woke up.
    ~TDBMonitor();
    TDBMonitor(const TDBMonitor &) = delete;
    TDBMonitor &operator=(const TDBMonitor &) = delete;

    void SendStartup();
    void SendFinish();
    // Numbers the event (written back into it) and queues its start message.
    void QueueEventStart(TMonitorEvent &event);
    void QueueEventEnd(const TMonitorEvent &event);
    // Messages that wait to be sent.
    int QueuedCount();
    // Null until the first message is queued.
    TEventSendThread *SenderThread() const { return FSenderThread.get(); }
    // Tells the sender thread to stop after the messages it finds when it wakes.
    void StopSender();

    QString MonitorHost;
    int MonitorPort = 1000;
    int ReconnectMs = 5000;
    int SendTimeoutMs = 1000;
    QString ProductCaption;
    bool InDesigner = false;

private:
    friend class TEventSendThread;
    using TMessage = std::shared_ptr<const TMonitorMessage>;

    std::shared_ptr<const TStartupMessage> CachedStartup();
    void Enqueue(TMessage message);
    bool EnsureConnected();
    void SenderLoop(TEventSendThread &thread);
    void SendPending(TEventSendThread &thread);

    std::array<TMessage, RingSize> FEventRing;
    std::atomic<int> FRingHead{0};
    int FRingTail = 0;
    std::mutex FRingLock;
    // The new-message signal: set by producers, reset when the sender wakes.
    std::condition_variable FNewMessageSignal;
    bool FNewMessage = false;
    bool FStopping = false;
    std::unique_ptr<TEventSendThread> FSenderThread;
    std::unique_ptr<TSocketMessagePacker> FChannel; // used by the sender thread only
    std::mutex FStartupLock;
    std::shared_ptr<const TStartupMessage> FCachedStartup;
    std::atomic<std::int32_t> FLastEventNo{0};
};

// The process-wide monitor, created on first use and freed at process end.
TDBMonitor &GetDBMonitor();

} // namespace tolvane
