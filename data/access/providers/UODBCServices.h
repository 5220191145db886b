#pragma once
// What the CLI providers hand out besides their connections: the SQL generators, dataset
// services and updaters of their datasets (DB2's with its identity and sequence values), the
// server enumerators (the data source names of the driver manager; none for DB2), the field type
// map of their parameters and the connect dialog's service.
#include "data/access/components/UDADataSetService.h"
#include "data/access/components/UDADataSetUpdater.h"
#include "data/access/components/UDAMapRules.h"
#include "data/access/universal/UUniProvider.h"
#include "data/access/providers/UDB2UniProvider.h"
#include "data/memory/UDlServerEnumerator.h"

#include <memory>

namespace tolvane {

class TODBCEnvironment;

// Parameters named by position are "F_" and the number. An INSERT that would name no column
// (only unchanged fields were to be written) names them all.
class TCustomODBCSQLGenerator : public TDASQLGenerator
{
public:
    using TDASQLGenerator::TDASQLGenerator;

protected:
    std::unique_ptr<TDASQLGenerator>
    CreateLike(std::unique_ptr<TSQLGeneratorService> service) const override
    {
        return std::make_unique<TCustomODBCSQLGenerator>(std::move(service));
    }
    QString IndexParamPrefix() const override { return QStringLiteral("F_"); }
    void GenerateInsertSQL(TDAParamsInfo &paramsInfo, int index,
                           bool modifiedFieldsOnly) override;
    // Locks the record by setting its first data field to the value it has, on the condition
    // that every data field still holds the value read: a record changed since is not found.
    void GenerateLockSQL(TDAParamsInfo &paramsInfo, int index) override;
};

// DB2 computes an expression with VALUES; parameters by position are "F__" and the number.
class TCustomDB2SQLGenerator : public TDASQLGenerator
{
public:
    using TDASQLGenerator::TDASQLGenerator;
    QString GenerateSelectValues(const QString &expression) override;

protected:
    std::unique_ptr<TDASQLGenerator>
    CreateLike(std::unique_ptr<TSQLGeneratorService> service) const override
    {
        return std::make_unique<TCustomDB2SQLGenerator>(std::move(service));
    }
    QString IndexParamPrefix() const override { return QStringLiteral("F__"); }
};

// The CLI cannot refresh a record under a lock, set savepoints for a record lock or send the
// statements of several records as one.
class TCustomODBCDataSetUpdater : public TDADataSetUpdater
{
public:
    using TDADataSetUpdater::TDADataSetUpdater;

protected:
    bool SupportsSavepoints() const override { return false; }
    bool SupportsRefreshLock() const override { return false; }
    bool SupportsBatch() const override { return false; }
    // The update query waits as long as the dataset's statements and describes its results
    // without asking the catalog.
    void SetUpdateQueryOptions(TStatementType kind) override;
};

class TCustomODBCDataSetService : public TDADataSetService
{
public:
    using TDADataSetService::TDADataSetService;
    void CreateDefaultUpdater() override;
    void CreateSQLGenerator() override;
    bool CanModify() const override;
    // Counts the statement's records on the server: the statement without its ORDER BY in
    // "SELECT count(*) FROM (...) t", with the dataset's parameters.
    int GetRecCount() override;
    // A closed dataset opens on its first result; an open one shows the next, with its own
    // fields, and closes after the last.
    bool OpenNext() override;
    // The first unique index's columns, or with KeysFromSpecialColumns the table's best row
    // identifier for the session, nullable columns included.
    QString GetKeyFieldsFromIndex(const QString &tableName, const QString &indexName) override;

protected:
    // Whether keys are the best row identifier rather than an index; off for the CLI providers.
    virtual bool KeysFromSpecialColumns() const { return false; }
};

class TCustomDB2DataSetService : public TCustomODBCDataSetService
{
public:
    using TCustomODBCDataSetService::TCustomODBCDataSetService;
    void CreateDefaultUpdater() override;
    void CreateSQLGenerator() override;
    // Property code 101 is the sequence mode; others go to the base.
    void SetProp(int prop, const Variant &value) override;
    void GetProp(int prop, Variant &value) override;
    TDB2SequenceMode SequenceMode() const { return FSequenceMode; }
    // The connection's schema in double quotes, so it is taken as written.
    QString GetCurrentSchema() const override;

private:
    TDB2SequenceMode FSequenceMode = smPost;
};

// Reads the identity value DB2 gave an inserted record, and fills the key field of a new
// record from the key sequence: when the record is started (smInsert) or just before it is
// inserted (smPost).
class TCustomDB2DataSetUpdater : public TCustomODBCDataSetUpdater
{
public:
    explicit TCustomDB2DataSetUpdater(TCustomDB2DataSetService *service);
    // A record started with smInsert holds the connection until it is posted or cancelled.
    bool NeedConnectionForInsert() const override;
    void PrepareAppend() override;
    bool PerformAppend() override;

protected:
    bool GetIdentityFieldValue(Variant &value) override;

private:
    // Whether the key sequence fills a field of the record set in the mode.
    bool SequenceFills(TDB2SequenceMode mode) const;
    void FetchSequenceValue();

    TCustomDB2DataSetService &FDB2Service;
};

// Lists the data source names the driver manager knows. It holds the generic CLI environment
// from its first list on, so the driver manager stays loaded while it lives.
class TODBCServerEnumerator : public TDlServerEnumerator
{
public:
    TODBCServerEnumerator();
    ~TODBCServerEnumerator() override;
    void GetServerList(QStringList &list) override;

private:
    std::shared_ptr<TODBCEnvironment> FEnvironment;
};

// DB2 servers are not enumerated: the list stays empty.
class TDB2ServerEnumerator : public TODBCServerEnumerator
{
public:
    void GetServerList(QStringList &list) override;
};

// Fixed-length texts are parameters of their own types (5 and 6), which the CLI binds as CHAR
// and WCHAR.
class TCustomODBCFieldTypeMap : public TDAFieldTypeMap
{
public:
    quint16 GetDataType(int fieldType, quint16 subType) const override;
    static const TCustomODBCFieldTypeMap &Instance();
};

class TODBCConnectDialogService : public TConnectDialogService
{
};

// Dumps through a read-only, uni-directional query: rows are written as they are fetched.
class TCustomODBCDumpProcessor : public TDADumpProcessor
{
public:
    using TDADumpProcessor::TDADumpProcessor;

protected:
    std::unique_ptr<TCustomDADataSet> CreateQuery() override;
};

} // namespace tolvane
