#pragma once
#include "core/db/dialect/UDBHelper.h"
#include "core/read/UNumberFormatParser.h"
#include "platform/UDateTime.h"
#include "platform/UException.h"
#include "platform/UFieldTypes.h"
#include "platform/UObject.h"
#include "platform/UStringList.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tolvane {

class TTableStruct;
using TSampleRows = QList<QStringList>;

// A statement cannot be built from the table structure as configured.
class ESqlCreatorError : public Exception
{
public:
    using Exception::Exception;
};

// A column's reference in a statement and the literal that takes its place: the parameter
// reference, or the whole date-conversion call when the literal replaces it.
struct TSqlLiteral
{
    QString Reference;
    QString Literal;
};

// Turns a table structure into the SQL that writes its rows: one parameterised INSERT, UPDATE or
// upsert statement, the statements that empty the table, and for script files the same statement
// with literal values in place of the parameters. It names the parameter of every column, sorts
// the columns into date, number and large-object columns, and builds each column's value
// expression: a parameter reference, or the dialect's date-conversion call around it.
class TSqlCreator : public TObject
{
public:
    TSqlCreator();
    ~TSqlCreator() override;

    // Not owned; the dialect of its database kind is created here. The structure's schema and
    // table are qualified as their source asks: a catalog name exactly, a typed one by the
    // dialect's rule.
    void SetTableStruct(TTableStruct &tableStruct, TNameSource tableSource = nsTyped);
    TTableStruct &TableStruct() const;
    TDBHelper &DBHelper() const;

    // The date formats and numeric columns of a file-like destination, detected from the sample.
    void ReadSourceSample(const TSampleRows &rows);
    // Column name → field type of the source; the numeric ones count as number columns when the
    // structure itself has no field types.
    void SetFieldTypes(const QHash<QString, TFieldType> &fieldTypes);

    QString GetColumnDBType(int column) const;
    TFieldType GetFieldType(int column) const;
    QString GetParamName(int column) const { return FParamNames.value(column); }
    QString GetQualifiedTableName() const;

    // Names the parameters, classifies the columns and builds the value expressions; every
    // statement builder the writers call runs it first.
    void Prepare();
    // Prepare, then the statement of the load type: UPDATE for "Update", the upsert for
    // "Upsert", else INSERT.
    QString BuildWriteSql();
    QString BuildInsertSql() const;
    // Both raise ESqlCreatorError when the update key is not one of the columns: a statement
    // without its key would change every row of the table.
    QString BuildUpdateSql() const;
    QString BuildUpsertSql() const;
    // An INSERT whose values are the parameters alone, without conversions.
    QString BuildInsertSqlWithNames();
    // A select of the mapped columns that returns no row: it fails when one is missing.
    QString GetMappedColumnsSql() const;
    QString GetTruncateSql() const;
    QString GetDeleteSql() const;

    bool IsDateColumn(const QString &name) const { return FDateColumns.IndexOf(name) >= 0; }
    bool IsNumberColumn(const QString &name) const { return FNumberColumns.IndexOf(name) >= 0; }
    bool IsLobColumn(const QString &name) const { return FLobColumns.IndexOf(name) >= 0; }
    bool HasLobColumns() const { return FLobColumns.Count() > 0; }
    bool HasBinaryLob() const { return FBinaryLob; }
    const QStringList &ValueExprs() const { return FValueExprs; }
    const QStringList &ParamNames() const { return FParamNames; }

    // The value is the column's NULL-if text, compared in upper case.
    bool IsNullIfValue(const QString &column, const QString &value) const;
    // Texts that stand for a missing date.
    static bool IsNullDateText(const QString &value);
    QString NormalizeDateValue(const QString &column, const QString &value) const;
    // The number text the database takes. The column's first value fixes whether its digits are
    // hexadecimal and whether yes/no words are truth values; otherwise each value is read by its
    // own way of writing a number. Target "DB" for parameter values, "SQL" for literals.
    QString ParseNumber(int column, const QString &value, const QString &target);
    // The column's format, detected from the value and remembered when it has none.
    TDateTime StrToDateTimeValue(int column, const QString &value);
    void ClearDateFormats();

    // What replaces the column's reference in literal mode. Raises EConvertError for a value of
    // a boolean column that reads as neither a truth value nor an integer.
    TSqlLiteral GetLiteral(int column, const QString &value);
    // The statement with the column's reference replaced by the literal of the value.
    QString SetLiteralValue(const QString &statement, int column, const QString &value);
    // Replaces the references of the statement by their literals in one pass from left to right:
    // only whole references outside quoted identifiers and strings, each at its own position, so
    // a reference that is a prefix of another, or a literal that holds a reference, is never hit.
    static QString SubstituteLiterals(const QString &statement,
                                      const std::vector<TSqlLiteral> &literals);
    // True for a text that SQL reads as a number literal.
    static bool IsNumericLiteral(const QString &text);

private:
    QString ColumnName(int column) const;
    QString GetValueExpr(int column) const;
    QString GetPlainValueExpr(int column) const;
    QString GetDateValueExpr(int column) const;
    // The key column as the structure names it; raises when there is none.
    QString CheckedKeyColumn() const;
    QString BooleanLiteral(int column, const QString &value);

    bool FBinaryLob = false;
    QStringList FParamNames;
    THashedStringList FDateColumns;
    THashedStringList FNumberColumns;
    THashedStringList FLobColumns;
    QStringList FValueExprs;
    TNumberFormatParser FNumberParser;
    std::vector<TNumberFormat> FNumberKinds;
    // Per column, how its first value with an unambiguous separator wrote decimals
    // (nfNethedland or nfNormal); nfUndefined until such a value came.
    std::vector<TNumberFormat> FDecimalStyles;
    static bool IsAmbiguousSeparator(const QString &value);
    THashedStringList FTypedNumberColumns;
    TTableStruct *FTableStruct = nullptr;
    TNameSource FTableSource = nsTyped;
    std::unique_ptr<TDBHelper> FDBHelper;
};

} // namespace tolvane
