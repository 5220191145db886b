#pragma once
#include "core/db/dialect/UDBHelper.h"
#include "platform/UObject.h"
#include "platform/UStringList.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tolvane {

class TUniConnection;
class TUniMetaData;
class TUniQuery;

// The description of one table that the dictionary fills and the table creator consumes.
// Truth values are written "-1" (true) and "0" (false).
//
// The lists keyed by a column or index name are column lists: a name may hold "=", and names
// that differ only in case (DB2's delimited "a" and "A") are two. Whoever describes a column
// sets its lines by its exact name (SetExactValue), one line in each list, an empty default
// too; a look-up finds the exact name first.
class TTableInfo : public TObject
{
public:
    static QString TruthText(bool value)
    {
        return value ? QStringLiteral("-1") : QStringLiteral("0");
    }

    QString Schema;
    QString TableName;
    TStringList Columns;           // column names in table order
    TColumnValueList ColumnTypes;  // column=type text, such as decimal(10,2)
    TColumnValueList NotNulls;     // column=truth value
    TColumnValueList Keys;         // column=truth value: part of the primary key
    TColumnValueList Identities;   // column=truth value: identity column
    TColumnValueList Defaults;     // column=default value text
    TColumnValueList IndexColumns; // index=its columns joined by "," in index order
    TColumnValueList IndexKinds;   // index="UNIQUE" or "NON_UNIQUE"
};

// What a database contains: schemas, tables and views, the columns of a table with their types,
// its indexes, keys and identity columns, and a few ready-made statements. The questions the
// metadata component answers alike for every database are answered here; a database kind
// derives its dictionary for the rest and is created by qualified class name (role
// "DBDictionary"). Every question runs on the dictionary's connection through a component of
// its own that is freed afterwards.
//
// Names are given and answered as the catalog has them, exactly (the lists of the window and its
// object tree hold them so): only the questions asked with nsTyped take a name the user typed.
class TDBDictionary : public TObject
{
public:
    TDBDictionary();
    ~TDBDictionary() override;

    // Not owned; the dialect of its provider is created here.
    void SetConnection(TUniConnection &connection);
    TUniConnection &Connection() const;
    TDBHelper &DBHelper() const;
    QString GetDBTypeName() const;
    bool HasSchemas() const;
    QString GetDatabaseName() const;
    QString QualifyName(const QString &schema, const QString &table,
                        TNameSource source = nsTyped) const;
    QString GetSelectAllSql(const QString &schema, const QString &table,
                            TNameSource source = nsTyped) const;
    QString GetSelectCountSql(const QString &schema, const QString &table,
                              TNameSource source = nsTyped) const;
    // The column names of a table the catalog names; empty or partial when the table cannot be
    // read.
    QStringList GetFieldNames(const QString &schema, const QString &table);
    // Whether the SQL window may let the data-access layer count the rows of the statement.
    bool CanUseRecordCount(const QString &statement);

    virtual void GetIndexes(const QString &schema, const QString &table, TTableInfo &info);
    virtual void GetConstraints(const QString &schema, const QString &table, TTableInfo &info);
    // The name as a restriction of the metadata component: a catalog name as a delimited
    // identifier (QuoteCatalogName), so that it reaches the catalog exactly; a typed name as the
    // database kind takes it.
    virtual QString GetMetaDataName(const QString &name, TNameSource source) const;
    virtual QString GetConnectionName() const = 0;
    virtual QStringList GetSchemas() = 0;
    virtual QString GetCurrentSchema() = 0;
    virtual QStringList GetTables(const QString &schema) = 0;
    virtual QStringList GetViews(const QString &schema) = 0;
    // column=type lines of the import's table, named as its source has it.
    virtual TColumnValueList GetDBFieldTypes(const QString &schema, const QString &table,
                                        TNameSource source = nsTyped);
    virtual std::unique_ptr<TTableInfo> GetTableInfo(const QString &schema, const QString &table);
    // The columns that carry a unique index of their own: the candidate update keys.
    virtual QStringList GetKeyColumns(const QString &schema, const QString &table);
    // Drops a table the catalog names (the object tree's), quoted as the catalog has it.
    virtual QString GetDropTableSql(const QString &schema, const QString &table) const;

    // What the window's object tree shows chosen, for the table dialogs that follow it: the
    // schema of the chooser and the selected table (empty when no table is selected).
    QString SelectedSchema;
    QString SelectedTable;

protected:
    // A metadata component of the kind on the connection, open; restrictions are name=value.
    std::unique_ptr<TUniMetaData> OpenMetaData(const QString &kind,
                                               const QStringList &restrictions);
    // The texts of one field of every row of the kind, read without holding the rows.
    QStringList ReadMetaDataTexts(const QString &kind, const QStringList &restrictions,
                                  const QString &field);
    // Table and schema as restrictions of the metadata component.
    QStringList TableRestrictions(const QString &schema, const QString &table,
                                  TNameSource source = nsCatalog) const;
    // A query of the statement on the connection, open, read forward one row at a time.
    std::unique_ptr<TUniQuery> OpenQuery(const QString &statement);

private:
    std::unique_ptr<TUniMetaData> NewMetaData(const QString &kind,
                                              const QStringList &restrictions);

    TUniConnection *FConnection = nullptr;
    std::unique_ptr<TDBHelper> FDBHelper;
};

} // namespace tolvane
