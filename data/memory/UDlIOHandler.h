#pragma once
// A pluggable transport for connections (a tunnel, a TLS layer): a subclass makes the byte
// transport of a connection and serves it. The base only keeps the connections registered
// with it, so that it can reach them; its transport services are placeholders that a
// subclass replaces.
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tolvane {

class TDlVio;
class THttpOptions;
class TProxyOptions;
class TSSLOptions;

class TDlIOHandler
{
public:
    TDlIOHandler() = default;
    TDlIOHandler(const TDlIOHandler &) = delete;
    TDlIOHandler &operator=(const TDlIOHandler &) = delete;
    // Tells the clients that registered for it that the handler goes.
    virtual ~TDlIOHandler();

    // The transport to the server, reached with the connection's settings.
    virtual std::unique_ptr<TDlVio> Connect(const QString &server, int port,
                                            const THttpOptions *httpOptions,
                                            const TProxyOptions *proxyOptions,
                                            const TSSLOptions *sslOptions) = 0;
    virtual void Renegotiate(TDlVio &vio);                    // nothing
    virtual bool IsSecure(const TDlVio &vio) const;           // false
    virtual QString GetHandlerType() const;                   // empty
    // The services below raise EAssertionFailed "Not overriden in an inherited class".
    virtual int Read(TDlVio &vio, char *buffer, int offset, int count);
    virtual int Write(TDlVio &vio, const char *buffer, int offset, int count);
    virtual bool WaitForData(TDlVio &vio, int timeout);
    virtual int DataAvailable(TDlVio &vio);
    virtual bool GetConnected(TDlVio &vio);
    virtual int GetTimeout(TDlVio &vio);
    virtual void SetTimeout(TDlVio &vio, int milliseconds);
    virtual void Close(TDlVio &vio);

    // The connections registered with the handler, in the order they came; compared by
    // identity.
    const std::vector<void *> &Clients() const { return FClients; }

private:
    friend class TDlIOHandlerUtils;
    std::vector<void *> FClients;
    // What a client does when the handler goes, for the clients that asked.
    std::vector<std::pair<void *, std::function<void()>>> FGoneHandlers;
};

// How connections join and leave their handler's client list; the connection components
// call these when their handler changes and when a pooled connection is parked.
class TDlIOHandlerUtils
{
public:
    // Adds the connection once: registering it again changes nothing, so one unregistering
    // always removes it. onHandlerGone runs when the handler is destroyed while the
    // connection is registered; it must not throw.
    static void RegisterClient(TDlIOHandler *handler, void *connection,
                               std::function<void()> onHandlerGone = {});
    // Removing a connection that is not in the list does nothing.
    static void UnregisterClient(TDlIOHandler *handler, void *connection);
};

} // namespace tolvane
