#pragma once
// The connection pool classes of the generic CLI provider: the pool key with the DSN type and
// the connection time-out, the pool that makes CLI connections, and its manager.
#include "data/access/provider/UDlConnectionPool.h"
#include "data/access/providers/UODBCClasses.h"

namespace tolvane {

class TODBCConnectionParameters : public TDlConnectionParameters
{
public:
    TDSNType DSNType = ntAuto;
    int ConnectionTimeout = 0;

    std::unique_ptr<TDlConnectionParameters> NewOfSameClass() const override;
    void Assign(const TDlConnectionParameters &source) override;
    bool Equals(const TDlConnectionParameters &other) const override;
    // Codes 1004 (DSN type) and 4 (connection time-out).
    bool SetProp(int prop, const Variant &value) override;
};

class TODBCLocalConnectionPool : public TDlLocalConnectionPool
{
public:
    using TDlLocalConnectionPool::TDlLocalConnectionPool;

protected:
    TDlConnectionClass GetConnectionClass() const override;
    void InitConnection(TDlConnection &connection) override;
    // Keeps the CLI environment of the first connection while the pool lives, so the library
    // stays loaded.
    void ConnectNew(TDlConnection &connection) override;
    // The settings every CLI pool hands its new connections: the parameters' error handler.
    void InitCliConnection(TDlConnection &connection);

private:
    std::shared_ptr<TODBCEnvironment> FEnvironment;
};

class TODBCConnectionPoolManager : public TDlConnectionPoolManager
{
public:
    static const TDlConnectionPoolManagerClass &Class();
    TODBCConnectionPoolManager() : TDlConnectionPoolManager(Class()) {}

protected:
    std::unique_ptr<TDlConnectionPool>
    CreateConnectionPool(const TDlConnectionParameters &parameters) override;
};

} // namespace tolvane
