/*
 * Base behaviour of a transport handler: it keeps registered connections as bare pointers and,
 * when destroyed, runs the callbacks of those still registered. A client without a callback is
 * only listed. The transport services throw until a subclass replaces them, while the queries
 * about security and type have neutral answers.
 */
#include "data/memory/UDlIOHandler.h"

#include "data/memory/UDlAssert.h"

#include <algorithm>

namespace tolvane {

namespace {

[[noreturn]] void NotOverridden()
{
    throw EAssertionFailed(QStringLiteral("Not overriden in an inherited class"));
}

} // namespace

TDlIOHandler::~TDlIOHandler()
{
    // A client leaves the lists from its handler: walk a copy.
    const auto goneHandlers = FGoneHandlers;
    // The subclass part is already destroyed here, so a callback that calls the handler's virtual
    // methods reaches the base versions, where Read or Close throws.
    for (const auto &entry : goneHandlers)
        entry.second();
}

void TDlIOHandler::Renegotiate(TDlVio &) {}

bool TDlIOHandler::IsSecure(const TDlVio &) const
{
    return false;
}

QString TDlIOHandler::GetHandlerType() const
{
    return QString();
}

int TDlIOHandler::Read(TDlVio &, char *, int, int)
{
    NotOverridden();
}

int TDlIOHandler::Write(TDlVio &, const char *, int, int)
{
    NotOverridden();
}

bool TDlIOHandler::WaitForData(TDlVio &, int)
{
    NotOverridden();
}

int TDlIOHandler::DataAvailable(TDlVio &)
{
    NotOverridden();
}

bool TDlIOHandler::GetConnected(TDlVio &)
{
    NotOverridden();
}

int TDlIOHandler::GetTimeout(TDlVio &)
{
    NotOverridden();
}

void TDlIOHandler::SetTimeout(TDlVio &, int)
{
    NotOverridden();
}

void TDlIOHandler::Close(TDlVio &)
{
    NotOverridden();
}

void TDlIOHandlerUtils::RegisterClient(TDlIOHandler *handler, void *connection,
                                       std::function<void()> onHandlerGone)
{
    if (!handler || !connection)
        return;
    auto &clients = handler->FClients;
    // A repeated registration keeps the first callback and ignores the new one; to change it,
    // unregister first.
    if (std::find(clients.begin(), clients.end(), connection) != clients.end())
        return;
    clients.push_back(connection);
    if (onHandlerGone)
        handler->FGoneHandlers.emplace_back(connection, std::move(onHandlerGone));
}

void TDlIOHandlerUtils::UnregisterClient(TDlIOHandler *handler, void *connection)
{
    if (!handler)
        return;
    auto &clients = handler->FClients;
    clients.erase(std::remove(clients.begin(), clients.end(), connection), clients.end());
    // Both lists are cleared together, or the destructor would still call a client that has left.
    std::erase_if(handler->FGoneHandlers,
                  [&](const auto &entry) { return entry.first == connection; });
}

} // namespace tolvane
