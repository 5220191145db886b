#pragma once
#include "core/model/USourceOptions.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tolvane {

class TDBConvertObjectFactory;
class TDBHelper;
class TDBObjectFactory;
class TDBReader;
class TDBTableStruct;

// The schema of a source table, and the tables of that schema (followed by its views when
// they are shown), as the source database's dictionary lists them.
class TSourceSchemaOptions : public TDataConvertModel
{
public:
    // The schema already selected in the source dictionary (the object tree's), or when there
    // is none the dictionary's current schema.
    explicit TSourceSchemaOptions(TDBObjectFactory &factory);

    // "SourceSchema" (the older "Schema" when that is empty) and "ShowViews"; reading lists the
    // tables again.
    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

    void RefreshTables();
    const QStringList &SchemaTables() const { return FSchemaTables; }
    TDBObjectFactory &DBObjectFactory() const { return FFactory; }

    QString SourceSchema;
    bool ShowViews = false;

private:
    TDBObjectFactory &FFactory;
    QStringList FSchemaTables;
};

// The source table. Schema and ShowViews are copies of the schema options' values, not stored.
class TSourceTableOptions : public TDataConvertModel
{
public:
    // "SourceTable" (the older "Table" when that is empty).
    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

    QString SourceTable;
    QString Schema;
    bool ShowViews = false;
};

// Rows read from a table of the source database through the source side's reader. A session
// saved from an unload tool names its columns under "SelectedFields" or "UnloadFields" of its
// "Unload" section, quoted and joined by ",".
//
// Built by TSourceOptions::Create with the source side's factories, which it does not own.
class TTableSourceOptions : public TSourceOptions
{
    friend class TSourceOptions;

public:
    ~TTableSourceOptions() override;

    // The base keys, the schema keys, then the table keys.
    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;
    // The base description and the field types and database types of the source columns.
    QString GetDescription() const override;

    // A table structure of the source database.
    std::unique_ptr<TTableStruct> CreateTableStruct() override;
    // The source side's reader, fetching as many rows at a time as the read buffer says.
    std::unique_ptr<TDataReader> CreateDataReader() override;
    // The reader itself: the statement selects the columns.
    TDataReader *GetDataReader() override;
    // The reader reads the table with "select *"; the table names the source.
    void ConfigSampleReader() override;
    // The reader reads the selected columns of the table.
    void ConfigDataReader() override;
    // The table's structure from the database, with the selected names when there are any.
    void ApplyColumnsToTableStruct() override;
    // The columns the unload section names when it named some, else the base rule.
    QStringList GetSelectedColumnNames() const override;
    // "DB: " + connection + ", Table: " + [schema + "."] + table.
    QString GetSourceName() const override;
    // The trimmed table name.
    QString GetShortName() const override;
    // The table name.
    void SetSourceName(const QString &name) override;
    // No parameters here: ignored.
    void SetParam(const QString &name, const QString &value) override;
    QString GetParam(const QString &name) const override;

    void SetTableName(const QString &name);
    QString GetSchemaName() const;
    QString GetTableName() const;
    QString GetDBTypeName() const;
    // "select " + the selected columns quoted and joined by "," + " from " + the table.
    QString GetSelectSql() const;

    TSourceSchemaOptions &SchemaOptions() const { return *FSchemaOptions; }
    TSourceTableOptions &TableOptions() const { return *FTableOptions; }
    TDBReader &DBReader() const;
    TDBTableStruct &DBTableStruct() const;
    bool UsesUnloadFields() const { return FUsesUnloadFields; }

private:
    TTableSourceOptions(TDBObjectFactory &sourceFactory, TDBConvertObjectFactory &convertFactory);
    // The reader of the table with the statement.
    void ConfigReader(const QString &statement);
    // The columns an unload section names, when no column is selected yet.
    void LoadUnloadFields(const TMyIniFile &ini, const QString &section);

    TDBObjectFactory &FSourceFactory;
    TDBConvertObjectFactory &FConvertFactory;
    std::unique_ptr<TDBHelper> FDBHelper;
    std::unique_ptr<TSourceSchemaOptions> FSchemaOptions;
    std::unique_ptr<TSourceTableOptions> FTableOptions;
    // Kept apart from the selection, which selecting every column at a run replaces.
    QStringList FUnloadFieldNames;
    bool FUsesUnloadFields = false;
};

} // namespace tolvane
