/*
 * Supplies the connection pooling of the ODBC provider. The parameters class adds a DSN type and a
 * connection time-out to what is compared and copied, and the pool carries both over to each
 * connection it initialises. The manager creates pools from given parameters, and a pool obtains
 * its connections from a factory function. A pool also holds a shared reference to a CLI
 * environment, taken once a connection has been made.
 */
#include "data/access/providers/UODBCConnectionPool.h"

#include "data/access/provider/UDlProps.h"

namespace tolvane {

// --- TODBCConnectionParameters ----------------------------------------------------------------

std::unique_ptr<TDlConnectionParameters> TODBCConnectionParameters::NewOfSameClass() const
{
    return std::make_unique<TODBCConnectionParameters>();
}

void TODBCConnectionParameters::Assign(const TDlConnectionParameters &source)
{
    TDlConnectionParameters::Assign(source);
    // A source of another parameters class yields null here; the two ODBC fields then keep their
    // present values.
    if (const auto *odbc = dynamic_cast<const TODBCConnectionParameters *>(&source)) {
        DSNType = odbc->DSNType;
        ConnectionTimeout = odbc->ConnectionTimeout;
    }
}

bool TODBCConnectionParameters::Equals(const TDlConnectionParameters &other) const
{
    // A null cast result ends the comparison before DSNType is read, so parameters of another
    // class are unequal.
    const auto *odbc = dynamic_cast<const TODBCConnectionParameters *>(&other);
    return odbc && TDlConnectionParameters::Equals(other) && DSNType == odbc->DSNType &&
           ConnectionTimeout == odbc->ConnectionTimeout;
}

bool TODBCConnectionParameters::SetProp(int prop, const Variant &value)
{
    switch (prop) {
    case prDSNType:
        DSNType = static_cast<TDSNType>(value.AsInteger());
        return true;
    case prConnectionTimeout:
        ConnectionTimeout = value.AsInteger();
        return true;
    default:
        return TDlConnectionParameters::SetProp(prop, value);
    }
}

// --- TODBCLocalConnectionPool -----------------------------------------------------------------

TDlConnectionClass TODBCLocalConnectionPool::GetConnectionClass() const
{
    return []() -> std::unique_ptr<TDlConnection> { return std::make_unique<TODBCConnection>(); };
}

void TODBCLocalConnectionPool::InitConnection(TDlConnection &connection)
{
    // The cast is unchecked: FParameters must hold TODBCConnectionParameters.
    const auto &parameters = static_cast<const TODBCConnectionParameters &>(*FParameters);
    connection.SetProp(prDSNType, int(parameters.DSNType));
    connection.SetProp(prConnectionTimeout, parameters.ConnectionTimeout);
    InitCliConnection(connection);
}

void TODBCLocalConnectionPool::InitCliConnection(TDlConnection &connection)
{
    connection.SetOnError(FParameters->OnError);
    // The qualified call avoids recursion, as the overriding InitConnection calls this method.
    TDlLocalConnectionPool::InitConnection(connection);
}

void TODBCLocalConnectionPool::ConnectNew(TDlConnection &connection)
{
    TDlLocalConnectionPool::ConnectNew(connection);
    // The environment is read only after the base class has connected, and later connections leave
    // it as it is.
    if (!FEnvironment)
        FEnvironment = static_cast<TODBCConnection &>(connection).GetEnvironment();
}

// --- TODBCConnectionPoolManager ---------------------------------------------------------------

const TDlConnectionPoolManagerClass &TODBCConnectionPoolManager::Class()
{
    static int index = -1;
    static const TDlConnectionPoolManagerClass managerClass{
        []() -> std::unique_ptr<TDlConnectionPoolManager> {
            return std::make_unique<TODBCConnectionPoolManager>();
        },
        index};
    return managerClass;
}

std::unique_ptr<TDlConnectionPool>
TODBCConnectionPoolManager::CreateConnectionPool(const TDlConnectionParameters &parameters)
{
    return std::make_unique<TODBCLocalConnectionPool>(*this, parameters);
}

} // namespace tolvane
