#pragma once
// The connection pool classes of the DB2 provider: the pool key with the database, port,
// schema, function path and connection time-out, the pool that makes DB2 connections, and its
// manager.
#include "data/access/providers/UODBCConnectionPool.h"

namespace tolvane {

class TDB2ConnectionParameters : public TDlConnectionParameters
{
public:
    QString Database;
    int Port = 0;
    QString Schema;
    QString FunctionPath;
    int ConnectionTimeout = 0;

    std::unique_ptr<TDlConnectionParameters> NewOfSameClass() const override;
    void Assign(const TDlConnectionParameters &source) override;
    // The texts compare with regard to case.
    bool Equals(const TDlConnectionParameters &other) const override;
    // Codes 24 (database), 25 (port), 2001 (schema), 2002 (function path) and 4 (time-out).
    bool SetProp(int prop, const Variant &value) override;
};

class TDB2LocalConnectionPool : public TODBCLocalConnectionPool
{
public:
    using TODBCLocalConnectionPool::TODBCLocalConnectionPool;

protected:
    TDlConnectionClass GetConnectionClass() const override;
    void InitConnection(TDlConnection &connection) override;
};

class TDB2ConnectionPoolManager : public TDlConnectionPoolManager
{
public:
    static const TDlConnectionPoolManagerClass &Class();
    TDB2ConnectionPoolManager() : TDlConnectionPoolManager(Class()) {}

protected:
    std::unique_ptr<TDlConnectionPool>
    CreateConnectionPool(const TDlConnectionParameters &parameters) override;
};

} // namespace tolvane
