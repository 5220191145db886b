// The transport handler's client list and the placeholders of its transport services.
#include "data/memory/UDlIOHandler.h"

#include "data/memory/UDlAssert.h"
#include "data/memory/UDlVio.h"

#include <gtest/gtest.h>
#include <functional>

using namespace tolvane;

namespace {

// Supplies Connect alone and returns no connection from it, so every other call in these tests
// runs the base class's own code.
class TPlainHandler : public TDlIOHandler
{
public:
    std::unique_ptr<TDlVio> Connect(const QString &, int, const THttpOptions *,
                                    const TProxyOptions *, const TSSLOptions *) override
    {
        return nullptr;
    }
};

// A connection that moves no data: reads and writes report 0 bytes and waiting reports nothing
// ready. It is just the argument that the handler's services need.
class TIdleVio : public TDlVio
{
public:
    // A virtual call made from Close still reaches this class here; in the base destructor this
    // part of the object would already be gone.
    ~TIdleVio() override { Close(); }
    void Connect() override { TryConnect(); }
    int RawRead(char *, int, int) override { return 0; }
    int RawWrite(const char *, int, int) override { return 0; }
    bool WaitForData(int) override { return false; }
};

} // namespace

TEST(DlIOHandler, ClientsJoinOnceAndLeaveByIdentity)
{
    TPlainHandler handler;
    int a = 0, b = 0, c = 0;
    TDlIOHandlerUtils::RegisterClient(&handler, &a);
    TDlIOHandlerUtils::RegisterClient(&handler, &b);
    TDlIOHandlerUtils::RegisterClient(&handler, &a); // again: still once
    TDlIOHandlerUtils::RegisterClient(&handler, &c);
    // Comparing vectors also fixes the order: clients stand in the order they first joined, so the
    // second registration of a does not move it behind b.
    EXPECT_EQ(handler.Clients(), std::vector<void *>({&a, &b, &c}));

    // One unregistering removes a client however often it registered; an absent one changes
    // nothing, and neither does a connection without a handler.
    TDlIOHandlerUtils::UnregisterClient(&handler, &a);
    TDlIOHandlerUtils::UnregisterClient(&handler, &a);
    EXPECT_EQ(handler.Clients(), std::vector<void *>({&b, &c}));
    TDlIOHandlerUtils::RegisterClient(nullptr, &a);
    TDlIOHandlerUtils::UnregisterClient(nullptr, &a);
    EXPECT_EQ(handler.Clients(), std::vector<void *>({&b, &c}));
}

TEST(DlIOHandler, TransportServicesAreLeftToASubclass)
{
    TPlainHandler handler;
    TIdleVio vio;
    char buffer[4];
    // These three have a usable default: nothing happens, the connection is not secure, and the
    // type name is empty. The services in the table below raise instead.
    EXPECT_NO_THROW(handler.Renegotiate(vio));
    EXPECT_FALSE(handler.IsSecure(vio));
    EXPECT_TRUE(handler.GetHandlerType().isEmpty());

    const struct { const char *name; std::function<void()> call; } services[] = {
        {"Read", [&] { handler.Read(vio, buffer, 0, 4); }},
        {"Write", [&] { handler.Write(vio, buffer, 0, 4); }},
        {"WaitForData", [&] { handler.WaitForData(vio, 0); }},
        {"DataAvailable", [&] { handler.DataAvailable(vio); }},
        {"GetConnected", [&] { handler.GetConnected(vio); }},
        {"GetTimeout", [&] { handler.GetTimeout(vio); }},
        {"SetTimeout", [&] { handler.SetTimeout(vio, 10); }},
        {"Close", [&] { handler.Close(vio); }}};
    for (const auto &s : services) {
        SCOPED_TRACE(s.name);
        try {
            s.call();
            // Records the failure without leaving the test, so the remaining services are still
            // tried.
            ADD_FAILURE() << "no error";
        } catch (const EAssertionFailed &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Not overriden in an inherited class"));
        }
    }
}
