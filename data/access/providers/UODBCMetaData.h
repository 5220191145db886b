#pragma once
// The catalog of a CLI connection: a command that calls one catalog function instead of running
// a statement, the record set over its result, and the metadata reader that copies those
// results into the fixed layouts.
#include "data/access/provider/UDlMetaData.h"
#include "data/access/providers/UODBCCommand.h"
#include "data/access/providers/UODBCRecordSet.h"

#include <vector>

namespace tolvane {

// The arguments of a catalog call; which ones a kind passes is fixed by the kind.
struct TMetaDataArgs
{
    QString CatalogName;
    QString SchemaName;
    QString ObjectName;
    QString ObjectType;
    QString ColumnName;
    std::int16_t Param1 = 0;
    std::int16_t Param2 = 0;
    std::int16_t Param3 = 0;
};

// The catalog functions a metadata command calls.
enum TMetaDataKind {
    mkTables = 0,
    mkColumns = 1,
    mkProcedures = 2,
    mkProcedureColumns = 3,
    mkStatistics = 4,
    mkSpecialColumns = 5,
    mkTypeInfo = 6,
    mkPrimaryKeys = 7,
    mkForeignKeys = 8
};

class TODBCMetaDataCommand : public TODBCCommand
{
public:
    void DetectCommandType() override { FCommandType = ctCursor; }
    void InternalPrepare() override {}
    void InternalExecute() override;

    int MetaDataKind = mkTables;
    TMetaDataArgs MetaDataArgs;
};

class TODBCMetaDataRecordSet : public TODBCRecordSet
{
public:
    void CreateCommand() override;
    TODBCMetaDataCommand &MetaDataCommand() const;
    // Sets the kind and arguments of the next open. A name that restricts to one object has
    // "_", "%" and the escape character escaped where the catalog function reads a pattern.
    // Only the given result columns are read (all when empty); the fields of the others stay
    // empty.
    void SetCatalogCall(int kind, const TMetaDataArgs &args, std::vector<int> columns = {});
    // The pattern argument for a name: "%" and an empty name stay patterns; any other name is
    // matched as written.
    QString PatternFor(const QString &name);

protected:
    void DescribeFields() override;

private:
    std::vector<int> FReadColumns;
};

// Catalog columns and the result fields they are copied into, pair by pair.
struct TCopyPairs
{
    std::vector<int> Columns;
    std::vector<int> Fields;
};

class TODBCMetaData : public TDlMetaData
{
public:
    std::unique_ptr<TDlRecordSet> CreateRecordSet() override;
    TMemData &InternalGetMetaData(const QString &kind, const QStringList &restrictions) override;
    void GetMetaDataKindsList(QStringList &list) const override;
    void GetRestrictionsList(QStringList &list, const QString &kind) const override;
    TMemData &GetTables(const QStringList &restrictions) override;
    TMemData &GetColumns(const QStringList &restrictions) override;
    TMemData &GetProcedures(const QStringList &restrictions) override;
    TMemData &GetProcedureParameters(const QStringList &restrictions) override;
    TMemData &GetIndexes(const QStringList &restrictions) override;
    TMemData &GetIndexColumns(const QStringList &restrictions) override;
    void CreateConstraintsFields() override;
    TMemData &GetConstraints(const QStringList &restrictions) override;
    void CreateConstraintColumnsFields() override;
    TMemData &GetConstraintColumns(const QStringList &restrictions) override;
    virtual TMemData &GetSpecialColumns(const QStringList &restrictions);
    virtual TMemData &GetTypeInfo(const QStringList &restrictions);

protected:
    // Copy the rows of the open catalog result of a kind into its layout, with the columns
    // computed from them.
    virtual void CopyTablesData(const TCopyPairs &pairs);
    virtual void CopyColumnsData();
    virtual void CopyProceduresData();
    virtual void CopyProcedureParametersData();
    virtual void CopyIndexesData();
    virtual void CopyIndexColumnsData();

    TODBCMetaDataRecordSet &RecordSet() const;
    TODBCConnection &Connection() const;
    // Normalised name of a restriction, for the catalog.
    QString Name(const QStringList &restrictions, const QString &restriction) const;
    // Opens the catalog result; false (logged) when the server refused it for lack of
    // privileges, which reads as no objects. Any other failure raises.
    bool OpenCatalog(int kind, const TMetaDataArgs &args, std::vector<int> columns = {});
    // The pairs of a copy whose result field the caller reads.
    TCopyPairs ReadPairs(const TCopyPairs &pairs) const;
    // Copies every row of the open catalog result: copy makes the row (false skips it).
    void CopyRows(const std::function<bool(int row)> &copy);
    void FinishResult();
    // The table restrictions of the kinds that name one table.
    TMetaDataArgs TableArgs(const QStringList &restrictions) const;
    // The catalog and schema of a listing, SCOPE=LOCAL meaning the connection's own.
    TMetaDataArgs ScopedArgs(const QStringList &restrictions, const QString &prefix) const;
    // The three passes of constraints: primary keys, foreign keys, unique indexes.
    void CopyConstraints(const QStringList &restrictions, bool withColumns);
};

} // namespace tolvane
