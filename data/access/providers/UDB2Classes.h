#pragma once
// The DB2 connection and transaction: the DB2 connection string, the current schema and
// function path set after connecting, and savepoints that keep open cursors.
#include "data/access/providers/UODBCClasses.h"

namespace tolvane {

class TDB2Connection : public TODBCConnection
{
public:
    TDB2Connection() = default;

    void Assign(const TDlConnection &source) override;
    bool SetProp(int prop, const Variant &value) override;
    bool GetProp(int prop, Variant &value) override;
    std::shared_ptr<TODBCEnvironment> GetEnvironment() override;
    QString BuildConnectionString() override;
    void AfterConnect() override;
    QString GetCurrentSchema() override;
    QString GetCachedSchema() override;
    TDlCommandClass GetCommandClass() const override;
    TDlLoaderClass GetLoaderClass() const override;

    void SetSchema(const QString &name);
    void SetFunctionPath(const QString &path);

protected:
    TDlRecordSetClass GetRecordSetClass() const override;
    TDlTransactionClass GetTransactionClass() const override;

private:
    void CheckConnected() const;
    // The schema the server uses after SET SCHEMA with the Schema setting.
    QString SchemaInUse();

    QString FDatabase;
    int FPort = 0;
    QString FSchema;
    QString FFunctionPath;
};

class TDB2Transaction : public TODBCTransaction
{
public:
    void Savepoint(const QString &name) override;
};

} // namespace tolvane
