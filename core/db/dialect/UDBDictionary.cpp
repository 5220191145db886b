/*
 * Reads the structure of a database through metadata components and small queries, each created
 * for one question and freed when its owner goes out of scope. SetConnection comes first, since it
 * stores the connection and creates the dialect that the other methods use. GetTableInfo fills one
 * TTableInfo in steps: columns, then indexes, then constraints, the last two through virtual
 * methods that a database kind can replace. GetKeyColumns reuses the index step alone.
 */
#include "core/db/dialect/UDBDictionary.h"

#include "core/base/ULog.h"
#include "core/db/dialect/UDBHelper.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniMetaData.h"
#include "data/access/universal/UUniQuery.h"
#include "platform/dataset/UFields.h"

namespace tolvane {

namespace {

QString FieldText(TDataSet &dataSet, const char *name)
{
    return dataSet.FieldByName(QLatin1String(name))->AsString();
}

// The comparison is case-sensitive and the lists are written in lower case, so callers convert the
// text to lower case first.
bool IsOneOf(const QString &type, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (type == QLatin1String(name))
            return true;
    return false;
}

// decimal(precision,scale) for the exact numbers, else the type alone; sized types are left to
// the caller.
QString DecimalTypeText(const QString &type, TDataSet &row)
{
    // Reads the current row, so the caller must be positioned on one; precision 10 and scale 2
    // turn decimal into decimal(10,2).
    return type + u'(' + FieldText(row, "DATA_PRECISION") + u',' + FieldText(row, "DATA_SCALE")
           + u')';
}

// The columns of exactly this index, joined by ",": "ix" and "IX" are two indexes.
QString IndexColumnsOf(const TTableInfo &info, const QString &index)
{
    // GetIndexes relies on an empty text for an index that has no line yet.
    return info.IndexColumns.ValueFromIndex(info.IndexColumns.IndexOfExactName(index));
}

} // namespace

TDBDictionary::TDBDictionary() = default;

TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TUniConnection &connection)
{
    FConnection = &connection;
    // The dialect is chosen from the provider name at this moment; a provider changed on the
    // connection afterwards needs another SetConnection.
    FDBHelper = TDBObjectFactory::CreateDBHelper(connection.ProviderName());
}

TUniConnection &TDBDictionary::Connection() const
{
    // Q_ASSERT is compiled out of release builds, so there a call before SetConnection is not
    // caught but dereferences null.
    Q_ASSERT(FConnection);
    return *FConnection;
}

TDBHelper &TDBDictionary::DBHelper() const
{
    Q_ASSERT(FDBHelper);
    return *FDBHelper;
}

QString TDBDictionary::GetDBTypeName() const
{
    return Connection().ProviderName();
}

bool TDBDictionary::HasSchemas() const
{
    // A kind that is not listed counts as having schemas.
    const QString kind = GetDBTypeName().toLower();
    return !IsOneOf(kind, {"access", "sqlite", "dbf"});
}

QString TDBDictionary::GetDatabaseName() const
{
    return Connection().Database();
}

QString TDBDictionary::QualifyName(const QString &schema, const QString &table,
                                   TNameSource source) const
{
    return DBHelper().QualifyName(schema, table, source);
}

QString TDBDictionary::GetSelectAllSql(const QString &schema, const QString &table,
                                       TNameSource source) const
{
    return QStringLiteral("select * from ") + QualifyName(schema, table, source);
}

QString TDBDictionary::GetSelectCountSql(const QString &schema, const QString &table,
                                         TNameSource source) const
{
    return QStringLiteral("select count(1) from ") + QualifyName(schema, table, source);
}

QString TDBDictionary::GetDropTableSql(const QString &schema, const QString &table) const
{
    return QStringLiteral("drop table ") + QualifyName(schema, table, nsCatalog);
}

bool TDBDictionary::CanUseRecordCount(const QString &statement)
{
    return DBHelper().CanUseRecordCount(Connection(), statement);
}

QString TDBDictionary::GetMetaDataName(const QString &name, TNameSource source) const
{
    // Here a typed name passes as it stands; a database kind with its own rule for typed names
    // overrides this.
    return source == nsCatalog ? TDBHelper::QuoteCatalogName(name) : name;
}

