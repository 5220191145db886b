/*
 * Runs the ODBC catalog functions and reshapes their rows into the result tables of the metadata
 * kinds. A listing turns restrictions into call arguments, creates its result fields and opens the
 * result; OpenCatalog then passes the arguments through the record set to the command, which picks
 * the catalog function. CopyRows moves the rows over and FinishResult rewinds the result. The
 * listings share one record set, so it must be closed between calls. The last method belongs to
 * ordinary record sets and uses a catalog record set to find column origins and defaults.
 */
#include "data/access/providers/UODBCMetaData.h"

#include "data/access/provider/UDataHelper.h"
#include "data/access/providers/UODBCClasses.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UMemData.h"

#include <QSet>
#include <algorithm>

namespace tolvane {

namespace {

// A catalog argument: its text, or none for an empty catalog or schema (no restriction).
struct TCatalogText
{
    // An empty text becomes a null pointer only when nullWhenEmpty is set. Otherwise it is passed
    // as an empty name, which in a pattern argument matches only objects without a name; the
    // listings therefore put "%" in its place.
    TCatalogText(const QString &text, bool nullWhenEmpty)
        : Null(nullWhenEmpty && text.isEmpty()), Text(CliInputText(text)),
          Length(SQLSMALLINT(text.size()))
    {
    }
    SQLWCHAR *Data() { return Null ? nullptr : Text.data(); }

