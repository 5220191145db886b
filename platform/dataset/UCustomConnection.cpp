/*
 * Switches a connection on and off through hooks that a subclass supplies, and tells registered
 * clients about the change. SetConnected drives it all, and asking for the state already held does
 * nothing. Clients are held as plain pointers that are not owned, so each must unregister before
 * it is destroyed.
 */
#include "platform/dataset/UCustomConnection.h"

#include "platform/dataset/UDataSet.h"

#include <algorithm>

namespace tolvane {

TCustomConnection::TCustomConnection(QString name) : Name(std::move(name)) {}

TCustomConnection::~TCustomConnection() = default;

void TCustomConnection::SetConnected(bool value)
{
    if (value == GetConnected())
        return;
    if (value) {
        if (BeforeConnect)
            BeforeConnect(*this);
        // If DoConnect throws, neither the clients nor AfterConnect are called. Clients therefore
        // hear of a connection only once it is up.
        DoConnect();
        SendConnectEvent(true);
        if (AfterConnect)
            AfterConnect(*this);
    } else {
        if (BeforeDisconnect)
            BeforeDisconnect(*this);
        // Clients are told while the connection still stands, so they can finish their work on it
        // before DoDisconnect.
        SendConnectEvent(false);
        DoDisconnect();
        if (AfterDisconnect)
            AfterDisconnect(*this);
    }
}

void TCustomConnection::RegisterClient(TObject *client, TConnectChangeEvent event)
{
    for (TClient &entry : FClients) {
        if (entry.Object == client) {
            entry.Event = std::move(event);
            return;
        }
    }
    FClients.push_back({client, std::move(event)});
}

void TCustomConnection::UnRegisterClient(TObject *client)
{
    std::erase_if(FClients, [&](const TClient &entry) { return entry.Object == client; });
}

std::vector<TObject *> TCustomConnection::Clients() const
{
    std::vector<TObject *> result;
    for (const TClient &entry : FClients)
        result.push_back(entry.Object);
    return result;
}

std::vector<TDataSet *> TCustomConnection::DataSets() const
{
    std::vector<TDataSet *> result;
    for (const TClient &entry : FClients)
        if (auto *dataSet = dynamic_cast<TDataSet *>(entry.Object))
            result.push_back(dataSet);
    return result;
}

void TCustomConnection::SendConnectEvent(TObject *client, bool connecting)
{
    // The event is copied out of the list, so a handler that unregisters its own client does not
    // destroy the function being run.
    TConnectChangeEvent event;
    for (const TClient &entry : FClients)
        if (entry.Object == client)
            event = entry.Event;
    if (event)
        event(connecting);
}

void TCustomConnection::SendConnectEvent(bool connecting)
{
    // A client may unregister itself from its event: walk a copy.
    const std::vector<TClient> clients = FClients;
    for (const TClient &entry : clients)
        if (entry.Event)
            entry.Event(connecting);
}

} // namespace tolvane
