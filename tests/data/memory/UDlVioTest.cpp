// The byte transport over a scripted raw transport: reads through the read-ahead buffer, the
// retries of a write, the close that runs once, and reads on the receive thread.
#include "data/memory/UDlVio.h"

#include <gtest/gtest.h>
#include <array>
#include <deque>
#include <future>
#include <latch>
#include <thread>
#include <vector>

using namespace tolvane;

namespace {

// A transport whose raw reads take what the test delivered, one delivery at a time, and whose
// raw writes answer a scripted list. A delivery may be a failure instead of data.
class TScriptedVio : public TDlVio
{
public:
    struct TWriteResult { int written; std::int32_t errorCode; };

    ~TScriptedVio() override { Close(); }

    void Connect() override { TryConnect(); }
    bool TryConnect() override
    {
        {
            std::lock_guard<std::mutex> guard(FLock);
            FAborted = false;
        }
        return TDlVio::TryConnect();
    }
    void Shutdown() override
    {
        ++ShutdownCalls;
        if (FailShutdown)
            throw SocketException(QStringLiteral("shutdown failed"), 9);
    }
    void Abort() override
    {
        ++AbortCalls;
        {
            std::lock_guard<std::mutex> guard(FLock);
            FAborted = true;
        }
        FChanged.notify_all();
    }

    void Deliver(const QByteArray &bytes) { Push({bytes, QString(), 0}); }
    void DeliverFailure(const QString &text, std::int32_t code) { Push({{}, text, code}); }

    int RawRead(char *buffer, int offset, int count) override
    {
        std::lock_guard<std::mutex> guard(FLock);
        ReadRequests.push_back(count);
        if (FIncoming.empty()) {
            SetLastError(EmptyReadError, EmptyReadCode);
            return 0;
        }
        auto &next = FIncoming.front();
        if (next.bytes.isEmpty()) {
            SetLastError(next.errorText, next.errorCode);
            FIncoming.pop_front();
            return 0;
        }
        ClearLastError();
        const int n = std::min(count, int(next.bytes.size()));
        std::memcpy(buffer + offset, next.bytes.constData(), size_t(n));
        next.bytes.remove(0, n);
        if (next.bytes.isEmpty())
            FIncoming.pop_front();
        return n;
    }

    int RawWrite(const char *buffer, int offset, int count) override
    {
        const auto result = Writes.empty() ? TWriteResult{0, 0} : Writes.front();
        if (!Writes.empty())
            Writes.pop_front();
        ++WriteCalls;
        SetLastError(result.errorCode ? QStringLiteral("write failed") : QString(),
                     result.errorCode);
        const int n = std::min(result.written, count);
        Written.append(buffer + offset, n);
        return n;
    }

    bool WaitForData(int timeout) override
    {
        std::unique_lock<std::mutex> guard(FLock);
        auto ready = [this] { return !FIncoming.empty() || FAborted; };
        if (timeout < 0)
            FChanged.wait(guard, ready);
        return !FIncoming.empty();
    }

    std::vector<int> Requests()
    {
        std::lock_guard<std::mutex> guard(FLock);
        return ReadRequests;
    }

    // What a raw read from an empty queue reports.
    QString EmptyReadError;
    std::int32_t EmptyReadCode = 0;
    std::deque<TWriteResult> Writes;
    QByteArray Written;
    int WriteCalls = 0;
    std::atomic<int> ShutdownCalls{0};
    std::atomic<int> AbortCalls{0};
    bool FailShutdown = false;

private:
    struct TDelivery { QByteArray bytes; QString errorText; std::int32_t errorCode; };