    bool Null;
    std::vector<SQLWCHAR> Text;
    SQLSMALLINT Length;
};

// SQLSTATEs of a catalog the user may not read: no objects, not a failure.
bool IsPrivilegeError(const EODBCError &error)
{
    return error.State() == QLatin1String("42501") || error.State() == QLatin1String("42502");
}

} // namespace

// --- TODBCMetaDataCommand ------------------------------------------------------------------

void TODBCMetaDataCommand::InternalExecute()
{
    auto &cli = Connection().Cli();
    const TMetaDataArgs &a = MetaDataArgs;
    // These locals own the converted texts, so the pointers taken from them stay valid until the
    // catalog function returns.
    TCatalogText catalog(a.CatalogName, true);
    TCatalogText schema(a.SchemaName, true);
    TCatalogText object(a.ObjectName, false);
    TCatalogText type(a.ObjectType, false);
    TCatalogText column(a.ColumnName, false);
    TCatalogText none(QString(), true);
    SQLRETURN rc;
    switch (MetaDataKind) {
    case mkTables:
        rc = cli.SQLTablesW(FStatement, catalog.Data(), catalog.Length, schema.Data(),
                            schema.Length, object.Data(), object.Length, type.Data(), type.Length);
        break;
    case mkColumns:
        rc = cli.SQLColumnsW(FStatement, catalog.Data(), catalog.Length, schema.Data(),
                             schema.Length, object.Data(), object.Length, column.Data(),
                             column.Length);
        break;
    case mkProcedures:
        rc = cli.SQLProceduresW(FStatement, catalog.Data(), catalog.Length, schema.Data(),
                                schema.Length, object.Data(), object.Length);
        break;
    case mkProcedureColumns:
        rc = cli.SQLProcedureColumnsW(FStatement, catalog.Data(), catalog.Length, schema.Data(),
                                      schema.Length, object.Data(), object.Length,
                                      column.Data(), column.Length);
        break;
    case mkStatistics:
        // Param1 selects unique indexes only (0) or all indexes (1); Param2 is the accuracy asked
        // for the table statistics.
        rc = cli.SQLStatisticsW(FStatement, catalog.Data(), catalog.Length, schema.Data(),
                                schema.Length, object.Data(), object.Length,
                                SQLUSMALLINT(a.Param1), SQLUSMALLINT(a.Param2));
        break;
    case mkSpecialColumns:
        // Param1 is the kind of special column, Param2 the scope of the row identifier and Param3
        // whether nullable columns are accepted.
        rc = cli.SQLSpecialColumnsW(FStatement, SQLUSMALLINT(a.Param1), catalog.Data(),
                                    catalog.Length, schema.Data(), schema.Length, object.Data(),
                                    object.Length, SQLUSMALLINT(a.Param2),
                                    SQLUSMALLINT(a.Param3));
        break;
    case mkTypeInfo:
        rc = cli.SQLGetTypeInfo(FStatement, a.Param1);
        break;
    case mkPrimaryKeys:
        rc = cli.SQLPrimaryKeysW(FStatement, catalog.Data(), catalog.Length, schema.Data(),
                                 schema.Length, object.Data(), object.Length);
        break;
    case mkForeignKeys:
        // The first three names are the referenced table, the last three the referencing one.
        // Leaving the first three null lists the foreign keys the named table has, not those that
        // point to it.
        rc = cli.SQLForeignKeysW(FStatement, none.Data(), 0, none.Data(), 0, none.Data(), 0,
                                 catalog.Data(), catalog.Length, schema.Data(), schema.Length,
                                 object.Data(), object.Length);
        break;
    default:
        throw EAssertionFailed(QStringLiteral("Unknown metadata kind %1").arg(MetaDataKind));
    }
    Check(rc);
    DetectCommandType();
}

// --- TODBCMetaDataRecordSet ----------------------------------------------------------------

void TODBCMetaDataRecordSet::CreateCommand()
{
    // MetaDataCommand casts FCommand without a check and relies on this class being the one
    // created here.
    SetCommand(std::make_unique<TODBCMetaDataCommand>());
}

TODBCMetaDataCommand &TODBCMetaDataRecordSet::MetaDataCommand() const
{
    return static_cast<TODBCMetaDataCommand &>(*FCommand);
}

// Makes a name match only itself where a pattern is expected, by putting the driver's escape
// before each wildcard. With a backslash as escape, MY_TAB becomes MY\_TAB; unescaped, it would
// also match MYXTAB.
QString TODBCMetaDataRecordSet::PatternFor(const QString &name)
{
    // A lone "%" is a request for all names, so it must stay a wildcard.
    if (name.isEmpty() || name == QLatin1String("%"))
        return name;
    const QString escape = Connection().SearchPatternEscape();
    // Without an escape from the driver the name goes out as it is, and its wildcards stay active.
    if (escape.isEmpty())
        return name;
    QString pattern;
    for (QChar c : name) {
        // The escape character itself is escaped too, or it would change the meaning of the
        // character after it.
        if (c == u'_' || c == u'%' || escape.contains(c))
            pattern += escape;
        pattern += c;
    }
    return pattern;
}

void TODBCMetaDataRecordSet::DescribeFields()
{
    // The base method must run first, since the loop below changes the fields it described. An
    // empty column list means that all columns are read.
    TODBCRecordSet::DescribeFields();
    if (FReadColumns.empty())
        return;
    // A column not read is not bound: the driver need not convert it on every row.
    for (const auto &field : FFields)
        if (std::find(FReadColumns.begin(), FReadColumns.end(), field->ActualFieldNo)
            == FReadColumns.end())
            field->ActualFieldNo = 0;
}

// Stores the call for the next opening of the record set, so it has to come before Open. The
// columns are numbers of the catalog function's result, counted from 1; an empty list reads them
// all.
void TODBCMetaDataRecordSet::SetCatalogCall(int kind, const TMetaDataArgs &args,
                                            std::vector<int> columns)
{
    FReadColumns = std::move(columns);
    // The patterns go into a copy; the catalog name is never escaped here.
    TMetaDataArgs call = args;
    // Which arguments the catalog functions read as patterns.
    switch (kind) {
    case mkTables:
    case mkProcedures:
        call.SchemaName = PatternFor(args.SchemaName);
        call.ObjectName = PatternFor(args.ObjectName);
        break;
    case mkColumns:
    case mkProcedureColumns:
        call.SchemaName = PatternFor(args.SchemaName);
        call.ObjectName = PatternFor(args.ObjectName);
        call.ColumnName = PatternFor(args.ColumnName);
        break;
    default:
        // The functions for keys, statistics and special columns take ordinary names, in which an
        // added escape would count as part of the name and prevent a match.
        break;
    }
    MetaDataCommand().MetaDataKind = kind;
    MetaDataCommand().MetaDataArgs = call;
}

// --- TODBCMetaData -------------------------------------------------------------------------

std::unique_ptr<TDlRecordSet> TODBCMetaData::CreateRecordSet()
{
    return TDlRecordSet::Make<TODBCMetaDataRecordSet>();
}

TODBCMetaDataRecordSet &TODBCMetaData::RecordSet() const
{
    // The cast holds because CreateRecordSet makes this class.
    return static_cast<TODBCMetaDataRecordSet &>(*FRecordSet);
}

TODBCConnection &TODBCMetaData::Connection() const
{
    auto *connection = static_cast<TODBCConnection *>(FRecordSet->GetConnection());
    if (!connection)
        throw Exception(QStringLiteral("Connection is not defined"));
    return *connection;
}

// Gives a restriction in the form the server stores names in. An empty value or a lone "%" returns
// before the connection is needed; any other value throws when no connection is set.
QString TODBCMetaData::Name(const QStringList &restrictions, const QString &restriction) const
{
    const QString value = RestrictionValue(restrictions, restriction);
    if (value.isEmpty() || value == QLatin1String("%"))
        return value;
    return Connection().GetSQLInfo().NormalizeName(value, false, true);
}

void TODBCMetaData::GetMetaDataKindsList(QStringList &list) const
{
    TDlMetaData::GetMetaDataKindsList(list);
    list << QStringLiteral("SpecialColumns") << QStringLiteral("TypeInfo");
    // The base class's kinds and the two added here are sorted together, without regard to case.
    list.sort(Qt::CaseInsensitive);
}

void TODBCMetaData::GetRestrictionsList(QStringList &list, const QString &kind) const
{
    // Kinds are compared exactly and in lower case, here and in InternalGetMetaData, so a caller
    // must pass them that way.
    if (kind == QLatin1String("specialcolumns"))
        list << QStringLiteral("TABLE_CATALOG") << QStringLiteral("TABLE_SCHEMA")
             << QStringLiteral("TABLE_NAME") << QStringLiteral("COLUMN_TYPE")
             << QStringLiteral("SCOPE") << QStringLiteral("NULLABLE");
    else
        TDlMetaData::GetRestrictionsList(list, kind);
}

TMemData &TODBCMetaData::InternalGetMetaData(const QString &kind, const QStringList &restrictions)
{
    if (kind == QLatin1String("specialcolumns"))
        return GetSpecialColumns(restrictions);
    if (kind == QLatin1String("typeinfo"))
        return GetTypeInfo(restrictions);
    return TDlMetaData::InternalGetMetaData(kind, restrictions);
}

// Returns false when the user may not read the catalog. The caller then skips the copying but
// still finishes the result, which has its fields and no rows. Other errors are passed on.
bool TODBCMetaData::OpenCatalog(int kind, const TMetaDataArgs &args, std::vector<int> columns)
{
    // The record set may still be open from an earlier listing or pass, so its buffer is freed and
    // it is closed before new arguments are set.
    FRecordSetHelper->FreeBuffer();
    FRecordSet->Close();
    RecordSet().SetCatalogCall(kind, args, std::move(columns));
    try {
        OpenRecordSet();
    } catch (const EODBCError &error) {
        if (!IsPrivilegeError(error))
            throw;
        CliTrace(QStringLiteral("Catalog not readable, no objects listed: ") + error.Message());
        return false;
    }
    return true;
}

// Calls copy for each catalog row, with a result record already begun. Only a return of true
// appends that record, so a callback may refuse a row at any point.
void TODBCMetaData::CopyRows(const std::function<bool(int row)> &copy)
{
    int row = 0;
    while (FRecordSetHelper->NextRecord()) {
        NewResultRecord();
        // The number counts the rows read, from 1, refused ones included; a callback that refuses
        // rows and needs numbers without gaps must keep its own count.
        if (copy(++row))
            AppendResultRecord();
    }
    // Closing here lets the next pass of the same listing open another catalog.
    FRecordSetHelper->FreeBuffer();
    FRecordSet->Close();
}

// Drops the pairs whose result field is not read, keeping the two lists in step. With field 3 not
// read, columns and fields {1, 2, 3, 4} both become {1, 2, 4}. If nothing is left, SetCatalogCall
// takes the empty column list as a request for all columns.
TCopyPairs TODBCMetaData::ReadPairs(const TCopyPairs &pairs) const
{
    TCopyPairs read;
    for (size_t i = 0; i < pairs.Columns.size() && i < pairs.Fields.size(); ++i) {
        if (!IsFieldRead(pairs.Fields[i]))
            continue;
        read.Columns.push_back(pairs.Columns[i]);
        read.Fields.push_back(pairs.Fields[i]);
    }
    return read;
}

void TODBCMetaData::FinishResult()
{
    FMemData->SetToBegin();
}

TMetaDataArgs TODBCMetaData::TableArgs(const QStringList &restrictions) const
{
    TMetaDataArgs args;
    args.CatalogName = Name(restrictions, QStringLiteral("TABLE_CATALOG"));
    args.SchemaName = Name(restrictions, QStringLiteral("TABLE_SCHEMA"));
    args.ObjectName = Name(restrictions, QStringLiteral("TABLE_NAME"));
    return args;
}

// The catalog and schema of a listing: those the connection is in for SCOPE=LOCAL, else the
// restrictions <prefix>_CATALOG and <prefix>_SCHEMA.
TMetaDataArgs TODBCMetaData::ScopedArgs(const QStringList &restrictions,
                                        const QString &prefix) const
{
    TMetaDataArgs args;
    if (RestrictionValue(restrictions, QStringLiteral("SCOPE")).toUpper()
        == QLatin1String("LOCAL")) {
        // The cached names come from the connection, so they are used without going through Name;
        // the prefixed catalog and schema restrictions are ignored in this case.
        args.CatalogName = Connection().GetCachedCatalog();
        args.SchemaName = Connection().GetCachedSchema();
    } else {
        args.CatalogName = Name(restrictions, prefix + QStringLiteral("_CATALOG"));
        args.SchemaName = Name(restrictions, prefix + QStringLiteral("_SCHEMA"));
    }
    return args;
}

// Shows the order the listings follow: create the fields, open the result, open the catalog, copy
// if that succeeded, then finish. The result therefore has its columns even when there is nothing
// to copy.
TMemData &TODBCMetaData::GetTables(const QStringList &restrictions)
{
    TMetaDataArgs args = ScopedArgs(restrictions, QStringLiteral("TABLE"));
    args.ObjectType = RestrictionValue(restrictions, QStringLiteral("TABLE_TYPE"));
    // SQLTables takes the types as one comma-separated list; a TABLE_TYPE restriction replaces the
    // whole list.
    if (args.ObjectType.isEmpty())
        args.ObjectType = QStringLiteral("TABLE,SYSTEM TABLE,VIEW,SYNONYM,ALIAS");
    args.ObjectName = Name(restrictions, QStringLiteral("TABLE_NAME"));
    if (args.ObjectName.isEmpty())
        args.ObjectName = QStringLiteral("%");
    CreateTablesFields();
    OpenResult();
    // The pairs serve twice: their columns limit what is fetched, and CopyTablesData then copies
    // just those.
    const TCopyPairs pairs = ReadPairs({{1, 2, 3, 4}, {1, 2, 3, 4}});
    if (OpenCatalog(mkTables, args, pairs.Columns))
        CopyTablesData(pairs);
    FinishResult();
    return *FMemData;
}

TMemData &TODBCMetaData::GetColumns(const QStringList &restrictions)
{
    TMetaDataArgs args = TableArgs(restrictions);
    // Without a table name the columns of all tables that fit the catalog and schema are listed.
    if (args.ObjectName.isEmpty())
        args.ObjectName = QStringLiteral("%");
    args.ColumnName = Name(restrictions, QStringLiteral("COLUMN_NAME"));
    if (args.ColumnName.isEmpty())
        args.ColumnName = QStringLiteral("%");
    CreateColumnsFields();
    OpenResult();
    if (OpenCatalog(mkColumns, args))
        CopyColumnsData();
    FinishResult();
    return *FMemData;
}

TMemData &TODBCMetaData::GetProcedures(const QStringList &restrictions)
{
    TMetaDataArgs args = ScopedArgs(restrictions, QStringLiteral("PROCEDURE"));
    args.ObjectName = Name(restrictions, QStringLiteral("PROCEDURE_NAME"));
    if (args.ObjectName.isEmpty())
        args.ObjectName = QStringLiteral("%");
    CreateProceduresFields();
    OpenResult();
    if (OpenCatalog(mkProcedures, args))
        CopyProceduresData();
    FinishResult();
    return *FMemData;
}

TMemData &TODBCMetaData::GetProcedureParameters(const QStringList &restrictions)
{
    // Unlike GetProcedures, this listing does not look at a SCOPE restriction.
    TMetaDataArgs args;
    args.CatalogName = Name(restrictions, QStringLiteral("PROCEDURE_CATALOG"));
    args.SchemaName = Name(restrictions, QStringLiteral("PROCEDURE_SCHEMA"));
    args.ObjectName = Name(restrictions, QStringLiteral("PROCEDURE_NAME"));
    if (args.ObjectName.isEmpty())
        args.ObjectName = QStringLiteral("%");
    args.ColumnName = Name(restrictions, QStringLiteral("PARAMETER_NAME"));
    if (args.ColumnName.isEmpty())
        args.ColumnName = QStringLiteral("%");
    CreateProcedureParametersFields();
    OpenResult();
    if (OpenCatalog(mkProcedureColumns, args))
        CopyProcedureParametersData();
    FinishResult();
    return *FMemData;
}

TMemData &TODBCMetaData::GetIndexes(const QStringList &restrictions)
{
    // No "%" is put in for a missing table name, because SQLStatistics takes the name of one table
    // and not a pattern.
    TMetaDataArgs args = TableArgs(restrictions);
    args.Param1 = 1; // all indexes
    args.Param2 = 0;
    CreateIndexesFields();
    OpenResult();
    if (OpenCatalog(mkStatistics, args))
        CopyIndexesData();
    FinishResult();
    return *FMemData;
}

TMemData &TODBCMetaData::GetIndexColumns(const QStringList &restrictions)
{
    TMetaDataArgs args = TableArgs(restrictions);
    // UNIQUE=1 asks for unique indexes only; any other value, or none, asks for all of them.
    args.Param1 = RestrictionValue(restrictions, QStringLiteral("UNIQUE")) == QLatin1String("1")
                      ? 0
                      : 1;
    args.Param2 = 0;
    CreateIndexColumnsFields();
    OpenResult();
    if (OpenCatalog(mkStatistics, args))
        CopyIndexColumnsData();
    FinishResult();
    return *FMemData;
}

void TODBCMetaData::CopyTablesData(const TCopyPairs &pairs)
{
    CopyRows([&](int) {
        CopyRecord(pairs.Columns, pairs.Fields);
        return true;
    });
}

void TODBCMetaData::CopyColumnsData()
{
    // ODBC 2 drivers return fewer columns than ODBC 3 ones. The ordinal position (17) and the
    // default (13) are copied only if the result is wide enough; otherwise the row number stands
    // in as the position.
    const bool hasPosition = FRecordSet->Fields().Count() > 16;
    CopyRows([&](int row) {
        // Column 7 is ODBC's single COLUMN_SIZE and fills both result fields 7 and 8.
        CopyRecord({1, 2, 3, 4, 6, 7, 7, 9, 11}, {1, 2, 3, 4, 6, 7, 8, 9, 10});
        if (hasPosition) {
            CopyRecord({17, 13}, {5, 11});
        } else {
            SetResultValue(5, Variant(row));
        }
        return true;
    });
}

void TODBCMetaData::CopyProceduresData()
{
    CopyRows([&](int) {
        CopyRecord({1, 2, 3}, {1, 2, 3});
        // Column 8 is the procedure type, where 2 means a function. Other values, including the
        // one for an unknown type, are listed as PROCEDURE.
        const bool function = FRecordSetHelper->GetFieldValue(8).AsInteger() == 2;
        SetResultValue(
            4, Variant(function ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE")));
        return true;
    });
}

void TODBCMetaData::CopyProcedureParametersData()
{
    const bool hasPosition = FRecordSet->Fields().Count() >= 18;
    // Counts only the rows kept: for the column types 1, 3, 2 the first and last rows get
    // positions 1 and 2, which the row number of CopyRows would give as 1 and 3.
    int position = 0;
    CopyRows([&](int) {
        const int columnType = FRecordSetHelper->GetFieldValue(5).AsInteger();
        if (columnType == 3)
            return false; // a column of a result set, not a parameter
        CopyRecord({1, 2, 3, 4, 7, 8, 8, 10}, {1, 2, 3, 4, 7, 8, 9, 10});
        QString direction;
        switch (columnType) {
        case 1: direction = QStringLiteral("IN"); break;
        case 2: direction = QStringLiteral("IN/OUT"); break;
        // 4 is an output parameter and 5 the return value; both are listed as OUT.
        case 4: case 5: direction = QStringLiteral("OUT"); break;
        default: direction = QStringLiteral("UNKNOWN"); break;
        }
        SetResultValue(6, Variant(direction));
        ++position;
        // Column 18 is the driver's own ordinal position and is preferred to the count.
        if (hasPosition)
            CopyRecord({18}, {5});
        else
            SetResultValue(5, Variant(position));
        return true;
    });
}

// Lists each index once, though SQLStatistics returns a row for each of its columns. That function
// sorts by index name before column position, so the rows of one index follow each other and
// comparing with the last name is enough.
void TODBCMetaData::CopyIndexesData()
{
    QString lastName;
    bool taken = false;
    CopyRows([&](int) {
        if (FRecordSetHelper->GetFieldValue(7).AsInteger() == 0)
            return false; // the table's statistics, not an index
        const QString name = FRecordSetHelper->GetFieldValue(6).AsString();
        // The flag keeps a first index with an empty name from being mistaken for a repetition of
        // the empty initial lastName.
        if (taken && name == lastName)
            return false; // a further column of the index taken last
        lastName = name;
        taken = true;
        // Catalog and schema are copied twice, once for the table and once for the index.
        CopyRecord({1, 2, 3, 1, 2, 6}, {1, 2, 3, 4, 5, 6});
        // Column 4 is NON_UNIQUE, so its sense is reversed: 0 there becomes 1 in the result.
        const bool unique = FRecordSetHelper->GetFieldValue(4).AsInteger() == 0;
        SetResultValue(7, Variant(unique ? 1 : 0));
        return true;
    });
}

void TODBCMetaData::CopyIndexColumnsData()
{
    CopyRows([&](int) {
        // A row of type 0 describes the table itself and has no index or column name.
        if (FRecordSetHelper->GetFieldValue(7).AsInteger() == 0)
            return false;
        CopyRecord({1, 2, 3, 1, 2, 6, 9, 8}, {1, 2, 3, 4, 5, 6, 7, 8});
        // Column 10 holds "A" or "D", or null where the index has no sort order; null is kept so
        // that it is not shown as ascending.
        const Variant order = FRecordSetHelper->GetFieldValue(10);
        if (order.IsNull())
            SetResultValue(9, Variant::Null());
        else
            SetResultValue(
                9, Variant(order.AsString() == QLatin1String("D") ? QStringLiteral("DESC")
                                                                  : QStringLiteral("ASC")));
        return true;
    });
}

void TODBCMetaData::CreateConstraintsFields()
{
    ClearFields();
    for (const char *name : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME"})
        AddField(QLatin1String(name), dtString, 100);
    AddField(QStringLiteral("CONSTRAINT_NAME"), dtString, 128);
    // Eleven characters are just enough for "PRIMARY KEY" and "FOREIGN KEY".
    AddField(QStringLiteral("CONSTRAINT_TYPE"), dtString, 11);
}

// The first four fields match those of CreateConstraintsFields, which lets CopyConstraints fill
// both layouts; only the fifth differs, a column name instead of the type.
void TODBCMetaData::CreateConstraintColumnsFields()
{
    ClearFields();
    for (const char *name : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME"})
        AddField(QLatin1String(name), dtString, 100);
    AddField(QStringLiteral("CONSTRAINT_NAME"), dtString, 128);
    AddField(QStringLiteral("COLUMN_NAME"), dtString, 100);
}

// Fills the constraints, or with withColumns their columns, from three catalog calls in a row. The
// order of the passes matters: a row met first wins, so primary keys must come before the unique
// indexes.
void TODBCMetaData::CopyConstraints(const QStringList &restrictions, bool withColumns)
{
    const TMetaDataArgs tableArgs = TableArgs(restrictions);
    QSet<QString> added;
    // A row is added once: the same key may come from several passes. Its type is left out, so
    // a primary key whose unique index bears its name is listed once, as the primary key.
    auto copyPass = [&](int kind, const TMetaDataArgs &args, std::vector<int> source,
                        const QString &type, bool skipStatistics) {
        // A catalog that may not be read ends only its own pass; the other passes still add their
        // rows.
        if (!OpenCatalog(kind, args))
            return;
        // Target fields pair with the source columns by place, so both lists must have the same
        // length: four, or five with the column name.
        std::vector<int> target = {1, 2, 3, 4};
        if (withColumns)
            target.push_back(5);
        CopyRows([&](int) {
            // Only statistics have the row type in column 7. The flag is tested first because
            // SQLPrimaryKeys returns just six columns.
            if (skipStatistics && FRecordSetHelper->GetFieldValue(7).AsInteger() == 0)
                return false;
            QStringList key;
            // The key covers exactly the copied columns. For a primary key on A and B the
            // constraint listing therefore gets one row, as both rows give the same key, while the
            // column listing gets two, which differ in the column name.
            for (int field : source)
                key << FRecordSetHelper->GetFieldValue(field).AsString();
            const QString joined = key.join(u' ');
            if (added.contains(joined))
                return false;
            added.insert(joined);
            CopyRecord(source, target);
            if (!withColumns)
                SetResultValue(5, Variant(type));
            return true;
        });
    };
    // In the result of SQLPrimaryKeys column 6 is the key's name and column 4 the column's.
    copyPass(mkPrimaryKeys, tableArgs,
             withColumns ? std::vector<int>{1, 2, 3, 6, 4} : std::vector<int>{1, 2, 3, 6},
             QStringLiteral("PRIMARY KEY"), false);
    // Columns 5 to 7 name the referencing table, 8 its column and 12 the foreign key; columns 1 to
    // 4 would give the referenced side.
    copyPass(mkForeignKeys, tableArgs,
             withColumns ? std::vector<int>{5, 6, 7, 12, 8} : std::vector<int>{5, 6, 7, 12},
             QStringLiteral("FOREIGN KEY"), false);
    TMetaDataArgs unique = tableArgs;
    unique.Param1 = 0; // unique indexes only
    // An index has no constraint name of its own, so the index name (6) serves as one; column 9 is
    // the column name.
    copyPass(mkStatistics, unique,
             withColumns ? std::vector<int>{1, 2, 3, 6, 9} : std::vector<int>{1, 2, 3, 6},
             QStringLiteral("UNIQUE"), true);
}

TMemData &TODBCMetaData::GetConstraints(const QStringList &restrictions)
{
    CreateConstraintsFields();
    OpenResult();
    CopyConstraints(restrictions, false);
    FinishResult();
    return *FMemData;
}

TMemData &TODBCMetaData::GetConstraintColumns(const QStringList &restrictions)
{
    CreateConstraintColumnsFields();
    OpenResult();
    CopyConstraints(restrictions, true);
    FinishResult();
    return *FMemData;
}

TMemData &TODBCMetaData::GetSpecialColumns(const QStringList &restrictions)
{
    TMetaDataArgs args = TableArgs(restrictions);
    // 2 asks for the columns the server updates with each change of the row, 1 for the best set of
    // columns to identify a row. Anything but ROWVER gives 1.
    args.Param1 = RestrictionValue(restrictions, QStringLiteral("COLUMN_TYPE")).toUpper()
                          == QLatin1String("ROWVER")
                      ? 2
                      : 1;
    // SCOPE here is how long the row identifier must stay valid, not the LOCAL scope of
    // ScopedArgs. An absent or unknown value gives 0, the current row only.
    const QString scope = RestrictionValue(restrictions, QStringLiteral("SCOPE")).toUpper();
    args.Param2 = scope == QLatin1String("SESSION")       ? 2
                : scope == QLatin1String("TRANSACTION") ? 1
                                                        : 0;
    // Nullable columns are left out only for an explicit "0".
    args.Param3 =
        RestrictionValue(restrictions, QStringLiteral("NULLABLE")) == QLatin1String("0") ? 0 : 1;
    ClearFields();
    for (const char *name : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"})
        AddField(QLatin1String(name), dtString, 100);
    AddField(QStringLiteral("COLUMN_POSITION"), dtInt32);
    OpenResult();
    // SQLSpecialColumns does not return the table's name, so the first three fields are filled
    // from the arguments. A missing catalog or schema is shown as the connection's current one,
    // while the call itself still goes out without it.
    const QString catalog =
        args.CatalogName.isEmpty() ? Connection().GetCachedCatalog() : args.CatalogName;
    const QString schema =
        args.SchemaName.isEmpty() ? Connection().GetCachedSchema() : args.SchemaName;
    if (OpenCatalog(mkSpecialColumns, args))
        CopyRows([&](int row) {
            SetResultValue(1, Variant(catalog));
            SetResultValue(2, Variant(schema));
            SetResultValue(3, Variant(args.ObjectName));
            // Column 2 of this result is the column name; the position is simply the row number.
            CopyRecord({2}, {4});
            SetResultValue(5, Variant(row));
            return true;
        });
    FinishResult();
    return *FMemData;
}

TMemData &TODBCMetaData::GetTypeInfo(const QStringList &)
{
    ClearFields();
    // The 19 fields stand in the order of the columns of SQLGetTypeInfo, so that column i can be
    // copied to field i below.
    AddField(QStringLiteral("TYPE_NAME"), dtString, 100);
    AddField(QStringLiteral("DATA_TYPE"), dtInt16);
    AddField(QStringLiteral("COLUMN_SIZE"), dtInt32);
    for (const char *name : {"LITERAL_PREFIX", "LITERAL_SUFFIX", "CREATE_PARAMS"})
        AddField(QLatin1String(name), dtString, 100);
    for (const char *name : {"NULLABLE", "CASE_SENSITIVE", "SEARCHABLE", "UNSIGNED_ATTRIBUTE",
                             "FIXED_PREC_SCALE", "AUTO_UNIQUE_VALUE"})
        AddField(QLatin1String(name), dtInt16);
    AddField(QStringLiteral("LOCAL_TYPE_NAME"), dtString, 100);
    for (const char *name : {"MINIMUM_SCALE", "MAXIMUM_SCALE", "SQL_DATA_TYPE", "SQL_DATETIME_SUB"})
        AddField(QLatin1String(name), dtInt16);
    AddField(QStringLiteral("NUM_PREC_RADIX"), dtInt32);
    AddField(QStringLiteral("INTERVAL_PRECISION"), dtInt16);
    OpenResult();
    TMetaDataArgs args;
    if (OpenCatalog(mkTypeInfo, args)) {
        std::vector<int> columns;
        // A driver may return fewer than 19 columns, as ODBC 2 ones do; only those present are
        // copied. The count is known only after the catalog has been opened.
        for (int i = 1; i <= 19 && i <= int(FRecordSet->Fields().Count()); ++i)
            columns.push_back(i);
        CopyRows([&](int) {
            CopyRecord(columns, columns);
            return true;
        });
    }
    FinishResult();
    return *FMemData;
}

// --- Column origins and defaults of a record set --------------------------------------------

void TODBCRecordSet::FillExtFieldsInfo(const std::vector<std::array<QString, 4>> &tables,
                                       TDlColumnsInfo &columns)
{
    // Finds for each selected column the table it comes from, expands "*" and sets the default
    // expressions of the updating table's fields. Entry t of tables must describe the same table
    // as item t of FTablesInfo, since t serves as the index for both.
    TDlTableInfo *updating = GetUpdatingTableInfo();
    // With foNone only the updating table is looked up, which saves a catalog call for each of the
    // others.
    const bool allTables = FFieldOrigins != foNone;
    const bool mixedCase = SQLInfo().IdentCase() == sicMixed;
    auto sameName = [&](const QString &a, const QString &b) {
        // Where the server keeps identifiers in mixed case without telling cases apart, names are
        // compared without regard to case; otherwise they must match exactly.
        return a.compare(b, mixedCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    };
    const auto metaData = Connection().CreateMetaDataRecordSet();
    metaData->SetProp(prFlatBuffers, Variant(false));
    TDataHelper row(*metaData);
    for (int t = 0; t < int(tables.size()); ++t) {
        TDlTableInfo *table = FTablesInfo->GetItem(t);
        const bool isUpdating = table == updating;
        if (!allTables && !isUpdating)
            continue;
        TMetaDataArgs args;
        // An entry holds the object name first, then the schema, then the catalog.
        args.CatalogName = tables[size_t(t)][2];
        args.SchemaName = tables[size_t(t)][1];
        args.ObjectName = tables[size_t(t)][0];
        args.ColumnName = QStringLiteral("%");
        // SetCatalogCall escapes the schema and table names, so a table with an underscore in its
        // name does not bring in the columns of similar ones. The "%" for the column stays a
        // wildcard.
        metaData->SetCatalogCall(mkColumns, args);
        metaData->Open();
        row.AllocBuffer();
        TDlColumnsInfo expanded;
        const TDlColumnInfo *expandedStar = nullptr;
        std::vector<std::pair<QString, QString>> catalogColumns; // name, default
        while (row.NextRecord()) {
            // Column 13 is the default as an expression text; null, for no default, becomes a null
            // string.
            const Variant deflt = row.GetFieldValue(13);
            catalogColumns.emplace_back(row.GetFieldValue(4).AsString(),
                                        deflt.IsNull() ? QString() : deflt.AsString());
        }
        // The catalog rows are all in catalogColumns now, so the record set can be closed and
        // reused for the next table.
        row.FreeBuffer();
        metaData->Close();
        for (auto &column : columns) {
            // A negative index means the table is not yet known, and such a column is tried
            // against each table in turn. With T(A) and U(A, B), an unqualified A goes to T, the
            // first to have it, and B to U.
            if (column->TableIndex >= 0 && column->TableIndex != t)
                continue;
            if (column->Name == QLatin1String("*")) {
                if (column->Used)
                    continue;
                // One column per catalog column of this table, in the place of the "*".
                if (expandedStar)
                    continue; // one "*" per table
                // Used keeps a later table from expanding the same "*" again.
                column->Used = true;
                expandedStar = column.get();
                for (const auto &[name, deflt] : catalogColumns) {
                    auto item = std::make_unique<TDlColumnInfo>();
                    item->Name = name;
                    item->Alias = name;
                    item->TableIndex = t;
                    // The new columns wait in a list of their own, because adding to columns would
                    // invalidate the loop running over it.
                    expanded.push_back(std::move(item));
                    if (FDefaultValues && isUpdating)
                        if (auto *field = static_cast<TDlFieldDesc *>(FindField(name)))
                            field->DefaultExpr = deflt;
                }
                continue;
            }
            for (const auto &[name, deflt] : catalogColumns) {
                // The column's name is as the server names it already.
                if (!sameName(column->Name, name))
                    continue;
                // Setting the index settles the origin: later tables skip this column.
                column->TableIndex = t;
                if (FDefaultValues && isUpdating)
                    for (const auto &f : FFields)
                        if (f->ActualName == name || f->Name == column->Alias)
                            static_cast<TDlFieldDesc *>(f.get())->DefaultExpr = deflt;
                break;
            }
        }
        // The expanded columns stand where their "*" stood.
        TDlColumnsInfo merged;
        for (auto &column : columns) {
            // The comparison has to come before the move, which leaves column null.
            const bool star = column.get() == expandedStar;
            merged.push_back(std::move(column));
            if (star)
                for (auto &item : expanded)
                    merged.push_back(std::move(item));
        }
        // With A, *, B and a table of X and Y the list becomes A, *, X, Y, B. The "*" itself
        // stays, marked as used.
        columns = std::move(merged);
    }
}

} // namespace tolvane
