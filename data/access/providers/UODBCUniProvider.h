#pragma once
// The provider "ODBC": the generic CLI provider through a driver manager, with its option
// lists, connection-string keys, SQL function map and predefined macros.
#include "data/access/universal/UUniProvider.h"
#include "data/access/universal/UUniSqlFormatter.h"
#include "data/access/providers/UODBCParser.h"
#include "data/memory/UConnectionStringBuilder.h"

namespace tolvane {

// The value names of TDSNType.
const TEnumTypeInfo &DSNTypeInfo();

class TODBCUniProvider : public TUniProvider
{
public:
    QString GetProviderName() const override { return QStringLiteral("ODBC"); }
    TConnectionStringBuilderClass GetConnectionStringClass() const override;
    TConnectionClass GetConnectionClass() const override;
    TDlConnectionParametersClass GetConnectionParametersClass() const override;
    const TDlConnectionPoolManagerClass &GetConnectionPoolingManagerClass() const override;
    TSQLParserClass GetParserClass() const override { return &CreateODBCParser; }
    TSqlFormatterClass GetSqlFormatterClass() const override;
    TDAScriptProcessorClass GetScriptProcessorClass() const override;
    TServerEnumeratorClass GetServerEnumeratorClass() const override;
    TConnectDialogServiceClass GetConnectDialogServiceClass() const override;
    TDataSetServiceClass GetDataSetServiceClass() const override;
    TDumpProcessorClass GetDumpProcessorClass() const override;
    const TDAFieldTypeMap &GetFieldTypeMapClass() const override;
    const TConverterManager &GetConverterManagerClass() const override;

protected:
    void CreateConnectionOptions() override;
    void CreateSQLOptions() override;
    void CreateDataSetOptions() override;
};

// Function map and macros: the entries both CLI providers share, then the provider's own.
class TODBCFormatter : public TUniSqlFormatter
{
public:
    TODBCFormatter();
};

// The keys every CLI connection text has: server, user, password, time-out and Unicode.
class TCustomODBCConnectionStringBuilder : public TDlConnectionStringBuilder
{
public:
    using TDlConnectionStringBuilder::TDlConnectionStringBuilder;

protected:
    void InitParams() override;
};

class TODBCConnectionStringBuilder : public TCustomODBCConnectionStringBuilder
{
public:
    using TCustomODBCConnectionStringBuilder::TCustomODBCConnectionStringBuilder;

protected:
    void InitParams() override;
};

// The SQL function map of a CLI provider whose upper- and lower-case functions are the given
// ones.
void FillCliFunctionMap(TStrValueStringList &map, const QString &upper, const QString &lower);
// The predefined macros of a CLI provider of that name.
void FillCliMacros(TStrValueStringList &macros, const QString &providerName);

} // namespace tolvane