    void Push(TDelivery delivery)
    {
        {
            std::lock_guard<std::mutex> guard(FLock);
            FIncoming.push_back(std::move(delivery));
        }
        FChanged.notify_all();
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TDelivery> FIncoming;
    std::vector<int> ReadRequests;
    bool FAborted = false;
};

QByteArray Numbered(int first, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(first + i));
    return bytes;
}

QByteArray ReadBytes(TDlVio &vio, int count, int *got = nullptr)
{
    QByteArray buffer(count + 4, '\xEE');
    const int n = vio.Read(buffer.data(), 4, count); // at an offset: the offset is honoured
    if (got)
        *got = n;
    return buffer.mid(4, n);
}

void ExpectIOError(const std::function<void()> &action)
{
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const SocketException &) {
        ADD_FAILURE() << "a socket error instead of the I/O error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Input/Output error"));
    }
}

} // namespace

TEST(DlVio, SmallReadsAreServedFromOneRefill)
{
    TScriptedVio vio;
    vio.Connect();
    vio.Deliver(Numbered(0, 50));
    EXPECT_EQ(ReadBytes(vio, 10), Numbered(0, 10)); // 40 stay buffered
    vio.Deliver(Numbered(50, 100));
    // The 40 buffered bytes, then one refill that brings the other 60.
    EXPECT_EQ(ReadBytes(vio, 100), Numbered(10, 100));
    EXPECT_EQ(vio.Requests(), std::vector<int>({32768, 32768}));
    EXPECT_EQ(ReadBytes(vio, 40), Numbered(110, 40)); // still buffered: no raw read
    EXPECT_EQ(vio.Requests().size(), 2u);
}

TEST(DlVio, LargeReadsGoStraightToTheTransport)
{
    TScriptedVio vio;
    vio.Connect();
    vio.Deliver(Numbered(0, 1000));
    vio.Deliver(Numbered(1000, 5000));
    EXPECT_EQ(ReadBytes(vio, 4096), Numbered(0, 4096));
    EXPECT_EQ(vio.Requests(), std::vector<int>({4096, 3096}));

    // A read that the transport cannot complete answers what came.
    int got = 0;
    EXPECT_EQ(ReadBytes(vio, 4096, &got), Numbered(4096, 1904));
    EXPECT_EQ(vio.Requests(), std::vector<int>({4096, 3096, 4096, 2192}));

    // Before the transport is opened there is no read-ahead buffer: small reads are direct.
    TScriptedVio unopened;
    unopened.Deliver(Numbered(0, 50));
    EXPECT_EQ(ReadBytes(unopened, 10), Numbered(0, 10));
    EXPECT_EQ(unopened.Requests(), std::vector<int>({10}));
}

TEST(DlVio, AFailedRefillEndsTheReadWithWhatWasBuffered)
{
    const struct { const char *name; std::int32_t code; std::vector<int> requests; } cases[] = {
        {"the failure stops the read", 104, {32768}},
        // An empty read without an error is no failure: the direct reads are still tried.
        {"nothing arrived", 0, {32768, 95}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedVio vio;
        vio.Connect();
        vio.Deliver(Numbered(0, 10));
        EXPECT_EQ(ReadBytes(vio, 5), Numbered(0, 5));
        vio.EmptyReadCode = c.code;
        EXPECT_EQ(ReadBytes(vio, 100), Numbered(5, 5));
        const auto requests = vio.Requests();
        EXPECT_EQ(std::vector<int>(requests.begin() + 1, requests.end()), c.requests);
    }
}

TEST(DlVio, WriteRetriesEmptyWritesTwiceWithoutAnError)
{
    using W = TScriptedVio::TWriteResult;
    const struct
    {
        const char *name;
        std::vector<W> results;
        int written;
        int calls;
    } cases[] = {
        {"one write", {{8, 0}}, 8, 1},
        {"partial writes", {{3, 0}, {5, 0}}, 8, 2},
        {"two empty writes, then all", {{0, 0}, {0, 0}, {8, 0}}, 8, 3},
        {"three empty writes give up", {{0, 0}, {0, 0}, {0, 0}, {8, 0}}, 0, 3},
        {"progress restarts the count", {{2, 0}, {0, 0}, {0, 0}, {3, 0}, {0, 0}, {3, 0}}, 8, 6},
        {"gives up after progress", {{2, 0}, {0, 0}, {0, 0}, {0, 0}}, 2, 4},
        {"an error ends at once", {{0, 32}, {8, 0}}, 0, 1}};
    const QByteArray data = "abcdefgh";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedVio vio;
        vio.Connect();
        vio.Writes.assign(c.results.begin(), c.results.end());
        const QByteArray buffer = "xx" + data;
        EXPECT_EQ(vio.Write(buffer.constData(), 2, 8), c.written);
        EXPECT_EQ(vio.WriteCalls, c.calls);
        EXPECT_EQ(vio.Written, data.left(c.written));
    }
}

