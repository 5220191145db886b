/*
 * Turns traced operations into message objects and passes them through a ring buffer to one
 * background thread, which writes them to a socket channel. Producers store under FRingLock, move
 * the tail and wake the sender; the first stored message starts that thread. The sender alone
 * moves the atomic head, one step per message whether it was sent or not, so an unreachable
 * monitor program costs messages but does not hold up producers on network calls. Shutdown must
 * signal the sender before joining it.
 */
#include "data/access/components/UDASQLMonitorClient.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace tolvane {

namespace {

constexpr std::int32_t FinishEventKind = 1;

// The program's path: the first command-line item, or the running file when that is empty.
QString ProgramPath()
{
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    if (commandLine.open(QIODevice::ReadOnly)) {
        // Arguments are separated by zero bytes, so "app\0-x\0" yields "app".
        const QByteArray first = commandLine.readAll().split('\0').value(0);
        if (!first.isEmpty())
            return QString::fromLocal8Bit(first);
    }
    // Also reached when the command line cannot be opened.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace

// --- TEventSendThread ------------------------------------------------------------------------

TEventSendThread::TEventSendThread(TDBMonitor &monitor)
    : FMonitor(monitor), FThread([this] { Execute(); })
{
}

TEventSendThread::~TEventSendThread()
{
    FThread.join();
}

void TEventSendThread::Execute()
{
    FMonitor.SenderLoop(*this);
    // Releases a waiter even if the loop ended without handling a message.
    ConnectSignal.Set();
    EndSignal.Set();
}

// --- TDBMonitor -------------------------------------------------------------------------------

TDBMonitor::TDBMonitor() = default;

TDBMonitor::~TDBMonitor()
{
    // Must come before the reset, whose join would otherwise wait forever on a sleeping sender.
    StopSender();
    // Joined here explicitly because FChannel and the startup members are declared after
    // FSenderThread and would be destroyed before it, while the sender could still use them.
    FSenderThread.reset();
}

void TDBMonitor::StopSender()
{
    {
        std::lock_guard<std::mutex> guard(FRingLock);
        FStopping = true;
        // The sender's wait tests only this flag, so FStopping alone would not wake it.
        FNewMessage = true;
    }
    FNewMessageSignal.notify_all();
}

// Built once, by whichever thread asks first, so a later change of ProductCaption does not reach
// it. FStartupLock is released before Enqueue takes FRingLock; the two are not nested.
std::shared_ptr<const TStartupMessage> TDBMonitor::CachedStartup()
{
    std::lock_guard<std::mutex> guard(FStartupLock);
    if (!FCachedStartup) {
        auto startup = std::make_shared<TStartupMessage>();
        startup->ProcessNo = std::int32_t(getpid());
        startup->EventKind = 0;
        startup->Summary = QStringLiteral("%1 monitoring is started").arg(ProductCaption);
        startup->ExeName = ProgramPath();
        FCachedStartup = std::move(startup);
    }
    return FCachedStartup;
}

void TDBMonitor::SendStartup()
{
    Enqueue(CachedStartup());
}

void TDBMonitor::SendFinish()
{
    auto finish = std::make_shared<TEventMessage>();
    finish->ProcessNo = std::int32_t(getpid());
    finish->EventKind = FinishEventKind;
    finish->Summary = QStringLiteral("%1 monitoring is finished").arg(ProductCaption);
    Enqueue(std::move(finish));
}

void TDBMonitor::QueueEventStart(TMonitorEvent &event)
{
    // The caller keeps this number in its event so that the end message can be matched to the
    // start.
    event.EventNo = ++FLastEventNo;
    auto message = std::make_shared<TEventStartMessage>();
    message->ProcessNo = std::int32_t(getpid());
    message->EventKind = event.EventKind;
    message->Summary = event.Summary;
    message->EventNo = event.EventNo;
    message->StartTick = MonitorTickCount();
    message->ObjectHash = event.ObjectHash;
    message->ObjectLabel = event.ObjectLabel;
    message->ObjectKind = event.ObjectKind;
    message->ObjectClass = event.ObjectClass;
    message->OwnerHash = event.OwnerHash;
    message->OwnerLabel = event.OwnerLabel;
    message->OwnerKind = event.OwnerKind;
    message->OwnerClass = event.OwnerClass;
    message->SQLText = event.SQLText;
    message->ParamList = event.ParamList;
    message->Stack = event.Stack;
    Enqueue(std::move(message));
}

void TDBMonitor::QueueEventEnd(const TMonitorEvent &event)
{
    auto message = std::make_shared<TEventEndMessage>();
    message->ProcessNo = std::int32_t(getpid());
    message->EventKind = event.EventKind;
    message->Summary = event.Summary;
    message->EndTick = MonitorTickCount();
    // An event without a number takes the latest one issued: after starts 1 to 7, a 0 becomes 7.
    message->EventNo = event.EventNo != 0 ? event.EventNo : FLastEventNo.load();
    message->Failure = event.Failure;
    message->FailureText = event.FailureText;
    message->ParamList = event.ParamList;
    message->RowCount = event.RowCount;
    Enqueue(std::move(message));
}

int TDBMonitor::QueuedCount()
{
    std::lock_guard<std::mutex> guard(FRingLock);
    // Adding RingSize keeps the difference positive after a wrap: head 999 and tail 2 give (2 -
    // 999 + 1001) % 1001 = 4. A message being sent still counts, as the head moves afterwards.
    return (FRingTail - FRingHead + RingSize) % RingSize;
}

void TDBMonitor::Enqueue(TMessage message)
{
    {
        std::lock_guard<std::mutex> guard(FRingLock);
        // One slot stays empty so that head == tail can only mean an empty ring. With head 0 and
        // tail 1000, (1000 + 1) % 1001 is 0, so the ring is full.
        if ((FRingTail + 1) % RingSize == FRingHead)
            return; // full: the message is dropped
        FEventRing[size_t(FRingTail)] = std::move(message);
        FRingTail = (FRingTail + 1) % RingSize;
        FNewMessage = true;
        // Checked under the lock so that two producers cannot start two threads. The new thread
        // blocks on the same lock until this block ends.
        if (!FSenderThread)
            FSenderThread = std::make_unique<TEventSendThread>(*this);
    }
    FNewMessageSignal.notify_one();
}

bool TDBMonitor::EnsureConnected()
{
    if (FChannel && FChannel->CheckConnection())
        return true;
    if (!FChannel)
        FChannel = std::make_unique<TSocketMessagePacker>();
    // Copied before each attempt, so changed settings take effect at the next connection, not on a
    // live one.
    FChannel->MonitorHost = MonitorHost;
    FChannel->MonitorPort = MonitorPort;
    FChannel->ReconnectMs = ReconnectMs;
    FChannel->SendTimeoutMs = SendTimeoutMs;
    try {
        return FChannel->Connect();
    } catch (const Exception &) {
        return false; // the channel noted the failure and waits before the next attempt
    }
}

void TDBMonitor::SenderLoop(TEventSendThread &thread)
{
    for (;;) {
        bool stopping = false;
        {
            std::unique_lock<std::mutex> guard(FRingLock);
            FNewMessageSignal.wait(guard, [this] { return FNewMessage; });
            // Cleared before sending: a message queued during SendPending sets it again and the
            // next wait returns at once.
            FNewMessage = false;
            stopping = FStopping;
        }
        SendPending(thread);
        // Tested after SendPending, so a stop still gets one last pass over the ring.
        if (stopping)
            return;
    }
}

void TDBMonitor::SendPending(TEventSendThread &thread)
{
    int tail = 0;
    {
        std::lock_guard<std::mutex> guard(FRingLock);
        // Later arrivals wait for the next pass, which their own FNewMessage triggers.
        tail = FRingTail;
    }
    const auto startup = CachedStartup();
    while (FRingHead != tail) {
        TMessage message = std::move(FEventRing[size_t(FRingHead.load())]);
        const bool connected = FChannel && FChannel->CheckConnection();
        const auto *event = dynamic_cast<const TEventMessage *>(message.get());
        // The type code matters because start and end messages are also TEventMessage and may
        // carry the same EventKind.
        const bool finish = event && event->TypeCode() == 1 && event->EventKind == FinishEventKind;
        // A finish message is never the reason for a new connection.
        const bool sendIt = connected || (!finish && EnsureConnected());
        thread.ConnectSignal.Set();
        if (sendIt) {
            // The monitor program learns who talks from the startup message, so a new
            // connection begins with it.
            if (!connected && message != startup)
                FChannel->SendMessage(*startup);
            FChannel->SendMessage(*message);
            if (finish)
                FChannel->Disconnect();
        }
        // Moved only after sending, since producers may refill a slot once the head has passed it.
        // An unsent message is consumed here too.
        FRingHead = (FRingHead + 1) % RingSize;
    }
}

TDBMonitor &GetDBMonitor()
{
    // The language runs this initialization once even if several threads arrive together.
    static TDBMonitor monitor;
    return monitor;
}

} // namespace tolvane