std::unique_ptr<TUniQuery> TDBDictionary::OpenQuery(const QString &statement)
{
    // The settings are made before Open, because they decide how the statement is run and fetched.
    // The caller owns the open query, and if Open throws, the query is freed on the way out.
    auto query = std::make_unique<TUniQuery>();
    query->SetConnection(&Connection());
    // Keeps the open from running an additional statement just to count the rows.
    query->Options().QueryRecCount = false;
    // Rows already passed are not kept, so callers can only go forward with Next until Eof and
    // cannot return to an earlier row.
    query->SetUniDirectional(true);
    query->SetFetchRows(1);
    // Catalog reads are never edited and need no column origins: without the extended field
    // information the open skips asking the server for the columns of the statement's tables,
    // a round trip per statement.
    query->SetReadOnly(true);
    query->SpecificOptions().SetValue(QStringLiteral("ExtendedFieldsInfo"),
                                      QStringLiteral("False"));
    query->SQL().SetText(statement);
    query->Open();
    return query;
}

std::unique_ptr<TUniMetaData> TDBDictionary::NewMetaData(const QString &kind,
                                                          const QStringList &restrictions)
{
    // The component is returned closed: OpenMetaData opens it, while ReadMetaDataTexts leaves the
    // reading to ReadFieldTexts.
    auto metaData = std::make_unique<TUniMetaData>();
    metaData->SetConnection(&Connection());
    metaData->SetMetaDataKind(kind);
    for (const QString &line : restrictions)
        metaData->Restrictions().Add(line);
    return metaData;
}

std::unique_ptr<TUniMetaData> TDBDictionary::OpenMetaData(const QString &kind,
                                                           const QStringList &restrictions)
{
    auto metaData = NewMetaData(kind, restrictions);
    metaData->Open();
    return metaData;
}

QStringList TDBDictionary::ReadMetaDataTexts(const QString &kind, const QStringList &restrictions,
                                             const QString &field)
{
    // The component is a temporary that lives to the end of this statement, so it is freed once
    // the texts have been collected.
    return NewMetaData(kind, restrictions)->ReadFieldTexts(field);
}

QStringList TDBDictionary::TableRestrictions(const QString &schema, const QString &table,
                                             TNameSource source) const
{
    return {QStringLiteral("TABLE_SCHEMA=") + GetMetaDataName(schema, source),
            QStringLiteral("TABLE_NAME=") + GetMetaDataName(table, source)};
}

QStringList TDBDictionary::GetFieldNames(const QString &schema, const QString &table)
{
    // The condition is never true, so the server returns no rows but still describes the columns,
    // and their names are all that is needed.
    const QString statement =
        GetSelectAllSql(schema, table, nsCatalog) + QStringLiteral(" where 1=0");
    QStringList names;
    try {
        const auto query = OpenQuery(statement);
        for (const auto &field : query->Fields())
            names << field->FieldName;
    } catch (const std::exception &) {
        // A table that cannot be read has no names to offer.
    }
    // Logged after the attempt, so the statement appears in the log for a failed read too.
    TLog::GetGlobalLogger().Info(QStringLiteral("TDBDictionary.GetFieldNames: ") + statement);
    return names;
}