TEST(DlVio, ConcurrentClosesRunTheHandlerOnce)
{
    TScriptedVio vio;
    vio.Connect();
    std::atomic<int> handled{0};
    vio.SetOnClose([&](TDlVio &closed) {
        EXPECT_EQ(&closed, &vio);
        ++handled;
    });
    constexpr int Threads = 8;
    std::latch start(Threads);
    std::vector<std::thread> closers;
    for (int i = 0; i < Threads; ++i)
        closers.emplace_back([&] {
            start.arrive_and_wait();
            vio.Close();
        });
    for (auto &closer : closers)
        closer.join();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(vio.ShutdownCalls, 1);
    EXPECT_EQ(vio.AbortCalls, 1);
    EXPECT_FALSE(vio.GetConnected());

    // Reopened, the transport closes again; the handler was used up by the first close.
    vio.Connect();
    EXPECT_TRUE(vio.GetConnected());
    vio.Close();
    EXPECT_EQ(vio.ShutdownCalls, 2);
    EXPECT_EQ(handled, 1);
}

TEST(DlVio, HandlerRunsWhenShutdownFailsAndItsOwnErrorIsSwallowed)
{
    TScriptedVio vio;
    vio.Connect();
    vio.FailShutdown = true;
    int handled = 0;
    vio.SetOnClose([&](TDlVio &) {
        ++handled;
        throw Exception(QStringLiteral("handler failed"));
    });
    try {
        vio.Close();
        ADD_FAILURE() << "the shutdown error was lost";
    } catch (const SocketException &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("shutdown failed"));
        EXPECT_EQ(error.ErrorCode(), 9);
    }
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(vio.GetConnected());
    EXPECT_NO_THROW(vio.Close()); // closed already: nothing runs again
    EXPECT_EQ(vio.ShutdownCalls, 1);
}

TEST(DlVio, ArmedReceiveThreadCallsBackUntilTheReadIsTaken)
{
    TScriptedVio vio;
    vio.Connect();
    char buffer[16] = {};
    std::promise<int> done;
    int calls = 0;
    // Without EndReadAsync the callback comes again while data waits; the third one reads.
    vio.BeginReadAsync(buffer, 2, 10, [&] {
        if (++calls == 3)
            done.set_value(vio.EndReadAsync());
    });
    ExpectIOError([&] { vio.BeginReadAsync(buffer, 0, 1, [] {}); });
    vio.Deliver("hello");
    EXPECT_EQ(done.get_future().get(), 5);
    EXPECT_EQ(QByteArray(buffer + 2, 5), QByteArray("hello"));
    ExpectIOError([&] { vio.EndReadAsync(); }); // taken: nothing pending

    // The same thread serves the next request.
    std::promise<int> again;
    vio.BeginReadAsync(buffer, 0, 16, [&] { again.set_value(vio.EndReadAsync()); });
    vio.Deliver("again");
    EXPECT_EQ(again.get_future().get(), 5);
    EXPECT_EQ(QByteArray(buffer, 5), QByteArray("again"));
    EXPECT_TRUE(vio.GetConnected());
}

TEST(DlVio, EndReadAsyncWithoutARequestRaises)
{
    TScriptedVio vio;
    vio.Connect();
    ExpectIOError([&] { vio.EndReadAsync(); });
}

