/*
 * Lets DB2 connections with the same settings share a pool. TDB2ConnectionParameters is both the
 * key and the source of the settings: Equals decides whether two requests match, and
 * InitConnection hands the same values to a connection through SetProp. A new setting that affects
 * the session therefore has to be added to Assign, Equals, SetProp and InitConnection together, or
 * connections with different settings could be mixed.
 */
#include "data/access/providers/UDB2ConnectionPool.h"

#include "data/access/provider/UDlProps.h"
#include "data/access/providers/UDB2Classes.h"

namespace tolvane {

// --- TDB2ConnectionParameters -----------------------------------------------------------------

std::unique_ptr<TDlConnectionParameters> TDB2ConnectionParameters::NewOfSameClass() const
{
    return std::make_unique<TDB2ConnectionParameters>();
}

void TDB2ConnectionParameters::Assign(const TDlConnectionParameters &source)
{
    TDlConnectionParameters::Assign(source);
    // Parameters of another type supply only the base fields; the DB2 fields keep their values.
    if (const auto *db2 = dynamic_cast<const TDB2ConnectionParameters *>(&source)) {
        Database = db2->Database;
        Port = db2->Port;
        Schema = db2->Schema;
        FunctionPath = db2->FunctionPath;
        ConnectionTimeout = db2->ConnectionTimeout;
    }
}

bool TDB2ConnectionParameters::Equals(const TDlConnectionParameters &other) const
{
    // Parameters of another type are never equal. The comparison is literal: ports 0 and 50000
    // give different keys, although TDB2Connection connects to 50000 for both.
    const auto *db2 = dynamic_cast<const TDB2ConnectionParameters *>(&other);
    return db2 && TDlConnectionParameters::Equals(other) && Database == db2->Database &&
           Port == db2->Port && Schema == db2->Schema && FunctionPath == db2->FunctionPath &&
           ConnectionTimeout == db2->ConnectionTimeout;
}

bool TDB2ConnectionParameters::SetProp(int prop, const Variant &value)
{
    switch (prop) {
    case prDatabase:
        Database = value.AsString();
        return true;
    case prPort:
        Port = value.AsInteger();
        return true;
    case prSchema:
        Schema = value.AsString();
        return true;
    case prFunctionPath:
        FunctionPath = value.AsString();
        return true;
    case prConnectionTimeout:
        ConnectionTimeout = value.AsInteger();
        return true;
    default:
        return TDlConnectionParameters::SetProp(prop, value);
    }
}

// --- TDB2LocalConnectionPool ------------------------------------------------------------------

TDlConnectionClass TDB2LocalConnectionPool::GetConnectionClass() const
{
    return []() -> std::unique_ptr<TDlConnection> { return std::make_unique<TDB2Connection>(); };
}

void TDB2LocalConnectionPool::InitConnection(TDlConnection &connection)
{
    // The ODBC pool's own settings are not in DB2 parameters: only the CLI part is shared.
    const auto &parameters = static_cast<const TDB2ConnectionParameters &>(*FParameters);
    // The cast above is unchecked, so the pool must be created with TDB2ConnectionParameters. On a
    // connection not yet open, the schema and function path are only stored here and reach the
    // server through AfterConnect.
    connection.SetProp(prDatabase, parameters.Database);
    connection.SetProp(prPort, parameters.Port);
    connection.SetProp(prSchema, parameters.Schema);
    connection.SetProp(prFunctionPath, parameters.FunctionPath);
    connection.SetProp(prConnectionTimeout, parameters.ConnectionTimeout);
    InitCliConnection(connection);
}

// --- TDB2ConnectionPoolManager ----------------------------------------------------------------

const TDlConnectionPoolManagerClass &TDB2ConnectionPoolManager::Class()
{
    // Declared before managerClass, whose initialiser uses it. Both are static, so repeated calls
    // return the same object.
    static int index = -1;
    static const TDlConnectionPoolManagerClass managerClass{
        []() -> std::unique_ptr<TDlConnectionPoolManager> {
            return std::make_unique<TDB2ConnectionPoolManager>();
        },
        index};
    return managerClass;
}

std::unique_ptr<TDlConnectionPool>
TDB2ConnectionPoolManager::CreateConnectionPool(const TDlConnectionParameters &parameters)
{
    return std::make_unique<TDB2LocalConnectionPool>(*this, parameters);
}

} // namespace tolvane