TColumnValueList TDBDictionary::GetDBFieldTypes(const QString &schema, const QString &table,
                                           TNameSource source)
{
    TLog::GetGlobalLogger().Info(QStringLiteral("TDBDictionary.GetDBFieldTypes: ")
                                 + GetMetaDataName(schema, source) + u'.'
                                 + GetMetaDataName(table, source));
    TColumnValueList types;
    const auto rows =
        OpenMetaData(QStringLiteral("Columns"), TableRestrictions(schema, table, source));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        // The lower-case text serves the comparisons and is also what the result carries: VARCHAR
        // with length 50 gives varchar(50), and INTEGER gives integer. An error while reading is
        // passed on to the caller, unlike in GetFieldNames.
        const QString type = FieldText(*rows, "DATA_TYPE").toLower();
        QString text = type;
        if (IsOneOf(type, {"decimal", "numeric"}))
            text = DecimalTypeText(type, *rows);
        else if (IsOneOf(type, {"varchar", "nvarchar", "char", "nchar", "vargraphic", "varbinary"}))
            text = type + u'(' + FieldText(*rows, "DATA_LENGTH") + u')';
        types.SetExactValue(FieldText(*rows, "COLUMN_NAME"), text);
    }
    return types;
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const QString &schema,
                                                        const QString &table)
{
    TLog::GetGlobalLogger().Info(QStringLiteral("TDBDictionary.GetTableInfo: ")
                                 + GetMetaDataName(schema, nsCatalog) + u'.'
                                 + GetMetaDataName(table, nsCatalog));
    auto info = std::make_unique<TTableInfo>();
    info->Schema = schema;
    info->TableName = table;
    const auto rows = OpenMetaData(QStringLiteral("Columns"), TableRestrictions(schema, table));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString column = FieldText(*rows, "COLUMN_NAME");
        const QString type = FieldText(*rows, "DATA_TYPE").toLower();
        const QString length = FieldText(*rows, "DATA_LENGTH");
        QString text = type;
        // The type text is completed by group: exact numbers get precision and scale, and
        // variable-length types their length, where -1 is written as MAX, so varchar with -1
        // becomes varchar(MAX). Fixed char types take the length as it stands, and any other type
        // stays bare.
        if (IsOneOf(type, {"decimal", "numeric"}))
            text = DecimalTypeText(type, *rows);
        else if (IsOneOf(type, {"varchar", "nvarchar", "varchar2", "nvarchar2", "vargraphic",
                                "varbinary"}))
            text = type + u'(' + (length == QLatin1String("-1") ? QStringLiteral("MAX") : length)
                   + u')';
        else if (IsOneOf(type, {"char", "nchar"}))
            text = type + u'(' + length + u')';
        info->Columns.Add(column);
        info->ColumnTypes.SetExactValue(column, text);
        // Only the exact text 0 marks the column as not nullable; any other text, an empty one
        // included, leaves it nullable.
        const bool notNull = FieldText(*rows, "NULLABLE") == u'0';
        info->NotNulls.SetExactValue(column, TTableInfo::TruthText(notNull));
        info->Defaults.SetExactValue(column, FieldText(*rows, "DEFAULT_VALUE"));
    }
    // Both steps add to the same description and may be overridden by the database kind. If either
    // throws, the half-filled description is freed and the caller gets none.
    GetIndexes(schema, table, *info);
    GetConstraints(schema, table, *info);
    return info;
}

void TDBDictionary::GetIndexes(const QString &schema, const QString &table, TTableInfo &info)
{
    {
        // The enclosing braces free this component before the one for the index columns is opened,
        // so the two are not open on the connection together.
        const auto rows = OpenMetaData(QStringLiteral("Indexes"), TableRestrictions(schema, table));
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const bool unique = rows->FieldByName(QStringLiteral("UNIQUE"))->AsBoolean();
            info.IndexKinds.SetExactValue(FieldText(*rows, "INDEX_NAME"),
                                          unique ? QStringLiteral("UNIQUE")
                                                 : QStringLiteral("NON_UNIQUE"));
        }
    }
    // The rows bring one column each, and the line of the index grows with them: rows A and B of
    // index IX first give "A", then "A,B". The order in the text is the order in which the rows
    // arrive.
    const auto rows =
        OpenMetaData(QStringLiteral("IndexColumns"), TableRestrictions(schema, table));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString index = FieldText(*rows, "INDEX_NAME");
        const QString columns = IndexColumnsOf(info, index);
        const QString column = FieldText(*rows, "COLUMN_NAME");
        info.IndexColumns.SetExactValue(index,
                                        columns.isEmpty() ? column : columns + u',' + column);
    }
}

// Does nothing for a kind without its own override, which leaves Keys and Identities empty; the
// DB2 dictionary fills them from its catalog.
void TDBDictionary::GetConstraints(const QString &, const QString &, TTableInfo &)
{
}

QStringList TDBDictionary::GetKeyColumns(const QString &schema, const QString &table)
{
    // Only the index lists of this local description are filled, which spares the reads for
    // columns and constraints.
    TTableInfo info;
    GetIndexes(schema, table, info);
    QStringList keys;
    for (int i = 0; i < info.IndexKinds.Count(); ++i) {
        if (info.IndexKinds.ValueFromIndex(i) != QLatin1String("UNIQUE"))
            continue;
        // A unique index on ID offers ID, while one on A,B is skipped because neither column is
        // unique by itself. An index without column rows is skipped as well, and a column with two
        // unique indexes of its own appears twice.
        const QString columns = IndexColumnsOf(info, info.IndexKinds.Names(i));
        if (!columns.isEmpty() && !columns.contains(u','))
            keys << columns;
    }
    return keys;
}

} // namespace tolvane
