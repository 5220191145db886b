#pragma once
#include "platform/UObject.h"

#include <QString>
#include <functional>
#include <vector>

namespace tolvane {

class TDataSet;

// The base of a connection: connected state with its events, and the clients (datasets and
// other objects) that want to hear when it connects or disconnects.
class TCustomConnection : public TObject
{
public:
    explicit TCustomConnection(QString name = {});
    ~TCustomConnection() override;
    TCustomConnection(const TCustomConnection &) = delete;
    TCustomConnection &operator=(const TCustomConnection &) = delete;

    QString Name;
    using TNotifyEvent = std::function<void(TCustomConnection &)>;
    TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
    // Called with true before connecting and false before disconnecting.
    using TConnectChangeEvent = std::function<void(bool connecting)>;

    bool Connected() const { return GetConnected(); }
    // A connection component may run its own road around this one.
    virtual void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // A client, optionally with a connect-change event; registering again replaces the event.
    virtual void RegisterClient(TObject *client, TConnectChangeEvent event = {});
    virtual void UnRegisterClient(TObject *client);
    int ClientCount() const { return int(FClients.size()); }
    // Every client, in registration order.
    std::vector<TObject *> Clients() const;
    // The clients that are datasets, in registration order.
    std::vector<TDataSet *> DataSets() const;
    // Tells one client, through its event, that the connection is about to change for it.
    void SendConnectEvent(TObject *client, bool connecting);

protected:
    virtual bool GetConnected() const = 0;
    virtual void DoConnect() {}
    virtual void DoDisconnect() {}
    // Tells every client with an event that the connection is about to change.
    void SendConnectEvent(bool connecting);

private:
    struct TClient
    {
        TObject *Object;
        TConnectChangeEvent Event;
    };
    std::vector<TClient> FClients;
};

} // namespace tolvane