TEST(DlVio, ALostConnectionOnTheReceiveThreadRaisesAndCloses)
{
    const struct { const char *text; std::int32_t code; bool raises; } cases[] = {
        {"Connection reset by peer", 104, true},
        {"", 0, false}}; // the peer closed: no error, the read answers 0
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TScriptedVio vio;
        vio.Connect();
        std::promise<void> closed;
        vio.SetOnClose([&](TDlVio &) { closed.set_value(); });
        std::promise<QString> outcome;
        char buffer[8];
        vio.BeginReadAsync(buffer, 0, 8, [&] {
            try {
                const int n = vio.EndReadAsync();
                outcome.set_value(QStringLiteral("read %1").arg(n));
            } catch (const SocketException &error) {
                outcome.set_value(QStringLiteral("%1 (%2)").arg(error.Message()).arg(
                    error.ErrorCode()));
                throw;
            }
        });
        vio.DeliverFailure(QString::fromUtf8(c.text), c.code);
        EXPECT_EQ(outcome.get_future().get(),
                  c.raises ? QStringLiteral("%1 (%2)").arg(c.text).arg(c.code)
                           : QStringLiteral("read 0"));
        // The receive thread ends and closes the transport.
        closed.get_future().get();
        EXPECT_FALSE(vio.GetConnected());
    }
}

TEST(DlVio, CloseEndsAWaitingReceiveThread)
{
    TScriptedVio vio;
    vio.Connect();
    int handled = 0;
    vio.SetOnClose([&](TDlVio &) { ++handled; });
    char buffer[8];
    vio.BeginReadAsync(buffer, 0, 8, [] { ADD_FAILURE() << "no data was sent"; });
    vio.Close(); // wakes the thread that waits for data and waits for it to end
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(vio.AbortCalls, 1);
}

TEST(DlVio, CloseFromTheCallbackDoesNotWaitForItself)
{
    TScriptedVio vio;
    vio.Connect();
    std::promise<void> closed;
    vio.SetOnClose([&](TDlVio &) { closed.set_value(); });
    char buffer[8];
    vio.BeginReadAsync(buffer, 0, 8, [&] {
        vio.EndReadAsync();
        vio.Close();
    });
    vio.Deliver("x");
    closed.get_future().get();
    EXPECT_FALSE(vio.GetConnected());

    // Reopened, an asynchronous read gets a new receive thread, also while the old one may
    // still be on its way out.
    vio.Connect();
    std::promise<int> read;
    vio.BeginReadAsync(buffer, 0, 8, [&] { read.set_value(vio.EndReadAsync()); });
    vio.Deliver("yz");
    EXPECT_EQ(read.get_future().get(), 2);
    // The old thread closed the opening it served, not this one.
    EXPECT_TRUE(vio.GetConnected());
}

TEST(DlVio, ACallbackOutlivesTheReadItTakes)
{
    // Captures past the small-object buffer of std::function live on the heap; taking the
    // request must not free them while the callback still uses them.
    const struct { const char *name; bool freeTransport; } cases[] = {
        {"the callback reads its captures after EndReadAsync", false},
        {"the callback frees its transport", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto vio = std::make_unique<TScriptedVio>();
        vio->Connect();
        std::promise<QString> outcome;
        char buffer[8] = {};
        const QString label = QStringLiteral("read into the buffer");
        const std::array<int, 8> padding{};
        vio->BeginReadAsync(buffer, 0, 8, [&, label, padding, c] {
            const int n = vio->EndReadAsync();
            if (c.freeTransport)
                vio.reset();
            outcome.set_value(QStringLiteral("%1: %2").arg(label).arg(n + padding[7]));
        });
        vio->Deliver("abc");
        EXPECT_EQ(outcome.get_future().get(), QStringLiteral("read into the buffer: 3"));
        EXPECT_EQ(vio == nullptr, c.freeTransport);
    }
}
