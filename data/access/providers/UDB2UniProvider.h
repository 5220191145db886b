#pragma once
// The provider "DB2": the CLI provider for DB2, which takes a database and a port, with option
// lists of its own (not the ODBC ones), its connection-string keys, function map and macros.
#include "data/access/providers/UODBCUniProvider.h"

namespace tolvane {

enum TDB2SequenceMode { smInsert = 0, smPost = 1 };

class TDB2UniProvider : public TODBCUniProvider
{
public:
    QString GetProviderName() const override { return QStringLiteral("DB2"); }
    TConnectionStringBuilderClass GetConnectionStringClass() const override;
    bool IsDatabaseSupported() const override { return true; }
    bool IsPortSupported() const override { return true; }
    TConnectionClass GetConnectionClass() const override;
    TDlConnectionParametersClass GetConnectionParametersClass() const override;
    const TDlConnectionPoolManagerClass &GetConnectionPoolingManagerClass() const override;
    TSqlFormatterClass GetSqlFormatterClass() const override;
    TDAScriptProcessorClass GetScriptProcessorClass() const override;
    TServerEnumeratorClass GetServerEnumeratorClass() const override;
    TDataSetServiceClass GetDataSetServiceClass() const override;
    const TConverterManager &GetConverterManagerClass() const override;

protected:
    void CreateConnectionOptions() override;
    void CreateSQLOptions() override;
    void CreateDataSetOptions() override;
};

class TDB2Formatter : public TUniSqlFormatter
{
public:
    TDB2Formatter();
};

// The CLI keys with "Data Source" in the place of "Server", and the DB2 keys.
class TDB2ConnectionStringBuilder : public TCustomODBCConnectionStringBuilder
{
public:
    using TCustomODBCConnectionStringBuilder::TCustomODBCConnectionStringBuilder;

protected:
    void InitParams() override;
};

} // namespace tolvane
