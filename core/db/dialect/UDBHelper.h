#pragma once
#include "platform/UException.h"
#include "platform/UFieldTypes.h"
#include "platform/UObject.h"

#include <QString>
#include <QStringList>

namespace tolvane {

class TStringList;
class TUniConnection;

// A dialect asked for a piece of SQL it declares but does not provide.
class EDBHelperError : public Exception
{
public:
    using Exception::Exception;
};

// Where a name written into SQL comes from. A name the user typed may come quoted already and
// with blanks around it; a name read from the catalog is the name exactly, whatever it looks
// like ("\"ORDERS\"" and "T " are tables of their own).
enum TNameSource
{
    nsTyped,
    nsCatalog
};

// Every piece of SQL text that differs between database kinds: quoting of identifiers and
// strings, parameter references, the upsert statement, first-rows limits, the connection test
// and the commit interval. The base holds the neutral behaviour; a database kind derives its
// dialect and is created by qualified class name (role "DBHelper"). Dialects hold no state.
class TDBHelper : public TObject
{
public:
    virtual QString QuoteIdentifier(const QString &name) const;
    // Every single quote doubled, for a text placed between single quotes.
    virtual QString EscapeString(const QString &text) const;
    // The text as a string literal: between single quotes, escaped. Every literal made of text
    // from a session or a source goes through here, so no quote in it can end the literal.
    QString QuoteString(const QString &text) const;
    virtual bool UsesTransaction() const;
    // Rows written between two commits.
    virtual int GetCommitCount() const;
    // The statement that inserts a row or updates the row of the same key. The value
    // expressions stand in column order, one per column; the table is qualified as its source
    // asks (QualifyName).
    virtual QString GetUpsertSql(const QString &schema, const QString &table,
                                 const QStringList &valueExprs, const QStringList &columns,
                                 const QString &key, TNameSource tableSource) const = 0;
    virtual QString GetParamExpr(const QString &paramName, const QString &dbType) const;
    virtual QString GetLobParamExpr(const QString &paramName, const QString &dbType) const;
    // The text that stands for the current date in a date column; empty when there is none.
    virtual QString GetDateKeyword() const;
    virtual bool NeedsStringToDateFunction() const = 0;
    // The function that reads a date text by a format. A dialect that needs one must provide it.
    virtual QString GetStringToDateFunction(TFieldType fieldType) const;
    // A cheap statement that proves the connection answers; empty when there is none.
    virtual QString GetTestSql() const;
    virtual QString GetFirstRowsSql(const QString &statement, int rowCount) const;
    virtual QString GetBlobTypeName() const;
    virtual QString GetClobTypeName() const;
    // Whether the data-access layer may count the rows of the statement on the connection.
    virtual bool CanUseRecordCount(TUniConnection &connection, const QString &statement) const;
    // Lets a dialect add its own entries to the type list of the create-table pages.
    virtual void FillTypeMap(TStringList &types) const;

    // The name quoted, after the quoted schema and a point when there is a schema. A typed name
    // and schema are trimmed and quoted by QuoteIdentifier; catalog names by QuoteCatalogName.
    // Every table name written into SQL goes through here.
    QString QualifyName(const QString &schema, const QString &name,
                        TNameSource source = nsTyped) const;
    // QualifyName of catalog names, the same in every dialect.
    static QString QualifyCatalogName(const QString &schema, const QString &name);
    // A name read from the catalog as a delimited identifier: always in double quotes, a double
    // quote inside doubled, nothing trimmed.
    static QString QuoteCatalogName(const QString &name);
    // A catalog name as lists show it: as it stands, or delimited (QuoteCatalogName) when edge
    // blanks or a double quote would make it look like another name.
    static QString ShownCatalogName(const QString &name);
    // Column names as the table has them (QuoteCatalogName), joined by "," without blanks: a
    // column named "A" with its quotes is not the column A.
    QString QuoteNameList(const QStringList &names) const;
};

} // namespace tolvane
