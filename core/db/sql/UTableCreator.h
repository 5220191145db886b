#pragma once
#include "platform/UObject.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tolvane {

class TDBHelper;
class TSqlExecutor;
class TTableInfo;

// The user's default type of a new table's columns: "DefaultFieldType" of section "DBImport" of
// config.ini, empty when none was saved.
class TDBImportSettings
{
public:
    // Read once, on first use.
    static QString DefaultFieldType();
    // The setting as read from a config.ini of that name; empty when the file is missing.
    static QString DefaultFieldTypeFrom(const QString &configFileName);
    // Writes the value into config.ini of the program's data folder, creating the file.
    static void SaveDefaultFieldType(const QString &fieldType);

private:
    static QString &Value();
};

// The column being written into a CREATE TABLE statement.
class TFieldInfo : public TObject
{
public:
    QString Name;
    QString Type;
    bool NotNull = false;
    bool IsKey = false;
    bool IsIdentity = false;
    QString DefaultValue;
};

// Turns a table description into a CREATE TABLE statement and its CREATE INDEX statements, runs
// them through an SQL executor, and cleans and checks the names the create-table dialog takes.
// The rules here hold for every database; a database kind derives its creator for its types,
// clauses and name rules and is created by qualified class name (role "TableCreator").
//
// Set-up calls the kind's overrides, so a creator is made by Create, never by its constructor
// alone.
class TTableCreator : public TObject
{
public:
    // A creator's constructor is not public: it befriends TTableCreator for this.
    template <class T> static std::unique_ptr<T> Create()
    {
        std::unique_ptr<T> creator(new T());
        creator->Init();
        return creator;
    }

    ~TTableCreator() override;

    // Not owned; building the script marks its key columns not null.
    void SetTableInfo(TTableInfo *tableInfo) { FTableInfo = tableInfo; }
    // Not owned.
    virtual void SetSqlExecutor(TSqlExecutor *sqlExecutor);

    // BuildScript, then Execute.
    bool CreateTable();
    void BuildScript();
    // Runs the CREATE TABLE statement and, when it succeeds, each index statement; answers
    // whether the table was created. A refused CREATE TABLE raises; a refused index does not
    // stop the others and is listed in IndexErrors.
    bool Execute();
    // Each index statement the last Execute could not run, with the database's message.
    const QStringList &IndexErrors() const { return FIndexErrors; }
    // The CREATE TABLE statement and the index statements, one a line.
    QString GetScriptText() const;
    const QString &CreateTableSql() const { return FCreateTableSql; }
    const QStringList &IndexSqls() const { return FIndexSqls; }

    QString NormalizeTableName(const QString &name) const;
    QString NormalizeFieldName(const QString &name) const;
    // Empty when the name may be used, else the message that says why not.
    QString CheckTableName(const QString &name) const;
    QString CheckFieldName(const QString &name) const;
    QString CheckIndexName(const QString &name) const;

    // The type of a column without one.
    const QString &DefaultType() const { return FDefaultType; }
    // The types the create-table dialog offers.
    const QStringList &DataTypes() const { return FDataTypes; }
    const QStringList &LobTypes() const { return FLobTypes; }
    // The default type and the character large-object type, in lower case: the dialog offers
    // them after "Auto Detect".
    const QStringList &FieldTypeModes() const { return FFieldTypeModes; }

    virtual int GetMaxTableNameLength() const;
    // Also the longest index name.
    virtual int GetMaxFieldNameLength() const;
    virtual bool SupportsAutoIncrement() const;
    virtual bool SupportsDefaultValue() const;
    virtual bool SupportsNotNull() const;
    virtual bool SupportsIndexes() const;
    // Names in the dialect's letter case; the dialog shows index columns this way.
    virtual QString ConvertNameCase(const QString &name) const;

protected:
    TTableCreator();

    virtual void BeforeExecute();
    virtual void AfterExecute();
    virtual std::unique_ptr<TDBHelper> CreateDBHelper() const = 0;
    // The typed table name after the schema, which comes from the catalog's list and is kept
    // exactly.
    virtual QString GetQualifiedTableName() const;
    virtual QString MapColumnType(const QString &type) const;
    // The clause of the column in FieldInfo() that gives its default value.
    virtual QString GetDefaultClause() const = 0;
    virtual QString GetIdentityClause() const = 0;
    virtual QString GetTableSuffix() const;
    // Whether index names need be unique only within their table; if not, the table name is
    // appended to them.
    virtual bool IndexNamesPerTable() const;
    // Also sets the default type.
    virtual void FillDataTypes(QStringList &types) = 0;
    virtual void FillLobTypes(QStringList &types) const = 0;

    void SetDefaultType(const QString &type) { FDefaultType = type; }
    TDBHelper &DBHelper() const { return *FDBHelper; }
    const TFieldInfo &FieldInfo() const { return FFieldInfo; }
    const TTableInfo &TableInfo() const;

private:
    void Init();

    // The description, which building the script changes; raises when none was given.
    TTableInfo &Description() const;
    // Index and constraint names are written as they are when they are ordinary identifiers,
    // else quoted: a name from the dialog can never end the statement or start another.
    QString ObjectName(const QString &name) const;

    void ExecuteIndexSql(const QString &indexSql);
    void MarkKeysNotNull();
    void BuildCreateTableSql();
    void BuildIndexSqls();
    QStringList UniqueColumnNames() const;
    void LoadFieldInfo(const QString &column, const QString &uniqueName);
    QString ColumnText() const;
    bool IndexHasKeyColumn(const QStringList &columns) const;
    QString IndexName(const QString &index, const QStringList &usedNames) const;
    QString ReplaceSeparators(QString name) const;
    QString CheckName(const QString &name, const QString &what, int maxLength) const;

    QString FCreateTableSql;
    QStringList FIndexSqls;
    QStringList FIndexErrors;
    QStringList FRemovedQuoteChars;
    QStringList FRemovedChars;
    QStringList FSeparatorChars;
    QStringList FWideParenChars;
    TTableInfo *FTableInfo = nullptr;
    TFieldInfo FFieldInfo;
    TSqlExecutor *FSqlExecutor = nullptr;
    std::unique_ptr<TDBHelper> FDBHelper;
    QString FDefaultType;
    QStringList FDataTypes;
    QStringList FLobTypes;
    QStringList FFieldTypeModes;
};

} // namespace tolvane
